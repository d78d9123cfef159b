// The particle emitter module: which agents get one, its 54 keys (and the
// affector's nine) with their defaults, the setters' rules (angles, time
// scale, keys that change the bucket), spawning counts and pre-ages, bursts,
// pre roll, teleports, the spawn shapes, and the two script functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "meta/MetaMemberDescription.h"
#include "simulation/ParticleAffectorGroup.h"
#include "simulation/ParticleTestSupport.h"

namespace {

using namespace particletest;

// Emitters are driven from outside here: a test adds an agent with the emitter module, writes its
// keys, steps the particle set, and then reads the emitter, its bucket and its shared state. A key
// write reaches the emitter at once, but a bucket is handed out in the set's Update, so GetBucket
// is null between a bucket-changing write and the next step. Update also does the spawning, which
// makes its step length part of the arithmetic in the counts and ages below. TakeSpawnCounter
// empties what it reads, so a second read without a step between gives 0.
class ParticleEmitterTest : public ParticleFixture {};

TEST_F(ParticleEmitterTest, ModuleFilesHoldEveryKeyWithItsDefault) {
  PropertySet emitter, affector;
  ParticleEmitter::AddModuleKeyDefaults(emitter);
  ParticleAffector::AddModuleKeyDefaults(affector);
  for (int32_t i = 0; i < ParticleEmitter::kEmitterKeyCount; ++i)
    EXPECT_NE(emitter.GetKeyValuePtr(Symbol(ParticleEmitter::kKeyNames[i]), false), nullptr)
        << ParticleEmitter::kKeyNames[i];
  // One name table serves both modules: the emitter's keys come first and the affector's follow,
  // so this loop starts at kEmitterKeyCount. A key added in the wrong part is looked up in the
  // wrong property set and fails here.
  for (int32_t i = 0; i < ParticleEmitter::kAffectorKeyCount; ++i)
    EXPECT_NE(affector.GetKeyValuePtr(Symbol(ParticleEmitter::kKeyNames[ParticleEmitter::kEmitterKeyCount + i]), false),
              nullptr)
        << ParticleEmitter::kKeyNames[ParticleEmitter::kEmitterKeyCount + i];

  struct FloatCase {
    const char* mKey;
    float mValue;
  };
  const FloatCase floats[] = {
      {"Emitter - Spawn Rate", 1.0f},         {"Emitter - Spawn Burst Duration", -1.0f},
      {"Emitter - Fade Near Start", 1.0f},    {"Emitter - Fade Near End", 0.5f},
      {"Emitter - Fade Far Start", 299.0f},   {"Emitter - Fade Far End", 300.0f},
      {"Emitter - Sprite Animation Rate", 10.0f}, {"Emitter - Teleport Threshold", -1.0f},
      {"Emitter - Time Scale", 1.0f},         {"Emitter - Global Alpha", 1.0f},
      {"Emitter - PP Lifespan Max", 1.0f},    {"Emitter - Effect Scale", 1.0f},
  };
  for (const FloatCase& c : floats) {
    // The start value -99 is none of the expected defaults, so a read that leaves it untouched
    // cannot pass for a match.
    float value = -99.0f;
    ASSERT_TRUE(emitter.GetKeyValue<float>(Symbol(c.mKey), &value, 0)) << c.mKey;
    EXPECT_EQ(value, c.mValue) << c.mKey;
  }
  bool enabled = false;
  ASSERT_TRUE(emitter.GetKeyValue<bool>(Symbol("Emitter - Enabled"), &enabled, 0));
  EXPECT_TRUE(enabled);
  BlendMode mode;
  ASSERT_TRUE(emitter.GetKeyValue<BlendMode>(Symbol("Emitter - Alpha Mode"), &mode, 0));
  // -1 is no blend mode of its own: a bucket made with it takes the mode of its sprite.
  EXPECT_EQ(mode.mVal, -1);

  EnumParticleAffectorType kind;
  ASSERT_TRUE(affector.GetKeyValue<EnumParticleAffectorType>(Symbol("Affector - Type"), &kind, 0));
  EXPECT_EQ(kind.mVal, 2);
  float maxDistance = 0.0f, bounce = 0.0f;
  affector.GetKeyValue<float>(Symbol("Attractor - Max Distance"), &maxDistance, 0);
  affector.GetKeyValue<float>(Symbol("Collider - Bounce"), &bounce, 0);
  EXPECT_EQ(maxDistance, 10.0f);
  EXPECT_EQ(bounce, 1.0f);
  Vector3 extents;
  affector.GetKeyValue<Vector3>(Symbol("KillVolume - Extents"), &extents, 0);
  EXPECT_EQ(extents, Vector3(0.5f, 0.5f, 0.5f));
}

TEST_F(ParticleEmitterTest, OnlyAgentsOfTheModuleGetAnEmitterFilledFromTheirKeys) {
  mScene.AddAgent(String("rock"), Handle<PropertySet>());
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Emitter("rock"), nullptr);
  EXPECT_EQ(e->GetSet(), Particles());
  EXPECT_TRUE(e->mbEnabled);
  EXPECT_EQ(e->mSpawnRate, 1.0f);
  EXPECT_EQ(e->mSpriteAnimationRate, 10.0f);
  EXPECT_EQ(e->GetBucketKey().mAlphaMode, -1);
  EXPECT_EQ(e->GetState()->mFadeFarEnd, 300.0f);
  EXPECT_FLOAT_EQ(e->GetState()->mFadeNearScale, 2.0f) << "1 / (1.0 - 0.5)";
  EXPECT_EQ(e->GetState()->mpEmitter, e);
}

