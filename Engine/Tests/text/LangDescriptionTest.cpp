// The line writer's reader and builder: the model it makes of a description
// and the lines it refuses by number; the databases it makes, as the engine
// reads them (file names, line handles, local entries, byte-exact stored
// form); the phoneme keys and the lip-sync animation made from a spoken
// line's phonemes; the voice's WAV header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LangDescription.h"
#include "LangDescriptionBuild.h"
#include "animation/playback/Animation.h"
#include "dialog/dlg/Dlg.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageDB.h"
#include "text/language/LocalizeInfo.h"

namespace langbuildtest {
namespace {

using namespace LangDescription;

const char* const kTwoLanguages =
    "# the gate\n"
    "database: Gate.dlog\n"
    "id: 3\n"
    "project: 2\n"
    "speed: 160\n"
    "language: english en\n"
    "language: French fr   # a comment after a value\n"
    "\n"
    "line: 7 english\n"
    "speaker: Guard\n"
    "text: Halt: who goes there?\n"
    "line: 0x2005 french\n"
    "text: Halte ! Qui va là ?\n"
    "line: 9 english\n"
    "speaker:\n"
    "text:   Go on.  \n";

// The ASSERTs on the sizes come before the indexing, because a short vector would otherwise be
// read past its end.
TEST(LangDescriptionParse, ReadsTheHeaderAndEveryLocalisedLine) {
  Description model;
  std::string error;
  ASSERT_TRUE(Parse(kTwoLanguages, model, error)) << error;
  EXPECT_EQ(model.mDatabase, "Gate.dlog");
  EXPECT_EQ(model.mDatabaseID, 3);
  EXPECT_EQ(model.mProjectID, 2u);
  EXPECT_EQ(model.mSpeed, 160);
  ASSERT_EQ(model.mLanguages.size(), 2u);
  EXPECT_EQ(model.mLanguages[1].mName, "french") << "language names are lower-cased";
  EXPECT_EQ(model.mLanguages[1].mVoice, "fr");
  ASSERT_EQ(model.mLines.size(), 3u);
  EXPECT_EQ(model.mLines[0].mText, "Halt: who goes there?") << "a colon inside the value stays";
  EXPECT_EQ(model.mLines[1].mID, 0x2005u);
  EXPECT_EQ(model.mLines[1].mText, "Halte ! Qui va là ?");
  EXPECT_EQ(model.mLines[1].mSpeaker, "") << "no speaker: no prefix";
  EXPECT_EQ(model.mLines[2].mText, "Go on.") << "blanks around a value are dropped";
  // mLine is the position of the "line:" statement that opened the entry, not of its text, which
  // stands at 16.
  EXPECT_EQ(model.mLines[2].mLine, 14);
}

TEST(LangDescriptionParse, RefusesBadStatementsByTheirNumber) {
  const std::string header = "database: a.dlog\nlanguage: english en\n";
  struct Case {
    std::string text;
    const char* error;
  };
  // The number is where the fault lies, not where it is noticed: a line without text is reported
  // at its own "line:" statement (3), even when the next "line:" or the end of the input reveals
  // it. The numeric cases sit just outside a limit, such as 512 for 0 to 511, and 4294967296,
  // which is one more than 32 bits hold. "English" counts as a repeat of "english" because names
  // are compared in lower case.
  const Case cases[] = {
      {"", "line 0: no database statement"},
      {"language: english en\n", "line 1: the description starts with \"database:\""},
      {"database: a.dlog\n", "line 1: no language"},
      {"database: a.dlog\ndatabase: b.dlog\n", "line 2: a second database"},
      {"database: a.dlog\nline: 1 english\n", "line 2: no language before the first line"},
      {header + "language: klingon kl\n", "line 3: unknown language klingon"},
      {header + "language: English en\n", "line 3: language english given twice"},
      {header + "language: french\n", "line 3: language needs a language name and a voice"},
      {header + "id: 512\n", "line 3: id is a number from 0 to 511"},
      {header + "project: -1\n", "line 3: project is a number from 0 to 2047"},
      {header + "speed: 20\n", "line 3: speed is a number of words per minute from 80 to 450"},
      {header + "mood: calm\n", "line 3: unknown key \"mood\""},
      {header + "just words\n", "line 3: expected \"key: value\""},
      {header + "text: hello\n", "line 3: text outside a line"},
      {header + "line: 0 english\n", "line 3: bad line id 0"},
      {header + "line: 4294967296 english\n", "line 3: bad line id 4294967296"},
      {header + "line: 5 french\n", "line 3: language french is not in the header"},
      {header + "line: 5\n", "line 3: line needs a line id and a language"},
      {header + "line: 5 english\ntext: a\nline: 5 English\n", "line 5: line 5 in english given twice"},
      {header + "line: 5 english\ntext: a\ntext: b\n", "line 5: text given twice in one line"},
      {header + "line: 5 english\ntext:\n", "line 4: empty text"},
      {header + "line: 5 english\nspeaker: Guard\nline: 6 english\ntext: a\n", "line 3: line 5 in english has no text"},
      {header + "line: 5 english\ntext: a\nid: 2\n", "line 5: id belongs in the header, before the first line"},
      {header + "line: 5 english\nspeaker: A\n", "line 3: line 5 in english has no text"},
  };
  for (const Case& c : cases) {
    Description model;
    std::string error;
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the streamed
    // text tells which case it was.
    EXPECT_FALSE(Parse(c.text, model, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A name is built from the database name in lower case without its extension, then the line id or
// the language or both, joined by underscores. "Gate.dlog", 7 and "French" give
// "gate_7_french.wav".
TEST(LangDescriptionNames, AreTheOnesTheEngineLooksFor) {
  // The per-language database a dialog that keeps its lines per language reads.
  EXPECT_EQ(DatabaseFileName("Gate.dlog", "french"), "gate_french.landb");
  // Compares with the engine's own function as well as with a literal, so a change to the naming
  // on either side shows up here.
  EXPECT_EQ(DatabaseFileName("Gate.dlog", "french"),
            std::string(Dlg::MakeLanguageDatabaseName(String("Gate.dlog"), String("french")).c_str()));
  EXPECT_EQ(DatabaseFileName("Gate.dlog", "simple chinese"), "gate_simple chinese.landb");
  EXPECT_EQ(LineResourceName("Gate.dlog", 7), "gate_7.lang");
  EXPECT_EQ(VoiceFileName("Gate.dlog", 7, "French"), "gate_7_french.wav");
  EXPECT_EQ(PhonemeFileName("Gate.dlog", 7, "french"), "gate_7_french.anm");
}

// In a language statement the last word is the voice and everything before it is the name; in a
// line statement everything after the id is the name. The two blanks in "Simple  Chinese" shrink
// to one, which is what lets the line's "simple chinese" match the header.
TEST(LangDescriptionParse, LanguageNamesMayHaveBlanks) {
  Description model;
  std::string error;
  ASSERT_TRUE(Parse("database: a.dlog\nlanguage: Simple  Chinese zh\nline: 3 simple chinese\ntext: ni hao\n", model,
                    error))
      << error;
  EXPECT_EQ(model.mLanguages[0].mName, "simple chinese");
  EXPECT_EQ(model.mLanguages[0].mVoice, "zh");
  EXPECT_EQ(model.mLines[0].mLanguage, "simple chinese");
}

// Databases, handles and animations need the types, the handle table and
// the object cache.
class LangDescriptionBuildTest : public testing::Test {
 protected:
  // Runs before each test, so each one starts with a new handle table and object cache. If the
  // parse fails, the ASSERT ends SetUp and the test body is skipped, but TearDown still runs.
  void SetUp() override {
    RegisterEngineTypes();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    std::string error;
    ASSERT_TRUE(Parse(kTwoLanguages, mModel, error)) << error;
  }
  // Takes things down in the reverse order of SetUp: the cache first, while the handle table still
  // exists, and the resource locations last.
  void TearDown() override {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
  }

  // The parsed kTwoLanguages, filled anew for each test.
  Description mModel;
};

TEST_F(LangDescriptionBuildTest, EachLanguagesDatabaseHoldsItsLinesTaggedWithTheLanguage) {
  LanguageDB english;
  std::string error;
  ASSERT_TRUE(BuildDatabase(mModel, "english", english, error)) << error;
  EXPECT_EQ(english.miUniqueID, 3);
  EXPECT_EQ(english.mProjectID, 2u);
  EXPECT_EQ(english.miNextUniqueID, 10) << "after the highest line number";
  ASSERT_EQ(english.mLanguageResources.size(), 2u);
  const LanguageRes& line = english.mLanguageResources.at(7);
  EXPECT_EQ(line.mID, 7u);
  EXPECT_EQ(line.mResName, Symbol("gate_7.lang"));
  EXPECT_TRUE(line.mFlags.Test(LanguageRes::eFlag_IsVoiced));
  // The engine takes the line's own voice and animation, not the names it
  // would derive from the id.
  EXPECT_EQ(line.GetVoiceHandle(false).GetObjectName(), Symbol("gate_7_english.wav"));
  EXPECT_EQ(line.GetAnimationHandle().GetObjectName(), Symbol("gate_7_english.anm"));
  // One local entry per line, since the database is built for a single language.
  ASSERT_EQ(line.mLocalData.GetSize(), 1);
  EXPECT_STREQ(line.mLocalData[0].mPrefix.c_str(), "Guard");
  EXPECT_STREQ(line.mLocalData[0].mText.c_str(), "Halt: who goes there?");
  // The flags word holds the language number, the same 1 that SetLanguage is given below; French
  // is 3.
  EXPECT_EQ(line.mLocalData[0].mLocalInfo.mFlags.mFlags, 1u) << "english, no flags";
  // The engine picks the entry by the language it is asked for.
  LocalizeInfo inEnglish;
  inEnglish.SetLanguage(1);
  EXPECT_STREQ(line.GetText(inEnglish, true).c_str(), "Halt: who goes there?");
  EXPECT_STREQ(line.GetPrefix(inEnglish, true).c_str(), "Guard");

  LanguageDB french;
  ASSERT_TRUE(BuildDatabase(mModel, "french", french, error)) << error;
  ASSERT_EQ(french.mLanguageResources.size(), 1u);
  const LanguageRes& halte = french.mLanguageResources.at(0x2005);
  EXPECT_EQ(halte.mLocalData[0].mLocalInfo.mFlags.mFlags, 3u) << "french";
  LocalizeInfo inFrench;
  inFrench.SetLanguage(3);
  EXPECT_STREQ(halte.GetText(inFrench, true).c_str(), "Halte ! Qui va là ?");
  // A language without an entry gives an empty text and does not fall back to the French one.
  EXPECT_STREQ(halte.GetText(inEnglish, true).c_str(), "") << "no English entry in the French database";
  // 0x2005 is 0x2000 plus 5, and only the 5 counts towards the next number, so the result is 6 and
  // not 0x2006.
  EXPECT_EQ(french.miNextUniqueID, 6) << "the line number field of 0x2005";

  LanguageDB german;
  EXPECT_FALSE(BuildDatabase(mModel, "german", german, error));
  EXPECT_EQ(error, "language german is not in the description");
}

// Writes, reads and writes again; equal bytes show that reading restored everything the writer
// stores.
TEST_F(LangDescriptionBuildTest, ADatabaseReadsBackAndWritesTheSameBytes) {
  LanguageDB built;
  std::string error;
  ASSERT_TRUE(BuildDatabase(mModel, "english", built, error)) << error;
  const typetest::Bytes first = typetest::StreamBytes(typetest::WriteBinary(built));
  ASSERT_FALSE(first.empty());
  LanguageDB read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(built), read), 1);
  EXPECT_EQ(read.mLanguageResources.size(), 2u);
  EXPECT_STREQ(read.mLanguageResources.at(9).mLocalData[0].mText.c_str(), "Go on.");
  EXPECT_EQ(read.mLanguageResources.at(9).mhVoiceData.GetObjectName(), Symbol("gate_9_english.wav"));
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(read)), first);
}

TEST(LangPhonemes, MouthShapesOfTheSynthesisersPhonemes) {
  // Diphthongs go by their first sound: "aI" is AA although "I" alone is EE, and "e@" is EE
  // although "@" alone is AA. Sounds without a mouth shape, pauses and the empty string give an
  // empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"a", "AA"}, {"aI", "AA"}, {"0", "AA"}, {"oU", "AA"}, {"u:", "AA"}, {"@", "AA"}, {"3:", "AA"},
      {"i", "EE"}, {"I", "EE"},  {"e@", "EE"}, {"E~", "EE"}, {"y", "EE"},  {"j", "EE"},
      {"m", "MM"}, {"b", "MM"},  {"p", "MM"},
      {"t", ""},   {"h", ""},    {"_", ""},   {"_:", ""},   {"", ""},    {"D", ""},
  };
  for (const auto& [phoneme, shape] : cases) EXPECT_EQ(MouthShapeOf(phoneme), shape) << phoneme;
}

TEST(LangPhonemes, KeysFollowThePhonemesSpansInSampleOrder) {
  // 1000 samples a second: "m" 0-200, "t" 200-300 (no shape), "a" 300-700,
  // "i" 700 to the end at 1000; "e" after the end is dropped. Given out of
  // order, as a caller might gather them.
  const std::vector<SpokenPhoneme> spoken = {{"a", 300}, {"m", 0}, {"t", 200}, {"e", 1200}, {"i", 700}};
  // The second argument is the sample at which the last span ends, the third the samples per
  // second. A phoneme without a shape makes no key but still ends the one before it: "t" stops "m"
  // at 200, so that span is 0.2 s and not 0.3 s.
  const auto keys = MakePhonemeKeys(spoken, 1000, 1000);
  ASSERT_EQ(keys.size(), 3u);
  const struct {
    float time;
    const char* shape;
    float span;
  } expected[] = {{0.0f, "MM", 0.2f}, {0.3f, "AA", 0.4f}, {0.7f, "EE", 0.3f}};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_FLOAT_EQ(keys[i].first, expected[i].time) << i;
    EXPECT_EQ(keys[i].second.mPhoneme, Symbol(expected[i].shape)) << i;
    // The three parts add up to the whole span. For "a", 0.4 s splits into 0.12 in, 0.16 held and
    // 0.12 out, so the key ends at 0.7 just as "i" begins.
    EXPECT_FLOAT_EQ(keys[i].second.mFadeInTime, 0.3f * expected[i].span) << i;
    EXPECT_FLOAT_EQ(keys[i].second.mHoldTime, 0.4f * expected[i].span) << i;
    EXPECT_FLOAT_EQ(keys[i].second.mFadeOutTime, 0.3f * expected[i].span) << i;
    EXPECT_FLOAT_EQ(keys[i].second.mTargetContribution, 1.0f) << i;
  }
  EXPECT_TRUE(MakePhonemeKeys(spoken, 1000, 0).empty()) << "no rate, no time";
}

