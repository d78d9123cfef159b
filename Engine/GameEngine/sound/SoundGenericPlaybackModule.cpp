// The generic playback module and its per-frame driver
// (SoundGenericPlaybackModule.h), instantiated for the three module types.
#include "sound/SoundGenericPlaybackModule.h"

#include "animation/playback/PlaybackController.h"
#include "handles/FunctionBase.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "scene/Agent.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundSnapshotInstance.h"

namespace {

// The lists of one module type.
template <class T>
struct ModuleLists {
  T* mpFirst = nullptr;          // all instances, newest first
  T* mpPendingHead = nullptr;    // pending instances, in raising order
  T* mpPendingTail = nullptr;
  int32_t mPendingCount = 0;
};
template <class T>
constinit ModuleLists<T> gLists;

// Whether a resource can be started now: its object is in memory, or it is
// an event named by its name.
bool IsPlayable(const SoundSystem::AudioResource& resource) {
  if (resource.mKind == SoundSystem::eAudioResource_None) return false;
  if (resource.mKind == SoundSystem::eAudioResource_EventName) return resource.IsNamedEvent();
  return resource.mHandle.IsLoaded();
}

// A named resource that is not in memory yet and whose load has not failed:
// the module waits for it rather than forgetting its play request.
bool IsStillLoading(const SoundSystem::AudioResource& resource) {
  if (resource.mKind == SoundSystem::eAudioResource_None || resource.mKind == SoundSystem::eAudioResource_EventName)
    return false;
  const HandleObjectInfo* info = resource.mHandle.GetHandleObjectInfo();
  return info && resource.mHandle.HasObjectName() && !info->HasFlags(HandleObjectInfo::eFlag_LoadFailed);
}

}  // namespace

template <class T>
SoundGenericPlaybackModuleInstance<T>::SoundGenericPlaybackModuleInstance(Agent* agent) : mpAgent(agent) {
  ModuleLists<T>& lists = gLists<T>;
  mpAllNext = lists.mpFirst;
  if (lists.mpFirst) lists.mpFirst->mpAllPrev = Self();
  lists.mpFirst = Self();
  mpPendingPrev = lists.mpPendingTail;
  if (lists.mpPendingTail) lists.mpPendingTail->mpPendingNext = Self();
  else lists.mpPendingHead = Self();
  lists.mpPendingTail = Self();
  ++lists.mPendingCount;
}

// The module's destructor calls ReleasePlayback while the object is still a T.
template <class T>
SoundGenericPlaybackModuleInstance<T>::~SoundGenericPlaybackModuleInstance() = default;

template <class T>
void SoundGenericPlaybackModuleInstance<T>::ReleasePlayback() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(Self());
  }
  EndControllers();
  mPendingChange = 0;
  Unlink();
  ModuleLists<T>& lists = gLists<T>;
  if (mpAllPrev) mpAllPrev->mpAllNext = mpAllNext;
  else if (lists.mpFirst == Self()) lists.mpFirst = mpAllNext;
  if (mpAllNext) mpAllNext->mpAllPrev = mpAllPrev;
  mpAllPrev = mpAllNext = nullptr;
  mpAgent = nullptr;
}

template <class T>
T* SoundGenericPlaybackModuleInstance<T>::GetFirst() { return gLists<T>.mpFirst; }
template <class T>
T* SoundGenericPlaybackModuleInstance<T>::GetPendingHead() { return gLists<T>.mpPendingHead; }
template <class T>
int32_t SoundGenericPlaybackModuleInstance<T>::GetPendingCount() { return gLists<T>.mPendingCount; }

// --- Pending list ------------------------------------------------------------------------------------------

template <class T>
void SoundGenericPlaybackModuleInstance<T>::RaisePendingChange(int32_t level) {
  if (mPendingChange >= level) return;
  ModuleLists<T>& lists = gLists<T>;
  const bool listed = mpPendingPrev || lists.mpPendingHead == Self();
  if (!listed) {
    mpPendingNext = nullptr;
    mpPendingPrev = lists.mpPendingTail;
    if (lists.mpPendingTail) lists.mpPendingTail->mpPendingNext = Self();
    else lists.mpPendingHead = Self();
    lists.mpPendingTail = Self();
    ++lists.mPendingCount;
  }
  mPendingChange = level;
}

