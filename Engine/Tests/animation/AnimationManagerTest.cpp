// The per-agent animation manager: animated property keys mixed and written
// every frame, their removal with their controllers, the routing by apply
// flags and kinds, key types that differ from the mixer's, and the end of
// the manager with its agent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/LuaAnimatedValueBase.h"
#include "animation/playback/PlaybackController.h"
#include "core/Color.h"
#include "gamelogic/EventLogMgr.h"
#include "handles/FunctionBase.h"
#include "platform/base/Console.h"
#include "scene/Mover.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"

namespace {

using PC = PlaybackController;

// A constant keyframed value of kind 5 (an agent property) named key.
template <class T>
AnimationValueInterfaceBase* PropertyValue(const char* key, const T& value, uint32_t flags = 0) {
  // Nothing here deletes the value. The tests hand it to an Animation through AddValue, so a new
  // caller has to pass it on as well.
  auto* v = new KeyframedValue<T>();
  v->mName = Symbol(key);
  // Or'ed in, so that flags the constructor may have set stay beside the requested ones.
  v->mFlags |= flags;
  v->SetKind(AnimationManager::eKindProperty);
  // Both keys hold the same value over the one second that Play gives a controller. Expected
  // results then depend on contribution and priority, not on the time within the loop.
  animtest::SetKeys<T>(*v, {{0.0f, value, 2}, {1.0f, value, 2}});
  return v;
}

// The fixture gives a test one agent, whose keys live in mRecord, and a manager made on demand on
// the agent's node. A test applies animations with Play, steps with Frame, and reads the outcome
// either in the runtime set (Runtime) or as the agent shows it (Seen).
class AnimationManagerTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    mAgent = MakeAgent("fountain", &mRecord);
    // These keys are set on the record, not on the runtime set, which shows them by inheritance:
    // Runtime reads 0.5 for Glow before anything has been written there.
    scenetest::SetKey<float>(mRecord, "Glow", 0.5f);
    scenetest::SetKey<Color>(mRecord, "Tint", Color(0.0f, 0.0f, 0.0f, 1.0f));
    scenetest::SetKey<int32_t>(mRecord, "Count", 1);
    scenetest::SetKey<String>(mRecord, "Label", String("stone"));
    scenetest::SetKey<float>(mRecord, "Halo", 0.5f);
  }
  // The order matters. Controllers are killed while their agents still exist, then the scene goes,
  // then released controllers are deleted. The two counts come last and catch a controller or
  // manager that a test left behind.
  void TearDown() override {
    PC::KillAll();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(PC::GetList().GetCount(), 0);
    EXPECT_EQ(AnimationManager::GetList().GetCount(), 0);
  }

  // The manager is stored under the empty name, so a second call for the same agent returns the
  // first call's manager. Tests rely on this when they call Manager after Play.
  AnimationManager* Manager(const Ptr<Agent>& agent) {
    auto* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol());
    manager->mpAgent = agent;
    return manager;
  }
  // Applies the animation on a new playing controller.
  Ptr<PC> Play(Animation& animation, int32_t priority, float contribution = 1.0f, int32_t flags = -1) {
    Ptr<PC> c(new PC());
    c->SetLength(1.0f);
    c->SetPriority(priority);
    c->SetContribution(contribution);
    // Looping keeps the controller alive past its length of one second, so a test may run any
    // number of frames until it kills the controller itself.
    c->SetFlag(PC::eLooping);
    Manager(mAgent)->ApplyAnimation(c, &animation, flags);
    c->Play();
    return c;
  }
  // Controllers advance by 0.1 s first and the managers mix afterwards, so a mix uses the times of
  // its own frame. The other way round each write would lag one step behind.
  static void Frame() {
    PC::UpdateAll(0.1f, 0.1f);
    AnimationManager::UpdateAll(-2);
  }
  template <class T>
  T Runtime(const char* key) {
    // Value-initialised, so a lookup that writes nothing yields T's default and not garbage. An
    // expected 0 or false therefore does not prove that the key exists.
    T value{};
    mAgent->GetRuntimeProperties()->GetKeyValue<T>(Symbol(key), &value, 1);
    return value;
  }
  // Differs from Runtime when a transient key lies over the runtime one: with a transient Glow of
  // 3 this reads 3 while Runtime still reads 0.5.
  template <class T>
  T Seen(const char* key) {  // what the agent's own set shows
    T value{};
    mAgent->GetAgentProperties()->GetKeyValue<T>(Symbol(key), &value, 1);
    return value;
  }

  Ptr<Agent> mAgent;
  Handle<PropertySet> mRecord;
};

