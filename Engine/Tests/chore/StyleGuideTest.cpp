// Style guides: construction defaults, class and group operations, copying
// and merging, the stream form with its repairs and refusals, references
// and the override map.
#include <gtest/gtest.h>

#include "ActingTestSupport.h"
#include "animation/values/EnumeTangentModes.h"
#include "chore/ActingKeys.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideMapper.h"
#include "chore/StyleGuideRef.h"
#include "resources/DataStreamFile.h"
#include "resources/ResourceDirectory.h"
#include "../resources/LocationTestSupport.h"

using namespace actingtest;

namespace {

class StyleGuideTest : public ActingWorld {};

// A missing key gives {-1, -1}, which no expectation in this file asks for, so it shows up as a
// failed comparison.
TRange<float> RangeOf(PropertySet& set, const char* key) {
  const TRange<float>* r = set.GetKeyValuePtr<TRange<float>>(Symbol(key), false);
  return r ? *r : TRange<float>{-1.0f, -1.0f};
}

// A guide of three classes: Calm (default, two palettes, groups Default and
// Big), Alert and Tense, with idles and resources to carry.
void FillGuide(StyleGuide& guide) {
  // The ids that later tests name come from the order here. The three classes take 1, 2 and 3, so
  // the guide's next id is 4. Inside Calm the Default group has id 1 and Big gets 2.
  ActingPaletteClass* calm = guide.CreatePaletteClass(true);
  calm->mName = String("Calm");
  calm->mAlternateNames.Add(String("Relaxed"));
  ActingPaletteGroup* big = calm->CreateGroup(String("Big"));
  big->mWeight = 3.0f;
  big->mIdle.SetFromAddress(ResourceAddress(Symbol("breath.anm")), GetTypeDescription<Animation>());
  big->mTransitions.push_back(ActingPaletteGroup::ActingPaletteTransition());
  big->mTransitions.back().mTransition = String("in");
  ActingPalette* talk = calm->CreatePalette();
  talk->mName = String("talk");
  talk->AddResource(Symbol("wave.anm"), GetTypeDescription<Animation>());
  // nod.chore has its own priority of 12, while wave.anm has none and inherits. The copy and
  // stream tests use the pair to tell a stored value from an inherited one.
  talk->AddResource(Symbol("nod.chore"), GetTypeDescription<Chore>())->SetPriority(12);
  ActingPalette* listen = calm->CreatePalette();
  // The second palette belongs to Big by id, not by pointer. The repair tests break this link by
  // changing an id on either side of it.
  listen->mGroupMembershipUID = big->miUniqueID;
  listen->SetFadeTime(0.75f);
  guide.CreatePaletteClass(true)->mName = String("Alert");
  guide.CreatePaletteClass(true)->mName = String("Tense");
}

std::vector<String> ClassNames(const StyleGuide& guide) {
  std::vector<String> names;
  for (const Ptr<ActingPaletteClass>& c : guide.mPaletteClassPtrs) names.push_back(c->mName);
  return names;
}

// The values expected of a new guide. mScale stands for two checks, the upper end of the scale
// range and the lower end of the contribution range.
struct GuideDefaults {
  float mFade, mPre, mPost;
  int32_t mPriority, mBlending;
  float mScale;
};

void ExpectNewGuide(const GuideDefaults& c) {
  StyleGuide guide;
  EXPECT_EQ(guide.mPaletteClassPtrs.GetSize(), 0);
  EXPECT_EQ(guide.mDefPaletteClassID, -1);
  EXPECT_TRUE(guide.mbGeneratesLookAts);
  PropertySet& values = *guide.GetOverridableValuesIfAny();
  // The eleven keys exist whether or not there are preferences; only their values differ.
  EXPECT_EQ(values.GetNumKeys(false), 11);
  EXPECT_EQ(*values.GetKeyValuePtr<float>(ActingKeys::kFadeTime, false), c.mFade);
  EXPECT_EQ(*values.GetKeyValuePtr<float>(ActingKeys::kPreDelay, false), c.mPre);
  EXPECT_EQ(*values.GetKeyValuePtr<float>(ActingKeys::kPostDelay, false), c.mPost);
  EXPECT_EQ(*values.GetKeyValuePtr<int32_t>(ActingKeys::kPriority, false), c.mPriority);
  EXPECT_EQ(values.GetKeyValuePtr<EnumeTangentModes>(ActingKeys::kBlending, false)->mVal, c.mBlending);
  EXPECT_EQ(RangeOf(values, "Scale Range").max, c.mScale);
  EXPECT_EQ(RangeOf(values, "Contribution Range").min, c.mScale);
  // The multiplier ranges are {1, 1} with or without preferences.
  EXPECT_EQ(RangeOf(values, "Act Tuning Play Anim Or Chore- Intensity- Scale Multiplier Range").max, 1.0f);
  EXPECT_NE(values.GetKeyValuePtr<ResourceGroups>(ActingKeys::kResourceGroups, false), nullptr);
}

// The preferences must exist before anything asks for them: a first lookup
// without them leaves the name unloadable for the rest of the test.
TEST_F(StyleGuideTest, ANewGuideWithoutPreferencesKeepsTheTypeDefaults) {
  ExpectNewGuide({0.0f, 0.0f, 0.0f, 0, 0, 0.0f});
}

TEST_F(StyleGuideTest, ANewGuideTakesTheProjectDefaultsOrTheirFallbacks) {
  // Called for its effect: from here on the preferences exist, and new guides get the fallbacks
  // 0.25, priority 30, blending 4 and scale 1 in place of zeros.
  Preferences();
  ExpectNewGuide({0.25f, 0.0f, 0.0f, 30, 4, 1.0f});
  // The project's own defaults win over the fallbacks.
  const int32_t priority = 44;
  Preferences().SetKeyValue<int32_t>(ActingKeys::kPriorityDefault, &priority, true);
  // The guide is built after the preference was set, because a guide reads the defaults while it
  // is constructed.
  EXPECT_EQ(StyleGuide().GetPriority(), 44);
}

TEST_F(StyleGuideTest, NewClassesAndGroupsHoldTheirDefaults) {
  ActingPaletteClass fresh;
  EXPECT_EQ(fresh.mName, String("please enter class name"));
  ASSERT_EQ(fresh.mPaletteGroupPtrs.GetSize(), 1);
  EXPECT_EQ(fresh.mPaletteGroupPtrs[0]->mName, String("Default"));
  // The Default group takes id 1 from the class's own counter, which is why miNextUniqueID stands
  // at 2 and the default group id is 1.
  EXPECT_EQ(fresh.mPaletteGroupPtrs[0]->miUniqueID, 1);
  EXPECT_EQ(fresh.mPaletteGroupPtrs[0]->mWeight, 1.0f);
  EXPECT_EQ(fresh.mDefaultPaletteGroupID, 1);
  EXPECT_EQ(fresh.miNextUniqueID, 2);
  ActingPaletteGroup::ActingPaletteTransition t;
  EXPECT_EQ((std::vector<float>{t.mCenterOffset, t.mPreDelay, t.mPostDelay, t.mFadeTime}),
            (std::vector<float>{0.0f, 0.2f, 0.2f, 0.4f}));
  EXPECT_EQ(ActingPaletteGroup().mName, String("New Palette Group"));
}

TEST_F(StyleGuideTest, ClassesAreFoundCreatedAndDeletedByTheirRules) {
  StyleGuide guide;
  ActingPaletteClass* a = guide.CreatePaletteClass(true);
  ActingPaletteClass* b = guide.CreatePaletteClass(true);
  ActingPaletteClass* c = guide.CreatePaletteClass(false);
  EXPECT_EQ(guide.mDefPaletteClassID, a->miUniqueID) << "only the first class becomes the default";
  a->mName = String("Happy");
  a->mAlternateNames.Add(String("Glad"));
  b->mName = String("glad");
  c->mName = String("Sad");
  EXPECT_EQ(guide.FindPaletteClass(String("HAPPY")), a);
  // Class a comes first and has "Glad" as an alternate name, yet b wins because its real name
  // matches. Names of the whole guide are searched before alternate names, both without regard to
  // case.
  EXPECT_EQ(guide.FindPaletteClass(String("Glad")), b) << "names before alternate names";
  a->mAlternateNames.Add(String("Joyful"));
  EXPECT_EQ(guide.FindPaletteClass(String("joyful")), a);
  EXPECT_EQ(guide.FindPaletteClass(String("nobody")), nullptr);

  // The first call creates the user class, the second returns the same one, so the count goes from
  // 3 to 4 and not to 5.
  ActingPaletteClass* user = guide.GetUserPaletteClass();
  EXPECT_EQ(guide.GetUserPaletteClass(), user);
  EXPECT_EQ(guide.mPaletteClassPtrs.GetSize(), 4);
  EXPECT_EQ(user->mName, String("__uSeR_pAl_cLaSS___"));

  // An id that names no class is refused and leaves the default as it was.
  EXPECT_FALSE(guide.SetDefaultPaletteClass(999));
  EXPECT_TRUE(guide.SetDefaultPaletteClass(b->miUniqueID));
  // The ids are read before deleting starts, since a and c must not be touched once their classes
  // are gone.
  const int32_t idA = a->miUniqueID, idC = c->miUniqueID;
  guide.DeletePaletteClass(b->miUniqueID);
  EXPECT_EQ(guide.mDefPaletteClassID, idA) << "the first remaining class";
  // An unknown id deletes nothing: after b went, three of the four classes remain.
  guide.DeletePaletteClass(12345);
  EXPECT_EQ(guide.mPaletteClassPtrs.GetSize(), 3);
  guide.DeletePaletteClass(idA);
  guide.DeletePaletteClass(idC);
  // The user class is the last one left. Deleting it too leaves no class to fall back on, so the
  // default id becomes -1.
  guide.DeletePaletteClass(guide.mPaletteClassPtrs[0]->miUniqueID);
  EXPECT_EQ(guide.mDefPaletteClassID, -1);
}

TEST_F(StyleGuideTest, GroupsAreNamedPickedAndDeletedByTheirRules) {
  ActingPaletteClass c;
  // CreateGroup with an empty name takes the first free "New Group N". Numbers 1 and 2 are in use,
  // the second in lower case, so the comparison ignores case and 3 is chosen.
  c.mPaletteGroupPtrs[0]->mName = String("New Group 1");
  c.AddGroup(String("new group 2"));
  EXPECT_EQ(c.CreateGroup(String())->mName, String("New Group 3"));
  EXPECT_EQ(c.FindGroupByName(String("NEW GROUP 2")), c.mPaletteGroupPtrs[1].get());

  // Weights 1 and 3 with u = 2^31: the target is 2.0, inside the second group.
  ActingPaletteClass weighted;
  weighted.AddGroup(String("Big"))->mWeight = 3.0f;
  PrimeRandom(0x80000000u);
  // Checks on a copy that the primed number really comes next, without taking it from the global
  // generator.
  Random check = Random::Global();
  ASSERT_EQ(check.Next(), 0x80000000u);
  // The draw is scaled to the weight total: 0.5 * (1 + 3) = 2.0. Default covers the part up to 1
  // and Big the rest. Passing true also keeps the choice for the next call.
  EXPECT_EQ(weighted.PickRandomGroup(true)->mName, String("Big"));
  PrimeRandom(0);
  // The first call with false returns the kept choice and uses it up; the second has to draw, and
  // gets the primed 0.
  EXPECT_EQ(weighted.PickRandomGroup(false)->mName, String("Big")) << "the kept choice";
  EXPECT_EQ(weighted.PickRandomGroup(false)->mName, String("Default")) << "u = 0 picks the first";

  // The default group is never deleted; a deleted group's palettes move to
  // the default group or go with it.
  ActingPaletteClass d;
  ActingPaletteGroup* extra = d.CreateGroup(String("Extra"));
  const int32_t extraID = extra->miUniqueID;
  ActingPalette* moved = d.CreatePalette();
  ActingPalette* gone = d.CreatePalette();
  moved->mGroupMembershipUID = extraID;
  // Refused for the default group, even with the flag that would delete its palettes too, so both
  // groups are still there.
  d.DeleteGroup(d.mDefaultPaletteGroupID, true);
  EXPECT_EQ(d.mPaletteGroupPtrs.GetSize(), 2);
  // With false the group's palettes survive and are moved to the default group; with true, as in
  // the call further down, they are deleted along with it. That leaves moved as the one remaining
  // palette.
  d.DeleteGroup(extraID, false);
  EXPECT_EQ(d.mPaletteGroupPtrs.GetSize(), 1);
  EXPECT_EQ(moved->mGroupMembershipUID, d.mDefaultPaletteGroupID);
  gone->mGroupMembershipUID = d.CreateGroup(String())->miUniqueID;
  d.DeleteGroup(gone->mGroupMembershipUID, true);
  EXPECT_EQ(d.mPalettePtrs.GetSize(), 1);
}

TEST_F(StyleGuideTest, CopyKeepsIdsAndSelfCopyAndSelfMergeAreSafe) {
  StyleGuide source;
  FillGuide(source);
  source.SetPriority(77);
  StyleGuide dest;
  // The destination has a class of its own, to show that copying replaces the content and does not
  // add to it.
  dest.CreatePaletteClass(true)->mName = String("Old");
  source.CopyTo(dest);
  EXPECT_EQ(ClassNames(dest), ClassNames(source));
  // Ids must survive the copy because palettes, groups and defaults refer to each other by id. New
  // ids would leave those references pointing nowhere.
  for (int32_t i = 0; i < source.mPaletteClassPtrs.GetSize(); ++i) {
    EXPECT_EQ(dest.mPaletteClassPtrs[i]->miUniqueID, source.mPaletteClassPtrs[i]->miUniqueID);
    EXPECT_EQ(dest.mPaletteClassPtrs[i]->mDefaultPaletteGroupID, source.mPaletteClassPtrs[i]->mDefaultPaletteGroupID);
  }
  const ActingPaletteClass& calm = *dest.mPaletteClassPtrs[0];
  ASSERT_EQ(calm.mPalettePtrs.GetSize(), 2);
  EXPECT_EQ(calm.mPalettePtrs[1]->miUniqueID, source.mPaletteClassPtrs[0]->mPalettePtrs[1]->miUniqueID);
  EXPECT_EQ(calm.mPalettePtrs[1]->GetFadeTime(), 0.75f);
  EXPECT_EQ(calm.mPalettePtrs[0]->mResourcePtrs[1]->GetPriority(), 12);
  EXPECT_EQ(calm.mPaletteGroupPtrs[1]->mWeight, 3.0f);
  // The counter is copied with the ids, so a class created later in the copy cannot get an id
  // already in use.
  EXPECT_EQ(dest.miNextUniqueID, source.miNextUniqueID);
  EXPECT_EQ(dest.mDefPaletteClassID, source.mDefPaletteClassID);
  EXPECT_EQ(dest.GetPriority(), 77);
  EXPECT_EQ(dest.mPaletteClassPtrs[2]->GetPriority(), 77) << "classes inherit the copied settings";

  // Copying a guide onto itself must not empty it first, or there would be nothing left to copy.
  source.CopyTo(source);
  EXPECT_EQ(ClassNames(source), (std::vector<String>{String("Calm"), String("Alert"), String("Tense")}));

  // The guide is registered under a name because a merge request names its source by handle. Here
  // that handle leads back to the guide that is being merged into.
  StyleGuide& guide = *Register<StyleGuide>("self.style");
  const Handle<StyleGuide> self(ResourceAddress(Symbol("self.style")));
  FillGuide(guide);
  MergeInGuideInfo request;
  request.mhSrcGuide = self;
  guide.MergeIn(request);
  // Three classes become six. Walking the live list while adding to it would meet the fresh copies
  // as well.
  EXPECT_EQ(guide.mPaletteClassPtrs.GetSize(), 6) << "each class once more, from a snapshot";
  EXPECT_EQ(guide.GetDefaultPaletteClass(), guide.mPaletteClassPtrs[3].get()) << "the copy of the default";
}

TEST_F(StyleGuideTest, MergesCopyAllClassesOrOnlyTheNamedMoods) {
  StyleGuide* source = Register<StyleGuide>("moods.style");
  FillGuide(*source);
  source->SetFadeTime(1.5f);
  source->mbGeneratesLookAts = false;
  const Handle<StyleGuide> sourceHandle(ResourceAddress(Symbol("moods.style")));
  struct Case {
    bool mbMoods;
    std::vector<String> mExpected;
    float mFade;
    bool mbLookAts;
  };
  // A full merge brings the source's classes, its settings (fade 1.5, no look-ats) and its default
  // class. A merge by moods brings the named classes alone, and the guide keeps its fade of 0, its
  // look-ats and its default.
  const Case cases[] = {
      {false, {String("Mine"), String("Calm"), String("Alert"), String("Tense")}, 1.5f, false},
      {true, {String("Mine"), String("Tense")}, 0.0f, true},  // "alert" differs in case: skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mbMoods);
    StyleGuide guide;
    const int32_t mine = guide.CreatePaletteClass(true)->miUniqueID;
    guide.mPaletteClassPtrs[0]->mName = String("Mine");
    MergeInMoodInfo moods;
    moods.mhSrcGuide = sourceHandle;
    // Mood names are compared exactly, unlike class lookup: "alert" does not match the class
    // Alert.
    moods.mMoodNames.insert(String("alert"));
    moods.mMoodNames.insert(String("Tense"));
    MergeInGuideInfo all;
    all.mhSrcGuide = sourceHandle;
    // Both requests go in through the base type as a reference, so the mood request is not cut
    // down to its base part and MergeIn can still tell the two apart.
    guide.MergeIn(c.mbMoods ? static_cast<const MergeInGuideInfo&>(moods) : all);
    EXPECT_EQ(ClassNames(guide), c.mExpected);
    EXPECT_EQ(guide.GetFadeTime(), c.mFade);
    EXPECT_EQ(guide.mbGeneratesLookAts, c.mbLookAts);
    // The default names an existing class: the copy of Calm, or the guide's own.
    ASSERT_NE(guide.GetDefaultPaletteClass(), nullptr);
    EXPECT_EQ(guide.GetDefaultPaletteClass()->mName, String(c.mbMoods ? "Mine" : "Calm"));
    // Holds in both directions: the default is still the guide's own class after a mood merge and
    // is a different one after a full merge.
    EXPECT_EQ(c.mbMoods, guide.mDefPaletteClassID == mine);
    EXPECT_FALSE(all.mbRenameChoresAndAgents || all.mbRenameJoints);
  }
}

TEST_F(StyleGuideTest, AWrittenGuideReadsBackTheSameAndWritesTheSameBytes) {
  StyleGuide guide;
  FillGuide(guide);
  // There are no preferences in this test, so the priority is set by hand; the resource without
  // its own value must inherit exactly this 30 after reading.
  guide.SetPriority(30);
  const Written first = WriteObject(guide);
  ASSERT_EQ(first.mAnswer, 1);
  StyleGuide back;
  const choretest::ReadResult r = ReadObject(first.mpData, back);
  ASSERT_EQ(r.mAnswer, 1);
  EXPECT_EQ(r.mErrors, 0);
  // A clear flag means that the reader neither converted nor repaired anything.
  EXPECT_EQ(r.mStreamFlags & MetaStream::eStreamFlag_MembersConverted, 0u);
  EXPECT_EQ(ClassNames(back), ClassNames(guide));
  EXPECT_EQ(back.mDefPaletteClassID, guide.mDefPaletteClassID);
  EXPECT_EQ(back.miNextUniqueID, guide.miNextUniqueID);
  for (int32_t i = 0; i < guide.mPaletteClassPtrs.GetSize(); ++i) {
    EXPECT_EQ(back.mPaletteClassPtrs[i]->miNextUniqueID, guide.mPaletteClassPtrs[i]->miNextUniqueID) << i;
  }
  const ActingPaletteClass& calm = *back.mPaletteClassPtrs[0];
  ASSERT_EQ(calm.mPaletteGroupPtrs.GetSize(), 2);
  EXPECT_EQ(calm.mPaletteGroupPtrs[1]->mIdle.GetName(), Symbol("breath.anm"));
  EXPECT_EQ(calm.mPaletteGroupPtrs[1]->mTransitions.size(), 1u);
  EXPECT_EQ(calm.mAlternateNames.GetSize(), 1);
  ASSERT_EQ(calm.mPalettePtrs.GetSize(), 2);
  EXPECT_EQ(calm.mPalettePtrs[0]->mResourcePtrs.GetSize(), 2);
  EXPECT_EQ(calm.mPalettePtrs[0]->mResourcePtrs[1]->GetPriority(), 12);
  EXPECT_EQ(calm.mPalettePtrs[0]->mResourcePtrs[0]->GetPriority(), 30) << "resource -> palette -> class -> guide";
  EXPECT_EQ(calm.mPalettePtrs[1]->GetFadeTime(), 0.75f);
  // Writing the read guide again must give the same bytes, which also catches differences in
  // members not compared one by one above.
  const Written second = WriteObject(back);
  EXPECT_EQ(choretest::BytesOf(second.mpData), choretest::BytesOf(first.mpData));
}

// Each fault is put into a guide in memory, written (the writer stores the
// fault before it repairs its own copy), and read into a fresh guide.
TEST_F(StyleGuideTest, InconsistentContentIsRepairedAndReported) {
  // mBreak damages a filled guide and mCheck looks at the guide read back. mbChanged tells whether
  // the read also flags its members as converted: new class ids alone are reported but do not set
  // the flag.
  struct Case {
    const char* mpWhat;
    std::function<void(StyleGuide&)> mBreak;
    std::function<void(StyleGuide&)> mCheck;
    bool mbChanged;
  };
  const Case cases[] = {
      {"default class names no class", [](StyleGuide& g) { g.mDefPaletteClassID = 99; },
       [](StyleGuide& g) { EXPECT_EQ(g.mDefPaletteClassID, g.mPaletteClassPtrs[0]->miUniqueID); }, true},
      {"class ids below 1",
       [](StyleGuide& g) {
         // Ids below 1 are replaced from the guide's counter in class order. It stands at 4 after
         // three classes, so 0 and -5 become 4 and 5 and the counter ends at 6.
         g.mPaletteClassPtrs[1]->miUniqueID = 0;
         g.mPaletteClassPtrs[2]->miUniqueID = -5;
       },
       [](StyleGuide& g) {
         EXPECT_EQ(g.mPaletteClassPtrs[1]->miUniqueID, 4);
         EXPECT_EQ(g.mPaletteClassPtrs[2]->miUniqueID, 5);
         EXPECT_EQ(g.miNextUniqueID, 6);
       },
       false},
      {"class without groups",
       [](StyleGuide& g) {
         ActingPaletteClass& c = *g.mPaletteClassPtrs[1];
         // The group object is deleted before the array of pointers to it is cleared; after that
         // no pointer to it would be left here.
         delete c.mPaletteGroupPtrs[0].get();
         c.mPaletteGroupPtrs.ClearElements();
       },
       [](StyleGuide& g) {
         const ActingPaletteClass& c = *g.mPaletteClassPtrs[1];
         ASSERT_EQ(c.mPaletteGroupPtrs.GetSize(), 1);
         EXPECT_EQ(c.mPaletteGroupPtrs[0]->mName, String("Default"));
         // The replacement group gets a new id, so the class's default group id has to follow it.
         EXPECT_EQ(c.mDefaultPaletteGroupID, c.mPaletteGroupPtrs[0]->miUniqueID);
       },
       true},
      {"palette in a missing group", [](StyleGuide& g) { g.mPaletteClassPtrs[0]->mPalettePtrs[1]->mGroupMembershipUID = 50; },
       [](StyleGuide& g) {
         const ActingPaletteClass& c = *g.mPaletteClassPtrs[0];
         EXPECT_EQ(c.mPalettePtrs[1]->mGroupMembershipUID, c.mDefaultPaletteGroupID);
       },
       true},
      {"default group names no group", [](StyleGuide& g) { g.mPaletteClassPtrs[0]->mDefaultPaletteGroupID = 40; },
       [](StyleGuide& g) {
         const ActingPaletteClass& c = *g.mPaletteClassPtrs[0];
         EXPECT_EQ(c.mDefaultPaletteGroupID, c.mPaletteGroupPtrs[0]->miUniqueID);
       },
       true},
      {"palette and group ids below 1",
       [](StyleGuide& g) {
         g.mPaletteClassPtrs[0]->mPalettePtrs[0]->miUniqueID = 0;
         g.mPaletteClassPtrs[0]->mPaletteGroupPtrs[1]->miUniqueID = -1;
       },
       [](StyleGuide& g) {
         const ActingPaletteClass& c = *g.mPaletteClassPtrs[0];
         // The exact id is left open and only the order is checked: palettes and groups draw from
         // the same counter of the class, so the group's new id is one above the palette's.
         const int32_t next = c.mPalettePtrs[0]->miUniqueID;
         EXPECT_GE(next, 1);
         EXPECT_EQ(c.mPaletteGroupPtrs[1]->miUniqueID, next + 1) << "palettes first, then groups";
         // The palette still names Big's old id 2. Big now has a new id, so the membership matches
         // no group and falls back to the default group.
         EXPECT_EQ(c.mPalettePtrs[1]->mGroupMembershipUID, c.mDefaultPaletteGroupID) << "its group lost its id";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    StyleGuide broken;
    FillGuide(broken);
    c.mBreak(broken);
    const Written w = WriteObject(broken);
    // Writing a damaged guide still succeeds; the damage is dealt with on reading.
    ASSERT_EQ(w.mAnswer, 1);
    StyleGuide back;
    const choretest::ReadResult r = ReadObject(w.mpData, back);
    ASSERT_EQ(r.mAnswer, 1);
    EXPECT_GE(r.mErrors, 1) << "every repair is in the report";
    EXPECT_EQ((r.mStreamFlags & MetaStream::eStreamFlag_MembersConverted) != 0, c.mbChanged);
    c.mCheck(back);
  }
}

// The members of a guide as a legacy file held them: classes by value and
// the default as a position, no class count after the members.
Ptr<DataStream> LegacyGuide(int32_t classes, int32_t defaultIndex) {
  // Bit 1 of mFlags stays clear, which marks the members as the old form. The current form sets it
  // and has a class count after the members.
  StyleGuide legacy;
  // An id that none of the classes made below has. It must survive only where there is no class to
  // take its place.
  legacy.mDefPaletteClassID = 17;
  legacy.mDefPaletteClassIndex = defaultIndex;
  for (int32_t i = 0; i < classes; ++i) {
    ActingPaletteClass* c = legacy.mPaletteClasses.AddDefault();
    // The ids are 5, 7, 9 and so on, so an id can be told from a position in the checks.
    c->miUniqueID = 5 + 2 * i;
    c->mName = String::Format("mood %d", i);
    c->CreatePalette()->mName = String("gestures");
  }
  // SerializeMembers is called directly, so the stream holds the bare members without the class
  // list the guide's own writer adds after them.
  return choretest::HandWritten(
      [&](MetaStream& s) { Meta::SerializeMembers(&legacy, GetTypeDescription<StyleGuide>(), nullptr, &s); },
      "legacy.style");
}

TEST_F(StyleGuideTest, LegacyGuidesAreConvertedToTheCurrentForm) {
  struct Case {
    int32_t mClasses, mIndex, mExpectedDefault;
  };
  // Position 1 of three classes is the one with id 7. Position 8 is out of range and gives the
  // first class, id 5. With no classes there is nothing to choose from and the stored 17 stays.
  const Case cases[] = {{3, 1, 7}, {3, 8, 5}, {0, 1, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mIndex);
    StyleGuide guide;
    const choretest::ReadResult r = ReadObject(LegacyGuide(c.mClasses, c.mIndex), guide);
    ASSERT_EQ(r.mAnswer, 1);
    EXPECT_NE(r.mStreamFlags & MetaStream::eStreamFlag_MembersConverted, 0u);
    ASSERT_EQ(guide.mPaletteClassPtrs.GetSize(), c.mClasses);
    for (int32_t i = 0; i < c.mClasses; ++i) {
      EXPECT_EQ(guide.mPaletteClassPtrs[i]->miUniqueID, 5 + 2 * i);
      EXPECT_EQ(guide.mPaletteClassPtrs[i]->mPalettePtrs.GetSize(), 1);
    }
    EXPECT_EQ(guide.mDefPaletteClassID, c.mExpectedDefault);
    // Conversion empties the old fields: the classes have moved to the pointer list and the
    // position to an id. Bit 1 is then set, so the guide counts as current from now on.
    EXPECT_EQ(guide.mDefPaletteClassIndex, -1);
    EXPECT_EQ(guide.mPaletteClasses.GetSize(), 0);
    EXPECT_TRUE(guide.mFlags.Test(1));
  }
}

TEST_F(StyleGuideTest, CountsBeyondTheBytesLeftAreRefused) {
  // A class count, or a class's palette or group count, far beyond the stream.
  struct Case {
    const char* mpWhat;
    int32_t mLevel;  // 0: class count, 1: palette count, 2: group count
  };
  const Case cases[] = {{"classes", 0}, {"palettes", 1}, {"groups", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    Ptr<DataStream> data = choretest::HandWritten([&](MetaStream& s) {
      StyleGuide guide;
      // With bit 1 set the reader takes the members as the current form and expects a class count
      // next.
      guide.mFlags.Set(1);
      Meta::SerializeMembers(&guide, GetTypeDescription<StyleGuide>(), nullptr, &s);
      // For the two inner levels one real class is announced, so the reader goes on to that
      // class's own counts.
      uint32_t count = c.mLevel == 0 ? 0x7FFFFFFFu : 1u;
      s.SerializeUInt32(&count);
      if (c.mLevel == 0) return;
      ActingPaletteClass cls;
      Meta::SerializeMembers(&cls, GetTypeDescription<ActingPaletteClass>(), nullptr, &s);
      // As a signed number this would be -16, so it tests the bounds check against a sign slip as
      // well as against sheer size. For the group case the palette count is 0 and the group count
      // follows directly.
      uint32_t palettes = c.mLevel == 1 ? 0xFFFFFFF0u : 0u;
      s.SerializeUInt32(&palettes);
      if (c.mLevel == 1) return;
      uint32_t groups = 100000000u;
      s.SerializeUInt32(&groups);
    });
    StyleGuide guide;
    const choretest::ReadResult r = ReadObject(data, guide);
    EXPECT_EQ(r.mAnswer, 0);
    EXPECT_GE(r.mErrors, 1);
    // At most the one announced class may exist afterwards: an impossible count is refused before
    // anything is created for it.
    EXPECT_LE(guide.mPaletteClassPtrs.GetSize(), 1);
  }
}

TEST_F(StyleGuideTest, DependantsAndResourceNamesCoverEveryIdleAndResource) {
  StyleGuide guide;
  FillGuide(guide);
  CollectResourceNamesInfo info;
  EXPECT_EQ(Meta::PerformOperation(&guide, GetTypeDescription<StyleGuide>(), nullptr,
                                   StyleGuide::kMetaOp_CollectResourceNames, &info),
            1);
  // The expected set covers the three places a name can sit in: the idle of a group, an animation
  // resource and a chore resource.
  Set<String> expected;
  for (const char* name : {"breath.anm", "wave.anm", "nod.chore"}) expected.insert(Symbol(name).AsString());
  EXPECT_EQ(info.mNames, expected) << "empty names are not collected";
  // Nothing named can load: the palette with resources fails, the guide too.
  EXPECT_EQ(StyleGuide::LoadDependantResources(&guide, nullptr, nullptr, nullptr), 0);
  StyleGuide empty;
  // A palette without resources has nothing to load and counts as loaded, so the guide succeeds.
  empty.CreatePaletteClass(true)->CreatePalette();
  EXPECT_EQ(StyleGuide::LoadDependantResources(&empty, nullptr, nullptr, nullptr), 1);
}

TEST_F(StyleGuideTest, ReferencesCheckGroupsAndFollowTheOverrideMapOnce) {
  Preferences();
  StyleGuide* hero = Register<StyleGuide>("hero.style");
  FillGuide(*hero);
  StyleGuide* night = Register<StyleGuide>("night.style");
  night->CreatePaletteClass(true)->mName = String("Sleepy");
  night->CreatePaletteClass(true)->mName = String("ALERT");
  StyleGuideMapper* mapper = Register<StyleGuideMapper>("overrides.sgm");
  const Handle<StyleGuide> heroHandle(ResourceAddress(Symbol("hero.style")));
  const Handle<StyleGuide> nightHandle(ResourceAddress(Symbol("night.style")));

  StyleGuideRef ref;
  ref.SetStyleGuide(heroHandle);
  // Setting the guide also selects its default class, so the reference is usable without choosing
  // one.
  EXPECT_EQ(ref.mPaletteClassUID, hero->mDefPaletteClassID);
  // The group id is checked against the groups of the selected class: 2 exists in Calm, while 77
  // does not and becomes -1, no particular group.
  ref.SetPaletteClassGroupUID(2);
  EXPECT_EQ(ref.mPaletteClassGroupUID, 2) << "Calm has group 2 (Big)";
  ref.SetPaletteClassGroupUID(77);
  EXPECT_EQ(ref.mPaletteClassGroupUID, -1);

  // No map named, or no entry: the reference keeps its guide.
  EXPECT_FALSE(GetStyleGuideOverride(heroHandle).HasObjectName());
  const String mapName("overrides.sgm");
  Preferences().SetKeyValue<String>(ActingKeys::kStyleGuideOverrideMap, &mapName, true);
  // The map is now named in the preferences but still empty, the second way to have no override.
  EXPECT_FALSE(GetStyleGuideOverride(heroHandle).HasObjectName());
  mapper->mStyleGuideMap[nightHandle] = heroHandle;
  EXPECT_FALSE(GetStyleGuideOverride(heroHandle).HasObjectName()) << "a value is not a key";
  mapper->mStyleGuideMap[heroHandle] = nightHandle;
  EXPECT_EQ(GetStyleGuideOverride(heroHandle).GetObjectName(), Symbol("night.style"));

  struct Case {
    int32_t mClass;
    const char* mpExpected;
  };
  // Calm is the hero guide's default class and goes to the other guide's default class whatever
  // its name, so Sleepy. Alert is not the default and is matched by name, ignoring case, so ALERT.
  const Case cases[] = {{0, "Sleepy"}, {1, "ALERT"}};  // the default class, then a name in another case
  for (const Case& c : cases) {
    StyleGuideRef r;
    r.mhStyleGuide = heroHandle;
    r.SetPaletteClassUID(hero->mPaletteClassPtrs[c.mClass]->miUniqueID);
    // GetResolved applies the override to the reference itself: the guide handle and mOverridden
    // have changed afterwards.
    ActingPaletteClass* resolved = r.GetResolved().GetPaletteClass();
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->mName, String(c.mpExpected));
    EXPECT_TRUE(r.mOverridden);
    EXPECT_EQ(r.mhStyleGuide.GetObjectName(), Symbol("night.style"));
    // An entry leading back from night to hero is added for the second call. Without the
    // mOverridden mark the reference would now return to hero.style.
    mapper->mStyleGuideMap[nightHandle] = heroHandle;
    r.ApplyStyleGuideOverride();
    EXPECT_EQ(r.mhStyleGuide.GetObjectName(), Symbol("night.style")) << "applied at most once";
    // The entry is removed again, so the next case starts from hero to night alone and the map
    // written at the end of the test has one entry.
    mapper->mStyleGuideMap.erase(nightHandle);
  }
  // A class without a namesake in the override guide stays where it is.
  StyleGuideRef tense;
  // Tense is neither the default class nor present by name in night.style, so there is no class to
  // move to and the override is not applied.
  tense.mhStyleGuide = heroHandle;
  tense.SetPaletteClassUID(hero->mPaletteClassPtrs[2]->miUniqueID);
  tense.ApplyStyleGuideOverride();
  EXPECT_FALSE(tense.mOverridden);

  // The mapper reads back what it wrote.
  StyleGuideMapper back;
  const Written w = WriteObject(*mapper, "overrides.sgm");
  ASSERT_EQ(w.mAnswer, 1);
  ASSERT_EQ(ReadObject(w.mpData, back).mAnswer, 1);
  ASSERT_EQ(back.mStyleGuideMap.size(), 1u);
  EXPECT_EQ(back.mStyleGuideMap.begin()->second.GetObjectName(), Symbol("night.style"));
  EXPECT_EQ(std::string(GetTypeDescription<StyleGuideMapper>()->mpExt), "sgm");
}

TEST_F(StyleGuideTest, StyleKeyValuesNameAGuideFileAClassAndAGroup) {
  struct FileCase {
    const char* mpName;
    const char* mpFile;
  };
  // A name without an extension gets .style, another extension is replaced by it, and a name that
  // already ends in .style stays the same.
  for (const FileCase& c : {FileCase{"bob", "bob.style"}, FileCase{"bob.txt", "bob.style"},
                            FileCase{"guard.style", "guard.style"}}) {
    EXPECT_EQ(StyleGuide::GetFileName(String(c.mpName)), String(c.mpFile)) << c.mpName;
  }
  struct SplitCase {
    const char* mpText;
    const char* mpClass;
    const char* mpGroup;
    bool mbGroup;
  };
  // The text is split without asking a guide, so "Nope" is accepted as a group name. In "A (b(c))
  // d" the group text runs from the first '(' to the first ')', "b(c", and loses its inner '(';
  // the rest, "A " and ") d", becomes the class name.
  const SplitCase cases[] = {
      {"Happy (Big)", "Happy", "Big", true},
      {"Happy", "Happy", "", false},
      {"Happy (Nope)", "Happy", "Nope", true},
      {"A (b) (c)", "A", "b", true},
      {"A (b(c)) d", "A ) d", "bc", true},  // the group ends at the first ')'
      {")x(", ")x(", "", true},             // the ')' first: no group name, nothing removed
      {" Calm\t", " Calm\t", "", false},   // trimmed only when parenthesised
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.mpText);
    String className, groupName;
    bool hasGroup = false;
    StyleGuide::SplitClassAndGroup(String(c.mpText), className, groupName, hasGroup);
    EXPECT_EQ(className, String(c.mpClass));
    EXPECT_EQ(groupName, String(c.mpGroup));
    EXPECT_EQ(hasGroup, c.mbGroup);
  }
}

TEST_F(StyleGuideTest, TheProjectDefaultsFileHoldsTheTwentyEightKeys) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Project>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WriteDefaultAutoActingSettings(location));
  // The file is opened by its path on disk and not through the location, which checks both the
  // name and the place it was written to.
  const Ptr<DataStream> file =
      DataStreamFile_Posix::Open(folder.Sub("project_auto_acting.prop"), DataStreamFile_Posix::eAccess_Read,
                                 DataStreamFile_Posix::eDisposition_OpenExisting);
  PropertySet stored;
  ASSERT_EQ(ReadObject(file, stored).mAnswer, 1);
  // The count guards the whole set; the lines below look at single values of different types.
  EXPECT_EQ(stored.GetNumKeys(false), 28);
  EXPECT_EQ(*stored.GetKeyValuePtr<float>(ActingKeys::kPauseDefaultLength, false), 2.0f);
  EXPECT_EQ(*stored.GetKeyValuePtr<int32_t>(ActingKeys::kPriorityDefault, false), 30);
  EXPECT_EQ(*stored.GetKeyValuePtr<float>(ActingKeys::kStyleIdleTransitionInOverride, false), -1.0f);
  EXPECT_FALSE(*stored.GetKeyValuePtr<bool>(ActingKeys::kFixPopInAdditiveIdles, false));
  EXPECT_FALSE(stored.ExistKey(ActingKeys::kBlendingDefault, false)) << "guides fall back to 4";
}

}  // namespace
