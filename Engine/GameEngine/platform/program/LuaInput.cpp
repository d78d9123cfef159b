// The input script functions (group "Input"): the input mappers and questions
// about the input devices. None raises a Lua error: a bad argument reads as
// 0, false or the empty text, and a mapper that cannot be had makes the
// function do nothing.
#include <climits>
#include <cmath>

#include "handles/Handle.h"
#include "platform/program/Cursor.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/program/KVPlatform.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Input = true;

namespace {

using ScriptFunctionGroups::gInput;

using ScriptArguments::IntArg;
using ScriptArguments::TextArg;

// The mapper an argument names: a resource name ("imap" added when the name
// has no extension), a Symbol of the name, or the mapper's script table.
Handle<InputMapper> MapperArg(lua_State* L, int index) { return GetHandleFromScriptArg<InputMapper>(L, index); }

int luaInputGetInputCodeName(lua_State* L) {
  // Arguments have to be read before the stack is cleared, because lua_settop(L, 0) removes them.
  // Most functions here keep this order: read, clear, act, push.
  const int32_t code = IntArg(L, 1);
  lua_settop(L, 0);
  const String name = InputMapper::GetInputCodeName(code);
  // Pushed with its length, so Lua takes the text as it stands and does not stop at a zero byte.
  lua_pushlstring(L, name.c_str(), name.size());
  return 1;
}

int luaIsJoystickXbox(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, DirectInputController::IsXbox());
  return 1;
}

// Answers false both for a mapper that is inactive and for one that cannot be had, so a script
// cannot tell the two apart.
int luaInputMapperIsActive(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  lua_settop(L, 0);
  InputMapper* m = mapper.Get();
  lua_pushboolean(L, m != nullptr && m->IsActive());
  return 1;
}

// Walks the linked list of active mappers and stores each name under the next key from 1, in list
// order. Two active mappers give a table with keys 1 and 2; an empty list gives an empty table,
// not nil.
int luaInputMapperGetActiveMapperNames(lua_State* L) {
  lua_settop(L, 0);
  lua_createtable(L, 0, 0);
  int key = 1;
  for (InputMapper* m = InputMapper::GetActiveHead(); m; m = m->GetNext()) {
    lua_pushlstring(L, m->mName.c_str(), m->mName.size());
    // The name is on top and the table just below it, hence -2. lua_rawseti pops the name, which
    // leaves the table on top for the next round and for the return.
    lua_rawseti(L, -2, key++);
  }
  return 1;
}

int luaInputMapperActivate(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  // Leaving out the second argument activates, but an explicit nil deactivates: the stack top is
  // then 2 and lua_toboolean answers 0 for nil.
  const bool active = lua_gettop(L) < 2 || lua_toboolean(L, 2) != 0;
  lua_settop(L, 0);
  if (InputMapper* m = mapper.Get()) m->SetActive(active);
  return 0;
}

int luaInputMapperDeactivate(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  lua_settop(L, 0);
  if (InputMapper* m = mapper.Get()) m->SetActive(false);
  return 0;
}

// Leaves the stack as it found it, unlike its neighbours, so the count returned hands the caller's
// own values back: called with two arguments, it returns two results.
int luaInputMapperDeactivateAll(lua_State* L) {
  InputMapper::DeactivateAllActive();
  return lua_gettop(L);  // its arguments, as given
}

// Stores the handler in the Lua registry and gives the mapper the integer reference. That
// reference keeps the function from being collected while it is registered.
int luaInputMapperAddHandler(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  // Forces exactly two slots so that the handler is on top, where luaL_ref takes it from. Further
  // arguments are dropped, and a missing handler becomes nil, for which luaL_ref answers
  // LUA_REFNIL.
  lua_settop(L, 2);
  const int32_t reference = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_settop(L, 0);
  InputMapper* m = reference != LUA_REFNIL ? mapper.Get() : nullptr;
  if (m == nullptr) {
    // No mapper will hold the reference, so it is released here; otherwise the registry would keep
    // the function alive. For LUA_REFNIL this does nothing, as luaL_unref ignores negative
    // references.
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
    return 0;
  }
  m->AddHandler(reference);
  return 0;
}

