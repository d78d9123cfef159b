// The voice speaker module: the dialog banks follow the agent's bank set per
// owner, and a line's dialog event is chosen from the agent's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chore/Chore.h"
#include "handles/PropertySet.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "sound/SoundAgentInterfaces.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundKeys.h"
#include "sound/SoundSystemTestSupport.h"
#include "sound/VoiceSpeaker.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;
namespace Kind = SoundMessageKind;

class VoiceSpeakerTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    LoadAgentModuleProps();
    mModule = LoadedModuleProps(eModule_VoiceSpeaker);
    mSound = std::make_unique<soundtest::DetachedSoundSystem>(true);
    AddFolder("dialog", {"a.bank", "b.bank", "c.bank"});
    for (const char* name : {"a", "b", "c"}) {
      auto* map = new SoundBankWaveMap();
      map->mWaveMap[SoundBankWaveMap::WaveNameOfLine(1)] = SoundBankWaveMapEntry(1.0f, String("1.wav"));
      Cache().AddObject(ResourceAddress(Symbol((std::string(name) + ".bankwavemap").c_str())), map,
                        GetTypeDescription<SoundBankWaveMap>());
    }
  }
  void TearDown() override {
    mAgents.clear();
    mSound.reset();
    mModule.Clear();
    ReleaseAgentModuleProps();
    SceneFixture::TearDown();
  }
  // An agent that inherits the module (or not), with its bank set.
  Ptr<Agent> Speaker(const char* name, std::initializer_list<const char*> banks, bool withModule = true) {
    Handle<PropertySet> record;
    Ptr<Agent> agent = MakeAgent(name, &record);
    if (withModule) record.Get()->AddParent(mModule, false, true, false, false);
    SetBanks(agent, banks);
    VoiceSpeaker::CreateForAgent(agent.get(), mModule);
    mAgents.push_back(agent);
    return agent;
  }
  static void SetBanks(const Ptr<Agent>& agent, std::initializer_list<const char*> banks) {
    VoiceSpeaker::BankSet set;
    for (const char* bank : banks) set.insert(FileName<SoundEventBankDummy>(Symbol(bank)));
    agent->GetAgentProperties()->SetKeyValue<VoiceSpeaker::BankSet>(SoundKeys::kVoiceSpeakerSoundBanks, &set, true);
    PropertySet::ProcessDeferredCallbacks();
  }
  bool Holds(const char* owner, const char* bank) {
    return mSound->Impl().mDialogBanks.FindBank(Symbol(owner), Symbol(bank)) != nullptr;
  }
  // The dialog bank messages posted since the last frame, as "+bank" / "-bank".
  std::vector<std::string> BankMessages() {
    std::vector<std::string> out;
    for (const soundtest::Message& m : mSound->Pending()) {
      if (m.mKind == Kind::kLoadDialogSoundBank) out.push_back("+" + BankName(m));
      if (m.mKind == Kind::kUnloadDialogSoundBank) out.push_back("-" + BankName(m));
    }
    return out;
  }
  static std::string BankName(const soundtest::Message& m) {
    const Symbol bank = m.As<SoundMsgDialogSoundBank>().mBank;
    for (const char* name : {"a.bank", "b.bank", "c.bank"}) {
      if (bank == Symbol(name)) return name;
    }
    return "?";
  }

  Handle<PropertySet> mModule;
  std::unique_ptr<soundtest::DetachedSoundSystem> mSound;
  std::vector<Ptr<Agent>> mAgents;
};

TEST_F(VoiceSpeakerTest, BanksFollowTheAgentsSetPerOwner) {
  Ptr<Agent> guard = Speaker("Guard", {"a.bank", "b.bank"});
  ASSERT_NE(guard->GetNode()->GetObjData<VoiceSpeaker>(Symbol()), nullptr);
  EXPECT_TRUE(Holds("Guard", "a.bank"));
  EXPECT_TRUE(Holds("Guard", "b.bank"));
  std::vector<std::string> loaded = BankMessages();  // in the set's order
  std::sort(loaded.begin(), loaded.end());
  EXPECT_EQ(loaded, (std::vector<std::string>{"+a.bank", "+b.bank"})) << "the binding loads the agent's banks";
  mSound->Frame();

  // {A, B} -> {B, C}: A is unloaded first, then C loaded; B is untouched.
  SetBanks(guard, {"b.bank", "c.bank"});
  EXPECT_EQ(BankMessages(), (std::vector<std::string>{"-a.bank", "+c.bank"}));
  EXPECT_FALSE(Holds("Guard", "a.bank"));
  EXPECT_TRUE(Holds("Guard", "b.bank"));
  EXPECT_TRUE(Holds("Guard", "c.bank"));
  mSound->Frame();

  // Removing the speaker lets go of its banks for its agent only.
  Ptr<Agent> sam = Speaker("Sam", {"b.bank"});
  EXPECT_TRUE(BankMessages().empty()) << "b.bank is loaded already";
  for (auto it = mAgents.begin(); it != mAgents.end(); ++it) {
    if (*it == guard) {
      mAgents.erase(it);
      break;
    }
  }
  Agent::Destroy(guard);
  EXPECT_FALSE(Holds("Guard", "b.bank"));
  EXPECT_FALSE(Holds("Guard", "c.bank"));
  EXPECT_TRUE(Holds("Sam", "b.bank"));
  EXPECT_EQ(BankMessages(), (std::vector<std::string>{"-c.bank"}));

  // An agent without the module gets no speaker and loads nothing.
  Ptr<Agent> extra = Speaker("Extra", {"a.bank"}, false);
  EXPECT_EQ(extra->GetNode()->GetObjData<VoiceSpeaker>(Symbol()), nullptr);
  EXPECT_FALSE(Holds("Extra", "a.bank"));
}

