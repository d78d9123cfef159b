// A scene's particle set: buckets shared by emitters with equal descriptions
// and freed only once unused and idle long enough, affector groups made only
// on request, the order of the per-frame step, joining and leaving, and the
// tear-down when the scene closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/SceneParticleSet.h"
#include "simulation/ParticleAffector.h"
#include "simulation/ParticleAffectorGroup.h"
#include "simulation/ParticleBucket.h"
#include "simulation/ParticleEmitter.h"
#include "scene/SceneTestSupport.h"

namespace {

using namespace scenetest;

// Kept at file scope because the emitters and affectors append to it from inside their own Update
// overrides. Entries from an earlier test would spoil the exact comparison of the step order, so
// SetUp empties it.
std::vector<std::string> gSteps;  // what the recording objects did, in order

// An emitter that logs its name and time step before running the real step. With mbLeaveOnUpdate
// it then takes itself out of the scene while the set is still stepping its emitters, so the set
// must have its way to the next emitter before, or regardless of, that removal.
class RecordingEmitter : public ParticleEmitter {
 public:
  explicit RecordingEmitter(std::string name, bool leaveOnUpdate = false)
      : mName(std::move(name)), mbLeaveOnUpdate(leaveOnUpdate) {}
  void Update(float timeStep) override {
    gSteps.push_back("emitter " + mName + " " + std::to_string(timeStep));
    ParticleEmitter::Update(timeStep);
    if (mbLeaveOnUpdate) LeaveScene();
  }
  std::string mName;
  bool mbLeaveOnUpdate;
};

class RecordingAffector : public ParticleAffector {
 public:
  explicit RecordingAffector(std::string name) : mName(std::move(name)) {}
  void Update() override { gSteps.push_back("affector " + mName); }
  std::string mName;
};

class SceneParticleSetTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    gSteps.clear();
  }
  // The scene closes while the base fixture is still up. In the closing test, which has closed the
  // scene once already, this close ends the fresh set made by the last GetParticleSet call.
  void TearDown() override {
    mScene.Close();
    SceneFixture::TearDown();
  }
};

TEST_F(SceneParticleSetTest, EmittersWithEqualDescriptionsShareOneBucket) {
  SceneParticleSet* set = mScene.GetParticleSet();
  ASSERT_EQ(set, mScene.GetParticleSet()) << "made once, on the first request";
  EXPECT_EQ(set->GetScene(), &mScene);

  ParticleBucketDescription base;
  base.mValues[2] = 7;
  base.mFlags[1] = 1;
  base.mhResources[0] = Handle<PropertySet>(ResourceAddress("smoke.prop"));
  // The only bit set lies above the low 32, so the shared description holds a value that a 32-bit
  // field could not carry.
  base.mKeys[1] = 0x100000000ull;

  // Each row changes one part of the description: a different bucket.
  struct Case {
    const char* mPart;
    void (*mChange)(ParticleBucketDescription&);
  };
  // Each change hits an element that base leaves alone (mValues[3] beside mValues[2], mKeys[0]
  // beside mKeys[1]), so each row differs from base in one place. The lambdas capture nothing and
  // therefore convert to the plain function pointer.
  const Case cases[] = {
      {"a 32-bit value", [](ParticleBucketDescription& d) { d.mValues[3] = 1; }},
      {"a flag byte", [](ParticleBucketDescription& d) { d.mFlags[3] = 1; }},
      {"a resource", [](ParticleBucketDescription& d) {
         d.mhResources[1] = Handle<PropertySet>(ResourceAddress("spark.prop"));
       }},
      {"a 64-bit value", [](ParticleBucketDescription& d) { d.mKeys[0] = 1; }},
  };
  ParticleBucket* shared = set->GetBucket(base);
  ParticleBucketDescription same = base;
  same.mhResources[0] = Handle<PropertySet>(ResourceAddress("smoke.prop"));  // another handle, same resource
  EXPECT_EQ(set->GetBucket(same), shared);
  for (const Case& c : cases) {
    ParticleBucketDescription other = base;
    c.mChange(other);
    ParticleBucket* bucket = set->GetBucket(other);
    EXPECT_NE(bucket, shared) << c.mPart;
    EXPECT_EQ(set->GetBuckets().GetTail(), bucket) << c.mPart << ": new buckets go to the tail";
  }
  // Five is the shared bucket plus one for each of the four changed descriptions; the lookup with
  // the equal description added none.
  EXPECT_EQ(set->GetBuckets().GetCount(), 5);

  RecordingEmitter a("a"), b("b");
  a.mBucketDescription = base;
  b.mBucketDescription = same;
  a.JoinScene(set);
  b.JoinScene(set);
  set->Update(0.5f);
  EXPECT_EQ(a.GetBucket(), shared);
  EXPECT_EQ(b.GetBucket(), shared);
  // Asking the set for a bucket does not count as using it: base and same were both looked up
  // directly above, yet the two users are just the two emitters.
  EXPECT_EQ(shared->mUserCount, 2);
}

