// PlatformScriptSupport: what the platform, install and console-profile script
// functions share: the platform they call (the base class's answers when none
// exists), the waiting-call rule, and the fixed answers of functions that
// have nothing to do on this platform.
//
// The waiting-call rule: a function that hands a request to the platform
// gives it the current script thread (one added reference, null outside
// script threads); afterwards, when that thread sleeps (a platform put it to
// sleep to answer later), the function yields it; otherwise it returns at
// once with the values on its stack. This platform never puts the thread to
// sleep.
//
// Threads: main thread only.
#pragma once

#include "handles/Ptr.h"
#include "platform/program/KVPlatform.h"
#include "script/ScriptObject.h"

struct lua_State;

namespace PlatformScript {

KVPlatform& Platform();                        // the platform, or a base-class stand-in when none exists
Ptr<ScriptObject> WaitingThread();             // the current script thread (one more reference) or null
int FinishWaitingCall(lua_State* L);           // yields a sleeping current thread; else the stack's values
// Runs GetAchievements so that its answer (one value, pushed on the calling
// script's state) ends on L's stack.
void GetAchievementsOnto(lua_State* L, DCArray<String>* ids);
// Single-path-component check for folder names that scripts pass: not empty,
// not "." or "..", no '/' or '\', no zero or control bytes.
bool IsSingleFolderName(const String& name);

// Fixed answers: each clears the stack first.
int NoResults(lua_State* L);
int AnswerNil(lua_State* L);
int AnswerBoolean(lua_State* L, bool value);
int AnswerText(lua_State* L, const char* text);

}  // namespace PlatformScript
