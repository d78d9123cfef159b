// The localisation word: the fifteen-language table, flag bits named by a
// registry, the match score, remapping between registries, the text form,
// the registry's stored form, and the four Localization script functions.
#include <gtest/gtest.h>

#include <string>

#include "LandbTestSupport.h"
#include "core/LocalizationRegistry.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptManager.h"
#include "text/language/LocalizeInfo.h"

namespace {

using LocalizeInfoTest = proptest::PropertySetFixture;

// Tests the localisation word as a plain number: the low byte is the language and flag i is bit 8
// + i, so 0x0302 is language 2 with flags 0 and 1. A LocalizationRegistry gives those flag
// positions their names, so a word has meaning only together with its registry. The word tests
// build values with InfoWord and compare the raw bits, while the fixture tests go through the
// preferences set and Lua.
LocalizeInfo InfoWord(uint32_t bits) {
  LocalizeInfo info;
  info.SetValue(bits);
  return info;
}

DCArray<String> NameList(std::initializer_list<const char*> texts) {
  DCArray<String> out;
  for (const char* t : texts) out.Add(String(t));
  return out;
}

TEST(LocalizeInfoLanguages, NamesAndNumbersBothWays) {
  struct Case {
    const char* mName;
    int32_t mNumber;
  };
  // Lookup ignores case but needs the whole name: "chinese" matches neither Chinese entry. Unknown
  // and empty names give 0, the number that stands for no language.
  const Case kCases[] = {
      {"english", 1}, {"English", 1}, {"ENGLISH", 1}, {"german", 2}, {"Simple Chinese", 14},
      {"traditional chinese", 15}, {"klingon", 0}, {"", 0}, {"chinese", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LocalizeInfo::GetLanguageNumber(Symbol(c.mName)), c.mNumber) << c.mName;
    EXPECT_EQ(LocalizeInfo::IsLanguageName(String(c.mName)), c.mNumber != 0) << c.mName;
  }
  struct NameCase {
    int32_t mNumber;
    const char* mName;
  };
  // Numbers outside 1 to 15 give an empty name. 257 is there because cut down to one byte it would
  // be 1 and wrongly come back as english.
  const NameCase kNames[] = {{0, ""}, {1, "english"}, {3, "french"}, {14, "simple chinese"},
                             {15, "traditional chinese"}, {16, ""}, {-1, ""}, {256 + 1, ""}};
  for (const NameCase& c : kNames) EXPECT_EQ(LocalizeInfo::GetLanguageName(c.mNumber), String(c.mName)) << c.mNumber;
  Set<String> all;
  LocalizeInfo::CollectLanguageNames(all);
  EXPECT_EQ(all.size(), 15u);
  EXPECT_EQ(all.count(String("hungarian")), 1u);
  EXPECT_EQ(LocalizeInfo::GetDefaultLanguageName(), String("english"));
}

TEST(LocalizeInfoWord, LanguageByteAndFlagBitsAreIndependent) {
  LocalizeInfo info;
  info.SetFlag(0, true);
  info.SetFlag(23, true);
  info.SetLanguage(3);
  // Flag 0 is 0x100, flag 23 is 0x80000000 and the language adds 3; setting the language after the
  // flags must leave them alone.
  EXPECT_EQ(info.mFlags.mFlags, 0x80000103u);
  EXPECT_TRUE(info.HasFlag(23));
  info.SetFlag(24, true);  // outside the flag range: nothing
  info.SetFlag(-1, true);
  EXPECT_EQ(info.mFlags.mFlags, 0x80000103u);
  EXPECT_FALSE(info.HasFlag(24));
  info.ClearFlags();
  EXPECT_EQ(info.mFlags.mFlags, 3u);
  info.SetFlag(4, true);
  // Replacing the language works on the low byte alone: flag 4 stays as 0x1000 and the result is
  // 0x1002.
  info.SetLanguage(2);
  EXPECT_EQ(info.mFlags.mFlags, 0x1002u);
}

TEST(LocalizeInfoWord, MatchScore) {
  struct Case {
    uint32_t mThis, mOther;
    int32_t mScore;
  };
  // The same language is worth 100. If at least one flag is shared, the number of flags set in
  // this word is added, shared or not, so the score depends on which side asks: 0x0701 against
  // 0x0401 gives 100 + 3, the other way round 100 + 1.
  const Case kCases[] = {
      {0x0001, 0x0001, 100},          // same language, no flags
      {0x0101, 0x0201, 100},          // same language, no shared flag
      {0x0701, 0x0401, 103},          // one shared flag, three set here
      {0x0401, 0x0701, 101},          // counts this value's flags only
      {0x0001, 0x0002, 0},            // other language
      {0x0302, 0x0103, 2},            // other language, a shared flag
  };
  for (const Case& c : kCases) EXPECT_EQ(InfoWord(c.mThis).MatchScore(InfoWord(c.mOther)), c.mScore) << std::hex << c.mThis;
}

TEST(LocalizeInfoWord, NamesSetTheLanguageOrAFlag) {
  LocalizationRegistry registry;
  registry.AddFlag(Symbol("known"));
  LocalizeInfo info;
  // The last argument says whether an unknown name may be registered. German gives 2 and Known,
  // found without regard to case, gives flag 0, so the word is 0x0102.
  EXPECT_TRUE(info.AddName(registry, String("German"), false));
  EXPECT_TRUE(info.AddName(registry, String("Known"), false));
  EXPECT_FALSE(info.AddName(registry, String("unknown"), false));
  EXPECT_EQ(info.mFlags.mFlags, 0x0102u) << "a failed name changes nothing";
  EXPECT_FALSE(registry.HasFlag(Symbol("unknown")));

  EXPECT_TRUE(LocalizeInfo::ValidateNames(registry, NameList({"french", "known"})));
  EXPECT_FALSE(LocalizeInfo::ValidateNames(registry, NameList({"french", "later"})));
  EXPECT_FALSE(registry.HasFlag(Symbol("later"))) << "validation adds nothing";

  LocalizeInfo added;
  // With true, "later" takes the next free index, 1, which is 0x0200, and english adds 1.
  EXPECT_TRUE(added.AddNames(registry, NameList({"later", "english"}), true));
  EXPECT_EQ(registry.FindFlagIndex(Symbol("later")), 1);
  EXPECT_EQ(added.mFlags.mFlags, 0x0201u);

  // A full registry refuses a new flag; the other names still apply.
  LocalizationRegistry full;
  // Indices 0 to 23 are the whole flag range, so a twenty-fifth name has no bit to go to.
  for (int32_t i = 0; i < 24; ++i) full.AddFlag(Symbol(("f" + std::to_string(i)).c_str()));
  LocalizeInfo partly;
  EXPECT_FALSE(partly.AddNames(full, NameList({"one too many", "f2", "italian"}), true));
  // The call reports failure for the refused name, yet f2 still sets 0x0400 and italian the
  // language 4.
  EXPECT_EQ(partly.mFlags.mFlags, 0x0404u);
}

TEST(LocalizeInfoWord, RemapMovesFlagsByName) {
  LocalizationRegistry from;
  from.AddFlag(Symbol("a"));   // 0
  from.AddFlag(Symbol("b"));   // 1
  from.AddFlag(Symbol("c"));   // 2
  LocalizationRegistry to;
  to.AddFlag(Symbol("c"));     // 0
  to.AddFlag(Symbol("x"));     // 1
  to.AddFlag(Symbol("a"));     // 2

  LocalizeInfo info = InfoWord(0x0705);  // a, b, c; language 5
  // The strict run works on a copy and comes first, because the adding run puts b into the target
  // registry and would hide the failure.
  LocalizeInfo strict = info;
  EXPECT_FALSE(strict.Remap(from, to, false)) << "b has no index in the target";
  // Flag a moves from 0 to 2 and c from 2 to 0, giving 0x0400 and 0x0100; b is dropped and the
  // language 5 stays.
  EXPECT_EQ(strict.mFlags.mFlags, 0x0505u);
  EXPECT_FALSE(to.HasFlag(Symbol("b")));

  EXPECT_TRUE(info.Remap(from, to, true));
  EXPECT_EQ(to.FindFlagIndex(Symbol("b")), 3);
  // Now b has index 3 and adds 0x0800 to the 0x0505 of the strict run.
  EXPECT_EQ(info.mFlags.mFlags, 0x0D05u);
}

TEST(LocalizeInfoWord, TextIsTheLanguageThenSortedFlagHashes) {
  LocalizationRegistry registry;
  const Symbol first("subtitled"), second("director");
  registry.AddFlag(first);
  registry.AddFlag(second);
  // The expected parts come from the symbols' own text, not from the words above, and are put in
  // text order because the flags are listed sorted and not by index.
  std::string a = first.AsCString(), b = second.AsCString();
  if (b < a) std::swap(a, b);

  String text("start:");
  // ToText appends to what the string already holds and puts a blank after the separator.
  InfoWord(0x0302).ToText(registry, text, ',');
  EXPECT_EQ(std::string(text.c_str()), "start:german, " + a + ", " + b);

  DCArray<String> names;
  // The first entry is kept for the language even when there is none, so flag names start at index
  // 1.
  InfoWord(0x0100).GetNames(registry, names);
  ASSERT_EQ(names.GetSize(), 2);
  EXPECT_EQ(names[0], String()) << "no language: an empty name first";
  EXPECT_EQ(names[1], first.AsString());
}

TEST_F(LocalizeInfoTest, SetToGameLanguageReadsThePreference) {
  PropertySet& preferences = MakeNamed("prefs.prop");
  // Starts with many bits set, so the zero below shows that the language and the flags are both
  // cleared.
  LocalizeInfo info = InfoWord(0xFF07);
  info.SetToGameLanguage();
  EXPECT_EQ(info.mFlags.mFlags, 0u) << "no preference";
  struct Case {
    const char* mLanguage;
    uint32_t mWord;
  };
  for (const Case& c : {Case{"German", 2}, Case{"dutch", 12}, Case{"elvish", 0}}) {
    Put<String>(preferences, "Game Language", String(c.mLanguage));
    // The flags of the old word must not survive: German gives exactly 2, and a language outside
    // the table gives 0.
    info = InfoWord(0x0301);
    info.SetToGameLanguage();
    EXPECT_EQ(info.mFlags.mFlags, c.mWord) << c.mLanguage;
  }
}

TEST_F(LocalizeInfoTest, TheRegistryFileIsByteExactAndRefusesLongCounts) {
  LocalizationRegistry written;
  for (const char* name : {"one", "two", "three"}) written.AddFlag(Symbol(name));
  // Leaves a gap at index 1. The file has to store the indices themselves, since "three" must come
  // back at 2 and not move down to 1.
  written.RemoveFlag(1);
  LocalizationRegistry read;
  landbtest::ExpectByteExact(written, read);
  EXPECT_EQ(read.FindFlagIndex(Symbol("three")), 2);
  const uint32_t firstKey = static_cast<uint32_t>(written.mFlagIndexMap.begin()->first.GetCRC());
  // Two entries remain after the removal; that count and the first key in map order are passed
  // along.
  landbtest::ExpectRaisedCountRefused(written, 2, firstKey);
}

class LocalizationScriptTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    // The hooks go in before the script manager starts, and TearDown shuts the manager down before
    // the base fixture goes.
    InstallScriptLayerHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
  }
  void TearDown() override {
    ScriptManager::Shutdown();
    PropertySetFixture::TearDown();
  }
  // Joins the results with a bar, so one string shows both their values and how many came back.
  static std::string Eval(const char* script) {
    DCArray<String> results = ScriptManager::DoString(String(script));
    std::string out;
    for (int32_t i = 0; i < results.GetSize(); ++i) out += (i ? "|" : "") + std::string(results[i].c_str());
    return out;
  }
};

