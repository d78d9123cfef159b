// PlaybackController: lifetime, the tree, run state, values and the type
// description. The per-frame walk, time and fades are in PlaybackUpdate.cpp.
#include "animation/playback/PlaybackController.h"

#include <cmath>
#include <new>
#include <vector>

#include "animation/playback/AnimationMixerBase.h"
#include "core/MemoryPool.h"
#include "handles/HandleObjectInfo.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaOperation.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptWakeCallback.h"

namespace {

constinit LinkedList<PlaybackController, 0> sControllers;

// A value differs when it is not equal to the stored one; a NaN always does.
bool Differs(float a, float b) { return !(a == b); }

// A tree deeper than this is a cycle made by mistake; walks stop there.
constexpr int32_t kMaxDepth = 256;

using ControllerMethod = void (PlaybackController::*)(PlaybackController*);

// Removes the callback bound to target and method from list, if it is there.
void RemoveBound(Callbacks& list, PlaybackController* target, ControllerMethod method) {
  const PlaybackControllerCallback probe(target, method);
  list.RemoveCallback(probe);
}

// The script threads whose wakes wait in the controller's end-reached
// list, each held: their wakes come out of the list. None without the
// script layer's hooks.
std::vector<Ptr<ScriptObject>> TakeScriptWakes(PlaybackController& controller) {
  std::vector<Ptr<ScriptObject>> threads;
  const ScriptHooks::Animation& hooks = ScriptHooks::GetAnimation();
  FunctionBase* last = controller.mEndReachedCallbacks.GetLast();
  if (!last || !hooks.mWakeAtEnd || !hooks.mStopWakingAtEnd) return threads;
  FunctionBase* f = last;
  do {
    f = f->mpNext;
    if (f->mbRemoved) continue;
    if (auto* wake = dynamic_cast<ScriptControllerWakeCallback*>(f))
      threads.emplace_back(static_cast<ScriptObject*>(wake->GetTarget()));
  } while (f != last);
  for (const Ptr<ScriptObject>& thread : threads) hooks.mStopWakingAtEnd(&controller, thread.get());
  return threads;
}

// Registers the wakes again for the threads that still wait on the controller.
void RestoreScriptWakes(PlaybackController& controller, const std::vector<Ptr<ScriptObject>>& threads) {
  for (const Ptr<ScriptObject>& thread : threads) {
    const ThreadData* data = thread ? thread->mpThreadData : nullptr;
    if (data && thread->IsSleeping() && (data->mFlags & eThreadWait_Controller) &&
        data->mpController.get() == &controller)
      ScriptHooks::GetAnimation().mWakeAtEnd(&controller, thread.get());
  }
}

}  // namespace

LinkedList<PlaybackController, 0>& PlaybackController::GetList() { return sControllers; }

void PtrRefCountHook(PlaybackController* controller, int delta) {
  if (controller) __atomic_add_fetch(&controller->mRefCount, delta, __ATOMIC_SEQ_CST);
}

// --- Lifetime ----------------------------------------------------------------------------------

PlaybackController::PlaybackController() { sControllers.InsertBefore(nullptr, this); }

PlaybackController::~PlaybackController() {
  mbDestroying = true;
  if (mpParent) DetachFromParent(mpParent.get());
  sControllers.Remove(this);
  if (HasFlag(eHasScriptObject)) UnbindScriptObject();
  ReleaseResourceLocks();
  DestroyAll();
  mFadeDoneCallbacks.Clear();
  mActiveChangedCallbacks.Clear();
  mFinishedCallbacks.Clear();
  mEndReachedCallbacks.Clear();
  mpNextSibling = nullptr;
  mpFirstChild = nullptr;
  mpParent = nullptr;
  mpScene = nullptr;
  std::vector<Ptr<HandleObjectInfo>>().swap(mResourceLocks);
}

static_assert(sizeof(PlaybackController) <= kPoolBlockSize_PlaybackController,
              "a controller fits one pool block");

void* PlaybackController::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(&gPoolPlaybackController, size, "PlaybackController");
}

void PlaybackController::operator delete(void* block, size_t size) {
  PooledBlock::Free(&gPoolPlaybackController, block, size);
}

PlaybackController* PlaybackController::New() { return new PlaybackController(); }

