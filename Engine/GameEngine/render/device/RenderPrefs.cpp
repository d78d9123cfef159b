// RenderDevice: the render preferences, the device-bound preference values
// and the render-feature table.
#include <atomic>
#include <cmath>

#include "handles/FunctionBase.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderDeviceState.h"
#include "scene/Scene.h"

namespace {

// Device-bound preference values.
struct DevicePrefs {
  bool mbFXAntiAliasing = false;
  int32_t mFXAntiAliasingType = 0;
  int32_t mFXBrushQuality = 0;
  float mBackground[3] = {0.0f, 0.0f, 0.0f};
  int32_t mTextureQuality = 0;
  float mGamma = 0.5f;
  // Set by the first SetGamma call that really changes the value; a call with the current value
  // leaves it alone.
  bool mbGammaChanged = false;
};
DevicePrefs gDevicePrefs;

// Feature state in two layers: what the device and quality level allow, and what has been switched
// off by hand. A feature is on only when its bit is set in the mask and clear in mForcedOff.
struct FeatureTable {
  // Index 0 serves quality level 0, index 1 every other level.
  uint32_t mMasks[2] = {0, 0};
  uint32_t mForcedOff = 0;
  Symbol mNames[RenderDevice::eFeature_Count];
};
FeatureTable* gpFeatures = nullptr;

// Indexed by feature number, so the order must match the bit positions used in the masks:
// "normalmap" is bit 0, "lineardepth" bit 8.
const char* const kFeatureNames[RenderDevice::eFeature_Count] = {"normalmap", "shadows",    "shadowshq",
                                                                 "dof",       "glow",       "motionblur",
                                                                 "brush",     "lowresalpha", "lineardepth"};

constexpr uint32_t kAllDirty = 255;
constexpr uint32_t kLightDirty = 0x48;

void DirtyAllScenes(uint32_t bits) { Scene::SetRenderDirtyAll(bits); }

// Every light of every scene recomputes its colours (level 3: the mixed
// colour, which applies the gamma), and the scenes take the lights again.
void RefreshAllLights() {
  Scene::UpdateLightsAll(3);
  for (Scene* scene = Scene::GetSceneList().GetHead(); scene; scene = LinkedList<Scene, 0>::Next(scene))
    scene->SetLightsDirty();
}

// The render preferences' callbacks (methods on the RenderPrefs object, so
// that Unbind finds them by their target).
struct PrefsCallbacks : RenderDevice::RenderPrefs {
  // Like the other setters that dirty scenes, it returns early on an unchanged value, so replaying
  // the stored preferences does not cause needless scene updates.
  void SetLegacyLightLimits(bool v) {
    if (v == mbLegacyLightLimits) return;
    mbLegacyLightLimits = v;
    DirtyAllScenes(kLightDirty);
  }
  void SetExtendedSpecular(bool v) {
    if (v == mbExtendedSpecular) return;
    mbExtendedSpecular = v;
    DirtyAllScenes(kLightDirty);
  }
  // This setter and the next only store the flag; no scene is marked dirty, so a change shows only
  // where the flag is read afterwards.
  void SetForceLoadFullTextures(bool v) { mbForceLoadFullTextures = v; }
  void SetEnableBrushOutline(bool v) { mbEnableBrushOutline = v; }
  void SetGammaCorrect(bool v) {
    if (v == mbGammaCorrect) return;
    // Stored before the refresh, since the light colours recomputed there depend on the gamma
    // setting.
    mbGammaCorrect = v;
    RefreshAllLights();
    DirtyAllScenes(kAllDirty);
  }
};
// The single preference object. GetRenderPrefs returns it as its RenderPrefs base, so readers see
// the very fields the callbacks write.
PrefsCallbacks gRenderPrefs;

PrefsCallbacks& Prefs() { return gRenderPrefs; }

// The callback is bound to the address of gRenderPrefs. Bind and Unbind pass that same address to
// the property set to pick out this group.
void AddPrefsCallback(PropertySet& set, const char* key, void (PrefsCallbacks::*method)(bool)) {
  set.AddKeyCallback(Symbol(key), new MethodOptimizedImpl<PrefsCallbacks, void (*)(bool)>(&Prefs(), method));
}

// Device-bound callbacks.
void OnFXAntiAliasing(bool v) { gDevicePrefs.mbFXAntiAliasing = v; }
void OnFXAntiAliasingType(int32_t v) { gDevicePrefs.mFXAntiAliasingType = v; }
void OnFXBrushQuality(int32_t v) { gDevicePrefs.mFXBrushQuality = v; }
void OnBackgroundColor(Color c) { RenderDevice::SetBackgroundColor(c); }
// Shared by the preference callback and SetTextureQuality. The early return matters because a
// change unloads textures.
void OnTextureQuality(int32_t v) {
  if (v == gDevicePrefs.mTextureQuality) return;
  // The new level is stored before the unload, so a texture that reloads straight away already
  // sees it. Without an object cache only the value changes.
  gDevicePrefs.mTextureQuality = v;
  // Textures reload at the new level: unload those not used now.
  if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->UnloadAllOfType(GetTypeDescription<R7Texture>());
}
void OnWindowed(bool v) { RenderDevice::SetWindowed(v); }
void OnFullscreenSize(Vector2 v) { RenderDevice::SetFullscreenSizePref(v); }

template <class A>
void Rebind(PropertySet& set, const char* key, void (*function)(A)) {
  // The property set is given a temporary callback wrapping the same function to identify the one
  // to remove, so no pointer to the earlier registration has to be kept. The one then added is a
  // separate heap object.
  const Symbol symbol(key);
  FunctionImpl<void (*)(A)> probe(function);
  set.RemoveKeyCallback(symbol, probe);
  set.AddKeyCallback(symbol, new FunctionImpl<void (*)(A)>(function));
}

}  // namespace

