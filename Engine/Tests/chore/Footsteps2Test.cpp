// Footsteps2: foot-down detection with its hysteresis, paused scenes, foot
// monitors rebuilt from the key, and the bank and material fallbacks of a
// footstep request.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

#include "chore/ChoreNavCamHooks.h"
#include "chore/ChoreNavigationHooks.h"
#include "chore/ChoreSoundHooks.h"
#include "chore/Footsteps2.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "navigation/NavigationAgentModules.h"
#include "navigation/WalkBoxTestSupport.h"
#include "scene/AgentModules.h"
#include "scene/SceneNavigationHooks.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace footsteps2test {

namespace {

using Material = SoundFootsteps::EnumMaterial;

SoundEventName<0> Event(const char* name) {
  SoundEventName<0> e;
  e.mEventGuid = Symbol(name);
  return e;
}

class Footsteps2Test : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    // The modules reach the sound system through its hooks.
    mSound = std::make_unique<soundtest::DetachedSoundSystem>();
    // Every event's data loads (CanLoadSoundEvent); the fallbacks for one
    // that cannot are tried through the hook, with the events named here.
    mCanLoad = GetChoreSoundHooks().mpCanLoadEvent;
    GetChoreSoundHooks().mpCanLoadEvent = [](const Symbol& event) {
      return std::find(Unloadable().begin(), Unloadable().end(), event) == Unloadable().end();
    };
    mGuard = MakeAgent("Guard", &mRecord);
    Footsteps2::FillModuleProperties(*mRecord.Get());
    for (const char* name : {"footL", "footR"}) {
      Ptr<Node> foot = Node::CreateNode();
      foot->mName = Symbol(name);
      ASSERT_TRUE(foot->SetParent(mGuard->GetNode(), false));
      mFeet.push_back(foot);
    }
    mModule = new Footsteps2;
    ASSERT_TRUE(mGuard->GetNode()->AddObjData(mModule, Symbol()));
    mModule->SetAgent(mGuard);
    DCArray<Symbol> names;
    for (const char* name : {"footL", "nowhere", "footR"}) names.Add(Symbol(name));
    SetKey<DCArray<Symbol>>("Footsteps2 - Foot Nodes", names);
  }
  void TearDown() override {
    Unloadable().clear();
    GetChoreSoundHooks().mpCanLoadEvent = mCanLoad;
    mSound.reset();
    mFeet.clear();
    SceneFixture::TearDown();
  }
  template <class T>
  void SetKey(const char* key, const T& value) {
    mGuard->GetAgentProperties()->SetKeyValue<T>(Symbol(key), &value, true);
    PropertySet::ProcessDeferredCallbacks();
  }
  void Lift(int foot, float height) {
    mFeet[foot]->SetLocalPosition(Vector3(0.0f, height, 0.0f));
    mFeet[foot]->Invalidate();
  }
  // The sounds played since the last ClearPlayed, as scheduled playbacks.
  std::vector<Symbol> Played() const {
    std::vector<Symbol> all = mSound->ScheduledNames();
    return std::vector<Symbol>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mPlayedBase, all.size())), all.end());
  }
  void ClearPlayed() { mPlayedBase = mSound->ScheduledNames().size(); }
  const SoundSystem::Implementation::Source& LastPlayed() const { return *mSound->Scheduled().back(); }

  static std::vector<Symbol>& Unloadable() {
    static std::vector<Symbol> sEvents;
    return sEvents;
  }

  std::unique_ptr<soundtest::DetachedSoundSystem> mSound;
  bool (*mCanLoad)(const Symbol& event) = nullptr;
  size_t mPlayedBase = 0;

  Ptr<Agent> mGuard;
  Handle<PropertySet> mRecord;
  std::vector<Ptr<Node>> mFeet;
  Footsteps2* mModule = nullptr;
};

