// Input-code names, the platform controller table and its translation into
// queued input-mapper events.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/program/InputMapper.h"
#include "platform/program/PlatformInputMapper.h"

namespace {

// Pins how input codes are named, how platform controller codes translate into them, and which
// events reach the queue. The platform table, the input switch and the queue are static state
// shared with other tests, so the fixture builds the table, turns input on and empties the queue
// before a test and undoes this after it. Tests that want the table gone call Shutdown themselves,
// and TearDown then calls it a second time. Queued events are read back as pairs of code and type,
// in queue order.
class InputCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformInputMapper::Initialize();
    InputMapper::SetInputEnabled(true);
    InputMapper::ClearQueue();
  }
  void TearDown() override {
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
    PlatformInputMapper::Shutdown();
  }

  // Reads the queue without draining it, so a second call in one test still sees the earlier
  // events. A test that wants only the newer ones has to call ClearQueue in between.
  static std::vector<std::pair<int, int>> QueuedCodes() {
    std::vector<std::pair<int, int>> codes;
    for (const InputMapper::RawEvent& event : InputMapper::GetQueue()) codes.emplace_back(event.mKey, event.mType);
    return codes;
  }
};

TEST_F(InputCodesTest, NamesWithoutPlatformSuffix) {
  // With the table gone a name carries no bracketed list of platform codes: 768 is plain "Mouse
  // Left Button" here. The cases sit on the edges and gaps of the named ranges, and the platform
  // code 0x1100 has no name as an input code.
  PlatformInputMapper::Shutdown();
  const std::pair<int, const char*> cases[] = {
      {0, "None"},          {8, "Backspace"},       {13, "Return"},        {32, "Space Bar"},
      {47, "Delp"},         {48, "0"},              {57, "9"},             {65, "A"},
      {90, "Z"},            {96, "NumberPad 0"},    {105, "NumberPad 9"},  {106, "NumberPad *"},
      {108, " - UNKNOWN - "}, {111, "NumberPad /"}, {112, "F1"},           {123, "F12"},
      {146, "Android Back"}, {165, "Right Menu"},   {166, " - UNKNOWN - "}, {183, " - UNKNOWN - "},
      {192, "Tilde"},       {222, "Quote"},         {256, "Enter"},        {512, "Button 0"},
      {523, "Button 11"},   {527, "D-Pad Left"},    {768, "Mouse Left Button"}, {772, "Mouse Double Left Button"},
      {784, "Mouse Move"},  {800, "Mouse Rollover"}, {802, "Mouse Wheel Down"}, {1026, "Trigger move"},
      {1282, " - UNKNOWN - "}, {1305, "3-Touches Down"}, {-1, " - UNKNOWN - "}, {0x1100, " - UNKNOWN - "},
  };
  for (const auto& [code, name] : cases) EXPECT_STREQ(InputMapper::GetInputCodeName(code).c_str(), name) << code;
}

TEST_F(InputCodesTest, NamesListTheTranslatingPlatformCodes) {
  // The bracketed list follows the order of the table's entries, not that of the code numbers: for
  // 768, PS4 Cross (0x1703) comes before Apple Gamepad A (0x1600). An entry whose platform code
  // has no name, such as 0x1680, still takes its place in the list as " - UNKNOWN - ". A code
  // without entries, such as 770, gets no brackets.
  const std::pair<int, const char*> cases[] = {
      {768, "Mouse Left Button (Xbox A, Wii A, PS3 Cross, Vita Cross, PS4 Cross, Apple Gamepad A,  - UNKNOWN - , "
            "Xbox One A)"},
      {518, "Button 6 (Xbox Back, Wii Home, PS3 Select, Vita Select, PS4 Touchpad Button, Xbox One View)"},
      {519, "Button 7 (Xbox Start, PS3 Start, Vita Start, PS4 Options,  - UNKNOWN - , Xbox One Menu)"},
      {772, "Mouse Double Left Button (IPhone Double Tap)"},
      {65, "A"},
      {770, "Mouse Middle Button"},
      {108, " - UNKNOWN - "},
      {0, "None"},
  };
  for (const auto& [code, name] : cases) EXPECT_STREQ(InputMapper::GetInputCodeName(code).c_str(), name) << code;
}