RenderDevice::RenderPrefs& RenderDevice::GetRenderPrefs() { return gRenderPrefs; }

// Registers the five render preferences on the global preference set, then has the set run the
// callbacks of this object so the fields take the stored values. Does nothing when already bound.
// Without a preference set it leaves mbRegistered false, so a later call can still bind.
void RenderDevice::RenderPrefs::Bind() {
  PropertySet* set = ProgramServices::GetPreferences().Get();
  if (gRenderPrefs.mbRegistered || !set) return;
  AddPrefsCallback(*set, "Legacy Light Limits", &PrefsCallbacks::SetLegacyLightLimits);
  AddPrefsCallback(*set, "Extended Specular", &PrefsCallbacks::SetExtendedSpecular);
  AddPrefsCallback(*set, "Force Load Full Textures", &PrefsCallbacks::SetForceLoadFullTextures);
  AddPrefsCallback(*set, "Enable Brush Outline", &PrefsCallbacks::SetEnableBrushOutline);
  AddPrefsCallback(*set, "Gamma Correct", &PrefsCallbacks::SetGammaCorrect);
  gRenderPrefs.mbRegistered = true;
  set->CallCallbacks(&gRenderPrefs);
}

// Removes by target object, so the device callbacks, which are plain functions, are not matched.
// Clearing the flag lets Bind register again.
void RenderDevice::RenderPrefs::Unbind() {
  PropertySet* set = ProgramServices::GetPreferences().Get();
  if (!gRenderPrefs.mbRegistered || !set) return;
  set->RemoveAllCallbacks(&gRenderPrefs);
  gRenderPrefs.mbRegistered = false;
}

// Binds the keys whose handlers are free functions and write gDevicePrefs or call RenderDevice.
// These are not covered by mbRegistered; repeated calls are handled by Rebind instead.
void RenderDevice::RenderPrefs::BindDeviceKeys(PropertySet& set) {
  // Removed first, so that a second creation does not register twice.
  Rebind<bool>(set, "FX anti-aliasing", &OnFXAntiAliasing);
  Rebind<int32_t>(set, "FX anti-aliasing Type", &OnFXAntiAliasingType);
  Rebind<int32_t>(set, "FX Brush Quality", &OnFXBrushQuality);
  Rebind<Color>(set, "Background Color", &OnBackgroundColor);
  Rebind<int32_t>(set, "Texture Quality", &OnTextureQuality);
  set.CallCallbacks(nullptr);
  // "Windowed" and "Fullscreen Size" were read at the start of the creation.
  Rebind<bool>(set, "Windowed", &OnWindowed);
  Rebind<Vector2>(set, "Fullscreen Size", &OnFullscreenSize);
}

// The colour is stored as it was set and converted only on reading, so switching "Gamma Correct"
// takes effect without setting the colour again. Alpha is returned as 0 whatever was set.
Color RenderDevice::GetBackgroundColor() {
  Color c(gDevicePrefs.mBackground[0], gDevicePrefs.mBackground[1], gDevicePrefs.mBackground[2], 0.0f);
  if (gRenderPrefs.mbGammaCorrect) c.GammaToLinear();
  return c;
}

// Keeps red, green and blue; the alpha of the argument is dropped.
void RenderDevice::SetBackgroundColor(const Color& color) {
  gDevicePrefs.mBackground[0] = color.r;
  gDevicePrefs.mBackground[1] = color.g;
  gDevicePrefs.mBackground[2] = color.b;
}