TEST_F(AnimationManagerTest, TwoPrioritiesMixIntoFloatAndColorKeysEveryFrameUntilTheirControllersGo) {
  Animation high;
  high.AddValue(PropertyValue<float>("Glow", 2.0f));
  high.AddValue(PropertyValue<Color>("Tint", Color(1.0f, 0.0f, 0.0f, 1.0f)));
  Animation low;
  low.AddValue(PropertyValue<float>("Glow", 10.0f));
  low.AddValue(PropertyValue<Color>("Tint", Color(0.0f, 0.0f, 1.0f, 1.0f)));
  // The upper controller covers a quarter of the result and leaves three quarters to the lower
  // one, whose contribution is 1.
  Ptr<PC> a = Play(high, 5, 0.25f);
  Ptr<PC> b = Play(low, 1);
  AnimationManager* manager = Manager(mAgent);
  EXPECT_EQ(manager->mpControllers.size(), 2u);
  // Counted per key, not per controller: four values were applied, but both Glow values share one
  // mixer and both Tint values another.
  EXPECT_EQ(manager->GetPropertyValueCount(false), 2);

  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 8.0f) << frame;  // 0.25 x 2 + 0.75 x 10
    // Red comes from the upper value at 0.25 x 1 and blue from the lower one at 0.75 x 1, so
    // swapped priorities would show up here.
    const Color tint = Runtime<Color>("Tint");
    EXPECT_NEAR(tint.r, 0.25f, 1e-5f) << frame;
    EXPECT_NEAR(tint.b, 0.75f, 1e-5f) << frame;
    EXPECT_FLOAT_EQ(Seen<float>("Glow"), 8.0f) << "the agent sees the runtime key";
    // Whatever else writes the key, the next frame writes the mix again.
    const float other = -1.0f;
    // Without this foreign write the second and third pass would succeed even if the manager had
    // written just once, since a runtime key keeps its value.
    mAgent->GetRuntimeProperties()->SetKeyValue<float>(Symbol("Glow"), &other, true);
  }
  // Half of each now: 0.5 x 2 + 0.5 x 10 = 6.
  a->SetContribution(0.5f);
  Frame();
  EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 6.0f);

  // Kill takes effect at once: the counts below are read before another frame runs.
  a->Kill();
  EXPECT_EQ(manager->mpControllers.size(), 1u);
  EXPECT_EQ(manager->GetPropertyValueCount(false), 2) << "the other controller still drives both keys";
  Frame();
  // With the upper controller gone the lower one covers the whole value, so its 10 comes through
  // unmixed.
  EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 10.0f);
  b->Kill();
  EXPECT_EQ(manager->GetPropertyValueCount(false), 0);
  EXPECT_TRUE(manager->mpControllers.empty());
  // A frame without any controller must leave the key alone, neither resetting it to the record's
  // 0.5 nor removing it.
  Frame();
  EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 10.0f) << "a runtime key keeps the last value written";
}

TEST_F(AnimationManagerTest, TransientKeysGoWithTheirLastControllerAndShowTheParentsValueAgain) {
  Animation glow;
  // The Behaviour2 flag sends the value to the agent's transient set. The same value without it
  // would be written to the runtime set, as in the test above.
  glow.AddValue(PropertyValue<float>("Glow", 3.0f, AnimationValueInterfaceBase::eAnimValue_Behaviour2));
  Ptr<PC> c = Play(glow, 0);
  Frame();
  EXPECT_FLOAT_EQ(Seen<float>("Glow"), 3.0f);
  EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 0.5f) << "the runtime set is not written";
  // The own lookup leaves parents out. That matters after the kill, when it has to find nothing
  // although Seen still reads an inherited 0.5.
  EXPECT_NE(mAgent->mAgentTransientProps.GetKeyInfo(Symbol("Glow"), PropertySet::eLookup_Own), nullptr);
  EXPECT_EQ(Manager(mAgent)->GetPropertyValueCount(true), 1);
  // No frame runs between the kill and the checks, so the transient key has to be removed by the
  // kill itself.
  c->Kill();
  EXPECT_EQ(mAgent->mAgentTransientProps.GetKeyInfo(Symbol("Glow"), PropertySet::eLookup_Own), nullptr);
  EXPECT_FLOAT_EQ(Seen<float>("Glow"), 0.5f);
  EXPECT_EQ(Manager(mAgent)->GetPropertyValueCount(true), 0);
}