TEST_F(Footsteps2Test, OneStepOneSoundWithHysteresis) {
  ASSERT_EQ(mModule->mMonitors.size(), 2u) << "a name without a node gets no monitor";
  Footsteps2::FootstepBank bank;
  bank.mEventName = Event("step");
  SetKey<Footsteps2::FootstepBank>("Footsteps2 - Default Footstep Bank", bank);
  SetKey<float>("Footsteps2 - Volume", 0.5f);

  // Heights of the left foot frame by frame, and the sounds heard so far.
  const struct {
    float height;
    size_t sounds;
  } frames[] = {{0.0f, 0},  {0.06f, 0}, {0.06f, 0}, {0.08f, 0}, {0.06f, 0},
                {0.06f, 0}, {0.04f, 1}, {0.0f, 1},  {0.2f, 1},  {0.049f, 2}};
  for (const auto& f : frames) {
    Lift(0, f.height);
    mModule->UpdateWith(0.1f);
    EXPECT_EQ(Played().size(), f.sounds) << f.height;
  }
  const SoundSystem::Implementation::Source& r = LastPlayed();
  EXPECT_EQ(r.mResource.GetObjectName(), Symbol("step"));
  EXPECT_EQ(r.mKind, SoundSystem::eAudioResource_SoundEventData);
  EXPECT_TRUE(r.mbPlayIn3d);
  EXPECT_EQ(r.mpController->mContribution, 0.5f);
  EXPECT_FLOAT_EQ(r.mPosition[1], 0.049f);
  EXPECT_EQ(r.mpController->GetScene(), &mScene);

  // Both feet landing in one frame give two sounds; a paused scene gives none
  // and keeps the feet lifted.
  Lift(0, 0.2f), Lift(1, 0.2f);
  mModule->UpdateWith(0.1f);
  Lift(0, 0.0f), Lift(1, 0.0f);
  mScene.mTimeScale = 0.0f;
  mModule->UpdateWith(0.1f);
  EXPECT_EQ(Played().size(), 2u);
  mScene.mTimeScale = 1.0f;
  mModule->UpdateWith(0.1f);
  EXPECT_EQ(Played().size(), 4u);

  // New foot nodes start every monitor down again.
  DCArray<Symbol> names;
  names.Add(Symbol("footR"));
  SetKey<DCArray<Symbol>>("Footsteps2 - Foot Nodes", names);
  ASSERT_EQ(mModule->mMonitors.size(), 1u);
  EXPECT_TRUE(mModule->mMonitors[0].mbDown);
}

