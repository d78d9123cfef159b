// Test support for node criteria and the class registries: a node kind whose
// class id and class flags are chosen per object, the ids and flags of the
// eighteen engine kinds, and a registry filled with stand-ins of those kinds.
#pragma once

#include <array>
#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "meta/MetaMemberDescription.h"

namespace dlgregtest {

// A node of any kind: the class id and class flags are the object's own.
class KindNode : public DlgNode {
 public:
  explicit KindNode(int32_t classID = 1, uint32_t classFlags = 0x1)
      : DlgNode(1), mClassIDValue(classID), mClassFlagsValue(classFlags) {}
  KindNode(const KindNode& other) = default;
  MetaClassDescription* GetTypeDescription() override { return ::GetTypeDescription<KindNode>(); }
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext>, Handle<Dlg>) override { out = nullptr; }
  Flags& GetClassFlags() override { return ClassFlags(mClassFlags, mClassFlagsValue); }
  int32_t GetClassID() override { return mClassIDValue; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &mClassInfo; }

  int32_t mClassIDValue;
  uint32_t mClassFlagsValue;
  Flags mClassFlags;
  DlgNodeClassInfo mClassInfo;
};

// The engine's node kinds in registration order: name, class id, class flags.
struct KindRow {
  const char* mpName;
  int32_t mClassID;
  uint32_t mClassFlags;
};
inline constexpr std::array<KindRow, 18> kKinds{{
    {"Cancel Choices", 15, 0x1}, {"Choices", 1, 0x61},   {"Conditional", 2, 0x62}, {"Chore", 3, 0x1},
    {"Exchange", 4, 0x51},       {"Exit", 5, 0x1},       {"Idle", 6, 0x1},         {"Jump", 7, 0x2},
    {"Logic", 8, 0x1},           {"Notes", 14, 0x48},    {"Marker", 17, 0x1},      {"Script", 9, 0x1},
    {"Sequence", 10, 0x62},      {"Parallel", 16, 0x62}, {"Start", 11, 0x42},      {"Text", 12, 0x54},
    {"Wait", 13, 0x1},           {"StoryBoard", 18, 0x8},
}};

// The stand-in of a kind by its registered name (a KindNode with its id and flags).
inline KindNode MakeKind(const char* name) {
  for (const KindRow& row : kKinds) {
    if (std::string_view(row.mpName) == name) return KindNode(row.mClassID, row.mClassFlags);
  }
  return KindNode(0, 0);
}

}  // namespace dlgregtest

template <> struct MetaTypeName<dlgregtest::KindNode> { static constexpr MetaName kName{"DlgRegTestKindNode"}; };

template <> struct MetaBuilder<dlgregtest::KindNode> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<dlgregtest::KindNode>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    d.AddFlags(eMetaClassFlag_Mark8);
    MetaMemberList<dlgregtest::KindNode>(d, sMembers).AddBase<DlgNode>("Baseclass_DlgNode");
  }
};