TEST_F(AnimationManagerTest, ApplyFlagsAndKindsChooseTheConsumers) {
  Animation props;
  props.AddValue(PropertyValue<float>("Glow", 1.0f));
  props.AddValue(PropertyValue<float>("Missing", 1.0f));  // the agent has no such key: ignored
  auto* untyped = new LuaAnimatedValueBase();              // a type without a mixer: ignored
  untyped->mName = Symbol("Count");
  untyped->mpValueType = GetTypeDescription<uint32_t>();
  // Kind and key name are both valid here, which leaves the value type as the one reason to skip
  // this entry.
  untyped->SetKind(AnimationManager::eKindProperty);
  props.AddValue(untyped);
  auto* style = PropertyValue<float>("Tint", 1.0f, AnimationValueInterfaceBase::eAnimValue_StyleValue);
  // Replaces the property kind that PropertyValue set. Tint is a real key of the agent, so the
  // value would otherwise count as a property value.
  style->SetKind(AnimationManager::eKindBone);  // no skeleton and no style module: ignored
  props.AddValue(style);

  // As bit patterns -1 and -3 differ just in the bit of value 2, and 8 lacks that bit too. This
  // matches the three mover checks in this test.
  Ptr<PC> c = Play(props, 0, 1.0f, -3);
  EXPECT_EQ(mAgent->GetNode()->GetObjData<Mover>(Symbol()), nullptr) << "-3 makes no mover";
  AnimationManager* manager = Manager(mAgent);
  // Four values were applied and one got a node. The three ignored ones must not leave empty nodes
  // behind.
  ASSERT_EQ(manager->GetPropertyValueCount(false), 1);
  AnimatedPropertyValue* node = manager->FindPropertyValue(Symbol("Glow"), false);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->mpMixer->mName, Symbol("Glow"));

  // The same controller again: one controller, its values twice.
  manager->ApplyAnimation(c, &props, 8);
  // Applying twice does not register the controller twice, but its entries do add up, so the Glow
  // mixer now holds two values of the same controller.
  EXPECT_EQ(manager->mpControllers.size(), 1u);
  EXPECT_EQ(node->mpMixer->GetValueCount(), 2);
  EXPECT_EQ(mAgent->GetNode()->GetObjData<Mover>(Symbol()), nullptr) << "8 makes no mover either";

  // The animation is empty, so the mover below comes from the apply flags and not from a value
  // that needs one.
  Animation none;
  Ptr<PC> d = Play(none, 0, 1.0f, -1);
  Mover* mover = mAgent->GetNode()->GetObjData<Mover>(Symbol());
  ASSERT_NE(mover, nullptr) << "-1 gives the agent a mover";
  EXPECT_EQ(mover->GetAgent(), mAgent.get());
  EXPECT_EQ(mover->mControllers.count(d.get()), 1u);

  // Has to remove both entries that c left in the Glow mixer. If one stayed, the node would live
  // on and the count would be 1.
  c->Kill();
  EXPECT_EQ(manager->GetPropertyValueCount(false), 0);
  // Neither controller was given a name, so this lookup by the empty name could also return c if
  // the kill had left it registered.
  EXPECT_EQ(manager->FindController(Symbol()), d) << "the one left";
}

TEST_F(AnimationManagerTest, KeysOfAnotherTypeKeepTheirTypeAndTakeConvertibleValuesOnly) {
  // Replaces the 1 from SetUp. The 1 expected at the end is then surely the converted true and not
  // the old value.
  scenetest::SetKey<int32_t>(mRecord, "Count", 5);
  scenetest::SetKey<int32_t>(mRecord, "Drops", 5);
  Animation animation;
  animation.AddValue(PropertyValue<bool>("Count", true));                       // a bool converts to an int32
  animation.AddValue(PropertyValue<float>("Drops", 3.75f));                     // a float does not: skipped
  animation.AddValue(PropertyValue<Color>("Label", Color(1.0f, 1.0f, 1.0f, 1.0f)));  // nor a colour to a String
  Ptr<PC> c = Play(animation, 0);
  // Two frames, because the first write of a key and the later ones take different ways, and
  // neither may change the key's type.
  for (int frame = 0; frame < 2; ++frame) Frame();
  PropertySet* runtime = mAgent->GetRuntimeProperties();
  const struct {
    const char* mpKey;
    MetaClassDescription* mpType;
  } keys[] = {{"Count", GetTypeDescription<int32_t>()},
              {"Drops", GetTypeDescription<int32_t>()},
              {"Label", GetTypeDescription<String>()}};
  // The mixers work in bool, float and Color, so a write that took over the mixer's type would
  // fail here even where the value looked right.
  for (const auto& key : keys) EXPECT_EQ(runtime->GetKeyMetaClassDescription(Symbol(key.mpKey)), key.mpType) << key.mpKey;
  EXPECT_EQ(Runtime<int32_t>("Count"), 1);
  // Neither 3 nor 4: the float is not rounded into the key, the write is left out and the record's
  // 5 shows.
  EXPECT_EQ(Runtime<int32_t>("Drops"), 5);
  EXPECT_EQ(Runtime<String>("Label"), String("stone"));
}

TEST_F(AnimationManagerTest, TheManagerKillsItsControllersWhenItsAgentGoes) {
  // A second agent, so that the fixture's own one stays for TearDown.
  Ptr<Agent> statue = MakeAgent("statue");
  Animation animation;
  animation.AddValue(PropertyValue<float>("Glow", 1.0f));
  // The Ptr keeps the controller alive past its manager, so its flags can still be read after the
  // agent is destroyed.
  Ptr<PC> c(new PC());
  c->SetLength(1.0f);
  Manager(statue)->ApplyAnimation(c, &animation, -1);
  c->Play();
  // The one manager is the statue's: Manager was not called for the fountain in this test.
  EXPECT_EQ(AnimationManager::GetList().GetCount(), 1);
  Agent::Destroy(statue);
  EXPECT_EQ(AnimationManager::GetList().GetCount(), 0);
  EXPECT_TRUE(c->HasFlag(PC::eFinished));
  EXPECT_FALSE(c->HasFlag(PC::eActive));
  // A callback left on the controller would outlive the manager that put it there.
  EXPECT_EQ(c->mEndReachedCallbacks.Count(), 0);
}

