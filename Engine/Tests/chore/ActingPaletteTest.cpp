// Acting palettes and the overridable acting values: resource lists, the
// no-repeat random choice, copying, the marker forms of the stored values
// and the parent chain.
#include <gtest/gtest.h>

#include <algorithm>

#include "ActingTestSupport.h"
#include "chore/ActingKeys.h"
#include "chore/ActingPalette.h"

using namespace actingtest;

namespace {

// Builds palettes and resources in memory, then checks them directly or after a trip through a
// stream. A palette has a set of overridable values, and a resource added to it gets that set as
// its parent, so a read on the resource falls through to the palette until the resource holds a
// value of its own. Parents are found through handles by name, so a set has to be registered
// before its handle can resolve. The preferences and the global random generator are shared state,
// which the tests relying on them set up first.
class ActingPaletteTest : public ActingWorld {};

// Adds the three in a fixed order, so callers can count on indices 0, 1 and 2, and returns the
// palette it was given so that a call can be chained.
ActingPalette& Palette3(ActingPalette& p) {
  for (const char* name : {"a.anm", "b.anm", "c.anm"}) p.AddResource(Symbol(name), GetTypeDescription<Animation>());
  return p;
}

TEST_F(ActingPaletteTest, NewPalettesTakeTheirDefaultsAndTheProjectDelays) {
  Preferences();  // before anything asks for them
  ActingPalette plain(7);
  EXPECT_EQ(plain.mName, String("please enter palette name"));
  EXPECT_EQ(plain.mGroupMembershipUID, 7);
  EXPECT_EQ(plain.mActiveDuring.mVal, 2);
  // Comparing whole vectors makes a failure print both ends of the range instead of the first one
  // that differs.
  EXPECT_EQ((std::vector<float>{plain.mTimeBetweenActions.min, plain.mTimeBetweenActions.max}),
            (std::vector<float>{2.0f, 10.0f}));
  EXPECT_EQ((std::vector<int32_t>{plain.mOverrunAllowed, plain.mMoodOverrunAllowed, plain.mDisableAct, plain.mJunket,
                                  plain.mFirstActionEndRel.mVal, plain.mEndOffsetRel.mVal, plain.mLastResourceIndex}),
            (std::vector<int32_t>{1, 1, 0, 1, 1, 1, -1}));
  EXPECT_EQ(plain.mFirstActionDelayRange.max, 0.0f) << "no project delays";

  // Only the maximum for talking and the minimum for always are set. Each of the two kinds then
  // has one end from the project and the other at 0, which shows which key feeds which end.
  const float talkMax = 1.5f, alwaysMin = 0.25f;
  Preferences().SetKeyValue<float>(ActingKeys::kTalkingGestureDelayMax, &talkMax, true);
  Preferences().SetKeyValue<float>(ActingKeys::kAlwaysGestureDelayMin, &alwaysMin, true);
  // The delays are read when a palette is constructed: this one sees the 1.5 just set, while the
  // one built earlier keeps 0. It starts with the delays of kind 2, the value a new palette has in
  // mActiveDuring.
  ActingPalette talking;
  EXPECT_EQ(talking.mFirstActionDelayRange.max, 1.5f);
  struct Case {
    int32_t mKind;
    float mMin, mMax;
  };
  // Kind 1 ends up as 0.25 to 0, so a minimum above the maximum is neither swapped nor clamped.
  // Kinds 3 and 9 give 0 at both ends.
  const Case cases[] = {{1, 0.25f, 0.0f}, {2, 0.0f, 1.5f}, {3, 0.0f, 0.0f}, {9, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mKind);
    // Starting from 5 at both ends makes an end that the call leaves alone show up, since 5 is
    // expected in no row.
    talking.mFirstActionDelayRange = TRange<float>{5.0f, 5.0f};
    talking.SetFirstActionDelayDefaults(c.mKind);
    EXPECT_EQ(talking.mFirstActionDelayRange.min, c.mMin);
    EXPECT_EQ(talking.mFirstActionDelayRange.max, c.mMax);
  }
}

TEST_F(ActingPaletteTest, ResourcesAreFoundRemovedAndChosenWithoutRepeats) {
  ActingPalette p;
  EXPECT_EQ(p.ChooseRandomResource(), -1) << "an empty palette answers at once";
  p.AddResource(Symbol("solo.anm"), GetTypeDescription<Animation>());
  // With a single resource the no-repeat rule gives way: index 0 is chosen again although it was
  // marked as played just before.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.ChooseRandomResource(), 0);
    p.MarkPlayed(0);
  }
  // The same name may be added twice without being merged, so the list now holds three entries and
  // removing the name must leave one.
  p.AddResource(Symbol("solo.anm"), GetTypeDescription<Animation>());
  p.AddResource(Symbol("other.chore"), GetTypeDescription<Chore>());
  // Symbols compare without regard to case, so a lookup need not match the spelling used when
  // adding.
  EXPECT_TRUE(p.HasResource(Symbol("OTHER.chore")));
  EXPECT_EQ(p.FindResource(Symbol("other.chore"))->mResource.mhChore.GetObjectName(), Symbol("other.chore"));
  p.RemoveResource(Symbol("solo.anm"));
  ASSERT_EQ(p.mResourcePtrs.GetSize(), 1) << "both resources of the name";
  EXPECT_EQ(p.mResourcePtrs[0]->GetParentProperties(), p.GetOverridableValues());

