// PlatformScriptSupport: the shared pieces of the platform script functions.
#include "platform/program/PlatformScriptSupport.h"

#include "script/Lua.h"
#include "script/ScriptManager.h"

namespace PlatformScript {

KVPlatform& Platform() {
  if (KVPlatform* platform = KVPlatform::Get()) return *platform;
  // Scripts may run before the platform exists (tools, tests): they get the
  // base class's harmless answers.
  static KVPlatform* const sDefaults = new KVPlatform();
  return *sDefaults;
}

Ptr<ScriptObject> WaitingThread() { return Ptr<ScriptObject>(ScriptManager::GetCurrentThread()); }

int FinishWaitingCall(lua_State* L) {
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  if (thread != nullptr && thread->IsSleeping() && ScriptManager::GetCurrentThreadState() == L)
    return lua_yieldk(L, 0, 0, nullptr);
  return lua_gettop(L);
}

void GetAchievementsOnto(lua_State* L, DCArray<String>* ids) {
  lua_State* calling = KVPlatform::GetCallingScriptState();
  const int before = calling != nullptr ? lua_gettop(calling) : 0;
  Platform().GetAchievements(WaitingThread(), ids);
  if (calling == nullptr || calling == L) return;
  // Another coroutine of the same state called: bring the answer across.
  const int answered = lua_gettop(calling) - before;
  if (answered > 0 && lua_checkstack(L, answered)) {
    lua_xmove(calling, L, answered);
  } else if (answered > 0) {
    lua_pop(calling, answered);
  }
}

bool IsSingleFolderName(const String& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (uint32_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

int NoResults(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int AnswerNil(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int AnswerBoolean(lua_State* L, bool value) {
  lua_settop(L, 0);
  lua_pushboolean(L, value);
  return 1;
}

int AnswerText(lua_State* L, const char* text) {
  lua_settop(L, 0);
  lua_pushstring(L, text);
  return 1;
}

}  // namespace PlatformScript