// The reflection copies of an emitter and an affector carry their settings
// and join nothing: no set, no bucket, no state, no group.
TEST_F(ParticleEmitterTest, ReflectionCopiesCarryTheSettingsAndJoinNothing) {
  mScene.AddAgent(String("wind"), mAffectorModule);
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  ASSERT_NE(e, nullptr);
  e->SetSpawnRate(7.0f);
  e->SetSpawnAngle(Vector2(30.0f, 10.0f));
  MetaClassDescription* emitterType = GetTypeDescription<ParticleEmitter>();
  // CopyConstruct builds into raw storage, so the array needs the size and alignment of the class.
  // No destructor runs for it by itself, which is why the copy is ended through Destroy.
  alignas(ParticleEmitter) unsigned char emitterCopy[sizeof(ParticleEmitter)];
  emitterType->CopyConstruct(emitterCopy, e);
  auto* copy = reinterpret_cast<ParticleEmitter*>(emitterCopy);
  EXPECT_EQ(copy->mSpawnRate, 7.0f);
  EXPECT_EQ(copy->mSpawnAngle, e->mSpawnAngle);
  // The cone cosine is derived from the spawn angle, here cos(15) for the larger angle of 30
  // degrees. The copy has to carry it along with the angle, since no setter runs on the copy to
  // work it out again.
  EXPECT_EQ(copy->mConeCosine, e->mConeCosine);
  EXPECT_EQ(copy->GetBucketKey().mAlphaMode, -1);
  EXPECT_EQ(copy->GetSet(), nullptr);
  EXPECT_EQ(copy->GetBucket(), nullptr);
  EXPECT_EQ(copy->GetState(), nullptr);
  emitterType->Destroy(copy);
  // Destroying a copy that joined nothing must leave the original in its set.
  EXPECT_EQ(e->GetSet(), Particles());

  ParticleAffector source;
  // This affector has no agent, so the test joins it to the set by hand and detaches it again once
  // its copy has been checked and destroyed.
  source.JoinScene(Particles());
  Set<Symbol> groups;
  groups.insert(Symbol("rain"));
  source.SetGroups(groups);
  source.SetForceStrength(3.0f);
  source.SetBounce(0.5f);
  MetaClassDescription* affectorType = GetTypeDescription<ParticleAffector>();
  alignas(ParticleAffector) unsigned char affectorCopy[sizeof(ParticleAffector)];
  affectorType->CopyConstruct(affectorCopy, &source);
  auto* affector = reinterpret_cast<ParticleAffector*>(affectorCopy);
  EXPECT_EQ(affector->mForceStrength, 3.0f);
  EXPECT_EQ(affector->mBounce, 0.5f);
  EXPECT_EQ(affector->mGroups.count(Symbol("rain")), 1u);
  EXPECT_EQ(affector->GetSet(), nullptr);
  affectorType->Destroy(affector);
  source.Detach();
  // A copy of an agent's affector does not keep the agent's uncounted
  // pointer, so it can outlive the agent.
  ParticleAffector* attached = Affector("wind");
  ASSERT_NE(attached, nullptr);
  alignas(ParticleAffector) unsigned char orphanCopy[sizeof(ParticleAffector)];
  affectorType->CopyConstruct(orphanCopy, attached);
  // The order is the point: the agent goes first, then the copy. A copy that had kept the agent's
  // pointer would reach into freed memory when destroyed.
  mScene.DeleteAgentNow(Symbol("wind"));
  affectorType->Destroy(reinterpret_cast<ParticleAffector*>(orphanCopy));

  for (MetaClassDescription* record : {GetTypeDescription<ParticleAttractorParams>(),
                                       GetTypeDescription<ParticleKillPlaneParams>(),
                                       GetTypeDescription<ParticleCollisionPlaneParams>()}) {
    int32_t members = 0;
    // Members form a linked list from mpFirstMember, so counting means walking it to the null end.
    // A member left out of the description of one of these structs shows as a count below 3.
    for (MetaMemberDescription* m = record->mpFirstMember; m; m = m->mpNextMember) ++members;
    EXPECT_EQ(members, 3) << record->mpTypeInfoName;
  }
}

