// ScriptManager: the engine's ways into Lua (function lookup and references,
// calls by name and reference, DoString) and the shape of script errors.
#include <cstdio>
#include <cstring>

#include "platform/base/Console.h"
#include "script/Lua.h"
#include "script/ScriptManager.h"
#include "script/ScriptManagerState.h"

using ScriptManagerState::Get;

namespace {

// Carries the engine's calls into Lua and turns Lua values and errors back into engine strings. A
// call puts the function at a known stack index with its arguments above it, and CallFunction or a
// direct protected call then consumes everything from that index up. Names are resolved through
// the globals table and references through the registry, and both routes meet in the same two ways
// of calling. The run-as-thread switch in the shared state picks between a script thread and a
// direct call. Rich errors are tables recognised by one shared metatable.
const char kRichErrorMetatable[] = "__kvx_RichError";

// The rich-error metatable, made on first use; left on the stack.
void PushRichErrorMetatable(lua_State* L) {
  // luaL_newmetatable pushes the registered table even when it already exists, so "__tostring" is
  // set only once and one value is left either way.
  if (luaL_newmetatable(L, kRichErrorMetatable)) {
    lua_pushcfunction(L, &ScriptManager::ErrorHandler);
    lua_setfield(L, -2, "__tostring");
  }
}

void ReportScriptOutput() {
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(0);
    console->SetChannel("ScriptOutput");
  }
}

// A direct protected call of the function at index with the values above it;
// its results and any error are dropped, so nothing piles up on the stack.
void ProtectedCallDropResults(lua_State* L, int index) {
  // With the function at 5 and two arguments the top is 7, which gives 2 arguments. Afterwards the
  // top returns to 4, whether the call left several results or a single error value.
  const int arguments = lua_gettop(L) - index;
  lua_pcall(L, arguments, LUA_MULTRET, 0);
  lua_settop(L, index - 1);
}

// Pushes the referenced value; false (stack unchanged) without a state or room.
bool PushReference(lua_State* L, int32_t reference) {
  // Four slots cover the referenced value and the two texts CallReferenceWithText may push after
  // it without checking again.
  if (!L || !lua_checkstack(L, 4)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
  return true;
}

// Calls the referenced value with one or two texts: as a script thread by
// the run-as-thread switch, or always as a direct protected call.
void CallReferenceWithText(int32_t reference, const String* first, const String* second, bool protectedCall) {
  lua_State* L = ScriptManager::GetLuaState();
  if (!PushReference(L, reference)) return;
  const int index = lua_gettop(L);
  // A null pointer means no argument, while an empty string is still passed as an argument.
  for (const String* text : {first, second}) {
    if (text) lua_pushlstring(L, text->c_str(), text->size());
  }
  if (protectedCall)
    ProtectedCallDropResults(L, index);
  else
    ScriptManager::CallFunction(L, index);
}

void PushInputEventTable(lua_State* L, int32_t code, int32_t type, float x, float y, int32_t controller,
                         const Ptr<ScriptObject>& agent, const String& agentName) {
  lua_createtable(L, 0, 7);
  // Expects the value on top and the table just below. The key is pushed, moved under the value,
  // and rawset pops both, so the table is on top again for the next field.
  auto setKey = [&](ScriptManager::KeyRef key) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetKeyRef(key));
    lua_insert(L, -2);
    lua_rawset(L, -3);
  };
  lua_pushinteger(L, code);
  setKey(ScriptManager::eKey_code);
  lua_pushinteger(L, type);
  setKey(ScriptManager::eKey_type);
  lua_pushnumber(L, x);
  setKey(ScriptManager::eKey_x);
  lua_pushnumber(L, y);
  setKey(ScriptManager::eKey_y);
  lua_pushinteger(L, controller);
  setKey(ScriptManager::eKey_controller);
  // Without an agent, nil still has to be pushed because setKey consumes one value. Storing nil
  // leaves the key absent, and a script reads it as nil.
  if (agent)
    agent->PushTable(L);
  else
    lua_pushnil(L);
  setKey(ScriptManager::eKey_agent);
  lua_pushlstring(L, agentName.c_str(), agentName.size());
  setKey(ScriptManager::eKey_agentName);
}

