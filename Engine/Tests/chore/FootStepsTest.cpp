// FootSteps: sounds in turn with unloadable ones skipped, one sound for feet
// landing together, the walk-cycle gate, heights applied to live monitors,
// material fallbacks, the preloads the module takes and gives back, and
// copies made by type.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "chore/FootSteps.h"
#include "chore/WalkAnimator.h"
#include "handles/PropertySet.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using Material = SoundFootsteps::EnumMaterial;
using PC = PlaybackController;

class FootStepsTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    // The modules reach the sound system through its hooks.
    mSound = std::make_unique<soundtest::DetachedSoundSystem>();
    mGuard = MakeAgent("Guard", &mRecord);
    FootSteps::FillModuleProperties(*mRecord.Get());
    for (const char* name : {"footL", "footR"}) {
      Ptr<Node> foot = Node::CreateNode();
      foot->mName = Symbol(name);
      ASSERT_TRUE(foot->SetParent(mGuard->GetNode(), false));
      mFeet.push_back(foot);
    }
    mModule = new FootSteps;
    ASSERT_TRUE(mGuard->GetNode()->AddObjData(mModule, Symbol()));
    mModule->SetAgent(mGuard);
    DCArray<String> names;
    names.Add(String("footL"));
    names.Add(String("footR"));
    SetKey<DCArray<String>>("Footsteps - Foot Nodes", names);
  }
  void TearDown() override {
    PC::KillAll();
    mSound.reset();
    mFeet.clear();
    SceneFixture::TearDown();
    PC::DeleteReleased();
  }
  template <class T>
  void SetKey(const char* key, const T& value) {
    mGuard->GetAgentProperties()->SetKeyValue<T>(Symbol(key), &value, true);
    PropertySet::ProcessDeferredCallbacks();
  }
  // A sound that loads (in the cache) or one that is only named.
  Handle<SoundData> Sound(const char* name, bool loads = true) {
    if (!loads) return Handle<SoundData>(ResourceAddress(Symbol(name)));
    return Handle<SoundData>(Cache().AddObject(ResourceAddress(Symbol(name)), new SoundData(Symbol(name), nullptr),
                                               GetTypeDescription<SoundData>()));
  }
  DCArray<Handle<SoundData>> List(std::initializer_list<Handle<SoundData>> sounds) {
    DCArray<Handle<SoundData>> list;
    for (const Handle<SoundData>& s : sounds) list.Add(s);
    return list;
  }
  void Lift(int foot, float height) {
    mFeet[foot]->SetLocalPosition(Vector3(0.0f, height, 0.0f));
    mFeet[foot]->Invalidate();
  }
  // Lifts and lands the given feet over two frames.
  void StepWith(std::initializer_list<int> feet) {
    for (int f : feet) Lift(f, 0.2f);
    mModule->UpdateWith(0.1f);
    for (int f : feet) Lift(f, 0.0f);
    mModule->UpdateWith(0.1f);
  }
  // The sounds played since the last ClearPlayed, as scheduled playbacks.
  std::vector<Symbol> Played() const {
    std::vector<Symbol> all = mSound->ScheduledNames();
    return std::vector<Symbol>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mPlayedBase, all.size())), all.end());
  }
  void ClearPlayed() { mPlayedBase = mSound->ScheduledNames().size(); }
  const SoundSystem::Implementation::Source& LastPlayed() const { return *mSound->Scheduled().back(); }

  std::unique_ptr<soundtest::DetachedSoundSystem> mSound;
  size_t mPlayedBase = 0;

  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
  std::vector<Ptr<Node>> mFeet;
  FootSteps* mModule = nullptr;
};

TEST_F(FootStepsTest, SoundsPlayInTurnOncePerLanding) {
  SetKey<DCArray<Handle<SoundData>>>("Footsteps - Sound files",
                                     List({Sound("a.wav"), Sound("gone.wav", false), Sound("b.wav"), Sound("c.wav")}));
  SetKey<Symbol>("Footsteps - Bus", Symbol("feet"));
  ASSERT_EQ(mModule->mMonitors.size(), 2u);

  // Both feet at once give one sound; the unloadable one is skipped in turn.
  for (int i = 0; i < 4; ++i) StepWith({0, 1});
  const std::vector<Symbol> expected = {Symbol("a.wav"), Symbol("b.wav"), Symbol("c.wav"), Symbol("a.wav")};
  EXPECT_EQ(Played(), expected);
  const SoundSystem::Implementation::Source& r = LastPlayed();
  EXPECT_EQ(r.mKind, SoundSystem::eAudioResource_SoundData);
  EXPECT_EQ(r.mBus, Symbol("feet"));
  EXPECT_EQ(r.mpController->mContribution, 0.9f);
  EXPECT_FALSE(r.mbPlayIn3d);

  // Heights apply to the live monitors at once.
  SetKey<float>("Footsteps - Min Height", -1.0f);
  EXPECT_EQ(mModule->mMonitors[0].mMinHeight, -1.0f);
  StepWith({0});
  EXPECT_EQ(Played().size(), 4u);
}

