// The condition instances: rule, time and input (DlgConditionInstance*.h).
#include "dialog/dlg/DlgConditionInstance.h"

#include "dialog/dlg/DlgConditionInstanceInput.h"
#include "dialog/dlg/DlgConditionInstanceRule.h"
#include "dialog/dlg/DlgConditionInstanceTime.h"
#include "dialog/dlg/DlgConditionRule.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgTickSource.h"
#include "platform/base/FrameTimer.h"
#include "scene/Scene.h"

// --- Rule ---------------------------------------------------------------------------------------

bool DlgConditionInstanceRule::Evaluate(Ptr<DlgContext> context) {
  // Lets go of this call's own context pointer at once; the rule is tested without it.
  context = nullptr;
  // A condition that is gone reads as null, and dynamic_cast passes null on, so the answer is then
  // false.
  auto* rule = dynamic_cast<DlgConditionRule*>(mpCondition.Get());
  return rule && rule->mRule.TestConditions();
}

// --- Time ---------------------------------------------------------------------------------------

DlgConditionInstanceTime::DlgConditionInstanceTime(const WeakPtr<DlgCondition>& condition)
    : DlgConditionInstance(condition, false), mLastCounter(DlgTickSource::Get().Now()) {}

bool DlgConditionInstanceTime::Evaluate(Ptr<DlgContext> context) {
  context = nullptr;
  // Returns before the stamp moves. The idle stretch is still not counted, because SetActive(true)
  // and Resume both take a new stamp.
  if (!mbActive || mbPaused) return false;
  auto* time = dynamic_cast<DlgConditionTime*>(mpCondition.Get());
  if (!time || time->mDurationClass == DlgConditionTime::eIndefinitely) return false;
  DlgTickSource& clock = DlgTickSource::Get();
  const int64_t now = clock.Now();
  // Subtracts as unsigned, where wrapping is defined, then moves the stamp so that no tick is
  // banked twice.
  const uint64_t ticks = static_cast<uint64_t>(now) - static_cast<uint64_t>(mLastCounter);
  mLastCounter = now;
  double seconds = static_cast<double>(ticks) * clock.GetSecondsPerTick() *
                   static_cast<double>(FrameTimer::Get().GetTimeScale());
  float scaled = static_cast<float>(seconds);
  // Without a bottom scene only the frame timer's scale applies. Example: 0.5 s of ticks at time
  // scale 2 and scene scale 0.5 banks 0.5 s.
  if (const Scene* bottom = Scene::GetBottomScene()) scaled *= bottom->mTimeScale;
  mElapsed += scaled;
  return mElapsed >= time->mSeconds;
}

// Deactivating keeps the banked time readable; mbPaused is left alone either way.
void DlgConditionInstanceTime::SetActive(bool active) {
  mbActive = active;
  if (!active) return;
  mLastCounter = DlgTickSource::Get().Now();
  mElapsed = 0.0f;
}

void DlgConditionInstanceTime::Pause() {
  // Called for its banking, not its answer. It must run before mbPaused is set, since a paused
  // Evaluate returns early and the time since the last stamp would be lost.
  Evaluate(nullptr);
  mbPaused = true;
}

void DlgConditionInstanceTime::Resume() {
  mbPaused = false;
  // Without a new stamp the next Evaluate would bank the whole pause.
  mLastCounter = DlgTickSource::Get().Now();
}

// Reads the time banked at the last evaluation and does not advance the clock. It can go below
// zero: 3 s wanted with 3.25 s banked gives -0.25.
float DlgConditionInstanceTime::GetTimeRemaining() {
  auto* time = dynamic_cast<DlgConditionTime*>(mpCondition.Get());
  if (!time) return 0.0f;
  if (time->mDurationClass == DlgConditionTime::eIndefinitely) return kIndefiniteTimeRemaining;
  return time->mSeconds - mElapsed;
}

float DlgConditionInstanceTime::GetDuration() {
  auto* time = dynamic_cast<DlgConditionTime*>(mpCondition.Get());
  if (!time) return 0.0f;
  if (time->mDurationClass == DlgConditionTime::eIndefinitely) return kIndefiniteDuration;
  return time->mSeconds;
}

// --- Input --------------------------------------------------------------------------------------

UID::Generator DlgConditionInstanceInput::sIDGenerator;
Map<int32_t, bool> DlgConditionInstanceInput::sInputStates;

DlgConditionInstanceInput::DlgConditionInstanceInput(const WeakPtr<DlgCondition>& condition)
    : DlgConditionInstance(condition, true), UID::Owner(sIDGenerator) {
  // The UID::Owner base is built before this body runs, so the id is already drawn.
  sInputStates[miUniqueID] = false;
}

DlgConditionInstanceInput::~DlgConditionInstanceInput() { sInputStates.erase(miUniqueID); }

bool DlgConditionInstanceInput::Evaluate(Ptr<DlgContext> context) {
  context = nullptr;
  if (!mbActive) return false;
  const auto found = sInputStates.find(miUniqueID);
  return found != sInputStates.end() && found->second;
}

void DlgConditionInstanceInput::SetInputState(int32_t id, bool arrived) {
  // Looks the id up instead of indexing, which would enter an id whose instance has already left
  // the map.
  const auto found = sInputStates.find(id);
  if (found != sInputStates.end()) found->second = arrived;
}