TEST_F(ParticleEmitterTest, SettersFollowTheirRules) {
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  ASSERT_NE(e, nullptr);
  // The larger angle sets the cone and half of it is the opening: 90 gives cos(45). Each axis is
  // then scaled by its share of the larger angle, so X is 90 / 90 = 1 and Y is 30 / 90 = 1/3.
  Key<Vector2>("fountain", "Emitter - Spawn Angle", Vector2(90.0f, 30.0f));
  EXPECT_NEAR(e->mConeCosine, std::cos(45.0f * 3.14159265f / 180.0f), 1e-6f);
  EXPECT_FLOAT_EQ(e->mConeXScale, 1.0f);
  EXPECT_FLOAT_EQ(e->mConeYScale, 1.0f / 3.0f);
  // The same rule with Y as the larger angle: half of 40 is 20 degrees, X is 20 / 40 = 0.5 and Y
  // is 1.
  Key<Vector2>("fountain", "Emitter - Spawn Angle", Vector2(20.0f, 40.0f));
  EXPECT_NEAR(e->mConeCosine, std::cos(20.0f * 3.14159265f / 180.0f), 1e-6f);
  EXPECT_FLOAT_EQ(e->mConeXScale, 0.5f);
  EXPECT_FLOAT_EQ(e->mConeYScale, 1.0f);
  // With both angles 0 there is no larger angle to divide by. The cone closes to cosine 1, so the
  // random direction becomes exact and can be compared without a tolerance.
  Key<Vector2>("fountain", "Emitter - Spawn Angle", Vector2(0.0f, 0.0f));
  EXPECT_EQ(e->mConeCosine, 1.0f);
  EXPECT_EQ(e->RandomSpawnDirection(), Vector3(0.0f, 0.0f, 1.0f)) << "the default cone is +Z";

  // A negative time scale is held at 0, so time stops for the emitter and never runs backwards.
  Key<float>("fountain", "Emitter - Time Scale", -2.0f);
  EXPECT_EQ(e->GetState()->mTimeScale, 0.0f);
  // The key is in degrees and the field in radians: 90 becomes half of pi.
  Key<float>("fountain", "Emitter - PP Rotation Max", 90.0f);
  EXPECT_NEAR(e->mRotationMax, 1.5707963f, 1e-6f);
  // The far end is still at its default of 300, so the fade length is 300 - 300 = 0. The floor of
  // 0.001 turns the scale into 1 / 0.001 = 1000 where a plain division would have no finite
  // result.
  Key<float>("fountain", "Emitter - Fade Far Start", 300.0f);
  EXPECT_FLOAT_EQ(e->GetState()->mFadeFarScale, 1000.0f) << "a length below 0.001 counts as 0.001";

  // Low resolution is ignored while the render feature is off.
  RenderDevice::SetRenderFeatureEnabled(RenderDevice::eFeature_LowResAlpha, false);
  Key<bool>("fountain", "Emitter - Low Resolution", true);
  EXPECT_FALSE(e->GetBucketKey().mbLowResolution);
}