TEST_F(AnimationManagerTest, ForcedWritesAndEventsFollowEachNewContribution) {
  Animation animation;
  animation.AddValue(PropertyValue<float>("Glow", 0.5f));  // the value the key already has
  Ptr<PC> c = Play(animation, 0);
  AnimatedPropertyValue* node = Manager(mAgent)->FindPropertyValue(Symbol("Glow"), false);
  ASSERT_NE(node, nullptr);
  // The flag is set when a controller's value joins and forces the next write, even though the mix
  // equals the key. The frame below uses it up.
  EXPECT_TRUE(node->mpMixer->mFlags & AnimationValueInterfaceBase::eAnimValue_PropertyMixer);
  Frame();
  EXPECT_FALSE(node->mpMixer->mFlags & AnimationValueInterfaceBase::eAnimValue_PropertyMixer);
  EXPECT_NE(mAgent->GetRuntimeProperties()->GetKeyInfo(Symbol("Glow"), PropertySet::eLookup_Own), nullptr)
      << "made local and written once";

  // With events on, each write records the agent and the controllers that
  // make up the value, strongest first, until they cover it.
  // Names go in as Symbols, not numbers.
  static std::vector<std::pair<std::string, Symbol>> sData;
  // Static, like the vector above, because lambdas without captures can reach static locals but
  // not ordinary ones. Both are reset by hand so that a repeated run in the same process starts
  // empty.
  static int sNumbers = 0;
  sData.clear();
  sNumbers = 0;
  EventLogMgr::SetSymbolDatumObserver(
      [](const char* name, const Symbol& value, int32_t, uint32_t) { sData.emplace_back(name, value); });
  EventLogMgr::SetDatumObserver([](const char*, double, int32_t, uint32_t) { ++sNumbers; });
  Manager(mAgent)->mbLogsEvents = true;
  c->SetName(Symbol("glow"));
  Animation over;
  over.AddValue(PropertyValue<float>("Glow", 2.0f));
  // At contribution 0.5 this controller covers half of the value, so the record goes on to glow
  // for the rest: 0.5 x 2 + 0.5 x 0.5 = 1.25. With a full contribution glow would not be listed.
  Ptr<PC> d = Play(over, 3, 0.5f);
  d->SetName(Symbol("over"));
  Frame();
  // The observers are taken off before the checks, so later tests do not report into these
  // statics.
  EventLogMgr::SetSymbolDatumObserver(nullptr);
  EventLogMgr::SetDatumObserver(nullptr);
  const std::vector<std::pair<std::string, Symbol>> expected = {
      {"Agent", Symbol("fountain")}, {"Controller", Symbol("over")}, {"Controller", Symbol("glow")}};
  EXPECT_EQ(sNumbers, 0);
  EXPECT_EQ(sData, expected);
  // Each event opened for a write has to be closed again by the end of the frame.
  EXPECT_EQ(EventLogMgr::GetOpenEventCount(), 0);
}

TEST_F(AnimationManagerTest, AKeyIsWrittenAndAnnouncedOnlyWhenItsMixChanges) {
  // The callback is a plain function pointer made from a lambda without captures, so what it hears
  // goes into a static.
  static std::vector<float> sHeard;
  sHeard.clear();
  mAgent->GetAgentProperties()->AddKeyCallback(Symbol("Glow"),
                                               new FunctionImpl<void (*)(float)>(+[](float v) { sHeard.push_back(v); }));
  Animation high;
  high.AddValue(PropertyValue<float>("Glow", 2.0f));
  Animation low;
  low.AddValue(PropertyValue<float>("Glow", 10.0f));
  Ptr<PC> a = Play(high, 5, 0.25f);
  Ptr<PC> b = Play(low, 1);
  const struct {
    float mContribution;          // of the upper controller, set before the frame
    // The mix runs 8, 8, 6, 6. The repeated contributions in the second and fourth frame add
    // nothing to the list, although Frame runs the mixer again.
    std::vector<float> mHeard;    // every announced value so far
  } frames[] = {{0.25f, {8.0f}}, {0.25f, {8.0f}}, {0.5f, {8.0f, 6.0f}}, {0.5f, {8.0f, 6.0f}}};
  int frame = 0;
  for (const auto& f : frames) {
    a->SetContribution(f.mContribution);
    Frame();
    // Key callbacks are queued, so sHeard would stay behind the written value without this call.
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_EQ(sHeard, f.mHeard) << "frame " << frame++;
  }
}

// What a key callback of type T heard, in order.
template <class T>
struct HeardValues {
  // A static function, so its address fits the function pointer type that FunctionImpl is given.
  // Each T has a list of its own, shared by all callbacks of that type.
  static void On(T value) { sValues.push_back(value); }
  static inline std::vector<T> sValues;
};