TEST_F(LangDescriptionBuildTest, TheLipSyncAnimationHoldsThePhonemeTrackAsTheLipSyncReadsIt) {
  // "h" has no shape, so the first key starts at 0.1 s. "a" lasts from 100 to 600, a span of 0.5
  // s, of which 0.4 is the hold time of 0.2 checked below.
  const std::vector<SpokenPhoneme> spoken = {{"h", 0}, {"a", 100}, {"m", 600}};
  Animation built;
  ASSERT_TRUE(BuildPhonemeAnimation(MakePhonemeKeys(spoken, 1000, 1000), 1.0f, "gate_7_english.anm", built));
  Animation read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(built), read), 1);
  EXPECT_EQ(read.mName, Symbol("gate_7_english.anm"));
  EXPECT_FLOAT_EQ(read.mLength, 1.0f);
  // The checks use the animation read back, not the built one, so the track must be found by name
  // and value type after storage.
  AnimationValueInterfaceBase* track = read.FindValue(Symbol("Phoneme"), GetTypeDescription<PhonemeKey>());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetValueType(), GetTypeDescription<PhonemeKey>());
  DCArray<float> times;
  DCArray<PhonemeKey> keys;
  ASSERT_EQ(track->GetKeys(&times, nullptr, &keys), 2);
  EXPECT_FLOAT_EQ(times[0], 0.1f);
  EXPECT_EQ(keys[0].mPhoneme, Symbol("AA"));
  EXPECT_FLOAT_EQ(keys[0].mHoldTime, 0.2f);
  EXPECT_FLOAT_EQ(times[1], 0.6f);
  EXPECT_EQ(keys[1].mPhoneme, Symbol("MM"));
}

