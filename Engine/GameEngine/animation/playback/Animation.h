// Animation: a resource of animated values with a length (extension "anm"):
// one value per animated target (a bone, the agent's mover, a property ...),
// in stored order.
//
// Loaded through its handle (Handle<Animation>) and owned by the object cache
// like every resource; chores and the animation mixers read its values. It is
// also the base of the procedural animations, which construct and destroy
// this part through the constructors and destructor below.
//
// Values. mValues holds a counted reference on each value. A version-4 file
// is read with two blocks: every value is constructed in place, side by side,
// in mpValueStorage, and the packed values take their key data from
// mpKeyDataStorage; such values are destroyed in place, never freed one by
// one (the animation keeps one extra reference on them so that no other
// holder can free them). Older files make each value on the heap. A value
// flagged eAnimValue_NotOwned is never destroyed by the animation. Both
// blocks are freed only by Clear and the destructor, after their values.
//
// Values in use. Mixers, poses and chore curve lists hold values of an
// animation that plays, some without a count; a controller that plays a
// cached animation keeps its record locked. Values cleared or removed while
// the record is locked, or retired by their owner (RetireValue), therefore
// leave the list but stay alive with their blocks until the animation is
// destroyed or cleared again while nothing plays it.
//
// Stored form, after the members (mVersion, mFlags, mName, mLength,
// mAdditiveMask, mToolProps), inside one block: the value count (uint32),
// then for version 4 the key-data size (uint32), the type count (uint32),
// per type its class Symbol, value count (uint16) and per-type number
// (uint16), then the values type by type; for versions 0-3 the type count
// (uint32) and per type its name (a String in version 0, a Symbol after), its
// value count (uint32) and its values. From version 3 one flag word per
// value follows, from version 2 a uint16 that, when 0, is followed by one
// name Symbol per value. The engine always writes the whole version-4 form,
// so a written animation reads back with the same values.
//
// A stored type that is not registered or is not an animated value, counts
// that do not add up, key data that runs past its block and streams cut
// short fail the read (answer 0) with a report on the stream, and leave the
// animation empty.
//
// Threads: as every cached resource, one thread changes it at a time; it is
// read by the thread that loads it and used afterwards on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "animation/playback/ToolProps.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "containers/DCArray.h"
#include "core/SharedTemplateCode.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "meta/PtrDescription.h"

class HandleObjectInfo;
class MetaMemberDescription;
class MetaStream;
class PlaybackController;

// How Animation::AddToChore hands its values on. Operation 3 (a chore's
// AddToChoreContext) fills it from the chore agent instance, the track and
// the track's controller.
struct AnimationAddToChoreRequest {
  // True when the value was taken (its holder then owns values flagged
  // eAnimValue_EngineCreated).
  std::function<bool(AnimationValueInterfaceBase*)> mAddAnimatedValue;
  uint32_t mResourceFlags = 0;                      // the chore resource's mFlags (bit 0: no kind-4 values)
  PlaybackController* mpController = nullptr;       // plays the resource; held while the values are added
  bool mbSkipConstantValues = false;                // the controller's eSkipConstantValues
};

class Animation {
 public:
  static constexpr int32_t kWrittenVersion = 4;     // the version every write stores
  static constexpr int32_t kKindBone = 3;           // a per-bone value of a skeleton
  static constexpr int32_t kKindMover = 4;          // a value for the agent's mover
  static constexpr int32_t kKindSkeletonPose = 8;
  static constexpr int32_t kKindRootPose = 9;       // the root bone taken out of a skeleton animation

  Animation() = default;                            // empty: no values, no blocks, version 0
  // A copy gets its own copy of every value (made through the value's type
  // description, on the heap); the source keeps its values. A value that
  // cannot be copied is left out.
  Animation(const Animation& other);
  Animation(Animation&& other);                     // takes the source's values and blocks (MoveFrom)
  Animation& operator=(const Animation&) = delete;
  virtual ~Animation();                             // Clear, then the value list's storage

  // The concrete type's description and the complete object (the cast to the
  // concrete type); derived resources answer their own description.
  virtual MetaClassDescription* GetTypeDescription();
  virtual void* GetCompleteObject() { return this; }