void PlaybackController::UnbindScriptObject() {
  Ptr<ScriptObject> wrapper = ScriptManager::FindScriptObject(this);
  if (!wrapper) {
    ClearFlag(eHasScriptObject);
    return;
  }
  wrapper->SetObject(nullptr, nullptr);  // meta-operation 19
  wrapper->TransferToCollector(ScriptManager::GetLuaState(), false);
}

// --- Resources ---------------------------------------------------------------------------------

void PlaybackController::AddResourceLock(HandleObjectInfo* info) {
  if (!info) return;
  info->ModifyLockCount(1);
  if (mResourceLocks.size() == mResourceLocks.capacity()) {
    const size_t capacity = mResourceLocks.capacity();
    mResourceLocks.reserve(capacity + (capacity > 10 ? capacity : 10));
  }
  mResourceLocks.emplace_back(info);
}

void PlaybackController::ReleaseResourceLocks() {
  for (Ptr<HandleObjectInfo>& lock : mResourceLocks) {
    if (lock) lock->ModifyLockCount(-1);
  }
  mResourceLocks.clear();
}

// --- Tree --------------------------------------------------------------------------------------

void PlaybackController::SetParent(const Ptr<PlaybackController>& parent) {
  const Ptr<PlaybackController> newParent = parent;  // the argument may be our own link
  // A controller is never its own parent nor its descendant's child: the
  // walks down the tree would recurse without end. Such a parent is refused
  // and the tree stays as it was. (The refusal keeps every chain finite, so
  // this walk ends.)
  for (PlaybackController* p = newParent.get(); p; p = p->mpParent.get())
    if (p == this) return;
  if (mpParent) DetachFromParent(mpParent.get());
  mpParent = newParent;
  PlaybackController* p = mpParent.get();
  if (!p) return;
  p->mFinishedCallbacks.AddCallback(new PlaybackControllerCallback(this, &PlaybackController::DetachFromParent));
  mpNextSibling = p->mpFirstChild;
  p->mpFirstChild = this;
  if (HasFlag(eFollowParentTime)) SetEffectiveTime(p->mEffectiveTime);
  if (!HasFlag(eContributionDisabled)) ApplyParentContribution(false);
  SetEffectiveSoundVolume(mSoundVolume * p->mEffectiveSoundVolume);
  SetActiveTree(p->HasFlag(eActive), true);
}

void PlaybackController::DetachFromParent(PlaybackController* parent) {
  if (parent) {
    RemoveBound(parent->mFinishedCallbacks, this, &PlaybackController::DetachFromParent);
    RemoveBound(parent->mActiveChangedCallbacks, this, &PlaybackController::OnOtherActiveChanged);
    // A chore track also ends with its chore through the parent's
    // end-reached list; that binding goes too, or it would keep the child
    // and end it with a parent it has left.
    RemoveBound(parent->mEndReachedCallbacks, this, &PlaybackController::OnParentKilled);
  }
  if (!parent || mpParent.get() != parent) return;
  const Ptr<PlaybackController> hold(this);
  if (parent->mpFirstChild.get() == this) {
    parent->mpFirstChild = mpNextSibling;
  } else {
    PlaybackController* sibling = parent->mpFirstChild.get();
    for (int32_t i = 0; sibling && sibling->mpNextSibling.get() != this && i < (1 << 20); ++i)
      sibling = sibling->mpNextSibling.get();
    if (sibling && sibling->mpNextSibling.get() == this) sibling->mpNextSibling = mpNextSibling;
  }
  mpParent = nullptr;
  mpNextSibling = nullptr;
  if (HasFlag(eFollowParentTime)) SetEffectiveTime(mTime);
  if (!HasFlag(eContributionDisabled) && Differs(mContribution, mEffectiveContribution)) {
    mEffectiveContribution = mContribution;
    for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get())
      if (!c->HasFlag(eContributionDisabled)) c->SetEffectiveContribution(c->mContribution * mEffectiveContribution, false);
  }
  if (Differs(mSoundVolume, mEffectiveSoundVolume)) {
    mEffectiveSoundVolume = mSoundVolume;
    for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get())
      c->SetEffectiveSoundVolume(c->mSoundVolume * mEffectiveSoundVolume);
  }
  SetActiveTree(HasFlag(ePlaying), true);
}

