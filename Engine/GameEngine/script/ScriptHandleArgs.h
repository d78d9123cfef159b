// Resource handles as script arguments and results: the untyped handle
// converter that the resource script functions read their resource
// arguments with, and the push that answers a handle to a script.
//
//   string          a resource name or address; the extension of its
//                   resource name selects the type and the record is found
//                   or made (no type: the empty handle)
//   Symbol          the resource name; the record is only found, never made
//   script object   of a resource (it wraps a HandleObjectInfo): that record
//   anything else   the empty handle (a non-table is reported as a script error)
//
// Threads: main thread only (the Lua state's thread). Nothing here raises a
// Lua error.
#pragma once

#include "handles/HandleBase.h"

struct lua_State;

void GetHandleFromScriptArg(HandleBase& out, lua_State* L, int index);
int PushHandleToScript(lua_State* L, const HandleBase& handle);  // nil for an empty handle; answers 1
