// Buckets and affectors: adding particles (pre-aged under the group's
// force), one simulation step (ageing, kill planes and boxes, collisions,
// attraction, forces, teleports, local space), deaths by swap with the last
// particle, the groups' rebuild and membership, and a bucket's deletion once
// it has no emitters and has been empty for five seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "handles/ObjectCacheManager.h"
#include "render/scene/RenderObjectHooks.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "simulation/ParticleTestSupport.h"

namespace {

using namespace particletest;

// Steps particle buckets and affector groups, first by hand and then through the particle set with
// agents. Sim joins one emitter state, one group and one bucket without a scene; a test adds
// affectors and particles, and Step updates the group before the bucket simulates against it. The
// ParticleSetTest cases use the fixture, where Update refreshes the groups and removes idle
// buckets while RenderFrame supplies the time a bucket has been empty. Affectors are placed by a
// matrix with no rotation and the translation in its fourth row, so planes and forces face +Z.
Matrix4 At(const Vector3& position) {
  Matrix4 m;
  m.SetIdentity();
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  return m;
}

// A world-space bucket with one state, fed by hand.
struct Sim {
  // Members are destroyed in reverse order, so the affectors go while the group that lists them
  // still exists. Keep the group declared before them.
  Ptr<ParticleEmitterState> state{new ParticleEmitterState};
  ParticleAffectorGroup group{nullptr, Symbol("g")};
  std::vector<std::unique_ptr<ParticleAffector>> affectors;
  std::unique_ptr<ParticleBucket> bucket;

