/*
 * Records which effects and variances are drawn and how soon, saves them as a package in the user
 * location, and replays a package so that its effects are made ahead of use. BeginRecording opens
 * the package; RecordEffectUse and RecordVarianceUse then gather uses in mRecorded, which
 * WritePackage copies out sorted by time, at intervals and once more from EndRecording.
 * PreloadPackage submits a package's binaries as one load batch and queues the package. Update
 * then works through the front of that queue over many calls, making effects from the binaries
 * that have arrived.
 */
#include "render/device/R7EffectPreloadManager.h"

#include <algorithm>
#include <cmath>

#include "handles/FrameCounters.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/FrameTimer.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "resources/AsyncLoadManager.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

// Null before Create and after Destroy, and Get returns it as it is, so a caller has to allow for
// null.
R7EffectPreloadManager* spInstance = nullptr;

// Must stay lower case: MakeRecordingFileName lower-cases the extension it is given before
// comparing it with this.
constexpr char kPackageExtension[] = "r7fxbpreloadpack";
constexpr uint32_t kFeatureBrush = 0x200000;
constexpr uint32_t kFeatureNormalMap = 0x4;
constexpr int32_t kRenderFeatureNormalMap = 0;
constexpr int32_t kRenderFeatureBrush = 6;
constexpr uint32_t kBlendImpliedVariances = 0x80 | 0x100;  // the alpha variances a blend mode brings

// A script's priority as a whole number of preload batches (NaN counts as 0).
int32_t ToBatchCount(float priority) {
  if (std::isnan(priority)) return 0;
  // 2147483520 is the largest float below 2^31. A limit of 2147483647 would round up to 2^31 as a
  // float, which no longer fits the cast. Fractions are cut, so 2.9 gives 2.
  return static_cast<int32_t>(std::clamp(priority, -2147483520.0f, 2147483520.0f));
}

// Type in the high half, features in the low half: type 2 with features 0x4 gives
// 0x0000000200000004, so two different pairs never share a key.
uint64_t EffectKey(int32_t type, uint32_t features) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | features;
}

// Blend mode -1 (none) fills the high half with 0xFFFFFFFF, which keeps it apart from every other
// mode with the same variance.
uint64_t VarianceKey(int32_t blendMode, uint32_t variance) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(blendMode)) << 32) | variance;
}

// The array's places grow by doubling from at least 4, as every queue here does.
template <class T>
bool AddGrowing(DCArray<T>& array, const T& value) {
  if (array.GetSize() == array.mCapacity) {
    // Capacity 0 becomes 4, then 8, then 16; the doubling is done in 64 bits.
    const int64_t wanted = std::max<int64_t>(4, static_cast<int64_t>(array.mCapacity) * 2);
    if (!array.Reserve(wanted)) return false;
  }
  return array.Add(value) != nullptr;
}

// Writes a new, empty package as `name` in `location`; true when whole.
bool WriteEmptyPackage(ResourceConcreteLocation& location, const String& name) {
  const Ptr<DataStream> stream = location.CreateResource(name, eResourceAccess_Write);
  if (!stream) return false;
  R7EffectPreloadPackage empty;
  MetaClassDescription* type = GetTypeDescription<R7EffectPreloadPackage>();
  MetaStream writer;
  if (!writer.Open(stream, MetaStream::eMode_Write, 0)) return false;
  bool written = Meta::IsSuccess(Meta::SerializeObject(&empty, type, nullptr, &writer)) &&
                 Meta::IsSuccess(Meta::PerformPostSerialize(&empty, type, nullptr, &writer));
  // Close stands first in the expression so that the stream is closed even when serializing has
  // already failed.
  written = writer.Close() > 0 && written;
  if (!written) stream->AbandonWrite();
  return written;
}

}  // namespace

bool R7EffectPreloadManager::Create() {
  if (!spInstance) spInstance = new R7EffectPreloadManager;
  return true;
}

void R7EffectPreloadManager::Destroy() {
  delete spInstance;
  spInstance = nullptr;
}

R7EffectPreloadManager* R7EffectPreloadManager::Get() { return spInstance; }