TEST_F(ParticleEmitterTest, KeyChangesThatSelectABucketLetTheOldOneGo) {
  mScene.AddAgent(String("spout"), mEmitterModule);
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  // The spout sits on layer 3 from the start, so the fountain finds a bucket with an equal key
  // when it moves there later.
  Key<int32_t>("spout", "Emitter - Render Layer", 3);
  Key<float>("fountain", "Emitter - Spawn Rate", 4.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Max", 2.0f);
  // The first step gives the emitter its bucket and reserves room in it for 2 seconds x 4 a second
  // = 8 particles.
  Particles()->Update(0.1f);
  ParticleBucket* first = e->GetBucket();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetEmitterCount(), 1);
  EXPECT_EQ(first->GetReserve(), 8) << "lifespan max x rate";

  Key<int32_t>("fountain", "Emitter - Render Layer", 0);
  EXPECT_EQ(e->GetBucket(), first) << "the same value keeps the bucket";
  Key<int32_t>("fountain", "Emitter - Render Layer", 3);
  // The old bucket is left during the key write itself, before another step. Its emitter count and
  // its reserve must drop with it, or it would go on holding room for an emitter that has gone.
  EXPECT_EQ(e->GetBucket(), nullptr);
  EXPECT_EQ(first->GetEmitterCount(), 0);
  EXPECT_EQ(first->GetReserve(), 0);
  Particles()->Update(0.1f);
  ASSERT_NE(e->GetBucket(), nullptr);
  EXPECT_NE(e->GetBucket(), first);
  EXPECT_EQ(e->GetBucket()->GetKey().mRenderLayer, 3);

  EXPECT_EQ(e->GetBucket(), Emitter("spout")->GetBucket()) << "equal keys share";
  // A local-space emitter never shares its bucket.
  Key<bool>("spout", "Emitter - Local Space", true);
  // Both emitters get the same value again, so nothing but the local-space rule can part them. The
  // key of a local-space bucket holds the emitter's own state, which makes two such keys unequal.
  Key<bool>("fountain", "Emitter - Local Space", true);
  Particles()->Update(0.1f);
  EXPECT_NE(Emitter("spout")->GetBucket(), e->GetBucket());
  EXPECT_EQ(e->GetBucket()->GetKey().mpState.get(), e->GetState());
}

TEST_F(ParticleEmitterTest, ContinuousSpawningSpreadsParticlesBackInTime) {
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  Key<float>("fountain", "Emitter - Spawn Rate", 10.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Min", 5.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Max", 5.0f);
  // 10 a second x 0.25 seconds makes 2.5 due, so 2 are spawned and 0.5 waits in the accumulator.
  // They fell due at 0.1 and 0.2 seconds into the step, so they start with the ages 0.15 and 0.05.
  Particles()->Update(0.25f);
  ParticleBucket* bucket = e->GetBucket();
  ASSERT_NE(bucket, nullptr);
  ASSERT_EQ(bucket->GetParticleCount(), 2);
  EXPECT_NEAR(bucket->GetParticles()[0].mAge, 0.15f, 1e-6f);
  EXPECT_NEAR(bucket->GetParticles()[1].mAge, 0.05f, 1e-6f);
  EXPECT_NEAR(e->mAccumulator, 0.5f, 1e-6f);
  // The lifespan of 5 seconds keeps the first two alive, so the count shows the additions alone:
  // 0.5 + 2.5 = 3 due, and 2 + 3 = 5.
  Particles()->Update(0.25f);
  EXPECT_EQ(bucket->GetParticleCount(), 5) << "0.5 carried over: 3 more";
  EXPECT_EQ(e->GetLiveCount(), 5);
  EXPECT_EQ(e->TakeSpawnCounter(), 5);
  EXPECT_EQ(e->TakeSpawnCounter(), 0);

  // A time scale of 0 spawns nothing.
  Key<float>("fountain", "Emitter - Time Scale", 0.0f);
  // Particles already made stay in the bucket; a time scale of 0 stops new ones and removes none.
  Particles()->Update(0.25f);
  EXPECT_EQ(bucket->GetParticleCount(), 5);
}