  explicit Sim(bool local = false) {
    ParticleBucketKey key;
    // A state in the key ties the bucket to that emitter and makes its particles local to it;
    // without one they are in world space.
    if (local) key.mpState = state;
    bucket = std::make_unique<ParticleBucketImpl<1>>(nullptr, key, false);
    bucket->SetAffectorGroup(&group);
  }
  // The bucket goes first because its particles refer to the state and it points at the group.
  ~Sim() { bucket.reset(); }
  // Fills in settings that suit each kind, so a test changes just the field it is about. The
  // reference allows that before the first Update; after an Update, a field written directly also
  // needs MarkChanged on the group.
  ParticleAffector& Add(int32_t kind, const Vector3& position) {
    affectors.push_back(std::make_unique<ParticleAffector>());
    ParticleAffector& a = *affectors.back();
    a.mKind = kind;
    a.mbEnabled = true;
    a.mForceStrength = 1.0f;
    a.mAttractorStrength = 1.0f;
    a.mAttractorMaxDistance = 10.0f;
    a.mExtents = Vector3(0.5f, 0.5f, 0.5f);
    a.mbKillInside = true;
    a.mBounce = 1.0f;
    a.SetPlacement(At(position));
    group.AddAffector(&a);
    return a;
  }
  void Spawn(const Vector3& position, const Vector3& velocity = Vector3(), float lifespan = 10.0f,
             float preAge = 0.0f) {
    ParticleSpawnRecord r{};
    r.mpState = state.get();
    r.mPosition = position;
    r.mVelocity = velocity;
    r.mSizeX = r.mSizeY = 1.0f;
    r.mIntensity = r.mAlpha = r.mBounce = 1.0f;
    r.mLifespan = lifespan;
    r.mPreAge = preAge;
    // AddParticles does not raise the live count, so it is raised here, and a death lowers it
    // again: in the ageing test five spawned and three dead leave 2.
    state->mLiveCount.fetch_add(1);
    bucket->AddParticles(&r, 1);
  }
  void Step(float dt) {
    // The bucket reads the planes, attractors and force sum that the group builds in Update, so
    // stepping it first would use the lists from before.
    group.Update();
    bucket->Simulate(dt);
  }
  int32_t Count() const { return bucket->GetParticleCount(); }
  const ParticleEntry& P(int32_t i) const { return bucket->GetParticles()[static_cast<size_t>(i)]; }
};

constexpr int32_t kForce = EnumParticleAffectorType::eParticleAffector_Force;
constexpr int32_t kAttractor = EnumParticleAffectorType::eParticleAffector_Attractor;
constexpr int32_t kKillPlane = EnumParticleAffectorType::eParticleAffector_KillPlane;
constexpr int32_t kKillBox = EnumParticleAffectorType::eParticleAffector_KillBox;
constexpr int32_t kCollision = EnumParticleAffectorType::eParticleAffector_CollisionPlane;

TEST(ParticleSimulation, ParticlesAgeAndDieBySwapWithTheLast) {
  Sim sim;
  sim.Spawn(Vector3(1, 0, 0), Vector3(), 0.0f);   // lifetime 0: dies even at dt 0
  sim.Spawn(Vector3(2, 0, 0), Vector3(), 0.05f);  // dies at 0.1
  sim.Spawn(Vector3(3, 0, 0), Vector3(), 1.0f);
  sim.Spawn(Vector3(4, 0, 0), Vector3(), 0.01f);  // moved into a freed slot, stepped, dies too
  sim.Spawn(Vector3(5, 0, 0), Vector3(), 1.0f);
  sim.Step(0.0f);
  EXPECT_EQ(sim.Count(), 4) << "lifetime 0: not alive even at dt 0";
  // Both short lifespans, 0.05 and 0.01, end in this step. When the last particle fills a freed
  // slot, that slot has to be handled again before the loop moves on.
  sim.Step(0.1f);
  ASSERT_EQ(sim.Count(), 2);
  EXPECT_EQ(sim.state->mLiveCount.load(), 2);
  // A survivor moved by a swap and then skipped would still have age 0, and one stepped twice
  // would have 0.2.
  for (int32_t i = 0; i < 2; ++i) EXPECT_NEAR(sim.P(i).mAge, 0.1f, 1e-6f);
  EXPECT_EQ(sim.state->mRefCount.load(), 3) << "our Ptr and the two particles";

  // A time scale of 0 keeps them for ever.
  sim.state->mTimeScale = 0.0f;
  // The step is multiplied by the time scale, so 100 seconds add no age to particles that live for
  // 1.
  sim.Step(100.0f);
  EXPECT_EQ(sim.Count(), 2);
}

TEST(ParticleSimulation, PreAgedParticlesAreAdvancedUnderTheGroupForce) {
  Sim sim;
  sim.Add(kForce, Vector3()).mForceStrength = 2.0f;  // axis +Z
  // Pre-ageing happens while the particle is added and uses the group's force sum, so the group
  // must be updated before Spawn, not only in Step.
  sim.group.Update();
  sim.Spawn(Vector3(), Vector3(1, 0, 0), 10.0f, 0.5f);
  // Half a second at speed 1 gives x = 0.5. The force of 2 gives z = 2 * 0.5 * 0.5 / 2 = 0.25 and
  // a z velocity of 2 * 0.5 = 1.
  EXPECT_NEAR(sim.P(0).mPosition.x, 0.5f, 1e-6f);
  EXPECT_NEAR(sim.P(0).mPosition.z, 0.25f, 1e-6f) << "g a^2 / 2";
  EXPECT_NEAR(sim.P(0).mVelocity.z, 1.0f, 1e-6f);
  EXPECT_EQ(sim.P(0).mAge, 0.5f);
  // The step: position with the old velocity, then the velocity.
  sim.state->mGlobalForce = 0.5f;
  // z becomes 0.25 + 1 * 1 = 1.25, then the velocity becomes 1 + 2 * 0.5 * 1 = 2. Changing the
  // velocity first would put z at 2.25.
  sim.Step(1.0f);
  EXPECT_NEAR(sim.P(0).mPosition.z, 1.25f, 1e-6f);
  EXPECT_NEAR(sim.P(0).mVelocity.z, 2.0f, 1e-6f) << "force sum x global force";
}

TEST(ParticleSimulation, KillPlanesAndBoxesKillWhatIsInFront) {
  struct Case {
    const char* mName;
    int32_t mKind;
    bool mKillInside;
    Vector3 mAt;
    bool mDies;
  };
  // The plane passes through the origin facing +Z, and the box has its faces at 0.5 on either
  // side. A particle exactly on a boundary dies, for the box under both settings. The particles
  // are at rest, so the step does not carry them off it.
  const Case cases[] = {
      {"plane: behind", kKillPlane, true, Vector3(0, 0, -1), true},
      {"plane: on it", kKillPlane, true, Vector3(0, 0, 0), true},
      {"plane: ahead", kKillPlane, true, Vector3(0, 0, 1), false},
      {"box inside: inside", kKillBox, true, Vector3(0.2f, 0.2f, 0.2f), true},
      {"box inside: outside", kKillBox, true, Vector3(0.6f, 0, 0), false},
      {"box inside: on a face", kKillBox, true, Vector3(0.5f, 0, 0), true},
      {"box outside: inside", kKillBox, false, Vector3(0.2f, 0.2f, 0.2f), false},
      {"box outside: outside", kKillBox, false, Vector3(0.6f, 0, 0), true},
      {"box outside: on a face", kKillBox, false, Vector3(0, 0, -0.5f), true},
  };
  for (const Case& c : cases) {
    Sim sim;
    sim.Add(c.mKind, Vector3()).mbKillInside = c.mKillInside;
    sim.Spawn(c.mAt);
    sim.Step(0.01f);
    EXPECT_EQ(sim.Count(), c.mDies ? 0 : 1) << c.mName;
  }
  // A box's counts: one shared 5 inside, six 0s outside.
  Sim inside;
  inside.Add(kKillBox, Vector3());
  inside.group.Update();
  EXPECT_EQ(inside.group.mKillPlanes.size(), 6u);
  // Being inside takes all six planes together, hence one entry: a first plane and five more.
  // Being outside takes any one plane, hence six entries with no further plane.
  EXPECT_EQ(inside.group.mKillCounts, std::vector<uint32_t>{5});
  inside.affectors[0]->mbKillInside = false;
  // The field was written directly, so the group has to be told before the next Update rebuilds
  // its planes and counts.
  inside.group.MarkChanged();
  inside.group.Update();
  EXPECT_EQ(inside.group.mKillCounts, std::vector<uint32_t>(6, 0));
}

TEST(ParticleSimulation, CollisionPlanesReflectOrKillTooDeepParticles) {
  Sim sim;
  sim.Add(kCollision, Vector3());  // plane z = 0, particles below it collide
  sim.Spawn(Vector3(0, 0, -0.05f), Vector3(0, 0, -1));  // shallow: reflected
  sim.Spawn(Vector3(1, 0, -0.5f), Vector3(0, 0, -1));   // 0.5 deep: dies
  sim.Spawn(Vector3(2, 0, -0.01f), Vector3());          // at rest behind it: dies
  sim.Spawn(Vector3(3, 0, 1.0f), Vector3(0, 0, -1));    // ahead: untouched
  sim.Step(0.1f);
  ASSERT_EQ(sim.Count(), 2);
  // Deaths move later particles into freed slots, so the bounced one is recognised by its x, which
  // motion along z leaves at exactly 0.
  const ParticleEntry& bounced = sim.P(0).mPosition.x == 0.0f ? sim.P(0) : sim.P(1);
  EXPECT_NEAR(bounced.mVelocity.z, 1.0f, 1e-6f);
  // The particle is first pushed out of the plane, to -0.05 + 0.0505 + 0.001 = 0.0015, and then
  // moves 0.1 at its reflected speed of 1, ending at 0.1015.
  EXPECT_NEAR(bounced.mPosition.z, -0.05f + 0.05f * 1.01f + 0.001f + 0.1f, 1e-5f);

  // A negative bounce stops the particle.
  Sim stop;
  stop.Add(kCollision, Vector3()).mBounce = -2.0f;
  stop.Spawn(Vector3(0, 0, -0.05f), Vector3(0, 0, -1));
  stop.Step(0.1f);
  ASSERT_EQ(stop.Count(), 1);
  EXPECT_EQ(stop.P(0).mVelocity, Vector3());
}

TEST(ParticleSimulation, AttractorsPullWithLinearFallOff) {
  Sim sim;
  sim.Add(kAttractor, Vector3());
  sim.Spawn(Vector3(5, 0, 0));
  sim.Spawn(Vector3(20, 0, 0));  // beyond the range: no pull
  sim.Step(1.0f);
  // Both particles live on, so the indices still follow the order of spawning.
  EXPECT_NEAR(sim.P(0).mVelocity.x, -0.5f, 1e-6f) << "(1 - 5 / 10) towards the centre";
  EXPECT_EQ(sim.P(1).mVelocity, Vector3());

  Sim none;
  none.Add(kAttractor, Vector3()).mAttractorMaxDistance = 0.0f;
  none.group.Update();
  // A range of 0 has no finite inverse, so it is held at 1e6. At a distance of 0.001 the fall-off
  // term is then 0.001 * 1e6 = 1000, far above 1, and there is no pull.
  EXPECT_FLOAT_EQ(none.group.mAttractors[0].mInverseRange, 1e6f);
  none.Spawn(Vector3(0.001f, 0, 0));
  none.Step(1.0f);
  EXPECT_EQ(none.P(0).mVelocity, Vector3());
}

TEST(ParticleSimulation, TeleportsShiftWorldBucketsOnly) {
  for (bool local : {false, true}) {
    Sim sim(local);
    sim.Spawn(Vector3(1, 0, 0));
    sim.state->mTeleportOffset = Vector3(10, 0, 0);
    sim.Step(0.1f);
    // The particle has no velocity, so the offset alone moves it: 1 + 10 = 11. A local particle
    // keeps its position because that is relative to the emitter.
    EXPECT_EQ(sim.P(0).mPosition.x, local ? 1.0f : 11.0f) << local;
  }
}

TEST(ParticleSimulation, LocalBucketsSeeTheAffectorsInTheEmittersSpace) {
  Sim sim(true);
  sim.state->mWorldMatrix = At(Vector3(10, 0, 0));
  // The inverse is set by hand and must match the world matrix, since it is what brings the
  // affectors into the emitter's space.
  sim.state->mInverseWorldMatrix = At(Vector3(-10, 0, 0));
  sim.Add(kAttractor, Vector3(10, 0, 0));      // the emitter's origin
  sim.Add(kKillPlane, Vector3(0, 0, 0));       // world z <= 0
  sim.Spawn(Vector3(5, 0, 1));                 // local: world (15, 0, 1)
  sim.Spawn(Vector3(0, 0, -1));
  sim.Step(1.0f);
  ASSERT_EQ(sim.Count(), 1);
  // In local space the attractor is at 0, so the particle at 5 is pulled towards -x. Taken as a
  // world position, 5 would lie on the other side of the attractor at 10 and the pull would be
  // towards +x.
  EXPECT_LT(sim.P(0).mVelocity.x, 0.0f) << "pulled towards local 0";
}

TEST(ParticleAffectorGroupRules, MembershipCountsEveryAdditionAndDisabledAffectorsStayListed) {
  Sim sim;
  ParticleAffector& a = sim.Add(kForce, Vector3());
  // Sim::Add has already listed it once. Each listing adds its strength of 1, so the force sum
  // becomes 2.
  sim.group.AddAffector(&a);
  EXPECT_EQ(sim.group.CountAffector(&a), 2);
  sim.group.Update();
  EXPECT_FLOAT_EQ(sim.group.mForceSum.z, 2.0f) << "counted twice";
  a.SetEnabled(false);
  sim.group.MarkChanged();
  sim.group.Update();
  EXPECT_EQ(sim.group.mForceSum, Vector3());
  EXPECT_EQ(sim.group.CountAffector(&a), 2);
  sim.group.RemoveAffector(&a);
  EXPECT_EQ(sim.group.CountAffector(&a), 0) << "both go";

  // Cleared first, so that a raised flag can only come from the SetExtents calls below. The first
  // changes the extents by 0.00005, the second by about 0.1.
  a.mbParametersChanged = false;
  a.SetExtents(Vector3(0.50005f, 0.5f, 0.5f));
  EXPECT_FALSE(a.mbParametersChanged) << "within 1e-4: nothing";
  a.SetExtents(Vector3(0.6f, 0.5f, 0.5f));
  EXPECT_TRUE(a.mbParametersChanged);
}

class ParticleSetTest : public ParticleFixture {};

TEST_F(ParticleSetTest, AnAffectorLeavesItsGroupsWhenItGoes) {
  AddAgent("wind", mAffectorModule);
  ::Set<Symbol> groups;
  groups.insert(Symbol("spray"));
  Key<::Set<Symbol>>("wind", "Affector - Groups", groups);
  ParticleAffector* wind = Affector("wind");
  ASSERT_NE(wind, nullptr);
  ParticleAffectorGroup* group = Particles()->FindAffectorGroup(Symbol("spray"), false);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->CountAffector(wind), 1);
  Particles()->Update(0.1f);
  ASSERT_EQ(group->mAttractors.size(), 1u) << "the default kind attracts";
  EXPECT_FLOAT_EQ(group->mAttractors[0].mInverseRange, 0.1f);