  // Three resources, a seeded generator: every cycle plays each once, and
  // a new cycle never starts with the resource chosen last.
  ActingPalette three;
  Palette3(three);
  // The generator is global to the process. Giving it a fixed seed makes the 60 choices below
  // start from the same state on each run.
  Random::Global() = Random(2024, 0, 0, 0);
  // No resource has index -1, so the first cycle passes the check against the last choice whatever
  // it begins with.
  int32_t last = -1;
  for (int cycle = 0; cycle < 20; ++cycle) {
    std::vector<int32_t> played;
    for (int i = 0; i < 3; ++i) {
      const int32_t chosen = three.ChooseRandomResource();
      // The loop marks each choice but never clears the marks, so the palette itself has to begin
      // a new cycle once all three are marked.
      three.MarkPlayed(chosen);
      played.push_back(chosen);
    }
    EXPECT_NE(played.front(), last) << cycle;
    last = played.back();
    // The order within a cycle is random, so it is sorted away: 2, 0, 1 becomes 0, 1, 2, while a
    // repeat such as 0, 0, 2 would still fail.
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<int32_t>{0, 1, 2})) << cycle;
  }
  three.ClearPlayedMarks();
  three.MarkPlayed(0);
  three.MarkPlayed(2);
  EXPECT_EQ(three.ChooseRandomResource(), 1) << "the only unplayed one";
}

TEST_F(ActingPaletteTest, CopiesReplaceTheResourcesAndTakeANewId) {
  ActingPalette source;
  Palette3(source).mName = String("gestures");
  // The priority belongs to one resource and the fade time below to the palette, so the copy is
  // checked for a resource's own values and for inherited ones.
  source.mResourcePtrs[1]->SetPriority(5);
  source.mTimeBetweenActions = TRange<float>{1.0f, 3.0f};
  source.SetFadeTime(0.5f);
  ActingPalette dest;
  dest.AddResource(Symbol("old.anm"), GetTypeDescription<Animation>());
  dest.mJunket = 9;
  UID::Generator ids;
  // The generator hands out its next number and moves on: the copy takes 40 and leaves 41 for
  // whoever asks next.
  ids.miNextUniqueID = 40;
  source.CopyInto(dest, ids, Handle<PropertySet>());
  EXPECT_EQ(dest.miUniqueID, 40);
  EXPECT_EQ(ids.miNextUniqueID, 41);
  EXPECT_EQ(dest.mName, String("gestures"));
  EXPECT_EQ(dest.mTimeBetweenActions.max, 3.0f);
  EXPECT_EQ(dest.mJunket, 9) << "not copied";
  // One resource was there before and three were copied; a list of four would mean that the old
  // one had been kept.
  ASSERT_EQ(dest.mResourcePtrs.GetSize(), 3);
  EXPECT_FALSE(dest.HasResource(Symbol("old.anm")));
  EXPECT_EQ(dest.mResourcePtrs[1]->GetPriority(), 5);
  EXPECT_EQ(dest.mResourcePtrs[0]->GetFadeTime(), 0.5f) << "resources inherit the copied palette";
  // Copying onto itself is the risky case, because emptying the target first would also empty the
  // source.
  source.CopyInto(source, ids, Handle<PropertySet>());
  EXPECT_EQ(source.mResourcePtrs.GetSize(), 3);
}