TEST_F(VoiceSpeakerTest, TheLinesEventFollowsThe3dChoice) {
  SoundEventName<2> flat, spatial, none;
  flat.mEventGuid = Symbol("{flat}");
  spatial.mEventGuid = Symbol("{spatial}");
  const struct {
    bool mbIn3d;       // the track's "Play in 3d On Chore Agent"
    bool mbHas3d;      // the agent names a 3D event
    const char* mpAnswer;
  } cases[] = {{false, true, "{flat}"}, {true, true, "{spatial}"}, {true, false, "{flat}"}, {false, false, "{flat}"}};
  Ptr<Agent> guard = Speaker("Guard", {});
  PropertySet* props = guard->GetAgentProperties();
  props->SetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeakerDialogEvent, &flat, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mbIn3d * 10 + c.mbHas3d);
    props->SetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeaker3dDialogEvent, c.mbHas3d ? &spatial : &none, true);
    ChoreResource track;
    track.mResourceProperties.SetKeyValue<bool>(SoundKeys::kDataPlayIn3dOnChoreAgent, &c.mbIn3d, true);
    EXPECT_EQ(GetVoiceSpeakerDialogEvent(guard.get(), &track), Symbol(c.mpAnswer));
  }
  EXPECT_EQ(GetVoiceSpeakerDialogEvent(guard.get(), nullptr), Symbol("{flat}")) << "no track: not in 3D";

  // A dialog event key of another type is ignored; an agent without the
  // module speaks through plain voice files.
  const String text("{flat}");
  props->SetKeyValue<String>(SoundKeys::kVoiceSpeakerDialogEvent, &text, true);
  EXPECT_EQ(GetVoiceSpeakerDialogEvent(guard.get(), nullptr), Symbol());
  Ptr<Agent> extra = Speaker("Extra", {}, false);
  extra->GetAgentProperties()->SetKeyValue<SoundEventName<2>>(SoundKeys::kVoiceSpeakerDialogEvent, &flat, true);
  EXPECT_EQ(GetVoiceSpeakerDialogEvent(extra.get(), nullptr), Symbol());
  EXPECT_EQ(GetVoiceSpeakerDialogEvent(nullptr, nullptr), Symbol());
}

// The speaker's description names its agent and can make and copy one; the
// interfaces attached to agents can be neither made nor copied from theirs.
TEST_F(VoiceSpeakerTest, DescriptionsSayWhatCanBeMadeAndCopied) {
  const MetaClassDescription* speaker = GetTypeDescription<VoiceSpeaker>();
  ASSERT_NE(speaker->mpFirstMember, nullptr);
  EXPECT_STREQ(speaker->mpFirstMember->mpName, "mpAgent");
  EXPECT_EQ(speaker->mpFirstMember->mpMemberDesc, GetTypeDescription<Ptr<Agent>>());
  EXPECT_EQ(speaker->mpFirstMember->mpNextMember, nullptr);
  ASSERT_NE(speaker->mpObjectOperations, nullptr);
  EXPECT_NE(speaker->mpObjectOperations->mpConstruct, nullptr);
  EXPECT_NE(speaker->mpObjectOperations->mpCopyConstruct, nullptr);
  for (const MetaClassDescription* d :
       {GetTypeDescription<SoundReverbInterface>(), GetTypeDescription<SoundListenerInterface>(),
        GetTypeDescription<SoundMusicInterface>(), GetTypeDescription<SoundAmbienceInterface>()}) {
    ASSERT_NE(d->mpObjectOperations, nullptr);
    EXPECT_EQ(d->mpObjectOperations->mpConstruct, nullptr);
    EXPECT_EQ(d->mpObjectOperations->mpCopyConstruct, nullptr);
    EXPECT_NE(d->mpObjectOperations->mpDestroy, nullptr);
  }
}

}  // namespace