  // --- Values ------------------------------------------------------------------------------
  // Clear, then the source's name, length, values and blocks; the source is
  // left without values or blocks.
  void MoveFrom(Animation& source);
  // Appends a value made on the heap; the animation owns it unless it is
  // flagged eAnimValue_NotOwned. False when the list cannot grow.
  bool AddValue(AnimationValueInterfaceBase* value);
  // The first value of that name, of that value type (null: any) and of
  // that kind (0: any), or null.
  AnimationValueInterfaceBase* FindValue(const Symbol& name, MetaClassDescription* valueType = nullptr,
                                         int32_t kind = 0) const;
  // Destroys every value (in place inside the storage block) and frees both
  // blocks; mLength becomes 0. Name, flags, version, mask and tool
  // properties stay. While the animation is in use the values and blocks
  // are retired instead.
  void Clear();
  // Removes the first entry of that value, keeping the order of the rest,
  // clears the caller's pointer and deletes the value (retires it while the
  // animation is in use); nothing when absent.
  void RemoveValue(Ptr<AnimationValueInterfaceBase>& value);
  // As RemoveValue, but the value always stays alive until the animation
  // is destroyed or cleared while unused: for owners that know the
  // animation plays (a chore's track while an instance of the chore runs).
  void RetireValue(Ptr<AnimationValueInterfaceBase>& value);
  bool IsInUse() const;                             // a controller keeps the cache record locked
  bool HasAdditiveValues();                         // a value flagged additive (mixers sorted first)
  bool HasValueOfKind(int32_t kind) const;
  bool IsConstant() const;                          // every value constant (true without values)
  bool IsEmpty() const;                             // every value empty (true without values)
  HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }
  int32_t GetValueCount() const { return mValues.GetSize(); }
  AnimationValueInterfaceBase* GetValue(int32_t index) const { return mValues[index].get(); }
  bool IsInValueStorage(const AnimationValueInterfaceBase* value) const;

  // Offers the values to a chore agent instance (operation 3's work).
  int32_t AddToChore(AnimationAddToChoreRequest& request);

  // Meta-operations: 3 (AddToChore), 11 (mLength), 15 (members and each
  // value's checksum), 22 (mName from the name text), 72 (the cache record),
  // 74 (the members and the values' section).
  static int32_t AddToChoreOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRequest);
  static int32_t GetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t AddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);
  static int32_t AddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  Flags mFlags;                                     // no named bits
  int32_t mVersion = 0;                             // of the stored value list (0-4); written as 4
  Symbol mName;                                     // resource name (set by SetObjectName)
  float mLength = 0.0f;                             // length in seconds
  float mAdditiveMask = 0.0f;                       // stored and loaded only
  DCArray<Ptr<AnimationValueInterfaceBase>> mValues;  // in stored order
  void* mpValueStorage = nullptr;                   // version-4 values, constructed in place; or null
  int32_t mValueStorageSize = 0;                    // bytes of that block
  void* mpKeyDataStorage = nullptr;                 // the packed values' key data; or null
  HandleObjectInfo* mpHandleObjectInfo = nullptr;   // the cache record (AddToCache); not owned
  ToolProps mToolProps;                             // editor properties (never kept)

 private:
  void DeleteValue(AnimationValueInterfaceBase* value);  // by ownership and place; the entry is already gone
  void FreeStorage();
  void DestroyValues();                             // Clear's work, whoever uses the animation
  void TakeOut(Ptr<AnimationValueInterfaceBase>& value, bool retire);
  void ReleaseRetired();                            // destroys the retired values, frees their blocks

  // Taken out while in use (see the header): the values, and the blocks
  // they or their key data live in.
  struct RetiredBlock {
    void* mpBlock = nullptr;
    int32_t mValueBytes = 0;                        // a value block's size; 0 for key data
  };
  std::vector<Ptr<AnimationValueInterfaceBase>> mRetiredValues;
  std::vector<RetiredBlock> mRetiredBlocks;
  int32_t ReadValues(MetaStream& stream, uint32_t count);
  int32_t ReadPackedValues(MetaStream& stream, uint32_t count);
  int32_t ReadHeapValues(MetaStream& stream, uint32_t count);
  int32_t WriteValues(MetaStream& stream);
};

template <> struct MetaTypeName<Animation> { static constexpr MetaName kName{"Animation"}; };

// Described in types/AnimationTypeDescriptions.cpp.
// Extension "anm"; members mVersion, mFlags, mName, mLength, mAdditiveMask,
// mValues (flag 1: the serialiser writes them itself), mToolProps; ids 11,
// 15, 3, 22, 74, 72.
template <> struct MetaBuilder<Animation> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Animation>())
