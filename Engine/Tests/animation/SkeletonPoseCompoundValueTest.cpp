// Releasing a skeleton pose compound value: owned joint values are deleted
// exactly once, borrowed ones survive, and contributing mixers lose their
// parent link. The compound's and its entry's descriptions, and its pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"
#include "core/MemoryPool.h"
#include "meta/MetaMemberDescription.h"

namespace {

// Labels of the joint values and mixers destroyed so far, in the order they died. Both helper
// types append to it and it outlives each test, so a test clears it before the step it measures.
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

// An entry deletes a value that carries this flag. Without it the entry only refers to the value,
// which must then outlive the entry.
constexpr uint32_t kOwned = AnimationValueInterfaceBase::eFlag_OwnedByHolder;

// Contribution 0.5 and joint index 3 differ from the 0 and -1 of a fresh entry, so a release that
// reset them or a copy that skipped them would show.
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
  // On the heap but without the owned flag, so the release must leave it alive. The test reads its
  // parent link after the loop and deletes it by hand.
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
    // The pointer goes null just where the value was deleted. That is why the second release below
    // deletes nothing: it meets the same case as the empty entry.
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
    // Added first but expected last, since the order of deletion follows the two arrays and not
    // the order of these calls.
    compound.mAdditiveEntries.Add(EntryOf(new JointValue("additive", kOwned)));
    compound.mEntries.Add(EntryOf(new JointValue("first", kOwned)));
    // Lives outside the compound's scope and has no owned flag, so its label must be absent from
    // the list while its parent link is cut.
    compound.mEntries.Add(EntryOf(&kept));
    compound.mEntries.Add(EntryOf(nullptr));
    compound.mEntries.Add(EntryOf(new JointValue("second", kOwned)));
  }
  EXPECT_EQ(gDeleted, (std::vector<std::string>{"first", "second", "additive"}));
  EXPECT_EQ(kept.mpParentMixer, nullptr);
}

TEST(SkeletonPoseCompoundValue, ItsDescriptionMakesCompoundsFromItsPoolAndCopiesShareTheValues) {
  MetaClassDescription* d = GetTypeDescription<SkeletonPoseCompoundValue>();
  EXPECT_STREQ(d->GetTypeName().c_str(), "SkeletonPoseCompoundValue");
  ASSERT_NE(d->mpFirstMember, nullptr);
  EXPECT_STREQ(d->mpFirstMember->mpName, "Baseclass_AnimationValueInterfaceBase");
  EXPECT_TRUE(d->mpFirstMember->mFlags & eMetaMemberFlag_BaseClass);
  // Nothing follows the base class, so code that walks the described members does not reach the
  // entry arrays.
  EXPECT_EQ(d->mpFirstMember->mpNextMember, nullptr);

  auto* source = static_cast<SkeletonPoseCompoundValue*>(d->New());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetTypeDescription(), d);
  JointValue borrowed("borrowed");
  source->mName = Symbol("SkeletonPose");
  source->mEntries.Add(EntryOf(&borrowed));
  source->mEntries.Add(EntryOf(new JointValue("owned", kOwned)));
  // The copy is built in raw stack storage, which needs the type's own alignment. It is ended with
  // Destroy, which runs the destructor and leaves the storage to its holder.
  alignas(SkeletonPoseCompoundValue) unsigned char block[sizeof(SkeletonPoseCompoundValue)];
  d->CopyConstruct(block, source);
  auto* copy = reinterpret_cast<SkeletonPoseCompoundValue*>(block);
  EXPECT_EQ(copy->mName, Symbol("SkeletonPose"));
  // The owned value stays the source's: the copy's end deletes nothing.
  ASSERT_EQ(copy->mEntries.GetSize(), 1);
  // Of the source's two entries only the borrowed one is copied, and it is the same pointer, not a
  // clone. Copying the owned one as well would have it deleted twice.
  EXPECT_EQ(copy->mEntries[0].mpValue, &borrowed);
  gDeleted.clear();
  d->Destroy(copy);
  EXPECT_TRUE(gDeleted.empty());
  // The block goes back to the compound pool, which must hold it.
  d->Destroy(source);
  EXPECT_EQ(gDeleted, (std::vector<std::string>{"owned"}));
  EXPECT_TRUE(PoolFree(&gPoolSkeletonPoseCompoundValue, source));

  MetaClassDescription* entry = GetTypeDescription<SkeletonPoseCompoundValue::Entry>();
  EXPECT_STREQ(entry->GetTypeName().c_str(), "SkeletonPoseCompoundValue::Entry");
  auto* fresh = static_cast<SkeletonPoseCompoundValue::Entry*>(entry->New());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->mpValue, nullptr);
  EXPECT_EQ(fresh->mContribution, 0.0f);
  EXPECT_EQ(fresh->mJointIndex, -1);
  const SkeletonPoseCompoundValue::Entry given = EntryOf(&borrowed);
  entry->CopyConstruct(fresh, &given);
  EXPECT_EQ(fresh->mpValue, &borrowed);
  EXPECT_EQ(fresh->mContribution, 0.5f);
  EXPECT_EQ(fresh->mJointIndex, 3);
  // The entry still points at the borrowed value here, which lives until the end of the test.
  entry->Delete(fresh);
}

}  // namespace
