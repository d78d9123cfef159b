// Idle instances (IdleInstance.h): the slot keys, the effective settings,
// the transitions and the type descriptions of the slot defaults.
#include "chore/IdleInstance.h"

#include <cmath>

#include "animation/playback/PlaybackController.h"
#include "chore/ActingKeys.h"
#include "chore/Chore.h"
#include "handles/PropertySet.h"
#include "meta/Meta.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

namespace {

using ControllerCallback = MethodOptimizedImpl<IdleInstance, void (*)(PlaybackController*)>;

bool NearlyEquals(float a, float b) { return std::fabs(a - b) <= 1e-6f; }

float EffectiveTime(float own, const IdleTransitionSettings* fallback) {
  // A time of -1 means "not set": the instance's own value wins, then the slot's, then 0.25. With
  // own -1 and slot 0.4 the result is 0.4; an own value of 0 is a real setting and is returned.
  if (!NearlyEquals(own, -1.0f)) return own;
  if (fallback && !NearlyEquals(fallback->mTransitionTime, -1.0f)) return fallback->mTransitionTime;
  return 0.25f;
}

int32_t EffectiveStyle(int32_t own, const IdleTransitionSettings* fallback) {
  // Same order as EffectiveTime, with eStyle_Default as the "not set" mark and an eased fade as
  // the last resort.
  if (own != IdleTransitionSettings::eStyle_Default) return own;
  if (fallback && fallback->mTransitionStyle != IdleTransitionSettings::eStyle_Default)
    return fallback->mTransitionStyle;
  return IdleTransitionSettings::eStyle_Eased;
}

int32_t FadeKind(int32_t style) {
  // Cut and unknown styles are sorted out by Play and Stop before a fade starts, so in practice
  // the other branch means eased.
  return style == IdleTransitionSettings::eStyle_Linear ? PlaybackController::eFadeLinear
                                                        : PlaybackController::eFadeSmooth;
}

void StopAndKill(PlaybackController* controller) {
  controller->Stop();
  controller->Kill();
}

}  // namespace

// --- Slot keys ------------------------------------------------------------------------------------

const String IdleSlots::kIdleSlotKeyPrefix("Idle Defaults: Idle Slot ");

const String& IdleSlots::GetSlotKey(int32_t slot) {
  // Built once, on the first call, and kept until the program ends, so the returned references
  // stay valid. Entry 0 stays an empty string and answers slots out of range.
  static const String* const keys = [] {
    auto* made = new String[kSlotCount + 1];
    made[1] = String("Idle Defaults: Background Slot");
    // Numbered idle slots sit one above their number, because slot 1 is the background: slot 2
    // gives "Idle Slot 1" and slot 11 gives "Idle Slot 10". The loop writes up to index 11, so
    // kSlotCount must be at least 11.
    for (int32_t n = 1; n <= 10; ++n) made[n + 1] = String::Format("Idle Defaults: Idle Slot %d", static_cast<int>(n));
    return made;
  }();
  return slot >= 1 && slot <= kSlotCount ? keys[slot] : keys[0];
}

// --- Life -----------------------------------------------------------------------------------------

IdleInstance::IdleInstance(int32_t slot) : mSlot(slot) {
  // All overrides start as "not set", so the slot defaults apply until someone changes them.
  for (IdleTransitionSettings* settings :
       {&mOverrides.mTransitionInDefault, &mOverrides.mTransitionDefault, &mOverrides.mTransitionOutDefault}) {
    settings->mTransitionTime = -1.0f;
    settings->mTransitionStyle = IdleTransitionSettings::eStyle_Default;
  }
  mOverrides.mBasePriority = kNotSetPriority;
  // Has to follow the line above, since GetBasePriority reads the override first.
  mNextPriority = GetBasePriority();
}

// Controllers may outlive this instance through other references, so StopAll also removes the
// callbacks that point back here.
IdleInstance::~IdleInstance() { StopAll(); }

bool IdleInstance::IsActive() const {
  // Controllers fading out count too: a chore played while an old one still fades uses the
  // transition settings, not the transition-in ones.
  return mpCurrent || mFadingIn.GetSize() > 0 || mFadingOut.GetSize() > 0;
}

// --- Settings -------------------------------------------------------------------------------------

IdleSlotDefaults* IdleInstance::GetSlotDefaults() const {
  // A slot out of range has no defaults; the getters then use the overrides or the fixed values.
  // The defaults are looked up on each call, so edited preferences apply from the next transition
  // on.
  if (mSlot < 1 || mSlot > IdleSlots::kSlotCount) return nullptr;
  PropertySet* preferences = GetActingPreferences();
  if (!preferences) return nullptr;
  return preferences->GetKeyValuePtr<IdleSlotDefaults>(Symbol(IdleSlots::GetSlotKey(mSlot)), true);
}