template <class T>
bool SameBits(const T& a, const T& b) {
  // Stricter than ==: 0.0 and -0.0 differ, and padding bytes would count. It suits types whose
  // bytes are all value.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST_F(AnimationManagerTest, EveryPlainKeyTypeIsRewrittenInPlaceWithItsChangeAnnounced) {
  // After its first write a key of a plain type is written in place; each
  // case checks the value, the sets below marked as changed, the named
  // runtime set kept and marked as modified, and the runtime set's own
  // callbacks for the key. The upper animation covers fully once it counts.
  PropertySet* runtime = mAgent->GetRuntimeProperties();
  PropertySet* transient = mAgent->GetTransientPropertiesHandle().Get();
  HandleObjectInfo* runtimeRecord = mAgent->GetRuntimePropertiesHandle().GetHandleObjectInfo();
  ASSERT_TRUE(runtime && transient && runtimeRecord);
  // Another key's callback on the runtime set, so that its callback list is never empty.
  runtime->AddKeyCallback(Symbol("Other"), new FunctionImpl<void (*)(float)>(&HeardValues<float>::On));
  transient->mPropertyFlags.Set(PropertySet::eFlag_RunTime);

  // The type of start picks T for the keys, values and callbacks. A failed ASSERT leaves just this
  // lambda, so the checks of the other keys still run.
  auto check = [&](const char* key, auto start, auto lower, auto upper) {
    using T = decltype(start);
    SCOPED_TRACE(key);
    scenetest::SetKey<T>(mRecord, key, start);
    Animation low, high;
    low.AddValue(PropertyValue<T>(key, lower));
    high.AddValue(PropertyValue<T>(key, upper));
    Ptr<PC> a = Play(low, 1);
    // Applied at contribution 0, so the first write shows the lower value alone and the upper one
    // can come in later without another apply.
    Ptr<PC> b = Play(high, 5, 0.0f);
    Frame();
    EXPECT_TRUE(SameBits(Runtime<T>(key), lower));

    // The upper one comes in: written in place, below and on a named set.
    transient->mChangeFlags = 0;
    // The marks are cleared first. Otherwise the checks below could pass on what the first write
    // or the set-up had left.
    runtimeRecord->SetNonPurgable(false);
    runtime->mPropertyFlags.Clear(PropertySet::eFlag_Modified);
    // Contributions in this test are 0 or 1 and nothing between, so no rounding from blending
    // disturbs the comparison by bytes.
    b->SetContribution(1.0f);
    Frame();
    EXPECT_TRUE(SameBits(Runtime<T>(key), upper));
    EXPECT_TRUE(SameBits(Seen<T>(key), upper)) << "the agent sees the new value";
    EXPECT_NE(transient->mChangeFlags & PropertySet::eChange_Unsaved, 0u);
    EXPECT_TRUE(runtimeRecord->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
    EXPECT_TRUE(runtime->mPropertyFlags.Test(PropertySet::eFlag_Modified));

    // Heard on the runtime set itself, once per change.
    HeardValues<T>::sValues.clear();
    // Added after the upper value was written, so that write is not heard. Of the three frames
    // below the first and last leave the mix unchanged, and the middle one returns to the lower
    // value: one call in all.
    runtime->AddKeyCallback(Symbol(key), new FunctionImpl<void (*)(T)>(&HeardValues<T>::On));
    Frame();
    b->SetContribution(0.0f);
    Frame();
    Frame();
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_TRUE(SameBits(Runtime<T>(key), lower));
    ASSERT_EQ(HeardValues<T>::sValues.size(), 1u) << "an unchanged mix is not written";
    // Copied into a real T because vector<bool> hands out a proxy object, which SameBits could not
    // compare by its bytes.
    const T heard = HeardValues<T>::sValues[0];
    EXPECT_TRUE(SameBits(heard, lower));
    a->Kill();
    b->Kill();
  };
  check("Glow", 0.5f, 2.0f, -3.0f);
  check("Count", int32_t{1}, int32_t{4}, int32_t{-9});
  // A bool has just two values, so the lower one differs from both start and upper. Each switch is
  // then a real change that has to be written.
  check("Lit", false, true, false);
  check("Drift", Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 2.0f, 3.0f), Vector3(-4.0f, 0.5f, 8.0f));
  check("Turn", Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Quaternion(0.0f, 1.0f, 0.0f, 0.0f),
        Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
  check("Tint", Color(0.0f, 0.0f, 0.0f, 1.0f), Color(0.25f, 0.5f, 0.75f, 1.0f), Color(1.0f, 0.0f, 0.5f, 0.25f));
  check("Aim", Polar(1.0f, 0.0f, 0.0f), Polar(2.0f, 0.5f, 0.25f), Polar(3.0f, -1.0f, 0.75f));
}

// A float value that runs a step of the test's each time it is mixed.
class MeddlingValue : public KeyframedValue<float> {
 public:
  void ComputeValue(void* pRecord, PlaybackController* c, float time, const float* contribution) override {
    // Runs before the base class mixes, and so after the manager has read the key and before it
    // writes the result.
    if (mpStep) mpStep(mpSet);
    KeyframedValue<float>::ComputeValue(pRecord, c, time, contribution);
  }
  // While this is null the class behaves like its base, so a test can switch the step on and off
  // between frames.
  void (*mpStep)(PropertySet*) = nullptr;
  PropertySet* mpSet = nullptr;
};

TEST_F(AnimationManagerTest, AKeyRemovedWhileItsValueMixesIsWrittenAfresh) {
  // The raw pointer is kept because the test sets the step later, once the value is already
  // applied.
  auto* value = new MeddlingValue;
  value->mName = Symbol("Glow");
  value->SetKind(AnimationManager::eKindProperty);
  animtest::SetKeys<float>(*value, {{0.0f, 2.0f, 2}, {1.0f, 2.0f, 2}});
  Animation animation;
  animation.AddValue(value);
  Ptr<PC> c = Play(animation, 0);
  Frame();
  PropertySet* runtime = mAgent->GetRuntimeProperties();
  ASSERT_NE(runtime->GetKeyInfo(Symbol("Glow"), PropertySet::eLookup_Own), nullptr);
  const float other = 7.0f;
  // The values tell the outcomes apart: a stale key would read 7, the record's inherited key 0.5,
  // and a fresh write gives 2.
  runtime->SetKeyValue<float>(Symbol("Glow"), &other, true);

  // The key read before the mixing is gone when the mix is written.
  value->mpSet = runtime;
  value->mpStep = [](PropertySet* set) { set->RemoveKey(Symbol("Glow")); };
  Frame();
  EXPECT_NE(runtime->GetKeyInfo(Symbol("Glow"), PropertySet::eLookup_Own), nullptr);
  EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 2.0f);
  value->mpStep = nullptr;

  // Removed between two frames, it is written afresh by the next.
  for (int frame = 0; frame < 2; ++frame) {
    // The ASSERT also shows that the frame before had really written the key, since there must be
    // one to remove.
    ASSERT_TRUE(runtime->RemoveKey(Symbol("Glow")));
    Frame();
    EXPECT_NE(runtime->GetKeyInfo(Symbol("Glow"), PropertySet::eLookup_Own), nullptr);
    EXPECT_FLOAT_EQ(Runtime<float>("Glow"), 2.0f);
  }
}

}  // namespace