// luaL_ref gives a new number each time, even for the same function, so the handler cannot be
// found by number. Each stored reference is turned back into its value and compared with the
// argument.
int luaInputMapperRemoveHandler(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  // Keeps the wanted function at index 2 for the whole loop; when it was left out, the slot holds
  // nil.
  lua_settop(L, 2);
  InputMapper* m = mapper.Get();
  int32_t found = 0;
  if (m != nullptr) {
    for (int32_t reference : m->GetHandlers()) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
      const bool same = lua_rawequal(L, -1, 2) != 0;
      // Takes the fetched handler off again so the stack does not grow with the number of
      // handlers.
      lua_pop(L, 1);
      if (same) {
        // The first match ends the search, so a function added twice loses one registration per
        // call. The removal itself waits until after the loop, so the list is not changed while it
        // is being walked.
        found = reference;
        break;
      }
    }
  }
  lua_settop(L, 0);
  // References from luaL_ref to a non-nil value are above 0, so 0 can mean "not found". A non-zero
  // value also proves that m is not null, as it is set only inside that check.
  if (found != 0) m->RemoveHandler(found);
  return 0;
}

int luaInputMapperClear(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  lua_settop(L, 0);
  if (InputMapper* m = mapper.Get()) m->ClearMappings();
  return 0;
}

int luaInputMapperAddEvent(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  const int count = lua_gettop(L);
  int32_t code = 0, event = 0, controllerOverride = -1;
  String function;
  // The count includes the mapper. With (mapper, 13, 1) the code is 13, the event 1, the function
  // name empty and the override -1. With fewer than two or more than five arguments, nothing is
  // read and the defaults go to AddMapping.
  if (count >= 2 && count <= 5) {
    code = IntArg(L, 2);
    if (count >= 3) event = IntArg(L, 3);
    if (count >= 4) function = TextArg(L, 4);
    if (count >= 5) controllerOverride = IntArg(L, 5);
  }
  lua_settop(L, 0);
  if (InputMapper* m = mapper.Get()) m->AddMapping(code, event, function, controllerOverride);
  return 0;
}

int luaInputMapperDeleteEvent(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  // A bad index reads as 0 and so names index 0. No range is checked here; the number goes to
  // DeleteMapping as read.
  const int32_t index = IntArg(L, 2);
  lua_settop(L, 0);
  if (InputMapper* m = mapper.Get()) m->DeleteMapping(index);
  return 0;
}

// The three mapping setters: (mapper, index, value).
template <void (InputMapper::*Setter)(int32_t, int32_t), int32_t Minimum>
int luaInputMapperSetField(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  const int32_t index = IntArg(L, 2);
  int32_t value = IntArg(L, 3);
  lua_settop(L, 0);
  // Raises the value to the setter's lower limit: with a Minimum of -1, -5 becomes -1 while 2
  // stays 2. The index is passed on unchanged.
  if (value < Minimum) value = Minimum;
  if (InputMapper* m = mapper.Get()) (m->*Setter)(index, value);
  return 0;
}

// No int32_t is below INT32_MIN, so with this limit the clamp in luaInputMapperSetField never
// changes a value.
constexpr int32_t kNoMinimum = INT32_MIN;

int luaInputMapperSetInput(lua_State* L) { return luaInputMapperSetField<&InputMapper::SetInput, kNoMinimum>(L); }
int luaInputMapperSetEvent(lua_State* L) { return luaInputMapperSetField<&InputMapper::SetEvent, kNoMinimum>(L); }
// Values below -1 (no override) become -1.
int luaInputMapperSetControllerOverride(lua_State* L) {
  return luaInputMapperSetField<&InputMapper::SetControllerOverride, -1>(L);
}

