// ScriptRuntimeHooks: what the handle layer asks of the script runtime, which
// stands above it. Script function objects (LUAFunction) hold Lua functions by
// registry reference and call them with a changed value; a property set that
// goes away makes its script key callbacks forget it; the object cache asks
// for a garbage collection before it evicts, and empties the script wrapper of
// a resource it deletes.
//
// The script manager installs its table when it starts and leaves it in place:
// each entry already answers as "no script state" once the state is closed.
// Until a table is installed every answer is that of no script state: nothing
// is referenced or called, nothing is collected, no wrapper exists.
//
// Ownership: the installed table is the installer's, with static storage.
// Threads: main thread only, as the script runtime itself.
#pragma once

#include <cstdint>

class HandleObjectInfo;
class MetaClassDescription;
class PropertySet;
struct lua_State;

struct ScriptRuntimeHooks {
  // Stores a registry reference of the value at index in *reference (-1 for
  // nil); false, with *reference unchanged, when L's stack has no room.
  bool (*mpReferenceStackValue)(lua_State* L, int index, int32_t* reference);
  int32_t (*mpReferenceGlobal)(const char* name);              // of the main state's global; -1 none
  void (*mpReleaseReference)(int32_t reference);               // never -1
  bool (*mpReferencesRawEqual)(int32_t first, int32_t second);  // never -1
  // Calls the referenced function with the value (as the script value
  // converters push it; nil for no value). Never -1.
  void (*mpCallReference)(int32_t reference, const void* value, MetaClassDescription* type);
  void (*mpForgetPropertySet)(PropertySet* set);               // its script key callbacks let go of it
  void (*mpCollectGarbage)();                                  // a full collection, before eviction
  void (*mpEmptyScriptWrapper)(HandleObjectInfo* record);      // the record's script object, if any
};

void SetScriptRuntimeHooks(const ScriptRuntimeHooks* hooks);   // null: no script runtime
const ScriptRuntimeHooks& GetScriptRuntimeHooks();             // never null
