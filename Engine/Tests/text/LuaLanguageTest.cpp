// The language script functions driven from Lua: their registration, the
// Lang* functions over the loaded "landb" lines in the game language (ids as
// text or numbers, the strip flag and preference, the current line skip),
// the Language* functions over the game's "langdb" database, and the phoneme
// table filler, with the empty result for arguments that name nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "dialog/legacy/DialogInstance.h"
#include "platform/base/ProgramServices.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "text/LanguageDatabaseTestSupport.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageRes.h"
#include "text/LuaResultsSupport.h"
#include "text/subtitles/Subtitle.h"
#include "types/EngineTypeRegistration.h"

namespace lualangtest {

using PC = PlaybackController;

// Runs the language functions from Lua and compares their printed results with fixed text. The
// Lang functions read LanguageDB objects that AddLandbLine builds and links in memory, while the
// Language functions load database files from a MemoryFolder attached under the master location.
// Both depend on the preferences set installed in SetUp, where the game language and the chosen
// database are kept. Subtitles and controllers made by Showing stay in fixture vectors, so they
// outlive the helper and are let go in a set order.
constexpr uint32_t kLine = LanguageDB::ComposeLineID(1, 1, 1);  // 2,101,249
// The first whole number a single-precision float cannot hold: it rounds to 16,777,216. Ids from
// here on lose their value when passed as a script number, whereas kLine is small enough to pass
// either way.
constexpr int32_t kFarLine = (1 << 24) + 1;                     // 16,777,217

class LuaLanguageTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    // The pointer kept here does not own the folder; the Ptr given to the master location does.
    // The tests use it to add files after setup.
    mpFolder = new langdbtest::MemoryFolder("langdb");
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("langdb"), 0, Ptr<ResourceLogicalLocation>(mpFolder));
    mPrefs = scenetest::MakeSet("game prefs");
    ProgramServices::SetPreferences(mPrefs, nullptr);
    // Set before each test, so a language written by one test does not reach the next.
    scenetest::SetKey<String>(mPrefs, "Game Language", String("English"));
    textluatest::DefineShowResults();
  }
  // Subtitles go first because they refer to controllers. KillAll then ends the controllers while
  // the fixture still holds them, and databases and preferences follow. DeleteReleased runs after
  // the base fixture, when the scene has let go of its controllers too.
  void TearDown() override {
    mSubtitles.clear();
    PC::KillAll();
    mControllers.clear();
    mDatabases.clear();
    LanguageDatabase::ReleaseGameLangDB();
    ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
    mPrefs = Handle<PropertySet>();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  // The result is the number of returned values, a colon and the values, with strings in quotes:
  // "0:" means nothing was returned, which differs from "1:nil".
  static std::string Eval(const std::string& expression) { return textluatest::EvalShown(expression); }

  // A linked "landb" database of project 1, id 1, with the line kLine in
  // English and French.
  void AddLandbLine() {
    auto database = std::make_unique<LanguageDB>();
    database->miUniqueID = 1;
    database->mProjectID = 1;
    LanguageRes& line = database->mLanguageResources[kLine];
    line.mID = kLine;
    const struct {
      int32_t mLanguage;
      const char* mpPrefix;
      const char* mpText;
    } entries[] = {{1, "GUARD", "[gruff] Halt there."}, {3, "GARDE", "[bourru] Halte-la."}};
    for (const auto& entry : entries) {
      LocalizeInfo language;
      language.SetLanguage(entry.mLanguage);
      // With true the entry for this language is made when it is missing, so each pass adds one
      // translation to the same line.
      LanguageResLocal* local = line.GetLocalData(language, true);
      local->mPrefix = entry.mpPrefix;
      local->mText = entry.mpText;
    }
    // Linked once its lines are complete, which is what lets the Lang functions find them. The
    // vector then keeps the database alive after this helper returns.
    database->Link();
    mDatabases.push_back(std::move(database));
  }

  // The game database "English.langdb" with lines 7 and 8.
  void PutGameDatabase() {
    mpFolder->Put("English.langdb", {});
    LanguageDatabase database;
    database.mName = "English.langdb";
    LanguageResource seven = langdbtest::Line(7, "GUARD", "[loud] Who goes there?");
    seven.mhVoiceData.SetObject(Symbol("guard_hail.wav"));
    langdbtest::AddLine(database, seven);
    // This line is given no voice file here, so lookups by file name have to reach it through the
    // number, as in 8.anm.
    langdbtest::AddLine(database, langdbtest::Line(8, "KEEPER", "Move along.", LanguageResource::eFlag_LipsyncIgnoreText));
    LanguageResource far = langdbtest::Line(kFarLine, "GUARD", "Halt!");  // an id a float cannot hold
    far.mhVoiceData.SetObject(Symbol("guard_halt.wav"));
    langdbtest::AddLine(database, far);
    mpFolder->Put("English.langdb", langdbtest::DatabaseFile(database));
  }

  Subtitle& Showing(float length, int32_t dlgInstance = -1) {
    Ptr<PC> controller(new PC());
    controller->SetLength(length);
    // The instance id is attached before the subtitle takes the controller; -1 leaves it off,
    // giving a line that belongs to no dialog.
    if (dlgInstance != -1)
      controller->AddObjData<DialogInstance::InstanceID>(new DialogInstance::InstanceID{dlgInstance},
                                                         Symbol("dialog_instance"));
    mSubtitles.push_back(std::make_unique<Subtitle>());
    // The line handle is empty, since the skip tests depend on the controller's length and
    // instance alone.
    mSubtitles.back()->DisplayLanguageRes(controller, Handle<LanguageRes>());
    mControllers.push_back(controller);
    // The reference stays good when more subtitles are added, because the vector moves the
    // pointers and not the subtitles.
    return *mSubtitles.back();
  }

  langdbtest::MemoryFolder* mpFolder = nullptr;  // owned by the master location
  Handle<PropertySet> mPrefs;
  std::vector<std::unique_ptr<LanguageDB>> mDatabases;
  std::vector<Ptr<PC>> mControllers;
  std::vector<std::unique_ptr<Subtitle>> mSubtitles;
};