int luaInputMapperSetCallback(lua_State* L) {
  Handle<InputMapper> mapper = MapperArg(L, 1);
  const int32_t index = IntArg(L, 2);
  const String name = TextArg(L, 3);
  lua_settop(L, 0);
  if (InputMapper* m = mapper.Get()) m->SetMappingFunction(index, name);
  return 0;
}

int luaInputMapperQueueEvent(lua_State* L) {
  const int32_t code = IntArg(L, 1);
  const int32_t type = IntArg(L, 2);
  // The agent is optional; without a third argument an empty Ptr is used. The local Ptr lasts
  // until the function returns, so the raw pointer given to QueueEvent is held throughout that
  // call.
  const Ptr<Agent> agent = lua_gettop(L) >= 3 ? GetAgentFromScriptArg(L, 3) : Ptr<Agent>();
  lua_settop(L, 0);
  // Accepts 1 up to and including kCodeTrigger. A code argument that cannot be read gives 0 and is
  // therefore dropped without queuing an event.
  if (code < 1 || code > InputMapper::kCodeTrigger) return 0;
  float x = 0.0f, y = 0.0f;
  // The event carries cursor 0's normalized position at the time of the call; a script cannot pass
  // its own.
  Cursor::GetNormalizedPositionOf(0, x, y);
  InputMapper::QueueEvent(code, type, x, y, agent.get(), 4, nullptr);
  return 0;
}

int luaInputPCIsVKeyPressed(lua_State* L) {
  const int32_t virtualKey = IntArg(L, 1);
  lua_settop(L, 0);
  const int32_t code = VirtualKeyToInputCode(virtualKey);
  KVPlatform* platform = KVPlatform::Get();
  // Code 0 counts as no matching input code and answers false without asking the platform. The
  // null check covers calls made before KVPlatform::Create or after Destroy.
  lua_pushboolean(L, code != 0 && platform != nullptr && platform->IsKeyPressed(code));
  return 1;
}

int luaInputHasJoystick(lua_State* L) {
  lua_settop(L, 0);
  KVPlatform* platform = KVPlatform::Get();
  // Asks the platform at each call, unlike InputSupportsJoystick, which answers true regardless.
  // Without a platform instance the answer is false.
  lua_pushboolean(L, platform != nullptr && platform->HasJoystick());
  return 1;
}

// Shared by the questions whose answer is fixed: drops whatever arguments were given and returns
// one boolean.
int PushAnswer(lua_State* L, bool answer) {
  lua_settop(L, 0);
  lua_pushboolean(L, answer);
  return 1;
}

// This desktop offers no query for swapped mouse buttons (see InputDevices.cpp).
int luaInputPCMouseButtonsAreSwapped(lua_State* L) { return PushAnswer(L, false); }
int luaAppleControllerIsConnected(lua_State* L) { return PushAnswer(L, false); }
int luaInputSupportsJoystick(lua_State* L) { return PushAnswer(L, true); }
int luaInputHasKeyboard(lua_State* L) { return PushAnswer(L, true); }
int luaInputSupportsKeyboard(lua_State* L) { return PushAnswer(L, true); }
int luaInputHasTouch(lua_State* L) { return PushAnswer(L, false); }
int luaInputSupportsTouch(lua_State* L) { return PushAnswer(L, false); }
int luaInputHasMouse(lua_State* L) { return PushAnswer(L, true); }
int luaInputSupportsMouse(lua_State* L) { return PushAnswer(L, true); }

// Controller features of other platforms: nothing to do here.
int luaInputEnableNunchuk(lua_State* L) { return lua_settop(L, 0), 0; }
// The comma expression clears the stack and then yields 0, so the script gets no results.
int luaInputSetVibration(lua_State* L) { return lua_settop(L, 0), 0; }
int luaAppleGameControllerSetConnectedCallback(lua_State* L) { return lua_settop(L, 0), 0; }
int luaAppleGameControllerSetDisconnectedCallback(lua_State* L) { return lua_settop(L, 0), 0; }

}  // namespace

