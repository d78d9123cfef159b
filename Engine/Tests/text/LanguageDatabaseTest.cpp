// The single-language database: its file form, its line look-ups, the text
// sums, the line-break normaliser, the game's database and its preference.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "handles/HandleObjectInfo.h"
#include "meta/Meta.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/ProgramServices.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "text/LanguageDatabaseTestSupport.h"

namespace langdbtest {

using typetest::Bytes;

// Checks a database that holds the lines of one language: that its file reads back unchanged and
// refuses damaged counts, how lines are found, how text is measured and cleaned, and how the
// game's current database is chosen. Most tests build a database in memory from single lines and
// compare results with small tables. The tests at the end work with process-wide state, namely the
// game's database and the preferences, so they install a property set of their own where they need
// one and take it away again afterwards.
constexpr uint32_t kSilent = LanguageResource::eFlag_IsSilent;
constexpr uint32_t kVoiced = LanguageResource::eFlag_IsVoiced;

// The stream works on a private copy, since it needs writable memory and the caller's bytes are
// used again. The copy outlives the read because both end within this function. The result is
// passed on as it is, with 1 for success.
int32_t ReadDatabase(const Bytes& file, LanguageDatabase& out) {
  Bytes copy = file;
  return typetest::ReadBinary(CreateBufferStream(Symbol("read.langdb"), copy.data(), copy.size()), out);
}

// Adds nothing to the shared fixture; it gives the tests their suite name.
class LanguageDatabaseTest : public LanguageDatabaseFixture {};

// --- File form ------------------------------------------------------------------------------

TEST_F(LanguageDatabaseTest, TheFileReadsBackByteForByte) {
  RegisterEngineTypes();
  MetaClassDescription* type = GetTypeDescription<LanguageDatabase>();
  ASSERT_STREQ(type->mpExt, "langdb");
  // Only these two members are stored, in this order. The run-time fields are not among them, so
  // they do not survive a write and a read.
  EXPECT_EQ(typetest::MemberNames(type), (std::vector<std::string>{"mLanguageResources", "mName"}));
  LanguageDatabase nothing;
  EXPECT_EQ(Meta::PerformOperation(&nothing, type, nullptr, 16, nullptr), eMetaOpResult_Succeeded);

  LanguageDatabase database;
  database.mName = "english";
  // The two lines are made as different as possible: one with speaker, voice file and animation
  // flag, one silent and without a speaker. The higher id is added first.
  LanguageResource voiced = Line(20, "Sam", "Hello there.", kVoiced);
  voiced.mhVoiceData.SetObject(Symbol("hello.wav"));
  voiced.mbNoAnim = true;
  AddLine(database, voiced);
  AddLine(database, Line(7, "", "{s 2}", kSilent));
  const Bytes file = DatabaseFile(database);
  ASSERT_FALSE(file.empty());

  LanguageDatabase back;
  ASSERT_EQ(ReadDatabase(file, back), 1);
  EXPECT_EQ(back.mName, String("english"));
  ASSERT_EQ(back.mLanguageResources.size(), 2u);
  const LanguageResource& line = back.mLanguageResources[20];
  EXPECT_EQ(line.mText, String("Hello there."));
  EXPECT_EQ(line.GetResourceName(), Symbol("20.langres")) << "reading a line names it after its id";
  EXPECT_EQ(line.mhVoiceData.GetObjectName(), Symbol("hello.wav"));
  EXPECT_TRUE(line.mbNoAnim);
  EXPECT_EQ(DatabaseFile(back), file);
}

// A stored line count larger than the bytes after it is refused before any
// line is made.
TEST_F(LanguageDatabaseTest, ALineCountBeyondTheFileIsRefused) {
  RegisterEngineTypes();
  LanguageDatabase database;
  // The id is a rare pattern, so its bytes can be searched for in the file without knowing the
  // offset. Lowest byte first, 0x02468ACE is stored as CE 8A 46 02, directly after the line count
  // 1.
  AddLine(database, Line(0x2468ACE, "A", "b"));
  Bytes file = DatabaseFile(database);
  const uint8_t countThenKey[] = {1, 0, 0, 0, 0xCE, 0x8A, 0x46, 0x02};
  auto at = std::search(file.begin(), file.end(), std::begin(countThenKey), std::end(countThenKey));
  ASSERT_NE(at, file.end());
  // The first count is simply more than the short file can hold; the second is the largest signed
  // 32-bit value, where multiplying by an element size could overflow.
  for (uint32_t count : {0x10000u, 0x7FFFFFFFu}) {
    // Overwrites only the four count bytes and leaves the key after them as it was, so the file
    // differs from a good one in the count alone.
    std::memcpy(&*at, &count, 4);
    LanguageDatabase back;
    EXPECT_NE(ReadDatabase(file, back), 1) << count;
    EXPECT_TRUE(back.mLanguageResources.empty()) << count;
  }
  const Bytes cut(file.begin(), file.end() - 3);
  LanguageDatabase truncated;
  EXPECT_NE(ReadDatabase(cut, truncated), 1);
}

TEST_F(LanguageDatabaseTest, CopiesCarryLinesAndRunTimeState) {
  RegisterEngineTypes();
  LanguageDatabase database;
  database.mName = "german";
  // These fields are not part of the file, so only a copy in memory can carry them over.
  database.mRuntimeWord0 = 3;
  database.mRuntimeWord1 = 4;
  database.mbRuntimeFlag = true;
  AddLine(database, Line(1, "A", "eins"));
  MetaClassDescription* type = GetTypeDescription<LanguageDatabase>();
  auto* copy = static_cast<LanguageDatabase*>(type->New());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->mLanguageResources.empty());
  // Destroy ends the object but keeps its memory, and the copy is then constructed in the same
  // place. The order matters: constructing over a living object would lose what it owns, and
  // Delete at the end must find a constructed object again.
  type->Destroy(copy);
  type->CopyConstruct(copy, &database);
  EXPECT_EQ(copy->mName, String("german"));
  EXPECT_EQ(copy->mRuntimeWord0, 3u);
  EXPECT_EQ(copy->mRuntimeWord1, 4u);
  EXPECT_TRUE(copy->mbRuntimeFlag);
  ASSERT_TRUE(copy->GetLanguageResource(1));
  // The copy has a line object of its own, so changing or deleting a line in one database does not
  // reach the other.
  EXPECT_NE(copy->GetLanguageResource(1).get(), database.GetLanguageResource(1).get());
  type->Delete(copy);
}

