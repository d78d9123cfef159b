// The scene music and ambience lists of the main-thread sound system: what
// each open scene asks to hear (requests, from the facade and the scene's
// music and ambience interfaces) and what plays for it (records, one per
// scene, kept sorted by scene priority).
//
// Once per posting frame the two drivers (SceneAudioDrivers.cpp) turn
// requests into channels, pause what belongs to a scene that is not the
// bottom one or whose time stands still, and drop records whose channel
// ended and whose scene is gone. Music can outlive its scene: a record that
// drifts loses its scene name and keeps playing until a later scene asks for
// the same music (and takes the channel over without a restart) or another
// music starts.
//
// Ownership: plain values held by SoundSystem::Implementation. Threads:
// main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "sound/SoundSystem.h"

class PlaybackController;
class Scene;

namespace SoundSystemInternal::MainThread {

// One scene's wish, kept until the next posting frame.
struct SceneAudioRequest {
  Symbol mSceneName;
  SoundSystem::AudioResource mResource;
  float mVolume = 1.0f;
};

struct SceneAmbienceRecord {
  SceneAmbienceRecord() = default;
  explicit SceneAmbienceRecord(const Scene& scene);   // the scene's name and priority
  Symbol mSceneName;
  int32_t mScenePriority = 0;
  int32_t mChannelId = -1;                          // -1 while no channel plays
  SoundSystem::AudioResource mResource;             // what plays (kind 0 at first)
};

struct SceneMusicRecord : SceneAmbienceRecord {
  SceneMusicRecord() = default;
  explicit SceneMusicRecord(const Scene& scene) : SceneAmbienceRecord(scene) {}
  Ptr<PlaybackController> mpController;
  bool mbDrift = false;                             // detach when the scene stops being the bottom one
  bool mbKeep = false;                              // detached; stopped when another music starts
  float mFadeTime = 0.0f;                           // seconds
  bool mbDontDrift = false;                         // stop (fading) when the scene closes
};

template <class Record>
struct SceneAudioList {
  std::vector<Record> mRecords;                     // sorted by scene priority
  std::vector<SceneAudioRequest> mRequests;

  Record* FindRecord(const Symbol& sceneName);
  bool HasRequest(const Symbol& sceneName) const;
  // Replaces the resource of the scene's request, or appends a request.
  void SetRequest(const Symbol& sceneName, const SoundSystem::AudioResource& resource, float volume);
  // The scene's record, made and inserted before the first record whose
  // priority is not below the scene's when there is none.
  Record& FindOrInsert(const Scene& scene);
};

// A resource that can start: a loaded handle, or an event named by GUID.
bool IsPlayableSceneResource(const SoundSystem::AudioResource& resource);
// Keys of the interface modules and keys whose value is not a float never
// become music event parameters.
bool IsExcludedFromMusicParameters(const Symbol& key, const PropertySet& props);

}  // namespace SoundSystemInternal::MainThread