float IdleInstance::GetTransitionInTime() const {
  const IdleSlotDefaults* d = GetSlotDefaults();
  return EffectiveTime(mOverrides.mTransitionInDefault.mTransitionTime, d ? &d->mTransitionInDefault : nullptr);
}

float IdleInstance::GetTransitionTime() const {
  const IdleSlotDefaults* d = GetSlotDefaults();
  return EffectiveTime(mOverrides.mTransitionDefault.mTransitionTime, d ? &d->mTransitionDefault : nullptr);
}

float IdleInstance::GetTransitionOutTime() const {
  const IdleSlotDefaults* d = GetSlotDefaults();
  return EffectiveTime(mOverrides.mTransitionOutDefault.mTransitionTime, d ? &d->mTransitionOutDefault : nullptr);
}

int32_t IdleInstance::GetTransitionInStyle() const {
  const IdleSlotDefaults* d = GetSlotDefaults();
  return EffectiveStyle(mOverrides.mTransitionInDefault.mTransitionStyle, d ? &d->mTransitionInDefault : nullptr);
}

int32_t IdleInstance::GetTransitionStyle() const {
  const IdleSlotDefaults* d = GetSlotDefaults();
  return EffectiveStyle(mOverrides.mTransitionDefault.mTransitionStyle, d ? &d->mTransitionDefault : nullptr);
}

int32_t IdleInstance::GetTransitionOutStyle() const {
  const IdleSlotDefaults* d = GetSlotDefaults();
  return EffectiveStyle(mOverrides.mTransitionOutDefault.mTransitionStyle, d ? &d->mTransitionOutDefault : nullptr);
}

int32_t IdleInstance::GetBasePriority() const {
  // Override first, then the slot's value, then 100.
  if (mOverrides.mBasePriority != kNotSetPriority) return mOverrides.mBasePriority;
  const IdleSlotDefaults* d = GetSlotDefaults();
  if (d && d->mBasePriority != kNotSetPriority) return d->mBasePriority;
  return 100;
}

// --- Transitions ----------------------------------------------------------------------------------

void IdleInstance::Play(const Handle<Chore>& chore, int32_t style, float time) {
  // An empty handle is a request to stop, with the same style and time. Otherwise the style and
  // time are settled first, the chore is started, and only then are the fades under way touched.
  Chore* target = chore.GetHandleObjectPointer();
  if (!target) {
    Stop(style, time);
    return;
  }
  const bool active = IsActive();
  if (style == IdleTransitionSettings::eStyle_Default) style = active ? GetTransitionStyle() : GetTransitionInStyle();
  // A time of 0 turns any style into a cut, while -1 asks for the effective default. The test for
  // -1 must come before negative times are treated as cuts below.
  if (NearlyEquals(time, 0.0f)) {
    style = IdleTransitionSettings::eStyle_Cut;
  } else if (NearlyEquals(time, -1.0f)) {
    time = active ? GetTransitionTime() : GetTransitionInTime();
  }
  // An unknown style changes nothing, so the fades under way keep the
  // callbacks that will end them.
  if (style < IdleTransitionSettings::eStyle_Cut || style > IdleTransitionSettings::eStyle_Eased) return;
  // A chore that cannot be started changes nothing either: what plays and
  // what fades in go on as they were.
  Ptr<PlaybackController> controller = StartChore(*target);
  if (!controller) return;
  // Only the newest chore may become current when its fade ends. With A current at priority 100
  // and B fading in at 101, playing C at 102 takes away B's callback; B plays on until C's fade
  // ends, when A and B are stopped together.
  RemoveFadeInCallbacks();
  // A fade needs time to run: without it (a default time of 0, or a
  // negative one) the controller would never report its end, so it cuts.
  if (style == IdleTransitionSettings::eStyle_Cut || !(time > 0.0f)) {
    MakeCurrent(controller.get());
    return;
  }
  // Listed and given its callback before the fade starts, so an end reported at once would find
  // both in place.
  mFadingIn.Add(controller);
  controller->mFadeDoneCallbacks.AddCallback(new ControllerCallback(this, &IdleInstance::MakeCurrent));
  controller->FadeIn(time, FadeKind(style));
  controller->SetFlag(PlaybackController::eLooping);
}

