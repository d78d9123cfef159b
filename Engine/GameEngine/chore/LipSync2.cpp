// LipSync2 (LipSync2.h): the switch, the module, the line records and the
// building of phoneme chores.
#include "chore/LipSync2.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "animation/values/KeyframedValue.h"
#include "chore/AnimOrChore.h"
#include "chore/ChoreInst.h"
#include "platform/base/Console.h"
#include "platform/base/EventLogHooks.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/PtrDescription.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

bool gLipSync2Enabled = false;

const Symbol& EnableKeyName() {
  static const Symbol sKey("Enable LipSync 2.0");
  return sKey;
}
const Symbol& PhonemeTableKeyName() {
  static const Symbol sKey("Phoneme Table");
  return sKey;
}

using LineEndCallback = MethodOptimizedImpl<LipSync2::PhonemeAnimationData, void (*)(PlaybackController*)>;

// The "Phoneme Table" binding; a key holding another type is ignored.
class TableKeyCallback final : public MethodOptimizedImpl<LipSync2, void (*)(const Handle<PhonemeTable>&)> {
 public:
  using Base = MethodOptimizedImpl<LipSync2, void (*)(const Handle<PhonemeTable>&)>;
  using Base::Base;
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (!value || (valueType && valueType != GetTypeDescription<Handle<PhonemeTable>>())) return;
    Base::Call(value, valueType);
  }
};

// The switch's binding on the preferences: bool values only.
class EnableKeyCallback final : public FunctionImpl<void (*)(bool)> {
 public:
  EnableKeyCallback() : FunctionImpl<void (*)(bool)>(&LipSync2::SetEnabled) {}
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (!value || (valueType && valueType != GetTypeDescription<bool>())) return;
    FunctionImpl<void (*)(bool)>::Call(value, valueType);
  }
};

// A non-negative finite duration; anything else counts as none.
float Duration(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// Adds the samples to a curve, each put in its place by time.
struct CurveSample {
  float mTime;
  float mValue;
  int32_t mTangent;
};
void WriteCurve(KeyframedValue<float>& curve, std::initializer_list<CurveSample> samples) {
  for (const CurveSample& s : samples) {
    if (!curve.AddSample(s.mTime, s.mValue, s.mTangent)) break;
  }
}

KeyframedValue<float>* ContributionCurve(ChoreResource* track) {
  if (!track) return nullptr;
  static const Symbol sName("contribution");
  AnimationValueInterfaceBase* value = track->FindControlValue(sName);
  if (!value) value = track->AddControlValue(sName, 2);
  return dynamic_cast<KeyframedValue<float>*>(value);
}

// The type a track of the entry names: none for an entry naming nothing,
// so that the track stays silent without asking the cache for a nameless
// resource.
MetaClassDescription* TargetTypeOf(const PhonemeTable::PhonemeEntry& entry) {
  return entry.mAnimation.GetName() == Symbol() ? nullptr : entry.mAnimation.GetTargetType();
}

const PhonemeTable::PhonemeEntry& EntryOf(const PhonemeTable& table, const Symbol& phoneme) {
  static const PhonemeTable::PhonemeEntry sEmpty;
  const PhonemeTable::PhonemeEntry* entry = table.FindEntry(phoneme);
  return entry ? *entry : sEmpty;
}

}  // namespace

void MetaBuilder<LipSync2>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<LipSync2> members(d, sMembers);
  members.Add("mpAgent", &LipSync2::mpAgent);
  members.Add("mhPhonemeTable", &LipSync2::mhPhonemeTable);
}

void MetaBuilder<LipSync2::PhonemeAnimationData>::BuildTypeDescription(MetaClassDescription&) {}

bool LipSync2::TableLess::operator()(const Handle<PhonemeTable>& a, const Handle<PhonemeTable>& b) const {
  return a.GetObjectName().GetCRC() < b.GetObjectName().GetCRC();
}

// --- The switch -----------------------------------------------------------------------------------