// --- From scripts ----------------------------------------------------------------------------

namespace {

// Adds what scripts need to the manager fixture: two animations in the object cache, which Lua
// finds by name, and a console whose channel tells whether a script reported an error.
class AnimationScriptTest : public AnimationManagerTest {
 protected:
  void SetUp() override {
    AnimationManagerTest::SetUp();
    // The engine keeps a pointer to a member of this fixture, so TearDown has to take it back
    // before the fixture is destroyed.
    ConsoleBase::SetEngineConsole(&mConsole);
    mGlow = Cache("glow.anm");
    auto* glow = new KeyframedValue<float>();
    glow->mName = Symbol("Glow");
    glow->SetKind(AnimationManager::eKindProperty);
    // A ramp, not a constant: Glow equals the time within the loop, which lets a test see it wrap.
    animtest::SetKeys<float>(*glow, {{0.0f, 0.0f, 2}, {1.0f, 1.0f, 2}});
    mGlow->AddValue(glow);
    mGlow->AddValue(PropertyValue<Color>("Tint", Color(0.0f, 1.0f, 0.0f, 1.0f)));
    Animation* patrol = Cache("patrol.anm");
    auto* path = new KeyframedValue<Transform>();
    path->mName = Symbol("absoluteNode");
    // The mover kind leads this value to the agent's Mover and not to a property key, so it adds
    // nothing to the property value counts.
    path->SetKind(AnimationManager::eKindMover);
    animtest::SetKeys<Transform>(*path, {{0.0f, Transform(), 2}, {1.0f, Transform(Quaternion(), Vector3(4, 0, 0)), 2}});
    patrol->AddValue(path);
  }
  void TearDown() override {
    ConsoleBase::SetEngineConsole(nullptr);
    AnimationManagerTest::TearDown();
  }
  static Animation* Cache(const char* file) {
    auto* animation = static_cast<Animation*>(GetTypeDescription<Animation>()->New());
    ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(file)), animation, GetTypeDescription<Animation>());
    std::string name(file);
    // Scripts ask for "glow" while the cache entry is "glow.anm". The cut at the first dot gives
    // the animation the short name, and a name without a dot stays whole.
    animation->mName = Symbol(name.substr(0, name.find('.')).c_str());
    animation->mLength = 1.0f;
    return animation;
  }
  static std::string Eval(const std::string& expression) {
    DCArray<String> results = ScriptManager::DoString(String(("return " + expression).c_str()));
    // One result comes back as its text. Any other count is shown in brackets, such as <0>, so a
    // missing result cannot pass for an empty string.
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : "<" + std::to_string(results.GetSize()) + ">";
  }
  bool Reports(const std::string& text) {
    // Set to another channel first, so that an error from an earlier script does not count for
    // this one.
    mConsole.SetChannel("Render");
    ScriptManager::DoString(String(text.c_str()));
    return std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
  }

  ConsoleBase mConsole;
  Animation* mGlow = nullptr;
};

