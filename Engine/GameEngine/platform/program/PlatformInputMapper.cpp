// The platform controller translation table and the names of the platform codes.
#include "platform/program/PlatformInputMapper.h"

#include <cstring>

#include "platform/program/InputMapper.h"

namespace {

constexpr const char* kUnknownName = " - UNKNOWN - ";

// A controller family: its base code, its name prefix and its buttons by
// offset from the base (null for an offset without a name).
struct Family {
  // The low byte must be zero, because name lookup compares this with a code whose low byte has
  // been masked off.
  int32_t mBase;
  const char* mPrefix;
  const char* const* mButtons;
  int32_t mButtonCount;
};

// A name's position is the low byte of its code: "Start" at index 8 is 0x1108. Inserting or
// reordering names in these arrays therefore changes the codes of the buttons behind them.
constexpr const char* kXbox[] = {"A", "B", "X", "Y", "L", "R", "Left Trigger", "Right Trigger",
                                 "Start", "Back", "Left Stick", "Right Stick", "Left", "Right", "Up", "Down"};
constexpr const char* kWii[] = {"A", "B", "1", "2", "+", "-", "Home", "Left", "Right", "Up", "Down", "C", "Z"};
constexpr const char* kPs3[] = {"Square", "Triangle", "Circle", "Cross", "L1", "L2", "L3", "R1",
                                "R2", "R3", "Start", "Select", "Left", "Right", "Up", "Down"};
constexpr const char* kIPhone[] = {"Double Tap"};
// Sixteen places like the PS3's; offsets 6 and 9 (the PS3's L3 and R3) are unnamed.
constexpr const char* kVita[] = {"Square", "Triangle", "Circle", "Cross", "L1", "L2", nullptr, "R1",
                                 "R2", nullptr, "Start", "Select", "Left", "Right", "Up", "Down"};
constexpr const char* kAppleGamepad[] = {"A", "B", "X", "Y", "L", "R", "Left", "Right", "Up", "Down"};
constexpr const char* kPs4[] = {"Square", "Triangle", "Circle", "Cross", "L1", "L2", "L3", "R1",
                                "R2", "R3", "Options", "Touchpad Button", "Left", "Right", "Up", "Down"};
constexpr const char* kXboxOne[] = {"A", "B", "X", "Y", "Left Shoulder", "Right Shoulder", "Left Trigger",
                                    "Right Trigger", "View", "Menu", "Left Stick", "Right Stick",
                                    "Left", "Right", "Up", "Down"};

// The array's length is deduced, so the button count follows the name list by itself.
template <size_t N>
constexpr Family MakeFamily(int32_t base, const char* prefix, const char* const (&buttons)[N]) {
  return Family{base, prefix, buttons, static_cast<int32_t>(N)};
}

constexpr Family kFamilies[] = {
    MakeFamily(0x1100, "Xbox", kXbox),     MakeFamily(0x1200, "Wii", kWii),
    MakeFamily(0x1300, "PS3", kPs3),       MakeFamily(0x1400, "IPhone", kIPhone),
    MakeFamily(0x1500, "Vita", kVita),     MakeFamily(0x1600, "Apple Gamepad", kAppleGamepad),
    MakeFamily(0x1700, "PS4", kPs4),       MakeFamily(0x1800, "Xbox One", kXboxOne),
};

const Family& FamilyOf(int32_t base) {
  for (const Family& family : kFamilies)
    if (family.mBase == base) return family;
  return kFamilies[0];  // callers pass only the bases above
}

// The platform code of a named button of a family.
int32_t ButtonCode(int32_t base, const char* button) {
  // Matching is exact and case-sensitive: "Circle" with base 0x1300 is found at index 2 and gives
  // 0x1302. Null entries are skipped since strcmp must not get one. An unmatched name gives 0,
  // which the table builder appends like any other code, so row names must be spelled exactly as
  // in the family's array.
  const Family& family = FamilyOf(base);
  for (int32_t i = 0; i < family.mButtonCount; ++i)
    if (family.mButtons[i] != nullptr && std::strcmp(family.mButtons[i], button) == 0) return base + i;
  return 0;
}

// One button's translation: a platform code and up to two input codes, the
// generic button first.
struct Translation {
  const char* mButton;
  int32_t mFirst;
  int32_t mSecond;  // 0: none
};

// The buttons every PlayStation-style family shares, in table order.
constexpr Translation kPlayStationCommon[] = {
    {"Cross", 512, 768}, {"Circle", 513, 769}, {"Square", 514, 0}, {"Triangle", 515, 0},
    {"L1", 516, 0},      {"R1", 517, 0},
};

void Append(PlatformInputMapper& table, int32_t platformCode, int32_t inputCode) {
  PlatformInputMapper::EventMapping mapping;
  mapping.mPlatformInputCode = platformCode;
  mapping.mInputCode = inputCode;
  table.mEventMappings.Add(mapping);
}

// A row with a second code becomes two neighbouring entries: "A" of 0x1100 gives (0x1100, 512),
// then (0x1100, 768).
void AppendButtons(PlatformInputMapper& table, int32_t base, const Translation* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int32_t code = ButtonCode(base, rows[i].mButton);
    Append(table, code, rows[i].mFirst);
    if (rows[i].mSecond != 0) Append(table, code, rows[i].mSecond);
  }
}

