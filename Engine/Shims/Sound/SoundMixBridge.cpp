// The low-level objects' link to the mixer: a system's mixer and output,
// a bus per channel group and a voice per playing channel, and the sources
// of decoded sounds.
//
// The virtual clock stays the record of positions (the API answers from it);
// the mixer plays from the same start, and is moved when the library seeks.
// In the offline mode both advance together by RenderOffline's blocks, so
// what is heard matches what the calls answer; with a device the mixer runs
// on its own time and the clock on update's.
#include <cstring>

#include "Sound/AudioOutput.h"
#include "Sound/Mixer.h"
#include "Sound/PcmSource.h"
#include "Sound/SoundLibraryControl.h"
#include "Sound/SoundLowLevel.h"

namespace SoundLow {

struct MixBridge {
  SoundShim::Mixer mMixer;
  std::unique_ptr<SoundShim::AudioOutput> mOutput;
  std::vector<SoundShim::VoiceEvent> mEvents;  // drained each sync; the clock reports events
};

namespace MixBridgeSteps {

// The cut-offs of a chain's filters, as the mixer takes them (0: off).
void Filters(const ControlImpl* control, float* lowPass, float* highPass) {
  *lowPass = SoundShim::kFilterOffHz;
  *highPass = SoundShim::kFilterOffHz;
  for (const DspImpl* dsp : control->mDsps) {
    if (dsp->mBypass) continue;
    if (dsp->mType == FMOD_DSP_TYPE_LOWPASS && *lowPass == SoundShim::kFilterOffHz) *lowPass = dsp->mFloats[0];
    if (dsp->mType == FMOD_DSP_TYPE_HIGHPASS && *highPass == SoundShim::kFilterOffHz) *highPass = dsp->mFloats[0];
  }
}

void SyncGroup(MixBridge& bridge, GroupImpl* group, uint32_t parentBus) {
  if (group->mIsMaster) {
    group->mBus = bridge.mMixer.MasterBus();
  } else if (group->mBus == SoundShim::kNoMixerId) {
    group->mBus = bridge.mMixer.AddBus(parentBus);
  } else {
    bridge.mMixer.SetBusParent(group->mBus, parentBus);
  }
  SoundShim::BusParams params;
  params.mGain = group->mVolume;
  params.mMuted = group->mMute;
  params.mPaused = group->mPaused;
  Filters(group, &params.mLowPassHz, &params.mHighPassHz);
  bridge.mMixer.SetBusParams(group->mBus, params);
  for (GroupImpl* child : group->mChildren) SyncGroup(bridge, child, group->mBus);
}

SoundShim::VoiceParams VoiceOf(const SystemImpl* system, const ChannelImpl* channel) {
  SoundShim::VoiceParams params;
  const SoundImpl* sound = channel->mSound;
  params.mGain = channel->mVolume;
  params.mPitch = channel->mPitch;
  params.mPan = channel->mPan;
  if ((channel->mMode & FMOD_3D) != 0) {
    SoundShim::Listener3D listener;
    const FMOD_VECTOR* l[3] = {&system->mListenerPosition, &system->mListenerForward, &system->mListenerUp};
    float* out[3] = {listener.mPosition, listener.mForward, listener.mUp};
    for (int i = 0; i < 3; ++i) {
      out[i][0] = l[i]->x;
      out[i][1] = l[i]->y;
      out[i][2] = l[i]->z;
    }
    const float position[3] = {channel->m3DPosition.x, channel->m3DPosition.y, channel->m3DPosition.z};
    const SoundShim::Placement3D placed =
        SoundShim::Place3D(listener, position, channel->mMinDistance, channel->mMaxDistance);
    params.m3DGain = placed.mGain;
    // The mixer's frame is left-handed; a right-handed system sees right as left.
    params.mPan = (system->mInitFlags & FMOD_INIT_3D_RIGHTHANDED) != 0 ? -placed.mPan : placed.mPan;
  }
  Filters(channel, &params.mLowPassHz, &params.mHighPassHz);
  const bool looping = (channel->mMode & FMOD_LOOP_NORMAL) != 0;
  params.mLoopStart = sound->mLoopStart;
  params.mLoopEnd = sound->mLoopEnd;
  params.mLoopCount = looping ? channel->mLoopCount : 0;
  params.mPaused = channel->mPaused;
  params.mMuted = channel->mMute;
  return params;
}

}  // namespace MixBridgeSteps

FMOD_RESULT BridgeOpen(SystemImpl* system) {
  const SoundLibraryControl::OutputMode mode = SoundLibraryControl::GetOutputMode();
  if (mode == SoundLibraryControl::OutputMode::kNone) return FMOD_OK;
  auto* bridge = NewObject<MixBridge>("Mixer");
  if (bridge == nullptr) return FMOD_ERR_MEMORY;
  bridge->mOutput = mode == SoundLibraryControl::OutputMode::kOffline
                        ? SoundShim::AudioOutput::OpenOffline(bridge->mMixer)
                        : SoundShim::AudioOutput::OpenDevice(bridge->mMixer);
  if (bridge->mOutput == nullptr) {
    DeleteObject(bridge, "Mixer");
    return FMOD_ERR_OUTPUT_INIT;
  }
  system->mBridge = bridge;
  BridgeSync(system);
  return FMOD_OK;
}

void BridgeClose(SystemImpl* system) {
  MixBridge* bridge = system->mBridge;
  if (bridge == nullptr) return;
  bridge->mOutput->Close();  // the output stops calling Mix before the mixer goes
  bridge->mOutput.reset();
  for (ChannelImpl* channel : system->mVoices) {
    if (channel != nullptr) channel->mVoice = SoundShim::kNoMixerId;
  }
  for (void* p : SoundCore::ObjectsOfKind(SoundCore::ObjectKind::kChannelGroup)) {
    auto* group = static_cast<GroupImpl*>(p);
    if (group->mSystem == system) group->mBus = SoundShim::kNoMixerId;
  }
  system->mBridge = nullptr;
  DeleteObject(bridge, "Mixer");
}

void BridgeSync(SystemImpl* system) {
  MixBridge* bridge = system->mBridge;
  if (bridge == nullptr || system->mMaster == nullptr) return;
  MixBridgeSteps::SyncGroup(*bridge, system->mMaster, SoundShim::kNoMixerId);
  for (ChannelImpl* channel : system->mVoices) {
    if (channel == nullptr || channel->mSound == nullptr || !channel->mSound->mSource) continue;
    const uint32_t bus = channel->mGroup != nullptr ? channel->mGroup->mBus : bridge->mMixer.MasterBus();
    const SoundShim::VoiceParams params = MixBridgeSteps::VoiceOf(system, channel);
    if (channel->mVoice == SoundShim::kNoMixerId) {
      channel->mVoice =
          bridge->mMixer.AddVoice(channel->mSound->mSource, bus, static_cast<int64_t>(channel->mPosition), params);
      channel->mSeekPending = false;
      continue;
    }
    bridge->mMixer.SetVoiceBus(channel->mVoice, bus);
    bridge->mMixer.SetVoiceParams(channel->mVoice, params);
    if (channel->mSeekPending) {
      bridge->mMixer.SeekVoice(channel->mVoice, static_cast<int64_t>(channel->mPosition));
      channel->mSeekPending = false;
    }
  }
  bridge->mEvents.clear();
  bridge->mMixer.TakeEvents(bridge->mEvents);
}

void BridgeRemoveVoice(SystemImpl* system, ChannelImpl* channel) {
  if (system->mBridge != nullptr && channel->mVoice != SoundShim::kNoMixerId) {
    system->mBridge->mMixer.RemoveVoice(channel->mVoice);
  }
  channel->mVoice = SoundShim::kNoMixerId;
}

void BridgeRemoveBus(SystemImpl* system, GroupImpl* group) {
  if (system->mBridge != nullptr && group->mBus != SoundShim::kNoMixerId && !group->mIsMaster) {
    system->mBridge->mMixer.RemoveBus(group->mBus);
  }
  group->mBus = SoundShim::kNoMixerId;
}

bool BridgeRender(SystemImpl* system, float* interleaved, uint32_t frames) {
  MixBridge* bridge = system->mBridge;
  if (bridge == nullptr || bridge->mOutput->Kind() != SoundShim::OutputKind::kOffline) return false;
  const uintptr_t handle = system->mHandle;
  // Whole blocks, then a shorter last one: an engine frame of 1,600 frames
  // is mixed exactly.
  for (uint32_t done = 0; done < frames;) {
    const uint32_t block = frames - done < SoundShim::kMixBlockFrames ? frames - done : SoundShim::kMixBlockFrames;
    BridgeSync(system);
    // Streams decode only when pumped in this mode, so renders do not depend on thread timing.
    for (ChannelImpl* channel : system->mVoices) {
      if (channel != nullptr && channel->mSound != nullptr && channel->mSound->mSource) channel->mSound->mSource->Pump();
    }
    const float* mixed = bridge->mOutput->StepFrames(static_cast<int32_t>(block));
    if (mixed == nullptr) return false;
    std::memcpy(interleaved + 2 * done, mixed, sizeof(float) * 2 * block);
    AdvanceSystem(system, static_cast<double>(block) / SoundShim::kMixRate);
    done += block;
    // A callback of the clock may have released the system.
    if (SoundCore::Resolve(handle, SoundCore::ObjectKind::kSystem) != system) return false;
  }
  BridgeSync(system);
  return true;
}

std::shared_ptr<SoundShim::PcmSource> BridgeMemorySource(int32_t channels, int32_t rate, uint32_t loopStart,
                                                         uint32_t loopEnd, std::vector<float> samples,
                                                         std::vector<uint32_t> syncPoints) {
  SoundShim::PcmFormat format;
  format.mChannels = channels;
  format.mSampleRate = rate;
  format.mLength = channels > 0 ? static_cast<int64_t>(samples.size() / static_cast<size_t>(channels)) : 0;
  format.mLoopStart = loopStart;
  format.mLoopEnd = loopEnd;
  return SoundShim::MakeMemorySource(format, std::move(samples), std::move(syncPoints));
}

FMOD_RESULT BridgeOpenVorbis(const uint8_t* bytes, uint32_t size, FMOD_MODE mode, ParsedSound& out) {
  const bool openOnly = (mode & FMOD_OPENONLY) != 0;
  // A stream feeds one channel at a time; compressed samples are played by
  // many channels at once, so they are decoded whole like samples.
  const bool stream = (mode & FMOD_CREATESTREAM) != 0;
  SoundShim::VorbisOptions options;
  if (openOnly || !stream) {
    // Open-only reads the headers (a pumped stream that is never pumped);
    // a sample (compressed or not) is decoded whole here.
    options.mDecode = openOnly ? SoundShim::VorbisDecode::kStreamPumped : SoundShim::VorbisDecode::kWhole;
  } else {
    // Offline renders pump their streams themselves, so they do not depend on thread timing.
    options.mDecode = SoundLibraryControl::GetOutputMode() == SoundLibraryControl::OutputMode::kOffline
                          ? SoundShim::VorbisDecode::kStreamPumped
                          : SoundShim::VorbisDecode::kStreamThread;
  }
  std::shared_ptr<SoundShim::PcmSource> source;
  const SoundShim::VorbisOpenResult opened =
      SoundShim::OpenVorbis(std::vector<uint8_t>(bytes, bytes + size), options, source);
  if (opened != SoundShim::VorbisOpenResult::kOk || !source) return FMOD_ERR_FORMAT;
  const SoundShim::PcmFormat& format = source->Format();
  const int64_t frames = format.mLength > 0 ? format.mLength : 0;
  if (frames > 0x7FFFFFFF) return FMOD_ERR_FORMAT;
  out.mType = FMOD_SOUND_TYPE_OGGVORBIS;
  out.mFormat = options.mDecode == SoundShim::VorbisDecode::kWhole ? FMOD_SOUND_FORMAT_PCMFLOAT
                                                                   : FMOD_SOUND_FORMAT_VORBIS;
  out.mChannels = format.mChannels;
  out.mBits = 16;
  out.mRate = format.mSampleRate;
  out.mFrames = static_cast<uint32_t>(frames);
  out.mLoopStart = 0;
  out.mLoopEnd = frames > 0 ? static_cast<uint32_t>(frames - 1) : 0;
  if (openOnly) return FMOD_OK;
  if (options.mDecode == SoundShim::VorbisDecode::kWhole) {
    // The decoded frames are charged to the memory hooks as sample data.
    const uint64_t decodedBytes = static_cast<uint64_t>(frames) * static_cast<uint32_t>(format.mChannels) * 4u;
    if (decodedBytes > 0xFFFFFF00u) return FMOD_ERR_MEMORY;
    out.mBlock = SoundCore::Alloc(static_cast<uint32_t>(decodedBytes), FMOD_MEMORY_SAMPLEDATA, "Sample data");
    if (out.mBlock == nullptr) return FMOD_ERR_MEMORY;
  }
  out.mSource = std::move(source);
  return FMOD_OK;
}

}  // namespace SoundLow