TEST_F(AnimationScriptTest, ScriptsPlayWaitFadeLoopAndKillAnimatedKeys) {
  // The patrol runs in a script thread because its call waits for the end. The global patrolled
  // becomes true only once that wait is over.
  Run(R"LUA(
    glow = PlayAnimationLooping("fountain", "glow")
    ThreadStart(function() PlayAnimationAndWait("fountain", "patrol", 7); patrolled = true end)
  )LUA");
  AnimationManager* manager = Manager(mAgent);
  EXPECT_EQ(Eval("#AgentGetControllers('fountain')"), "2");
  EXPECT_EQ(Eval("AgentGetPriorityOfHighestPriorityContoller('fountain')"), "7");
  Mover* mover = mAgent->GetNode()->GetObjData<Mover>(Symbol());
  ASSERT_NE(mover, nullptr) << "the patrol's root motion has a mover";
  ASSERT_NE(mover->mpAbsoluteMixer, nullptr);
  EXPECT_EQ(mover->mpAbsoluteMixer->GetValueCount(), 1);

  float last = -1.0f;
  bool wrapped = false;
  // Fourteen frames of 0.1 s make 1.4 s, past the one second of both animations: the looping glow
  // wraps, while the patrol ends and its thread goes on.
  for (int frame = 0; frame < 14; ++frame) {
    Frame();
    const float glow = Runtime<float>("Glow");
    EXPECT_GE(glow, 0.0f);
    EXPECT_LE(glow, 1.0f);
    // Glow rises with time, so a smaller value than in the frame before means that the loop
    // started again.
    if (glow < last) wrapped = true;
    last = glow;
    EXPECT_EQ(Runtime<Color>("Tint"), Color(0.0f, 1.0f, 0.0f, 1.0f));
  }
  EXPECT_TRUE(wrapped) << "the glow loops";
  EXPECT_EQ(Eval("tostring(patrolled)"), "true");
  EXPECT_EQ(Eval("#AgentGetControllers('fountain')"), "1") << "the patrol ended";
  EXPECT_EQ(mover->mpAbsoluteMixer->GetValueCount(), 0);
  EXPECT_EQ(Eval("AgentGetPriorityOfHighestPriorityContoller('fountain')"), "0");

  Run("ControllerFadeOut(glow, 0.3)");
  // The fade takes 0.3 s, about three frames; six leave room for the controller to end afterwards.
  for (int frame = 0; frame < 6; ++frame) Frame();
  EXPECT_EQ(manager->GetPropertyValueCount(false), 0) << "the faded glow ended and took its keys";
  EXPECT_EQ(Eval("#AgentGetControllers('fountain')"), "0");
  EXPECT_EQ(Runtime<Color>("Tint"), Color(0.0f, 1.0f, 0.0f, 1.0f)) << "the last value stays";

  Run("again = PlayAnimation('fountain', 'glow', 2, true)");
  EXPECT_EQ(manager->GetPropertyValueCount(false), 2);
  Run("ControllerKill(again)");
  EXPECT_EQ(manager->GetPropertyValueCount(false), 0);
  // With no controller left the answer is the smallest int32, so any real priority compares as at
  // least as high.
  EXPECT_EQ(Eval("AgentGetPriorityOfHighestPriorityContoller('fountain')"), "-2147483648");
}