float R7EffectPreloadManager::Now() { return FrameTimer::Get().GetTotalTime(); }

void R7EffectPreloadManager::SetRecordingEnabled(bool enabled) { mbRecordingEnabled = enabled; }

// PreloadPackage and Update both name binaries here, so with the same quality and feature switches
// Update looks for the very name that was submitted. Features switched off on the device are
// removed before resolving: 0x200004 without brush becomes 0x4. An unknown type gives the empty
// symbol.
Symbol R7EffectPreloadManager::GetEffectBinaryName(int32_t type, uint32_t features, int32_t quality) {
  const R7EffectTypeInfo* info = R7EffectTypes::GetTypeInfo(type);
  if (!info) return Symbol();
  if (!RenderDevice::IsFeatureEnabled(kRenderFeatureBrush)) features &= ~kFeatureBrush;
  if (!RenderDevice::IsFeatureEnabled(kRenderFeatureNormalMap)) features &= ~kFeatureNormalMap;
  uint32_t variance = 127;
  R7EffectManager::ResolveEffectFeatures(type, quality, features, variance);
  Symbol name;
  R7EffectManager::BuildEffectName(name, Symbol(info->mpName), type, features, quality);
  return name;
}

// The name comes from scripts: only a bare file name is taken, so that a
// recording can neither leave the user location nor replace another kind of
// resource there.
bool R7EffectPreloadManager::MakeRecordingFileName(const String& fileName, String& out) {
  const char* text = fileName.c_str();
  const size_t length = fileName.length();
  if (length == 0 || length > 255) return false;
  for (size_t i = 0; i < length; ++i) {
    // Unsigned, because a byte of 0x80 or above could be negative as a plain char and would then
    // be refused as a control character.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case '/': case '\\': case ':': case '<': case '>': case '*': case '?': case '!': case '"': case '|':
        return false;
      default:
        break;
    }
  }
  const std::string name(text, length);
  if (name.find("..") != std::string::npos || name.front() == '.' || name.back() == '.' || name.front() == ' ' ||
      name.back() == ' ')
    return false;
  // The last dot decides: "intro" becomes "intro.r7fxbpreloadpack", "intro.R7FXBPreloadPack" is
  // kept as typed, and "intro.txt" is refused.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    out = String((name + "." + kPackageExtension).c_str());
    return true;
  }
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (extension != kPackageExtension) return false;
  out = String(name.c_str());
  return true;
}

bool R7EffectPreloadManager::BeginRecording(const String& fileName) {
  if (!mbRecordingEnabled) return false;
  String plain;
  if (!MakeRecordingFileName(fileName, plain)) return false;
  const Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!user || !cache) return false;
  const ResourceAddress address = user->GetAddress().CreateChildAddress(Symbol(plain.c_str()));
  if (address.IsEmpty()) return false;
  HandleBase record = cache->GetHandleObjectInfo(address, GetTypeDescription<R7EffectPreloadPackage>());
  Handle<R7EffectPreloadPackage> package(record.GetHandleObjectInfo());
  HandleObjectInfo* info = package.GetHandleObjectInfo();
  if (!info) return false;
  if (!package.IsLoaded()) {
    // A new recording: an empty package is written first, so that the
    // record loads it like any stored one.
    const ResourceAddress* root = address.GetRootAddress();
    const Ptr<ResourceConcreteLocation> location = root ? ResourceConcreteLocation::FindByAddress(*root) : nullptr;
    if (location && WriteEmptyPackage(*location, plain)) info->SetNotLoaded();
  }
  // Recording state changes only below this check, so a failed begin leaves a recording that is
  // already running as it was.
  if (!package.IsLoaded()) return false;
  mhRecording = package;
  mRecordedVarianceCount = 0;
  mRecordingStart = kNoRecordingStart;
  mLastWrite = Now();
  mbRecording = true;
  return true;
}

