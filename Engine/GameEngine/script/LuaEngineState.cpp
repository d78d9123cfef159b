// Engine-wide script functions: engine state, modes, platform tests, the
// game's identity and resets. See LuaEngineFunctions.h for the conventions.
#include "platform/base/ProgramServices.h"
#include "resources/ResourcePatchSet.h"
#include "script/Lua.h"
#include "script/LuaEngineFunctions.h"
#include "script/ScriptHooks.h"

namespace LuaEngine {

namespace {

constexpr uint32_t kResetKindScript = 0x20;   // the reset kind a script asks for
constexpr uint32_t kResetKindThird = 0x40;

int32_t gProjectID = 0;

// The folder name a path ends in: cut at its last '\' (else its last '/'),
// then the file name of the rest. A text without either is taken whole.
String ParentFolderName(const String& path) {
  uint32_t cut = path.rfind("\\");
  if (cut == String::npos) cut = path.rfind("/");
  if (cut == String::npos) return path;
  return path.Substr(0, cut).FileName();
}

const ProgramServices::ScriptQueries& Program() { return ProgramServices::GetScriptQueries(); }

void SetScriptResetKind() {
  if (Program().mSetResetFlags) Program().mSetResetFlags(kResetKindScript, true);
}

// The render device's windowed flag; a program without a device runs in a window.
bool IsWindowed() {
  const ScriptHooks::Screen& screen = ScriptHooks::GetScreen();
  return screen.mIsWindowed ? screen.mIsWindowed() : true;
}

void ToggleFullscreen() {
  if (ScriptHooks::GetScreen().mToggleFullscreen) ScriptHooks::GetScreen().mToggleFullscreen(true);
}

}  // namespace

// --- Shared results ------------------------------------------------------------------------

int ReturnArguments(lua_State* L) { return lua_gettop(L); }

int ReturnNothing(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

int ReturnBool(lua_State* L, bool value) {
  lua_settop(L, 0);
  lua_pushboolean(L, value);
  return 1;
}

int ReturnNumber(lua_State* L, double value) {
  lua_settop(L, 0);
  lua_pushnumber(L, static_cast<lua_Number>(value));
  return 1;
}

int ReturnText(lua_State* L, const String& text) {
  lua_settop(L, 0);
  lua_pushlstring(L, text.c_str(), text.size());
  return 1;
}

int32_t GetProjectID() { return gProjectID; }
void SetProjectID(int32_t id) { gProjectID = id; }

// --- The functions --------------------------------------------------------------------------

int luaGetProjectName(lua_State* L) {
  return ReturnText(L, Program().mGetProjectName ? String(Program().mGetProjectName()) : String());
}
int luaIsSafeMode(lua_State* L) { return ReturnBool(L, false); }
int luaIsToolBuild(lua_State* L) { return ReturnBool(L, false); }
int luaIsToolBuildRaw(lua_State* L) { return ReturnBool(L, false); }
int luaIsRunningFromCommandLine(lua_State* L) {
  return ReturnBool(L, Program().mIsRunningFromCommandLine && Program().mIsRunningFromCommandLine());
}
int luaIsEnginePC(lua_State* L) { return ReturnBool(L, true); }
int luaIsEngineWii(lua_State* L) { return ReturnBool(L, false); }
int luaIsEngineXbox360(lua_State* L) { return ReturnBool(L, false); }
int luaIsEngineXBOne(lua_State* L) { return ReturnBool(L, false); }
int luaIsEnginePS3(lua_State* L) { return ReturnBool(L, false); }
int luaIsEngineMac(lua_State* L) { return ReturnBool(L, false); }
int luaIsEngineIPhone(lua_State* L) { return ReturnBool(L, false); }
int luaIsEngineAndroid(lua_State* L) { return ReturnBool(L, false); }
int luaIsEngineVita(lua_State* L) { return ReturnBool(L, false); }
int luaIsEnginePS4(lua_State* L) { return ReturnBool(L, false); }
int luaIsShipping(lua_State* L) { return ReturnBool(L, true); }
int luaIsRunningFromMaya(lua_State* L) { return ReturnBool(L, false); }
int luaIsRunningSteam(lua_State* L) { return ReturnBool(L, Program().mIsSteamRunning && Program().mIsSteamRunning()); }
int luaIsEditorMode(lua_State* L) { return ReturnBool(L, false); }
int luaGameMode(lua_State* L) { return ReturnArguments(L); }
int luaEditorMode(lua_State* L) { return ReturnArguments(L); }
int luaGameGetName(lua_State* L) { return ReturnText(L, ProgramServices::GetGameName()); }

// The text up to its first zero byte; a name longer than the buffer is cut at
// a character boundary (ProgramServices::SetGameName).
int luaGameSetName(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  ProgramServices::SetGameName(name.c_str());
  return 0;
}

int luaGameSetPermitsManualSaves(lua_State* L) { return ReturnNothing(L); }

int luaProjectSetID(lua_State* L) {
  SetProjectID(IntArg(L, 1));
  return ReturnNothing(L);
}

int luaSetSubProject(lua_State* L) { return ReturnNothing(L); }

int luaGetSubProjectExists(lua_State* L) {
  const String name = ParentFolderName(TextArg(L, 1));
  return ReturnBool(L, ResourcePatchSet::Find(Symbol(name)) != nullptr);
}

int luaFullScreen(lua_State* L) {
  const bool wantFullScreen = lua_gettop(L) < 1 || BoolArg(L, 1);
  lua_settop(L, 0);
  const bool windowed = IsWindowed();
  if (wantFullScreen && windowed) {
    ToggleFullscreen();
  } else if (!wantFullScreen && !windowed) {
    ToggleFullscreen();
    if (Program().mRestoreWindowPosition) Program().mRestoreWindowPosition();
  }
  return 0;
}

int luaIsFullScreen(lua_State* L) { return ReturnBool(L, !IsWindowed()); }

// Posts the quit message (code 1) to the main thread; the main loop ends at
// its next message pump.
int luaEngineQuit(lua_State* L) {
  if (Program().mPostQuitMessage) Program().mPostQuitMessage(1);
  return ReturnArguments(L);
}

int luaResetEngine(lua_State* L) {
  SetScriptResetKind();
  if (Program().mRequestRestart) Program().mRequestRestart();
  return ReturnNothing(L);
}

int luaResetSystemHardware(lua_State* L) {
  SetScriptResetKind();
  if (Program().mRequestPlatformRestart) Program().mRequestPlatformRestart();
  return ReturnNothing(L);
}

int luaGetNeedResetEngine(lua_State* L) { return ReturnBool(L, false); }

int luaGetResetCode(lua_State* L) {
  const uint32_t code = Program().mGetResetCode ? Program().mGetResetCode() : 0;
  lua_settop(L, 0);
  lua_pushinteger(L, (code & kResetKindScript) ? 2 : (code & kResetKindThird) ? 3 : 1);
  return 1;
}

// A negative index counts as a large unsigned one, so it changes nothing.
int luaSetResetUserBit(lua_State* L) {
  const int32_t index = IntArg(L, 1);
  const bool on = BoolArg(L, 2);
  lua_settop(L, 0);
  if (Program().mSetResetUserBit) Program().mSetResetUserBit(index, on);
  return 0;
}

int luaGetResetUserBit(lua_State* L) {
  const int32_t index = IntArg(L, 1);
  return ReturnBool(L, Program().mGetResetUserBit && Program().mGetResetUserBit(index));
}

}  // namespace LuaEngine
