// A line's per-language entries: the exact entry, adding one, the best match
// by score, and a resolved line answering from its one resolved entry.
#include <gtest/gtest.h>

#include "text/language/LanguageRes.h"

namespace {

LocalizeInfo QueryWord(uint32_t bits) {
  LocalizeInfo info;
  info.SetValue(bits);
  return info;
}

void AddQueryEntry(LanguageRes& res, uint32_t word, const char* prefix, const char* text) {
  LanguageResLocal* local = res.mLocalData.AddDefault();
  local->mLocalInfo = QueryWord(word);
  local->mPrefix = prefix;
  local->mText = text;
}

TEST(LanguageResQueries, ExactAndBestEntries) {
  LanguageRes res;
  AddQueryEntry(res, 0x0001, "GUARD", "Halt!");         // english
  AddQueryEntry(res, 0x0301, "GUARD", "HALT! (loud)");  // english, flags 0 and 1
  AddQueryEntry(res, 0x0002, "WACHE", "Halt!");         // german
  AddQueryEntry(res, 0x0002, "SECOND", "Zweite");       // german again

  struct Case {
    uint32_t mWord;
    const char* mExactText;  // null: no exact entry
    const char* mBestText;
  };
  const Case kCases[] = {
      {0x0001, "Halt!", "Halt!"},                 // equal scores 100: the earlier entry
      {0x0101, nullptr, "HALT! (loud)"},          // a shared flag lifts the second
      {0x0301, "HALT! (loud)", "HALT! (loud)"},
      {0x0002, "Halt!", "Halt!"},                 // the first german entry
      {0x0003, nullptr, "Halt!"},                 // no match anywhere: the first entry
  };
  for (const Case& c : kCases) {
    const LanguageResLocal* exact = res.GetLocalData(QueryWord(c.mWord));
    EXPECT_EQ(exact != nullptr, c.mExactText != nullptr) << std::hex << c.mWord;
    EXPECT_EQ(res.GetText(QueryWord(c.mWord), false), String(c.mBestText)) << std::hex << c.mWord;
    EXPECT_EQ(res.GetText(QueryWord(c.mWord), true), String(c.mExactText ? c.mExactText : "")) << std::hex << c.mWord;
  }
  EXPECT_EQ(res.GetPrefix(QueryWord(0x0002), true), String("WACHE"));
  EXPECT_EQ(res.GetPrefix(QueryWord(0x0005), true), String());

  LanguageResLocal* added = res.GetLocalData(QueryWord(0x0003), true);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(res.mLocalData.GetSize(), 5);
  EXPECT_EQ(added->mLocalInfo, QueryWord(0x0003));
  EXPECT_TRUE(added->mText.empty());
  EXPECT_EQ(res.GetLocalData(QueryWord(0x0003), true), added) << "found, not added again";
  EXPECT_EQ(res.GetLocalData(QueryWord(0x0004), false), nullptr);

  const LanguageRes empty;
  EXPECT_EQ(empty.FindBestLocalData(QueryWord(1)), nullptr);
  EXPECT_EQ(empty.GetText(QueryWord(1), false), String());
}

TEST(LanguageResQueries, AResolvedLineUsesItsResolvedEntry) {
  LanguageRes res;
  AddQueryEntry(res, 0x0001, "A", "listed");
  res.mResolvedLocalData.mLocalInfo = QueryWord(0x0002);
  res.mResolvedLocalData.mPrefix = "B";
  res.mResolvedLocalData.mText = "resolved";
  res.mFlags.Set(LanguageRes::eFlag_Resolved);

  EXPECT_EQ(res.GetText(QueryWord(0x0001), true), String()) << "the listed entry is not asked";
  EXPECT_EQ(res.GetText(QueryWord(0x0002), true), String("resolved"));
  EXPECT_EQ(res.GetText(QueryWord(0x0001), false), String("resolved")) << "the best is the resolved entry";
  EXPECT_EQ(res.GetPrefix(QueryWord(0x0009), false), String("B"));
  EXPECT_EQ(res.GetLocalData(QueryWord(0x0001), true), nullptr) << "a resolved line adds nothing";
  EXPECT_EQ(res.mLocalData.GetSize(), 1);
}

}  // namespace