void R7EffectPreloadManager::RecordEffectUse(int32_t type, uint32_t features) {
  if (!mbRecording) return;
  const float now = Now();
  // The first use starts the recording's clock; game time may itself be 0
  // then, so "not started" is a value game time never takes.
  if (mRecordingStart == kNoRecordingStart) mRecordingStart = now;
  const float t = now - mRecordingStart;
  // One entry per type and feature pair, holding its earliest time. If the clock starts at game
  // time 12.5, a first use at 14 is stored as 1.5. The minimum matters when a recording is begun
  // again: the clock restarts while the old entries stay, so a later use can have a smaller time.
  auto [it, made] = mRecorded.try_emplace(EffectKey(type, features));
  if (made) {
    it->second.mEffectType = type;
    it->second.mFeatures = features;
    it->second.mTimeNeeded = t;
  } else {
    it->second.mTimeNeeded = std::min(it->second.mTimeNeeded, t);
  }
  AfterUse(now);
}

void R7EffectPreloadManager::RecordVarianceUse(int32_t type, uint32_t features, uint32_t variance,
                                               int32_t blendMode) {
  if (!mbRecording) return;
  const float now = Now();
  const float t = now - mRecordingStart;
  // A variance use before the clock starts (a recording begun again while one
  // ran) is timed from the sentinel, one second late: a preload time only
  // orders the package, and the first effect use starts the clock properly.
  if (blendMode != -1) variance &= ~kBlendImpliedVariances;
  // Variances hang under their effect, so RecordEffectUse must have seen the same type and
  // features first; otherwise this use is not recorded.
  const auto effect = mRecorded.find(EffectKey(type, features));
  if (effect != mRecorded.end()) {
    auto [it, made] = effect->second.mVariances.try_emplace(VarianceKey(blendMode, variance));
    if (made) {
      it->second = VarianceEntry{variance, blendMode, t};
      ++mRecordedVarianceCount;
    } else {
      it->second.mTimeNeeded = std::min(it->second.mTimeNeeded, t);
    }
  }
  AfterUse(now);
}

void R7EffectPreloadManager::AfterUse(float now) {
  // Writing is driven by uses alone, so nothing is saved while nothing is drawn. The time moves on
  // even when the write fails, which puts the next try a whole interval later instead of at the
  // very next use.
  if (now - mLastWrite > kWriteInterval) {
    WritePackage();
    mLastWrite = now;
  }
}

// Rebuilds the package from mRecorded each time, so recording under an existing name replaces what
// that package held. False when the package object is gone or the save fails.
bool R7EffectPreloadManager::WritePackage() {
  R7EffectPreloadPackage* package = mhRecording.Get();
  if (!package) return false;
  package->mEffectEntries.ClearElements();
  package->mVarianceEntries.ClearElements();
  package->mEffectEntries.Reserve(static_cast<int64_t>(mRecorded.size()));
  package->mVarianceEntries.Reserve(mRecordedVarianceCount);
  for (const auto& [key, effect] : mRecorded) {
    // The sizes reserved above are only a hint; AddGrowing makes room when more entries come.
    AddGrowing(package->mEffectEntries,
               R7EffectPreloadPackage::EffectEntry{effect.mEffectType, effect.mFeatures, effect.mTimeNeeded});
    for (const auto& [variantKey, v] : effect.mVariances) {
      AddGrowing(package->mVarianceEntries,
                 R7EffectPreloadPackage::VarianceEntry{effect.mEffectType, effect.mFeatures, v.mVariance,
                                                       v.mBlendMode, v.mTimeNeeded});
    }
  }
  std::sort(package->mEffectEntries.begin(), package->mEffectEntries.end(),
            [](const auto& a, const auto& b) { return a.mTimeNeeded < b.mTimeNeeded; });
  // Update depends on this order: when it stops at an entry that is not yet due, those after it
  // are not due either. Entries with equal times may come in either order.
  std::sort(package->mVarianceEntries.begin(), package->mVarianceEntries.end(),
            [](const auto& a, const auto& b) { return a.mTimeNeeded < b.mTimeNeeded; });
  return mhRecording.SaveObject();
}

