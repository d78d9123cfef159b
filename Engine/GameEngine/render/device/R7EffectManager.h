// R7EffectManager: the process-wide effect choice. Reduces requested feature
// and variance masks to what a type's shaders were built for, names the
// effect binary of a request, keeps the current quality level and the hash
// of the effect-type table that every saved binary records.
//
// Names are never built as text: the type name's Symbol is continued suffix
// by suffix (Symbol::Concat), so a lookup costs one CRC pass over the
// suffixes and allocates nothing.
//
// The manager object (R7EffectManagerFXBImpl, over compiled effect binaries)
// exists from RenderDevice::InitEffects to RenderDevice::ShutdownEffects.
// Naming and resolving need no manager; without one, requests name the
// compiled binaries directly (the only kind this engine has).
//
// Threads: main thread (frame building, scripts, start-up). The table hash is
// written once at start-up before any reader exists.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "render/device/R7EffectTypes.h"

class R7Effect;
class R7EffectBinary;
template <class T>
class Handle;

// The abstract manager.
class R7EffectManagerImpl {
 public:
  virtual ~R7EffectManagerImpl() = default;
  virtual bool Initialize() { return true; }
  // The handle of the binary for already resolved features.
  virtual void GetEffect(Handle<R7EffectBinary>& out, int32_t type, uint32_t features, int32_t quality) = 0;
  // An effect object already made for the request, or null (none kept here).
  virtual R7Effect* FindEffect(int32_t type, int32_t quality, uint32_t features, uint32_t variance);
  virtual void Update() {}  // once per frame
};

// The manager over compiled effect binaries ("r7fxb").
class R7EffectManagerFXBImpl : public R7EffectManagerImpl {
 public:
  bool Initialize() override { return true; }
  void GetEffect(Handle<R7EffectBinary>& out, int32_t type, uint32_t features, int32_t quality) override;
};

namespace R7EffectManager {

// Reduces features and variance in place to a combination the type supports
// at the quality; answers the final variance. Unsupported bits are dropped
// silently. Unknown types reduce both masks to 0.
uint32_t ResolveEffectFeatures(int32_t type, int32_t quality, uint32_t& features, uint32_t& variance);
// Resolves a copy (variance 127) and answers whether the features came out unchanged.
bool AreFeaturesResolved(int32_t type, int32_t quality, uint32_t features);
// Resolves copies; when the variance comes out unchanged writes both back and
// answers true, else leaves both untouched and answers false.
bool ResolveIfVarianceKept(int32_t type, int32_t quality, uint32_t& features, uint32_t& variance);

// Name pieces, each continuing `symbol`.
void AppendFeatureSuffixes(Symbol& symbol, int32_t type, uint32_t features);
void AppendVarianceSuffixes(Symbol& symbol, uint32_t variance);
void AppendQualitySuffix(Symbol& symbol, int32_t quality);
// The binary's resource name: type name, feature suffixes, quality suffix,
// ".r7fxb". The features are used as given (resolve them first).
void BuildEffectName(Symbol& out, const Symbol& typeName, int32_t type, uint32_t features, int32_t quality);
// The same name as text, for the tools that write binaries under it.
void BuildEffectFileName(String& out, int32_t type, uint32_t features, int32_t quality);
// The name of the binary a request for (type, features, quality) loads: the
// features resolved with variance 127, then BuildEffectName. False (and
// `out` empty) for an unknown type or a quality above the type's highest;
// the caller then draws nothing with that effect.
bool GetEffectName(Symbol& out, int32_t type, uint32_t features, int32_t quality);

// Points `out` at the binary of the request (loaded when first used), or
// empties it when GetEffectName finds no binary for the request. A binary
// that does not exist still gets its handle: the load then fails and the
// caller skips the draw.
void GetEffect(Handle<R7EffectBinary>& out, int32_t type, uint32_t features, int32_t quality);
void GetEffectAtCurrentQuality(Handle<R7EffectBinary>& out, int32_t type, uint32_t features);
// The handle pointed at the resource address of `name`.
void MakeEffectBinaryHandle(Handle<R7EffectBinary>& out, const Symbol& name);
// Marks the binary used this frame, so the object cache keeps it.
void TouchEffectHandle(const Handle<R7EffectBinary>& handle);

// The manager's find; null without a manager.
R7Effect* FindEffect(int32_t type, int32_t quality, uint32_t features, uint32_t variance);
// Once per frame: the manager's update, when there is one.
void Update();
// Every type is defined for every request.
bool IsEffectTypeDefined(int32_t type, uint32_t features, int32_t quality);
// The manager object, or null outside InitEffects..ShutdownEffects.
R7EffectManagerImpl* GetManager();
// Start-up and shutdown (RenderDevice::InitEffects / ShutdownEffects).
bool CreateManager();
void DestroyManager();

// "DefaultTechnique" (0), "DefaultTechnique_Medium2" (1), else "Unknown".
const char* GetTechniqueName(int32_t quality);

// The effect-table hash: 32-bit FNV-1 from 0x4B95F516 over each type's source
// text and its three mask/level words (most significant byte first), then
// continued over the render-state block's field widths, so a change of the
// table or of the state layout changes it.
uint32_t ComputeEffectTableHash();
// The hash recorded by start-up (SetEffectTableHash); written into every saved binary.
uint32_t GetEffectTableHash();
void SetEffectTableHash(uint32_t hash);

// Quality control. The high-quality capability comes from the device.
// RenderDevice::InitEffects records the device's high-quality capability
// (SetHighQualityCapability); tests set it directly. Every SetQuality and
// every new setting rebuild the post-effect rows for the stored level.
void SetHighQualityCapability(bool capable);
bool IsQualitySupported(int32_t quality);
int32_t GetCurrentQuality();
// Any level up to 1 (negatives too) is stored, 0 becoming 1 without the
// capability; larger values keep the stored level. Answers the stored level.
int32_t SetQuality(int32_t quality);
// The scripts' 1..9 setting: 7, 8 and 9 ask for high quality, anything else
// low; repeating the last setting (initially 9) changes nothing.
void SetQualityFromSetting(int32_t setting);
int32_t GetLastQualitySetting();

// Back to start-up values: quality 0, last setting 9, no capability, hash 0.
void ResetState();

}  // namespace R7EffectManager