TEST_F(SceneParticleSetTest, ABucketGoesOnlyWithoutUsersAndIdleForMoreThanFiveFrames) {
  SceneParticleSet* set = mScene.GetParticleSet();
  RecordingEmitter user("user");
  user.JoinScene(set);
  set->Update(0.1f);
  ParticleBucket* bucket = user.GetBucket();
  ASSERT_NE(bucket, nullptr);

  struct Case {
    int32_t mUsers;
    int32_t mIdle;
    bool mKept;
  };
  // The rows run in order on one bucket, so the row that deletes it has to be last: the head check
  // at the top of the loop needs the bucket alive. The counts are written straight into the
  // bucket, which saves stepping the set through idle frames.
  const Case cases[] = {
      {1, 100, true},  // in use: never deleted
      {0, 5, true},    // idle, but not yet above 5
      {0, 6, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set->GetBuckets().GetHead(), bucket);
    bucket->mUserCount = c.mUsers;
    bucket->mIdleCount = c.mIdle;
    if (c.mUsers == 0) user.LeaveScene();  // gives its count back, then the set steps without it
    set->Update(0.1f);
    EXPECT_EQ(set->GetBuckets().GetCount(), c.mKept ? 1 : 0) << c.mUsers << " users, idle " << c.mIdle;
  }
}

TEST_F(SceneParticleSetTest, AffectorGroupsAreMadeOnlyWhenAskedAndFoundByName) {
  SceneParticleSet* set = mScene.GetParticleSet();
  EXPECT_EQ(set->FindAffectorGroup(Symbol("wind"), false), nullptr);
  EXPECT_EQ(set->GetAffectorGroups().GetCount(), 0) << "no create flag, no group";

  ParticleAffectorGroup* wind = set->FindAffectorGroup(Symbol("wind"), true);
  ParticleAffectorGroup* rain = set->FindAffectorGroup(Symbol("rain"), true);
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->mpSet, set);
  EXPECT_EQ(wind->mName, Symbol("wind"));
  EXPECT_EQ(set->GetAffectorGroups().GetHead(), rain) << "new groups go to the head";
  // The create flag matters only for a missing name. Asking again with true gives the group that
  // exists, and the count below stays 2.
  EXPECT_EQ(set->FindAffectorGroup(Symbol("wind"), true), wind);
  EXPECT_EQ(set->FindAffectorGroup(Symbol("wind"), false), wind);
  EXPECT_EQ(set->GetAffectorGroups().GetCount(), 2);
}

TEST_F(SceneParticleSetTest, TheStepRunsAffectorsThenEmittersAndSurvivesOneLeaving) {
  SceneParticleSet* set = mScene.GetParticleSet();
  RecordingEmitter first("first", true), second("second");
  RecordingAffector force("force");
  first.JoinScene(set);
  second.JoinScene(set);
  force.JoinScene(set);
  set->Update(0.25f);
  // The force joined last but is expected first, while the emitters keep their joining order.
  // std::to_string prints a float with six decimals, and 0.25 is exact in binary, hence 0.250000.
  const std::vector<std::string> expected = {"affector force", "emitter first 0.250000", "emitter second 0.250000"};
  EXPECT_EQ(gSteps, expected);
  EXPECT_EQ(first.GetSet(), nullptr) << "left during its own step";
  EXPECT_EQ(set->GetEmitters().GetHead(), &second);
  // Both emitters have equal default descriptions and so share the head bucket; two users minus
  // the one that left gives 1.
  EXPECT_EQ(set->GetBuckets().GetHead()->mUserCount, 1) << "the leaver gave its bucket back";
}

TEST_F(SceneParticleSetTest, RemovingWhatIsNotLinkedChangesNothing) {
  SceneParticleSet* set = mScene.GetParticleSet();
  RecordingEmitter linked("linked"), stray("stray");
  // The stray objects share a name but were linked nowhere; removal goes by the object, answers
  // false and must leave the linked emitter at the head.
  RecordingAffector strayAffector("stray");
  linked.JoinScene(set);
  EXPECT_FALSE(set->RemoveEmitter(&stray));
  EXPECT_FALSE(set->RemoveAffector(&strayAffector));
  EXPECT_FALSE(set->RemoveEmitter(nullptr));
  EXPECT_EQ(set->GetEmitters().GetCount(), 1);
  EXPECT_EQ(set->GetEmitters().GetHead(), &linked);
  EXPECT_TRUE(set->RemoveEmitter(&linked));
  EXPECT_FALSE(set->RemoveEmitter(&linked)) << "a second removal finds nothing";
}

TEST_F(SceneParticleSetTest, ClosingTheSceneClearsTheSetAndEveryMemberLeaves) {
  SceneParticleSet* set = mScene.GetParticleSet();
  // Made on the heap so that the test can run its destructor after the scene has closed. The set
  // does not own its members: closing only unlinks them, and the affector lives on the stack.
  auto* emitter = new RecordingEmitter("e");
  RecordingAffector affector("a");
  emitter->JoinScene(set);
  affector.JoinScene(set);
  set->FindAffectorGroup(Symbol("wind"), true);
  set->Update(0.1f);
  ASSERT_EQ(set->GetBuckets().GetCount(), 1);

  mScene.Close();
  EXPECT_EQ(mScene.mpParticles, nullptr);
  EXPECT_EQ(emitter->GetSet(), nullptr);
  EXPECT_EQ(emitter->GetBucket(), nullptr) << "the bucket went with the set";
  EXPECT_EQ(affector.GetSet(), nullptr);
  delete emitter;  // leaving again touches nothing freed

  // The next activation makes a fresh set.
  SceneParticleSet* again = mScene.GetParticleSet();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetBuckets().GetCount(), 0);
  EXPECT_EQ(again->GetAffectorGroups().GetCount(), 0);
}

}  // namespace