// This overload lets callers pass a braced list or a named array without counting its rows.
template <size_t N>
void AppendButtons(PlatformInputMapper& table, int32_t base, const Translation (&rows)[N]) {
  AppendButtons(table, base, rows, N);
}

// The direction pad, in the table's order: left, right, up, down.
constexpr Translation kDirectionPad[] = {{"Left", 527, 0}, {"Right", 526, 0}, {"Up", 524, 0}, {"Down", 525, 0}};

// The order of these calls is the table order, which decides the order of queued events and of the
// codes GetPlatformCodes returns. The blocks add 18, 13, 18, 1, 16, 18, 12, 15 and 18 entries, 129
// in all.
void BuildTable(PlatformInputMapper& table) {
  AppendButtons(table, 0x1100, {{"A", 512, 768}, {"B", 513, 769}, {"X", 514, 0}, {"Y", 515, 0},
                                 {"L", 516, 0}, {"R", 517, 0}, {"Back", 518, 0}, {"Start", 519, 0},
                                 {"Left Trigger", 520, 0}, {"Right Trigger", 521, 0},
                                 {"Left Stick", 522, 0}, {"Right Stick", 523, 0}});
  AppendButtons(table, 0x1100, kDirectionPad);

  // Here A and B give only 768 and 769; no row of this family produces 512 or 513.
  AppendButtons(table, 0x1200, {{"A", 768, 0}, {"B", 769, 0}, {"1", 514, 0}, {"2", 515, 0}, {"+", 516, 0},
                                 {"-", 517, 0}, {"Home", 518, 0}});
  AppendButtons(table, 0x1200, kDirectionPad);
  AppendButtons(table, 0x1200, {{"C", 520, 0}, {"Z", 521, 0}});

  AppendButtons(table, 0x1300, kPlayStationCommon);
  AppendButtons(table, 0x1300, {{"Select", 518, 0}, {"Start", 519, 0}, {"L2", 520, 0}, {"R2", 521, 0},
                                 {"L3", 522, 0}, {"R3", 523, 0}});
  AppendButtons(table, 0x1300, kDirectionPad);

  Append(table, 0x1400, 772);

  AppendButtons(table, 0x1500, kPlayStationCommon);
  // No L3 or R3 rows: their names are null in kVita, so ButtonCode would return 0 for them.
  AppendButtons(table, 0x1500, {{"Select", 518, 0}, {"Start", 519, 0}, {"L2", 520, 0}, {"R2", 521, 0}});
  AppendButtons(table, 0x1500, kDirectionPad);

  AppendButtons(table, 0x1700, kPlayStationCommon);
  AppendButtons(table, 0x1700, {{"Touchpad Button", 518, 0}, {"Options", 519, 0}, {"L2", 520, 0},
                                 {"R2", 521, 0}, {"L3", 522, 0}, {"R3", 523, 0}});
  AppendButtons(table, 0x1700, kDirectionPad);

  AppendButtons(table, 0x1600, {{"A", 512, 768}, {"B", 513, 769}, {"X", 514, 0}, {"Y", 515, 0},
                                 {"L", 516, 0}, {"R", 517, 0}});
  AppendButtons(table, 0x1600, kDirectionPad);

  // Unnamed codes of the 0x16 family.
  constexpr int32_t kUnnamed16[][3] = {
      {0x1680, 512, 768}, {0x1681, 513, 769}, {0x1682, 514, 0}, {0x1683, 515, 0}, {0x1684, 516, 0},
      {0x1686, 517, 0},   {0x1685, 520, 0},   {0x1687, 521, 0}, {0x1688, 527, 0}, {0x1689, 526, 0},
      {0x1690, 524, 0},   {0x1691, 525, 0},   {0x16FF, 519, 0},
  };
  // These codes are written out because ButtonCode can only produce offsets that have a name. For
  // 0x1680 the offset is 128, past the ten names of the family, so its name lookup answers the
  // unknown text.
  for (const auto& row : kUnnamed16) {
    Append(table, row[0], row[1]);
    if (row[2] != 0) Append(table, row[0], row[2]);
  }

  // View and Menu sit at offsets 8 and 9, where the 0x1100 family has Start and Back. So 0x1808
  // gives 518 while 0x1108 gives 519; rows cannot be carried over by offset.
  AppendButtons(table, 0x1800, {{"A", 512, 768}, {"B", 513, 769}, {"X", 514, 0}, {"Y", 515, 0},
                                 {"Left Shoulder", 516, 0}, {"Right Shoulder", 517, 0}, {"View", 518, 0},
                                 {"Menu", 519, 0}, {"Left Trigger", 520, 0}, {"Right Trigger", 521, 0},
                                 {"Left Stick", 522, 0}, {"Right Stick", 523, 0}});
  AppendButtons(table, 0x1800, kDirectionPad);
}

