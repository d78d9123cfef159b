// SoundKeys: the property keys through which the sound code reads its
// settings: the agent sound modules' keys, the keys of a sound file's own
// property set ("Sound Data: ..."), and the names of the animated values
// that drive a channel's settings from a chore.
//
// A key is the Symbol of its text, computed at compile time, so code compares
// and looks keys up by Symbol only and no start-up order matters. The texts
// are the system's own, misspellings included ("... Cutoff Frequence").
// Each group ends with a table of {key, text} rows for whoever has to walk
// the keys (module defaults, tests).
//
// Threads: constants only; any thread.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "sound/SoundMessageKinds.h"

namespace SoundKeys {

// One table row, pairing a key with its readable text. The text is typed a second time here rather
// than taken from the key, and the compiler does not compare the two, so a changed text has to be
// edited both at its constant and in its row.
struct Entry {
  Symbol mKey;
  // Points at a string literal, which lives as long as the program: a row owns nothing, and nobody
  // may free or write through it.
  const char* mpText;
};

// --- Agent sound modules --------------------------------------------------------------------------
// "module_voicespeaker.prop"
inline constexpr Symbol kVoiceSpeakerDialogEvent = SoundMessageKind::Make("Voice Speaker - Dialog Event");
// Written "3D" with a capital here, but "3d" in the emitter's and the sound data's texts. The
// exact text makes the key, so copy it from its constant instead of retyping it from memory.
inline constexpr Symbol kVoiceSpeaker3dDialogEvent = SoundMessageKind::Make("Voice Speaker - 3D Dialog Event");
inline constexpr Symbol kVoiceSpeakerSoundBanks = SoundMessageKind::Make("Voice Speaker - Sound Banks");
// "module_soundsnapshot.prop"
inline constexpr Symbol kSnapshotEvent = SoundMessageKind::Make("Sound Snapshot - Snapshot Event");
// The module's name at the front keeps equal settings apart: this intensity and "Sound Reverb -
// Intensity" are two keys, and code that looks up one does not find the other.
inline constexpr Symbol kSnapshotIntensity = SoundMessageKind::Make("Sound Snapshot - Intensity");
// The snapshot's switch is worded "Active", whereas the emitter, the ambience and the music each
// have a "Play" key.
inline constexpr Symbol kSnapshotActive = SoundMessageKind::Make("Sound Snapshot - Active");
// "module_soundevent_emitter.prop"
inline constexpr Symbol kEmitterEventName = SoundMessageKind::Make("Sound Event Emitter - Event Name");
// "(Legacy)" is part of the text and so of the key; dropping it would look up a different
// property. "File Name" is two words here, while the ambience and music texts have "Filename".
inline constexpr Symbol kEmitterWavFileName = SoundMessageKind::Make("Sound Event Emitter - Wav File Name (Legacy)");
inline constexpr Symbol kEmitterPlayIn3d = SoundMessageKind::Make("Sound Event Emitter - Play in 3d (Legacy)");
inline constexpr Symbol kEmitterStream = SoundMessageKind::Make("Sound Event Emitter - Stream (Legacy)");
inline constexpr Symbol kEmitterMinDistance = SoundMessageKind::Make("Sound Event Emitter - Min Distance (Legacy)");
inline constexpr Symbol kEmitterMaxDistance = SoundMessageKind::Make("Sound Event Emitter - Max Distance (Legacy)");
inline constexpr Symbol kEmitterVolume = SoundMessageKind::Make("Sound Event Emitter - Volume");
// The emitter and the music have a looping key of their own; the ambience group has none, so code
// shared by the three cannot count on one.
inline constexpr Symbol kEmitterEventIsLooping = SoundMessageKind::Make("Sound Event Emitter - Event is Looping");
inline constexpr Symbol kEmitterPlay = SoundMessageKind::Make("Sound Event Emitter - Play");
inline constexpr Symbol kEmitterShow3dSpheres = SoundMessageKind::Make("Sound Event Emitter - Show 3d Spheres");
// "module_sound_ambience_interface.prop"
inline constexpr Symbol kAmbienceDefinition = SoundMessageKind::Make("Sound Ambience - Definition");
// Same wording as the music's wav key after the module's name, but not the emitter's, so the
// emitter's text cannot be built from this one by swapping the front part.
inline constexpr Symbol kAmbienceWavFilename = SoundMessageKind::Make("Sound Ambience - Wav Filename (Legacy)");
inline constexpr Symbol kAmbienceVolume = SoundMessageKind::Make("Sound Ambience - Volume");
inline constexpr Symbol kAmbiencePlay = SoundMessageKind::Make("Sound Ambience - Play");
// "module_sound_music_interface.prop"
inline constexpr Symbol kMusicEventName = SoundMessageKind::Make("Sound Music - Event Name");
inline constexpr Symbol kMusicWavFilename = SoundMessageKind::Make("Sound Music - Wav Filename (Legacy)");
inline constexpr Symbol kMusicVolume = SoundMessageKind::Make("Sound Music - Volume");
inline constexpr Symbol kMusicPlay = SoundMessageKind::Make("Sound Music - Play");
inline constexpr Symbol kMusicEventIsLooping = SoundMessageKind::Make("Sound Music - Event is Looping");
// The text gives no unit, unlike the sound data keys that end in "dB" or "Cents"; check the reader
// of the value before setting a number.
inline constexpr Symbol kMusicFadeTime = SoundMessageKind::Make("Sound Music - Fade Time");
// The text is a negative, and the constant's name keeps that sense: a set flag asks for no drift.
// Code that wants "may drift" has to invert it.
inline constexpr Symbol kMusicNoDrift = SoundMessageKind::Make("Sound Music - Don't Drift Across Scene Loads");
// "module_sound_reverb_interface.prop"
inline constexpr Symbol kReverbSnapshot = SoundMessageKind::Make("Sound Reverb - Snapshot");
inline constexpr Symbol kReverbIntensity = SoundMessageKind::Make("Sound Reverb - Intensity");
// "module_sound_listener_interface.prop"
inline constexpr Symbol kListenerAgent = SoundMessageKind::Make("Sound Listener - Listener Agent");
inline constexpr Symbol kListenerPlayerOrigin = SoundMessageKind::Make("Sound Listener - Player Origin");
inline constexpr Symbol kListenerMaxMoveBeforeLerp =
    SoundMessageKind::Make("Sound Listener - Max Move Distance Before Lerp");

// --- A sound file's own property set (defaults in "module_sound_data.prop") -------------------------
inline constexpr Symbol kDataVolumeDb = SoundMessageKind::Make("Sound Data: Volume dB");
inline constexpr Symbol kDataPlayAsStream = SoundMessageKind::Make("Sound Data: Play as Stream");
// In decibels, so the scale is logarithmic: 0 leaves the amplitude as it is and -20 is a tenth of
// it. A linear factor such as 0.5 must be converted before it is stored under this key.
inline constexpr Symbol kDataReverbWetMixDb = SoundMessageKind::Make("Sound Data: Reverb Wet Mix dB");
// A cent is a hundredth of a semitone, so 1200 is one octave, a frequency ratio of 2, and 0 is no
// change.
inline constexpr Symbol kDataPitchCents = SoundMessageKind::Make("Sound Data: Pitch Cents");
inline constexpr Symbol kDataBusOverride = SoundMessageKind::Make("Sound Data: Bus Override");
inline constexpr Symbol kDataPlayIn3dOnChoreAgent = SoundMessageKind::Make("Sound Data: Play in 3d On Chore Agent");
// The switch and the cutoff are separate properties, so a property set can carry a cutoff for a
// filter that is turned off; read both.
inline constexpr Symbol kDataEnableLowPass = SoundMessageKind::Make("Sound Data: Enable Low Pass Filter");
inline constexpr Symbol kDataEnableHighPass = SoundMessageKind::Make("Sound Data: Enable High Pass Filter");
// Not the same key as the track "Low Pass Filter Cutoff" further down: this one has the "Sound
// Data: " front part and the extra last word. One is a stored setting, the other an animated
// value.
inline constexpr Symbol kDataLowPassCutoff = SoundMessageKind::Make("Sound Data: Low Pass Filter Cutoff Frequence");
inline constexpr Symbol kDataHighPassCutoff = SoundMessageKind::Make("Sound Data: High Pass Filter Cutoff Frequence");
inline constexpr Symbol kDataSnapshotOverride = SoundMessageKind::Make("Sound Data: Snapshot Override");

// --- The 3D module's distances, also read from a sound file's property set -------------------------
inline constexpr Symbol kSound3dMinDistance = SoundMessageKind::Make("Sound3d: Min distance");
// The second word is in lower case and there is no "(Legacy)", unlike the emitter's distance keys,
// so the two pairs are different properties.
inline constexpr Symbol kSound3dMaxDistance = SoundMessageKind::Make("Sound3d: Max distance");

// --- Channel parameter tracks: animated values of a chore that drive a channel ---------------------
// In the order of a channel holder's ten parameter slots.
inline constexpr Symbol kTrackVolume = SoundMessageKind::Make("volume");
// A track of its own beside "volume", with its own slot, so a chore can animate both without one
// replacing the other.
inline constexpr Symbol kTrackLangResVolume = SoundMessageKind::Make("LangRes Volume");
inline constexpr Symbol kTrackPan = SoundMessageKind::Make("pan");
inline constexpr Symbol kTrackSurroundDirection = SoundMessageKind::Make("Surround Direction");
inline constexpr Symbol kTrackSurroundExtent = SoundMessageKind::Make("Surround Extent");
inline constexpr Symbol kTrackLfeSend = SoundMessageKind::Make("LFE Send");
// Track texts carry no module name in front, and their capitals vary ("pitch", but "Surround
// Extent"). They have to match the names of the animated values as they stand.
inline constexpr Symbol kTrackPitch = SoundMessageKind::Make("pitch");
inline constexpr Symbol kTrackReverbWetLevel = SoundMessageKind::Make("Reverb Wet Level");
inline constexpr Symbol kTrackLowPassCutoff = SoundMessageKind::Make("Low Pass Filter Cutoff");
inline constexpr Symbol kTrackHighPassCutoff = SoundMessageKind::Make("High Pass Filter Cutoff");

// The tables, in the orders above.
inline constexpr Entry kModuleKeys[] = {
    {kVoiceSpeakerDialogEvent, "Voice Speaker - Dialog Event"},
    {kVoiceSpeaker3dDialogEvent, "Voice Speaker - 3D Dialog Event"},
    {kVoiceSpeakerSoundBanks, "Voice Speaker - Sound Banks"},
    {kSnapshotEvent, "Sound Snapshot - Snapshot Event"},
    {kSnapshotIntensity, "Sound Snapshot - Intensity"},
    {kSnapshotActive, "Sound Snapshot - Active"},
    {kEmitterEventName, "Sound Event Emitter - Event Name"},
    {kEmitterWavFileName, "Sound Event Emitter - Wav File Name (Legacy)"},
    {kEmitterPlayIn3d, "Sound Event Emitter - Play in 3d (Legacy)"},
    {kEmitterStream, "Sound Event Emitter - Stream (Legacy)"},
    {kEmitterMinDistance, "Sound Event Emitter - Min Distance (Legacy)"},
    {kEmitterMaxDistance, "Sound Event Emitter - Max Distance (Legacy)"},
    {kEmitterVolume, "Sound Event Emitter - Volume"},
    {kEmitterEventIsLooping, "Sound Event Emitter - Event is Looping"},
    {kEmitterPlay, "Sound Event Emitter - Play"},
    {kEmitterShow3dSpheres, "Sound Event Emitter - Show 3d Spheres"},
    {kAmbienceDefinition, "Sound Ambience - Definition"},
    {kAmbienceWavFilename, "Sound Ambience - Wav Filename (Legacy)"},
    {kAmbienceVolume, "Sound Ambience - Volume"},
    {kAmbiencePlay, "Sound Ambience - Play"},
    {kMusicEventName, "Sound Music - Event Name"},
    {kMusicWavFilename, "Sound Music - Wav Filename (Legacy)"},
    {kMusicVolume, "Sound Music - Volume"},
    {kMusicPlay, "Sound Music - Play"},
    {kMusicEventIsLooping, "Sound Music - Event is Looping"},
    {kMusicFadeTime, "Sound Music - Fade Time"},
    {kMusicNoDrift, "Sound Music - Don't Drift Across Scene Loads"},
    {kReverbSnapshot, "Sound Reverb - Snapshot"},
    {kReverbIntensity, "Sound Reverb - Intensity"},
    {kListenerAgent, "Sound Listener - Listener Agent"},
    {kListenerPlayerOrigin, "Sound Listener - Player Origin"},
    {kListenerMaxMoveBeforeLerp, "Sound Listener - Max Move Distance Before Lerp"},
};
// The array's length comes from its rows, so a new key needs its constant and a row here, but no
// count to update. Walk it with a range loop or std::size instead of a fixed number.
inline constexpr Entry kSoundDataKeys[] = {
    {kDataVolumeDb, "Sound Data: Volume dB"},
    {kDataPlayAsStream, "Sound Data: Play as Stream"},
    {kDataReverbWetMixDb, "Sound Data: Reverb Wet Mix dB"},
    {kDataPitchCents, "Sound Data: Pitch Cents"},
    {kDataBusOverride, "Sound Data: Bus Override"},
    {kDataPlayIn3dOnChoreAgent, "Sound Data: Play in 3d On Chore Agent"},
    {kDataEnableLowPass, "Sound Data: Enable Low Pass Filter"},
    {kDataEnableHighPass, "Sound Data: Enable High Pass Filter"},
    {kDataLowPassCutoff, "Sound Data: Low Pass Filter Cutoff Frequence"},
    {kDataHighPassCutoff, "Sound Data: High Pass Filter Cutoff Frequence"},
    {kDataSnapshotOverride, "Sound Data: Snapshot Override"},
};
// Row order carries meaning here: the index is the slot number, counted from 0, so "volume" is 0,
// "pitch" is 6 and "High Pass Filter Cutoff" is 9. A row put in the middle would shift every later
// one away from its slot.
inline constexpr Entry kTrackNames[] = {
    {kTrackVolume, "volume"},
    {kTrackLangResVolume, "LangRes Volume"},
    {kTrackPan, "pan"},
    {kTrackSurroundDirection, "Surround Direction"},
    {kTrackSurroundExtent, "Surround Extent"},
    {kTrackLfeSend, "LFE Send"},
    {kTrackPitch, "pitch"},
    {kTrackReverbWetLevel, "Reverb Wet Level"},
    {kTrackLowPassCutoff, "Low Pass Filter Cutoff"},
    {kTrackHighPassCutoff, "High Pass Filter Cutoff"},
};

}  // namespace SoundKeys
