// The sound-data channel update's rules that need no channel: the volume a
// sound file's own "Sound Data: Volume dB" gives, the bus a sound kind plays
// on, the scene's reverb scale and the snapshot a sound file asks for.
// The update itself is SoundSystem::Implementation::UpdateSoundDataChannel
// (SoundDataChannelUpdate.cpp).
//
// Threads: main thread only.
#pragma once

#include "core/Symbol.h"
#include "sound/ChannelHolder.h"

class PlaybackController;
class Scene;

namespace SoundSystemInternal::MainThread {

// 10^(0.05 x "Sound Data: Volume dB") of the holder's property set; 1.0 when
// the set is not loaded, 0 dB when the key is absent.
float SoundDataVolumeFactor(const ChannelHolder& holder);
// "voice", "music" or "ambient" by the controller's voice, music and ambient
// bits (in that order), else "sfx".
Symbol ChooseBusByKind(const PlaybackController* controller);
// 0 for music and ambience; with a scene, its scene agent's "Scene Audio
// Reverb Scale" (0 while its "Scene Audio Reverb" is -1; 1.0 without the
// agent or its loaded properties); without a scene 1.0 for a voice, else 0.
float SceneReverbScale(const PlaybackController* controller, Scene* scene);
// The "Sound Data: Snapshot Override" snapshot's name, else the scene's
// snapshot suite's snapshot for the holder's bus, else the empty Symbol.
Symbol ChooseSoundDataSnapshot(const ChannelHolder& holder);

}  // namespace SoundSystemInternal::MainThread