// --- Look-ups -------------------------------------------------------------------------------

TEST_F(LanguageDatabaseTest, LinesAreFoundByIdResourceNameAndFileName) {
  RegisterEngineTypes();
  LanguageDatabase database;
  LanguageResource animated = Line(10, "A", "ten");
  animated.mhAnimation.SetObject(Symbol("30.anm"));
  LanguageResource voiced = Line(20, "B", "twenty");
  voiced.mhVoiceData.SetObject(Symbol("wave.wav"));
  AddLine(database, animated);
  AddLine(database, voiced);
  AddLine(database, Line(30, "C", "thirty"));

  EXPECT_EQ(database.GetLanguageResource(20)->mText, String("twenty"));
  EXPECT_FALSE(database.GetLanguageResource(21));
  EXPECT_EQ(database.FindLanguageResourceByName(Symbol("20.LANGRES"))->mId, 20) << "names ignore case";
  // The resource name of a line ends in .langres, and the whole name is compared; the number alone
  // is not enough here, unlike in the search by file name.
  EXPECT_FALSE(database.FindLanguageResourceByName(Symbol("20.lang")));
  // The call returns no line for the unused id 40, and the count after it shows that nothing was
  // added.
  EXPECT_FALSE(database.AddLanguageResource(40));
  EXPECT_EQ(database.mLanguageResources.size(), 3u);

  const struct {
    const char* mpName;
    int32_t mId;  // 0: none
  } rows[] = {
      {"30.anm", 10},      // the animation's name wins over the later line whose id is 30
      {"WAVE.wav", 20},    // the voice's name, ignoring case
      {"30.wav", 30},      // the leading number
      {"+30abc", 30},
      {"0030.wav", 30},
      {"0.wav", 0},        // a leading 0 matches no id
      {"wave", 0},         // no number, no name
      {"31.wav", 0},
  };
  // Id 0 stands for no line, so a null result can be compared in the same column as the ids.
  for (const auto& r : rows) {
    Ptr<LanguageResource> found = database.FindLanguageResourceByFileName(String(r.mpName));
    EXPECT_EQ(found ? found->mId : 0, r.mId) << r.mpName;
  }
  database.Clear();
  EXPECT_FALSE(database.GetLanguageResource(10));
}