  Ptr<Agent> doomed(Agent::FindAgent(Symbol("wind")));
  Agent::Destroy(doomed);
  // Checked before the next Update: the affector leaves the list as it is destroyed, so the group
  // keeps no pointer to it. The attractor built from it goes with the Update that follows.
  EXPECT_EQ(group->mAffectors.size(), 0u);
  Particles()->Update(0.1f);
  EXPECT_EQ(group->mAttractors.size(), 0u);
}

TEST_F(ParticleSetTest, EqualKeysShareABucketThatGoesFiveSecondsAfterItEmptied) {
  ParticleBucketKey key;
  key.mhSprite = mhSprite;
  ParticleBucket* bucket = Particles()->GetBucket(key);
  ParticleBucketKey same = key;
  // A separate handle made from the address: keys must compare by the resource they name, not by
  // the handle object.
  same.mhSprite = Handle<ParticleSprite>(ResourceAddress("water.sprite"));
  EXPECT_EQ(Particles()->GetBucket(same), bucket);
  same.mbSoftDepthTest = true;
  EXPECT_NE(Particles()->GetBucket(same), bucket);
  EXPECT_EQ(Particles()->GetBuckets().GetCount(), 2);

  bucket->AddEmitter();
  RenderObjectSubmitContext context;
  context.mFrameTime = 1.0f;
  // Ten seconds pass, twice the limit, and the bucket stays because an emitter is registered. The
  // time comes from the context's frame time; Update is given 0.
  for (int32_t frame = 0; frame < 10; ++frame) {
    bucket->RenderFrame(&context);
    Particles()->Update(0.0f);
  }
  EXPECT_EQ(Particles()->GetBuckets().GetHead(), bucket) << "an emitter still uses it";
  bucket->RemoveEmitter();
  // Starts the empty time from 0, whatever the ten frames above left in it.
  bucket->SetEmptyTime(0.0f);
  for (int32_t frame = 0; frame < 5; ++frame) {
    bucket->RenderFrame(&context);
    Particles()->Update(0.0f);
  }
  ASSERT_EQ(Particles()->GetBuckets().GetHead(), bucket) << "5.0 is not above 5";
  // The sixth frame takes the empty time from 5.0 to 6.0, and the Update after it removes the
  // bucket.
  bucket->RenderFrame(&context);
  Particles()->Update(0.0f);
  // The bucket may be deleted by now, so its pointer is compared and not followed. The one left is
  // the soft depth test bucket, which was never rendered here and so gained no empty time.
  EXPECT_NE(Particles()->GetBuckets().GetHead(), bucket);
  EXPECT_EQ(Particles()->GetBuckets().GetCount(), 1);
}