TEST_F(LuaLanguageTest, TheFunctionsAreGlobalsInTheirOrder) {
  const std::vector<std::string> expected = {
      "LangAdvanceCurrentLine",    "LangGetCurLanguage",        "LangSetCurLanguage",
      "LangGetPrefixFromID",       "LangGetTextFromID",         "LanguageGetCurLanguage",
      "LanguageGetDatabase",       "LanguageSetDatabase",       "LanguageGetResource",
      "LanguageGetRecordLipSyncIgnoreText", "LanguageGetTextFromID", "LanguageGetTextFromFile",
      "LanguageGetPrefixFromFile", "LanguageGetIDFromFile",     "LanguageSetAnimationFile",
      "LanguageDatabaseAdd",       "PhonemeTableAddAnimation"};
  std::vector<std::string> names;
  // Follows the registration list from its head, so the comparison fails on a changed order as
  // well as on a missing or extra function.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gPhonemesAndLanguage.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ScriptFunctionGroups::gPhonemesAndLanguage.GetTableName(), nullptr);
  // Being listed is not enough: each name must also resolve to a function in the running script
  // state, without a table in front.
  for (const std::string& name : expected) EXPECT_EQ(Eval("type(" + name + ")"), "1:\"function\"") << name;
}

TEST_F(LuaLanguageTest, LangLinesAnswerInTheGameLanguage) {
  AddLandbLine();
  const std::string id = std::to_string(kLine);
  // Ids given as text are read like a number at the start: leading blanks are skipped and trailing
  // letters ignored, so '  2101249xyz' finds the line. Text without digits, a missing id and an
  // unknown id all give an empty string and not nil.
  const struct {
    const char* mpLanguage;
    std::string mCall;
    const char* mpExpected;
  } cases[] = {
      {"english", "LangGetTextFromID('" + id + "', false)", "1:\"[gruff] Halt there.\""},
      {"english", "LangGetTextFromID(" + id + ", false)", "1:\"[gruff] Halt there.\""},
      {"english", "LangGetTextFromID('  " + id + "xyz', true)", "1:\"Halt there.\""},
      {"english", "LangGetTextFromID(" + id + ")", "1:\"Halt there.\""},  // the preference is absent: strip
      {"english", "LangGetPrefixFromID(" + id + ")", "1:\"GUARD\""},
      {"french", "LangGetTextFromID(" + id + ", false)", "1:\"[bourru] Halte-la.\""},
      {"french", "LangGetPrefixFromID('" + id + "')", "1:\"GARDE\""},
      {"english", "LangGetTextFromID(" + std::to_string(kLine + 1) + ")", "1:\"\""},
      {"english", "LangGetTextFromID('line')", "1:\"\""},
      {"english", "LangGetPrefixFromID()", "1:\"\""},
  };
  for (const auto& test : cases) {
    // Written before each call: the language is read from the preferences when the function runs,
    // so one loaded line answers in either language.
    scenetest::SetKey<String>(mPrefs, "Game Language", String(test.mpLanguage));
    EXPECT_EQ(Eval(test.mCall), test.mpExpected) << test.mpLanguage << ": " << test.mCall;
  }
  // With no second argument the preference decides, and an absent one means strip. Storing false
  // is what keeps the bracketed note.
  scenetest::SetKey<bool>(mPrefs, "Strip director's comments", false);
  EXPECT_EQ(Eval("LangGetTextFromID(" + id + ")"), "1:\"[gruff] Halt there.\"") << "the preference decides";
}

