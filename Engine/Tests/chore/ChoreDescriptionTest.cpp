// The chore description reader behind chorebuild: a full description makes
// the chore it says, and bad lines are refused by number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChoreDescription.h"
#include "ChoreTestSupport.h"
#include "animation/values/KeyframedValue.h"
#include "core/PhonemeKey.h"
#include "text/language/LanguageRes.h"

using namespace choretest;

namespace {

// Adds nothing to ChoreWorld. Its name groups these tests, and gtest builds a new fixture object
// for each one.
class ChoreDescriptionTest : public ChoreWorld {};

// Order in the text carries meaning: a track belongs to the agent described last before it, and
// curves, keys, blocks, groups and remaps belong to the last track. Guard can attach to Cat
// although Cat is described only at the end.
TEST_F(ChoreDescriptionTest, ADescriptionMakesItsAgentsTracksAndKeys) {
  const char* text = R"(# a patrol
chore patrol.chore
renderdelay 2
agent Guard flags 4
attach Cat node head pos 0,1,0 keepworld false
track Guard agent priority 5
curve contribution 0=1 2=0.5
property Lantern_Glow float 0=0 1=1 2=0
mover 0=0,0,0,1|0,0,0 2=0,0,0,1|0,0,2
relative 0=0,0,0,1|0,0,0.8
phoneme 0=Neutral,0,0,0,1 0.5=AA,0.1,0.2,0.1,0.9
bone neck 0=0,0,0,1|0,0,0
track inner.chore chore length 1.5
block 0.5 2 loop scale 2
group Face 0.5
remap Guard Extra
agent Cat
)";
  Chore chore;
  std::string fileName, error;
  ASSERT_TRUE(ChoreDescription::Parse(text, chore, fileName, error)) << error;
  EXPECT_EQ(fileName, "patrol.chore");
  EXPECT_EQ(chore.mRenderDelay, 2);
  // The text has no length statement. The latest keys lie at 2 and the block runs from 0.5 to 2,
  // so the length is 2; the inner track's own length of 1.5 does not shorten it.
  EXPECT_EQ(chore.mLength, 2.0f);  // fitted to the last key and block
  ASSERT_EQ(chore.GetNumAgents(), 2);
  const ChoreAgent* guard = chore.GetAgent(0);
  EXPECT_EQ(guard->mFlags.mFlags, 4u);
  EXPECT_TRUE(guard->mAttachment.mbDoAttach);
  EXPECT_EQ(guard->mAttachment.mAttachToNode, String("head"));
  EXPECT_FALSE(guard->mAttachment.mbAttachPreserveWorldPos);
  EXPECT_EQ(guard->mAttachment.mAttachPos.y, 1.0f);
  // Both track lines come before "agent Cat", so both belong to Guard. The count is asserted
  // because resources 0 and 1 are read below.
  ASSERT_EQ(guard->GetNumResources(), 2);

  const ChoreResource* own = chore.GetResource(0);
  EXPECT_TRUE(own->mbIsAgentResource);
  EXPECT_EQ(own->mPriority, 5);
  // Each value is looked up by name and kind together. The mover and relative statements name no
  // value themselves: their keys are stored as "absoluteNode" and "relativeNode", both of kind 4.
  const struct {
    const char* mpName;
    int32_t mKind;
  } values[] = {{"contribution", 2}, {"Lantern_Glow", 5}, {"absoluteNode", 4},
                {"relativeNode", 4}, {"Phoneme", 5},      {"neck", 3}};
  for (const auto& v : values) EXPECT_NE(own->FindControlValue(Symbol(v.mpName), v.mKind), nullptr) << v.mpName;
  // Phoneme keys read their commas as the key's own separators.
  auto* phonemes = dynamic_cast<KeyframedValue<PhonemeKey>*>(
      static_cast<AnimatedValueInterface<PhonemeKey>*>(own->FindControlValue(Symbol("Phoneme"), 5)));
  // The dynamic_cast gives null if the value is not a keyframed one, and the key checks below
  // dereference it.
  ASSERT_NE(phonemes, nullptr);
  ASSERT_EQ(phonemes->GetNumKeys(), 2);
  // The second key, 0.5=AA,0.1,0.2,0.1,0.9, becomes the symbol AA followed by four floats in the
  // order written.
  EXPECT_TRUE(phonemes->mSamples[1].mValue.IsEquivalent(PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.1f, 0.9f)));

  const ChoreResource* inner = chore.GetResource(1);
  EXPECT_EQ(inner->mhObject.GetTypeDescription(), GetTypeDescription<Chore>());
  EXPECT_EQ(inner->mResLength, 1.5f);
  ASSERT_EQ(inner->mBlocks.GetSize(), 1);
  EXPECT_TRUE(inner->mBlocks[0].mbLoopingBlock);
  EXPECT_EQ(inner->mBlocks[0].mScale, 2.0f);
  // The remap is not a field of the track but a map among its resource properties, under this
  // exact key. The const_cast is there because inner points to const.
  auto* remap = const_cast<ChoreResource*>(inner)->mResourceProperties.GetKeyValuePtr<Map<String, String>>(
      Symbol("Chore- Agent Name Remap"), false);
  ASSERT_NE(remap, nullptr);
  EXPECT_EQ((*remap)[String("Guard")], String("Extra"));

  // The chore goes through the stored form unchanged.
  Chore read;
  ASSERT_EQ(ReadChore(WriteChore(chore), read).mAnswer, 1);
  // Comparing the bytes of a second write covers whatever the stored form holds without listing
  // fields: a value lost or altered in reading would change them.
  EXPECT_EQ(BytesOf(WriteChore(read)), BytesOf(WriteChore(chore)));
}

