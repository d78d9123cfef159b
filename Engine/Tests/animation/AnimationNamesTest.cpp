// The animation area's fixed names, the ResourceGroupInfo type, the two
// default property files and the group-priority lookup.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "animation/playback/AnimationNames.h"
#include "animation/playback/ResourceGroupInfo.h"
#include "animation/playback/TransitionMap.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "platform/EngineTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/SceneTestSupport.h"

namespace {

using scenetest::SceneFixture;

// Checks the animation names, the described group type, the default property files and the
// priority lookup, each in its own test. The file test writes through registered resource
// locations and reads the results back from disk, while the lookup test puts a set straight into
// the object cache under the group file's name. GoogleTest builds a new fixture object for each
// test, so every body does its own set-up.
class AnimationNamesTest : public SceneFixture {};

// The texts and their order are spelled out as literals, so renaming or reordering an entry in the
// table fails here.
TEST_F(AnimationNamesTest, TheNamesAreFixedTexts) {
  const char* const groups[] = {
      "AG_ArmLeft",     "AG_ArmRight",     "AG_BodyLower",    "AG_BodyUpper",     "AG_BrowLeft",   "AG_BrowRight",
      "AG_Brows",       "AG_Extra",        "AG_EyeLids",      "AG_Eyes",          "AG_Face",       "AG_FingersLeft",
      "AG_FingersRight", "AG_FootLeft",    "AG_FootRight",    "AG_Hair",          "AG_HandLeft",   "AG_HandRight",
      "AG_Head",        "AG_IndexFLeft",   "AG_IndexFRight",  "AG_LegLeft",       "AG_LegRight",   "AG_Mouth",
      "AG_Neck",        "AG_Root",         "AG_ShoulderLeft", "AG_ShoulderRight", "AG_Skirt",      "AG_Tail",
      "AG_ThumbLeft",   "AG_ThumbRight"};
  // A differing count ends the test before the loop indexes kGroupNames up to 31.
  ASSERT_EQ(AnimationNames::kGroupCount, 32);
  for (int32_t i = 0; i < 32; ++i) {
    EXPECT_STREQ(AnimationNames::kGroupNames[i], groups[i]) << i;
    EXPECT_EQ(AnimationNames::GroupName(i), Symbol(groups[i])) << i;
  }
  // The nearest indexes outside 0 to 31 on either side must give the empty Symbol.
  EXPECT_EQ(AnimationNames::GroupName(32), Symbol());
  EXPECT_EQ(AnimationNames::GroupName(-1), Symbol());
  EXPECT_EQ(AnimationNames::TransitionMapKey(), Symbol("Transition Map- Map"));
  EXPECT_STREQ(AnimationNames::kTransitionMapModuleFileName, "module_transition_map.prop");
  EXPECT_STREQ(AnimationNames::kGroupFileName, "anim_group_properties.prop");
  EXPECT_STREQ(AnimationNames::kAnimationModuleFileName, "module_animation.prop");
}

TEST_F(AnimationNamesTest, AGroupInfoIsDescribedByItsTwoMembersAndStartsAtPriorityZero) {
  MetaClassDescription* d = GetTypeDescription<ResourceGroupInfo>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d, MetaClassDescription::FindBySymbol(Symbol("ResourceGroupInfo")));
  EXPECT_TRUE(d->HasFlags(eMetaClassFlag_Mark4));
  // Walks the linked member list in order: mColor, then mPriority, then a null end. The ASSERT
  // checks stop the test before a null link is followed.
  const MetaMemberDescription* m = d->mpFirstMember;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->mpName, "mColor");
  EXPECT_EQ(m->mpMemberDesc, GetTypeDescription<Color>());
  ASSERT_NE(m->mpNextMember, nullptr);
  EXPECT_STREQ(m->mpNextMember->mpName, "mPriority");
  EXPECT_EQ(m->mpNextMember->mpMemberDesc, GetTypeDescription<int32_t>());
  EXPECT_EQ(m->mpNextMember->mpNextMember, nullptr);

  auto* made = static_cast<ResourceGroupInfo*>(d->New());
  ASSERT_NE(made, nullptr);
  // A new info is opaque black, unlike the white that most groups get in the default file.
  EXPECT_EQ(made->mColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(made->mPriority, 0);
  // 7 differs from the default 0, so a copy that merely default-constructs its target fails the
  // check below.
  made->mPriority = 7;
  // CopyConstruct builds in memory the caller supplies, so this buffer needs the type's size and
  // alignment. The copy is then ended with Destroy, which must not free the stack buffer, while
  // the object from New goes to Delete.
  alignas(ResourceGroupInfo) unsigned char copy[sizeof(ResourceGroupInfo)];
  d->CopyConstruct(copy, made);
  EXPECT_EQ(reinterpret_cast<ResourceGroupInfo*>(copy)->mPriority, 7);
  d->Destroy(copy);
  d->Delete(made);
}

