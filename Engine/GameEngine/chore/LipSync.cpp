// LipSync (LipSync.h): the module, its table entries and phoneme instances.
#include "chore/LipSync.h"

#include <cmath>
#include <type_traits>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/PlaybackController.h"
#include "animation/playback/SkeletonPoseCompoundValue.h"
#include "chore/AnimOrChore.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/PtrDescription.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/OnesTable.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

using Value = AnimationValueInterfaceBase;

// The symbol is built on the first call and shared afterwards, so the module defaults and the
// callbacks in SetAgent name the same property.
const Symbol& PhonemeKeyName() {
  static const Symbol sKey("Phoneme");
  return sKey;
}
const Symbol& PhonemeOverrideKeyName() {
  static const Symbol sKey("Phoneme Override");
  return sKey;
}
const Symbol& PhonemeTableKeyName() {
  static const Symbol sKey("Phoneme Table");
  return sKey;
}
const Symbol& PhonemeEnableKeyName() {
  static const Symbol sKey("Phoneme Enable");
  return sKey;
}

template <class A>
using LipSyncKeyCallback = TypedMethodImpl<LipSync, A>;

// Catmull-Rom through p0..p3 at u in [0, 1].
float CatmullRom(float p0, float p1, float p2, float p3, float u) {
  // Cubic coefficients, highest power first, evaluated by nested multiplication below. They sum to
  // p2, so the curve passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the slopes.
  const float a3 = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
  const float a2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
  const float a1 = -0.5f * p0 + 0.5f * p2;
  const float a0 = p1;
  return ((a3 * u + a2) * u + a1) * u + a0;
}

}  // namespace

void MetaBuilder<LipSync>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<LipSync> members(d, sMembers);
  members.Add("mAgent", &LipSync::mAgent, eMetaMemberFlag_NotSerialized);
  // The entry is owned by mTables, so the link is a plain pointer; it is
  // described as the pointer-wide, unstored link it is.
  members.AddAs<Ptr<PtrBase>>("mCurrentTable", &LipSync::mCurrentTable, eMetaMemberFlag_NotSerialized);
  // The only member without the not-serialized flag: the agent and table links are set again at
  // run time by SetAgent and OnPhonemeTable.
  members.Add("mCurrentKey", &LipSync::mCurrentKey);
}

// --- Envelope -------------------------------------------------------------------------------------

float LipSync::EnvelopeAt(float t, float fadeIn, float hold, float fadeOut, float target) {
  // Each phase runs the spline from p1 to p2. With fades of 0.2 and 0.3, a hold of 0.5 and target
  // 1, t = 0.1 gives u = 0.5 and a result of 0.5. The hold is not flat: its outer points are 0, so
  // halfway through, at t = 0.45, the result is 1.125, an eighth above the target.
  float p0, p1, p2, p3, u;
  if (t < fadeIn) {
    u = t / fadeIn;
    p0 = 0.0f, p1 = 0.0f, p2 = target, p3 = target;
  } else if (t < fadeIn + hold) {
    u = (t - fadeIn) / hold;
    p0 = 0.0f, p1 = target, p2 = target, p3 = 0.0f;
  } else {
    // For t of 0 or more, a zero fade-in or hold is skipped by the tests above and never divided
    // by. A zero fade-out does reach this division, and the clamp below turns the infinity or NaN
    // into 1.
    u = (t - fadeIn - hold) / fadeOut;
    p0 = target, p1 = target, p2 = 0.0f, p3 = 0.0f;
  }
  // NaN (0/0 phases) ends at 1 like any value past the end.
  if (-u >= 0.0f) {
    u = 0.0f;
  } else if (!(1.0f - u >= 0.0f)) {
    u = 1.0f;
  }
  return CatmullRom(p0, p1, p2, p3, u);
}

// --- TableEntry -----------------------------------------------------------------------------------