Ptr<PlaybackController> IdleInstance::StartChore(Chore& chore) {
  Ptr<PlaybackController> controller(new PlaybackController());
  if (!controller) return nullptr;
  // Each new chore gets a priority one above the last. The counter moves only on success, so a
  // failed start leaves no gap, and its controller is killed here.
  if (!chore.CreateInstance(mNextPriority, nullptr, controller.get())) {
    controller->Kill();
    return nullptr;
  }
  ++mNextPriority;
  controller->Play();
  controller->SetFlag(PlaybackController::eLooping);
  return controller;
}

void IdleInstance::MakeCurrent(PlaybackController* controller) {
  if (!controller) return;
  // Holds the controller while mFadingIn lets go of it below. This runs both as the end of a
  // fade-in and directly from Play for a cut.
  Ptr<PlaybackController> keep(controller);
  // The same callback list reports fade-outs. Left in place, this callback would make the
  // controller current again at the end of a later fade-out.
  controller->mFadeDoneCallbacks.RemoveCallbacksForTarget(this);
  if (mpCurrent && mpCurrent.get() != controller) {
    Ptr<PlaybackController> old = mpCurrent;
    // Cleared before stopping, so a call back into this instance doesn't find the old controller
    // as current.
    mpCurrent = nullptr;
    StopAndKill(old.get());
  }
  StopAndKillFadingIn(controller);
  mpCurrent = keep;
  const int32_t base = GetBasePriority();
  // The winner drops to the base priority and counting restarts just above it, so priorities don't
  // climb with every transition. With a base of 100, C goes from 102 to 100 and the next chore
  // starts at 101.
  controller->SetPriority(base);
  mNextPriority = base + 1;
}

void IdleInstance::StopAndKillFadingIn(PlaybackController* keep) {
  // Taken out first: stopping may call back into this instance.
  DCArray<Ptr<PlaybackController>> fading;
  for (const Ptr<PlaybackController>& controller : mFadingIn) fading.Add(controller);
  mFadingIn.ClearElements();
  for (const Ptr<PlaybackController>& controller : fading) {
    // The kept controller goes on playing but has left mFadingIn, so the caller must hold its own
    // reference. A null keep stops them all.
    if (controller.get() == keep) continue;
    controller->mFadeDoneCallbacks.RemoveCallbacksForTarget(this);
    StopAndKill(controller.get());
  }
}

void IdleInstance::Stop(int32_t style, float time) {
  // The style is settled before the time, because a cut, even one from the slot defaults,
  // overrides whatever time was passed.
  if (style == IdleTransitionSettings::eStyle_Default) style = GetTransitionOutStyle();
  if (style == IdleTransitionSettings::eStyle_Cut) {
    time = 0.0f;
  } else if (NearlyEquals(time, -1.0f)) {
    time = GetTransitionOutTime();
  }
  // Negative times other than -1 end up here as well and stop at once, as does a default time of
  // 0.
  const bool immediate = NearlyEquals(time, 0.0f) || time < 0.0f;
  // An unknown style for a fade changes nothing (see Play).
  if (!immediate && style != IdleTransitionSettings::eStyle_Linear && style != IdleTransitionSettings::eStyle_Eased)
    return;
  // From here on the chores fading in are on their way out. With their old callbacks, the end of
  // the fade-out would pass them to MakeCurrent.
  RemoveFadeInCallbacks();
  if (immediate) {
    if (mpCurrent) {
      Ptr<PlaybackController> old = mpCurrent;
      mpCurrent = nullptr;
      StopAndKill(old.get());
    }
    // Controllers already in mFadingOut are left to finish their fades, even on an immediate stop;
    // only StopAll ends those early.
    StopAndKillFadingIn(nullptr);
    return;
  }
  if (mpCurrent) {
    // The current chore joins those fading in, so that one loop fades out everything still
    // playing.
    mFadingIn.Add(mpCurrent);
    mpCurrent = nullptr;
  }
  // The loop works on a copy with the member list already emptied, so a call back during FadeOut
  // can't disturb it.
  DCArray<Ptr<PlaybackController>> fading;
  for (const Ptr<PlaybackController>& controller : mFadingIn) fading.Add(controller);
  mFadingIn.ClearElements();
  for (const Ptr<PlaybackController>& controller : fading) {
    controller->FadeOut(time, FadeKind(style));
    // A controller with nothing left to show ends at once and reports no
    // fade: it is not waited for.
    if (!controller->HasFlag(PlaybackController::eFadingOut)) continue;
    controller->mFadeDoneCallbacks.AddCallback(new ControllerCallback(this, &IdleInstance::OnFadeOutFinished));
    mFadingOut.Add(controller);
  }
}

