// A grouped track's values on a chore agent: bones, added nodes, whole
// poses and vertex animations pass by their memberships in the track's
// groups and are weighted below full membership; other values pass only by
// the engine's preference or the agent's flag.
#include <gtest/gtest.h>

#include "ChoreMeshAgentFixture.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonInstance.h"
#include "animation/skeleton/SkeletonPose.h"

namespace {

using PC = PlaybackController;
using Value = AnimationValueInterfaceBase;

using choretest::Keyed;

class ChoreGroupFilterTest : public choretest::ChoreMeshAgentFixture {
 protected:
  void SetUp() override {
    ChoreMeshAgentFixture::SetUp();
    // The mesh's vertex animations: bulge wholly in Face, dent half, flat in none.
    Handle<D3DMesh> handle = MakeMesh("blob.d3dmesh", {});
    D3DMesh* mesh = handle.Get();
    const struct {
      const char* mpName;
      float mFace;
    } animations[] = {{"bulge", 1.0f}, {"dent", 0.5f}, {"flat", 0.0f}};
    for (const auto& a : animations) {
      D3DMesh::VertexAnimation* v = mesh->mVertexAnimations.AddDefault();
      v->mName = Symbol(a.mpName);
      if (a.mFace > 0.0f) v->mResourceGroupMembership[Symbol("Face")] = a.mFace;
    }
    ASSERT_NE(MeshAgent("blob", handle), nullptr);
    // Joints: root (Body), neck (half Face), head (Face), jaw (Face and Body), tail (Body).
    const struct {
      const char* mpName;
      int32_t mParent;
      float mFace, mBody;
    } joints[] = {{"root", -1, 0, 1}, {"neck", 0, 0.5f, 0}, {"head", 1, 1, 0}, {"jaw", 2, 1, 1}, {"tail", 0, 0, 1}};
    for (const auto& j : joints) {
      Skeleton::Entry e;
      e.mJointName = Symbol(j.mpName);
      e.mParentIndex = j.mParent;
      if (j.mFace > 0.0f) e.mResourceGroupMembership[String("Face")] = j.mFace;
      if (j.mBody > 0.0f) e.mResourceGroupMembership[String("Body")] = j.mBody;
      mSkeleton.mEntries.Add(e);
    }
    mSkeleton.ComputeDerivedData();
    Agent* blob = Find("blob");
    SkeletonInstance* instance = mSkeleton.CreateInstance(blob, Ptr<Node>(blob->GetNode()), Handle<Skeleton>());
    ASSERT_NE(instance, nullptr);
    SkeletonInstance::AddedNode* prop = instance->GetAddedNode(Symbol("prop"), true);
    ASSERT_NE(prop, nullptr);
    prop->mJoint.GetNode()->mName = Symbol("prop");
    prop->mResourceGroupMembership[String("Face")] = 0.25f;

    // Track "face" names Face; track "all" names Face twice over and Body,
    // which covers every joint fully.
    AddChore("groups.chore",
             "chore groups.chore\nlength 1\nagent blob\ntrack face agent\ngroup Face 1\n"
             "track all agent\ngroup Face 2\ngroup Body 1\n",
             [](Chore* chore) {
               // Bones of a track reach the agent as one whole pose.
               for (const char* bone : {"neck", "head", "tail"}) {
                 chore->GetResource(0)->mControlAnimation.AddValue(
                     Keyed(bone, AnimationManager::eKindBone, Transform()));
               }
               chore->GetResource(1)->mControlAnimation.AddValue(
                   Keyed("head", AnimationManager::eKindBone, Transform()));
             });
  }