TEST_F(FootStepsTest, WalkCycleBelowTheGateHearsNoSteps) {
  SetKey<DCArray<Handle<SoundData>>>("Footsteps - Sound files", List({Sound("a.wav")}));
  auto* walk = new WalkAnimator;
  ASSERT_TRUE(mGuard->GetNode()->AddObjData(walk, Symbol()));
  walk->mpAgent = mGuard;
  StepWith({0});
  EXPECT_TRUE(Played().empty()) << "no forward controller";

  walk->mpForwardController = PC::New();
  const struct {
    float contribution;
    size_t sounds;
  } rows[] = {{0.89f, 0}, {0.9f, 1}, {1.0f, 2}};
  for (const auto& row : rows) {
    walk->mpForwardController->SetContribution(row.contribution);
    StepWith({0});
    EXPECT_EQ(Played().size(), row.sounds) << row.contribution;
  }
  // Gated frames keep the foot's state: landing while gated, then lifting
  // after the gate opens, makes no sound until it lands again.
  walk->mpForwardController->SetContribution(0.5f);
  Lift(0, 0.2f);
  mModule->UpdateWith(0.1f);
  EXPECT_TRUE(mModule->mMonitors[0].mbDown);

  SetKey<bool>("Footsteps - Use Walk Animator", false);
  StepWith({0});
  EXPECT_EQ(Played().size(), 3u);
}

TEST_F(FootStepsTest, MaterialsFallBackAndPreloadsAreGivenBack) {
  Map<Material, DCArray<Handle<SoundData>>> materials;
  materials[Material(Material::eWood)] = List({Sound("wood.wav")});
  materials[Material(Material::eMud)] = List({});
  materials[Material(Material::eSnow)] = List({Sound("nosnow.wav", false)});
  const Handle<SoundData> b = Sound("b.wav");
  SetKey<DCArray<Handle<SoundData>>>("Footsteps - Sound files", List({Sound("a.wav"), b}));
  SetKey<Map<Material, DCArray<Handle<SoundData>>>>("Footsteps - Material Sound files", materials);
  EXPECT_EQ(mSound->PreloadBalance(Symbol("a.wav")), 0) << "preloading is off";

  const struct {
    int32_t material;
    const char* heard;
  } cases[] = {{Material::eWood, "wood.wav"}, {Material::eMud, "a.wav"}, {Material::eSnow, "b.wav"},
               {Material::eSand, "a.wav"}};
  for (const auto& c : cases) {
    ClearPlayed();
    mModule->PlayFootstep(Symbol("missing bank"), Material(c.material));
    ASSERT_EQ(Played().size(), 1u) << c.material;
    EXPECT_EQ(Played()[0], Symbol(c.heard)) << c.material;
  }

  // The first footstep switched preloading on for every loadable sound.
  EXPECT_TRUE(mModule->mbPreload);
  for (const char* name : {"a.wav", "b.wav", "wood.wav"}) {
    EXPECT_EQ(mSound->PreloadBalance(Symbol(name)), 1) << name;
  }
  EXPECT_EQ(mSound->PreloadBalance(Symbol("nosnow.wav")), 0);

  // A sound dropped from the lists is released at once, the rest at the end.
  SetKey<DCArray<Handle<SoundData>>>("Footsteps - Sound files", List({b}));
  EXPECT_EQ(mSound->PreloadBalance(Symbol("a.wav")), 0);
  EXPECT_EQ(mSound->PreloadBalance(Symbol("b.wav")), 1);
  Agent::Destroy(mGuard);
  mModule = nullptr;
  for (const char* name : {"b.wav", "wood.wav"}) {
    EXPECT_EQ(mSound->PreloadBalance(Symbol(name)), 0) << name;
  }
}

// A copy made by type is a module of its own: the same settings, banks and
// monitors, a place in the periodic list, and preloads it gives back itself.
TEST_F(FootStepsTest, ACopyByTypeIsAModuleOfItsOwn) {
  SetKey<DCArray<Handle<SoundData>>>("Footsteps - Sound files", List({Sound("a.wav")}));
  SetKey<Symbol>("Footsteps - Bus", Symbol("feet"));
  SetKey<bool>("Footsteps - Preload", true);
  ASSERT_EQ(mSound->PreloadBalance(Symbol("a.wav")), 1);
  MetaClassDescription* type = GetTypeDescription<FootSteps>();
  alignas(FootSteps) unsigned char memory[sizeof(FootSteps)];
  const int32_t periodic = Periodic::GetList().GetCount();
  type->CopyConstruct(memory, mModule);
  auto* copy = reinterpret_cast<FootSteps*>(memory);
  EXPECT_EQ(Periodic::GetList().GetCount(), periodic + 1);
  EXPECT_EQ(copy->mpAgent.get(), mGuard.get());
  EXPECT_EQ(copy->mBus, Symbol("feet"));
  ASSERT_EQ(copy->mDefaultBank.mSounds.GetSize(), 1);
  ASSERT_EQ(copy->mMonitors.size(), 2u);
  EXPECT_EQ(copy->mMonitors[1].mpNode.get(), mFeet[1].get());
  EXPECT_EQ(mSound->PreloadBalance(Symbol("a.wav")), 2);
  type->Destroy(copy);
  EXPECT_EQ(Periodic::GetList().GetCount(), periodic);
  EXPECT_EQ(mSound->PreloadBalance(Symbol("a.wav")), 1);
  // The original still hears its keys.
  SetKey<Symbol>("Footsteps - Bus", Symbol("boots"));
  EXPECT_EQ(mModule->mBus, Symbol("boots"));
}

}  // namespace