TEST_F(AnimationScriptTest, ScriptEntriesCarryTheirTableAndReachTheirConsumer) {
  Run(R"LUA(
    added = AnimationAddLuaEntry("glow", {name = "Halo", data_type = "float", type = 5, behaviour = 2,
                                         ComputeValue = function(self, c, t) return t * 2 + 7 end})
    plain = AnimationAddLuaEntry("glow", {name = "Tint", data_type = "Color", type = 5, behaviour = 3})
  )LUA");
  EXPECT_EQ(Eval("tostring(added)"), "true");
  EXPECT_EQ(Eval("tostring(plain)"), "true");
  // SetUp put two values into glow, so the script entries stand at index 2 and 3.
  ASSERT_EQ(mGlow->GetValueCount(), 4);
  auto* entry = dynamic_cast<LuaAnimatedValueBase*>(mGlow->GetValue(2));
  auto* other = dynamic_cast<LuaAnimatedValueBase*>(mGlow->GetValue(3));
  ASSERT_TRUE(entry && other);
  EXPECT_EQ(entry->mName, Symbol("Halo"));
  EXPECT_EQ(entry->GetValueType(), GetTypeDescription<float>());
  EXPECT_EQ(entry->GetKindByte(), 5);
  EXPECT_TRUE(entry->HasFlags(AnimationValueInterfaceBase::eAnimValue_Behaviour2));
  EXPECT_FALSE(other->HasFlags(AnimationValueInterfaceBase::eAnimValue_Behaviour1 |
                               AnimationValueInterfaceBase::eAnimValue_Behaviour2));
  float value = 0.0f;
  entry->EvaluateScript(&value, nullptr, 0.5f);
  // The script function is called with t = 0.5: 0.5 x 2 + 7 = 8.
  EXPECT_FLOAT_EQ(value, 8.0f);
  // Filled with values that differ from the default, so the check shows that EvaluateScript really
  // wrote the colour.
  Color color(9, 9, 9, 9);
  other->EvaluateScript(&color, nullptr, 0.5f);
  EXPECT_EQ(color, Color()) << "no function: the type's default";

  // Applied, the entry makes a transient key of its own that it never moves.
  Run("glow = PlayAnimation('fountain', 'glow')");
  AnimationManager* manager = Manager(mAgent);
  EXPECT_EQ(manager->GetPropertyValueCount(true), 1);
  Frame();
  EXPECT_NE(mAgent->mAgentTransientProps.GetKeyInfo(Symbol("Halo"), PropertySet::eLookup_Own), nullptr);
  // Had the entry been mixed, Halo would read between 7 and 9 for times from 0 to 1. The record's
  // new 0.75 shows that nothing was written over it.
  scenetest::SetKey<float>(mRecord, "Halo", 0.75f);
  Frame();
  EXPECT_FLOAT_EQ(Seen<float>("Halo"), 0.75f) << "a script entry contributes nothing to its mixer";
  Run("ControllerKill(glow)");
  EXPECT_EQ(manager->GetPropertyValueCount(true), 0);
  EXPECT_EQ(mAgent->mAgentTransientProps.GetKeyInfo(Symbol("Halo"), PropertySet::eLookup_Own), nullptr);

  EXPECT_FALSE(Reports("AnimationAddLuaEntry('glow', {name = 'x', data_type = 'nothing at all'})"));
  ASSERT_EQ(mGlow->GetValueCount(), 5) << "an unknown type adds a value without a type";
  EXPECT_EQ(mGlow->GetValue(4)->GetValueType(), nullptr);
}

TEST_F(AnimationScriptTest, BadInputAnswersNilFalseOrAScriptErrorAndNeverCrashes) {
  const struct {
    const char* mpLua;
    const char* mpResult;
  } rows[] = {
      {"#AgentGetControllers(nil)", "0"},
      {"#AgentGetControllers({})", "0"},
      {"#AgentGetControllers(0/0)", "0"},
      {"AgentGetPriorityOfHighestPriorityContoller(nil)", "-2147483648"},
      {"AgentGetPriorityOfHighestPriorityContoller(1e30)", "-2147483648"},
      {"tostring(AnimationAddLuaEntry({}, {}))", "false"},
      {"tostring(AnimationAddLuaEntry('glow', {data_type = {}}))", "true"},
      {"tostring(AnimationAddLuaEntry('glow', {data_type = 0/0}))", "true"},
      {"tostring(AnimationAddLuaEntry('glow', {name = {}, data_type = 'float', type = 1e30, behaviour = 0/0}))",
       "true"},
      {"tostring(AnimationAddLuaEntry('glow', {data_type = 'float', type = -1e30, behaviour = 1e30}))", "true"},
      {"tostring(PlayAnimation('fountain', 'glow', 0/0, {}) ~= nil)", "true"},
      {"tostring(PlayAnimation('fountain', 'glow', -1e30) ~= nil)", "true"},
      {"tostring(PlayAnimation('fountain', {}, 1))", "nil"},
      {"tostring(PlayAnimationLooping({}, 'glow'))", "nil"},
      {"tostring(PlayAnimationLooping('fountain', 0/0))", "nil"},
      {"tostring(PlayAnimationAndWait('fountain', nil, 1e30))", "nil"},
  };
  // The order of the rows counts: the odd entries are added to glow before the PlayAnimation rows,
  // so those apply them too.
  for (const auto& row : rows) EXPECT_EQ(Eval(row.mpLua), row.mpResult) << row.mpLua;
  EXPECT_EQ(Eval("AgentGetPriorityOfHighestPriorityContoller('fountain')"), "0");
  // Two rows get a controller, those that play glow with 0/0 and -1e30 as priority. The calls that
  // answered nil must not have left one.
  EXPECT_EQ(Manager(mAgent)->mpControllers.size(), 2u);
  for (int frame = 0; frame < 3; ++frame) Frame();  // the odd entries mix with the rest without harm
  // Outside a script thread nothing can wait: a Lua error, no yield.
  ASSERT_NE(luaL_dostring(L, "PlayAnimationAndWait('fountain', 'glow', 1e30)"), LUA_OK);
  // The failed call leaves its message on top of the Lua stack, where it is read and then cleared
  // so that nothing stays behind.
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("script thread"), std::string::npos);
  lua_settop(L, 0);
}

}  // namespace