TEST_F(ParticleEmitterTest, AnInstantBurstSpawnsOnceUntilSwitchedOffAndOn) {
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  // A duration of 0 makes the rate a plain count: 20 particles in one step, however long the step
  // is. They are born together, so none gets a pre-age as in continuous spawning.
  Key<float>("fountain", "Emitter - Spawn Burst Duration", 0.0f);
  Key<float>("fountain", "Emitter - Spawn Rate", 20.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Min", 5.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Max", 5.0f);
  Key<float>("fountain", "Emitter - Time Scale", 0.0f);  // a burst ignores time
  Particles()->Update(0.1f);
  EXPECT_EQ(e->TakeSpawnCounter(), 20);
  for (const ParticleEntry& p : e->GetBucket()->GetParticles()) EXPECT_EQ(p.mAge, 0.0f);
  Particles()->Update(0.1f);
  Particles()->Update(0.1f);
  EXPECT_EQ(e->TakeSpawnCounter(), 0);
  // A spent burst is armed again by switching off and on. The step between the two writes lets the
  // set see the emitter while it is off.
  Key<bool>("fountain", "Emitter - Enabled", false);
  Particles()->Update(0.1f);
  Key<bool>("fountain", "Emitter - Enabled", true);
  Particles()->Update(0.1f);
  EXPECT_EQ(e->TakeSpawnCounter(), 20);
}

TEST_F(ParticleEmitterTest, PreRollStartsAsIfRunningAndSkipsExpiredParticles) {
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  Key<float>("fountain", "Emitter - Spawn Rate", 10.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Min", 1.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Max", 2.0f);
  Key<bool>("fountain", "Emitter - Pre Roll", true);
  // Pre roll adds the longest lifespan to the first step: (2.0 + 0.1) seconds x 10 a second = 21
  // due. Lifespans are random between 1 and 2, so the number skipped varies from run to run and
  // the count is only bounded.
  Particles()->Update(0.1f);
  const int32_t made = e->TakeSpawnCounter();
  EXPECT_GT(made, 5);
  EXPECT_LT(made, 21) << "21 due, those older than their lifespan skipped";
  for (const ParticleEntry& p : e->GetBucket()->GetParticles()) {
    EXPECT_LT(p.mAge, p.mLifetime);
    EXPECT_LE(p.mAge, 2.1f + 1e-5f);
  }
  // Scale 0: nothing is made, yet the accumulator is spent.
  Key<float>("fountain", "Emitter - PP Scale Max", 0.0f);
  Key<float>("fountain", "Emitter - PP Scale Min", 0.0f);
  // 5 more fall due in this step but have no size. If the accumulator kept them, they would burst
  // out together as soon as the scale rose above 0.
  Particles()->Update(0.5f);
  EXPECT_EQ(e->TakeSpawnCounter(), 0);
  EXPECT_LT(e->mAccumulator, 1.0f);
}

TEST_F(ParticleEmitterTest, ATeleportIsAJumpFasterThanTheThreshold) {
  Agent* agent = AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  // This step gives the emitter a last position to measure the jump from.
  Particles()->Update(0.1f);
  Key<float>("fountain", "Emitter - Teleport Threshold", 50.0f);
  agent->GetNode()->SetLocalPosition(Vector3(10.0f, 0.0f, 0.0f));
  // The threshold is a speed: 10 units in 0.1 seconds is 100 a second, above 50, so the whole move
  // is stored as the teleport offset.
  Particles()->Update(0.1f);
  EXPECT_EQ(e->GetState()->mTeleportOffset, Vector3(10.0f, 0.0f, 0.0f));
  Particles()->Update(0.1f);
  EXPECT_EQ(e->GetState()->mTeleportOffset, Vector3()) << "one update only";
  Key<float>("fountain", "Emitter - Teleport Threshold", -1.0f);
  agent->GetNode()->SetLocalPosition(Vector3(20.0f, 0.0f, 0.0f));
  // The same 100 a second goes unreported with the threshold at -1, while the world matrix still
  // follows the agent: its row 3 holds the translation.
  Particles()->Update(0.1f);
  EXPECT_EQ(e->GetState()->mTeleportOffset, Vector3()) << "-1 never";
  EXPECT_FLOAT_EQ(e->GetState()->mWorldMatrix.m[3][0], 20.0f);
}