TEST_F(LocalizationScriptTest, EnabledComesFromOpenLocalizationsOnly) {
  // The four calls ask for a name in another case, a name that is not open, no name at all, and a
  // name in second place, where it is ignored.
  const char* kAsk = "return LocalizationGetEnabled('Extra'), LocalizationGetEnabled('other'), "
                     "LocalizationGetEnabled(), LocalizationGetEnabled(nil, 'extra')";
  PropertySet& preferences = MakeNamed("prefs.prop");
  EXPECT_EQ(Eval(kAsk), "false|false|false|false") << "no key";
  Put<String>(preferences, "Open Localizations", String("extra"));
  EXPECT_EQ(Eval(kAsk), "false|false|false|false") << "a key of another type";

  Handle<PropertySet> parent;
  Set<String> open;
  open.insert(String("extra"));
  Put<Set<String>>(MakeNamed("parent.prop", &parent), "Open Localizations", open);
  // The child's own key of the wrong type is removed first, so the lookup can reach the parent's
  // set.
  preferences.RemoveKey(Symbol("Open Localizations"));
  ASSERT_TRUE(preferences.AddParent(parent, false, true, false, false));
  EXPECT_EQ(Eval(kAsk), "true|false|false|false") << "from a parent";
}

TEST_F(LocalizationScriptTest, TheOtherThreeDoNothing) {
  // An empty table comes back, not nil, whatever the arguments are.
  EXPECT_EQ(Eval("local t = LocalizationGetAll('x', 2) return type(t), next(t)"), "table|nil");
  // Counting with select tells no result apart from a returned nil, which would count as 1.
  EXPECT_EQ(Eval("return select('#', LocalizationSetEnabled('extra', true)), select('#', LocalizationClearAll(1))"),
            "0|0");
  EXPECT_EQ(Eval("LocalizationSetEnabled('extra', true) return LocalizationGetEnabled('extra')"), "false");
}

}  // namespace
