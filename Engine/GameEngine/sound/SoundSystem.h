// SoundSystem: the engine's single sound system. Scenes register the event
// banks they need under their own name and release them when they change
// their banks or close.
//
// Ownership: one instance for the program (Get). Threads: main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Ptr.h"

class PlaybackController;
class Scene;

// Provisional: only the scenes' bank bookkeeping exists. Loading the banks,
// the buses, listeners, reverb and playback come with the sound system.
class SoundSystem {
 public:
  // What a play request asks for (parameters not listed keep their defaults).
  struct PlayParameters {
    Scene* mpScene = nullptr;
    Vector3 mPosition;
    bool mbPositional = false;
    float mVolume = 1.0f;
    Symbol mBus;
    Ptr<PlaybackController> mpController;            // an existing controller to play on; null: a new one
    uint32_t mControllerFlags = 0;                   // OR-ed into the controller's flags
    bool mbStart = true;                             // start playback at once
  };
  // A request as the stand-in keeps it: the event (resource kind 2) or the
  // sound data (kind 1) by name, and its parameters.
  struct PlayRequest {
    Symbol mEvent;
    int32_t mKind = 0;
    PlayParameters mParameters;
    uint32_t mControllerFlags = 0;                               // flags given to Play's controller
    const PlaybackController* mpController = nullptr;             // the controller it plays on (identity only)
  };
  static constexpr int32_t kKindData = 1;
  static constexpr int32_t kKindEvent = 2;

  static SoundSystem& Get();                                     // the single instance
  // At program start: the scenes' requests (their event banks) and the footstep
  // modules' sounds come here.
  static void Initialize();

  // Provisional: nothing is played; the request is recorded (GetPlayRequests)
  // and no controller is made.
  void PlayEvent(const Symbol& event, const PlayParameters& parameters);
  void PlaySoundData(const Symbol& sound, const PlayParameters& parameters);
  // Provisional: plays a resource (kind 1 sound data, kind 2 event) by name
  // at once: the request is recorded with its volume and controller flags,
  // and a new controller with those flags is started and answered; nothing
  // is heard.
  Ptr<PlaybackController> Play(const Symbol& resource, int32_t kind, float volume, uint32_t controllerFlags);
  // Provisional: the same with the request's parameters: a given controller
  // is played on (a voice that follows a line's controller), else a new one
  // is made; the controller gets the flags and is started when asked.
  Ptr<PlaybackController> Play(const Symbol& resource, int32_t kind, const PlayParameters& parameters);
  // Provisional: preloading sound data only counts the requests per sound
  // (a release lowers the count); nothing is loaded.
  void PreloadSoundData(const Symbol& sound);
  void ReleaseSoundDataPreload(const Symbol& sound);
  int32_t GetPreloadCount(const Symbol& sound) const;
  // Provisional: without sound banks an event's data loads unless it was
  // marked unloadable here.
  bool CanLoadEvent(const Symbol& event) const;
  void SetEventUnloadable(const Symbol& event, bool unloadable);
  const std::vector<PlayRequest>& GetPlayRequests() const { return mPlayRequests; }
  // Provisional: with nothing audible, the program reports each recorded
  // request on standard output ("sound: event at (x, y, z), volume v").
  void SetReportRequests(bool report) { mbReportRequests = report; }
  void ClearPlayRequests() {
    mPlayRequests.clear();
    mChoreSoundRequests.clear();
  }

  // Provisional: no dialog sound bank is loaded, so no wave or line length is
  // known (0 seconds).
  static float GetDialogWaveLength(const Symbol& wave);
  static float GetDialogLineLength(uint32_t lineId);

  // A sound a chore track asked to play on the track's controller, as the
  // stand-in keeps it: the sound's name and the controller's identity (never
  // dereferenced), priority and flags at the moment of the request.
  struct ChoreSoundRequest {
    Symbol mSound;
    const PlaybackController* mpController = nullptr;
    int32_t mControllerPriority = 0;
    uint32_t mControllerFlags = 0;
  };
  // Provisional: nothing is scheduled on the controller; the request is
  // recorded (GetChoreSoundRequests).
  void ScheduleChoreSound(const Symbol& sound, const PlaybackController& controller);
  const std::vector<ChoreSoundRequest>& GetChoreSoundRequests() const { return mChoreSoundRequests; }

  void AddSceneEventBank(const Symbol& bank, const Symbol& scene);  // the bank is needed by that scene
  void ReleaseSceneSounds(const Symbol& scene);                   // forgets the scene's banks
  std::vector<Symbol> GetSceneEventBanks(const Symbol& scene) const;  // in the order they were added

 private:
  std::vector<std::pair<Symbol, Symbol>> mSceneBanks;            // {scene, bank}
  std::vector<PlayRequest> mPlayRequests;                        // oldest first
  std::vector<ChoreSoundRequest> mChoreSoundRequests;            // oldest first
  std::vector<Symbol> mUnloadableEvents;
  std::vector<std::pair<Symbol, int32_t>> mPreloads;             // {sound, requests not released}
  bool mbReportRequests = false;
};
