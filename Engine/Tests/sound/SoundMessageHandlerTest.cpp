// The kinds and their handler tables: each kind's Symbol is the hash of its
// text, the three consuming tables hold 26, 13 and 6 kinds as the catalogue
// says, and a table refuses a list it cannot hold.
#include "sound/SoundMessageHandlers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageQueue.h"
#include "sound/SoundMessageRequest.h"

namespace SoundMessageHandlerTest {

TEST(SoundMessageKinds, EachKindIsTheSymbolOfItsText) {
  int32_t count = 0;
  const SoundMessageKindInfo* kinds = GetSoundMessageKinds(&count);
  EXPECT_EQ(count, 40);
  std::set<uint64_t> seen;
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(kinds[i].mKind, Symbol(kinds[i].mpName)) << kinds[i].mpName;
    EXPECT_TRUE(seen.insert(kinds[i].mKind.GetCRC()).second) << kinds[i].mpName;
    EXPECT_EQ(FindSoundMessageKind(kinds[i].mKind), &kinds[i]);
  }
  // The texts as the other side hashes them, misspelling included.
  EXPECT_EQ(SoundMessageKind::kChangeChannel3dPostion, Symbol("changechannel3dpostion"));
  EXPECT_EQ(std::string(FindSoundMessageKind(SoundMessageKind::kChangeChannel3dPostion)->mpName),
            "ChangeChannel3dPostion");
  EXPECT_EQ(FindSoundMessageKind(Symbol("ChangeChannel3dPosition")), nullptr);
}

// The kinds of a table, as a set of texts.
std::set<std::string> KindsOf(const SoundMessageHandlerTable& table) {
  std::set<std::string> names;
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const SoundMessageKindInfo* info = FindSoundMessageKind(table.GetEntry(i).mKind);
    names.insert(info ? info->mpName : "?");
  }
  return names;
}
std::set<std::string> CatalogueKinds(uint32_t queue) {
  std::set<std::string> names;
  int32_t count = 0;
  const SoundMessageKindInfo* kinds = GetSoundMessageKinds(&count);
  for (int32_t i = 0; i < count; ++i)
    if (kinds[i].mQueues & queue) names.insert(kinds[i].mpName);
  return names;
}

TEST(SoundMessageHandlers, TheThreeTablesHoldTheirQueuesKinds) {
  int context = 0;
  SoundMessageHandlerTable frame, immediate, toMain;
  ASSERT_TRUE(RegisterAudioThreadHandlers(&context, frame, immediate));
  ASSERT_TRUE(RegisterMainThreadHandlers(&context, toMain));
  EXPECT_EQ(frame.GetCount(), 26);
  EXPECT_EQ(immediate.GetCount(), 13);
  EXPECT_EQ(toMain.GetCount(), 6);
  EXPECT_EQ(KindsOf(frame), CatalogueKinds(kSoundQueueFrame));
  EXPECT_EQ(KindsOf(immediate), CatalogueKinds(kSoundQueueImmediate));
  EXPECT_EQ(KindsOf(toMain), CatalogueKinds(kSoundQueueToMain));
  EXPECT_EQ(frame.GetContext(), &context);
  // The bank kinds are in both audio tables, "Synchronize" in the immediate
  // and the main thread's.
  for (const char* both : {"LoadEventBank", "UnloadEventBank", "LoadDialogSoundBank", "UnloadDialogSoundBank"}) {
    EXPECT_NE(frame.Find(Symbol(both)), nullptr) << both;
    EXPECT_NE(immediate.Find(Symbol(both)), nullptr) << both;
  }
  EXPECT_NE(immediate.Find(SoundMessageKind::kSynchronize), nullptr);
  EXPECT_NE(toMain.Find(SoundMessageKind::kSynchronize), nullptr);
  // The entries are ordered by kind as unsigned numbers.
  for (int32_t i = 1; i < frame.GetCount(); ++i)
    EXPECT_LT(frame.GetEntry(i - 1).mKind.GetCRC(), frame.GetEntry(i).mKind.GetCRC());
  // A table is filled once.
  EXPECT_FALSE(RegisterMainThreadHandlers(&context, toMain));
  EXPECT_EQ(toMain.GetCount(), 6);
}

void Nothing(void*, const uint8_t*) {}

TEST(SoundMessageHandlerTable, RefusesDuplicateKindsAndMissingHandlers) {
  const SoundMessageHandlerTable::Entry duplicate[] = {{Symbol("a"), Nothing}, {Symbol("b"), Nothing}, {Symbol("A"), Nothing}};
  const SoundMessageHandlerTable::Entry missing[] = {{Symbol("a"), Nothing}, {Symbol("b"), nullptr}};
  SoundMessageHandlerTable table;
  EXPECT_FALSE(table.Fill(nullptr, duplicate, 3));
  EXPECT_FALSE(table.Fill(nullptr, missing, 2));
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_FALSE(table.Call(Symbol("a"), nullptr));
}

}  // namespace SoundMessageHandlerTest