  // The agent instance of a fresh instance of the chore.
  ChoreAgentInst* Play() {
    mController = Ptr<PC>(new PC());
    ChoreInst* inst = mpChore->CreateInstance(0, nullptr, mController.get());
    return inst && inst->GetAgentInstanceCount() == 1 ? inst->GetAgentInstance(0) : nullptr;
  }
  // The weights the named value was taken with on controller c; null when not taken.
  static const float* Weights(ChoreAgentInst* agent, const char* name, MetaClassDescription* type, int32_t kind,
                              const PC* c) {
    Value* value = agent->mAnimation.FindValue(Symbol(name), type, kind);
    AnimationMixerBase* mixer = value ? value->GetMixer() : nullptr;
    if (!mixer) return nullptr;
    for (auto* list : {&mixer->mInactiveValues, &mixer->mActiveValues}) {
      for (AnimationMixerValueInfo* e = list->GetHead(); e; e = AnimationMixerBase::EntryList::Next(e)) {
        if (e->mpController.get() == c) return e->mpContributionScale;
      }
    }
    return nullptr;
  }
  // The track controller of the chore's track `index`.
  PC* TrackController(int32_t index) const {
    const Symbol name = mpChore->GetResource(index)->mResName;
    for (PC* c = mController->mpFirstChild.get(); c; c = c->mpNextSibling.get()) {
      if (c->mName == name) return c;
    }
    return nullptr;
  }

  Skeleton mSkeleton;
};

TEST_F(ChoreGroupFilterTest, SingleValuesPassByMembershipAndAreWeightedBelowFull) {
  ChoreAgentInst* agent = Play();
  ASSERT_NE(agent, nullptr);
  // Values offered one by one, as a look-at track offers its own, on a track naming Face.
  Ptr<PC> track(new PC());
  AddToChoreContext context;
  context.mpAgentInst = agent;
  context.mpResource = mpChore->GetResource(0);
  context.mpController = track.get();
  const int32_t kBone = AnimationManager::eKindBone, kRoot = AnimationManager::eKindRootBone;
  const int32_t kProperty = AnimationManager::eKindProperty;
  struct Case {
    const char* mpName;
    int32_t mKind;
    bool mbTransform;
    uint32_t mAgentFlags;
    float mWeight;  // 0: not taken
  } cases[] = {
      {"head", kBone, true, 0, 1.0f},
      {"neck", kBone, true, 0, 0.5f},
      {"root", kBone, true, 0, 0.0f},     // only in Body
      {"prop", kBone, true, 0, 0.25f},    // an added node
      {"nobody", kBone, true, 0, 0.0f},
      {"neck", kRoot, true, 0, 0.5f},
      {"bulge", 70, false, 0, 1.0f},
      {"dent", 70, false, 0, 0.5f},
      {"flat", 70, false, 0, 0.0f},
      {"gone", 70, false, 0, 0.0f},       // no vertex animation of that name
      {"Glow", kProperty, false, 0, 0.0f},  // neither the preference nor the flag
      {"Glow", kProperty, false, ChoreAgent::eFlag_GroupFilterNonSkeleton, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mpName) + " of kind " + std::to_string(c.mKind));
    mpChore->GetAgent(0)->mFlags.mFlags = c.mAgentFlags;
    Value* value = c.mbTransform ? Keyed(c.mpName, c.mKind, Transform()) : Keyed(c.mpName, c.mKind, 1.0f);
    const bool taken = agent->AddValue(context, value);
    EXPECT_EQ(taken, c.mWeight > 0.0f);
    if (!taken) {
      delete value;
      continue;
    }
    MetaClassDescription* type = c.mbTransform ? GetTypeDescription<Transform>() : GetTypeDescription<float>();
    const float* w = Weights(agent, c.mpName, type, c.mKind, track.get());
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w[0], c.mWeight);
  }
  mpChore->GetAgent(0)->mFlags.mFlags = 0;
}

TEST_F(ChoreGroupFilterTest, AWholePoseGetsPerBoneWeightsOrTheFullTable) {
  ChoreAgentInst* agent = Play();
  ASSERT_NE(agent, nullptr);
  MetaClassDescription* pose = GetTypeDescription<SkeletonPose>();
  const int32_t kind = AnimationManager::eKindSkeletonPose;
  // Face alone: root 0, neck 0.5, head 1, jaw 1, tail 0, then zeros up to 8.
  const float* partial = Weights(agent, "SkeletonPose", pose, kind, TrackController(0));
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(partial) % 32, 0u);
  const float expected[8] = {0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t b = 0; b < 8; ++b) EXPECT_FLOAT_EQ(partial[b], expected[b]) << "bone " << b;
  // Face twice and Body: every sum clamps to 1, so the full table.
  EXPECT_EQ(Weights(agent, "SkeletonPose", pose, kind, TrackController(1)), OnesTable);
}

}  // namespace