TEST_F(InputCodesTest, PlatformCodeNames) {
  // Having a name and having a table entry are separate matters: 0x1680 and 0x16FF are in the
  // table yet have no name. Code 0 is unknown here, while the input code 0 is called "None".
  const std::pair<int, const char*> cases[] = {
      {0x1100, "Xbox A"},          {0x110F, "Xbox Down"},         {0x1110, " - UNKNOWN - "},
      {0x120C, "Wii Z"},           {0x120D, " - UNKNOWN - "},     {0x1709, "PS4 R3"},
      {0x1400, "IPhone Double Tap"}, {0x1401, " - UNKNOWN - "},   {0x1505, "Vita L2"},
      {0x1506, " - UNKNOWN - "},   {0x1507, "Vita R1"},           {0x1509, " - UNKNOWN - "},
      {0x150A, "Vita Start"},      {0x150C, "Vita Left"},         {0x150F, "Vita Down"},
      {0x1510, " - UNKNOWN - "},   {0x1517, " - UNKNOWN - "},     {0x1609, "Apple Gamepad Down"},
      {0x1680, " - UNKNOWN - "},   {0x16FF, " - UNKNOWN - "},     {0x1808, "Xbox One View"},
      {0x1000, " - UNKNOWN - "},   {0x1900, " - UNKNOWN - "},     {0, " - UNKNOWN - "},
  };
  for (const auto& [code, name] : cases)
    EXPECT_STREQ(PlatformInputMapper::GetPlatformInputCodeName(code).c_str(), name) << std::hex << code;
}

// The whole table, pinned entry by entry in its creation order.
TEST_F(InputCodesTest, TableHoldsThe129EntriesInOrder) {
  // Rows are platform code, then input code. A platform code with two rows makes two events, so
  // 0x1100 gives 512 and then 768. The order is part of the behaviour, because queued events and
  // name lists follow it; sorting the rows by platform code would break the test, as 0x1109 stands
  // before 0x1108.
  const int expected[][2] = {
      {0x1100, 512}, {0x1100, 768}, {0x1101, 513}, {0x1101, 769}, {0x1102, 514}, {0x1103, 515}, {0x1104, 516},
      {0x1105, 517}, {0x1109, 518}, {0x1108, 519}, {0x1106, 520}, {0x1107, 521}, {0x110A, 522}, {0x110B, 523},
      {0x110C, 527}, {0x110D, 526}, {0x110E, 524}, {0x110F, 525},
      {0x1200, 768}, {0x1201, 769}, {0x1202, 514}, {0x1203, 515}, {0x1204, 516}, {0x1205, 517}, {0x1206, 518},
      {0x1207, 527}, {0x1208, 526}, {0x1209, 524}, {0x120A, 525}, {0x120B, 520}, {0x120C, 521},
      {0x1303, 512}, {0x1303, 768}, {0x1302, 513}, {0x1302, 769}, {0x1300, 514}, {0x1301, 515}, {0x1304, 516},
      {0x1307, 517}, {0x130B, 518}, {0x130A, 519}, {0x1305, 520}, {0x1308, 521}, {0x1306, 522}, {0x1309, 523},
      {0x130C, 527}, {0x130D, 526}, {0x130E, 524}, {0x130F, 525},
      {0x1400, 772},
      {0x1503, 512}, {0x1503, 768}, {0x1502, 513}, {0x1502, 769}, {0x1500, 514}, {0x1501, 515}, {0x1504, 516},
      {0x1507, 517}, {0x150B, 518}, {0x150A, 519}, {0x1505, 520}, {0x1508, 521}, {0x150C, 527}, {0x150D, 526},
      {0x150E, 524}, {0x150F, 525},
      {0x1703, 512}, {0x1703, 768}, {0x1702, 513}, {0x1702, 769}, {0x1700, 514}, {0x1701, 515}, {0x1704, 516},
      {0x1707, 517}, {0x170B, 518}, {0x170A, 519}, {0x1705, 520}, {0x1708, 521}, {0x1706, 522}, {0x1709, 523},
      {0x170C, 527}, {0x170D, 526}, {0x170E, 524}, {0x170F, 525},
      {0x1600, 512}, {0x1600, 768}, {0x1601, 513}, {0x1601, 769}, {0x1602, 514}, {0x1603, 515}, {0x1604, 516},
      {0x1605, 517}, {0x1606, 527}, {0x1607, 526}, {0x1608, 524}, {0x1609, 525},
      {0x1680, 512}, {0x1680, 768}, {0x1681, 513}, {0x1681, 769}, {0x1682, 514}, {0x1683, 515}, {0x1684, 516},
      {0x1686, 517}, {0x1685, 520}, {0x1687, 521}, {0x1688, 527}, {0x1689, 526}, {0x1690, 524}, {0x1691, 525},
      {0x16FF, 519},
      {0x1800, 512}, {0x1800, 768}, {0x1801, 513}, {0x1801, 769}, {0x1802, 514}, {0x1803, 515}, {0x1804, 516},
      {0x1805, 517}, {0x1808, 518}, {0x1809, 519}, {0x1806, 520}, {0x1807, 521}, {0x180A, 522}, {0x180B, 523},
      {0x180C, 527}, {0x180D, 526}, {0x180E, 524}, {0x180F, 525},
  };
  // Stops the build when a row is lost or added, since the loop below indexes exactly 129 rows.
  static_assert(sizeof expected / sizeof expected[0] == 129);
  const PlatformInputMapper* table = PlatformInputMapper::Get();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->mName.empty());
  ASSERT_EQ(table->mEventMappings.GetSize(), 129);
  for (int i = 0; i < 129; ++i) {
    EXPECT_EQ(table->mEventMappings[i].mPlatformInputCode, expected[i][0]) << i;
    EXPECT_EQ(table->mEventMappings[i].mInputCode, expected[i][1]) << i;
  }
}

