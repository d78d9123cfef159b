// Test support for node criteria and the class registries: the engine's node
// kinds as the registry lists them, and a fixture with the classes entered.
#pragma once

#include <array>
#include <cstdint>

#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "handles/PropertySetTestSupport.h"

namespace dlgregtest {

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

// The engine types registered and the node and child kinds entered in the
// class registries; both registries empty again after every test.
class DlgClassesFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    ClearDlgClasses();
    RegisterDlgClasses();
  }
  void TearDown() override {
    ClearDlgClasses();
    proptest::PropertySetFixture::TearDown();
  }
};

// The registered prototype of the kind with that name; null when none.
inline DlgNode* Prototype(const char* name) {
  const Ptr<DlgNodeClassInfo> record = DlgNodeClassInfo::FindByName(Symbol(name));
  return record ? record->mpPrototype : nullptr;
}

}  // namespace dlgregtest