TEST_F(Footsteps2Test, RequestsFallBackToTheDefaultBankAndMaterial) {
  Footsteps2::FootstepBank fallback;
  fallback.mEventName = Event("d");
  fallback.mMaterialMap[Material(Material::eWood)] = Event("dw");
  fallback.mMaterialMap[Material(Material::eMud)] = Event("quiet");
  Footsteps2::FootstepBank boots;
  boots.mEventName = Event("b");
  boots.mMaterialMap[Material(Material::eGrass)] = Event("bg");
  Map<Symbol, Footsteps2::FootstepBank> banks;
  banks[Symbol("boots")] = boots;
  SetKey<Footsteps2::FootstepBank>("Footsteps2 - Default Footstep Bank", fallback);
  SetKey<Map<Symbol, Footsteps2::FootstepBank>>("Footsteps2 - Footstep Banks", banks);
  SetKey<Symbol>("Footsteps2 - Selected Footstep Bank", Symbol("boots"));
  Unloadable().push_back(Symbol("quiet"));

  const struct {
    const char* bank;
    int32_t material;
    const char* heard;  // null: nothing
  } cases[] = {
      {"", Material::eDefault, "d"},
      {"", Material::eWood, "dw"},
      {"boots", Material::eGrass, "bg"},
      {"boots", Material::eWood, "b"},     // unmapped: the selected bank's default event
      {"missing", Material::eWood, "dw"},  // unknown bank: the default bank, same material
      {"missing", Material::eSand, "b"},   // ... then unmapped there: the selected bank
      {"", Material::eMud, "b"},           // unloadable: the selected bank's default event
  };
  for (const auto& c : cases) {
    ClearPlayed();
    mModule->PlayFootstep(Vector3(), Symbol(c.bank), Material(c.material));
    const std::vector<Symbol> played = Played();
    if (!c.heard) {
      EXPECT_TRUE(played.empty()) << c.bank << " " << c.material;
    } else {
      ASSERT_EQ(played.size(), 1u) << c.bank << " " << c.material;
      EXPECT_EQ(played[0], Symbol(c.heard)) << c.bank << " " << c.material;
    }
  }

  // A default event that is empty or cannot load plays nothing.
  ClearPlayed();
  Unloadable().push_back(Symbol("b"));
  mModule->PlayFootstep(Vector3(), Symbol("boots"), Material(Material::eDefault));
  Unloadable().clear();
  mModule->mDefaultBank.mEventName = SoundEventName<0>();
  mModule->PlayFootstep(Vector3(), Symbol(), Material(Material::eDefault));
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(Footsteps2::GetMaterialUnder(mGuard.get()).mVal, Material::eDefault);

  // Before the sound system starts, no step is heard.
  const ChoreSoundHooks started = GetChoreSoundHooks();
  GetChoreSoundHooks() = ChoreSoundHooks();
  mModule->PlayFootstep(Vector3(), Symbol(), Material(Material::eWood));
  GetChoreSoundHooks() = started;
  EXPECT_TRUE(Played().empty());
}

// The material under the agent comes from its scene's footstep walk boxes
// alone: without them it is Default, whatever the scene's own walk boxes say.
TEST_F(Footsteps2Test, TheMaterialUnderTheAgentComesOnlyFromTheFootstepWalkBoxes) {
  // The navigation layer installs the query, with its other hooks; all are
  // put back afterwards.
  const ChoreNavigationHooks saved = GetChoreNavigationHooks();
  const SceneNavigationHooks savedScene = GetSceneNavigationHooks();
  const ChoreNavCamHooks savedNavCam = GetChoreNavCamHooks();
  const AgentModuleCreateFunction pathTo = SetAgentModuleCreateFunction(eStep_PathTo, nullptr);
  const AgentModuleCreateFunction navCam = SetAgentModuleCreateFunction(eStep_NavCam, nullptr);
  RegisterNavigationAgentModules();
  auto* floor = new WalkBoxes(MakeGridBoxes(1, 1, [](int, int) { return true; }));
  for (int t = 0; t < floor->mTris.GetSize(); ++t) floor->mTris[t].mFootstepMaterial = Material(Material::eWood);
  const Handle<WalkBoxes> boxes(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("yard.wbox")), floor,
                                                                     GetTypeDescription<WalkBoxes>()));
  mGuard->GetNode()->SetLocalPosition(Vector3(0.3f, 0.0f, 0.6f));
  mScene.mhWalkBoxes = boxes;
  EXPECT_EQ(Footsteps2::GetMaterialUnder(mGuard.get()).mVal, Material::eDefault);
  mScene.mhFootstepWalkBoxes = boxes;
  EXPECT_EQ(Footsteps2::GetMaterialUnder(mGuard.get()).mVal, Material::eWood);
  mScene.mhWalkBoxes = Handle<WalkBoxes>();
  mScene.mhFootstepWalkBoxes = Handle<WalkBoxes>();
  GetChoreNavigationHooks() = saved;
  GetSceneNavigationHooks() = savedScene;
  GetChoreNavCamHooks() = savedNavCam;
  SetAgentModuleCreateFunction(eStep_PathTo, pathTo);
  SetAgentModuleCreateFunction(eStep_NavCam, navCam);
}

}  // namespace

}  // namespace footsteps2test
