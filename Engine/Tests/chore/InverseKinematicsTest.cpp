// The IK chore resources: chains built from their keys, the attach target,
// the ik target's forward kinematics, a chain reaching another agent's node
// in a playing chore, set-up on a live controller working on a copy, the
// removal at the chore's end, rewinds, an agent destroyed mid-track, module
// files and lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChoreDescription.h"
#include "ChoreTestSupport.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/ChoreInst.h"
#include "chore/InverseKinematics.h"
#include "chore/InverseKinematicsAttach.h"
#include "meta/MetaOperation.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/OnesTable.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "simulation/ik/IKSkeleton.h"

namespace inversekinematicstest {

namespace {

using PC = PlaybackController;

float Distance(const Vector3& a, const Vector3& b) {
  const Vector3 d(a.x - b.x, a.y - b.y, a.z - b.z);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

const char* const kJoints[] = {"root", "shoulder", "elbow", "hand"};

// The joint a Symbol names, or "?".
std::string JointName(const Symbol& name) {
  for (const char* joint : kJoints) {
    if (name == Symbol(joint)) return joint;
  }
  return "?";
}

// The names come out in the order the animation holds them, and the tests compare whole lists, so
// that order counts: the end bone first, then its parents going up.
std::vector<std::string> ValueNames(const InverseKinematicsBase& ik) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < ik.mAnimation.GetValueCount(); ++i) names.push_back(JointName(ik.mAnimation.GetValue(i)->mName));
  return names;
}

// What a recording IK skeleton saw of its chains.
std::vector<std::string> gChainLog;

// Logs the calls the tests look for instead of solving. The destructor logs too, which is how a
// test sees the moment a chain is deleted. The log is a global, so a test that compares it clears
// it first.
class RecordingChain : public IKChain {
 public:
  ~RecordingChain() override { gChainLog.push_back("chain deleted"); }
  void SetGoal(const Transform& goal) override { mGoal = goal; }
  void RefreshFromPose() override { gChainLog.push_back("refresh"); }
  Transform mGoal;
};

class RecordingIKSkeleton : public IKSkeleton {
 public:
  void SetSkeletonInstance(SkeletonInstance*) override {}
  IKChain* AddChain(const Symbol& end, int32_t count, bool rotation) override {
    gChainLog.push_back("chain " + JointName(end) + " " + std::to_string(count) +
                        (rotation ? " rotation" : ""));
    return new RecordingChain;
  }
  void Solve(SkeletonInstance*) override {}
  bool GetBoneTransform(const Symbol&, Transform*) override { return false; }
};

class InverseKinematicsTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    choretest::RegisterPlaybackTypes();
    mGuard = MakeAgent("Guard");
    // An arm: the shoulder 1.5 above the root, the elbow and hand 0.5 apart along x.
    const struct {
      // mParent is an index into this same table, -1 for the root, so a parent stands before its
      // child. mPos is relative to the parent: at rest the hand is at (0, 1.5, 0) + (0.5, 0, 0) +
      // (0.5, 0, 0) = (1, 1.5, 0) from the agent.
      const char* mpName;
      int32_t mParent;
      Vector3 mPos;
    } joints[] = {{"root", -1, Vector3(0, 0, 0)},
                  {"shoulder", 0, Vector3(0, 1.5f, 0)},
                  {"elbow", 1, Vector3(0.5f, 0, 0)},
                  {"hand", 2, Vector3(0.5f, 0, 0)}};
    for (const auto& j : joints) {
      Skeleton::Entry e;
      e.mJointName = Symbol(j.mpName);
      e.mParentIndex = j.mParent;
      e.mLocalPos = j.mPos;
      mSkeleton.mEntries.Add(e);
    }
    mSkeleton.ComputeDerivedData();
    mSkeleton.CreateInstance(mGuard.get(), Ptr<Node>(mGuard->GetNode()), Handle<Skeleton>());
  }
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }

  SkeletonInstance* Instance() const { return SkeletonInstance::FindOn(mGuard.get()); }
  Chore* Cached(const char* text) {
    auto* chore = static_cast<Chore*>(GetTypeDescription<Chore>()->New());
    std::string fileName, error;
    EXPECT_TRUE(ChoreDescription::Parse(text, *chore, fileName, error)) << error;
    Cache().AddObject(ResourceAddress(Symbol(fileName.c_str())), chore, GetTypeDescription<Chore>());
    return chore;
  }
  static Ptr<PC> Play(Chore* chore) {
    Ptr<PC> c(new PC());
    chore->CreateInstance(0, nullptr, c.get());
    c->Play();
    return c;
  }
  // The order matters: controller time moves first, the chore instances follow it, then the
  // animations, and the skeleton is updated last from their results. A call advances 0.01 seconds,
  // so 100 frames cover one second of a 5 second chore. The instance is looked up anew on each
  // call and may be missing once the agent has been destroyed.
  void Frame() {
    PC::UpdateAll(0.01f, 0.01f);
    ChoreInst::UpdateAll();
    AnimationManager::UpdateAll(-2);
    if (SkeletonInstance* instance = Instance()) instance->Update(false, true);
  }
  Vector3 HandWorld() const { return Instance()->FindNode(Symbol("hand"))->GetNode()->GetGlobalTransform().mTrans; }
  // Takes the object held by the first track and casts it without a check, so it suits chores
  // whose first track is an ikattach. The chore's resource holds the object, which is why tests
  // can still read it after the track has ended.
  static InverseKinematicsAttach* Embedded(Chore* chore) {
    return static_cast<InverseKinematicsAttach*>(chore->GetResource(0)->mhObject.GetHandleObjectPointer());
  }
  // The track controllers of a chore controller.
  static std::vector<PC*> Tracks(const Ptr<PC>& c) {
    std::vector<PC*> tracks;
    for (PC* t = c->mpFirstChild.get(); t; t = t->mpNextSibling.get()) tracks.push_back(t);
    return tracks;
  }
  int32_t IKCount() const {
    int32_t n = 0;
    for (InverseKinematicsBase* c = Instance()->mpIKHead; c; c = c->mpNextChain) ++n;
    return n;
  }

  Skeleton mSkeleton;
  Ptr<Agent> mGuard;
};

