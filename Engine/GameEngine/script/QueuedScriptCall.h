// QueuedScriptCall: a call of a global Lua function, packed on any thread and
// made on the main thread by the next ScriptManager::Update, so that work
// finished elsewhere reaches scripts without touching the Lua state.
// Arguments are copies of engine values of any described type, pushed with
// PushValueToScript when the call is made.
//
// Ownership: the poster makes the record; ScriptManager::PostScriptCall's
// queue owns it from then on and deletes it after the call. The record owns
// its argument copies.
// Threads: built on any thread, run on the main thread.
#pragma once
#include <vector>

#include "core/String.h"

struct lua_State;
class MetaClassDescription;

class QueuedScriptCall {
 public:
  explicit QueuedScriptCall(const String& functionName) : mFunctionName(functionName) {}
  ~QueuedScriptCall();                              // destroys and frees every argument copy
  QueuedScriptCall(const QueuedScriptCall&) = delete;
  QueuedScriptCall& operator=(const QueuedScriptCall&) = delete;

  // Copies the value through its description; false (nothing added) for a
  // type that cannot be copied or without memory.
  bool AddArgument(const void* value, MetaClassDescription* description);
  bool AddArgument(float number);                   // a Lua number
  bool AddArgument(bool value);                     // a Lua boolean
  bool AddArgument(const String& text);             // a Lua string
  bool PushArguments(lua_State* L) const;           // in argument order; false (nothing pushed) without stack room
  int GetArgumentCount() const { return static_cast<int>(mArguments.size()); }

  String mFunctionName;                             // empty: no call

 private:
  struct Argument {
    void* mpValue;
    MetaClassDescription* mpDescription;
  };
  std::vector<Argument> mArguments;
};
