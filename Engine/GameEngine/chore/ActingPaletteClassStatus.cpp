// The acting run time: the registry of palette-class statuses per style slot,
// activation, the statuses' cross-fades and the once-a-frame sweep.
#include "chore/ActingPaletteClassStatus.h"

#include <array>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ActingKeys.h"
#include "chore/Chore.h"
#include "chore/Style.h"
#include "chore/StyleGuide.h"
#include "containers/Map.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/ActorAgentMapper.h"
#include "scene/Agent.h"
#include "scene/Node.h"

using Status = ActingPaletteClass::PaletteClassStatus;

namespace {

using PreviousCallback = MethodOptimizedImpl<Status, void (*)(Status*)>;
using ControllerCallback = MethodOptimizedImpl<Status, void (*)(PlaybackController*)>;
using StatusArray = std::vector<Status*>;
using SlotMap = std::map<String, StatusArray>;

const Symbol kTalkingIdle("Talking Idle");
const Symbol kMumbleMouthAnimation("Mumble Mouth Animation");
// Deliberately not zero: FadeOut treats a time of 0 or less as an immediate stop, while 0.01 s
// still runs as a short fade.
constexpr float kPreviousFadeTime = 0.01f;
// Start raises shorter times to this floor, so an instant change still passes through the
// fading-in state like any other.
constexpr float kMinTransitionTime = 1e-5f;

// The five slots' registries, never destroyed: statuses may still be
// deleted by static destructors at exit.
std::array<SlotMap, ActingPaletteClass::kStatusSlotCount>& Registry() {
  static auto* registry = new std::array<SlotMap, ActingPaletteClass::kStatusSlotCount>;
  return *registry;
}

// Slots count from 1: slot 1 is index 0, slot 5 is index 4, and 0 or 6 gives null.
SlotMap* SlotMapOf(int32_t slot) {
  return slot >= 1 && slot <= ActingPaletteClass::kStatusSlotCount ? &Registry()[slot - 1] : nullptr;
}

// Set whenever a status is released: the sweep walks the registry only
// then, since most frames release nothing.
bool sReleasedSinceSweep = false;

// The tolerance is absolute, which suits the values tested here: 0 and 1 for contributions, -1 for
// "not set".
bool NearlyEquals(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

// The fallback doubles as the output variable, so without a preference set it comes back
// unchanged.
float PreferenceFloat(const Symbol& key, float fallback) {
  if (PropertySet* preferences = GetActingPreferences()) preferences->GetKeyValue<float>(key, &fallback, 1);
  return fallback;
}

bool PreferenceBool(const Symbol& key) {
  bool value = false;
  if (PropertySet* preferences = GetActingPreferences()) preferences->GetKeyValue<bool>(key, &value, 1);
  return value;
}

// Gives -1 for a null class and for a class without a default group.
int32_t DefaultGroupID(const ActingPaletteClass* paletteClass) {
  const ActingPaletteGroup* group = paletteClass ? paletteClass->GetDefaultGroup() : nullptr;
  return group ? group->miUniqueID : -1;
}

// The out-time override of clearing a slot; -1 asks for the group's time.
float ClearingFadeTime() {
  // Anything within 1e-6 of -1 becomes exactly -1, which FadeOut reads as a request for the
  // group's time. A value of 0.3 would fade over 0.3 s, and 0 would end the status at once.
  const float time = PreferenceFloat(ActingKeys::kStyleIdleTransitionOutOverride, -1.0f);
  return NearlyEquals(time, -1.0f) ? -1.0f : time;
}

// Steps 5 to 11 of an activation: a new status after `latest` in the slot.
void AddStatus(int32_t slot, const String& agentName, Status* latest, const Handle<StyleGuide>& styleGuide,
               ActingPaletteClass* paletteClass, int32_t groupID, const AnimOrChore* idle, int32_t dialogID) {
  auto* status = new Status;
  (*SlotMapOf(slot))[agentName].push_back(status);
  status->mAgentName = agentName;
  status->mpPaletteClass = paletteClass;
  // A released status has no controller to cross-fade from and only waits for deletion, so it is
  // not linked.
  status->mpPreviousStatus = latest && latest->mState != Status::eState_Released ? latest : nullptr;
  status->mPaletteGroupUID = groupID;
  status->mDialogID = dialogID;
  status->mState = Status::eState_Made;
  const bool fix = PreferenceBool(ActingKeys::kFixPopInAdditiveIdles);
  Status* previous = status->mpPreviousStatus;
  // Without the fix each new status goes one above its predecessor: -600, then -599. With it only
  // slot 1 does so, and new statuses in the other slots start at -600.
  status->mPriority = previous && (slot == 1 || !fix) ? previous->mPriority + 1 : Status::kBasePriority;
  status->mhStyleGuide = styleGuide;
  status->mIdle.Clear();
  if (idle) {
    status->mIdle = *idle;
    if (idle->mbLocked) status->mIdle.Lock();
  }
  // For a class status mIdle stays empty, which makes Start take the idle from the group.
  status->mSource = idle ? Status::eSource_Idle : Status::eSource_Class;
  // Starts the idle now instead of waiting for the next periodic update.
  status->Update();
  // With the fix, an additive slot's old idle sinks below the new one
  // instead of the new one rising above it. Read again: the update may have
  // let the previous status go.
  previous = status->mpPreviousStatus;
  if (previous && slot == 2 && fix) {
    // The old idle goes to -601 while the new one stays at -600, so the new one is still the
    // higher of the two.
    previous->mPriority = Status::kBasePriority - 1;
    if (previous->mpController) previous->mpController->SetPriority(previous->mPriority);
  }
}

}  // namespace

// --- Registry -------------------------------------------------------------------------------------

Status* ActingPaletteClass::GetLatestStatus(int32_t slot, const String& agentName) {
  // Uses find so that a lookup never creates an entry. Statuses are appended and erasing keeps
  // their order, so the last one is the newest. It may already be released and waiting for the
  // sweep, so callers have to look at its state.
  SlotMap* map = SlotMapOf(slot);
  if (!map) return nullptr;
  auto found = map->find(agentName);
  return found == map->end() || found->second.empty() ? nullptr : found->second.back();
}

// Released statuses count too until a sweep deletes them.
int32_t ActingPaletteClass::CountStatuses(int32_t slot, const String& agentName) {
  SlotMap* map = SlotMapOf(slot);
  if (!map) return 0;
  auto found = map->find(agentName);
  return found == map->end() ? 0 : static_cast<int32_t>(found->second.size());
}

bool ActingPaletteClass::Activate(int32_t slot, const String& agentName, const Handle<StyleGuide>& styleGuide,
                                  ActingPaletteClass* paletteClass, int32_t groupID, int32_t dialogID) {
  // AddStatus dereferences the slot's map without a check, so a bad slot has to be turned away
  // here.
  if (!SlotMapOf(slot)) return false;
  Status* latest = GetLatestStatus(slot, agentName);
  if (latest) {
    // Statuses store the resolved group id, so -1 has to become the default group's id before the
    // comparison below can match.
    if (paletteClass && groupID == -1) groupID = DefaultGroupID(paletteClass);
    if (paletteClass && latest->mSource == Status::eSource_Class && latest->mpPaletteClass == paletteClass &&
        latest->mPaletteGroupUID == groupID) {
      // The same group is already starting or playing: it is left undisturbed, and false tells the
      // caller that nothing changed.
      if (latest->mState != Status::eState_FadingOut && latest->mState != Status::eState_Released) return false;
      latest->mState = Status::eState_Made;
      latest->Start();
    }
  }
  if (!paletteClass) {
    // A null class clears the slot. The result is true even when there was nothing to fade.
    if (latest) latest->FadeOut(ClearingFadeTime());
    return true;
  }
  // An id naming no group (or a class without groups) plays the default group.
  const ActingPaletteGroup* group = paletteClass->GetGroupByUID(groupID);
  if (!group) group = paletteClass->GetDefaultGroup();
  AddStatus(slot, agentName, latest, styleGuide, paletteClass, group ? group->miUniqueID : -1, nullptr, dialogID);
  return true;
}

bool ActingPaletteClass::ActivateIdle(int32_t slot, const String& agentName, const AnimOrChore& idle,
                                      int32_t dialogID) {
  if (!SlotMapOf(slot)) return false;
  Status* latest = GetLatestStatus(slot, agentName);
  // The names are compared too: a resource found in no location has the
  // empty address, which alone would make it the same as no idle at all.
  if (latest && latest->mSource == Status::eSource_Idle && latest->mIdle.GetName() != Symbol() &&
      latest->mIdle.GetName() == idle.GetName() && latest->mIdle.GetAddress() == idle.GetAddress()) {
    return false;
  }
  // An idle without a name falls through to the clearing below, as a null class does in Activate.
  if (idle.GetName() != Symbol()) {
    AddStatus(slot, agentName, latest, Handle<StyleGuide>(), nullptr, -1, &idle, dialogID);
    return true;
  }
  if (latest) latest->FadeOut(ClearingFadeTime());
  return true;
}

void ActingPaletteClass::StopStatusesOfDialog(int32_t dialogID) {
  for (SlotMap& map : Registry()) {
    for (auto& [agentName, statuses] : map) {
      bool matched = false;
      // By index: the callbacks may add statuses to this very array.
      for (size_t i = 0; i < statuses.size(); ++i) {
        Status* status = statuses[i];
        if (status->mDialogID != dialogID) continue;
        matched = true;
        // FadeOut starts the group's fade and Finish then runs the callbacks and releases the
        // status without waiting for it. The controller, no longer tied to the status, completes
        // the fade on its own.
        status->FadeOut(-1.0f);
        status->Finish();
      }
      if (!matched) continue;
      // The registry is keyed by the name given at activation, which may be an actor's. Without a
      // mapping that name is used as the agent's name directly.
      String name = ActorAgentMapper::ActorToAgentName(agentName);
      if (name.empty()) name = agentName;
      Agent* agent = Agent::FindAgent(Symbol(name));
      PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
      if (!props) continue;
      // Under manual control the idles-on key is left as it is; the idle and guide keys below are
      // cleared either way.
      if (!Style::IsManualControl()) {
        const bool off = false;
        props->SetKeyValue<bool>(ActingKeys::kStyleIdlesOn, &off, true);
      }
      const String empty;
      // Clears the keys of every slot, not just the one whose status matched.
      for (int32_t s = 0; s < kStatusSlotCount; ++s) {
        props->SetKeyValue<String>(ActingKeys::kStyleIdle[s], &empty, true);
        props->SetKeyValue<String>(ActingKeys::kStyleGuide[s], &empty, true);
      }
    }
  }
  // The loops above only release statuses. Deleting them here, after the iteration, keeps the
  // arrays intact while callbacks run.
  SweepStatuses();
}

void ActingPaletteClass::ClearAllStatuses() {
  for (SlotMap& map : Registry()) {
    for (auto& [agentName, statuses] : map) {
      // The array is emptied before any deletion, so finished callbacks that look in the registry
      // find no doomed status. Deletion runs oldest first, so a follower is still alive when its
      // predecessor notifies it.
      StatusArray doomed;
      doomed.swap(statuses);
      for (Status* status : doomed) delete status;
    }
  }
}

void ActingPaletteClass::SweepStatuses() {
  if (!sReleasedSinceSweep) return;
  // Cleared first: a status released by a deletion below (through its
  // finished callbacks) is swept by the next call.
  sReleasedSinceSweep = false;
  for (SlotMap& map : Registry()) {
    for (auto& [agentName, statuses] : map) {
      for (size_t i = 0; i < statuses.size();) {
        Status* status = statuses[i];
        if (status->mState != Status::eState_Released) {
          ++i;
          continue;
        }
        // Erased before the delete, so callbacks run by the destructor cannot find it. The index
        // stays put because the next status moves into its place. The destructor's Release sets
        // the flag again, so the next call walks the registry once more.
        statuses.erase(statuses.begin() + static_cast<std::ptrdiff_t>(i));
        delete status;
      }
    }
  }
}

void ActingPaletteClass::DeleteStatusesOf(const ActingPaletteClass* paletteClass) {
  for (SlotMap& map : Registry()) {
    for (auto& [agentName, statuses] : map) {
      for (size_t i = 0; i < statuses.size();) {
        Status* status = statuses[i];
        // Release clears the class pointer, so statuses already released do not match and are left
        // to the sweep.
        if (status->mpPaletteClass != paletteClass) {
          ++i;
          continue;
        }
        statuses.erase(statuses.begin() + static_cast<std::ptrdiff_t>(i));
        delete status;
      }
    }
  }
}

// The entered group's own time wins, then that of the group being left, then the project's.
// Leaving a group with 0.3 for one with 0.8 takes 0.8 s; if the entered group has no override, it
// takes 0.3 s.
float ActingPaletteClass::GetGroupTransitionTime(const ActingPaletteGroup* left, const ActingPaletteGroup* entered) {
  if (left) {
    if (!entered) return left->GetIdleTransitionTime(nullptr);
    bool enteredIsDefault = false;
    const float enteredTime = entered->GetIdleTransitionTime(&enteredIsDefault);
    return enteredIsDefault ? left->GetIdleTransitionTime(nullptr) : enteredTime;
  }
  if (entered) return entered->GetIdleTransitionTime(nullptr);
  return PreferenceFloat(ActingKeys::kStyleIdleTransitionTime, 0.5f);
}

void ActingPaletteClass::PaletteClassMonitor::Update() { ActingPaletteClass::SweepStatuses(); }

namespace {
ActingPaletteClass::PaletteClassMonitor gMonitor;
}  // namespace

// --- Status ---------------------------------------------------------------------------------------

Status::~PaletteClassStatus() {
  // Must run while the callbacks are still registered. A status released by its controller's end
  // has not called them yet, and this is where its follower drops its raw pointer to it.
  mOnFinished.Call(this, nullptr);
  Release();
  mOnFinished.Clear();
  mIdle.Clear();
  mhStyleGuide.Clear();
}

ActingPaletteGroup* Status::GetGroup() const {
  return mpPaletteClass ? mpPaletteClass->GetGroupByUID(mPaletteGroupUID) : nullptr;
}

// Polls the controller's contribution to move the status on. Each step tests the state afresh, so
// one call can take more than one step.
void Status::Update() {
  if (mState == eState_Made) Start();
  if (mState == eState_FadingIn && mpController && NearlyEquals(mpController->mContribution, 1.0f)) {
    // The previous idle has kept playing underneath until now; fading it earlier would let the
    // pose drop during the cross-fade.
    FadePreviousOut();
    mState = eState_In;
  }
  if (mState == eState_FadingOut && mpController && NearlyEquals(mpController->mContribution, 0.0f)) Finish();
}

void Status::Start() {
  if (mState != eState_Made) return;
  Status* previous = mpPreviousStatus;
  float time = -1.0f;
  bool overridden = false;
  if (!previous) {
    // The fade-in override applies only when there is no previous status to cross-fade from.
    const float in = PreferenceFloat(ActingKeys::kStyleIdleTransitionInOverride, -1.0f);
    if (!NearlyEquals(in, -1.0f)) {
      time = in;
      overridden = true;
    }
  }
  ActingPaletteGroup* group = GetGroup();
  if (!overridden) time = ActingPaletteClass::GetGroupTransitionTime(previous ? previous->GetGroup() : nullptr, group);
  // Later rules win: the special time replaces the group's or the override, an instant change
  // replaces both with 0, and the floor then makes that 0.00001 s.
  time = GetSpecialTransitionTime(time);
  if (mpPaletteClass && mpPaletteClass->mInstantChange) time = 0.0f;
  if (previous) {
    // Removing first keeps a restarted status from being registered twice with the same
    // predecessor.
    previous->mOnFinished.RemoveCallback(PreviousCallback(this, &Status::OnPreviousFinished));
    previous->mOnFinished.AddCallback(new PreviousCallback(this, &Status::OnPreviousFinished));
  }
  if (time <= kMinTransitionTime) time = kMinTransitionTime;
  // The callback has to go first, or the old controller's end would release the restarted status.
  if (mpController) {
    // A restart: the old controller goes on fading by itself.
    RemoveControllerCallback();
    mpController = nullptr;
  }
  const bool eased = group && group->mIdleTransitionKind.mVal == ActingPaletteGroup::EnumIdleTransition::eTransitionEaseInOut;
  AnimOrChore none;
  // A directly given idle comes before the group's. With neither, the empty one is passed.
  const AnimOrChore& idle = mIdle.GetName() != Symbol() ? mIdle : (group ? group->mIdle : none);
  Ptr<PlaybackController> controller = PlayIdle(idle, mhStyleGuide, mPriority, mAgentName, time, eased);
  if (controller) {
    mpController = controller;
    controller->mFinishedCallbacks.AddCallback(new ControllerCallback(this, &Status::OnControllerEnded));
    // This plain copy of the time stands when the old length is too short for the fraction taken
    // further down.
    if (previous && previous->mpController) controller->SetTime(previous->mpController->mTime);
    mState = eState_FadingIn;
  }
  if (Agent* agent = Agent::FindAgent(Symbol(mAgentName))) {
    if (PropertySet* props = agent->GetAgentProperties()) {
      // Written even when empty, so the last group's talking idle does not linger. The mumble
      // animation is written only when valid, so an earlier one stays.
      const AnimOrChore talking = group ? group->mTalkingIdle : AnimOrChore();
      props->SetKeyValue<AnimOrChore>(kTalkingIdle, &talking, true);
      if (group && group->mMumbleMouth.IsValid()) {
        props->SetKeyValue<AnimOrChore>(kMumbleMouthAnimation, &group->mMumbleMouth, true);
      }
    }
  }
  // The key callbacks above may have let the previous status go.
  previous = mpPreviousStatus;
  if (mpController && previous && previous->mpController) {
    // The new idle starts at the fraction of its length the old one reached.
    const PlaybackController& old = *previous->mpController;
    // An old idle at 3 s of 4 s gives 0.75, so a new one lasting 2 s starts at 1.5 s. The length
    // test avoids dividing by almost zero.
    if (old.mLength > PlaybackController::kMinLength) mpController->SetTimePercent(old.mTime / old.mLength);
  }
  // Still in the made state means nothing could play. There is no fade to wait for, so the
  // previous status goes now.
  if (mState == eState_Made) {
    FadePreviousOut();
    mState = eState_In;
  }
}

// An animation is preferred over a chore. The returned pointer stays null if neither resolves or
// if an animation finds no node to play on.
Ptr<PlaybackController> Status::PlayIdle(const AnimOrChore& idle, const HandleBase& styleGuide, int32_t priority,
                                         const String& agentName, float transitionTime, bool eased) {
  const int32_t curve = eased ? PlaybackController::eFadeSmooth : PlaybackController::eFadeLinear;
  Ptr<PlaybackController> controller;
  if (Animation* animation = idle.mhAnim.Get()) {
    Agent* agent = Agent::FindAgent(Symbol(agentName));
    Node* node = agent ? agent->GetNode() : nullptr;
    if (!node) return controller;
    AnimationManager* manager = node->GetOrCreateObjData<AnimationManager>(Symbol());
    if (!manager) return controller;
    manager->mpAgent = Ptr<Agent>(agent);
    controller = Ptr<PlaybackController>(new PlaybackController());
    if (!controller) return controller;
    if (HandleObjectInfo* info = styleGuide.GetHandleObjectInfo()) controller->AddResourceLock(info);
    controller->SetLength(animation->mLength);
    controller->SetPriority(priority);
    manager->ApplyAnimation(controller, animation, -1);
    controller->SetName(idle.mhAnim.GetObjectName());
  } else if (Chore* chore = idle.mhChore.Get()) {
    Map<String, String> remap;
    if (Agent* agent = Agent::FindAgent(Symbol(agentName))) {
      // Binds the chore's default agent, in three spellings, to the agent that plays the idle.
      for (const char* name : {"default", "Default", "DEFAULT"}) remap[String(name)] = agent->GetName();
    }
    controller = Ptr<PlaybackController>(new PlaybackController());
    if (!controller) return controller;
    if (HandleObjectInfo* info = styleGuide.GetHandleObjectInfo()) controller->AddResourceLock(info);
    chore->CreateInstance(priority, &remap, controller.get());
  } else {
    return controller;
  }
  controller->Play();
  controller->FadeIn(transitionTime, curve);
  controller->SetFlag(PlaybackController::eLooping);
  return controller;
}

float Status::GetSpecialTransitionTime(float time) const {
  if (std::string_view(ProgramServices::GetGameName()) != "VellickPollet1") return time;
  if (!mAgentName.EqualsIgnoreCase(String("Pollet"))) return time;
  // Null for a directly given idle or a released status; the incoming time then stands.
  const ActingPaletteClass* previousClass = mpPreviousStatus ? mpPreviousStatus->mpPaletteClass : nullptr;
  if (!mpPaletteClass || !previousClass) return time;
  const bool mine = mpPaletteClass->mName == String("b");
  const bool theirs = previousClass->mName == String("b");
  // The short time applies when exactly one of the two classes has the compared name; with both or
  // neither, the time is unchanged.
  return mine != theirs ? 0.05f : time;
}

void Status::FadeOut(float time) {
  if (mpController && (mState == eState_FadingIn || mState == eState_In)) {
    if (NearlyEquals(time, -1.0f)) time = ActingPaletteClass::GetGroupTransitionTime(GetGroup(), nullptr);
    // A local reference keeps the controller alive while the calls below drop mpController.
    Ptr<PlaybackController> controller = mpController;
    if (time > 0.0f) {
      // Set first: a controller with nothing left to fade ends at once.
      mState = eState_FadingOut;
      controller->FadeOut(time, PlaybackController::eFadeLinear);
      return;
    }
    // Otherwise an end reported by Stop or End could release the status before Finish has called
    // mOnFinished.
    RemoveControllerCallback();
    controller->Stop();
    controller->End();
    Finish();
    return;
  }
  // Reached without a controller, or when a fade-out is already running: the status finishes now,
  // and a controller still fading carries on alone.
  FinishSteps();
}

void Status::Finish() { FinishSteps(); }

// The callbacks run before Release, while the class, group and controller can still be read. The
// object itself survives until a sweep or another deletion.
void Status::FinishSteps() {
  FadePreviousOut();
  mState = eState_In;
  mOnFinished.Call(this, nullptr);
  Release();
}

// Can be repeated, as when the destructor follows Finish. It does not call mOnFinished.
// Unsubscribing from the previous status matters because that one may outlive this one and would
// call into freed memory.
void Status::Release() {
  if (mpPreviousStatus) {
    mpPreviousStatus->mOnFinished.RemoveCallback(PreviousCallback(this, &Status::OnPreviousFinished));
    mpPreviousStatus = nullptr;
  }
  if (mpController) {
    RemoveControllerCallback();
    mpController = nullptr;
  }
  mState = eState_Released;
  sReleasedSinceSweep = true;
  mpPaletteClass = nullptr;
}

void Status::FadePreviousOut() {
  if (mpPreviousStatus) mpPreviousStatus->FadeOut(kPreviousFadeTime);
}

void Status::RemoveControllerCallback() {
  if (mpController) mpController->mFinishedCallbacks.RemoveCallback(ControllerCallback(this, &Status::OnControllerEnded));
}

// Back to the base priority, for example from -599 to -600, so priorities do not climb with every
// change of idle. Unsubscribing matters because the previous status calls mOnFinished again when
// it is deleted.
void Status::OnPreviousFinished(Status* previous) {
  mPriority = kBasePriority;
  if (mpController) mpController->SetPriority(mPriority);
  if (previous) previous->mOnFinished.RemoveCallback(PreviousCallback(this, &Status::OnPreviousFinished));
  if (previous == mpPreviousStatus) mpPreviousStatus = nullptr;
}

// Followers are not told here; they hear of it when the sweep deletes this status and its
// destructor calls mOnFinished.
void Status::OnControllerEnded(PlaybackController*) { Release(); }