TEST_F(InverseKinematicsTest, AnAttachChainSpansItsKeysBonesFromTheEndUp) {
  // The factory is a global setting. The previous one is kept and put back at the end, because
  // other tests here need chains that really solve.
  const IKSkeletonFactory previous = SetIKSkeletonFactory([]() -> IKSkeleton* { return new RecordingIKSkeleton; });
  struct Case {
    const char* mEnd;
    int32_t mLength;
    std::vector<std::string> mValues;
    std::vector<std::string> mLog;
  };
  // The value list stops at the root while the count is passed on as given: length 9 on a
  // four-joint arm gives four values, yet the chain is asked for with 9. Length 2 from the elbow
  // takes elbow and shoulder and leaves the root out.
  const Case cases[] = {
      {"hand", 1, {"hand"}, {"chain hand 1"}},
      {"hand", 3, {"hand", "elbow", "shoulder"}, {"chain hand 3"}},
      {"hand", 9, {"hand", "elbow", "shoulder", "root"}, {"chain hand 9"}},
      {"elbow", 2, {"elbow", "shoulder"}, {"chain elbow 2"}},
      {"tail", 2, {}, {}},   // no such bone: no values, no chain
      {"hand", 0, {}, {}},   // an empty chain is not made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mEnd) + " " + std::to_string(c.mLength));
    gChainLog.clear();
    PropertySet keys;
    const Symbol end(c.mEnd);
    keys.SetKeyValue<Symbol>(Symbol("Target Node"), &end, true);
    keys.SetKeyValue<int32_t>(Symbol("Chain Length"), &c.mLength, true);
    Ptr<PC> controller(new PC());
    // The object's address only, kept past its life as the key its
    // callbacks were registered under.
    volatile uintptr_t targetAddress = 0;
    {
      // The inner block ends the object while the keys and the controller are still alive, so its
      // destructor has to take its callbacks off the keys by itself. The check after the block
      // counts what is left.
      InverseKinematicsAttach ik;
      targetAddress = reinterpret_cast<uintptr_t>(&ik);
      const void* target = &ik;
      ASSERT_TRUE(ik.Attach(Instance(), controller.get(), &keys));
      EXPECT_EQ(ik.mTargetNodeName, end);
      EXPECT_EQ(ValueNames(ik), c.mValues);
      EXPECT_EQ(gChainLog, c.mLog);
      EXPECT_GT(keys.CallCallbacks(target), 0) << "its keys are followed";
    }
    EXPECT_EQ(keys.CallCallbacks(reinterpret_cast<const void*>(targetAddress)), 0) << "the object left the track's keys";
  }
  SetIKSkeletonFactory(previous);
}

