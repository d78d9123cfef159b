// R7EffectBinary: the resource ("r7fxb") holding the compiled variants of one
// effect type, feature mask and quality. Each data object is one variant for
// one platform; reading the file turns every PC data object into an effect
// object, mapped by the variance it implements.
//
// Stored form (binary meta stream, main section): the five members below,
// the data count (uint32), then per data object one block holding the Symbol
// of the data's type name and the data through its type's description.
//
// Reading is careful with what the file names: a data type that is not
// registered is skipped; a registered type that is not effect data, or a
// kind that cannot be made (the Cg kind), fails the load; data of another
// platform is kept but makes no effect; a binary written for another effect
// table (mStateCrc) is reported as a warning and still loads.
//
// After reading, the shaders of the loaded effects are made on the render
// thread before the frame being filled draws (an update of that frame). A
// program the device refuses leaves its effect without passes (it draws
// nothing), is logged once per binary and never fails the frame's uploads.
// Later requests for other variances resolve the variance and make the
// effect on demand. A device reset drops the effects; the data stays and
// they are made again when asked for. A binary in the object cache that has
// no data at all is detached from its record at a reset and destroyed; the
// record is marked loadable, so the next use reads the file again.
//
// Once attached to the object cache the binary holds a counted reference to
// its cache record (dropped when its destruction is asked) and, when it has
// device memory, gives the record a fixed small size.
//
// Ownership: the binary owns its data objects and effects; the object cache
// owns loaded binaries (deleted through R7RenderResource::Destroy).
// Threads: main thread (reading, lookups); destruction waits for the render
// thread to go idle when it runs elsewhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "containers/LinkedList.h"
#include "core/StdAllocator.h"
#include "handles/HandleBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7RenderResource.h"

class MetaMemberDescription;

class R7EffectBinary : public R7RenderResource {
 public:
  static constexpr uint64_t kCachedSizeBytes = 112;           // what the cache record counts
  R7EffectBinary();                                           // every member 0
  R7EffectBinary(int32_t type, uint32_t features, int32_t technique);  // mStateCrc 0, mVersion 1
  ~R7EffectBinary() override;                                 // deletes data, effects

  // The effect for a variance: the one made for it, else the one for the
  // resolved variance, else a new one from that variance's PC data with its
  // shaders made now (waiting for the render thread first). Null when there
  // is no such data or its shaders fail. The second word takes no part in
  // the lookup (callers pass a blend mode or -1).
  R7Effect* GetEffect(uint32_t variance, uint32_t secondKey = 0xFFFFFFFFu);
  R7Effect* GetEffectForVariance(uint32_t variance) { return GetEffect(variance, 0xFFFFFFFFu); }
  // Logs the first shader refusal of this binary with its reason (the GLSL
  // compiler's message when the device gave one; any thread); later ones are quiet.
  void ReportShaderFailure(uint32_t variance, const char* reason = nullptr);
  // Before a device reset, for a binary the cache holds only: every effect
  // deleted, the memory count 0; one without data is detached from its
  // record and destroyed. A binary outside the cache keeps its effects.
  void ReleaseDeviceObjects() override;
  // Destruction asked (main thread): the cache record's reference goes.
  void OnDestroy() override { mCacheEntry.Clear(); }
  HandleObjectInfo* GetCacheEntry() const { return mCacheEntry.GetHandleObjectInfo(); }

  // The first data object with this variance for the running platform (PC), or null.
  R7EffectBinaryData* FindVariant(uint32_t variance) const;
  // The effect already made for a variance, or null.
  R7Effect* FindEffect(uint32_t variance) const;
  // Takes ownership of a data object, appended to the data list.
  void AddData(R7EffectBinaryData* data);
  // Unlinks and deletes every data object of exactly that description.
  void RemoveDataOfType(const MetaClassDescription* type);
  const LinkedList<R7EffectBinaryData, 0>& GetDataList() const { return mDataList; }
  const LinkedList<R7Effect, 0>& GetEffectList() const { return mEffectList; }

  // Meta-operations.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);       // 74
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);   // 75
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);    // 72
  static int32_t OnDeleteObject(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);  // 76
  static int32_t OnGetVideoMemorySize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                      void* pSize);                                                               // 77

  uint32_t mStateCrc = 0;       // the effect-table hash of the engine that wrote it
  int32_t mVersion = 0;
  int32_t mEffectType = 0;      // R7EffectType
  uint32_t mEffectFeatures = 0; // R7EffectFeatures
  int32_t mEffectTechnique = 0; // R7EffectQuality

 private:
  void MapEffect(uint32_t variance, R7Effect* effect);   // appended to the list and mapped
  void DeleteEffects();
  void Clear();

  std::atomic<bool> mbShaderFailureReported{false};
  HandleBase mCacheEntry;                         // the cache record holding this binary
  LinkedList<R7EffectBinaryData, 0> mDataList;   // owned
  LinkedList<R7Effect, 0> mEffectList;            // owned
  // The render thread looks variants up while it makes a loaded variant's
  // shaders, as the main thread maps new ones: the map has its own lock.
  mutable std::mutex mVariantLock;
  std::map<uint32_t, R7Effect*, std::less<uint32_t>, StdAllocator<std::pair<const uint32_t, R7Effect*>>>
      mVariantMap;                                // variance -> an effect of the list
};

template <> struct MetaTypeName<R7EffectBinary> { static constexpr MetaName kName{"R7EffectBinary"}; };

// Builder in types/EffectBinaryTypeDescriptions.cpp. Extension "r7fxb", flag
// 0x200000; members mStateCrc, mVersion, mEffectType, mEffectFeatures,
// mEffectTechnique; ids 72, 74, 75, 76, 77.
template <> struct MetaBuilder<R7EffectBinary> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
