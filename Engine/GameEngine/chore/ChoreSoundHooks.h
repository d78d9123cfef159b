// ChoreSoundHooks: the calls the footstep modules make into the sound system,
// kept in the chore folder so that the modules need no sound header. The
// sound system fills them while it exists (SoundSystem::Create);
// until then they are empty and the modules play, preload and release
// nothing, and no event counts as loadable, as without a sound system.
//
// Threads: main thread only.
#pragma once

#include "core/Symbol.h"
#include "core/Vector.h"

class Scene;

struct ChoreSoundHooks {
  // A sound event played at a world position of the scene.
  void (*mpPlayEvent)(const Symbol& event, Scene* scene, const Vector3& position, float volume) = nullptr;
  // Whether the event's data can be loaded; a step whose event cannot falls back.
  bool (*mpCanLoadEvent)(const Symbol& event) = nullptr;
  // A sound file played without a position, on the named bus.
  void (*mpPlaySoundData)(const Symbol& sound, Scene* scene, const Symbol& bus, float volume) = nullptr;
  // One more, or one less, preload request of a sound file.
  void (*mpPreloadSoundData)(const Symbol& sound) = nullptr;
  void (*mpReleaseSoundDataPreload)(const Symbol& sound) = nullptr;
};

ChoreSoundHooks& GetChoreSoundHooks();