TEST_F(InverseKinematicsTest, TheAttachTargetIsTheAttachNodeRelativeToTheAgent) {
  Ptr<Agent> lamp = MakeAgent("Lamp");
  // Both agents are moved and turned, about different axes, so a target that skipped the guard's
  // inverse turn or multiplied the rotations in the wrong order would fail. The world offset from
  // guard to lamp is (2, 1, 0) - (1, 0, 0) = (1, 1, 0), which still has to be turned back by the
  // guard's rotation.
  lamp->GetNode()->SetLocalPosition(Vector3(2, 1, 0));
  Quaternion lampTurn;
  lampTurn.SetEuler(0.3f, 0.0f, 0.0f);
  lamp->GetNode()->SetLocalRotation(lampTurn);
  Quaternion guardTurn;
  guardTurn.SetEuler(0.0f, 1.5707964f, 0.0f);
  mGuard->GetNode()->SetLocalPosition(Vector3(1, 0, 0));
  mGuard->GetNode()->SetLocalRotation(guardTurn);

  InverseKinematicsAttach ik;
  Ptr<PC> controller(new PC());
  // Without keys the object attaches with its defaults, and the loop below sets the agent and node
  // by hand.
  ASSERT_TRUE(ik.Attach(Instance(), controller.get(), nullptr));
  struct Case {
    const char* mWhat;
    const char* mAgent;
    const char* mNode;
    bool mFound;
  };
  const Case cases[] = {{"defaults: the agent's own root", "default", "default", true},
                        {"another agent's root", "Lamp", "default", true},
                        {"a node the other agent lacks", "Lamp", "wick", false},
                        {"an agent that does not exist", "Nobody", "default", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ik.SetAttachAgent(Symbol(c.mAgent));
    ik.SetAttachNode(Symbol(c.mNode));
    Transform target;
    ASSERT_EQ(ik.ComputeTarget(&target), c.mFound);
    if (!c.mFound) continue;
    const Transform a = mGuard->GetNode()->GetGlobalTransform();
    const Transform n = std::string(c.mAgent) == "default" ? a : lamp->GetNode()->GetGlobalTransform();
    // Carried by the agent's world transform, the target lands on the node.
    const Vector3 back = a.mTrans + Quaternion::RotateVector(target.mTrans, a.mRot);
    EXPECT_LT(Distance(back, n.mTrans), 1e-5f);
    const Quaternion r = a.mRot * target.mRot;
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1 instead of the four components.
    EXPECT_NEAR(std::fabs(r.x * n.mRot.x + r.y * n.mRot.y + r.z * n.mRot.z + r.w * n.mRot.w), 1.0f, 1e-5f);
    if (std::string(c.mAgent) == "default") {
      EXPECT_LT(Distance(target.mTrans, Vector3()), 1e-6f);
      EXPECT_NEAR(target.mRot.w, 1.0f, 1e-6f);
    }
  }
}

// The ik target: the end bone's place when the target animation plays,
// each bone it has no value for at its rest transform.
TEST_F(InverseKinematicsTest, AnIKTargetComposesTheTargetAnimationUpToTheRoot) {
  Quaternion bend;
  bend.SetEuler(0.0f, 0.0f, 1.5707964f);  // a quarter turn about z
  // Bone values are in the joint's data space: the rest translation as the joint keeps it.
  auto valueFor = [&](const char* bone) {
    auto* v = new KeyframedValue<Transform>();
    v->mName = Symbol(bone);
    v->SetKind(Animation::kKindBone);
    // A single stepped key holds the bend at any time asked for. The rest translation goes in with
    // it because a value stands for the joint's whole transform; with a zero translation the bone
    // would collapse onto its parent.
    v->AddKey(0.0f, Transform(bend, Instance()->FindNode(Symbol(bone))->mCurrentPose.mTrans), eTangentStepped);
    return static_cast<AnimatedValueInterface<Transform>*>(v);
  };
  struct Case {
    const char* mWhat;
    std::vector<const char*> mBones;  // bones the target animation moves
    Vector3 mHand;                     // the hand relative to the agent
  };
  // Worked out: at rest the offsets add up to (1, 1.5, 0). Turning the elbow leaves it at (0.5,
  // 1.5, 0) and swings the hand's 0.5 from x to y, giving (0.5, 2, 0). Turning the shoulder swings
  // both halves of the arm, giving (0, 2.5, 0).
  const Case cases[] = {
      {"no values: the rest pose", {}, Vector3(1.0f, 1.5f, 0)},
      {"the elbow turned: the hand goes up", {"elbow"}, Vector3(0.5f, 2.0f, 0)},
      {"the shoulder turned: the forearm points up", {"shoulder"}, Vector3(0.0f, 1.5f, 0) + Vector3(0, 0.5f, 0) +
                                                                       Vector3(0, 0.5f, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    auto* target = new Animation();
    target->mLength = 2.5f;
    for (const char* bone : c.mBones) target->AddValue(valueFor(bone));
    InverseKinematics ik;
    // The case's index goes into the name (reach0.anm, reach1.anm, reach2.anm), so a case cannot
    // pick up the animation an earlier one left in the cache.
    ik.mhTargetAnimation = Cache().AddObject(ResourceAddress(Symbol((std::string("reach") + std::to_string(&c - cases) + ".anm").c_str())),
                                             target, GetTypeDescription<Animation>());
    PropertySet keys;
    const Symbol hand("hand");
    // Two bones get values, hand and elbow, but the object keeps entries for four joints: the
    // hand's place relative to the agent depends on its parents up to the root, including those
    // outside the chain.
    const int32_t length = 2;
    keys.SetKeyValue<Symbol>(Symbol("Target Node"), &hand, true);
    keys.SetKeyValue<int32_t>(Symbol("Chain Length"), &length, true);
    Ptr<PC> controller(new PC());
    ASSERT_TRUE(ik.Attach(Instance(), controller.get(), &keys));
    EXPECT_EQ(ValueNames(ik), (std::vector<std::string>{"hand", "elbow"}));
    ASSERT_EQ(ik.mChainEntries.size(), 4u) << "every bone up to the root";
    const Transform goal = ik.ComputeTarget(0.0f);
    EXPECT_LT(Distance(goal.mTrans, c.mHand), 1e-5f)
        << goal.mTrans.x << ", " << goal.mTrans.y << ", " << goal.mTrans.z;
    float length2 = 0.0f;
    InverseKinematics::GetLength(&ik, nullptr, nullptr, &length2);
    EXPECT_EQ(length2, 2.5f);
    // As the controller's end does: the values leave the mixers, the object the skeleton.
    Instance()->RemoveValuesOf(controller.get());
    Instance()->RemoveIKChainsOf(controller.get());
    EXPECT_TRUE(ik.mChainEntries.empty()) << "detaching lets go of the skeleton's joints";
  }
  InverseKinematics none;
  float length = 0.0f;
  InverseKinematics::GetLength(&none, nullptr, nullptr, &length);
  EXPECT_EQ(length, 1.0f);
  InverseKinematicsAttach attach;
  length = 0.0f;
  Meta::PerformOperation(&attach, GetTypeDescription<InverseKinematicsAttach>(), nullptr, eMetaOp_GetLength, &length);
  EXPECT_EQ(length, 1.0f);
}

TEST_F(InverseKinematicsTest, AnAttachTrackBringsTheHandToTheLampAndLeavesWhenTheChoreEnds) {
  Ptr<Agent> lamp = MakeAgent("Lamp");
  // From the shoulder at (0, 1.5, 0) the offset is (0.5, -0.3, 0.4), whose length is the square
  // root of 0.5, about 0.71. The two halves of the arm reach 1.0 together, so the hand can get
  // there.
  const Vector3 lampAt(0.5f, 1.2f, 0.4f);  // in the arm's reach
  lamp->GetNode()->SetLocalPosition(lampAt);
  Chore* chore = Cached("chore reach.chore\nlength 5\nagent Guard\ntrack reach ikattach length 5\nikchain hand 3 Lamp default\n");
  Ptr<PC> c = Play(chore);
  // The hand may take several frames to settle, so the loop runs until it is within 1e-4 of the
  // lamp and gives up after 100. Both ways out look the same, hence the check that follows.
  for (int i = 0; i < 100 && Distance(HandWorld(), lampAt) > 1e-4f; ++i) Frame();
  EXPECT_LT(Distance(HandWorld(), lampAt), 1e-4f);
  InverseKinematicsAttach* ik = Embedded(chore);
  EXPECT_EQ(ik->GetSkeleton(), Instance());
  EXPECT_EQ(ValueNames(*ik), (std::vector<std::string>{"hand", "elbow", "shoulder"}));
  EXPECT_TRUE(Instance()->FindNode(Symbol("elbow"))->mBoneFlags & SklNodeData::eIKDriven);

  // One more frame runs the skeleton after the track has ended. With its last chain gone the IK
  // skeleton goes too, and the elbow no longer counts as driven.
  c->Kill();
  Frame();
  EXPECT_EQ(Instance()->mpIKHead, nullptr);
  EXPECT_EQ(Instance()->mpIKSkeleton, nullptr);
  EXPECT_FALSE(Instance()->FindNode(Symbol("elbow"))->mBoneFlags & SklNodeData::eIKDriven);
  EXPECT_EQ(ik->GetSkeleton(), nullptr);
  EXPECT_EQ(ik->mpChain, nullptr);
  EXPECT_EQ(chore->GetResource(0)->mResourceProperties.CallCallbacks(ik), 0);
}

// A chore played again while it still plays: the shared resource keeps the
// first track; the second plays a copy owned by its own track controller,
// and so does any later one.
TEST_F(InverseKinematicsTest, ASetUpOnALiveControllerWorksOnACopyOwnedByTheNewTrack) {
  Ptr<Agent> lamp = MakeAgent("Lamp");
  lamp->GetNode()->SetLocalPosition(Vector3(0.5f, 1.2f, 0.4f));
  Chore* chore = Cached("chore reach.chore\nlength 5\nagent Guard\ntrack reach ikattach length 5\nikchain hand 3 Lamp default\n");
  InverseKinematicsAttach* shared = Embedded(chore);
  // The first play binds the chore's own object to its track. The object has one skeleton and one
  // controller, so binding it again for the second play would pull it away from the track still
  // using it.
  Ptr<PC> first = Play(chore);
  Frame();
  Ptr<PC> second = Play(chore);
  Frame();
  ASSERT_EQ(Tracks(first).size(), 1u);
  ASSERT_EQ(Tracks(second).size(), 1u);
  EXPECT_EQ(shared->GetController(), Tracks(first)[0]);
  // Null tells the two cases apart: the first track uses the object held by the chore, while the
  // second finds its copy in its own object data.
  EXPECT_EQ(Tracks(first)[0]->GetObjData<InverseKinematicsAttach>(Symbol()), nullptr);
  InverseKinematicsAttach* copy = Tracks(second)[0]->GetObjData<InverseKinematicsAttach>(Symbol());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, shared);
  EXPECT_EQ(copy->GetController(), Tracks(second)[0]);
  EXPECT_EQ(copy->mTargetNodeName, Symbol("hand"));
  EXPECT_EQ(copy->mAttachAgent, Symbol("Lamp"));
  EXPECT_EQ(ValueNames(*shared), ValueNames(*copy));
  EXPECT_EQ(IKCount(), 2);

  // The first ends: its object leaves; the copy plays on.
  first->Kill();
  Frame();
  EXPECT_EQ(shared->GetSkeleton(), nullptr);
  EXPECT_EQ(IKCount(), 1);
  EXPECT_EQ(Instance()->mpIKHead, copy);
  // The copy still drives the hand, so the flag has to survive the first object's leaving;
  // clearing it there would release a bone that is in use.
  EXPECT_TRUE(Instance()->FindNode(Symbol("hand"))->mBoneFlags & SklNodeData::eIKDriven);

  // Played again after that end, the resource is still not bound again:
  // the first chore's mixers may still point at its values.
  Ptr<PC> third = Play(chore);
  Frame();
  EXPECT_EQ(shared->GetSkeleton(), nullptr);
  InverseKinematicsAttach* another = Tracks(third)[0]->GetObjData<InverseKinematicsAttach>(Symbol());
  ASSERT_NE(another, nullptr);
  EXPECT_EQ(another->GetController(), Tracks(third)[0]);
  EXPECT_EQ(IKCount(), 2);
  first = nullptr;
  second->Kill();
  third->Kill();
  Frame();
  EXPECT_EQ(Instance()->mpIKHead, nullptr);
  second = nullptr;
  third = nullptr;
  PC::DeleteReleased();
}

TEST_F(InverseKinematicsTest, RewindingTheTrackRefreshesTheChainAndDetachingDeletesIt) {
  const IKSkeletonFactory previous = SetIKSkeletonFactory([]() -> IKSkeleton* { return new RecordingIKSkeleton; });
  gChainLog.clear();
  PropertySet keys;
  const Symbol hand("hand");
  keys.SetKeyValue<Symbol>(Symbol("Target Node"), &hand, true);
  Ptr<PC> controller(new PC());
  controller->Play();
  InverseKinematicsAttach ik;
  ASSERT_TRUE(ik.Attach(Instance(), controller.get(), &keys));
  // Time goes forward to 0.2 and 0.5 and then back to 0.1, so one of the three steps is a rewind
  // and the log gains one "refresh". No "Chain Length" key is set yet, so the chain in the log has
  // the default length of 1.
  for (float t : {0.2f, 0.5f, 0.1f}) {
    controller->mTime = t;
    ik.Update();
  }
  EXPECT_EQ(gChainLog, (std::vector<std::string>{"chain hand 1", "refresh"}));
  // Changed keys are followed.
  const int32_t three = 3;
  // The change is delivered by processing the pending callbacks. It updates the stored length but
  // makes no new chain: the log after Kill still has just the one "chain hand 1".
  keys.SetKeyValue<int32_t>(Symbol("Chain Length"), &three, true);
  keys.ProcessPendingCallbacks(false);
  EXPECT_EQ(ik.mChainLength, 3);
  // No frame runs between this and the checks, so Kill itself must detach the object and delete
  // its chain.
  controller->Kill();
  EXPECT_EQ(gChainLog, (std::vector<std::string>{"chain hand 1", "refresh", "chain deleted"}));
  EXPECT_EQ(ik.GetSkeleton(), nullptr);
  SetIKSkeletonFactory(previous);
}

TEST_F(InverseKinematicsTest, TheAgentDestroyedWhileItsIKTrackPlays) {
  Ptr<Agent> lamp = MakeAgent("Lamp");
  lamp->GetNode()->SetLocalPosition(Vector3(0.5f, 1.2f, 0.4f));
  Chore* chore = Cached("chore reach.chore\nlength 5\nagent Guard\ntrack reach ikattach length 5\nikchain hand 3 Lamp default\n");
  Ptr<PC> c = Play(chore);
  Frame();
  Frame();
  InverseKinematicsAttach* ik = Embedded(chore);
  ASSERT_NE(ik->GetSkeleton(), nullptr);
  // The object has to drop its skeleton pointer right here: the chore goes on playing, and the
  // next frame updates its track with no skeleton left to reach.
  Agent::Destroy(mGuard);
  EXPECT_EQ(ik->GetSkeleton(), nullptr);
  Frame();
  c->Kill();
  Frame();
  c = nullptr;
  PC::DeleteReleased();
  // Set up again for an agent that has no skeleton: unbound, nothing added.
  Ptr<Agent> again = MakeAgent("Guard");
  Ptr<PC> d = Play(chore);
  Frame();
  InverseKinematicsAttach* copy = Tracks(d)[0]->GetObjData<InverseKinematicsAttach>(Symbol());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetSkeleton(), nullptr);
  EXPECT_EQ(copy->mAnimation.GetValueCount(), 0);
  d->Kill();
}

// An attach track holds its object inside the chore file; its keys travel
// with the track. Malformed IK statements are refused.
TEST_F(InverseKinematicsTest, AnAttachTrackTravelsInsideItsChoreFile) {
  Chore chore;
  std::string fileName, error;
  ASSERT_TRUE(ChoreDescription::Parse("chore reach.chore\nagent Guard\ntrack reach ikattach\nikchain hand 3 Lamp wick\n",
                                      chore, fileName, error))
      << error;
  Chore back;
  const choretest::ReadResult read = choretest::ReadChore(choretest::WriteChore(chore), back);
  ASSERT_EQ(read.mAnswer, 1);
  ASSERT_EQ(back.GetNumResources(), 1);
  ChoreResource* track = back.GetResource(0);
  EXPECT_TRUE(track->mbEmbedded);
  void* object = track->mhObject.GetHandleObjectPointer();
  MetaClassDescription* type = track->mhObject.GetTypeDescription();
  ASSERT_NE(object, nullptr);
  // The handle may know the object by a base type. CastToConcrete rewrites pointer and type
  // together to the real class, so both go in by address and belong together afterwards.
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(type, GetTypeDescription<InverseKinematicsAttach>());
  const struct {
    const char* mKey;
    const char* mValue;
  } keys[] = {{"Target Node", "hand"}, {"Attach Agent", "Lamp"}, {"Attach Node", "wick"}};
  for (const auto& k : keys) {
    Symbol value;
    EXPECT_TRUE(track->mResourceProperties.GetKeyValue<Symbol>(Symbol(k.mKey), &value, 1)) << k.mKey;
    EXPECT_EQ(value, Symbol(k.mValue)) << k.mKey;
  }
  EXPECT_EQ(track->mResLength, 1.0f);

  // In turn: the count is missing, the count is not a number, an agent comes without its node, and
  // a word is left over.
  for (const char* bad : {"ikchain hand", "ikchain hand three", "ikchain hand 3 Lamp", "ikchain hand 3 Lamp wick extra"}) {
    SCOPED_TRACE(bad);
    Chore refused;
    EXPECT_FALSE(ChoreDescription::Parse(std::string("chore r.chore\nagent Guard\ntrack reach ikattach\n") + bad + "\n",
                                         refused, fileName, error));
  }
}

TEST_F(InverseKinematicsTest, ModuleFilesCarryTheirDefaultKeys) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(InverseKinematicsAttach::WriteModuleDefaults(location));
  ASSERT_TRUE(InverseKinematics::WriteModuleDefaults(location));
  PropertySet attach, ik;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_inversekinematicsattach.prop", attach));
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_inversekinematics.prop", ik));
  const struct {
    PropertySet* mpSet;
    const char* mKey;
    const char* mSymbol;  // null: not a Symbol key
  } symbols[] = {{&attach, "Target Node", "root"},
                 {&attach, "Attach Agent", "default"},
                 {&attach, "Attach Node", "default"},
                 {&ik, "Target Node", "root"}};
  for (const auto& row : symbols) {
    SCOPED_TRACE(row.mKey);
    Symbol value;
    ASSERT_TRUE(row.mpSet->GetKeyValue<Symbol>(Symbol(row.mKey), &value, 1));
    EXPECT_EQ(value, Symbol(row.mSymbol));
  }
  for (PropertySet* set : {&attach, &ik}) {
    // Starting at 0, as match starts at true below, makes the expected value differ from the
    // initial one, so it must have come from the file.
    int32_t length = 0;
    ASSERT_TRUE(set->GetKeyValue<int32_t>(Symbol("Chain Length"), &length, 1));
    EXPECT_EQ(length, 1);
  }
  bool match = true;
  ASSERT_TRUE(ik.GetKeyValue<bool>(Symbol("Match Rotation"), &match, 1));
  EXPECT_FALSE(match);
  // Four keys are the target node, chain length, attach agent and attach node; three are the
  // target node, chain length and match rotation. The counts catch a key written beyond the ones
  // checked above.
  EXPECT_EQ(attach.GetNumKeys(false), 4);
  EXPECT_EQ(ik.GetNumKeys(false), 3);
}

}  // namespace

}  // namespace inversekinematicstest