TEST_F(InputCodesTest, PlatformEventsQueueOneEventPerEntry) {
  PlatformInputMapper::QueueEvent(0x1100, 1, 0.25f, 0.75f, nullptr, 2);
  ASSERT_EQ(QueuedCodes(), (std::vector<std::pair<int, int>>{{512, 1}, {768, 1}}));
  // Both events carry the same position and controller as the one call that made them. The null
  // target leaves their filter list empty, so they are meant for no mapper in particular.
  for (const InputMapper::RawEvent& event : InputMapper::GetQueue()) {
    EXPECT_EQ(event.mX, 0.25f);
    EXPECT_EQ(event.mY, 0.75f);
    EXPECT_EQ(event.mController, 2);
    EXPECT_EQ(event.mIMAPFilter.GetSize(), 0);
  }
  InputMapper::ClearQueue();
  PlatformInputMapper::QueueEvent(0x1200, 0, 0, 0, nullptr, -1);  // Wii A: only the click
  PlatformInputMapper::QueueEvent(0x1506, 0, 0, 0, nullptr, -1);  // no entries
  EXPECT_EQ(QueuedCodes(), (std::vector<std::pair<int, int>>{{768, 0}}));
}

TEST_F(InputCodesTest, PlatformCodesOfAnInputCode) {
  DArray<int32_t> codes;
  codes.Add(99);  // emptied first
  // The codes come out in table order, which puts 0x1702 before 0x1601, and the 99 already in the
  // array must be gone.
  PlatformInputMapper::GetPlatformCodes(769, codes);
  std::vector<int> got(codes.mpStorage, codes.mpStorage + codes.GetSize());
  EXPECT_EQ(got, (std::vector<int>{0x1101, 0x1201, 0x1302, 0x1502, 0x1702, 0x1601, 0x1681, 0x1801}));
  // No row translates to 65, so the eight codes from the call before are removed and nothing takes
  // their place.
  PlatformInputMapper::GetPlatformCodes(65, codes);
  EXPECT_EQ(codes.GetSize(), 0);
}

TEST_F(InputCodesTest, AfterShutdownNoSuffixAndPlatformEventsDropped) {
  PlatformInputMapper::Shutdown();
  EXPECT_STREQ(InputMapper::GetInputCodeName(768).c_str(), "Mouse Left Button");
  // Input is still enabled at this point, so it is the missing table alone that keeps this event
  // out of the queue.
  PlatformInputMapper::QueueEvent(0x1100, 0, 0, 0, nullptr, -1);
  EXPECT_TRUE(QueuedCodes().empty());
}

TEST_F(InputCodesTest, DisabledInputDropsEvents) {
  InputMapper::SetInputEnabled(false);
  InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1, nullptr);
  EXPECT_TRUE(QueuedCodes().empty());
  InputMapper::SetInputEnabled(true);
  InputMapper* target = reinterpret_cast<InputMapper*>(0x1000);  // only compared, never used
  // A size of one afterwards shows that the event sent while input was off was dropped for good
  // and not held back. A target that is not null becomes the single entry of the event's filter
  // list.
  InputMapper::QueueEvent(13, 0, 0, 0, nullptr, -1, target);
  ASSERT_EQ(InputMapper::GetQueue().GetSize(), 1);
  ASSERT_EQ(InputMapper::GetQueue()[0].mIMAPFilter.GetSize(), 1);
  EXPECT_EQ(InputMapper::GetQueue()[0].mIMAPFilter[0], target);
}

}  // namespace
