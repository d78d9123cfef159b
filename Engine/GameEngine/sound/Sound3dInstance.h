// Sound3dInstance: the agent module that plays a sound file in 3D from the
// agent's property keys ("Sound3d: Filename", "Sound3d: Play", ...). An agent
// whose property set has "module_sound_3d.prop" among its parents gets one,
// attached to its node as object data under the empty name.
//
// Each key's callback stores its value and raises the instance's pending
// level: 1 re-applies volume, pitch and the 3D distances to the playing
// sounds, 2 re-evaluates whether it plays, 3 stops what plays and starts
// again. Raised instances wait in the module's update queue; once per sound
// frame (UpdateAll) each queued instance does the work of its level and
// leaves the queue. "Sound3d: Draw Min/Max Spheres" queues nothing.
//
// Ownership: the agent's node owns the instance; the instance holds its
// agent and the controllers of the sounds it started. Threads: main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundSystem.h"

class Agent;
class PlaybackController;
class PropertySet;
class ResourceConcreteLocation;
class SoundData;

class Sound3dInstance {
 public:
  static constexpr const char* kModuleFileName = "module_sound_3d.prop";
  static constexpr const char* kParamsFileName = "module_sound_3d_params.prop";

  struct Playing {
    Ptr<PlaybackController> mpController;
    int32_t mChannelId = -1;
  };

  // Makes and attaches an instance when the agent's properties have the
  // module's property set among their parents at any depth.
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Writes "module_sound_3d_params.prop" and "module_sound_3d.prop" (its child).
  static bool WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location);
  // The module's frame: every queued instance does its level's work, in queue order.
  static void UpdateAll();

  explicit Sound3dInstance(Agent* agent);   // queued at level 3; reads every key once
  ~Sound3dInstance();
  Sound3dInstance(const Sound3dInstance&) = delete;
  Sound3dInstance& operator=(const Sound3dInstance&) = delete;

  // The generic update's hooks.
  void MakeResource(SoundSystem::AudioResource& out);          // kind 1, the sound file
  void AdjustPlayRequest(SoundSystem::PlayParams& params);     // plays in 3D
  void ApplyChannelSettings(const Playing& entry);             // 3D distances, then pitch

  // Key callbacks.
  void SetFilename(const Handle<SoundData>& sound);   // level 3
  void SetPlay(bool play);                            // level 2
  void SetLoop(bool loop);                            // level 2
  void SetStream(bool stream);                        // level 2
  void SetVolume(float volume);                       // level 1
  void SetPitch(float pitch);                         // level 1
  void SetMinDistance(float distance);                // level 1
  void SetMaxDistance(float distance);                // level 1
  void SetDrawSpheres(bool draw);                     // not queued

  // Generic part.
  Sound3dInstance* mpPrev = nullptr;                  // list of all instances
  Sound3dInstance* mpNext = nullptr;
  Sound3dInstance* mpQueuePrev = nullptr;             // update queue
  Sound3dInstance* mpQueueNext = nullptr;
  int32_t mPendingLevel = 3;
  Ptr<Agent> mpAgent;
  std::vector<Playing> mPlaying;
  float mVolume = 1.0f;
  bool mbLoop = false;
  bool mbDrawSpheres = false;
  bool mbPlay = false;
  // The module's own part.
  Handle<SoundData> mhSound;
  bool mbStream = false;
  float mMinDistance = 5.0f;
  float mMaxDistance = 30.0f;
  float mPitch = 1.0f;

  static Sound3dInstance* GetQueueHead();             // for tests: the first queued instance
  static Sound3dInstance* GetFirst();                 // for tests: the first of all instances

 private:
  void Raise(int32_t level);
  template <class T> void Change(T& field, const T& value, int32_t level);
  void Unqueue();
  void StopPlaying();
  void Process();                                     // the work of the pending level
};

template <> struct MetaTypeName<Sound3dInstance> { static constexpr MetaName kName{"Sound3dInstance"}; };
// No New (instances come from CreateIfKeyed only); Construct and copy do nothing.
template <> struct MetaBuilder<Sound3dInstance> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
