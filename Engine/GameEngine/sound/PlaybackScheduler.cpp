// Scheduled playbacks: each follows its request's controller and makes
// channels while the controller is inside one of its time windows (or one
// at once), stops them when it leaves a window, and lets everything go when
// the controller is killed or ends.
#include <memory>
#include <new>

#include "animation/values/AnimationValueInterfaceBase.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/ComputedValue.h"
#include "handles/FunctionBase.h"
#include "sound/SoundSystemImplementation.h"

using SoundSystemInternal::MainThread::PlaybackScheduler;
using SoundSystemInternal::MainThread::IsControllerPlaying;
using SoundSystemInternal::MainThread::IsNonParameterChoreKey;
using SoundSystemInternal::MainThread::SoundContribution;
using SoundSystemInternal::MainThread::SoundContributionList;
using SoundSystemInternal::MainThread::SoundParameterBinding;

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

namespace SoundSystemInternal::MainThread {

float SoundContribution::EvaluateValue() {
  PlaybackController* controller = mpController.get();
  if (!mpValue || !controller || !IsControllerPlaying(controller)) return mLastValue;
  ComputedValue<float> record;
  record.mValue = 0.0f;
  record.mContribution = 1.0f;
  mpValue->ComputeValue(&record, nullptr, controller->mEffectiveTime, nullptr);
  mLastValue = record.mValue;
  return mLastValue;
}

float EvaluateContributionList(SoundContributionList& list) {
  float product = 1.0f;
  for (SoundContribution& contribution : list) product *= contribution.Evaluate();
  return product;
}

bool IsNonParameterChoreKey(const Symbol& key) {
  static const Symbol kKeys[] = {Symbol("time"), Symbol("contribution"), Symbol("LangRes Volume"),
                                 Symbol("Stop Trigger"), Symbol("LangRes Trigger")};
  for (const Symbol& k : kKeys) {
    if (k == key) return true;
  }
  return false;
}

}  // namespace SoundSystemInternal::MainThread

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
  if (controller && !IsControllerPlaying(controller)) return;
  if (mbPlayAtOnce) {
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
    if (start <= t && t < end) {
      SoundSystem::Implementation::Channel* channel =
          entry == mWindowChannels.end() ? nullptr : system.FindChannel(entry->second);
      if (!channel || channel->mState.mbStopRequested) mWindowChannels[i] = system.CreateChannel(mpSource);
      continue;
    }
    if (entry == mWindowChannels.end()) continue;
    SoundSystem::Implementation::Channel* channel = system.FindChannel(entry->second);
    if (!channel) {
      mWindowChannels.erase(entry);
    } else if (start > t || paused || (mbStopAtWindowEnd && t > end)) {
      channel->mState.RequestStop();
      mWindowChannels.erase(entry);
    }
  }
}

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
  for (const auto& [window, id] : mWindowChannels) mpSystem->EndChannelWithController(id);
  Stop(*mpSystem);
  if (controller && controller == mpCallbackController) {
    mpCallbackController = nullptr;
    controller->mFinishedCallbacks.RemoveCallback(KilledCallback(this, &PlaybackScheduler::OnControllerKilled));
  }
}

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
  source->mpTimeController = request.mpTimeController ? request.mpTimeController : request.mpController;
  source->mName = request.mName;
  source->mBus = request.mBus;
  for (int i = 0; i < 3; ++i) source->mPosition[i] = request.mPosition[i];
  source->mVolumeScale = request.mVolumeScale;
  source->mbPlayIn3d = request.mbPlayIn3d;
  source->mbLanguage = request.mbLanguage;
  source->mbOptionB = request.mbOptionB;
  source->mbWaitingForLength = request.mbLengthUnknown;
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
    controller->mFinishedCallbacks.AddCallback(
        new KilledCallback(scheduler.get(), &PlaybackScheduler::OnControllerKilled));
    scheduler->mpCallbackController = controller;
  }
  BindChoreSound(*source, request.mpChoreResource, controller);
  PlaybackScheduler* raw = scheduler.get();
  mScheduled[raw->mId] = std::move(scheduler);
  raw->Update(*this);
  return raw;
}

// The values of the chores that play a sound: the track's own values are
// read at the time controller's clock, the chore volumes at each chore's.
void SoundSystem::Implementation::BindChoreSound(Source& source, const ChoreResource* track,
                                                 PlaybackController* controller) {
  // The track's "contribution" curve drives the playing controller itself,
  // whose contribution already scales the channel.
  PlaybackController* clock = source.mpTimeController.get();
  BindChoreContributions(source.mVolumeContributions, controller, source.mbLanguage, Symbol("Chore Volume"),
                         Symbol("Chore Language Volume"), Symbol("Chore Sfx Volume"));
  if (!IsEventSource(source.mKind)) return;
  if (track) {
    const Animation& animation = track->mControlAnimation;
    for (int32_t i = 0; i < animation.GetValueCount(); ++i) {
      AnimationValueInterfaceBase* value = animation.GetValue(i);
      if (!value || value->GetValueType() != GetTypeDescription<float>()) continue;
      if (IsNonParameterChoreKey(value->mName)) continue;
      source.mParameterBindings.push_back(SoundParameterBinding{value->mName, {value, clock}, {}});
    }
    source.mLangResVolume = SoundContribution{FindFloatValue(*track, Symbol("LangRes Volume")), clock};
  }
  for (SoundParameterBinding& binding : source.mParameterBindings) {
    Symbol key = binding.mName, language = binding.mName, sfx = binding.mName;
    key.Concat(" - Chore");
    language.Concat(" - Chore Language");
    sfx.Concat(" - Chore Sfx");
    BindChoreContributions(binding.mContributions, controller, source.mbLanguage, key, language, sfx);
  }
}

void SoundSystem::Implementation::BindChoreContributions(SoundContributionList& target,
                                                         PlaybackController* controller, bool language,
                                                         const Symbol& key, const Symbol& languageKey,
                                                         const Symbol& sfxKey) {
  for (Ptr<PlaybackController> c(controller); c; c = c->GetParent()) {
    ChoreInst* inst = c->GetObjData<ChoreInst>(Symbol());
    Chore* chore = inst ? inst->GetChore() : nullptr;
    const int32_t own = chore ? chore->FindOwnAgent() : -1;
    ChoreAgent* agent = own >= 0 ? chore->GetAgent(own) : nullptr;
    const ChoreResource* track = agent ? agent->GetAgentResource() : nullptr;
    if (!track) continue;
    if (AnimationValueInterfaceBase* value = FindFloatValue(*track, key)) target.push_back({value, c});
    if (AnimationValueInterfaceBase* value = FindFloatValue(*track, language ? languageKey : sfxKey))
      target.push_back({value, c});
  }
}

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
      if (FindChannel(channel) || FindScheduler(channel)) channelsLeft = true;
    }
    if (!channelsLeft) finished.push_back(id);
  }
  for (int32_t id : finished) mScheduled.erase(id);
}