bool RenderDevice::GetFXAntiAliasing() { return gDevicePrefs.mbFXAntiAliasing; }
int32_t RenderDevice::GetFXAntiAliasingType() { return gDevicePrefs.mFXAntiAliasingType; }
int32_t RenderDevice::GetFXBrushQuality() { return gDevicePrefs.mFXBrushQuality; }
int32_t RenderDevice::GetTextureQuality() { return gDevicePrefs.mTextureQuality; }
// Changes the value in use and unloads textures as the callback does, but does not write the
// preference itself.
void RenderDevice::SetTextureQuality(int32_t quality) { OnTextureQuality(quality); }

void RenderDevice::SetGamma(float gamma) {
  if (gamma == gDevicePrefs.mGamma) return;
  gDevicePrefs.mGamma = gamma;
  gDevicePrefs.mbGammaChanged = true;
}
float RenderDevice::GetGamma() { return gDevicePrefs.mGamma; }
bool RenderDevice::IsGammaChanged() { return gDevicePrefs.mbGammaChanged; }

// --- Render features --------------------------------------------------------------------------------------

void RenderDevice::ResetRenderFeatureMasks(uint32_t masks[2]) {
  // Bits are only added, never cleared, so the caller supplies zeroed masks for a fresh start.
  // Quality 0 gets bits 0 to 7, plus bit 8 ("lineardepth") with the INTZ capability.
  masks[0] |= 0xFFu | (HasCapability(eCap_INTZ) ? 0x100u : 0u);
  // 0x9F is bits 0 to 4 and 7, which leaves out "motionblur" (bit 5), "brush" (bit 6) and
  // "lineardepth" (bit 8). "brush" comes back when targets may have independent depths.
  masks[1] |= 0x9Fu | (HasCapability(eCap_IndependentTargetDepths) ? 0x40u : 0u);
}

// The masks are worked out from the device capabilities once, here. A second call keeps the
// existing table, so picking up other capabilities takes ShutdownRenderFeatures first, which also
// forgets the features forced off.
void RenderDevice::InitRenderFeatures() {
  if (gpFeatures) return;
  gpFeatures = new FeatureTable;
  for (int32_t i = 0; i < eFeature_Count; ++i) gpFeatures->mNames[i] = Symbol(kFeatureNames[i]);
  ResetRenderFeatureMasks(gpFeatures->mMasks);
}

void RenderDevice::ShutdownRenderFeatures() {
  delete gpFeatures;
  gpFeatures = nullptr;
}

// Answers false before InitRenderFeatures and for an index outside 0 to 31, which also keeps the
// shift defined. The -1 of a failed FindRenderFeature can therefore be passed straight in.
bool RenderDevice::IsFeatureEnabled(int32_t index) {
  if (!gpFeatures || index < 0 || index >= 32) return false;
  const uint32_t bit = 1u << index;
  // Example: "motionblur" is index 5, bit 0x20. It is in 0xFF but not in 0x9F, so it is on at
  // quality 0 and off at any other level. The level is read on each call, so a quality change
  // needs no update of the table.
  return (gpFeatures->mMasks[GetQualityLevel() == 0 ? 0 : 1] & bit) && !(gpFeatures->mForcedOff & bit);
}

// Returns the index used by IsFeatureEnabled and SetRenderFeatureEnabled, or -1 for an unknown
// name or before the table exists.
int32_t RenderDevice::FindRenderFeature(const Symbol& name) {
  if (!gpFeatures) return -1;
  for (int32_t i = 0; i < eFeature_Count; ++i)
    if (gpFeatures->mNames[i] == name) return i;
  return -1;
}

// Changes only the forced-off layer. Enabling lifts an earlier switch-off but cannot turn on a
// feature that the mask of the current quality leaves out.
void RenderDevice::SetRenderFeatureEnabled(int32_t index, bool enabled) {
  if (!gpFeatures || index < 0 || index >= 32) return;
  const uint32_t bit = 1u << index;
  const bool forcedOff = (gpFeatures->mForcedOff & bit) != 0;
  // Already in the requested state; returning here avoids dirtying every scene for nothing.
  if (forcedOff == !enabled) return;
  if (enabled) gpFeatures->mForcedOff &= ~bit;
  else gpFeatures->mForcedOff |= bit;
  DirtyAllScenes(kAllDirty);
}

// The effect manager holds the one quality level: targets, passes, effects
// and features all follow a change made through it.
int32_t RenderDevice::GetQualityLevel() { return R7EffectManager::GetCurrentQuality(); }
