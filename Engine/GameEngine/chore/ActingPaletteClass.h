// ActingPaletteClass: one acting class (mood) of a style guide: its palettes
// of acting resources and its idle groups, one of which is chosen at random
// by weight. Found by id, by name or by one of its alternate names.
//
// Ownership: the guide owns its classes; a class owns its palettes and
// groups and issues their ids from one counter, so a palette and a group of
// one class never share an id.
// Threads: main thread, or the loading thread that reads its guide.
#pragma once

#include <cstdint>

#include "chore/ActingOverridablePropOwner.h"
#include "chore/ActingPalette.h"
#include "chore/ActingPaletteGroup.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/Flags.h"
#include "meta/PtrDescription.h"

class MergeInGuideInfo;
class StyleGuide;

class ActingPaletteClass : public UID::Generator, public UID::Owner, public ActingOverridablePropOwner {
 public:
  ActingPaletteClass();                             // one group "Default" (id 1), the default group
  ActingPaletteClass(const ActingPaletteClass& other);  // a deep copy: own palettes and groups, same ids
  ActingPaletteClass& operator=(const ActingPaletteClass& other);  // the same
  ~ActingPaletteClass() override;                   // deletes the statuses playing it, palettes, groups
  MetaClassDescription* GetTypeDescription() const override;
  void* GetMetaObject() override { return this; }
  MetaClassDescription* GetMetaClassDescription() const override;

  // --- Groups -----------------------------------------------------------------------------
  ActingPaletteGroup* AddGroup(const String& name);         // next id, weight 1
  ActingPaletteGroup* CreateDefaultGroup();                 // "Default", made the default group
  ActingPaletteGroup* CreateGroup(const String& name);      // empty: "New Group N", N the first free
  ActingPaletteGroup* GetDefaultGroup() const;              // the default group, else the first
  ActingPaletteGroup* GetGroupByUID(int32_t id) const;
  ActingPaletteGroup* FindGroupByName(const String& name) const;  // ignoring case
  bool SetDefaultGroup(int32_t id);                         // false when no group has it
  void DeleteGroup(int32_t id, bool deletePalettes);        // never the default group
  ActingPaletteGroup* PickRandomGroup(bool keepChoice);     // by weight, from the global generator

  // --- Palettes ---------------------------------------------------------------------------
  ActingPalette* CreatePalette();                           // in the default group, next id
  ActingPalette* GetPaletteByUID(int32_t id) const;
  void RemovePalette(int32_t id);                           // the first with the id
  void DeleteAllPalettes();
  void CollectPalettesInGroup(DCArray<Ptr<ActingPalette>>& out, int32_t groupID) const;
  bool HasLoadedResource() const;

  // --- Run time: the idles agents play per style slot (ActingPaletteClassStatus.cpp) -------
  class PaletteClassStatus;
  class PaletteClassMonitor;
  static constexpr int32_t kStatusSlotCount = 5;            // style slots 1 to 5

  static PaletteClassStatus* GetLatestStatus(int32_t slot, const String& agentName);  // null outside 1 to 5
  // Starts group groupID (-1: the default group) of paletteClass on the agent
  // in the slot; a null class fades the slot out. False only when that class
  // and group already play.
  static bool Activate(int32_t slot, const String& agentName, const Handle<StyleGuide>& styleGuide,
                       ActingPaletteClass* paletteClass, int32_t groupID, int32_t dialogID);
  // The same for an animation or chore; an idle without a name fades out.
  static bool ActivateIdle(int32_t slot, const String& agentName, const AnimOrChore& idle, int32_t dialogID);
  static void StopStatusesOfDialog(int32_t dialogID);       // fades out every status made during it
  static void ClearAllStatuses();                           // deletes every status
  static void SweepStatuses();                              // deletes the released statuses
  static float GetGroupTransitionTime(const ActingPaletteGroup* left, const ActingPaletteGroup* entered);
  static int32_t CountStatuses(int32_t slot, const String& agentName);  // for tools and tests

  // Makes dest a copy of this class in guide `guide` with `parent` as the
  // parent of its values; dest gets the guide's next id. The request is
  // carried for the palette copies, which do not apply it.
  void CopyTo(ActingPaletteClass& dest, StyleGuide& guide, const Handle<PropertySet>& parent,
              const MergeInGuideInfo* request);

  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t LoadDependantResources(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);

  String mName;                                     // compared ignoring case by lookups
  DCArray<Ptr<ActingPalette>> mPalettePtrs;         // owned
  DCArray<Ptr<ActingPaletteGroup>> mPaletteGroupPtrs;  // owned
  DCArray<String> mAlternateNames;                  // further names the class is found by
  int32_t mDefaultPaletteGroupID = -1;
  int32_t mPendingGroupUID = -1;                    // run time: a kept random choice
  Flags mFlags;                                     // bit 0 set by every read and write
  bool mInstantChange = false;                      // changes take no transition time

 private:
  static void DeleteStatusesOf(const ActingPaletteClass* paletteClass);  // before the class goes
  void DeleteAllGroups();
  void CopyFrom(const ActingPaletteClass& other);   // deep copy of everything, ids included
  void RepairAfterSerialize(MetaStream& stream);
};

// The guide owns its classes; pointers to them count nothing.
inline void PtrRefCountHook(ActingPaletteClass*, int) {}

template <> struct MetaTypeName<ActingPaletteClass> { static constexpr MetaName kName{"ActingPaletteClass"}; };

// Members Baseclass_UID::Generator, Baseclass_UID::Owner,
// Baseclass_ActingOverridablePropOwner, mName, mPalettePtrs (1),
// mPaletteGroupPtrs (1), mAlternateNames, mDefaultPaletteGroupID, mFlags,
// mInstantChange; ids 13, 74.
template <> struct MetaBuilder<ActingPaletteClass> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
