// Releasing a skeleton pose compound value: owned joint values are deleted
// exactly once, borrowed ones survive, and contributing mixers lose their
// parent link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"

namespace {

std::vector<std::string> gDeleted;

struct JointValue : AnimationValueInterfaceBase {
  explicit JointValue(const char* name, uint32_t flags = 0) : mLabel(name) { mFlags |= flags; }
  ~JointValue() override { gDeleted.push_back(mLabel); }
  std::string mLabel;
};

struct JointMixer : AnimationMixerBase {
  explicit JointMixer(const char* name, uint32_t flags = 0) : mLabel(name) { mFlags |= flags; }
  ~JointMixer() override { gDeleted.push_back(mLabel); }
  std::string mLabel;
};

constexpr uint32_t kOwned = AnimationValueInterfaceBase::eFlag_OwnedByHolder;

SkeletonPoseCompoundValue::Entry EntryOf(AnimationValueInterfaceBase* value) {
  SkeletonPoseCompoundValue::Entry entry;
  entry.mpValue = value;
  entry.mContribution = 0.5f;
  entry.mJointIndex = 3;
  return entry;
}

TEST(SkeletonPoseCompoundValue, ReleasingAnEntryDeletesOnlyWhatItOwnsAndCutsMixerLinks) {
  gDeleted.clear();
  JointMixer parent("parent");
  JointValue borrowed("borrowed");
  auto* borrowedMixer = new JointMixer("borrowed mixer");
  borrowedMixer->mpParentMixer = &parent;
  auto* ownedMixer = new JointMixer("owned mixer", kOwned);
  ownedMixer->mpParentMixer = &parent;

  struct Case {
    AnimationValueInterfaceBase* mValue;
    bool mEmptiedAfter;
    std::vector<std::string> mDeleted;
  };
  const Case cases[] = {
      {nullptr, true, {}},                           // an empty entry is left as it is
      {&borrowed, false, {}},                        // a borrowed value survives, untouched
      {borrowedMixer, false, {}},                    // a borrowed mixer survives, unlinked
      {new JointValue("owned", kOwned), true, {"owned"}},
      {ownedMixer, true, {"owned mixer"}},
  };
  for (const Case& c : cases) {
    gDeleted.clear();
    SkeletonPoseCompoundValue::Entry entry = EntryOf(c.mValue);
    SkeletonPoseCompoundValue::ReleaseEntry(entry);
    EXPECT_EQ(entry.mpValue == nullptr, c.mEmptiedAfter);
    EXPECT_EQ(entry.mContribution, 0.5f) << "only the value pointer is touched";
    EXPECT_EQ(entry.mJointIndex, 3);
    EXPECT_EQ(gDeleted, c.mDeleted);
    SkeletonPoseCompoundValue::ReleaseEntry(entry);  // a second release deletes nothing more
    EXPECT_EQ(gDeleted, c.mDeleted);
  }
  EXPECT_EQ(borrowedMixer->mpParentMixer, nullptr);
  delete borrowedMixer;
}

TEST(SkeletonPoseCompoundValue, DyingReleasesTheAbsoluteEntriesThenTheAdditiveOnes) {
  gDeleted.clear();
  JointMixer parent("parent");
  JointMixer kept("kept");
  kept.mpParentMixer = &parent;
  {
    SkeletonPoseCompoundValue compound;
    compound.mAdditiveEntries.Add(EntryOf(new JointValue("additive", kOwned)));
    compound.mEntries.Add(EntryOf(new JointValue("first", kOwned)));
    compound.mEntries.Add(EntryOf(&kept));
    compound.mEntries.Add(EntryOf(nullptr));
    compound.mEntries.Add(EntryOf(new JointValue("second", kOwned)));
  }
  EXPECT_EQ(gDeleted, (std::vector<std::string>{"first", "second", "additive"}));
  EXPECT_EQ(kept.mpParentMixer, nullptr);
}

}  // namespace