void IdleInstance::OnFadeOutFinished(PlaybackController* controller) {
  if (!controller) return;
  // The list may hold the last reference, so this one keeps the controller alive until the method
  // returns.
  Ptr<PlaybackController> keep(controller);
  controller->mFadeDoneCallbacks.RemoveCallbacksForTarget(this);
  for (int32_t i = 0; i < mFadingOut.GetSize(); ++i) {
    // A controller that isn't in the list is ignored. One match is enough, since Stop moves each
    // controller here once.
    if (mFadingOut[i].get() == controller) {
      mFadingOut.RemoveElement(i);
      break;
    }
  }
}

void IdleInstance::StopAll() {
  // Everything is moved into a local list and the members are emptied first, so the instance
  // already counts as inactive if stopping calls back into it.
  Ptr<PlaybackController> current = mpCurrent;
  mpCurrent = nullptr;
  DCArray<Ptr<PlaybackController>> all;
  if (current) all.Add(current);
  for (const Ptr<PlaybackController>& controller : mFadingIn) all.Add(controller);
  for (const Ptr<PlaybackController>& controller : mFadingOut) all.Add(controller);
  mFadingIn.ClearElements();
  mFadingOut.ClearElements();
  for (const Ptr<PlaybackController>& controller : all) {
    // Removed before the stop, so that ending a fade early can't call MakeCurrent or
    // OnFadeOutFinished, which matters when the destructor is running.
    controller->mFadeDoneCallbacks.RemoveCallbacksForTarget(this);
    StopAndKill(controller.get());
  }
}

void IdleInstance::RemoveFadeInCallbacks() {
  // Only this instance's callbacks go; those of other targets on the same controller stay. The
  // fades themselves run on.
  for (const Ptr<PlaybackController>& controller : mFadingIn)
    controller->mFadeDoneCallbacks.RemoveCallbacksForTarget(this);
}

// --- Type descriptions ----------------------------------------------------------------------------

namespace {

// The style is stored through its dummy member: copied out before and back
// after the members are written or read.
int32_t SerializeTransitionSettings(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  auto* settings = static_cast<IdleTransitionSettings*>(pObj);
  // Filling the dummy first also covers reading: if the read ends before reaching the style, the
  // copy back restores the old value instead of a stale one.
  settings->mTransitionStyleDummy = settings->mTransitionStyle;
  const int32_t answer = Meta::SerializeMembers(pObj, d, m, pStream);
  settings->mTransitionStyle = settings->mTransitionStyleDummy;
  // Any result other than success is reported as a failure.
  return answer == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t TransitionSettingsAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pInfo) {
  auto* settings = static_cast<IdleTransitionSettings*>(pObj);
  // The checksum takes the real style, not its dummy, which may be out of date outside
  // serialization. The order of style, then time, is part of the result: swapping them would
  // change the checksum of unchanged settings.
  Meta::PerformOperation(&settings->mTransitionStyle, GetTypeDescription<int32_t>(), nullptr, eMetaOp_AddToCRC32,
                         pInfo);
  Meta::PerformOperation(&settings->mTransitionTime, GetTypeDescription<float>(), nullptr, eMetaOp_AddToCRC32,
                         pInfo);
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<IdleTransitionSettings>::BuildTypeDescription(MetaClassDescription& d) {
  // Static because the description goes on using the arrays after this function returns. Each size
  // matches the number of Add calls, so a new operation or member needs a larger array.
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &SerializeTransitionSettings);
  ops.Add(eMetaOp_AddToCRC32, &TransitionSettingsAddToCRC32);
  ops.Add(4, &Meta::Handled);
  ops.Add(34, &Meta::Handled);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<IdleTransitionSettings> members(d, sMembers);
  members.Add("mTransitionTime", &IdleTransitionSettings::mTransitionTime);
  members.Add("mTransitionStyleDummy", &IdleTransitionSettings::mTransitionStyleDummy);
}

void MetaBuilder<IdleSlotDefaults>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ScriptObjectCreated, &Meta::Handled);
  ops.Add(eMetaOp_ScriptObjectReleased, &Meta::Handled);
  static MetaMemberDescription sMembers[5];
  MetaMemberList<IdleSlotDefaults> members(d, sMembers);
  // The three transition groups are described by their own type above, including the handling of
  // the style; here they are plain members. The array size of 5 must follow any change to this
  // list.
  members.Add("mTransitionInDefault", &IdleSlotDefaults::mTransitionInDefault);
  members.Add("mTransitionDefault", &IdleSlotDefaults::mTransitionDefault);
  members.Add("mTransitionOutDefault", &IdleSlotDefaults::mTransitionOutDefault);
  members.Add("mBasePriority", &IdleSlotDefaults::mBasePriority);
  members.Add("mSlotFriendlyName", &IdleSlotDefaults::mSlotFriendlyName);
}