TEST_F(LuaLanguageTest, LangCurrentLanguageIsThePreferenceLowerCased) {
  EXPECT_EQ(Eval("LangGetCurLanguage()"), "1:\"english\"");
  // Without a patch set of that name, the language falls back to english.
  scenetest::SetKey<String>(mPrefs, "Game Language", String("german"));
  // The preference holds german at this point, so the english read back next was written by this
  // call and is not left over from setup.
  EXPECT_EQ(Eval("LangSetCurLanguage('French')"), "0:");
  EXPECT_EQ(Eval("LangGetCurLanguage()"), "1:\"english\"");
  // With no preferences at all the answer is an empty string, not nil and not the default
  // language.
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  EXPECT_EQ(Eval("LangGetCurLanguage()"), "1:\"\"");
}

TEST_F(LuaLanguageTest, LangAdvanceCurrentLineSkipsTheShortestOrTheInstancesLine) {
  // The longer line belongs to dialog instance 4 and the shorter to none, so choosing by length
  // and choosing by instance give different lines.
  Subtitle& longer = Showing(6.0f, 4);
  Subtitle& shorter = Showing(2.0f);
  for (const char* call : {"LangAdvanceCurrentLine()", "LangAdvanceCurrentLine(-1)"}) {
    // Both marks are cleared before each call, so neither can be left over from the one before.
    shorter.mbAdvanceToEnd = longer.mbAdvanceToEnd = false;
    EXPECT_EQ(Eval(call), "0:");
    EXPECT_TRUE(shorter.mbAdvanceToEnd) << call;
    EXPECT_FALSE(longer.mbAdvanceToEnd) << call;
  }
  shorter.mbAdvanceToEnd = false;
  EXPECT_EQ(Eval("LangAdvanceCurrentLine(4)"), "0:");
  EXPECT_TRUE(longer.mbAdvanceToEnd) << "the line of dialog instance 4";
  EXPECT_FALSE(shorter.mbAdvanceToEnd);
  longer.mbAdvanceToEnd = false;
  // An instance without a line skips nothing; the call does not fall back to the shortest line.
  EXPECT_EQ(Eval("LangAdvanceCurrentLine(5)"), "0:");
  EXPECT_FALSE(longer.mbAdvanceToEnd || shorter.mbAdvanceToEnd) << "no line of instance 5";
}