Ptr<PlaybackController> PlaybackController::GetRoot() {
  PlaybackController* root = this;
  for (int32_t depth = 0; root->mpParent && depth < kMaxDepth; ++depth) root = root->mpParent.get();
  return Ptr<PlaybackController>(root);
}

void PlaybackController::GetChildren(Set<Ptr<PlaybackController>, PtrAddressLess<PlaybackController>>& out) {
  for (PlaybackController* c = sControllers.GetHead(); c; c = LinkedList<PlaybackController, 0>::Next(c))
    if (c->mpParent.get() == this) out.insert(Ptr<PlaybackController>(c));
}

void PlaybackController::FollowParentTime() {
  SetFlag(eFollowParentTime);
  if (mpParent) SetEffectiveTime(mpParent->mEffectiveTime);
}

void PlaybackController::SetEffectiveTime(float t) {
  if (!Differs(t, mEffectiveTime)) return;
  mEffectiveTime = t;
  for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get())
    if (c->HasFlag(eFollowParentTime)) c->SetEffectiveTime(t);
}

// --- Run state ---------------------------------------------------------------------------------

void PlaybackController::CallList(Callbacks& list) { list.Call(this, GetTypeDescription<PlaybackController>()); }

void PlaybackController::CallEndReached() {
  mbEndReachedCalled = true;
  CallList(mEndReachedCallbacks);
}

void PlaybackController::Play() {
  if (!HasFlag(eActive)) SetActive(true);
  SetFlag(eStartPending);
  ClearFlag(ePaused);
}

void PlaybackController::Pause() {
  if (!HasFlag(eActive)) SetActive(true);
  SetFlag(ePaused | eStartPending);
}

void PlaybackController::Stop() {
  ClearFlag(ePaused | eStartPending);
  if (HasFlag(eActive)) SetActive(false);
}

// What plays under a controller (chore instances, their agents and tracks,
// the animation manager's values) lets go in the end-reached list, which a
// kill and the end of playback call. A controller ended without either (a
// fade-out at zero, a timed text stopped, a script object released) calls it
// here, after the deactivation, so nothing of it is left behind; a list that
// already ran for this playback is not called again. The script threads
// waiting on it sit this call out: a wait goes on at the controller's end or
// kill, not at an end like this one (ControllerWait), so their wakes stay.
void PlaybackController::End() {
  const Ptr<PlaybackController> hold(this);
  if (HasFlag(eActive)) SetActive(false);
  if (!mbEndReachedCalled) {
    const std::vector<Ptr<ScriptObject>> waiting = TakeScriptWakes(*this);
    CallEndReached();
    RestoreScriptWakes(*this, waiting);
  }
  CallList(mFinishedCallbacks);
  SetFlag(eFinished);
}

void PlaybackController::Kill() {
  const Ptr<PlaybackController> hold(this);
  CallEndReached();
  if (HasFlag(eActive)) SetActive(false);
  CallList(mFinishedCallbacks);
  SetFlag(eFinished);
}

void PlaybackController::SetActive(bool on) {
  if (on) mbEndReachedCalled = false;  // a new playback, which ends again
  SetFlag(ePlaying, on);
  if (!mpParent) SetActiveTree(on, false);
  CallList(mActiveChangedCallbacks);
}

void PlaybackController::SetActiveIfChanged(bool on) {
  if (HasFlag(eActive) != on) SetActive(on);
}

void PlaybackController::SetActiveTree(bool on, bool force) {
  if (!force && HasFlag(eActive) == on) return;
  SetFlag(eActive, on);
  for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get()) c->SetActiveTree(on, force);
  SetActiveContribution(on ? mEffectiveContribution : 0.0f);
}

bool PlaybackController::IsPaused() const {
  const PlaybackController* root = this;
  for (int32_t depth = 0; root->mpParent && depth < kMaxDepth; ++depth) root = root->mpParent.get();
  return root->HasFlag(ePaused);
}

void PlaybackController::OnOtherFinished(PlaybackController* other) {
  if (other) RemoveBound(other->mFinishedCallbacks, this, &PlaybackController::OnOtherFinished);
  End();
}

