// Transition maps: their descriptions, the default curve, the stored form
// (duplicates keep the last read) and the per-bone choice of a group's curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "AnimationTestSupport.h"
#include "animation/playback/TransitionMap.h"
#include "chore/Chore.h"
#include "handles/PropertySet.h"
#include "support/TypeTestSupport.h"

using namespace animtest;
using typetest::Bytes;

namespace {

// Checks the map from a bone group's name to a priority and a curve that reshapes a bone's
// contribution. Flat makes curves with a constant answer, so the number that comes out of a remap
// tells which entry was used. The storage test writes one map to bytes, reads them back, then
// alters a key in those bytes to force a duplicate. The choice test gives RemapBoneContribution a
// bone's group weights, and the last test passes handles through a property set.
class TransitionMapTest : public HandleWorld {};

using Entries = Map<String, TransitionMap::TransitionMapInfo>;

// A curve that answers `value` at every input.
TransitionRemapper Flat(float value) {
  TransitionRemapper r;
  // A new remapper already holds the two keys of the default curve. Left in place, they would
  // still shape the answer, so they go before the single key is added.
  r.mRemapKeys.mSamples.ClearElements();
  r.mRemapKeys.AddKey(0.0f, value, eTangentKnot);
  return r;
}

}  // namespace

TEST_F(TransitionMapTest, DescriptionsNameTheMapItsEntryAndTheCurve) {
  using typetest::DescriptionRow;
  // The entry's row names just the curve. The priority is not a described member, which agrees
  // with the storage test, where a priority of 7 comes back as 0.
  const DescriptionRow rows[] = {
      {GetTypeDescription<TransitionMap>(), "TransitionMap", "tmap", 0,
       {{"mTransitionRemappers", 0, "Map<String,TransitionMap::TransitionMapInfo,less<String>>"}}, {}},
      {GetTypeDescription<TransitionMap::TransitionMapInfo>(), "TransitionMap::TransitionMapInfo", nullptr, 0,
       {{"mRemapper", 0, "TransitionRemapper"}}, {}},
      {GetTypeDescription<TransitionRemapper>(), "TransitionRemapper", nullptr, 0,
       {{"mRemapKeys", 0, "KeyframedValue<float>"}}, {74}},
      {GetTypeDescription<Entries>(), "Map<String,TransitionMap::TransitionMapInfo,less<String>>", nullptr, 0x100,
       {{"Baseclass_ContainerInterface", 0x10, "ContainerInterface"}}, {74, 75, 15, 9}},
  };
  for (const DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);
  MetaClassDescription* handle = MetaClassDescription::FindBySymbol(Symbol("Handle<TransitionMap>"));
  ASSERT_NE(handle, nullptr);
  // The mask makes the check ask for both bits together while leaving the other flags free.
  EXPECT_EQ(handle->mFlags & 0x20004u, 0x20004u);
}

TEST_F(TransitionMapTest, ANewEntryHasPriorityZeroAndTheDefaultCurve) {
  TransitionMap map;
  const String key("left arm");
  // A key without a value makes a default entry, so the checks below see what the entry's own
  // construction sets.
  map.mTransitionRemappers.SetElement(0, &key, nullptr, nullptr);
  ASSERT_EQ(map.mTransitionRemappers.size(), 1u);
  TransitionMap::TransitionMapInfo& info = map.mTransitionRemappers[key];
  EXPECT_EQ(info.mPriority, 0);
  const KeyframedValue<float>& curve = info.mRemapper.mRemapKeys;
  EXPECT_EQ(curve.mName, Symbol("transition map"));
  EXPECT_EQ(curve.GetKindByte(), 2);
  ASSERT_EQ(curve.GetNumKeys(), 2);
  EXPECT_EQ(curve.mSamples[0].mTangentMode, eTangentKnot);
  EXPECT_EQ(curve.mSamples[1].mTangentMode, eTangentSmooth);
  // The middle value 0.5625 lies above the 0.5 of a straight line, so it proves that the tangent
  // modes take part. Inputs outside 0 to 1 hold the nearest end: -1 gives 0 and 2 gives 1.
  const struct {
    float mInput, mExpected;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5625f}, {1.0f, 1.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(info.mRemapper.Remap(c.mInput), c.mExpected) << c.mInput;
}

// Reading two entries of one key keeps one entry with the value read last;
// the priority is never stored; a curve read into a new entry replaces its
// default keys rather than adding to them.
TEST_F(TransitionMapTest, StoredEntriesReadBackAndDuplicatesKeepTheLast) {
  TransitionMap source;
  source.mTransitionRemappers[String("grpA")].mRemapper = Flat(0.25f);
  source.mTransitionRemappers[String("grpB")].mRemapper = Flat(0.75f);
  // Set to something other than the default, so that the 0 read back shows it was not stored.
  source.mTransitionRemappers[String("grpB")].mPriority = 7;
  source.mTransitionRemappers[String("grpC")];  // the default curve
  Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(source));
  {
    TransitionMap read;
    // The first read works on its own copy, which leaves the original bytes as written for the
    // altered read below.
    Bytes copy = bytes;
    ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("a.tmap"), copy.data(), copy.size()), read), 1);
    ASSERT_EQ(read.mTransitionRemappers.size(), 3u);
    EXPECT_EQ(read.mTransitionRemappers[String("grpB")].mPriority, 0);
    const KeyframedValue<float>& curve = read.mTransitionRemappers[String("grpC")].mRemapper.mRemapKeys;
    // Two keys and not four: the stored keys took the place of those that the new entry was born
    // with.
    ASSERT_EQ(curve.GetNumKeys(), 2);
    EXPECT_EQ(curve.mSamples[0].mTangentMode, eTangentKnot);
    EXPECT_EQ(curve.mSamples[1].mTangentMode, eTangentSmooth);
    EXPECT_FLOAT_EQ(read.mTransitionRemappers[String("grpC")].mRemapper.Remap(0.5f), 0.5625f);
    EXPECT_FLOAT_EQ(read.mTransitionRemappers[String("grpA")].mRemapper.Remap(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(read.mTransitionRemappers[String("grpB")].mRemapper.Remap(0.5f), 0.75f);
  }
  // Rename the second stored key to the first one's name.
  const char kSecond[] = "grpB";
  // Keys are stored as plain characters, so the name can be found in the bytes. The end pointer
  // leaves out the terminating zero, which need not be in the file.
  auto at = std::search(bytes.begin(), bytes.end(), kSecond, kSecond + 4);
  ASSERT_NE(at, bytes.end());
  // Changing one letter keeps the name's length, so everything stored after it stays where the
  // reader expects it.
  at[3] = 'A';
  TransitionMap read;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("b.tmap"), bytes.data(), bytes.size()), read), 1);
  // Three entries are still stored, but two now share a name, which leaves grpA and grpC.
  ASSERT_EQ(read.mTransitionRemappers.size(), 2u);
  // 0.75 is the curve written under grpB. It was read after grpA's 0.25 and replaced it.
  EXPECT_FLOAT_EQ(read.mTransitionRemappers[String("grpA")].mRemapper.Remap(0.5f), 0.75f);

  TransitionMap empty, emptyRead;
  Bytes none = typetest::StreamBytes(typetest::WriteBinary(empty));
  // A map without entries still reads as a success, not as a failure.
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("c.tmap"), none.data(), none.size()), emptyRead), 1);
  EXPECT_TRUE(emptyRead.mTransitionRemappers.empty());
}

