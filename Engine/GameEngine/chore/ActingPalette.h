// ActingPalette: one set of interchangeable acting resources (animations or
// chores) of a palette class; the acting system plays one of them at a time
// while the palette is active, choosing at random without playing one twice
// in a cycle.
//
// Ownership: the class owns its palettes; a palette owns its resources.
// Threads: main thread, or the loading thread that reads its guide.
#pragma once

#include <cstdint>

#include "chore/ActingOverridablePropOwner.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "core/TRange.h"
#include "core/UID.h"
#include "handles/Ptr.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/PtrDescription.h"

class ActingPalette : public ActingOverridablePropOwner, public UID::Owner {
 public:
  struct EnumActiveDuring : EnumBase {
    enum : int32_t { eAlways = 1, eTalking = 2, eListening = 3 };
    int32_t mVal = eTalking;
  };
  struct EnumEndRelativeTo : EnumBase {
    enum : int32_t { eBeginning = 1, eEnd = 2, eTransition = 3 };
    int32_t mVal = eBeginning;
  };
  struct EnumEndOffsetRelativeTo : EnumBase {
    enum : int32_t { eLangRes = 1, eMood = 2, eBoth = 3 };
    int32_t mVal = eLangRes;
  };

  ActingPalette();                                  // no group, then SetDefaults
  explicit ActingPalette(int32_t groupMembershipUID);
  ActingPalette(const ActingPalette&) = delete;     // copies go through CopyInto
  ActingPalette& operator=(const ActingPalette&) = delete;
  ~ActingPalette() override;                        // deletes the resources
  MetaClassDescription* GetMetaClassDescription() const override;
  MetaClassDescription* GetTypeDescription() const override;
  void* GetMetaObject() override { return this; }

  void SetDefaults();                               // names, ranges, flags and the talking delays
  void SetFirstActionDelayDefaults(int32_t kind);   // the project's first-gesture delays of a kind

  // --- Resources --------------------------------------------------------------------------
  ActingResource* AddResource(const Symbol& name, MetaClassDescription* type);  // null type: empty
  ActingResource* FindResource(const Symbol& name) const;                       // first with that name
  bool HasResource(const Symbol& name) const { return FindResource(name) != nullptr; }
  void RemoveResource(const Symbol& name);                                      // every one with that name
  bool HasAvailableResource() const;                                            // one loads
  void ClearPlayedMarks();
  void MarkPlayed(int32_t index);                                               // and chosen last
  int32_t ChooseRandomResource();                                               // -1 without resources

  // Makes dest a copy with the generator's next id and `parent` as the
  // parent of its values; a copy onto itself does nothing.
  void CopyInto(ActingPalette& dest, UID::Generator& generator, const Handle<PropertySet>& parent);

  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t LoadDependantResources(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);

  String mName;
  TRange<float> mTimeBetweenActions;
  EnumActiveDuring mActiveDuring;
  TRange<float> mFirstActionDelayRange;
  TRange<float> mSpilloutBufPreRange;
  TRange<float> mSpilloutBufPostRange;
  TRange<float> mLatestStartOffsetRange;
  EnumEndRelativeTo mFirstActionEndRel;
  EnumEndOffsetRelativeTo mEndOffsetRel;
  EnumEndOffsetRelativeTo mLatestStartOffsetRel;
  DCArray<Ptr<ActingResource>> mResourcePtrs;       // owned; written by Serialize after the members
  int32_t mGroupMembershipUID = -1;                 // the group the palette belongs to
  Flags mFlags;                                     // bit 0 set by every read and write
  int32_t mOverrunAllowed = 1;
  int32_t mMoodOverrunAllowed = 1;                  // starts like mOverrunAllowed
  int32_t mDisableAct = 0;
  int32_t mJunket = 1;
  int32_t mLastResourceIndex = -1;                  // run time: the resource chosen last
};

inline void PtrRefCountHook(ActingPalette*, int) {}  // classes own their palettes

template <> struct MetaTypeName<ActingPalette> { static constexpr MetaName kName{"ActingPalette"}; };
template <> struct MetaTypeName<ActingPalette::EnumActiveDuring> {
  static constexpr MetaName kName{"ActingPalette::EnumActiveDuring"};
};
template <> struct MetaTypeName<ActingPalette::EnumEndRelativeTo> {
  static constexpr MetaName kName{"ActingPalette::EnumEndRelativeTo"};
};
template <> struct MetaTypeName<ActingPalette::EnumEndOffsetRelativeTo> {
  static constexpr MetaName kName{"ActingPalette::EnumEndOffsetRelativeTo"};
};

// Members Baseclass_ActingOverridablePropOwner, Baseclass_UID::Owner, mName,
// mActiveDuring ... mJunket (mResourcePtrs flag 1); ids 74, 13.
template <> struct MetaBuilder<ActingPalette> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ActingPalette::EnumActiveDuring> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ActingPalette::EnumEndRelativeTo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ActingPalette::EnumEndOffsetRelativeTo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