// Registered in a chore controller's end list for each of its tracks: the
// track leaves that list, stops, and runs its own end list, so what waits on
// the track's end (path attachments, nested chores) lets the track go. Its
// finished list runs as well: what hangs on a track's finish (the IK chains
// it put on a skeleton, texts timed by it) would otherwise stay for good.
void PlaybackController::OnParentKilled(PlaybackController* parent) {
  const Ptr<PlaybackController> hold(this);
  if (parent) RemoveBound(parent->mEndReachedCallbacks, this, &PlaybackController::OnParentKilled);
  if (HasFlag(eActive)) SetActive(false);
  CallEndReached();
  CallList(mFinishedCallbacks);
  SetFlag(eFinished);
}

void PlaybackController::OnOtherActiveChanged(PlaybackController* other) {
  const bool on = other && other->HasFlag(eActive);
  SetFlag(ePlaying, on);
  if (!mpParent) SetActiveTree(on, false);
  CallList(mActiveChangedCallbacks);
}

// --- Values ------------------------------------------------------------------------------------

void PlaybackController::ApplyParentContribution(bool notify) {
  const float e = mpParent ? mContribution * mpParent->mEffectiveContribution : mContribution;
  if (!Differs(e, mEffectiveContribution)) return;
  mEffectiveContribution = e;
  for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get())
    if (!c->HasFlag(eContributionDisabled)) c->SetEffectiveContribution(c->mContribution * e, notify);
  if (notify && HasFlag(eActive)) SetActiveContribution(e);
}

void PlaybackController::SetContribution(float c) {
  mContribution = c;
  if (!HasFlag(eContributionDisabled)) ApplyParentContribution(true);
}

void PlaybackController::SetEffectiveContribution(float e, bool notify) {
  if (!Differs(e, mEffectiveContribution)) return;
  mEffectiveContribution = e;
  for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get())
    if (!c->HasFlag(eContributionDisabled)) c->SetEffectiveContribution(c->mContribution * e, notify);
  if (notify && HasFlag(eActive)) SetActiveContribution(e);
}

void PlaybackController::SetActiveContribution(float a) {
  if (!Differs(a, mActiveContribution)) return;
  const float old = mActiveContribution;
  mActiveContribution = a;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = LinkedList<AnimationMixerValueInfo, 1>::Next(e))
    e->ContributionChanged(old, a);
}

void PlaybackController::SetContributionDisabled(bool off) {
  if (HasFlag(eContributionDisabled) == off) return;
  SetFlag(eContributionDisabled, off);
  if (off) {
    SetEffectiveContribution(0.0f, true);
  } else {
    SetEffectiveContribution(mpParent ? mContribution * mpParent->mEffectiveContribution : mContribution, true);
  }
}

void PlaybackController::SetSoundVolume(float v) {
  mSoundVolume = v;
  SetEffectiveSoundVolume(mpParent ? v * mpParent->mEffectiveSoundVolume : v);
}

void PlaybackController::SetEffectiveSoundVolume(float e) {
  if (!Differs(e, mEffectiveSoundVolume)) return;
  mEffectiveSoundVolume = e;
  for (PlaybackController* c = mpFirstChild.get(); c; c = c->mpNextSibling.get())
    c->SetEffectiveSoundVolume(c->mSoundVolume * e);
}

void PlaybackController::SetAdditiveMix(float w) {
  if (!Differs(w, mAdditiveMix)) return;
  const float old = mAdditiveMix;
  mAdditiveMix = w;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = LinkedList<AnimationMixerValueInfo, 1>::Next(e))
    e->AdditiveMixChanged(old, w);
}

void PlaybackController::SetPriority(int32_t p) {
  if (p == mPriority) return;
  const int32_t old = mPriority;
  mPriority = p;
  for (AnimationMixerValueInfo* e = mMixerEntries.GetHead(); e; e = LinkedList<AnimationMixerValueInfo, 1>::Next(e))
    e->PriorityChanged(old, p);
}

// A NaN or infinite length would never end and never let a waiting script
// go on; such lengths are ignored.
void PlaybackController::SetLength(float length) {
  if (std::isfinite(length)) mLength = length;
}

void PlaybackController::SetScene(Scene* scene) { GetRoot()->mpScene = scene; }