// The functions above are in an unnamed namespace, so no other source file can name them; a new
// one needs its own row here. Scripts depend on the quoted name, not on the C++ one.
SCRIPT_FUNCTION(gInput, "InputGetInputCodeName", luaInputGetInputCodeName);
SCRIPT_FUNCTION(gInput, "IsJoystickXbox", luaIsJoystickXbox);
SCRIPT_FUNCTION(gInput, "InputMapperIsActive", luaInputMapperIsActive);
SCRIPT_FUNCTION(gInput, "InputMapperGetActiveMapperNames", luaInputMapperGetActiveMapperNames);
SCRIPT_FUNCTION(gInput, "InputMapperActivate", luaInputMapperActivate);
SCRIPT_FUNCTION(gInput, "InputMapperDeactivate", luaInputMapperDeactivate);
SCRIPT_FUNCTION(gInput, "InputMapperDeactivateAll", luaInputMapperDeactivateAll);
SCRIPT_FUNCTION(gInput, "InputMapperAddHandler", luaInputMapperAddHandler);
SCRIPT_FUNCTION(gInput, "InputMapperRemoveHandler", luaInputMapperRemoveHandler);
SCRIPT_FUNCTION(gInput, "InputMapperClear", luaInputMapperClear);
SCRIPT_FUNCTION(gInput, "InputMapperAddEvent", luaInputMapperAddEvent);
SCRIPT_FUNCTION(gInput, "InputMapperDeleteEvent", luaInputMapperDeleteEvent);
SCRIPT_FUNCTION(gInput, "InputMapperSetInput", luaInputMapperSetInput);
SCRIPT_FUNCTION(gInput, "InputMapperSetEvent", luaInputMapperSetEvent);
SCRIPT_FUNCTION(gInput, "InputMapperSetCallback", luaInputMapperSetCallback);
SCRIPT_FUNCTION(gInput, "InputMapperSetControllerOverride", luaInputMapperSetControllerOverride);
SCRIPT_FUNCTION(gInput, "InputMapperQueueEvent", luaInputMapperQueueEvent);
SCRIPT_FUNCTION(gInput, "InputPCIsVKeyPressed", luaInputPCIsVKeyPressed);
SCRIPT_FUNCTION(gInput, "InputPCMouseButtonsAreSwapped", luaInputPCMouseButtonsAreSwapped);
SCRIPT_FUNCTION(gInput, "InputEnableNunchuk", luaInputEnableNunchuk);
SCRIPT_FUNCTION(gInput, "InputSetVibration", luaInputSetVibration);
SCRIPT_FUNCTION(gInput, "AppleControllerIsConnected", luaAppleControllerIsConnected);
SCRIPT_FUNCTION(gInput, "AppleGameControllerSetConnectedCallback", luaAppleGameControllerSetConnectedCallback);
SCRIPT_FUNCTION(gInput, "AppleGameControllerSetDisconnectedCallback", luaAppleGameControllerSetDisconnectedCallback);
SCRIPT_FUNCTION(gInput, "InputHasJoystick", luaInputHasJoystick);
SCRIPT_FUNCTION(gInput, "InputSupportsJoystick", luaInputSupportsJoystick);
SCRIPT_FUNCTION(gInput, "InputHasKeyboard", luaInputHasKeyboard);
SCRIPT_FUNCTION(gInput, "InputSupportsKeyboard", luaInputSupportsKeyboard);
SCRIPT_FUNCTION(gInput, "InputHasTouch", luaInputHasTouch);
SCRIPT_FUNCTION(gInput, "InputSupportsTouch", luaInputSupportsTouch);
SCRIPT_FUNCTION(gInput, "InputHasMouse", luaInputHasMouse);
SCRIPT_FUNCTION(gInput, "InputSupportsMouse", luaInputSupportsMouse);