TEST_F(ActingPaletteTest, PalettesReadBackWithResourcesThatInheritThePalette) {
  ActingPalette p;
  p.AddResource(Symbol("a.anm"), GetTypeDescription<Animation>())->SetPriority(3);
  p.AddResource(Symbol("b.chore"), GetTypeDescription<Chore>());
  p.SetPostDelay(0.125f);
  const Written w = WriteObject(p, "palette.test");
  ASSERT_EQ(w.mAnswer, 1);
  ActingPalette back;
  ASSERT_EQ(ReadObject(w.mpData, back).mAnswer, 1);
  ASSERT_EQ(back.mResourcePtrs.GetSize(), 2);
  EXPECT_EQ(back.mResourcePtrs[0]->mResource.GetName(), Symbol("a.anm"));
  EXPECT_EQ(back.mResourcePtrs[1]->mResource.mhChore.GetObjectName(), Symbol("b.chore"));
  EXPECT_EQ(back.mResourcePtrs[0]->GetPriority(), 3);
  // The delay was set on the palette alone, so it can only be read here if loading links each
  // resource to the palette's values again.
  EXPECT_EQ(back.mResourcePtrs[1]->GetPostDelay(), 0.125f) << "from the palette";
  EXPECT_TRUE(back.mFlags.Test(1));
}