bool LipSync2::IsEnabled() { return gLipSync2Enabled; }
void LipSync2::SetEnabled(bool enabled) { gLipSync2Enabled = enabled; }

bool LipSync2::RegisterEnableKey() {
  Handle<PropertySet> prefs = ProgramServices::GetPreferences();
  PropertySet* set = prefs.Get();
  if (!set) return false;
  // Once per set, however often the module files are bound again.
  const EnableKeyCallback binding;
  if (!set->HasKeyCallback(EnableKeyName(), &binding)) set->AddKeyCallback(EnableKeyName(), new EnableKeyCallback);
  // The project ships the key on; the flag starts from whatever it holds now.
  bool enabled = false;
  if (set->GetKeyValue<bool>(EnableKeyName(), &enabled, 1)) SetEnabled(enabled);
  return true;
}

bool LipSync2::WriteProjectProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const bool enabled = true;
  set.SetKeyValue<bool>(EnableKeyName(), &enabled, true);
  return WritePropertySetToLocation(location, String("project_lipsync2.prop"), set);
}

// --- Module ---------------------------------------------------------------------------------------

LipSync2::LipSync2(const LipSync2& other)
    : Periodic(other), mpAgent(other.mpAgent), mhPhonemeTable(other.mhPhonemeTable), mNextSerial(other.mNextSerial) {
  for (const auto& [serial, data] : other.mLineData) mLineData[serial] = new PhonemeAnimationData(*data);
}

LipSync2::~LipSync2() {
  ReleaseAgent();
  for (auto& [serial, data] : mLineData) delete data;
  mLineData.clear();
  mhPhonemeTable.Clear();
}

void LipSync2::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<LipSync2>(agent, moduleProps);
}

LipSync2* LipSync2::FindForAgent(const Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<LipSync2>(Symbol()) : nullptr;
}

void LipSync2::ReleaseAgent() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpAgent = nullptr;
}

void LipSync2::SetAgent(const Ptr<Agent>& agent) {
  ReleaseAgent();
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  props->AddKeyCallback(PhonemeTableKeyName(), new TableKeyCallback(this, &LipSync2::OnPhonemeTable));
  props->CallCallbacks(this);
}

LipSync2::PhonemeAnimationData* LipSync2::FindLine(const PlaybackController* controller) const {
  if (!controller) return nullptr;
  for (const auto& [serial, data] : mLineData) {
    if (data->mpLineController.get() == controller) return data;
  }
  return nullptr;
}

void LipSync2::PlayLine(const Handle<Animation>& line, const Ptr<PlaybackController>& controller) {
  if (!controller || !line.IsLoaded()) return;
  // A record holds its live line's controller, so a live match is this very
  // line; an ended record never matches and a new line gets a new record.
  PhonemeAnimationData* data = FindLine(controller.get());
  if (!data) {
    data = new PhonemeAnimationData;
    mLineData[mNextSerial++] = data;
  }
  data->BindLine(controller);
  if (!data->mpAgent) {
    data->mpAgent = mpAgent;
    data->mhLineAnimation = line;
  }
  SwitchTable(*data, Handle<PhonemeTable>(), mhPhonemeTable);
}

void LipSync2::OnPhonemeTable(const Handle<PhonemeTable>& table) {
  if (!table.IsLoaded() || table == mhPhonemeTable) return;
  for (auto& [serial, data] : mLineData) SwitchTable(*data, mhPhonemeTable, table);
  mhPhonemeTable = table;
}

void LipSync2::SwitchTable(PhonemeAnimationData& data, const Handle<PhonemeTable>& from,
                           const Handle<PhonemeTable>& to) {
  if (!data.mpLineController) return;
  auto old = data.mTableControllers.find(from);
  if (old != data.mTableControllers.end() && old->second) {
    old->second->FadeTo(kTableFadeTime, old->second->mContribution, 0.0f, true, PlaybackController::eFadeSmooth);
  }
  auto found = data.mTableControllers.find(to);
  if (found == data.mTableControllers.end()) {
    PlayPhonemeChore(data, to);
    found = data.mTableControllers.find(to);
  }
  if (found != data.mTableControllers.end() && found->second) {
    found->second->FadeTo(kTableFadeTime, found->second->mContribution, 1.0f, true, PlaybackController::eFadeSmooth);
  }
}

