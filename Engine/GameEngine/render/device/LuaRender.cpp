// The render script functions (group "rendering", Lua globals): immediate
// rendering and device reset, multithreaded rendering, rendering on and off
// and a frame delay, the effect quality setting and render features, screen
// and window sizes, the locked aspect ratio, gamma, display modes, a
// full-screen texture splash, effect preloading, a render-target dump and the
// after-effect selection switch. Several accept their arguments and do
// nothing: the features they once steered do not exist in this engine.
//
// Every function reads its arguments, clears the stack and pushes exactly its
// results, except Render and RenderReset, which leave their arguments as
// their results. None raises a Lua error: a wrong argument reads as its
// conversion's default (0, false, an empty handle, no agent).
#include <cstdlib>

#include "containers/DCArray.h"
#include "core/Vector.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/R7EffectPreloadPackage.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTargetPool.h"
#include "render/device/RenderThread.h"
#include "render/scene/AfterEffect.h"
#include "render/scene/RenderSceneFrame.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "script/Lua.h"
#include "scene/LuaAgents.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Rendering = true;

namespace {

using ScriptArguments::BoolArg;
using ScriptArguments::IntArg;
using ScriptArguments::NumberArg;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gRendering;

// The quality levels offered to the game's options: 1..9 with the high
// effect quality, 1..6 without it.
constexpr int32_t kQualityLevelsHigh = 9;
constexpr int32_t kQualityLevelsLow = 6;
constexpr float kLockedAspect = 16.0f / 9.0f;

// Guards RenderFullscreenTexture against a call made while its own frame is
// being built (a draw that runs script).
int32_t gFullscreenNesting = 0;

int AnswerNothing(lua_State* L) {
  lua_settop(L, 0);
  return 0;
}

// Render(): runs the frame's rendering step now; the arguments stay as the
// results.
int Render(lua_State* L) {
  ProgramServices::RunRenderStep();
  return lua_gettop(L);
}

// RenderReset(): lets the device drop its managed resources; the arguments
// stay as the results.
int RenderReset(lua_State* L) {
  RenderDevice::EvictManagedResources();
  return lua_gettop(L);
}

int RenderSetMultithreadEnable(lua_State* L) {
  const bool on = BoolArg(L, 1);
  lua_settop(L, 0);
  RenderThread::SetMultithreaded(on);
  return 0;
}

int RenderSetRebootTexture(lua_State* L) { return AnswerNothing(L); }

int RenderEnable(lua_State* L) {
  const bool on = BoolArg(L, 1);
  lua_settop(L, 0);
  ProgramServices::SetRenderingEnabled(on);
  return 0;
}

// RenderIsRendering(): true while rendering is on and no frame delay runs.
int RenderIsRendering(lua_State* L) {
  lua_settop(L, 0);
  lua_pushboolean(L, ProgramServices::IsRenderingEnabled() && ProgramServices::GetRenderSkipCount() <= 0 ? 1 : 0);
  return 1;
}

int RenderLightmaps(lua_State* L) { return AnswerNothing(L); }

int RenderGetQualityLevel(lua_State* L) {
  lua_settop(L, 0);
  lua_pushinteger(L, 0);
  return 1;
}

int RenderSetQualityLevel(lua_State* L) { return AnswerNothing(L); }

int ScreenShot(lua_State* L) {
  (void)TextArg(L, 1);
  return AnswerNothing(L);
}

// RenderSetScreenSize(width, height): both the windowed and the full-screen
// size preference. A size the device cannot use (not positive, too large) is
// replaced by the device's default there, as for the preference keys.
int RenderSetScreenSize(lua_State* L) {
  const int32_t width = IntArg(L, 1), height = IntArg(L, 2);
  lua_settop(L, 0);
  if (!ProgramServices::HasGameWindow()) return 0;
  const Vector2 size(static_cast<float>(width), static_cast<float>(height));
  RenderDevice::SetWindowSizePref(size);
  RenderDevice::SetFullscreenSizePref(size);
  return 0;
}

int TestResolution(lua_State* L) {
  const int32_t width = IntArg(L, 1), height = IntArg(L, 2);
  lua_settop(L, 0);
  const bool supported = ProgramServices::HasGameWindow() && RenderDevice::IsDisplayModeSupported(width, height);
  lua_pushboolean(L, supported ? 1 : 0);
  return 1;
}

// RenderGetDisplayResolutions(): {{x, y}, ...} of the distinct display-mode
// sizes; no value at all when there is none.
int RenderGetDisplayResolutions(lua_State* L) {
  lua_settop(L, 0);
  DCArray<Vector2> modes;
  RenderDevice::GetDisplayModes(modes);
  if (modes.GetSize() == 0) return 0;
  lua_createtable(L, modes.GetSize(), 0);
  for (int32_t i = 0; i < modes.GetSize(); ++i) {
    PushVector2ToScript(L, modes[i]);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int RenderGetQualityLevels(lua_State* L) {
  lua_settop(L, 0);
  const int32_t count = R7EffectManager::IsQualitySupported(0) ? kQualityLevelsHigh : kQualityLevelsLow;
  lua_createtable(L, count, 0);
  for (int32_t i = 1; i <= count; ++i) {
    lua_pushinteger(L, i);
    lua_rawseti(L, -2, i);
  }
  return 1;
}

int RenderGetCurQualityLevel(lua_State* L) {
  lua_settop(L, 0);
  lua_pushinteger(L, R7EffectManager::GetLastQualitySetting());
  return 1;
}

int RenderUseLightsRadiusForDistances(lua_State* L) { return AnswerNothing(L); }

int RenderSetCurQualityLevel(lua_State* L) {
  const int32_t setting = IntArg(L, 1);
  lua_settop(L, 0);
  R7EffectManager::SetQualityFromSetting(setting);
  lua_pushboolean(L, 1);
  return 1;
}

// RenderSetFeatureEnabled(name, on): an unknown feature is a script error
// and changes nothing.
int RenderSetFeatureEnabled(lua_State* L) {
  const String name = TextArg(L, 1);
  const bool on = BoolArg(L, 2);
  lua_settop(L, 0);
  const int32_t index = RenderDevice::FindRenderFeature(Symbol(name.c_str()));
  if (index < 0) {
    ScriptManager::ReportScriptError();
    return 0;
  }
  RenderDevice::SetRenderFeatureEnabled(index, on);
  return 0;
}

int RenderSetIphoneEmulation(lua_State* L) { return AnswerNothing(L); }
int ResetShaderEmulation(lua_State* L) { return AnswerNothing(L); }

// RenderSetAgentSelectableAE(agent, selectable): the selectable flag of the
// agent's after-effect attachment.
int RenderSetAgentSelectableAE(lua_State* L) {
  const Ptr<Agent> agent = GetAgentFromScriptArg(L, 1);
  const bool selectable = BoolArg(L, 2);
  lua_settop(L, 0);
  if (AfterEffect* effect = agent ? AfterEffect::Find(agent.get()) : nullptr) effect->mSelectable = selectable;
  return 0;
}

int RenderSetSelectDimAmountAE(lua_State* L) { return AnswerNothing(L); }

// RenderForce_16_by_9_AspectRatio(any): locks 16:9 whatever it is given.
int RenderForce16By9AspectRatio(lua_State* L) {
  lua_settop(L, 0);
  RenderDevice::SetAspectLock(true);
  RenderDevice::SetLockedAspect(kLockedAspect);
  return 0;
}

int RenderGetScreenResolution(lua_State* L) {
  lua_settop(L, 0);
  int32_t width = 0, height = 0;
  RenderDevice::GetViewportSize(width, height);
  PushVector2ToScript(L, Vector2(static_cast<float>(width), static_cast<float>(height)));
  return 1;
}

int RenderGetDeviceResolution(lua_State* L) {
  lua_settop(L, 0);
  int32_t width = 0, height = 0;
  RenderDevice::GetWindowSize(width, height);
  PushVector2ToScript(L, Vector2(static_cast<float>(width), static_cast<float>(height)));
  return 1;
}

int RenderGetAspectRatio(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnumber(L, RenderDevice::GetViewportAspect());
  return 1;
}

// RenderSetAspectRatio(aspect): the aspect used while the lock is on; the
// lock itself is left as it is.
int RenderSetAspectRatio(lua_State* L) {
  const float aspect = NumberArg(L, 1);
  lua_settop(L, 0);
  RenderDevice::SetLockedAspect(aspect);
  return 0;
}

int RenderSetFXToonRenderingQuality(lua_State* L) { return AnswerNothing(L); }
int RenderSetFXShadowsRenderingQuality(lua_State* L) { return AnswerNothing(L); }
int RenderAfterEffectsOnOff(lua_State* L) { return AnswerNothing(L); }

int RenderSetGamma(lua_State* L) {
  const float gamma = NumberArg(L, 1);
  lua_settop(L, 0);
  RenderDevice::SetGamma(gamma);
  return 0;
}

int RenderGetGamma(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnumber(L, RenderDevice::GetGamma());
  return 1;
}

// A variance argument as a decimal integer: leading white space and a sign
// allowed, digits read as far as they go; text that starts with no digit
// (and any value that is no text or number) gives 0.
uint32_t VarianceArg(lua_State* L, int index) {
  const String text = TextArg(L, index);
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

// RenderPreloadShader(binary name, variance...): compiles the named variants
// of an effect binary now, so that their first draw does not wait for them.
int RenderPreloadShader(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  DCArray<uint32_t> variances;
  for (int i = 2; i <= count; ++i) variances.Add(VarianceArg(L, i));
  lua_settop(L, 0);
  if (name.empty()) return 0;
  Handle<R7EffectBinary> binary;
  binary.SetObject(ResourceAddress(name));
  R7EffectBinary* loaded = binary.Get();
  if (!loaded) return 0;
  for (int32_t i = 0; i < variances.GetSize(); ++i) loaded->GetEffectForVariance(variances[i]);
  return 0;
}

// RenderTargetDebugDump(): the free pooled render targets, one console line
// each, once the render thread has finished with them.
int RenderTargetDebugDump(lua_State* L) {
  lua_settop(L, 0);
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  RenderTargetPool::DebugDump();
  return 0;
}

int RenderSetEffectPreloadRecordingEnabled(lua_State* L) {
  const bool on = BoolArg(L, 1);
  lua_settop(L, 0);
  if (R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get()) preloader->SetRecordingEnabled(on);
  return 0;
}

// RenderBeginEffectPreloadRecording(file name): a plain file name in the
// user's folder; a path, a location or a scheme is refused (false), so a
// script cannot make the recorder write anywhere else.
int RenderBeginEffectPreloadRecording(lua_State* L) {
  const bool isText = lua_type(L, 1) == LUA_TSTRING;
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get();
  const bool started = isText && preloader && preloader->BeginRecording(name);
  lua_pushboolean(L, started ? 1 : 0);
  return 1;
}

int RenderEndEffectPreloadRecording(lua_State* L) {
  lua_settop(L, 0);
  if (R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get()) preloader->EndRecording();
  return 0;
}

// RenderEffectPreloadPackage(package, delay, priority): queues the package's
// effect binaries, each due delay seconds after its recorded time.
int RenderEffectPreloadPackage(lua_State* L) {
  const int count = lua_gettop(L);
  const Handle<R7EffectPreloadPackage> package = GetHandleFromScriptArg<R7EffectPreloadPackage>(L, 1);
  const float delay = NumberArg(L, 2);
  const int32_t priority = count >= 3 ? IntArg(L, 3) : 1;
  lua_settop(L, 0);
  R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get();
  if (preloader && package.IsLoaded()) preloader->PreloadPackage(package, delay, static_cast<float>(priority));
  return 0;
}

// RenderFullscreenTexture(texture, flag): shows the texture over the whole
// game viewport at once, for when a long operation holds up the frame loop.
// A texture that does not load presents the previous picture again. The
// flag is read and has no effect; the answer is always false.
int RenderFullscreenTexture(lua_State* L) {
  const Handle<R7Texture> texture = GetHandleFromScriptArg<R7Texture>(L, 1);
  (void)BoolArg(L, 2);
  lua_settop(L, 0);
  if (ProgramServices::HasGameWindow() && gFullscreenNesting == 0) {
    ++gFullscreenNesting;
    if (R7Texture* loaded = texture.Get()) {
      RenderFullscreenTextureFrame(loaded);
    } else {
      RenderThread::SubmitIdleFrame();
    }
    --gFullscreenNesting;
  }
  lua_pushboolean(L, 0);
  return 1;
}

// RenderDelay(frames): at least that many frames present the last picture
// again instead of drawing; a shorter delay never cuts one short.
int RenderDelay(lua_State* L) {
  const int32_t frames = IntArg(L, 1);
  lua_settop(L, 0);
  ProgramServices::RaiseRenderSkipCount(frames);
  return 0;
}

SCRIPT_FUNCTION(gRendering, "Render", Render);
SCRIPT_FUNCTION(gRendering, "RenderReset", RenderReset);
SCRIPT_FUNCTION(gRendering, "RenderSetMultithreadEnable", RenderSetMultithreadEnable);
SCRIPT_FUNCTION(gRendering, "RenderSetRebootTexture", RenderSetRebootTexture);
SCRIPT_FUNCTION(gRendering, "RenderEnable", RenderEnable);
SCRIPT_FUNCTION(gRendering, "RenderIsRendering", RenderIsRendering);
SCRIPT_FUNCTION(gRendering, "RenderLightmaps", RenderLightmaps);
SCRIPT_FUNCTION(gRendering, "RenderGetQualityLevel", RenderGetQualityLevel);
SCRIPT_FUNCTION(gRendering, "RenderSetQualityLevel", RenderSetQualityLevel);
SCRIPT_FUNCTION(gRendering, "ScreenShot", ScreenShot);
SCRIPT_FUNCTION(gRendering, "RenderSetScreenSize", RenderSetScreenSize);
SCRIPT_FUNCTION(gRendering, "TestResolution", TestResolution);
SCRIPT_FUNCTION(gRendering, "RenderGetDisplayResolutions", RenderGetDisplayResolutions);
SCRIPT_FUNCTION(gRendering, "RenderGetQualityLevels", RenderGetQualityLevels);
SCRIPT_FUNCTION(gRendering, "RenderGetCurQualityLevel", RenderGetCurQualityLevel);
SCRIPT_FUNCTION(gRendering, "RenderUseLightsRadiusForDistances", RenderUseLightsRadiusForDistances);
SCRIPT_FUNCTION(gRendering, "RenderSetCurQualityLevel", RenderSetCurQualityLevel);
SCRIPT_FUNCTION(gRendering, "RenderSetFeatureEnabled", RenderSetFeatureEnabled);
SCRIPT_FUNCTION(gRendering, "RenderSetIphoneEmulation", RenderSetIphoneEmulation);
SCRIPT_FUNCTION(gRendering, "ResetShaderEmulation", ResetShaderEmulation);
SCRIPT_FUNCTION(gRendering, "RenderSetAgentSelectableAE", RenderSetAgentSelectableAE);
SCRIPT_FUNCTION(gRendering, "RenderSetSelectDimAmountAE", RenderSetSelectDimAmountAE);
SCRIPT_FUNCTION(gRendering, "RenderForce_16_by_9_AspectRatio", RenderForce16By9AspectRatio);
SCRIPT_FUNCTION(gRendering, "RenderGetScreenResolution", RenderGetScreenResolution);
SCRIPT_FUNCTION(gRendering, "RenderGetDeviceResolution", RenderGetDeviceResolution);
SCRIPT_FUNCTION(gRendering, "RenderGetAspectRatio", RenderGetAspectRatio);
SCRIPT_FUNCTION(gRendering, "RenderSetAspectRatio", RenderSetAspectRatio);
SCRIPT_FUNCTION(gRendering, "RenderSetFXToonRenderingQuality", RenderSetFXToonRenderingQuality);
SCRIPT_FUNCTION(gRendering, "RenderSetFXShadowsRenderingQuality", RenderSetFXShadowsRenderingQuality);
SCRIPT_FUNCTION(gRendering, "RenderAfterEffectsOnOff", RenderAfterEffectsOnOff);
SCRIPT_FUNCTION(gRendering, "RenderSetGamma", RenderSetGamma);
SCRIPT_FUNCTION(gRendering, "RenderGetGamma", RenderGetGamma);
SCRIPT_FUNCTION(gRendering, "RenderPreloadShader", RenderPreloadShader);
SCRIPT_FUNCTION(gRendering, "RenderTargetDebugDump", RenderTargetDebugDump);
SCRIPT_FUNCTION(gRendering, "RenderSetEffectPreloadRecordingEnabled", RenderSetEffectPreloadRecordingEnabled);
SCRIPT_FUNCTION(gRendering, "RenderBeginEffectPreloadRecording", RenderBeginEffectPreloadRecording);
SCRIPT_FUNCTION(gRendering, "RenderEndEffectPreloadRecording", RenderEndEffectPreloadRecording);
SCRIPT_FUNCTION(gRendering, "RenderEffectPreloadPackage", RenderEffectPreloadPackage);
SCRIPT_FUNCTION(gRendering, "RenderFullscreenTexture", RenderFullscreenTexture);
SCRIPT_FUNCTION(gRendering, "RenderDelay", RenderDelay);

}  // namespace