TEST_F(AnimationNamesTest, TheDefaultFilesHoldTheGroupsAndTheTransitionMapKey) {
  loctest::ScratchFolder folder;
  const std::string primitives = folder.MakeFolder("Primitives");
  Ptr<ResourceConcreteLocation> modules =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  // WriteAnimationGroupProps takes no location argument, so this one has to be registered before
  // it is called. Its folder differs from the module location's, which lets the test tell where
  // each file went.
  Ptr<ResourceConcreteLocation> groupsLocation = ResourceConcreteLocation_Directory::FindOrCreate(
      Symbol("<Project>/Properties/Primitives/"), String(primitives.c_str()), false);
  ASSERT_TRUE(modules && groupsLocation);
  ASSERT_TRUE(AnimationNames::WriteTransitionMapModuleProps(modules));
  ASSERT_TRUE(AnimationNames::WriteAnimationGroupProps());

  PropertySet groups;
  ASSERT_TRUE(enginetest::ReadPropFile(primitives + "anim_group_properties.prop", groups));
  EXPECT_EQ(groups.GetNumKeys(false), 32);
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  // Twelve sample groups, including the three tinted ones: AG_Face, AG_Head and AG_Neck.
  const struct {
    const char* mpKey;
    int32_t mPriority;
    Color mColor;
  } rows[] = {
      {"AG_ArmLeft", 3, white},   {"AG_BodyUpper", 1, white},  {"AG_BrowRight", 6, white},
      {"AG_Extra", 4, white},     {"AG_Face", 4, Color(0.85f, 0.9f, 1.0f, 1.0f)},
      {"AG_Head", 3, Color(0.6f, 0.8f, 1.0f, 1.0f)},           {"AG_LegRight", 2, white},
      {"AG_Neck", 2, Color(0.4f, 0.6f, 0.95f, 1.0f)},          {"AG_Root", 0, white},
      {"AG_Skirt", 2, white},     {"AG_Tail", 3, white},       {"AG_ThumbRight", 6, white},
  };
  for (const auto& row : rows) {
    ResourceGroupInfo info;
    ASSERT_TRUE(groups.GetKeyValue<ResourceGroupInfo>(Symbol(row.mpKey), &info, 0)) << row.mpKey;
    EXPECT_EQ(info.mPriority, row.mPriority) << row.mpKey;
    EXPECT_EQ(info.mColor, row.mColor) << row.mpKey;
  }
  // Counts the tinted groups over the whole table. The rows above already matched three, so a
  // total of 3 means the other 29 are white.
  int32_t coloured = 0;
  for (int32_t i = 0; i < AnimationNames::kGroupCount; ++i) {
    ResourceGroupInfo info;
    ASSERT_TRUE(groups.GetKeyValue<ResourceGroupInfo>(AnimationNames::GroupName(i), &info, 0)) << i;
    if (!(info.mColor == white)) ++coloured;
  }
  EXPECT_EQ(coloured, 3);
  EXPECT_FALSE(std::ifstream(folder.Path() + "anim_group_properties.prop").good())
      << "the group file goes to its own location only";

  PropertySet transitions;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_transition_map.prop", transitions));
  EXPECT_EQ(transitions.GetNumKeys(false), 1);
  EXPECT_EQ(transitions.GetKeyMetaClassDescription(AnimationNames::TransitionMapKey()),
            GetTypeDescription<Handle<TransitionMap>>());
  // The key exists and has the handle type, so the read succeeds even though the handle it yields
  // is null.
  Handle<TransitionMap> read;
  EXPECT_TRUE(transitions.GetKeyValue<Handle<TransitionMap>>(Symbol("Transition Map- Map"), &read, 0));
  EXPECT_TRUE(read.IsNull()) << "the default names no map";
}

TEST_F(AnimationNamesTest, GroupPrioritiesComeFromTheGroupFileOrItsParents) {
  // With no group file the lookup must leave the output alone, so -1 survives. Once the file
  // exists, a miss writes 0 instead.
  int32_t priority = -1;
  EXPECT_FALSE(AnimationGroups::LookUpPriority(Symbol("AG_Head"), &priority)) << "no file";
  EXPECT_EQ(priority, -1);

  auto* fileSet = new PropertySet;
  ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("anim_group_properties.prop")), fileSet,
                                       GetTypeDescription<PropertySet>());
  Handle<PropertySet> file(ResourceAddress(Symbol("anim_group_properties.prop")));
  // The handle made from the address alone must reach the very object added to the cache.
  ASSERT_EQ(file.Get(), fileSet);
  Handle<PropertySet> parent = scenetest::MakeSet("parent groups");
  file.Get()->AddParent(parent, false, false, false, false);
  ResourceGroupInfo head;
  head.mPriority = 20;
  scenetest::SetKey<ResourceGroupInfo>(file, "AG_Head", head);
  // The same variable is reused for the parent's keys. AG_Head can still read 20 below only if
  // SetKey stored its own copy.
  head.mPriority = 9;
  scenetest::SetKey<ResourceGroupInfo>(parent, "AG_Neck", head);
  scenetest::SetKey<ResourceGroupInfo>(parent, "AG_Face", head);
  scenetest::SetKey<int32_t>(file, "AG_Face", 4);  // another type hides the parent's group

  // The rows cover a group in the file itself, one inherited from the parent, one hidden by the
  // int32_t key, and one found nowhere. AG_Face gives 0, neither the integer 4 nor the parent's 9.
  const struct {
    const char* mpGroup;
    bool mbFound;
    int32_t mPriority;
  } rows[] = {{"AG_Head", true, 20}, {"AG_Neck", true, 9}, {"AG_Face", false, 0}, {"AG_Tail", false, 0}};
  for (const auto& row : rows) {
    // Resetting to -1 shows that the lookup itself writes the 0 on a miss, and keeps the 9 from
    // AG_Neck out of the next row.
    priority = -1;
    EXPECT_EQ(AnimationGroups::LookUpPriority(Symbol(row.mpGroup), &priority), row.mbFound) << row.mpGroup;
    EXPECT_EQ(priority, row.mPriority) << row.mpGroup;
  }
}

}  // namespace
