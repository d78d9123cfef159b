// Scheduled playbacks: each follows its request's controller and makes
// channels while the controller is inside one of its time windows (or one
// at once), stops them when it leaves a window, and lets everything go when
// the controller is killed or ends.
#include <memory>
#include <new>

#include "chore/Chore.h"
#include "handles/FunctionBase.h"
#include "scene/Agent.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystemImplementation.h"

using SoundSystemInternal::MainThread::PlaybackScheduler;
using SoundSystemInternal::MainThread::AddChoreContributions;
using SoundSystemInternal::MainThread::ChannelParameterSlot;
using SoundSystemInternal::MainThread::IsControllerPlaying;

namespace {
using KilledCallback = MethodOptimizedImpl<PlaybackScheduler, void (*)(PlaybackController*)>;

// The float value of that name in a track's control animation, or null.
AnimationValueInterfaceBase* FindFloatValue(const ChoreResource& track, const Symbol& name) {
  return track.mControlAnimation.FindValue(name, GetTypeDescription<float>());
}

// A source plays through a sound event (with its parameters) or not.
bool IsEventSource(int32_t kind) {
  return kind == SoundSystem::eAudioResource_SoundEventData ||
         kind == SoundSystem::eAudioResource_SoundEventSnapshotData || kind == SoundSystem::eAudioResource_EventName;
}

}  // namespace

// The callback registered by SchedulePlayback holds a bare pointer to this object, so it must come
// off the controller before the object goes. A controller held since Cancel is killed only here;
// the field is emptied first, and the local reference keeps the controller alive through Kill.
PlaybackScheduler::~PlaybackScheduler() {
  if (mpCallbackController) {
    mpCallbackController->mFinishedCallbacks.RemoveCallback(KilledCallback(this, &PlaybackScheduler::OnControllerKilled));
    mpCallbackController = nullptr;
  }
  if (mpHeldController) {
    Ptr<PlaybackController> held = mpHeldController;
    mpHeldController = nullptr;
    held->Kill();
  }
  mWindowChannels.clear();
  mWindows.clear();
  mpSource = nullptr;
}

void PlaybackScheduler::Update(SoundSystem::Implementation& system) {
  if (!mpSource) return;
  PlaybackController* controller = mpSource->mpController.get();
  // While the controller is not playing, nothing is started and nothing is stopped.
  if (controller && !IsControllerPlaying(controller)) return;
  if (mbPlayAtOnce) {
    // The single channel is filed under key 0. Its entry stays after the channel ends, which is
    // what keeps the sound from being started again on the next update.
    if (mWindowChannels.empty()) mWindowChannels[0] = system.CreateChannel(mpSource);
    return;
  }
  const bool paused = controller && controller->IsPaused();
  PlaybackController* clock = mpSource->mpTimeController ? mpSource->mpTimeController.get() : controller;
  if (!clock || mWindows.empty()) return;
  const float t = clock->mEffectiveTime;
  for (int32_t i = 0; i < static_cast<int32_t>(mWindows.size()); ++i) {
    const float start = mWindows[i].mStart;
    const float end = mWindows[i].mEnd;
    auto entry = mWindowChannels.find(i);
    // The window is half open: for 1.0 to 2.0, a clock at 1.0 plays and one at 2.0 does not. This
    // branch ends before the pause test below, so a pause stops no channel whose window the clock
    // is still in.
    if (start <= t && t < end) {
      SoundSystem::Implementation::Channel* channel =
          entry == mWindowChannels.end() ? nullptr : system.FindChannel(entry->second);
      // A channel that can no longer be found, or was already told to stop, is replaced while the
      // clock remains inside the window.
      if (!channel || channel->mState.mbStopRequested) mWindowChannels[i] = system.CreateChannel(mpSource);
      continue;
    }
    if (entry == mWindowChannels.end()) continue;
    SoundSystem::Implementation::Channel* channel = system.FindChannel(entry->second);
    if (!channel) {
      // Erasing here is harmless to the loop, which counts through mWindows and looks the map up
      // afresh for each index.
      mWindowChannels.erase(entry);
    } else if (start > t || paused || (mbStopAtWindowEnd && t > end)) {
      channel->mState.RequestStop();
      mWindowChannels.erase(entry);
    }
  }
}