LipSync::TableEntry::TableEntry(const Handle<PhonemeTable>& table, bool enabled, Agent* agent)
    : mhTable(table) {
  // This controller is the parent of every phoneme controller CreateInstance makes, and its
  // contribution serves as the on/off switch that OnPhonemeEnable sets later.
  mpController = PlaybackController::New();
  if (mpController) {
    mpController->SetName(table.GetObjectName());
    mpController->SetLength(1.0f);
    mpController->SetContribution(enabled ? 1.0f : 0.0f);
    mpController->SetFlag(PlaybackController::eLooping);
    mpController->SetPriority(kTablePriority);
  }
  Set<Symbol> phonemes;
  if (PhonemeTable* t = mhTable.Get()) t->CollectPhonemes(phonemes);
  // Phonemes are bound ahead of time so that playing one normally needs no set-up. A phoneme that
  // cannot be bound is stored as null, which PlayPhoneme and the destructor both allow for.
  for (const Symbol& phoneme : phonemes) mIdle.emplace(phoneme, CreateInstance(phoneme, agent));
}

LipSync::TableEntry::~TableEntry() {
  if (Ptr<PlaybackController> controller = mpController) controller->Kill();
  // Unlink moves the head on to the next instance, which is what ends this loop.
  while (PhonemeInstance* instance = mpActiveHead) {
    Unlink(instance);
    if (!instance->mpController->HasFlag(PlaybackController::eExternallyTimed)) Kill(instance);
    Free(instance);
  }
  // Idle controllers are killed too: a chore phoneme's instance on its
  // controller holds the controller until the controller ends.
  for (auto& [phoneme, instance] : mIdle) {
    if (instance) Kill(instance);
    Free(instance);
  }
  mIdle.clear();
  // The mixers go before the controllers (and the chore instances on them)
  // are deleted by the update walk.
  mAnimation.Clear();
  mpController = nullptr;
}

void LipSync::TableEntry::Kill(PhonemeInstance* instance) {
  // The local reference holds the controller for the whole call, whatever other references go
  // while it ends.
  Ptr<PlaybackController> controller = instance->mpController;
  if (controller) controller->Kill();
}

void LipSync::TableEntry::Free(PhonemeInstance* instance) {
  // Null is accepted because the idle map may hold it. An active instance must be unlinked first,
  // as the list is not touched here.
  if (!instance) return;
  instance->mpController = nullptr;
  delete instance;
}

void LipSync::TableEntry::Append(PhonemeInstance* instance) {
  instance->mpPrev = mpActiveTail;
  instance->mpNext = nullptr;
  if (mpActiveTail) {
    mpActiveTail->mpNext = instance;
  } else {
    mpActiveHead = instance;
  }
  mpActiveTail = instance;
  ++mActiveCount;
}

// The instance must be in the active list. On one that is not, both links are null, so the head
// and tail would be cleared and the count lowered, losing the phonemes still playing.
void LipSync::TableEntry::Unlink(PhonemeInstance* instance) {
  if (instance->mpPrev) {
    instance->mpPrev->mpNext = instance->mpNext;
  } else {
    mpActiveHead = instance->mpNext;
  }
  if (instance->mpNext) {
    instance->mpNext->mpPrev = instance->mpPrev;
  } else {
    mpActiveTail = instance->mpPrev;
  }
  instance->mpPrev = instance->mpNext = nullptr;
  --mActiveCount;
}

// Values that agree in name, type and kind share one mixer in the table's animation, so
// overlapping phonemes blend there, each through its own controller. On false the value was not
// taken and stays with the caller.
bool LipSync::TableEntry::AddMixedValue(Value* value, PlaybackController* controller) {
  MetaClassDescription* valueType = value->GetValueType();
  const int32_t kind = value->GetKindByte();
  Value* mixer = mAnimation.FindValue(value->mName, valueType, kind);
  if (!mixer) {
    AnimationMixerBase* made = valueType ? CreateMixerForType(valueType) : nullptr;
    if (!made) return false;
    mixer = made;
    mixer->mName = value->mName;
    mixer->mFlags = value->mFlags & ~uint32_t(Value::eAnimValue_EngineCreated);
    if (!mAnimation.AddValue(mixer)) {
      delete mixer;
      return false;
    }
  }
  mixer->AddValue(controller, value, HandleBase(), OnesTable);
  return true;
}