// The game flushes its object cache while a fountain sprays: the emitter
// looks its properties and sprite up again (they come back from their
// files), sprays on, and once it is switched off its particles die and its
// bucket goes.
TEST_F(ParticleSetTest, AnEmitterSpraysOnAcrossAFlushAndItsBucketGoes) {
  loctest::ScratchFolder folder;
  // Each stream is a temporary that creates an empty file and closes it at once, so both names
  // exist before the location is made.
  for (const char* name : {"water.sprite", "water.particle"}) std::ofstream(folder.Sub(name).c_str());
  Ptr<ResourceConcreteLocation> files =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Particles>/"), folder.Sub(""), false);
  ASSERT_TRUE(files);
  for (HandleBase* resource : {static_cast<HandleBase*>(&mhSprite), static_cast<HandleBase*>(&mhProperties)}) {
    // The location has to be set before the save: the file goes there, and after the flush the
    // resource is read from there.
    resource->GetHandleObjectInfo()->SetLocation(files);
    ASSERT_TRUE(resource->SaveObject());
  }
  AddAgent("fountain", mEmitterModule);
  Key<float>("fountain", "Emitter - Spawn Rate", 20.0f);
  ParticleEmitter* fountain = Emitter("fountain");
  ASSERT_NE(fountain, nullptr);
  RenderObjectSubmitContext context;
  context.mFrameTime = 0.1f;
  // One round is 0.1 seconds for the emitters, the particles and the empty time alike. Update may
  // delete buckets, so it runs before the list is walked, not during the walk.
  const auto frames = [&](int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      Particles()->Update(0.1f);
      for (ParticleBucket* b = Particles()->GetBuckets().GetHead(); b; b = LinkedList<ParticleBucket, 0>::Next(b)) {
        b->Simulate(0.1f);
        b->RenderFrame(&context);
      }
    }
  };
  frames(5);
  const int32_t sprayed = fountain->mSpawnCounter;
  EXPECT_GT(sprayed, 0);

  ObjectCacheManager::Get()->FlushAll();
  // Looks at the record's own pointer, since going through the handle could load the object again
  // and hide the flush.
  EXPECT_EQ(mhProperties.GetHandleObjectInfo()->mpObject, nullptr) << "nothing locks it";
  frames(5);
  EXPECT_GT(fountain->mSpawnCounter, sprayed) << "read again from its file";
  ASSERT_NE(mhProperties.GetHandleObjectInfo()->mpObject, nullptr);

  Key<bool>("fountain", "Emitter - Enabled", false);
  ObjectCacheManager::Get()->FlushAll();
  // Three seconds are enough for the particles to die, while the bucket must still be there for
  // the checks that follow.
  frames(30);
  ASSERT_NE(Particles()->GetBuckets().GetHead(), nullptr);
  EXPECT_EQ(Particles()->GetBuckets().GetHead()->GetParticleCount(), 0) << "the particles died";
  mScene.DeleteAgentNow(Symbol("fountain"));
  // Six seconds exceed the five-second limit, even if the empty time only starts once the agent is
  // gone.
  frames(60);
  EXPECT_EQ(Particles()->GetBuckets().GetCount(), 0) << "the idle bucket went";
  ObjectCacheManager::Get()->FlushAll();
  // Must come before the IsLoaded check, which may bring the object back into the record.
  EXPECT_EQ(mhProperties.GetHandleObjectInfo()->mpObject, nullptr) << "nothing uses it";
  EXPECT_TRUE(mhProperties.IsLoaded()) << "and can be read again";
}

}  // namespace