// Clearing mpSource turns later Updates into no-ops and lets UpdateScheduledPlaybacks drop this
// scheduler. With a held controller the channel ids are kept, so the scheduler outlasts its
// channels and the controller is not killed under them.
void PlaybackScheduler::Stop(SoundSystem::Implementation& system) {
  mWindows.clear();
  for (const auto& [window, id] : mWindowChannels) {
    if (SoundSystem::Implementation::Channel* channel = system.FindChannel(id)) channel->mState.RequestStop();
  }
  if (!mpHeldController) mWindowChannels.clear();
  mpSource = nullptr;
}

void PlaybackScheduler::OnControllerKilled(PlaybackController* controller) {
  if (!mpSystem) return;
  // This has to come before Stop, which may clear the ids it walks.
  for (const auto& [window, id] : mWindowChannels) mpSystem->EndChannelWithController(id);
  Stop(*mpSystem);
  if (controller && controller == mpCallbackController) {
    // Forgetting the controller here means the destructor will not try to remove the callback a
    // second time.
    mpCallbackController = nullptr;
    controller->mFinishedCallbacks.RemoveCallback(KilledCallback(this, &PlaybackScheduler::OnControllerKilled));
  }
}

// Takes the same path as a killed controller, but leaves the controller alive until the
// destructor. It must be held before the call, because Stop decides by mpHeldController whether to
// keep the channel ids. A second call finds no source and does nothing.
void PlaybackScheduler::Cancel() {
  if (!mpSource) return;
  mpHeldController = mpSource->mpController;
  OnControllerKilled(mpHeldController.get());
}

// --- The system's side ------------------------------------------------------------------------

PlaybackScheduler* SoundSystem::Implementation::SchedulePlayback(const SoundSystem::PlayRequest& request) {
  auto scheduler = std::make_unique<PlaybackScheduler>();
  Ptr<Source> source(new (std::nothrow) Source());
  if (!source) return nullptr;
  scheduler->mId = mNextId++;
  scheduler->mpSystem = this;
  source->mKind = request.mKind;
  source->mResource = request.mResource;
  source->mEventName = request.mEventName;
  source->mpController = request.mpController;
  // Without a time controller of its own, the request's windows are measured on the playing
  // controller's clock.
  source->mpTimeController = request.mpTimeController ? request.mpTimeController : request.mpController;
  source->mName = request.mName;
  source->mpAgent = request.mpAgent;
  if (request.mpChoreResource) source->mpChoreAnimation = const_cast<ChoreResource*>(request.mpChoreResource)->GetControlAnimation();
  source->mBus = request.mBus;
  for (int i = 0; i < 3; ++i) source->mPosition[i] = request.mPosition[i];
  source->mVolumeScale = request.mVolumeScale;
  source->mbPlayIn3d = request.mbPlayIn3d;
  // A 3D sound without an agent plays where the request says; with one it follows the agent.
  source->mbUseExplicitPosition = request.mbPlayIn3d && !request.mpAgent.Get();
  source->mbLanguage = request.mbLanguage;
  source->mbOptionB = request.mbOptionB;
  source->mbWaitingForLength = request.mbLengthUnknown;
  source->mbDirect = request.mbDirect;
  source->mStream = request.mStream;
  source->mDialogBank = request.mDialogBank;
  source->mVoiceWave = request.mVoiceWave;
  source->mLanguageResourceId = request.mLanguageResourceId;
  source->mEventNameKind = request.mEventNameKind;
  scheduler->mpSource = source;
  scheduler->mbPlayAtOnce = request.mbPlayAtOnce;
  scheduler->mbStopAtWindowEnd = request.mbStopAtWindowEnd;
  for (int32_t i = 0; i < request.mWindowCount; ++i) scheduler->mWindows.push_back(request.mpWindows[i]);
  PlaybackController* controller = request.mpController.get();
  if (controller) {
    // The callback keeps the scheduler's address. Moving the unique_ptr into the map below does
    // not move the object, so the address stays valid.
    controller->mFinishedCallbacks.AddCallback(
        new KilledCallback(scheduler.get(), &PlaybackScheduler::OnControllerKilled));
    scheduler->mpCallbackController = controller;
  }
  // The slots must be filled before the Update below, which may already create a channel from this
  // source.
  BindChoreSound(*source, request.mpChoreResource, controller);
  PlaybackScheduler* raw = scheduler.get();
  mScheduled[raw->mId] = std::move(scheduler);
  // Updating right away lets a play-at-once sound, or one whose window is already open, start
  // without waiting for the next UpdateScheduledPlaybacks.
  raw->Update(*this);
  return raw;
}

