// The audio thread's play requests: each makes the channel its message asks
// for and registers it (see AudioThreadState.h).
#include "sound/AudioAmbienceChannel.h"
#include "sound/AudioEventChannel.h"
#include "sound/AudioLowLevelChannel.h"
#include "sound/AudioThreadState.h"

namespace SoundSystemInternal::AudioThread {

// The channel comes back uncounted; registering it is the caller's part.
Channel* AudioThreadState::MakeEventChannel(const SoundMsgPlaySoundEventData& request, int32_t internalIndex) {
  switch (request.mEventKind) {
    case 0: return new EventChannel(*this, internalIndex, request.mState, request.mEventKey);
    case 1: return new EventSnapshotChannel(*this, internalIndex, request.mState, request.mEventKey);
    case 2:
      // The voice key has kind 0, so HasVoiceKey accepts it only when the request also names a
      // file location.
      return new EventDialogChannel(*this, internalIndex, request.mState, request.mEventKey,
                                    SoundDataKey{request.mFileName, request.mFileLocation, 0}, request.mBank,
                                    request.mWave, request.mLength);
    // An unknown kind makes no channel, and the null goes on to RegisterChannel.
    default: return nullptr;
  }
}

int32_t AudioThreadState::PlayEventRequest(const SoundMsgPlaySoundEventData& request) {
  // Taken before the channel is made, because the same index goes into the channel and its
  // registration. It is used up and returned even when no channel results.
  const int32_t index = NextChannelIndex();
  RegisterChannel(MakeEventChannel(request, index), index, request.mChannelId);
  return index;
}

int32_t AudioThreadState::PlayAmbienceRequest(int32_t channelId, const ChannelParameterBlock& parameters,
                                              SharedAmbienceDefinition* definition, Symbol name) {
  const int32_t index = NextChannelIndex();
  // The channel id comes as its own argument here, not from the parameter block, and is used for
  // the registration.
  RegisterChannel(new AmbienceChannel(*this, index, parameters, definition, name), index, channelId);
  return index;
}

int32_t AudioThreadState::PlayLowLevelRequest(const SoundMsgPlaySoundData& request) {
  const int32_t index = NextChannelIndex();
  // The new channel starts with no references and is handed straight to RegisterChannel, so
  // nothing here may release it.
  RegisterChannel(new LowLevelChannel(*this, index, request.mState, request.mName, request.mLocation,
                                      request.mbReleaseNow, request.mbStream),
                  index, request.mChannelId);
  return index;
}

}  // namespace SoundSystemInternal::AudioThread