TEST(LangVoiceFile, IsA16BitMonoWaveOfTheSamples) {
  const std::vector<uint8_t> wav = WavBytes({1, -2, 0x7FFF}, 22050);
  // Checked first because the lambdas below index without a bounds check: 44 header bytes, then
  // three samples of two bytes.
  ASSERT_EQ(wav.size(), 44u + 6u);
  // Puts the bytes together by hand, lowest first, so the result does not depend on the machine's
  // byte order. The casts keep the shift by 24 out of signed int.
  auto u32 = [&](size_t at) {
    return uint32_t(wav[at]) | uint32_t(wav[at + 1]) << 8 | uint32_t(wav[at + 2]) << 16 | uint32_t(wav[at + 3]) << 24;
  };
  auto u16 = [&](size_t at) { return uint32_t(wav[at]) | uint32_t(wav[at + 1]) << 8; };
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own 8-byte chunk header: 50 - 8 = 42.
  EXPECT_EQ(u32(4), 42u);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u16(20), 1u) << "PCM";
  EXPECT_EQ(u16(22), 1u) << "mono";
  EXPECT_EQ(u32(24), 22050u);
  // Bytes per second: 22050 samples of 2 bytes on one channel.
  EXPECT_EQ(u32(28), 44100u);
  EXPECT_EQ(u16(32), 2u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
  EXPECT_EQ(u32(40), 6u);
  EXPECT_EQ(u16(44), 1u);
  // -2 as a 16-bit two's complement value, stored as FE FF.
  EXPECT_EQ(u16(46), 0xFFFEu);
  EXPECT_EQ(u16(48), 0x7FFFu);
}

}  // namespace
}  // namespace langbuildtest