// Returns null when the table has no entry for the phoneme, the entry names no animation, or
// binding fails. A new instance is silent: its contribution is 0 until UpdateEnvelopes raises it.
LipSync::PhonemeInstance* LipSync::TableEntry::CreateInstance(const Symbol& phoneme, Agent* agent) {
  PhonemeTable* table = mhTable.Get();
  const PhonemeTable::PhonemeEntry* entry = table ? table->FindEntry(phoneme) : nullptr;
  if (!entry || !mpController) return nullptr;
  const Symbol name = entry->mAnimation.GetName();
  if (name == Symbol()) return nullptr;
  Ptr<PlaybackController> controller(PlaybackController::New());
  if (!controller) return nullptr;
  controller->SetName(name);
  controller->SetParent(mpController);
  controller->SetFlag(PlaybackController::eLooping);
  controller->SetContribution(0.0f);
  controller->SetLength(table->GetPhonemeLength(phoneme));
  controller->SetPriority(mpController->mPriority);
  Animation* bound = table->BindPhoneme(phoneme, agent, controller.get());
  if (!bound) {
    // No instance exists yet to own the controller, so it is ended here rather than left under the
    // table's controller.
    controller->Kill();
    return nullptr;
  }
  auto* instance = new PhonemeInstance;
  instance->mpController = controller;
  instance->mPhoneme = phoneme;
  SkeletonPoseCompoundValue* pose = nullptr;
  for (int32_t i = 0; i < bound->GetValueCount(); ++i) {
    Value* value = bound->GetValue(i);
    if (!value) continue;
    // Bones are gathered into one pose value instead of getting a mixer each: an animation with 40
    // bone values and one other value makes two AddMixedValue calls, not 41.
    if (value->GetKindByte() == AnimationManager::eKindBone) {
      if (!pose) {
        pose = new SkeletonPoseCompoundValue;
        if (!pose) continue;  // the pool has no block: the joint is left out
        pose->mName = Symbol("SkeletonPose");
        pose->SetKind(AnimationManager::eKindSkeletonPose);
        pose->mFlags |= Value::eAnimValue_EngineCreated;
      }
      pose->AddEntry(value, 1.0f);
      continue;
    }
    AddMixedValue(value, controller.get());
  }
  // The pose goes to its mixer, which then owns it; without a mixer it is ours to drop.
  if (pose && !AddMixedValue(pose, controller.get())) delete pose;
  return instance;
}

// A phoneme already playing is no longer idle, so asking for it again makes a second instance and
// the two can overlap. The caller must set the envelope times before the next update: a reused
// instance has them all at 0 and would be retired at once.
LipSync::PhonemeInstance* LipSync::TableEntry::PlayPhoneme(const Symbol& phoneme, Agent* agent) {
  PhonemeInstance* instance = nullptr;
  auto idle = mIdle.find(phoneme);
  if (idle != mIdle.end()) {
    instance = idle->second;
    // Taken out of the idle map before it joins the active list, so an instance is never in both.
    mIdle.erase(idle);
  } else {
    instance = CreateInstance(phoneme, agent);
  }
  if (!instance) return nullptr;
  instance->mpController->Play();
  Append(instance);
  return instance;
}

void LipSync::TableEntry::UpdateEnvelopes(float dt) {
  PhonemeInstance* next = nullptr;
  for (PhonemeInstance* instance = mpActiveHead; instance; instance = next) {
    // Read before the body runs, because RetirePhoneme clears the instance's links.
    next = instance->mpNext;
    const float t = instance->mElapsed;
    const float end = instance->mFadeInTime + instance->mFadeOutTime + instance->mHoldTime;
    // The envelope is sampled at the time before dt is added, so a phoneme's first update uses t =
    // 0. With a total of 0.4 and a dt of 0.5, that one update also carries it past the end and it
    // is retired without being heard.
    if (t < end) {
      const float c = EnvelopeAt(t, instance->mFadeInTime, instance->mHoldTime, instance->mFadeOutTime,
                                 instance->mTargetContribution);
      instance->mpController->SetContribution(std::isfinite(c) ? c : 0.0f);
      instance->mElapsed = t + dt;
    }
    // A NaN end (or elapsed) retires the phoneme instead of keeping it forever.
    if (!(instance->mElapsed < end)) RetirePhoneme(instance);
  }
}