void LipSync2::PlayPhonemeChore(PhonemeAnimationData& data, const Handle<PhonemeTable>& table) {
  // Building and starting the phoneme chore adds nothing to the event around it.
  EventScope suppress;
  if (!table.IsLoaded() || !data.mpLineController) return;
  Map<String, String> remap;
  Handle<Chore> chore = BuildPhonemeChore(data.mpAgent.get(), data.mhLineAnimation, data.mpLineController->mLength,
                                          table, remap);
  Chore* built = chore.Get();
  if (!built) return;
  if (remap.empty() && data.mpAgent) remap[String("default")] = data.mpAgent->GetName();
  Ptr<PlaybackController> controller(PlaybackController::New());
  if (!controller) return;
  controller->SetParent(data.mpLineController);
  controller->FollowParentTime();
  built->CreateInstance(kChorePriority, &remap, controller.get());
  data.mTableControllers[table] = controller;
}

void LipSync2::UpdateFades(PhonemeAnimationData& data, float frameTime) {
  // A fade's callbacks may end the line, which empties the map: walk a copy.
  std::vector<Ptr<PlaybackController>> controllers;
  for (const auto& [table, controller] : data.mTableControllers) controllers.push_back(controller);
  for (const Ptr<PlaybackController>& controller : controllers) {
    if (controller && controller->HasFlag(PlaybackController::eFading)) {
      // Their own clocks stand still (a fade pauses them): the line's time moves the fade.
      controller->UpdateFade(controller->mEffectiveTime, frameTime);
    }
  }
}

void LipSync2::Update() {
  const float frameTime = FrameTimer::Get().GetFrameTime();
  std::vector<uint64_t> serials;
  for (const auto& [serial, data] : mLineData) serials.push_back(serial);
  for (uint64_t serial : serials) {
    auto it = mLineData.find(serial);
    if (it == mLineData.end()) continue;
    PhonemeAnimationData* data = it->second;
    if (data->mpLineController) {
      UpdateFades(*data, frameTime);
    } else {
      mLineData.erase(it);
      delete data;
    }
  }
}

// --- Line records ---------------------------------------------------------------------------------

LipSync2::PhonemeAnimationData::PhonemeAnimationData(const PhonemeAnimationData& other)
    : mpAgent(other.mpAgent), mhLineAnimation(other.mhLineAnimation), mTableControllers(other.mTableControllers) {
  BindLine(other.mpLineController);
}

LipSync2::PhonemeAnimationData& LipSync2::PhonemeAnimationData::operator=(const PhonemeAnimationData& other) {
  if (this == &other) return *this;
  mpAgent = other.mpAgent;
  BindLine(other.mpLineController);
  mhLineAnimation = other.mhLineAnimation;
  mTableControllers = other.mTableControllers;
  return *this;
}

void LipSync2::PhonemeAnimationData::BindLine(const Ptr<PlaybackController>& controller) {
  const Ptr<PlaybackController> line = controller;  // the caller's Ptr may be ours
  if (mpLineController)
    mpLineController->mEndReachedCallbacks.RemoveCallback(LineEndCallback(this, &PhonemeAnimationData::OnLineEnded));
  mpLineController = line;
  if (line) line->mEndReachedCallbacks.AddCallback(new LineEndCallback(this, &PhonemeAnimationData::OnLineEnded));
}

LipSync2::PhonemeAnimationData::~PhonemeAnimationData() {
  if (mpLineController) {
    OnLineEnded(mpLineController.get());
  } else {
    // Nothing should be left; a record without a line owns no chores.
    mTableControllers.clear();
  }
}

