// Resource handles from script arguments: how scripts name a resource. A
// script names one by its resource name (a string, or a number read as its
// text), by a Symbol of the name, or by the table of the resource's script
// object (which wraps the resource's HandleObjectInfo).
//
//   GetHandleFromScriptArg (untyped)   type from the name's extension; a
//                                      Symbol only finds an existing entry
//   GetHandleFromScriptArg<T>          T's extension added to a name without
//                                      one; the entry is found or made for T
//   GetHandleObjectInfoFromScriptArg   the cache entry itself
//
// A resource that does not exist still gets a handle (it does not load).
// Nothing here raises a Lua error: a value that names no resource gives the
// empty handle, after GetScriptObjectFromScriptArg's script error for a value
// that is no script object.
//
// Threads: main thread only (the Lua state's thread).
#pragma once
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

struct lua_State;

// The entry the argument names; untyped: the type comes from the name's
// extension (no type, no handle); a Symbol finds an existing entry only.
void GetHandleFromScriptArg(HandleBase& out, lua_State* L, int index);
// The entry of a resource of the given type; a script object that wraps an
// entry of another type gives the empty handle and a script error.
HandleBase GetTypedHandleFromScriptArg(lua_State* L, int index, MetaClassDescription* type);
template <class T>
Handle<T> GetHandleFromScriptArg(lua_State* L, int index) {
  return Handle<T>(GetTypedHandleFromScriptArg(L, index, GetTypeDescription<T>()));
}
// The cache entry of a name (found or made) or of a resource's table; null
// for anything else (a script object wrapping no resource included).
Ptr<HandleObjectInfo> GetHandleObjectInfoFromScriptArg(lua_State* L, int index);
// Pushes the resource's table (its script object); nil for an empty handle.
// Answers 1.
int PushHandleToScript(lua_State* L, const HandleBase& handle);