template <class T>
void SoundGenericPlaybackModuleInstance<T>::Unlink() {
  ModuleLists<T>& lists = gLists<T>;
  if (!mpPendingPrev && lists.mpPendingHead != Self()) return;
  if (mpPendingPrev) mpPendingPrev->mpPendingNext = mpPendingNext;
  else lists.mpPendingHead = mpPendingNext;
  if (mpPendingNext) mpPendingNext->mpPendingPrev = mpPendingPrev;
  else lists.mpPendingTail = mpPendingPrev;
  mpPendingPrev = mpPendingNext = nullptr;
  --lists.mPendingCount;
}

// --- Controllers -------------------------------------------------------------------------------------------

// The callback takes itself off the controller, so a controller killed
// again later (one that ended and is killed at shutdown) calls nothing of
// an instance that may be gone by then.
template <class T>
void SoundGenericPlaybackModuleInstance<T>::OnGenericModuleControllerEnded(PlaybackController* controller) {
  if (controller) controller->mFinishedCallbacks.RemoveCallbacksForTarget(Self());
  std::erase_if(mControllers, [controller](const ControllerEntry& entry) {
    return !entry.mpController || entry.mpController.get() == controller;
  });
}

// The controllers let go carry no callback of this instance any more, so
// one that finishes after the instance is gone calls nothing.
template <class T>
void SoundGenericPlaybackModuleInstance<T>::EndControllers() {
  const std::vector<ControllerEntry> ending = std::move(mControllers);
  mControllers.clear();
  for (const ControllerEntry& entry : ending) {
    if (!entry.mpController) continue;
    entry.mpController->mFinishedCallbacks.RemoveCallbacksForTarget(Self());
    entry.mpController->SetFlag(PlaybackController::eEndReached);
  }
}

// --- The driver --------------------------------------------------------------------------------------------

template <class T>
void SoundGenericPlaybackModuleInstance<T>::PlayResource(const SoundSystem::AudioResource& resource) {
  SoundSystem::PlayParams params;
  params.mVolume = mfVolume;
  params.mControllerFlags = PlaybackController::eTimeSyncDisabled;
  params.mbLooping = mbLooping;
  params.mpAgent = mpAgent;
  params.mpScene = mpAgent ? mpAgent->GetScene() : nullptr;
  params.mbStart = true;
  Self()->PreparePlayParams(params);
  const SoundSystem::PlayResult played = SoundSystem::Get()->Play(resource, params);
  if (played.mpController) {
    using Ended = MethodOptimizedImpl<T, void (*)(PlaybackController*)>;
    played.mpController->mFinishedCallbacks.AddCallback(new Ended(Self(), &T::OnGenericModuleControllerEnded));
    mControllers.push_back({played.mpController, played.mChannelId});
  }
}

template <class T>
bool SoundGenericPlaybackModuleInstance<T>::Process() {
  if (mPendingChange >= 3) EndControllers();
  if (mPendingChange >= 2) {
    if (mbLooping || !mbPlay) EndControllers();
    if (mbPlay) {
      SoundSystem::AudioResource resource;
      Self()->GetPlayResource(resource);
      // A resource still loading keeps the instance waiting at its level; one
      // that cannot play starts nothing, and what still plays gets level 1.
      if (!IsPlayable(resource) && IsStillLoading(resource)) return false;
      if (IsPlayable(resource)) PlayResource(resource);
    }
  }
  if (mPendingChange >= 1) {
    for (size_t i = 0; i < mControllers.size(); ++i) {
      const ControllerEntry entry = mControllers[i];
      if (!entry.mpController) continue;
      Self()->ApplyChannelParameters(entry);
      entry.mpController->SetContribution(mfVolume);
      entry.mpController->SetFlag(PlaybackController::eLooping, mbLooping);
    }
  }
  return true;
}

template <class T>
void SoundGenericPlaybackModuleInstance<T>::UpdatePending() {
  SoundSystem* system = SoundSystem::Get();
  if (!system || !system->CanStartPlayback()) return;
  ModuleLists<T>& lists = gLists<T>;
  // Instances raised while the list is walked (a parameter callback) join
  // its tail and are treated in this frame too.
  T* instance = lists.mpPendingHead;
  while (instance) {
    const bool done = instance->Process();
    T* next = instance->mpPendingNext;
    if (done) {
      instance->mPendingChange = 0;
      instance->Unlink();
    }
    instance = next;
  }
}

template class SoundGenericPlaybackModuleInstance<Sound3dInstance>;
template class SoundGenericPlaybackModuleInstance<SoundSnapshotInstance>;
template class SoundGenericPlaybackModuleInstance<SoundEventEmitterInstance>;