TEST_F(ParticleEmitterTest, SpawnPositionsStayInTheirShape) {
  AddAgent("fountain", mEmitterModule);
  ParticleEmitter* e = Emitter("fountain");
  // Minimum and maximum are equal in z, so that axis must give exactly 2. The centre is (0, 2, 2)
  // and the half sizes are 1 in x and 2 in y, which is where the 2.0 and the 4.0 in the ellipse
  // test come from.
  Key<Vector3>("fountain", "Emitter - Spawn Extent Min", Vector3(-1.0f, 0.0f, 2.0f));
  Key<Vector3>("fountain", "Emitter - Spawn Extent Max", Vector3(1.0f, 4.0f, 2.0f));
  EnumEmitterSpawnShape sphere;
  sphere.mVal = EnumEmitterSpawnShape::eEmitterSpawn_Sphere;
  for (int32_t shape : {1, 2}) {
    sphere.mVal = shape;
    Key<EnumEmitterSpawnShape>("fountain", "Emitter - Spawn Shape", sphere);
    // Positions are random, so one draw proves little; 200 are checked for each shape.
    for (int32_t i = 0; i < 200; ++i) {
      const Vector3 p = e->RandomSpawnPosition();
      ASSERT_GE(p.x, -1.0f);
      ASSERT_LE(p.x, 1.0f);
      ASSERT_GE(p.y, 0.0f);
      ASSERT_LE(p.y, 4.0f);
      ASSERT_EQ(p.z, 2.0f);
      if (shape == 2) {
        ASSERT_LT(p.x * p.x + (p.y - 2.0f) * (p.y - 2.0f) / 4.0f, 1.0f) << "inside the ellipse";
      }
    }
  }
}

TEST_F(ParticleEmitterTest, ScriptFunctionsReadTheCountAndTakeTheSpawnCounter) {
  mScene.AddAgent(String("rock"), Handle<PropertySet>());
  AddAgent("fountain", mEmitterModule);
  Key<float>("fountain", "Emitter - Spawn Rate", 10.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Max", 5.0f);
  Key<float>("fountain", "Emitter - PP Lifespan Min", 5.0f);
  // 10 a second x 0.5 seconds makes the 5 particles which the script then reads both as the live
  // count and as the spawn counter.
  Particles()->Update(0.5f);
  ASSERT_EQ(luaL_dostring(L,
                          "live = ParticleEmitterGetCount('fountain')\n"
                          "first = ParticleEmitterGetAndResetSpawnCounter('fountain')\n"
                          "second = ParticleEmitterGetAndResetSpawnCounter('fountain')\n"
                          "none = ParticleEmitterGetCount('rock')\n"
                          "missing = ParticleEmitterGetAndResetSpawnCounter('nobody')\n"),
            0)
      << lua_tostring(L, -1);
  // Reads a global the script left behind and pops it again, so the Lua stack is level after each
  // call.
  const auto number = [this](const char* name) {
    lua_getglobal(L, name);
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  };
  EXPECT_EQ(number("live"), 5.0);
  EXPECT_EQ(number("first"), 5.0);
  // The first call took the 5 and left 0. An agent without an emitter and a name without an agent
  // also answer 0 and raise no script error.
  EXPECT_EQ(number("second"), 0.0);
  EXPECT_EQ(number("none"), 0.0);
  EXPECT_EQ(number("missing"), 0.0);
  // After the set shut down the emitter holds no state: 0, not a crash.
  Particles()->Clear();
  ASSERT_EQ(luaL_dostring(L, "after = ParticleEmitterGetCount('fountain')"), 0);
  EXPECT_EQ(number("after"), 0.0);

  // Registered in their group in this order.
  std::vector<std::string> names;
  // Comparing the whole list checks the order and also that the group holds no further function.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gParticles.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, (std::vector<std::string>{"ParticleEmitterGetCount", "ParticleEmitterGetAndResetSpawnCounter"}));
}

}  // namespace