TEST_F(LuaLanguageTest, LanguageFunctionsReadTheGameDatabase) {
  PutGameDatabase();
  // Asked before a database is chosen: the database is nil, but its language is an empty string.
  EXPECT_EQ(Eval("LanguageGetDatabase()"), "1:nil");
  EXPECT_EQ(Eval("LanguageGetCurLanguage()"), "1:\"\"");
  EXPECT_EQ(Eval("LanguageSetDatabase('English')"), "0:");
  String stored;
  ASSERT_TRUE(mPrefs.Get()->GetKeyValue<String>(Symbol("Game Language Database"), &stored, 1));
  // The name was given without an extension and is stored with it; LanguageGetCurLanguage takes it
  // off again.
  EXPECT_STREQ(stored.c_str(), "English.langdb");
  ASSERT_NE(LanguageDatabase::GetGameLangDB().Get(), nullptr);
  EXPECT_EQ(Eval("LanguageGetCurLanguage()"), "1:\"English\"");
  EXPECT_EQ(Eval("type(LanguageGetDatabase())"), "1:\"table\"");

  // A database may be named with or without its extension. A file name finds its line by voice
  // file first seen here in guard_hail.wav, or by the number it starts with, as in 8.anm. The far
  // id works as text but not as a number, because 16777217 reaches the function as 16777216, which
  // no line has. Unknown names give an empty value of the usual kind: "", 0, false or nil.
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"LanguageGetTextFromID('English', 7, false)", "1:\"[loud] Who goes there?\""},
      {"LanguageGetTextFromID('English.langdb', 7)", "1:\"Who goes there?\""},
      {"LanguageGetTextFromID('English', 9)", "1:\"\""},
      {"LanguageGetTextFromID('Nowhere', 7)", "1:\"\""},
      {"LanguageGetTextFromFile('English', 'guard_hail.wav')", "1:\"[loud] Who goes there?\""},
      {"LanguageGetPrefixFromFile('English', '8.anm')", "1:\"KEEPER\""},
      {"LanguageGetIDFromFile('English', 'guard_hail.wav')", "1:7"},
      {"LanguageGetIDFromFile('English', '8')", "1:8"},
      {"LanguageGetIDFromFile('English', 'unknown.wav')", "1:0"},
      // An id a script number cannot hold comes back as its decimal text,
      // which the functions taking an id read exactly.
      {"LanguageGetIDFromFile('English', 'guard_halt.wav')", "1:\"16777217\""},
      {"LanguageGetTextFromID('English', LanguageGetIDFromFile('English', 'guard_halt.wav'))", "1:\"Halt!\""},
      {"LanguageGetTextFromID('English', 16777217)", "1:\"\""},
      {"LanguageGetTextFromID('English', ' 8 ')", "1:\"Move along.\""},
      {"LanguageGetRecordLipSyncIgnoreText('English', 8)", "1:true"},
      {"LanguageGetRecordLipSyncIgnoreText('English', 7)", "1:false"},
      {"LanguageGetRecordLipSyncIgnoreText('English', 9)", "1:false"},
      {"type(LanguageGetResource('English', 7))", "1:\"table\""},
      {"LanguageGetResource('English', 9)", "1:nil"},
      {"LanguageGetResource()", "1:nil"},
      {"LanguageDatabaseAdd('English', 'New line.', 'new.anm', 'new.wav')", "0:"},
  };
  // The rows share one loaded database, so the LanguageDatabaseAdd row has to come before the
  // count of lines at the end.
  for (const auto& test : cases) EXPECT_EQ(Eval(test.mpCall), test.mpExpected) << test.mpCall;

  EXPECT_EQ(Eval("LanguageSetAnimationFile('English', 7, 'hail_mouth')"), "0:");
  LanguageDatabase* database = LanguageDatabase::GetGameLangDB().Get();
  // Fetched from the database itself, so the checks see the stored line and not something made for
  // the script.
  Ptr<LanguageResource> seven = database->GetLanguageResource(7);
  ASSERT_TRUE(seven);
  EXPECT_EQ(seven->mhAnimation.GetObjectName(), Symbol("hail_mouth")) << "no extension is added";
  EXPECT_TRUE(seven->IsModified());
  EXPECT_EQ(database->mLanguageResources.size(), 3u) << "adding a line makes none";
}

// A script keeps a line's table while the game's database changes and a
// flush frees the old one: the table no longer reaches the line.
TEST_F(LuaLanguageTest, ALineTableOutlivesItsDatabase) {
  PutGameDatabase();
  LanguageDatabase french;
  // Both databases use id 7, so an answer from the wrong one would show in the text instead of
  // failing quietly.
  french.mName = "French.langdb";
  langdbtest::AddLine(french, langdbtest::Line(7, "GARDE", "Qui va la ?"));
  mpFolder->Put("French.langdb", langdbtest::DatabaseFile(french));
  ScriptManager::DoString(String("LanguageSetDatabase('English') Line = LanguageGetResource('English', 7)"));
  // Kept to ask later whether the old database is still loaded. The check after the flush shows
  // that neither this handle nor the script's table holds it in memory.
  const Handle<LanguageDatabase> english = LanguageDatabase::GetGameLangDB();
  ASSERT_EQ(Eval("type(Line)"), "1:\"table\"");
  // The switch has to come before the flush, as the old database is then no longer the game's and
  // can be freed.
  ScriptManager::DoString(String("LanguageSetDatabase('French')"));
  Cache().FlushAll();
  ASSERT_FALSE(english.IsLoadedFlag()) << "the old database was freed";
  // The quotes are doubled because the text returned by tostring has its own pair inside the pair
  // that marks a string.
  EXPECT_EQ(Eval("tostring(Line)"), "1:\"\"unknown script object\"\"");
  ScriptManager::CollectGarbage(1);
  EXPECT_EQ(Eval("type(LanguageGetResource('French', 7))"), "1:\"table\"");
}