Scene* PlaybackController::GetScene() {
  // Read every frame: the root is found without taking a reference on it.
  PlaybackController* root = this;
  for (int32_t depth = 0; root->mpParent && depth < kMaxDepth; ++depth) root = root->mpParent.get();
  return root->mpScene.Get();
}

float PlaybackController::GetTotalTimeScale() {
  if (Scene* scene = mpScene.Get()) return mTimeScale * scene->mTimeScale;
  return mTimeScale;
}

// --- Mixer entries -----------------------------------------------------------------------------

void PlaybackController::AddMixerEntry(AnimationMixerValueInfo* entry) {
  if (entry) mMixerEntries.InsertBefore(nullptr, entry);
}

void PlaybackController::RemoveMixerEntry(AnimationMixerValueInfo* entry) {
  if (entry) mMixerEntries.Remove(entry);
}

// --- Meta-operations ---------------------------------------------------------------------------

int32_t PlaybackController::OnScriptObjectCreated(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) static_cast<PlaybackController*>(pObj)->SetFlag(eHasScriptObject);
  return eMetaOpResult_Succeeded;
}

// A controller that would play on for ever without an owner (looping or
// paused, not finished, not fading out, not drifting) is stopped and ended
// when its script object goes. Inside the destructor only the flag goes: the
// update walk unbinds a released controller's script object before it
// deletes it, so the callbacks run on a whole controller.
int32_t PlaybackController::OnScriptObjectReleased(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  auto* c = static_cast<PlaybackController*>(pObj);
  if (!c) return eMetaOpResult_Succeeded;
  c->ClearFlag(eHasScriptObject);
  if (c->mbDestroying) return eMetaOpResult_Succeeded;
  if (!c->HasFlag(eFinished) && c->HasFlag(ePlaying) && c->HasFlag(ePaused | eLooping) &&
      !c->HasFlag(eFadingOut) && !c->HasFlag(eDrift)) {
    c->Stop();
    c->End();
  }
  return eMetaOpResult_Succeeded;
}

int32_t PlaybackController::OnGetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (pName) *static_cast<String*>(pName) = String("Controller");
  return eMetaOpResult_Succeeded;
}

namespace {
void* OpNew() { return PlaybackController::New(); }
void OpDelete(void* pObj) { delete static_cast<PlaybackController*>(pObj); }
void OpConstruct(void* pMemory) {
  if (pMemory) ::new (pMemory) PlaybackController();
}
void OpCopyConstruct(void*, const void*) {}
void OpDestroy(void* pObj) {
  if (pObj) static_cast<PlaybackController*>(pObj)->~PlaybackController();
}
constexpr MetaObjectOperations MakeOperations() {
  MetaObjectOperations table;
  table.mpNew = &OpNew;
  table.mpDelete = &OpDelete;
  table.mpConstruct = &OpConstruct;
  table.mpCopyConstruct = &OpCopyConstruct;
  table.mpDestroy = &OpDestroy;
  return table;
}
}  // namespace

const MetaObjectOperations MetaBuilder<PlaybackController>::kObjectOperationsTable = MakeOperations();

void MetaBuilder<PlaybackController>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ScriptObjectCreated, &PlaybackController::OnScriptObjectCreated);
  ops.Add(eMetaOp_ScriptObjectReleased, &PlaybackController::OnScriptObjectReleased);
  ops.Add(eMetaOp_GetObjectName, &PlaybackController::OnGetObjectName);

  static MetaMemberDescription sMembers[10];
  MetaMemberList<PlaybackController> members(d, sMembers);
  members.Add("mName", &PlaybackController::mName);
  members.Add("mLength", &PlaybackController::mLength);
  members.Add("mTime", &PlaybackController::mTime);
  members.Add("mTimeScale", &PlaybackController::mTimeScale);
  members.Add("mContribution", &PlaybackController::mContribution);
  members.Add("mSoundVolume", &PlaybackController::mSoundVolume);
  members.Add("mAdditiveMix", &PlaybackController::mAdditiveMix);
  members.Add("mFlags", &PlaybackController::mFlags);
  members.Add("mLoops", &PlaybackController::mLoops);
  members.Add("mPriority", &PlaybackController::mPriority);
}
