// QueuedScriptCall: a call of a global Lua function, packed on any thread and
// made on the main thread by the next ScriptManager::Update, so that work
// finished elsewhere reaches scripts without touching the Lua state.
//
// Provisional: the arguments are numbers, booleans and strings copied into
// the record; arguments of any described engine type (copied and pushed
// through their type descriptions) come with the script value converters.
//
// Ownership: the poster makes the record; ScriptManager::PostScriptCall's
// queue owns it from then on and deletes it after the call.
// Threads: built on any thread, run on the main thread.
#pragma once
#include <vector>

#include "core/String.h"

struct lua_State;

class QueuedScriptCall {
 public:
  explicit QueuedScriptCall(const String& functionName) : mFunctionName(functionName) {}

  void AddArgument(float number);                   // a Lua number
  void AddArgument(bool value);                     // a Lua boolean
  void AddArgument(const String& text);             // a Lua string (copied)
  bool PushArguments(lua_State* L) const;           // in argument order; false (nothing pushed) without stack room
  int GetArgumentCount() const { return static_cast<int>(mArguments.size()); }

  String mFunctionName;                             // empty: no call

 private:
  struct Argument {
    enum Kind { eNumber, eBool, eString } mKind;
    float mNumber;
    String mText;
  };
  std::vector<Argument> mArguments;
};