TEST_F(TransitionMapTest, ABoneTakesTheCurveOfItsStrongestGroupEarliestOnATie) {
  struct Case {
    const char* mpWhat;
    int32_t mPriorityA, mPriorityB;
    float mWeightA, mWeightB;  // < 0: not a member
    float mExpected;
  };
  const float kInput = 0.5f;
  // A weight of 0.5 counts and 0.49 does not. In the tie, A wins although the bone's weight in B
  // is greater, so weight decides only whether a group counts. Priority 0 applies, as the last row
  // shows, while -1 does not, and with no group left the input comes back as it went in.
  const Case cases[] = {
      {"tie goes to the earlier key", 1, 1, 0.5f, 0.9f, 0.1f},
      {"higher priority wins", 1, 2, 0.5f, 0.9f, 0.2f},
      {"weight below one half does not count", 1, 2, 0.5f, 0.49f, 0.1f},
      {"in no listed group", 1, 2, -1.0f, -1.0f, kInput},
      {"negative priority never applies", -1, -3, 1.0f, 1.0f, kInput},
      {"only the later group", 0, 0, -1.0f, 0.5f, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    TransitionMap map;
    map.mTransitionRemappers[String("A")] = {c.mPriorityA, Flat(0.1f)};
    map.mTransitionRemappers[String("B")] = {c.mPriorityB, Flat(0.2f)};
    Map<String, float> membership;
    // A negative weight leaves the group out of the map altogether, which is a different case from
    // a stored low weight.
    if (c.mWeightA >= 0.0f) membership[String("A")] = c.mWeightA;
    if (c.mWeightB >= 0.0f) membership[String("B")] = c.mWeightB;
    EXPECT_FLOAT_EQ(map.RemapBoneContribution(membership, kInput), c.mExpected);
  }
  TransitionMap empty;
  Map<String, float> membership;
  membership[String("A")] = 1.0f;
  // Compared exactly, because an empty map must hand the input back without any arithmetic.
  EXPECT_EQ(empty.RemapBoneContribution(membership, 0.3f), 0.3f);
}

TEST_F(TransitionMapTest, AChoreHandleIsNotReadAsATransitionMap) {
  Handle<TransitionMap> named(ResourceAddress(Symbol("walk.tmap")));
  PropertySet props;
  const Handle<Chore> chore(ResourceAddress(Symbol("talk.chore")));
  props.SetKeyValue(Symbol(kTransitionMapKey), &chore, true);
  // Starts with a known name, so that the check after the failed read can show the output was left
  // alone.
  Handle<TransitionMap> out = named;
  EXPECT_FALSE(props.GetKeyValue(Symbol(kTransitionMapKey), &out, 1));
  EXPECT_EQ(out.GetObjectName(), named.GetObjectName());
  // Writes a handle of the right type under the same key, so the read that failed above now
  // succeeds. The handle's type made the difference, not the key.
  props.SetKeyValue(Symbol(kTransitionMapKey), &named, true);
  Handle<TransitionMap> found;
  EXPECT_TRUE(props.GetKeyValue(Symbol(kTransitionMapKey), &found, 1));
  EXPECT_EQ(found.GetObjectName(), named.GetObjectName());
}
