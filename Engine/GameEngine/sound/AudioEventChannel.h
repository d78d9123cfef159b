// The channels that play Studio events on the audio thread:
// - EventChannel (kind 2): an ordinary event, found by its GUID key; its
//   parameters are remembered and given again whenever it starts;
// - EventSnapshotChannel (kind 3): a snapshot whose "Intensity" follows the
//   channel's volume;
// - EventDialogChannel (kind 4): a dialog line, an event whose programmer
//   sound is the line's audio, opened from a loaded dialog bank (by the
//   sound name the dialog bank registry gives the line) or from a loose
//   voice file through the sound data loader.
// The base Channel (AudioChannel.h) decides when each operation runs.
//
// Every call on an event description or instance is made only while the
// handle is there and valid; without it the operations do nothing and the
// queries answer 0 or false.
//
// Ownership: counted like every channel; an event channel owns its
// instance, a dialog channel its dialog sound (or its reference in the
// loader). Threads: audio thread only.
#pragma once

#include <cstdint>
#include <map>

#include "core/String.h"
#include "sound/AudioChannel.h"
#include "sound/SoundDataLoader.h"

namespace FMOD {
class Sound;
namespace Studio {
class Bank;
class EventDescription;
class EventInstance;
}  // namespace Studio
}  // namespace FMOD

namespace SoundSystemInternal::AudioThread {

class EventChannel : public Channel {
 public:
  EventChannel(AudioThreadState& state, int32_t internalIndex, const ChannelParameterBlock& parameters, Symbol event,
               int32_t kind = kEvent);
  ~EventChannel() override;  // releases the instance

  void Stop(bool immediate) override;
  float GetPosition() override;
  float GetLength() override;
  bool IsLooping() override;
  bool GetStopReport() override { return mbStopReport; }
  Channel* Clone() override;
  void Suspend() override;
  void Resume() override;
  bool IsFailed() override { return mbFailed; }
  bool Start(float position) override;
  void FreeFmodObjects() override;
  bool IgnoresPlayerOrigin() override;
  void Set3DPosition(const Vector3& position) override;
  void ApplyVolume(float volume) override;
  void ApplyPaused(bool paused) override;
  void SetParameter(Symbol name, float value) override;
  void Seek(float seconds) override;
  bool IsPlaying() override;

  // The description (after Resolve): its GUID looked up, the loader told
  // that its sample data is in use; failed when it is not found.
  void Resolve();
  bool UsesBank(FMOD::Studio::Bank* bank);         // one of the bank's events is this channel's
  FMOD::Studio::EventDescription* GetDescription() const;  // null unless valid
  FMOD::Studio::EventInstance* GetInstance() const;        // null unless valid

  struct SymbolOrder {
    bool operator()(const Symbol& a, const Symbol& b) const { return a.GetCRC() < b.GetCRC(); }
  };

  bool mbStopReport = false;                       // the event can no longer be found
  FMOD::Studio::EventDescription* mpDescription = nullptr;
  FMOD::Studio::EventInstance* mpInstance = nullptr;
  std::map<Symbol, float, SymbolOrder> mParameterValues;  // every value ever set
  bool mbFailed = false;

 protected:
  void ApplyVolumeAndStart();                      // the shared tail of Start
};

class EventSnapshotChannel : public EventChannel {
 public:
  EventSnapshotChannel(AudioThreadState& state, int32_t internalIndex, const ChannelParameterBlock& parameters,
                       Symbol snapshot);
  bool IsLooping() override { return true; }
  bool CanResume() override { return false; }
  Channel* Clone() override;
  bool Start(float position) override;
  void Set3DPosition(const Vector3&) override {}
  void ApplyVolume(float volume) override;         // "Intensity" = min + (max - min) x volume
  void ApplyPaused(bool) override {}
  void Seek(float) override {}
};

class EventDialogChannel : public EventChannel {
 public:
  // `voiceKey`: the loose voice file ({0, 0, 0} when the line is in a bank);
  // `bank`, `wave`: the line in a dialog bank; `length`: seconds until the
  // sound tells its own.
  EventDialogChannel(AudioThreadState& state, int32_t internalIndex, const ChannelParameterBlock& parameters,
                     Symbol event, const SoundDataKey& voiceKey, Symbol bank, Symbol wave, float length);
  ~EventDialogChannel() override;  // gives the dialog sound back

  float GetPosition() override;
  float GetLength() override { return mLength; }
  Channel* Clone() override;
  void Suspend() override;
  void Resume() override;
  void BeginLoad() override;
  bool IsReady() override;
  void ContinueLoad() override;
  bool IsWaiting() override;
  void Seek(float seconds) override;
  bool IsPlaying() override;

  // The sound the programmer-sound callback hands the event: the dialog
  // sound or its sub-sound (found while the channel loads); null when it
  // cannot be had.
  FMOD::Sound* TakeLineSound();
  bool HasVoiceKey() const;
  static void* DialogMarker();                     // user data of every dialog sound handed over

  FMOD::Sound* mpDialogSound = nullptr;
  SoundDataKey mVoiceKey;
  Symbol mBank;
  Symbol mWave;
  String mSoundName;                               // empty when the registry has none
  int32_t mSubSoundIndex = -1;
  FMOD::Sound* mpLineSound = nullptr;              // the sub-sound, once the library gave it
  float mLength;

 private:
  void CreateDialogSound();
  void GiveDialogSoundBack();
  FMOD::Channel* FindLineChannel();                // the first marked channel in the instance's groups
  // Calls `visit` for each channel of the instance's groups that plays a
  // marked sound, depth first, until it answers false; answers how many it saw.
  int32_t VisitLineChannels(bool (*visit)(FMOD::Channel* channel, void* context), void* context);
};

}  // namespace SoundSystemInternal::AudioThread
