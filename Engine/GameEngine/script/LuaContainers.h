// The container script functions' shared steps, also used by the container
// metatable: the container a script object stands for, and the storing of
// a Lua value as a container element.
// Threads: main thread only.
#pragma once
#include <cstdint>

struct lua_State;
class ContainerInterface;
class ScriptObject;

namespace ScriptContainers {
// The container a script object wraps (directly, or as a resource loaded on
// demand); null otherwise (a resource of another type is reported).
ContainerInterface* ContainerOf(ScriptObject* record);
// Stores the value at valueArg into the container at containerArg: appended
// when indexArg is 0, else at that index (0 to count - 1; anything else is
// reported and nothing is written). keyArg 0: no key.
void SetContainerElementFromScriptArg(lua_State* L, int containerArg, int indexArg, int valueArg, int keyArg);
// The methods of "ContainerMetaTable" and "ContainerIteratorMetaTable" (the
// metatable on the stack top). Called by ScriptManager::Initialize.
void InstallMetamethods(lua_State* L, int32_t metatableIndex);
}  // namespace ScriptContainers
