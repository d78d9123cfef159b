// LowLevelChannel (kind 1): a sound file (a SoundData resource) played
// through the low-level library: one sound from the sound data loader, one
// library channel, optional pan, low-pass and high-pass effects, a reverb
// send, 3D placement, looping with an optional tail after the loop (a soft
// stop leaves the loop at the next sync point and plays on past its end),
// a bus, and a bus snapshot it holds while it lives.
//
// Ownership: counted like every channel; it holds one reference of its
// sound in the loader and owns its effects. Threads: audio thread only.
#pragma once

#include <cstdint>

#include "handles/Ptr.h"
#include "sound/AudioChannel.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundDataLoader.h"

namespace FMOD {
class Channel;
class DSP;
class Sound;
}  // namespace FMOD

namespace SoundSystemInternal::AudioThread {

class LowLevelChannel : public Channel {
 public:
  enum Effect : int32_t { kPanEffect = 0, kLowPassEffect = 1, kHighPassEffect = 2 };

  // Asks the loader for the sound at once.
  LowLevelChannel(AudioThreadState& state, int32_t internalIndex, const ChannelParameterBlock& parameters, Symbol name,
                  Symbol location, bool releaseNow, bool stream);
  ~LowLevelChannel() override;  // the effects, the loader's reference, the snapshot entry

  void Stop(bool immediate) override;
  float GetPosition() override;
  float GetLength() override;
  bool IsLooping() override { return mParameters.mbLooping; }
  Channel* Clone() override;
  void Suspend() override;
  void Resume() override;
  bool IsFailed() override;
  void BeginLoad() override;
  bool IsReady() override { return mpSound != nullptr; }
  bool Start(float position) override;
  bool IsWaiting() override;
  void FreeFmodObjects() override;
  void Update(float dt) override;
  void Set3DPosition(const Vector3& position) override;
  void ApplyVolume(float volume) override;
  void ApplyPaused(bool paused) override;
  void Seek(float seconds) override;
  bool IsPlaying() override;

  // What the handlers change (each stores the value first, but the two
  // snapshot operations).
  void SetPitch(float pitch);
  void SetPan(float pan);
  void SetSurroundDirection(float value);
  void SetSurroundExtent(float value);
  void SetLfeSend(float value);
  void SetReverbWet(float wet);
  void Set3DMinDistance(float distance);
  void Set3DMaxDistance(float distance);
  void SetLowPassCutoff(float hz);
  void SetHighPassCutoff(float hz);
  void SetSnapshotWeight(float weight);
  void SetLooped(bool looped);
  void SetEffectEnabled(int32_t effect, bool enabled);
  void SetBus(Symbol bus);
  void SetSnapshot(const Ptr<SoundBusSnapshot::Snapshot>& snapshot, float weight);

  SoundDataKey GetKey() const { return {mName, mLocation, 0}; }
  bool Is3D() const { return mParameters.mReserved != 0; }

  FMOD::Sound* mpSound = nullptr;
  FMOD::Channel* mpChannel = nullptr;
  FMOD::DSP* mpPanDsp = nullptr;
  FMOD::DSP* mpLowPassDsp = nullptr;
  FMOD::DSP* mpHighPassDsp = nullptr;
  Symbol mLocation;
  Symbol mCurrentBus;
  bool mbReleaseNow;
  bool mbStream;
  bool mbHasSyncPoints = false;
  uint32_t mLoopEnd = 0xFFFFFFFFu;                 // sample index
  int32_t mLinkedSnapshot = -1;

 private:
  FMOD::DSP* MakeEffect(int32_t effect);           // made, set and put at the head of the chain
  static void ReleaseEffect(FMOD::DSP*& dsp);
};

}  // namespace SoundSystemInternal::AudioThread