// The values of the chores that play a sound: the track's own values are
// read at the time controller's clock, the chore volumes at each chore's.
void SoundSystem::Implementation::BindChoreSound(Source& source, const ChoreResource* track,
                                                 PlaybackController* controller) {
  // The track's "contribution" curve: the start volume reads it while the
  // playing controller's own contribution is still 0.
  if (track) source.mVolumeCurve = {FindFloatValue(*track, Symbol("contribution")), source.mpTimeController};
  AddChoreContributions(source.mSlots[Source::eSlot_Volume], controller, source.mbLanguage, Symbol("Chore Volume"),
                        Symbol("Chore Language Volume"), Symbol("Chore Sfx Volume"));
  // Sources that do not play through an event have no parameters to drive, so they get the volume
  // contributions only.
  if (!IsEventSource(source.mKind)) return;
  if (track) {
    const Animation& animation = track->mControlAnimation;
    for (int32_t i = 0; i < animation.GetValueCount(); ++i) {
      AnimationValueInterfaceBase* value = animation.GetValue(i);
      // Only float curves can become event parameters; values of other types in the track are
      // passed over.
      if (!value || value->GetValueType() != GetTypeDescription<float>()) continue;
      if (IsNonParameterChoreKey(value->mName)) continue;
      source.mExtraSlots.push_back(ChannelParameterSlot{value->mName, value, {}});
    }
    source.mSlots[Source::eSlot_LangResVolume].mpBaseTrack = FindFloatValue(*track, Symbol("LangRes Volume"));
  }
  for (ChannelParameterSlot& slot : source.mExtraSlots) {
    // Concat changes the symbol in place, hence three copies. A slot named "Tension" collects the
    // chore values "Tension - Chore", "Tension - Chore Language" and "Tension - Chore Sfx".
    Symbol key = slot.mName, language = slot.mName, sfx = slot.mName;
    key.Concat(" - Chore");
    language.Concat(" - Chore Language");
    sfx.Concat(" - Chore Sfx");
    AddChoreContributions(slot, controller, source.mbLanguage, key, language, sfx);
  }
}

// Null for an unknown id. The map keeps ownership, so the pointer is good only until
// UpdateScheduledPlaybacks erases the entry.
PlaybackScheduler* SoundSystem::Implementation::FindScheduler(int32_t id) {
  auto it = mScheduled.find(id);
  return it == mScheduled.end() ? nullptr : it->second.get();
}

void SoundSystem::Implementation::UpdateScheduledPlaybacks() {
  std::vector<int32_t> finished;
  for (auto& [id, scheduler] : mScheduled) {
    scheduler->Update(*this);
    if (scheduler->mpSource) continue;
    bool channelsLeft = false;
    for (const auto& [window, channel] : scheduler->mWindowChannels) {
      // A recorded id may name a channel or another scheduler, so both are looked up; either one
      // keeps this scheduler alive.
      if (FindChannel(channel) || FindScheduler(channel)) channelsLeft = true;
    }
    if (!channelsLeft) finished.push_back(id);
  }
  // Erasing waits until the walk is over, since removing the current entry would break the range
  // loop. It also runs the destructor, which may kill a held controller.
  for (int32_t id : finished) mScheduled.erase(id);
}