// Runs as a C function so that ValueToString can call it protected: a "__tostring" metamethod may
// raise an error.
int ToStringProtected(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

}  // namespace

// --- Lookup and references --------------------------------------------------------------

bool ScriptManager::FunctionExists(const String& name) {
  lua_State* L = GetLuaState();
  if (!L || name.empty() || !lua_checkstack(L, 2)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushlstring(L, name.c_str(), name.size());
  // The raw lookup bypasses any metamethod on the globals table, so asking for a missing name
  // cannot run script code or raise an error.
  lua_rawget(L, -2);
  const bool exists = lua_isfunction(L, -1);
  lua_pop(L, 2);
  return exists;
}

bool ScriptManager::PushFunction(lua_State* L, const String& name, int* index) {
  if (!L || !lua_checkstack(L, 3)) return false;
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushlstring(L, name.c_str(), name.size());
  lua_rawget(L, -2);
  // Taking the globals table out from under the value leaves the function as the first slot of the
  // call, so index - 1 is the caller's old top.
  lua_remove(L, -2);
  if (index) *index = lua_gettop(L);
  // Only real functions pass; a table with a "__call" metamethod is refused. On refusal the stack
  // is restored but index has already been written, so callers must go by the return value.
  if (lua_isfunction(L, -1)) return true;
  ReportScriptError();
  lua_pop(L, 1);
  return false;
}

int32_t ScriptManager::GetFunctionRef(const String& name) {
  lua_State* L = GetLuaState();
  if (!L || name.empty() || !lua_checkstack(L, 2)) return 0;
  lua_getglobal(L, name.c_str());
  // Handled before luaL_ref, which would answer LUA_REFNIL for nil instead of the 0 that callers
  // take as none.
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  if (!lua_isfunction(L, -1)) ReportScriptOutput();
  // luaL_ref pops the value and keeps it from being collected until ReleaseFunctionRef is called.
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void ScriptManager::ReleaseFunctionRef(int32_t reference) {
  if (lua_State* L = GetLuaState()) luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

// --- Calls ------------------------------------------------------------------------------

void ScriptManager::CallFunction(lua_State* L, int index) {
  if (!L) return;
  // A script thread can sleep and finish after this returns. The direct call below runs to its end
  // first, and a yield inside it is an error because lua_pcall has no continuation.
  if (Get().mbRunAsThread) {
    // The thread takes the function and its arguments; when it cannot be
    // made they are dropped here.
    if (!StartThread(L, index, 0)) lua_settop(L, index - 1);
    return;
  }
  ProtectedCallDropResults(L, index);
}

void ScriptManager::CallFunctionByName(const String& name) {
  lua_State* L = GetLuaState();
  int index = 0;
  if (PushFunction(L, name, &index)) CallFunction(L, index);
}

void ScriptManager::CallFunctionByNameProtected(const String& name) {
  lua_State* L = GetLuaState();
  int index = 0;
  if (PushFunction(L, name, &index)) ProtectedCallDropResults(L, index);
}

void ScriptManager::CallFunctionWithObjects(const String& name, Ptr<ScriptObject> first, Ptr<ScriptObject> second) {
  lua_State* L = GetLuaState();
  int index = 0;
  if (PushFunction(L, name, &index) && lua_checkstack(L, 2)) {
    // A null object pushes nothing rather than nil, so with first null, second arrives as the
    // function's first parameter.
    if (first) first->PushTable(L);
    if (second) second->PushTable(L);
    CallFunction(L, index);
  }
  first = nullptr;
  second = nullptr;
}

void ScriptManager::CallFunctionRef(int32_t reference, const String& argument) {
  CallReferenceWithText(reference, &argument, nullptr, false);
}

void ScriptManager::CallFunctionRef(int32_t reference, const String& first, const String& second) {
  CallReferenceWithText(reference, &first, &second, false);
}

void ScriptManager::CallFunctionRefProtected(int32_t reference, const String& argument) {
  CallReferenceWithText(reference, &argument, nullptr, true);
}

bool ScriptManager::PCall(lua_State* L, int index) {
  if (!L) return false;
  // On success the results start at index. On failure Lua has replaced the function and arguments
  // with one error value, and popping it leaves the top at index - 1.
  if (lua_pcall(L, lua_gettop(L) - index, LUA_MULTRET, 0) == LUA_OK) return true;
  lua_pop(L, 1);
  return false;
}

void ScriptManager::CallInputEventFunction(lua_State* L, int32_t reference, int32_t code, int32_t type, float x,
                                           float y, int32_t controller, Ptr<ScriptObject> agent,
                                           const String& agentName) {
  if (!PushReference(L, reference) || !lua_checkstack(L, 8)) return;
  const int index = lua_gettop(L);
  PushInputEventTable(L, code, type, x, y, controller, agent, agentName);
  CallFunction(L, index);
}

void ScriptManager::CallInputEventMethod(lua_State* L, int32_t tableRef, const String& method, int32_t code,
                                         int32_t type, float x, float y, int32_t controller, Ptr<ScriptObject> agent,
                                         const String& agentName) {
  if (!PushReference(L, tableRef) || !lua_checkstack(L, 10)) return;
  const int tableIndex = lua_gettop(L);
  // Indexing an unsuitable value would raise an error outside any protected call, so anything but
  // a table is dropped first.
  if (!lua_istable(L, tableIndex)) {
    lua_settop(L, tableIndex - 1);
    return;
  }
  // This lookup honours "__index", so inherited methods are found too.
  lua_getfield(L, tableIndex, method.c_str());
  const int index = lua_gettop(L);
  // The table goes in as the first argument, as in Lua's table:method(event).
  lua_pushvalue(L, tableIndex);
  PushInputEventTable(L, code, type, x, y, controller, agent, agentName);
  CallFunction(L, index);
  // CallFunction clears from the function up, not the table below it. With the table at 4 and the
  // function at 5, the top is 4 after the call and 3 after this line.
  lua_settop(L, tableIndex - 1);
}

int ScriptManager::LoadText(lua_State* L, const char* text) {
  // Success pushes the compiled chunk and failure an error message, so callers have exactly one
  // value to deal with.
  return luaL_loadbufferx(L, text, std::strlen(text), text, "t");
}

Ptr<ScriptObject> ScriptManager::StartThreadFromText(const String& text) {
  lua_State* L = GetLuaState();
  if (!L || !lua_checkstack(L, 1)) return nullptr;
  if (LoadText(L, text.c_str()) != LUA_OK) {
    lua_pop(L, 1);
    return nullptr;
  }
  const int index = lua_gettop(L);
  // Starts a thread whatever the run-as-thread switch says, unlike CallFunction.
  Ptr<ScriptObject> thread = StartThread(L, index, 0);
  if (!thread) lua_settop(L, index - 1);
  return thread;
}

DCArray<String> ScriptManager::DoString(const String& text) {
  DCArray<String> results;
  // Inside a script thread that thread's own stack is used, and the main state's otherwise. All
  // positions below are relative to the top of the chosen stack.
  lua_State* L = GetCurrentThreadState();
  if (!L) L = GetLuaState();
  if (!L || !lua_checkstack(L, 1)) return results;
  const int top = lua_gettop(L);
  if (LoadText(L, text.c_str()) != LUA_OK) {
    ReportScriptOutput();
    results.Add(String("FAILED"));
    lua_settop(L, top);
    return results;
  }
  // The -1 is LUA_MULTRET and asks for every result. They land above the old top, so a top of 3
  // that becomes 5 means two results.
  Ptr<ScriptObject> thread = StartThread(L, top + 1, -1);
  const int count = lua_gettop(L) - top;
  if (count > 0) results.Reserve(count > 10 ? count : 10);
  for (int i = 1; i <= count; ++i) results.Add(ValueToString(L, top + i));
  // A thread that gave results is ended here, as is any thread while the switch is off. With the
  // switch on and no results it is left alone, so text that went to sleep can continue later.
  if (thread && (count > 0 || !Get().mbRunAsThread)) KillThread(thread.get());
  lua_settop(L, top);
  return results;
}

String ScriptManager::ValueToString(lua_State* L, int index) {
  const int type = lua_type(L, index);
  // lua_tolstring turns a number into a string in its own stack slot, so the caller's value
  // changes type. Taking the length keeps embedded zero bytes.
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return String(text, text + length);
  }
  if (!lua_checkstack(L, 3)) return String();
  // The pushes below would shift a relative index: after the first one, -1 would name the helper
  // function instead of the value.
  const int absolute = lua_absindex(L, index);
  lua_pushcfunction(L, &ToStringProtected);
  lua_pushvalue(L, absolute);
  String result;
  // An error message is also a string, so the status is checked first; the type check covers a
  // "__tostring" that returns something else.
  if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) {
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    result = String(text, text + length);
  }
  lua_pop(L, 1);
  return result;
}

// --- Script errors ----------------------------------------------------------------------

void ScriptManager::PushRichError(lua_State* L, const String& message, const String& file, int32_t line) {
  luaL_checkstack(L, 3, nullptr);
  lua_createtable(L, 0, 3);
  lua_pushlstring(L, message.c_str(), message.size());
  lua_setfield(L, -2, "message");
  lua_pushlstring(L, file.c_str(), file.size());
  lua_setfield(L, -2, "file");
  lua_pushinteger(L, line);
  lua_setfield(L, -2, "line");
  PushRichErrorMetatable(L);
  lua_setmetatable(L, -2);
}

bool ScriptManager::ReadRichError(lua_State* L, int index, String* message, String* file, int32_t* line) {
  luaL_checkstack(L, 3, nullptr);
  const int absolute = lua_absindex(L, index);
  if (!lua_getmetatable(L, absolute)) return false;
  PushRichErrorMetatable(L);
  // Compares identity, so a table that merely has the same fields is not accepted. On a false
  // return the outputs are untouched.
  const bool rich = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  if (!rich) return false;
  auto readText = [&](const char* field, String* out) {
    lua_getfield(L, absolute, field);
    size_t length = 0;
    const char* text = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                           ? lua_tolstring(L, -1, &length) : nullptr;
    // The text is copied before the pop, since Lua guarantees the pointer only while the value is
    // on the stack. Fields that are neither string nor number read as empty.
    if (out) *out = text ? String(text, text + length) : String();
    lua_pop(L, 1);
  };
  readText("message", message);
  readText("file", file);
  lua_getfield(L, absolute, "line");
  // lua_tointeger gives 0 when the field is missing or not numeric.
  if (line) *line = static_cast<int32_t>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return true;
}

int ScriptManager::ErrorHandler(lua_State* L) {
  String message, file;
  int32_t line = 0;
  ReadRichError(L, 1, &message, &file, &line);
  lua_pushfstring(L, "%s:%d: %s", file.c_str(), static_cast<int>(line), message.c_str());
  return 1;
}

void ScriptManager::SetRunAsThread(bool runAsThread) { Get().mbRunAsThread = runAsThread; }
bool ScriptManager::GetRunAsThread() { return Get().mbRunAsThread; }

void ScriptManager::ReportScriptError() {
  // Outside a script thread the console's level and channel stay as they were, even when
  // PushFunction fails.
  if (!Get().mpCurrentThread) return;
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->SetLevel(0);
    console->SetChannel("ScriptError");
  }
}