// A spoken line is a track named by the line's resource name.
TEST_F(ChoreDescriptionTest, ALangTrackNamesALineByItsResourceName) {
  Chore chore;
  std::string fileName, error;
  ASSERT_TRUE(ChoreDescription::Parse("chore line.chore\nagent guard\ntrack guard_101.lang lang length 2\n", chore,
                                      fileName, error))
      << error;
  const ChoreResource* line = chore.GetResource(0);
  ASSERT_NE(line, nullptr);
  // The word "lang" after the name selects the handle's type, while the name keeps its extension
  // as the object's name.
  EXPECT_EQ(line->mhObject.GetTypeDescription(), GetTypeDescription<LanguageRes>());
  EXPECT_EQ(line->mhObject.GetObjectName(), Symbol("guard_101.lang"));
  EXPECT_EQ(line->mResLength, 2.0f);
  EXPECT_EQ(chore.GetAgent(0)->GetNumResources(), 1);
}

// Each text breaks one rule. Agent names clash even when they differ only in case, as with A and
// a. A text with no chore statement has no line to blame, so its error carries no number.
TEST_F(ChoreDescriptionTest, BadLinesAreRefusedByNumber) {
  struct Case {
    const char* mpText;
    const char* mpError;
  } cases[] = {
      {"agent A\n", "line 1:"},
      {"chore a.chore\ntrack x anm\n", "line 2: a track needs an agent"},
      {"chore a.chore\nagent A\ntrack x wav\n", "line 3: unknown track type"},
      {"chore a.chore\nagent A\ntrack x anm priority high\n", "line 3: bad priority"},
      {"chore a.chore\nagent A\ncurve time 0=1\n", "line 3: curve needs a track"},
      {"chore a.chore\nagent A\ntrack A agent\ncurve time 1=1 0=0\n", "line 4: keys out of time order"},
      {"chore a.chore\nagent A\ntrack A agent\nproperty k Quaternion 0=1\n", "line 4: unknown property type"},
      {"chore a.chore\nagent A\ntrack A agent\nmover 0=1,2\n", "line 4: bad key"},
      {"chore a.chore\nagent A\nagent a\n", "line 3: agent a is already described"},
      {"chore a.chore\nlength -1\n", "line 2: length"},
      {"chore a.chore\nagent A\nattach B keepworld maybe\n", "line 3: bad attach option"},
      {"chore a.chore\nagent A\ntrack A agent\nblock 2 1\n", "line 4: block"},
      {"chore a.chore\nfly away\n", "line 2: unknown statement fly"},
      {"chore a.chore\nagent A\ntrack w.look look\nlook Cat head public\n", "line 4: look <target agent>"},
      {"chore a.chore\nagent A\ntrack A agent\nproperty \"Lantern Glow float 0=1\n", "line 4: a quote is not closed"},
      {"# nothing\n", "no chore statement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpText);
    // A new chore for each case keeps anything a refused text left behind, such as agent A, out of
    // the next one.
    Chore chore;
    std::string fileName, error;
    EXPECT_FALSE(ChoreDescription::Parse(c.mpText, chore, fileName, error));
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(error.rfind(c.mpError, 0), 0u) << error;
  }
}

// Names with blanks come in double quotes; the look-at tracks' files are
// listed for the tool to write beside the chore.
TEST_F(ChoreDescriptionTest, QuotedNamesKeepTheirBlanksAndLookFilesAreListed) {
  const char* text = "chore walk.chore\n"
                     "agent \"Night Guard\"\n"
                     "track \"Night Guard\" agent\n"
                     "property \"Lantern Glow\" float 0=0 1=1\n"
                     "track left.look look\nlook Cat head\n"
                     "track right.look look\nlook Cat head private\n";
  Chore chore;
  std::string fileName, error;
  // Starts with an entry that the text never names, so the comparison at the end also proves that
  // Parse replaces the list instead of adding to it.
  std::vector<std::string> lookFiles = {"stale.look"};
  ASSERT_TRUE(ChoreDescription::Parse(text, chore, fileName, error, &lookFiles)) << error;
  ASSERT_EQ(chore.GetNumAgents(), 1);
  EXPECT_EQ(chore.GetAgent(0)->mAgentName, String("Night Guard"));
  EXPECT_NE(chore.GetResource(0)->FindControlValue(Symbol("Lantern Glow"), 5), nullptr);
  // The files come in the order of their tracks, and the private option makes no difference to the
  // listing.
  EXPECT_EQ(lookFiles, (std::vector<std::string>{"left.look", "right.look"}));
}

}  // namespace