void R7EffectPreloadManager::EndRecording() {
  if (!mbRecording) return;
  // Before the clearing below, since WritePackage needs both mRecorded and mhRecording; uses since
  // the last timed write would otherwise be lost.
  WritePackage();
  mRecorded.clear();
  mhRecording.Clear();
  mRecordedVarianceCount = 0;
  mRecordingStart = kNoRecordingStart;
  mLastWrite = 0.0f;
  mbRecording = false;
}

void R7EffectPreloadManager::PreloadPackage(const Handle<R7EffectPreloadPackage>& handle, float offset,
                                            float priority) {
  R7EffectPreloadPackage* package = handle.Get();
  if (!package) return;
  const int32_t quality = R7EffectManager::GetCurrentQuality();
  // Each binary is due at its time needed plus the offset; the priority is
  // how many preload batches ahead it is kept from the cache's unloading.
  const int32_t batchCount = ToBatchCount(priority);
  AsyncLoadManager::PreloadBatch batch;
  for (const R7EffectPreloadPackage::EffectEntry& entry : package->mEffectEntries) {
    const Symbol name = GetEffectBinaryName(entry.mEffectType, entry.mFeatures, quality);
    if (name == Symbol()) continue;
    // A time needed of 3.5 with an offset of -2 is submitted as 1.5.
    AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress(name), GetTypeDescription<R7EffectBinary>(),
                                        entry.mTimeNeeded + offset, batchCount);
  }
  AsyncLoadManager::SubmitPreloadBatch(batch);
  PreloadEntry queued;
  queued.mhPackage = handle;
  // The clock runs from here even while other packages are ahead in the queue, so a package that
  // waited has more entries already due when its turn comes.
  queued.mStart = Now();
  AddGrowing(mQueue, queued);
  Update();
}

// Serves one package at a time: the front stays until its last entry is passed, and those behind
// it wait. Each call stamps the front package as used, and mNext remembers where to go on.
void R7EffectPreloadManager::Update() {
  if (mQueue.GetSize() == 0) return;
  PreloadEntry& q = mQueue[0];
  if (HandleObjectInfo* info = q.mhPackage.GetHandleObjectInfo()) info->StampLastUsed();
  R7EffectPreloadPackage* package = q.mhPackage.Get();
  if (!package) return;
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return;
  const float elapsed = Now() - q.mStart;
  const int32_t quality = R7EffectManager::GetCurrentQuality();
  int32_t made = 0;
  while (q.mNext < package->mVarianceEntries.GetSize()) {
    const R7EffectPreloadPackage::VarianceEntry& v = package->mVarianceEntries[q.mNext];
    const Symbol name = GetEffectBinaryName(v.mEffectType, v.mFeatures, quality);
    HandleBase binaryRecord = cache->FindHandleObjectInfo(ResourceAddress(name));
    HandleObjectInfo* info = binaryRecord.GetHandleObjectInfo();
    // A binary still loading never holds up the frame: the entry waits.
    if (!info || !info->mpObject) break;
    uint32_t key = v.mVariance;
    // Restores the alpha bits that RecordVarianceUse took out, so the key matches the one used in
    // drawing.
    if (v.mBlendMode != -1) key |= BlendModeToAlphaFlags(v.mBlendMode);
    auto* binary = static_cast<R7EffectBinary*>(info->mpObject);
    // An entry that yields no effect is passed over and does not count towards the step.
    if (binary->GetEffect(key, 0xFFFFFFFFu)) {
      info->StampLastUsed();
      R7RenderResource::SetFrameStamp(binary, RenderThread::GetFrameStamps());
      if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList()) updates->KeepAlive(binary);
      ++made;
    }
    // Advanced before the test below, so that stopping does not repeat this entry; v still refers
    // to the one just handled.
    ++q.mNext;
    // The step limit holds back only work that is early. With 5 seconds elapsed and the limit
    // reached, an entry needed at 4 lets the loop go on, while one needed at 6 ends it until the
    // next call.
    if (made >= kEffectsPerStep && v.mTimeNeeded > elapsed) break;
  }
  // Also drops a package without variance entries, on the first call that finds it loaded at the
  // front.
  if (q.mNext >= package->mVarianceEntries.GetSize()) mQueue.RemoveElement(0);
}
