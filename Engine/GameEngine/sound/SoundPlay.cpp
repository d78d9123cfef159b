// Playing: Play ties a resource to a controller and hands the request to the
// scheduler; the controller keeps the channel through a ChannelHolder.
#include <cstdio>
#include <new>

#include "animation/playback/PlaybackController.h"
#include "core/String.h"
#include "scene/Scene.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundSystemImplementation.h"

namespace {

// SetReportPlays sets this one flag for the whole process; Play and ScheduleRequest read it to
// print their traces, and it changes nothing about what plays.
bool gReportPlays = false;

// How long a controller plays a sound whose length is not known yet; the
// answer of the audio thread corrects it.
constexpr float kProvisionalLength = 1000.0f;

}  // namespace

// The channel ends with its holder, so a controller that drops this object data stops the sound. A
// holder may be destroyed when no sound system exists, hence the test.
SoundChannelHolder::~SoundChannelHolder() {
  if (SoundSystem* system = SoundSystem::Get()) system->StopChannel(mChannelId);
}

// Answers -1 both for a null controller and for one without a holder, such as a controller whose
// request got no channel.
int32_t GetChannelIdOfController(const PlaybackController* controller) {
  if (!controller) return -1;
  const auto* holder = static_cast<const SoundChannelHolder*>(
      controller->GetObjDataOfType(GetTypeDescriptionAddress<SoundChannelHolder>()));
  return holder ? holder->mChannelId : -1;
}

void AttachChannelToController(PlaybackController* owner, int32_t id) {
  if (!owner) return;
  auto* holder = new (std::nothrow) SoundChannelHolder(id);
  if (!holder) return;
  // The holder's own address goes into the name, so two live holders on one controller never share
  // a name.
  const Symbol name(String::Format("anon%p", static_cast<void*>(holder)));
  // A refused holder is deleted, and its destructor stops the channel: no sound goes on that its
  // controller could not stop.
  if (!owner->AddObjData(holder, name)) delete holder;
}

// An unplayable kind or disabled sound gives back an untouched result. When only the scheduling
// fails, the controller is still started and returned, with a channel id of -1.
SoundSystem::PlayResult SoundSystem::Play(const AudioResource& resource, const PlayParams& params) {
  PlayResult result;
  if (gReportPlays && resource.mKind == eAudioResource_SoundEventData && params.mbPlayIn3d) {
    std::printf("sound: event at (%.2f, %.2f, %.2f), volume %.2f\n", params.mPosition[0], params.mPosition[1],
                params.mPosition[2], params.mVolume);
  }
  // The accepted kinds form one range of enum values, so the last else of the length choice below
  // handles snapshots alone.
  if (resource.mKind < eAudioResource_SoundData || resource.mKind > eAudioResource_SoundEventSnapshotData) return result;
  if (mpImpl->mbSoundDisabled) return result;

  Ptr<PlaybackController> controller = params.mpController;
  bool lengthUnknown = false;
  // Only a controller made here gets a length and a name; one passed in keeps its own, and its
  // request never counts as of unknown length.
  if (!controller) {
    controller = new PlaybackController();
    if (!controller) return result;
    float length = 0.0f;
    if (resource.mKind == eAudioResource_SoundData) {
      Handle<SoundData> sound(resource.mHandle);
      SoundData* data = sound.IsLoaded() ? sound.Get() : nullptr;
      // A cached length of 0 counts as not known yet.
      if (data && data->GetCachedLength() > 0.0f) {
        length = data->GetCachedLength();
      } else {
        lengthUnknown = true;
        length = kProvisionalLength;
        // Data that is not loaded gives no name to ask about, so no query goes out, yet
        // lengthUnknown still marks the request.
        if (data) {
          SoundMsgQueryAsyncSoundDataLength query{};
          query.mName = data->GetName();
          query.mLocation = data->GetLocation() ? data->GetLocation()->GetName() : Symbol();
          // A negative mStream leaves the choice to the sound data: -1 takes GetStream(), 0 forces
          // no streaming, 1 forces it.
          query.mbStream = params.mStream >= 0 ? params.mStream != 0 : data->GetStream();
          mpImpl->PostFrameKept(SoundMessageKind::kQueryAsyncSoundDataLength, &query, sizeof query);
        }
      }
    } else if (resource.mKind == eAudioResource_SoundEventData) {
      Handle<SoundEventData> event(resource.mHandle);
      SoundEventData* data = event.Get();
      length = data ? data->GetCachedLength(false) : 0.0f;
    } else {
      length = SoundEventSnapshotData::GetLength();
    }
    controller->SetLength(length);
    controller->SetName(resource.mHandle.GetObjectName());
  }
  // Volume can only lower the contribution here: 0.5 sets 0.5, while 1.5 leaves the controller as
  // it was.
  if (params.mVolume < 1.0f) controller->SetContribution(params.mVolume);
  controller->SetFlag(params.mControllerFlags);
  if (params.mbLooping) controller->SetFlag(PlaybackController::eLooping);
  if (params.mpScene) controller->SetScene(params.mpScene);

  PlayRequest request;
  request.mResource = resource.mHandle;
  request.mKind = resource.mKind;
  request.mpAgent = params.mpAgent.get();
  request.mpController = controller;
  request.mName = params.mName;
  for (int i = 0; i < 3; ++i) request.mPosition[i] = params.mPosition[i];
  request.mbOptionB = params.mbOptionB;
  request.mbPlayIn3d = params.mbPlayIn3d;
  request.mbLengthUnknown = lengthUnknown;
  request.mStream = params.mStream;
  request.mBus = params.mBus;
  // Scheduling comes before the start, so a controller that got a channel already has its holder
  // when it begins to play.
  result.mChannelId = ScheduleRequest(request);

  if (params.mbStart) {
    if (params.mFadeIn > 0.0f) {
      controller->FadeIn(params.mFadeIn, PlaybackController::eFadeLinear);
    } else {
      controller->Play();
    }
  }
  result.mpController = controller;
  return result;
}

void SoundSystem::SetReportPlays(bool report) { gReportPlays = report; }

// Play leaves mpChoreResource unset, so the trace is for chore requests, which come here directly;
// that is also why the disabled test is repeated.
int32_t SoundSystem::ScheduleRequest(const PlayRequest& request) {
  if (gReportPlays && request.mpChoreResource && request.mpController) {
    // A dialog line is named by its voice, with the dialog bank it plays from.
    const Symbol name = request.mVoiceWave != Symbol() ? request.mVoiceWave : request.mResource.GetObjectName();
    std::printf("sound: %s on a chore track, priority %d, flags 0x%x", name.AsCString(), request.mpController->mPriority,
                request.mpController->mFlags.mFlags);
    if (request.mDialogBank != Symbol()) std::printf(", dialog bank %s", request.mDialogBank.AsCString());
    std::printf("\n");
  }
  if (mpImpl->mbSoundDisabled) return -1;
  Implementation::Scheduler* scheduler = mpImpl->SchedulePlayback(request);
  if (!scheduler) return -1;
  AttachChannelToController(request.mpController.get(), scheduler->mId);
  return scheduler->mId;
}