void LipSync::TableEntry::RetirePhoneme(PhonemeInstance* instance) {
  Unlink(instance);
  instance->mpController->Stop();
  // Everything OnPhonemeKey set is put back, including the priority, so the instance waits in the
  // idle map as CreateInstance left it: silent and at the table's priority.
  instance->mElapsed = instance->mFadeInTime = instance->mHoldTime = instance->mFadeOutTime = 0.0f;
  instance->mTargetContribution = 0.0f;
  instance->mpController->SetContribution(0.0f);
  instance->mpController->SetPriority(kTablePriority);
  mIdle.emplace(instance->mPhoneme, instance);
}

// --- Module ---------------------------------------------------------------------------------------

LipSync::~LipSync() {
  for (auto& [name, entry] : mTables) delete entry;
  mTables.clear();
  mCurrentTable = nullptr;
  ReleaseAgent();
  // Comes last, after the entries have ended their controllers and dropped their references to
  // them.
  PlaybackController::DeleteReleased();
}

void LipSync::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<LipSync>(agent, moduleProps);
}

void LipSync::FillModuleProperties(PropertySet& set) {
  // One default key serves both phoneme properties. The first four keys set here are the ones
  // SetAgent listens to.
  const PhonemeKey key = PhonemeKey::DefaultKey();
  const Handle<PhonemeTable> noTable;
  const bool enabled = true;
  const AnimOrChore none;
  set.SetKeyValue<PhonemeKey>(PhonemeKeyName(), &key, true);
  set.SetKeyValue<PhonemeKey>(PhonemeOverrideKeyName(), &key, true);
  set.SetKeyValue<Handle<PhonemeTable>>(PhonemeTableKeyName(), &noTable, true);
  set.SetKeyValue<bool>(PhonemeEnableKeyName(), &enabled, true);
  set.SetKeyValue<AnimOrChore>(Symbol("Mumble Mouth Animation"), &none, true);
  set.SetKeyValue<AnimOrChore>(Symbol("Phoneme Base Animation"), &none, true);
}

bool LipSync::WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleProperties(set);
  return WritePropertySetToLocation(location, String("module_lipsync.prop"), set);
}

