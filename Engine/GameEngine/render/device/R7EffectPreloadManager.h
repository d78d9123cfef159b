// R7EffectPreloadManager: records which effects a stretch of play uses and
// when each was first needed, writes that list as an effect preload package
// ("r7fxbpreloadpack"), and plays packages back: their effect binaries are
// requested from the asynchronous loader ahead of need and their effects are
// created a few per frame (Update), so that no frame stalls on first use.
//
// All times are seconds of accumulated game time (FrameTimer::GetTotalTime).
// Recordings are written only to a plain file name in the user location: the
// name comes from scripts, so it may not reach any other place.
//
// Ownership: one instance between Create and Destroy (the effect system's
// start and shutdown); it holds handles on the recorded and queued packages.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "containers/DCArray.h"
#include "core/StdAllocator.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "render/device/R7EffectPreloadPackage.h"

class R7EffectPreloadManager {
 public:
  struct VarianceEntry {
    uint32_t mVariance = 0;
    int32_t mBlendMode = -1;
    float mTimeNeeded = 0.0f;
  };
  template <class V>
  using KeyMap = std::map<uint64_t, V, std::less<uint64_t>, StdAllocator<std::pair<const uint64_t, V>>>;
  struct EffectEntry {
    int32_t mEffectType = 0;
    uint32_t mFeatures = 0;
    float mTimeNeeded = 0.0f;
    KeyMap<VarianceEntry> mVariances;  // keyed by (blend mode << 32) | variance
  };
  struct PreloadEntry {
    Handle<R7EffectPreloadPackage> mhPackage;
    float mStart = 0.0f;  // when the package was queued
    int32_t mNext = 0;    // next mVarianceEntries element to prepare
  };

  static constexpr float kWriteInterval = 5.0f;  // seconds between periodic writes of a recording
  static constexpr int32_t kEffectsPerStep = 3;   // effects a step makes before it stops at entries not yet due

  static bool Create();                    // the instance; true when there is one
  static void Destroy();                   // ends nothing: a recording in progress is dropped unwritten
  static R7EffectPreloadManager* Get();    // null outside Create..Destroy

  void SetRecordingEnabled(bool enabled);
  bool IsRecordingEnabled() const { return mbRecordingEnabled; }
  bool IsRecording() const { return mbRecording; }

  // Starts recording into `fileName` in "<User>/". The name must be a plain
  // file name (no folder separator, "..", scheme or location); it takes the
  // extension "r7fxbpreloadpack" when it has none, and no other. False when
  // recording is disabled, the name is refused or no package can be loaded
  // or created there; the recorder is then unchanged.
  bool BeginRecording(const String& fileName);
  // The plain form of a script-given name, or false when it is refused.
  static bool MakeRecordingFileName(const String& fileName, String& out);

  // R7EffectManager::GetEffect reports every effect request.
  void RecordEffectUse(int32_t type, uint32_t features);
  // The draw-side effect lookup reports every variant it asks for.
  void RecordVarianceUse(int32_t type, uint32_t features, uint32_t variance, int32_t blendMode);
  bool WritePackage();
  void EndRecording();

  // Requests the package's binaries (each due its time needed + offset, kept
  // `priority` preload batches ahead) and queues its variances.
  void PreloadPackage(const Handle<R7EffectPreloadPackage>& package, float offset, float priority);
  void Update();  // once per frame in which game time advances

  static Symbol GetEffectBinaryName(int32_t type, uint32_t features, int32_t quality);

  // For inspection.
  const KeyMap<EffectEntry>& GetRecordedEffects() const { return mRecorded; }
  int32_t GetRecordedVarianceCount() const { return mRecordedVarianceCount; }
  const DCArray<PreloadEntry>& GetQueue() const { return mQueue; }
  const Handle<R7EffectPreloadPackage>& GetRecordedPackage() const { return mhRecording; }

 private:
  static float Now();
  void AfterUse(float now);

  KeyMap<EffectEntry> mRecorded;                  // keyed by (type << 32) | features
  Handle<R7EffectPreloadPackage> mhRecording;
  int32_t mRecordedVarianceCount = 0;
  static constexpr float kNoRecordingStart = -1.0f;  // game time never runs backwards
  float mRecordingStart = kNoRecordingStart;
  float mLastWrite = 0.0f;
  bool mbRecording = false;
  bool mbRecordingEnabled = false;
  DCArray<PreloadEntry> mQueue;
};