void LipSync2::PhonemeAnimationData::OnLineEnded(PlaybackController*) {
  // The map is taken first: the killed controllers' callbacks must find
  // this record already emptied. Killing a phoneme chore's controller ends
  // its chore instance, which goes with the controller.
  Map<Handle<PhonemeTable>, Ptr<PlaybackController>, TableLess> controllers;
  controllers.swap(mTableControllers);
  for (auto& [table, controller] : controllers) {
    if (controller) controller->Kill();
  }
  controllers.clear();
  if (Ptr<PlaybackController> line = mpLineController) {
    line->mEndReachedCallbacks.RemoveCallback(LineEndCallback(this, &PhonemeAnimationData::OnLineEnded));
    mpLineController = nullptr;
  }
}

// --- Phoneme chores -------------------------------------------------------------------------------

String LipSync2::PhonemeChoreName(const Symbol& line, const Symbol& table) {
  return String(std::to_string(line.GetCRC()).c_str()) + String(std::to_string(table.GetCRC()).c_str()) +
         String(".chore");
}

Handle<Chore> LipSync2::BuildPhonemeChore(Agent* agent, const Handle<Animation>& line, float lineLength,
                                          const Handle<PhonemeTable>& table, Map<String, String>& remap) {
  PhonemeTable* t = table.Get();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!t || !cache || !agent) return Handle<Chore>();
  const String name = PhonemeChoreName(line.GetObjectName(), table.GetObjectName());
  const ResourceAddress address(Symbol(name.c_str()), eResourceAddressScheme_KVCache);
  // The cache answers its shared empty handle (no name) when it has no record.
  HandleBase found = cache->FindHandleObjectInfo(address);
  const bool known = found.HasObjectName();
  if (known && found.IsLoadedFlag()) return Handle<Chore>(found);

  Animation* animation = line.Get();
  MetaClassDescription* keyType = GetTypeDescription<PhonemeKey>();
  AnimationValueInterfaceBase* track = animation ? animation->FindValue(Symbol("Phoneme"), keyType) : nullptr;
  if (!track || track->GetValueType() != keyType) return Handle<Chore>();
  DCArray<float> times;
  DCArray<PhonemeKey> keys;
  if (track->GetKeys(&times, nullptr, &keys) < 1 || times.GetSize() != keys.GetSize()) return Handle<Chore>();

  if (Meta::PerformOperation(t, GetTypeDescription<PhonemeTable>(), nullptr, eMetaOp_LoadDependantResources,
                             nullptr) != eMetaOpResult_Succeeded) {
    if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
      console->Printf("\"%s\": Failed to load all dependant resources.\n", t->mName.c_str());
    }
  }

  auto* chore = new Chore;
  chore->mName = name;
  FillPhonemeChore(*chore, times.begin(), keys.begin(), times.GetSize(), lineLength, *t, agent->GetName(), remap);

  if (!known) {
    HandleBase added = cache->AddObject(address, chore, GetTypeDescription<Chore>());
    if (added.IsNull()) {
      delete chore;
      return Handle<Chore>();
    }
    return Handle<Chore>(added);
  }
  HandleObjectInfo* record = found.GetHandleObjectInfo();
  record->SetObject(chore);
  record->SetFlags(HandleObjectInfo::eFlag_Loaded);
  return Handle<Chore>(found);
}