// Bracketed parts are removed together with the space beside them, so "Hello [wave] there" counts
// 5 + 1 + 5 = 11. The fourth line is voiced and silent at once, and silent wins.
TEST_F(LanguageDatabaseTest, TotalTextLengthCountsSpokenTextWithoutBrackets) {
  RegisterEngineTypes();
  LanguageDatabase database;
  AddLine(database, Line(1, "Sam", "Hello [wave] there", kVoiced));   // "Hello there": 11
  AddLine(database, Line(2, "sam", "{calm} Yes", 0));                 // "Yes": 3
  AddLine(database, Line(3, "Max", "Four", kVoiced));                  // 4
  AddLine(database, Line(4, "Sam", "unheard", kVoiced | kSilent));     // never counts
  const String sam("SAM");
  const struct {
    const String* mpPrefix;
    bool mbVoicedOnly;
    // A null prefix takes every speaker: 11 + 3 + 4 = 18, or 11 + 4 = 15 with voiced lines only.
    // "SAM" matches both "Sam" and "sam": 11 + 3 = 14, or 11 when the unvoiced line drops out.
    int32_t mTotal;
  } rows[] = {{nullptr, false, 18}, {nullptr, true, 15}, {&sam, false, 14}, {&sam, true, 11}};
  for (const auto& r : rows) {
    EXPECT_EQ(database.GetTotalTextLength(r.mpPrefix, r.mbVoicedOnly), r.mTotal)
        << (r.mpPrefix ? "Sam" : "all") << " voiced only " << r.mbVoicedOnly;
  }
}

// A carriage return followed by a line feed counts as one break, and a lone carriage return
// becomes a line feed. In the reverse order, "\n\r", the two are separate breaks and give two line
// feeds. The text is changed in place.
TEST_F(LanguageDatabaseTest, LineBreaksBecomeLineFeeds) {
  const struct {
    const char* mpIn;
    const char* mpOut;
  } rows[] = {
      {"\r\n\r", "\n\n"}, {"a\rb", "a\nb"}, {"a\r\n\r\nb", "a\n\nb"}, {"\n\r", "\n\n"}, {"", ""}, {"plain", "plain"},
  };
  for (const auto& r : rows) {
    String text(r.mpIn);
    LanguageDatabase::NormalizeLineBreaks(text);
    EXPECT_EQ(text, String(r.mpOut)) << r.mpOut;
  }
}

TEST_F(LanguageDatabaseTest, DisplayNamesStartWithTheEndMarker) {
  // Index 0 is taken by the marker, so English has index 2 and not 0. 16 is still a valid index,
  // while 17 and -1 lie outside the table and give a default String.
  EXPECT_EQ(LanguageDatabase::GetLanguageDisplayName(0), String("e_N_D"));
  EXPECT_EQ(LanguageDatabase::GetLanguageDisplayName(1), String("\x07"));
  EXPECT_EQ(LanguageDatabase::GetLanguageDisplayName(2), String("English"));
  EXPECT_EQ(LanguageDatabase::GetLanguageDisplayName(16), String("Traditional Chinese"));
  EXPECT_EQ(LanguageDatabase::GetLanguageDisplayName(17), String());
  EXPECT_EQ(LanguageDatabase::GetLanguageDisplayName(-1), String());
}

// --- The game's database --------------------------------------------------------------------