// The stored form of an owner: the marker 0xBEEFF00D, the flags, and the
// set only when it has keys of its own; older data holds the set alone.
TEST_F(ActingPaletteTest, OverridableValuesUseTheMarkerFormsAndKeepTheirParent) {
  // The marker as it lies in the stream, lowest byte first.
  const Bytes marker = {0x0D, 0xF0, 0xEF, 0xBE};
  PropertySet& parent = *Register<PropertySet>("parent.prop");
  const int32_t thirty = 30;
  parent.SetKeyValue<int32_t>(ActingKeys::kPriority, &thirty, true);
  const Handle<PropertySet> parentHandle(ResourceAddress(Symbol("parent.prop")));
  struct Case {
    const char* mpWhat;
    bool mbOwnKey;
    bool mbHasSetAfterRead;
  };
  const Case cases[] = {{"no own values", false, false}, {"own values", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    // A resource made with a parent has a value set from the start, even while that set holds no
    // key of its own.
    ActingResource resource(parentHandle);
    EXPECT_EQ(resource.GetPriority(), 30);
    if (c.mbOwnKey) resource.SetFadeTime(0.5f);
    const Written w = WriteObject(resource, "resource.test");
    ASSERT_EQ(w.mAnswer, 1);
    const Bytes bytes = choretest::BytesOf(w.mpData);
    // Other data precedes the marker in the stream, so its position is searched for instead of
    // assumed.
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // The flags follow the marker: bit 0 says that no set follows.
    const size_t flags = static_cast<size_t>(at - bytes.begin()) + 4;
    ASSERT_LT(flags, bytes.size());
    EXPECT_EQ(bytes[flags] & 1, c.mbOwnKey ? 0 : 1);
    // The parent is left out of the stored data, but the object that was written must still be
    // linked to it afterwards.
    EXPECT_TRUE(resource.GetOverridableValuesIfAny()->IsMyParent(parentHandle, false)) << "restored after writing";
    ActingResource back;
    ASSERT_EQ(ReadObject(w.mpData, back).mAnswer, 1);
    EXPECT_EQ(back.GetOverridableValuesIfAny() != nullptr, c.mbHasSetAfterRead);
    // The 30 lived in the parent only, so the copy read back falls to -9999 in both rows, with or
    // without own values.
    EXPECT_EQ(back.GetPriority(), -9999) << "no parent stored";
    if (c.mbOwnKey) {
      EXPECT_EQ(back.GetFadeTime(), 0.5f);
    }
  }

  // Without the marker the stream holds the set itself.
  PropertySet legacySet;
  const float fade = 0.75f;
  legacySet.SetKeyValue<float>(ActingKeys::kFadeTime, &fade, true);
  Ptr<DataStream> legacy = choretest::HandWritten([&](MetaStream& s) {
    Meta::PerformSerialize(&legacySet, GetTypeDescription<PropertySet>(), nullptr, &s);
  });
  ActingResource fromLegacy;
  MetaStream reader;
  ASSERT_TRUE(reader.Open(legacy, MetaStream::eMode_Read, 0));
  // The owner's serializer is called directly because the stream holds nothing but the bare set.
  ASSERT_EQ(ActingOverridablePropOwner::Serialize(&fromLegacy, GetTypeDescription<ActingOverridablePropOwner>(), nullptr,
                                                  &reader),
            1);
  EXPECT_EQ(fromLegacy.GetFadeTime(), 0.75f);
}

TEST_F(ActingPaletteTest, ReadsFallBackAndNeverWriteIntoAParent) {
  ActingResource fresh;
  EXPECT_EQ((std::vector<float>{fresh.GetFadeTime(), fresh.GetPreDelay(), fresh.GetPostDelay()}),
            (std::vector<float>{0.25f, -9999.0f, -9999.0f}));
  EXPECT_EQ(fresh.GetPriority(), -9999);
  EXPECT_EQ(fresh.GetBlending(), 4);

  ActingPalette palette;
  palette.EditRange(ActingKeys::kScaleRange)->max = 2.0f;
  ActingResource* resource = palette.AddResource(Symbol("a.anm"), GetTypeDescription<Animation>());
  EXPECT_EQ(resource->GetScaleRange()->max, 2.0f) << "read through the parent";
  // Editing must give the resource a range of its own. Handing out the one found through the
  // parent would let the 9 overwrite the palette's 2.
  resource->EditRange(ActingKeys::kScaleRange)->max = 9.0f;
  EXPECT_EQ(palette.GetScaleRange()->max, 2.0f) << "the parent's value is untouched";
  EXPECT_EQ(resource->GetScaleRange()->max, 9.0f);
  EXPECT_NE(resource->GetResourceGroups(), nullptr) << "made in the own set when found nowhere";

  // The blending of another type reads as 4.
  const float notAMode = 1.0f;
  // A float under this key cannot be taken as a blending mode, so the read must treat it like a
  // missing value.
  resource->GetOverridableValuesIfAny()->SetKeyValue<float>(ActingKeys::kBlending, &notAMode, true);
  EXPECT_EQ(resource->GetBlending(), 4);
}

TEST_F(ActingPaletteTest, CopiesOfValuesTakeOneParentOrNone) {
  PropertySet& a = *Register<PropertySet>("a.prop");
  PropertySet& b = *Register<PropertySet>("b.prop");
  (void)a;
  (void)b;
  const Handle<PropertySet> ha(ResourceAddress(Symbol("a.prop"))), hb(ResourceAddress(Symbol("b.prop")));
  ActingResource source;
  source.SetPriority(8);
  ActingResource dest;
  // An owner without values answers null, so the set must be made before parents can be attached
  // to it.
  dest.CreateOverridableValues();
  dest.GetOverridableValuesIfAny()->AddParent(ha, false, true, false, false);
  dest.GetOverridableValuesIfAny()->AddParent(hb, false, true, false, false);
  // The handle passed in does not resolve, which leaves the target's present parents as
  // candidates. The values themselves are copied either way, hence the priority of 8.
  source.CopyOverridableValuesTo(dest, Handle<PropertySet>(ResourceAddress(Symbol("missing.prop"))));
  EXPECT_TRUE(dest.GetOverridableValuesIfAny()->mParentList.empty()) << "two candidates: no parent";
  EXPECT_EQ(dest.GetPriority(), 8);
  source.CopyOverridableValuesTo(dest, ha);
  EXPECT_TRUE(dest.GetOverridableValuesIfAny()->IsMyParent(ha, false));
  ActingResource empty;
  empty.CopyOverridableValuesTo(dest, Handle<PropertySet>());
  EXPECT_EQ(dest.GetOverridableValuesIfAny(), nullptr) << "a source without values removes them";
}


// A stored value of a type this engine does not know fails the read, with a report.
TEST_F(ActingPaletteTest, AValueOfAnUnknownTypeIsRefusedWithAReport) {
  ActingPalette p;
  // The own pre-delay puts a float value into the stream, which gives the patch below a type
  // record to replace.
  p.AddResource(Symbol("a.anm"), GetTypeDescription<Animation>())->SetPreDelay(0.5f);
  const Written w = WriteObject(p, "palette.test");
  ASSERT_EQ(w.mAnswer, 1);
  Bytes bytes = choretest::BytesOf(w.mpData);
  // The last record of the type "float" is the resource's value group.
  const uint64_t known = Symbol("float").GetCRC(), unknown = Symbol("NoSuchType").GetCRC();
  Bytes pattern(8), replacement(8);
  for (int i = 0; i < 8; ++i) {
    // A type is recorded by the 64-bit CRC of its name, lowest byte first: byte 0 takes bits 0 to
    // 7, byte 7 takes bits 56 to 63.
    pattern[i] = static_cast<uint8_t>(known >> (8 * i));
    replacement[i] = static_cast<uint8_t>(unknown >> (8 * i));
  }
  const auto at = std::find_end(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, bytes.end());
  // Both records are eight bytes long, so the sizes and offsets around them stay valid and only
  // the type lookup can fail.
  std::copy(replacement.begin(), replacement.end(), at);
  Ptr<DataStream> patched = CreateBufferStream(Symbol("palette.test"), bytes.data(), bytes.size());
  ActingPalette back;
  const choretest::ReadResult r = ReadObject(patched, back);
  EXPECT_EQ(r.mAnswer, 0);
  EXPECT_GE(r.mErrors, 1);
}

}  // namespace