bool LipSync2::FillPhonemeChore(Chore& chore, const float* times, const PhonemeKey* keys, int32_t count,
                                float lineLength, const PhonemeTable& table, const String& agentName,
                                Map<String, String>& remap) {
  static const Symbol sDefault("Default");
  int32_t priority = 1;
  float lastKeyTime = 0.0f;
  float lastHoldEnd = 0.0f;
  Map<String, ChoreAgent*> agents;
  int32_t knownAgentCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float t = times[i];
    const PhonemeKey& key = keys[i];
    if (key.mPhoneme == sDefault) continue;
    // A key at or after the line's end (or at no time at all) would fit no curve.
    if (!std::isfinite(t) || !(t < lineLength)) continue;
    if (t > lastKeyTime) {
      ++priority;
      lastKeyTime = t;
    }
    const PhonemeTable::PhonemeEntry& entry = EntryOf(table, key.mPhoneme);
    const int32_t index = chore.AddResource(entry.mAnimation.GetName(), TargetTypeOf(entry),
                                            Chore::eAdd_AddAgents | Chore::eAdd_ShareWithAgents);
    ChoreResource* resource = chore.GetResource(index);
    if (!resource) continue;
    if (chore.GetNumAgents() != knownAgentCount) {
      for (int32_t a = 0; a < chore.GetNumAgents(); ++a) {
        ChoreAgent* agent = chore.GetAgent(a);
        if (agents.find(agent->mAgentName) == agents.end()) agents[agent->mAgentName] = agent;
      }
      knownAgentCount = chore.GetNumAgents();
    }
    Chore* phonemeChore = TargetTypeOf(entry) == GetTypeDescription<Chore>()
                              ? entry.mAnimation.mhChore.GetHandleObjectPointer()
                              : nullptr;
    if (phonemeChore) {
      for (int32_t a = 0; a < phonemeChore->GetNumAgents(); ++a) {
        const String& name = phonemeChore->GetAgent(a)->mAgentName;
        ChoreAgent*& agent = agents[name];
        if (!agent) agent = chore.GetAgent(chore.AddAgent(name));
        if (agent) agent->AddResource(index);
      }
    } else {
      if (agents.find(agentName) == agents.end()) {
        agents[agentName] = chore.GetAgent(chore.AddAgent(String("default")));
        remap[String("default")] = agentName;
      }
      if (ChoreAgent* agent = agents[agentName]) agent->AddResource(index);
    }
    resource->mPriority = priority;

    // Durations that are negative or not numbers count as 0, so the samples
    // stay in order; a phoneme that does not fit before the line's end is
    // squeezed into what is left.
    const float fadeIn = Duration(key.mFadeInTime);
    const float hold = Duration(key.mHoldTime);
    const float fadeOut = Duration(key.mFadeOutTime);
    const float total = Duration(entry.mTimeScalar) * hold + fadeIn + fadeOut;
    float scale = 1.0f;
    if (total > 0.0f && t + total > lineLength) scale = (lineLength - t) / total;
    if (!(scale >= 0.0f)) scale = 0.0f;
    if (scale > 1.0f) scale = 1.0f;
    float peak = entry.mContributionScalar * key.mTargetContribution * table.mContributionScaler;
    if (!std::isfinite(peak)) peak = peak > 0.0f ? 1.0f : 0.0f;
    peak = std::min(peak, 1.0f);
    const float t1 = t + scale * fadeIn;
    const float t2 = t1 + scale * hold;
    const float t3 = t2 + scale * fadeOut;
    if (KeyframedValue<float>* curve = ContributionCurve(resource)) {
      WriteCurve(*curve, {{t, 0.0f, eTangentFlat}, {t1, peak, eTangentSmooth}, {t2, peak, eTangentSmooth},
                          {t3, 0.0f, eTangentFlat}});
    }
    lastHoldEnd = t2;
  }
  chore.SetLength(lineLength);

  // The rest mouth: full from a quarter second in to a quarter second
  // before the last phoneme's hold ends. The samples are sorted, so on a
  // short line the two inner ones change places, and with no phoneme at all
  // the rest mouth holds from a quarter second to the line's end.
  const PhonemeTable::PhonemeEntry& rest = EntryOf(table, sDefault);
  const int32_t index = chore.AddResource(rest.mAnimation.GetName(), TargetTypeOf(rest), 0);
  if (ChoreResource* resource = chore.GetResource(index)) {
    resource->mPriority = 0;
    if (KeyframedValue<float>* curve = ContributionCurve(resource)) {
      const float end = lastHoldEnd;
      WriteCurve(*curve, {{0.0f, 0.0f, eTangentFlat}, {0.25f, 1.0f, eTangentFlat}, {end - 0.25f, 1.0f, eTangentFlat},
                          {end, 0.0f, eTangentFlat}});
    }
    for (auto& [name, agent] : agents) {
      if (agent) agent->AddResource(index);
    }
  }
  return true;
}