PlatformInputMapper* spTable = nullptr;

}  // namespace

void PlatformInputMapper::Initialize() {
  // A repeated call keeps the existing table, so pointers already handed out by Get stay valid.
  if (spTable != nullptr) return;
  spTable = new PlatformInputMapper();
  BuildTable(*spTable);
}

void PlatformInputMapper::Shutdown() {
  delete spTable;
  // Resetting the pointer makes later lookups see no table and lets Initialize build a new one.
  // Pointers obtained earlier from Get dangle from here on.
  spTable = nullptr;
}

PlatformInputMapper* PlatformInputMapper::Get() { return spTable; }

void PlatformInputMapper::QueueEvent(int32_t platformCode, int32_t type, float x, float y, Agent* agent,
                                     int32_t controller) {
  if (spTable == nullptr) return;
  // The loop does not stop at the first match, since one button may have two entries: 0x1702
  // queues 513, then 769. A code without an entry queues nothing.
  for (const EventMapping& mapping : spTable->mEventMappings)
    if (mapping.mPlatformInputCode == platformCode)
      InputMapper::QueueEvent(mapping.mInputCode, type, x, y, agent, controller, nullptr);
}

void PlatformInputMapper::GetPlatformCodes(int32_t inputCode, DArray<int32_t>& out) {
  // Emptied before the table check, so the caller never keeps old codes when there is no table.
  // Afterwards 518, for example, gives 0x1109, 0x1206, 0x130B, 0x150B, 0x170B and 0x1808.
  out.mSize = 0;
  if (spTable == nullptr) return;
  for (const EventMapping& mapping : spTable->mEventMappings)
    if (mapping.mInputCode == inputCode) out.Add(mapping.mPlatformInputCode);
}

String PlatformInputMapper::GetPlatformInputCodeName(int32_t platformCode) {
  // 0x170A splits into base 0x1700 and offset 10, giving "PS4 Options". Only the constant family
  // list is read, so names work without Initialize.
  const int32_t base = platformCode & ~0xFF;
  const int32_t offset = platformCode & 0xFF;
  for (const Family& family : kFamilies) {
    if (family.mBase != base) continue;
    // The count is tested first so the array is never read past its end. Leaving the loop here
    // leads to the unknown name, as for 0x1506, whose entry is null.
    if (offset >= family.mButtonCount || family.mButtons[offset] == nullptr) break;
    String name(family.mPrefix);
    name += " ";
    name += family.mButtons[offset];
    return name;
  }
  return String(kUnknownName);
}
