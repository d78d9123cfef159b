// Small dialog objects for the property tests: a node, a child and a folder
// that answer their groups from the dialog-system settings the way every
// owner does, and the fixture that registers a settings object under the
// settings resource's name.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "dialog/dlg/DlgObjectPropsOwner.h"
#include "dialog/dlg/DlgSystemNames.h"
#include "dialog/dlg/DlgSystemSettings.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/MetaMemberDescription.h"

namespace dlgpropstest {

enum class OwnerKind { eNode, eChild, eFolder };

// The groups of the loaded settings' map of `kind` that match the object.
inline void CollectGroups(OwnerKind what, int32_t classID, int32_t kind, DCArray<Handle<PropertySet>>& out) {
  DlgObjectPropsMap* map = GetDlgSystemPropsMap(kind);
  if (!map) return;
  switch (what) {
    case OwnerKind::eNode: map->CollectNodeGroupProps(classID, out); break;
    case OwnerKind::eChild: map->CollectChildGroupProps(classID, out); break;
    case OwnerKind::eFolder: map->CollectFolderGroupProps(out); break;
  }
}

// A node of class 12 (Text) unless told otherwise.
class TestNode : public DlgObjectPropsOwner {
 public:
  explicit TestNode(int32_t classID = 12) : mClassID(classID) {}
  void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) override {
    CollectGroups(OwnerKind::eNode, mClassID, kind, out);
  }
  int32_t mClassID;
};

class TestChild : public DlgObjectPropsOwner {
 public:
  explicit TestChild(int32_t classID = 104) : mClassID(classID) {}
  void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) override {
    CollectGroups(OwnerKind::eChild, mClassID, kind, out);
  }
  int32_t mClassID;
};

class TestFolder : public DlgObjectPropsOwner {
 public:
  void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) override {
    CollectGroups(OwnerKind::eFolder, 0, kind, out);
  }
};

}  // namespace dlgpropstest

template <> struct MetaTypeName<dlgpropstest::TestNode> { static constexpr MetaName kName{"DlgPropsTestNode"}; };

// The owner base as its one member, as the node classes describe it.
template <> struct MetaBuilder<dlgpropstest::TestNode> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<dlgpropstest::TestNode>(d, sMembers).AddBase<DlgObjectPropsOwner>("Baseclass_DlgObjectPropsOwner");
  }
};

namespace dlgpropstest {

// Handle table, object cache and property-set types; Settings() registers a
// settings object under "dialog_system_settings.dss" until the test ends.
class DlgPropsFixture : public proptest::PropertySetFixture {
 protected:
  void TearDown() override {
    mSettingsHandle.Clear();
    mSettings.reset();
    proptest::PropertySetFixture::TearDown();
  }
  DlgSystemSettings& Settings() {
    if (!mSettings) {
      mSettings = std::make_unique<DlgSystemSettings>();
      mSettingsHandle = Table().CreateHandleForObject(mSettings.get(), GetTypeDescription<DlgSystemSettings>(), false,
                                                      Symbol(DlgSystemNames::kSystemSettingsName));
    }
    return *mSettings;
  }
  // A group of the settings' map of `kind` with a new named set.
  PropertySet& AddGroup(int32_t kind, int32_t category, const char* name) {
    Handle<PropertySet> handle;
    PropertySet& set = MakeNamed(name, &handle);
    DlgObjectPropsMap::GroupDefinition* group = Settings().GetPropsMap(kind)->AddGroupDefinition();
    group->mGroupCat = category;
    group->mhProps = handle;
    return set;
  }

  std::unique_ptr<DlgSystemSettings> mSettings;
  HandleBase mSettingsHandle;  // keeps the settings' record
};

// The object names of a set's parents, in parent order.
inline std::vector<Symbol> ParentNames(PropertySet& set) {
  std::vector<Symbol> names;
  for (const Handle<PropertySet>& h : set.mParentList) names.push_back(h.GetObjectName());
  return names;
}

}  // namespace dlgpropstest