void LipSync::ReleaseAgent() {
  if (mAgent) {
    // The callbacks point at this module, so they must leave the agent's properties before the
    // agent is let go or the module dies.
    if (PropertySet* props = mAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mAgent = nullptr;
}

void LipSync::SetAgent(const Ptr<Agent>& agent) {
  // The old agent's callbacks go first; otherwise its properties could still drive this module
  // after the switch.
  ReleaseAgent();
  mAgent = agent;
  PropertySet* props = mAgent ? mAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  props->AddKeyCallback(PhonemeKeyName(), new LipSyncKeyCallback<const PhonemeKey&>(this, &LipSync::OnPhonemeKey));
  // Both phoneme keys share one handler, so a change to either starts a phoneme in the same way.
  props->AddKeyCallback(PhonemeOverrideKeyName(),
                        new LipSyncKeyCallback<const PhonemeKey&>(this, &LipSync::OnPhonemeKey));
  props->AddKeyCallback(PhonemeTableKeyName(),
                        new LipSyncKeyCallback<const Handle<PhonemeTable>&>(this, &LipSync::OnPhonemeTable));
  props->AddKeyCallback(PhonemeEnableKeyName(), new LipSyncKeyCallback<bool>(this, &LipSync::OnPhonemeEnable));
  // Called once all four callbacks are in place, so the module takes up what the properties
  // already hold without waiting for a change.
  props->CallCallbacks(this);
}

LipSync::TableEntry* LipSync::FindTable(const Symbol& name) const {
  auto found = mTables.find(name);
  return found != mTables.end() ? found->second : nullptr;
}

void LipSync::OnPhonemeTable(const Handle<PhonemeTable>& table) {
  const Symbol name = table.GetObjectName();
  if (mCurrentTable && mCurrentTable->mhTable.GetObjectName() == name) return;
  if (!table.IsLoaded()) {
    // With no current table, new keys are stored but play nothing. The previous entry stays in
    // mTables until UpdateWith finds it has no active phonemes.
    mCurrentTable = nullptr;
    return;
  }
  if (TableEntry* existing = FindTable(name)) {
    // Going back to a table whose phonemes are still fading reuses its entry, which is already
    // applied and playing.
    mCurrentTable = existing;
    return;
  }
  auto* entry = new TableEntry(table, mbPhonemesEnabled, mAgent.get());
  mTables[name] = entry;
  mCurrentTable = entry;
  ApplyTable(entry);
}

void LipSync::ApplyTable(TableEntry* entry) {
  Agent* agent = mAgent.get();
  if (!entry->mpController) return;
  // Without an agent node the values reach no mixers, but the controller is still played below.
  if (agent && agent->GetNode()) {
    if (AnimationManager* manager = agent->GetNode()->GetOrCreateObjData<AnimationManager>(Symbol())) {
      manager->mpAgent = agent;
      manager->ApplyAnimation(entry->mpController, &entry->mAnimation,
                              AnimationManager::eSkeleton | AnimationManager::eMesh);
    }
  }
  entry->mpController->Play();
}

void LipSync::OnPhonemeKey(const PhonemeKey& key) {
  // Stored before the table check, so the current key is kept even when nothing can play it.
  mCurrentKey = key;
  if (!mCurrentTable) return;
  PhonemeInstance* instance = mCurrentTable->PlayPhoneme(key.mPhoneme, mAgent.get());
  if (!instance) return;
  instance->mTargetContribution = key.mTargetContribution;
  instance->mElapsed = 0.0f;
  instance->mFadeInTime = key.mFadeInTime;
  instance->mHoldTime = key.mHoldTime;
  instance->mFadeOutTime = key.mFadeOutTime;
  // Successive phonemes get priorities one step apart, which sets the newest off from those still
  // fading. UpdateWith restarts the sequence when nothing is active.
  instance->mpController->SetPriority(mNextPriority);
  mNextPriority += kPriorityStep;
}

void LipSync::OnPhonemeEnable(bool enabled) {
  if (enabled == mbPhonemesEnabled) return;
  mbPhonemesEnabled = enabled;
  for (auto& [name, entry] : mTables) {
    // Only the table controllers change. Phoneme envelopes keep advancing while disabled, and
    // tables made later take the stored flag in their constructor.
    if (entry->mpController) entry->mpController->SetContribution(enabled ? 1.0f : 0.0f);
  }
}

void LipSync::Update() { UpdateWith(FrameTimer::Get().GetFrameTime()); }

void LipSync::UpdateWith(float dt) {
  // Envelopes advance before the counting below, so a table whose last phoneme ends in this update
  // can be deleted in the same one.
  for (auto& [name, entry] : mTables) entry->UpdateEnvelopes(dt);
  int32_t active = 0;
  for (auto it = mTables.begin(); it != mTables.end();) {
    TableEntry* entry = it->second;
    active += entry->GetActiveCount();
    // A replaced table is kept until its last phoneme has faded, so switching tables does not cut
    // off speech. The current table stays even when idle.
    if (entry != mCurrentTable && entry->GetActiveCount() == 0) {
      it = mTables.erase(it);
      delete entry;
    } else {
      ++it;
    }
  }
  // Only when no table has an active phoneme: restarting earlier could give a new phoneme the same
  // priority as one still fading.
  if (active == 0) mNextPriority = kFirstPhonemePriority;
}