TEST_F(LanguageDatabaseTest, ChoosingADatabasePinsItAndNamesItsLanguage) {
  PutDatabase("German.langdb", {Line(1, "A", "eins")});
  PutDatabase("de.langdb", {Line(1, "A", "one")});
  // Copied into a string at once, because a later setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  Handle<PropertySet> prefsHandle;
  PropertySet& prefs = MakeNamed("langdb-switch-prefs.prop", &prefsHandle);
  // The game's database writes the language into the preferences, so a set of the test's own has
  // to be in place before the first choice.
  ProgramServices::SetPreferences(prefsHandle, nullptr);

  LanguageDatabase::SetGameLangDB(String("German.langdb"));
  Handle<LanguageDatabase> german = LanguageDatabase::GetGameLangDB();
  ASSERT_NE(german.Get(), nullptr);
  EXPECT_EQ(german.GetObjectName(), Symbol("german.langdb"));
  EXPECT_EQ(LanguageDatabase::GetCharacterLanguage(), String("german"));
  // The flag keeps the chosen database from being purged from memory while the game uses it.
  EXPECT_TRUE(german.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_EQ(german->GetLanguageResource(1)->mText, String("eins"));
  // The game language is asked for by the name; without a patch set of that
  // name the language databases keep "english".
  EXPECT_EQ(Get<String>(prefs, "Game Language", String()), String("english"));
  // Replaced by hand, so that the "english" found after the switch to de.langdb can only come from
  // a new write.
  Put<String>(prefs, "Game Language", String("french"));

  // The same database again changes nothing: its in-use flag stays raised.
  german->mbRuntimeFlag = true;
  LanguageDatabase::SetGameLangDB(String("german.LANGDB"));
  EXPECT_TRUE(german->mbRuntimeFlag);
  EXPECT_TRUE(german.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));

  LanguageDatabase::SetGameLangDB(String("de.langdb"));
  EXPECT_EQ(LanguageDatabase::GetGameLangDB().GetObjectName(), Symbol("de.langdb"));
  // The run-time flag was raised on the German database; the newly chosen one has its own, still
  // lowered.
  EXPECT_FALSE(LanguageDatabase::GetGameLangDB()->mbRuntimeFlag);
  // The character language follows the database's file name: "german.langdb" gave "german", while
  // "de" gives "english".
  EXPECT_EQ(LanguageDatabase::GetCharacterLanguage(), String("english"));
  EXPECT_EQ(Get<String>(prefs, "Game Language", String()), String("english")) << "set again for \"de\"";
  EXPECT_FALSE(german.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable)) << "released";

  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), locale) << "the process locale is never changed";

  // The choice outlives a single test, so it is released here, and the preferences are detached
  // after it.
  LanguageDatabase::ReleaseGameLangDB();
  EXPECT_TRUE(LanguageDatabase::GetGameLangDB().IsNull());
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
}

// A name that does not load leaves the working database in place.
TEST_F(LanguageDatabaseTest, ADatabaseThatDoesNotLoadKeepsTheOldOne) {
  PutDatabase("french.langdb", {Line(5, "A", "cinq")});
  // This choice must succeed first, so that there is a working database which the failing one
  // could displace.
  LanguageDatabase::SetGameLangDB(String("french.langdb"));
  LanguageDatabase::SetGameLangDB(String("missing.langdb"));
  Handle<LanguageDatabase> game = LanguageDatabase::GetGameLangDB();
  EXPECT_EQ(game.GetObjectName(), Symbol("french.langdb"));
  ASSERT_NE(game.Get(), nullptr);
  // Keeping the old database includes keeping it pinned; a release before the failed load would
  // show here.
  EXPECT_TRUE(game.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_EQ(LanguageDatabase::GetCharacterLanguage(), String("french"));
}

TEST_F(LanguageDatabaseTest, TheNamePreferenceDefaultsToEnglish) {
  Handle<PropertySet> prefsHandle;
  PropertySet& prefs = MakeNamed("langdb-test-prefs.prop", &prefsHandle);
  ProgramServices::SetPreferences(prefsHandle, nullptr);
  // The set has no such key yet. The getter returns the default and also stores it, which the
  // direct read of the key confirms.
  EXPECT_EQ(LanguageDatabase::GetGameLangDBName(), String("english.langdb"));
  String stored;
  EXPECT_TRUE(prefs.GetKeyValue<String>(Symbol("Game Language Database"), &stored, 1));
  EXPECT_EQ(stored, String("english.langdb"));
  Put<String>(prefs, "Game Language Database", String("german.langdb"));
  // The name is read from the preferences again on this call, so a changed value takes effect
  // without further steps.
  EXPECT_EQ(LanguageDatabase::GetGameLangDBName(), String("german.langdb"));
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
}

TEST_F(LanguageDatabaseTest, TheProjectFileNamesEnglish) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<LangDbProject>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(LanguageDatabase::WriteProjectLanguageProperties(location));
  PropertySet written;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "project_language.prop", written));
  EXPECT_EQ(Get<String>(written, "Game Language Database", String()), String("English.langdb"));
  EXPECT_EQ(Get<String>(written, "System Language", String()), String("English"));
  EXPECT_EQ(Get<String>(written, "Game Language", String()), String("English"));
  // Without a location there is nowhere to write, and the call reports failure.
  EXPECT_FALSE(LanguageDatabase::WriteProjectLanguageProperties(Ptr<ResourceConcreteLocation>()));
}

}  // namespace langdbtest