// Under the address sanitizer: a subtitle shows a line of the game's
// database when the database changes and a flush frees the old one. The
// subtitle reads its line again by name, from the game's database of the
// moment, until its controller ends it.
TEST_F(LuaLanguageTest, ASubtitleReadsItsLineAgainAfterItsDatabaseIsFreed) {
  PutGameDatabase();
  LanguageDatabase french;
  french.mName = "French.langdb";
  langdbtest::AddLine(french, langdbtest::Line(7, "GARDE", "Qui va la ?"));
  mpFolder->Put("French.langdb", langdbtest::DatabaseFile(french));
  LanguageDatabase::SetGameLangDB(String("English.langdb"));
  const Handle<LanguageDatabase> english = LanguageDatabase::GetGameLangDB();
  Ptr<PC> controller(new PC());
  controller->SetLength(2.0f);
  mControllers.push_back(controller);
  mSubtitles.push_back(std::make_unique<Subtitle>());
  Subtitle& subtitle = *mSubtitles.back();
  // The subtitle gets a handle that knows the line by name, 7.langres, and that name fits a line
  // in either database.
  subtitle.DisplayLanguageResource(controller, Handle<LanguageResource>(ResourceAddress(Symbol("7.langres"))));
  EXPECT_STREQ(subtitle.GetLineText().c_str(), "[loud] Who goes there?");

  LanguageDatabase::SetGameLangDB(String("French.langdb"));
  Cache().FlushAll();
  ASSERT_FALSE(english.IsLoadedFlag());
  // Nothing was shown again in between: the same subtitle now gives the French text and prefix,
  // because its line is looked up anew after the flush.
  EXPECT_STREQ(subtitle.GetLineText().c_str(), "Qui va la ?");
  EXPECT_STREQ(subtitle.GetLinePrefix().c_str(), "GARDE");
  controller->End();
  EXPECT_FALSE(subtitle.GetController()) << "the controller's end ended the display";
}

TEST_F(LuaLanguageTest, PhonemeTableAddAnimationStoresAnimationsAndChoresOnly) {
  auto* table = new PhonemeTable();
  // The objects go into the cache under their file names, so the script calls can find them
  // without any file.
  Cache().AddObject(ResourceAddress(Symbol("mouth.ptable")), table, GetTypeDescription<PhonemeTable>());
  Cache().AddObject(ResourceAddress(Symbol("open.anm")), new Animation(), GetTypeDescription<Animation>());
  Cache().AddObject(ResourceAddress(Symbol("smile.chore")), new Chore(), GetTypeDescription<Chore>());
  Cache().AddObject(ResourceAddress(Symbol("words.langdb")), new LanguageDatabase(),
                    GetTypeDescription<LanguageDatabase>());

  // The table is named without its extension. In the fourth call no table has the given name, and
  // the function returns quietly without a result.
  EXPECT_EQ(Eval("PhonemeTableAddAnimation('mouth', 'AI', 'open.anm')"), "0:");
  EXPECT_EQ(Eval("PhonemeTableAddAnimation('mouth', 'E', 'smile.chore')"), "0:");
  EXPECT_EQ(Eval("PhonemeTableAddAnimation('mouth', 'O', 'words.langdb')"), "0:");
  EXPECT_EQ(Eval("PhonemeTableAddAnimation('nothing', 'U', 'open.anm')"), "0:");
  const PhonemeTable::PhonemeEntry* ai = table->FindEntry(Symbol("AI"));
  ASSERT_NE(ai, nullptr);
  // One function fills two places: an animation is stored in mhAnim and a chore in mhChore, chosen
  // by the type of the object found.
  EXPECT_EQ(ai->mAnimation.mhAnim.GetObjectName(), Symbol("open.anm"));
  const PhonemeTable::PhonemeEntry* e = table->FindEntry(Symbol("E"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->mAnimation.mhChore.GetObjectName(), Symbol("smile.chore"));
  const PhonemeTable::PhonemeEntry* o = table->FindEntry(Symbol("O"));
  // Whether an entry is made for a refused type is left open; if there is one, both of its handles
  // must be empty.
  if (o) {
    EXPECT_EQ(o->mAnimation.mhAnim.GetObjectName(), Symbol()) << "another type is ignored";
    EXPECT_EQ(o->mAnimation.mhChore.GetObjectName(), Symbol()) << "another type is ignored";
  }
}

}  // namespace lualangtest
