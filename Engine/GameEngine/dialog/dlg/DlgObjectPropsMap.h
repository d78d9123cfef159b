// DlgObjectPropsMap: a list of property groups of dialog objects. Each group
// (GroupDefinition) has an id from the map's generator, a category and a
// property set:
//   1000 every node, child and folder;  1001 every node;  1002 every child;
//   1003 every folder;  1 to 18 nodes of that class;  100 to 106 children of
//   that class.
// The Collect functions append, in map order, the sets of the groups that
// match an object; the owners' GetGroupProps answer through them.
//
// Stored form: an int32 count, then each group's id, category, version and
// property-set handle. Groups are written ordered by the name of their set
// (unsigned, high half first); groups whose sets share a name keep their map
// order and are all written. The map in memory takes the written order. After
// a read or a write the generator continues after the largest id held, so a
// new group never repeats a stored id.
//
// Ownership: the map owns its groups; copies get groups of their own.
// Threads: main thread, or the loading thread that reads the settings.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/UID.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class PropertySet;

class DlgObjectPropsMap : public UID::Generator {
 public:
  enum GroupCategory : int32_t {
    eGroup_All = 1000,
    eGroup_AllNodes = 1001,
    eGroup_AllChildren = 1002,
    eGroup_Folders = 1003,
  };

  class GroupDefinition : public UID::Owner {
   public:
    GroupDefinition() = default;                                   // no id, category 1000, version 2
    GroupDefinition(const GroupDefinition& other) = default;       // id, version, category and handle
    GroupDefinition& operator=(const GroupDefinition& other) = default;
    ~GroupDefinition() override;
    MetaClassDescription* GetTypeDescription() const override;
    void* GetMetaObject() override { return this; }

    bool MatchesNode(int32_t nodeClassID) const;                   // 1000, 1001 or the node's class id
    bool MatchesChild(int32_t childClassID) const;                 // 1000, 1002 or the child's class id
    bool MatchesFolder() const;                                    // 1000 or 1003

    int32_t mGroupCat = eGroup_All;                                // the category
    int32_t mVer = 2;                                              // carried, not interpreted
    Handle<PropertySet> mhProps;                                   // the group's property set
  };

  DlgObjectPropsMap() = default;                                   // no groups, generator at 1
  DlgObjectPropsMap(const DlgObjectPropsMap& other);               // copies of the other's groups
  DlgObjectPropsMap& operator=(const DlgObjectPropsMap& other);    // Clear, then copies in order
  ~DlgObjectPropsMap() override;
  MetaClassDescription* GetTypeDescription() const override;
  void* GetMetaObject() override { return this; }

  void Clear();                                                    // no groups, generator at 1
  GroupDefinition* AddGroupDefinition();                           // a default group with the next id, at the end
  GroupDefinition* FindGroupDefinition(int32_t id) const;          // the first with that id, or null
  void RemoveGroupDefinition(int32_t id);                          // the first with that id; later ones move up
  int32_t GetGroupCount() const { return mGroupDefinitions.GetSize(); }

  // Append the matching groups' sets to out; true when any was appended.
  bool CollectNodeGroupProps(int32_t nodeClassID, DCArray<Handle<PropertySet>>& out) const;
  bool CollectChildGroupProps(int32_t childClassID, DCArray<Handle<PropertySet>>& out) const;
  bool CollectFolderGroupProps(DCArray<Handle<PropertySet>>& out) const;

  // Meta-operation 74 (user data: the MetaStream).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  DCArray<Ptr<GroupDefinition>> mGroupDefinitions;                 // owned, in map order

 private:
  void ContinueAfterLargestID();                                   // the generator follows the largest id
};

inline void PtrRefCountHook(DlgObjectPropsMap::GroupDefinition*, int) {}  // the map owns its groups

template <> struct MetaTypeName<DlgObjectPropsMap> { static constexpr MetaName kName{"DlgObjectPropsMap"}; };
template <> struct MetaTypeName<DlgObjectPropsMap::GroupDefinition> {
  static constexpr MetaName kName{"DlgObjectPropsMap::GroupDefinition"};
};

// No members (the generator's counter is not stored); id 74.
template <> struct MetaBuilder<DlgObjectPropsMap> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Flag 0x8; members Baseclass_UID::Owner (0x10), mGroupCat, mVer, mhProps
// (0x20 each); ids 74 (member-wise) and 4 (answers 1).
template <> struct MetaBuilder<DlgObjectPropsMap::GroupDefinition> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
