// SoundDescription: reads the small text description of a game's sound banks
// into a plain model, which SoundBankBuild turns into bank files
// (Sound/BankFile.h); for the soundbuild tool and for tests that need banks.
//
// One statement per line, "key: value" ('#' starts a comment, blank lines are
// skipped; words are separated by blanks, and a word in double quotes may
// hold blanks: parameter: "Stop Trigger" 0 1 0 ends). Sounds are made by the tool itself;
// banks hold buses, events, snapshots and dialog lines:
//
//   sound: <name> <wav|ogg> <shape> <seconds> [options]
//                        a synthesised sound. Shapes: "tone <hz>", "sweep <hz> <hz>",
//                        "noise", "silence". Options: "amp <0..1>" (peak, default 0.5),
//                        "attack <s>", "release <s>" (linear ramps, default 0.005 each),
//                        "rate <hz>" (8000..96000, default 48000), "stereo",
//                        "seed <n>" (noise), "loop <start s> <end s>" (a WAV loop)
//   sound: <name> <wav|ogg> file <file>
//                        a sound read from a 16-bit PCM WAV file in the output folder
//                        (written there by another tool, e.g. a line's voice); its rate,
//                        channels and length are the file's (SoundSynth::LoadFiles)
//   bank: <name>         starts a bank, written as "<name>.bank". The first bank is the
//                        master bank: it holds the master bus "bus:/" and the buses, and the
//                        tool also writes "<name>.strings.bank", the paths of every object
//                        of every bank by GUID
//   bus: /<path> [volume <dB>] [reverb <dB>] [lowpass <Hz>] [highpass <Hz>]
//                        a bus of the master bank under its parent (e.g. /Music, /SFX/Steps;
//                        the parent must come first), with the settings the engine's bus tree
//                        ("master.audiobus") gives it when it plays without Studio buses
//   asset: <name> /<bus> a sound asset (file name) that plays on the bus in that tree
//   event: /<path>       an event of the current bank; then, for it:
//     plays: <sound>     its sound (default none: a silent event)
//     length: <ms>       its length (default the sound's length)
//     oneshot: yes|no    default yes; a looping event ("no") repeats its sound
//     3d: yes|no         default no
//     output: /<bus>     the bus it plays on (default the master bus)
//     fade: <ms>         the fade-out of a soft stop (default 0)
//     cue: <ms>          a sustain point released by the event's cue
//     distance: <min> <max>   3D distances (default 1 20)
//     programmer: yes    the event asks its creator for the sound to play
//     parameter: <name> <min> <max> <default> [ends] [type <n>]
//                        "ends": setting it to its maximum stops the event softly
//     property: <name> <int|bool|float|string> <value...>
//   snapshot: /<path>    a snapshot of the current bank ("Intensity" 0..100 is added); then:
//     level: /<bus path> <factor>   the bus's level factor at full intensity
//     fade: <ms>
//   line: <name> <sound> a dialog line of the current bank (one sub-sound per line)
//   ambience: <name>     an ambience, written as "<name>.ambience" (it may come before the
//                        first bank); then, for it, one statement per event it plays:
//     context: /<event path> [chance <percent>] [play <min s> <max s>] [silent <min s> <max s>]
//                          [volume <min dB> <max dB>] [fade <min s> <max s>]
//                        an event of the banks, drawn with that chance (default 100); the
//                        next draw comes after a play time (or, when it did not play, a
//                        silent time) drawn from its range (defaults 10 15 for both); each
//                        play's volume and re-level fade are drawn from theirs (default 0 0)
//
// Beside the banks the tool writes, with the engine's serialiser,
// "master.audiobus" (the bus tree: the master bus with one child per bus,
// named by its last path step, and the asset map) and, for each bank with
// dialog lines, "<bank>.bankwavemap" (each line's name -> its length and
// its name as the sound's file name), and each ambience's "<name>.ambience".
//
// GUIDs are made from the object's full path ("event:/...", "snapshot:/...",
// "bus:/..."), so a description gives the same bytes every time. A bad
// statement is refused with its line number ("line N: why").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SoundDescription {

enum class Shape { Tone, Sweep, Noise, Silence, File };

struct Sound {
  int32_t mLine = 0;
  std::string mName;
  bool mVorbis = false;
  Shape mShape = Shape::Tone;
  double mFrequency = 440.0;
  double mFrequency2 = 440.0;
  double mSeconds = 0.0;
  double mAmplitude = 0.5;
  double mAttack = 0.005;
  double mRelease = 0.005;
  int32_t mRate = 48000;
  bool mStereo = false;
  uint32_t mSeed = 1;
  double mLoopStart = -1.0;                        // seconds; -1: no loop
  double mLoopEnd = -1.0;
  std::string mFile;                               // Shape::File: the WAV file's name
  std::vector<int16_t> mFileSamples;               // Shape::File: its samples, interleaved, once loaded
};

struct Parameter {
  std::string mName;
  int32_t mType = 0;
  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  float mDefault = 0.0f;
  bool mEnds = false;
};

struct Property {
  std::string mName;
  std::string mType;                               // int, bool, float, string
  std::string mValue;
};

struct Level {
  std::string mBus;                                // "/Music"
  float mLevel = 1.0f;
};

struct Event {
  int32_t mLine = 0;
  std::string mPath;                               // "/sfx/beep", without the kind prefix
  bool mSnapshot = false;
  std::string mSound;                              // empty: none
  int64_t mLengthMs = -1;                          // -1: the sound's length
  bool mOneshot = true;
  bool m3D = false;
  std::string mBus = "/";
  uint32_t mFadeMs = 0;
  int32_t mSustainMs = -1;
  float mMinDistance = 1.0f;
  float mMaxDistance = 20.0f;
  bool mProgrammer = false;
  std::vector<Parameter> mParameters;
  std::vector<Property> mProperties;
  std::vector<Level> mLevels;
};

struct Line {
  std::string mName;
  std::string mSound;
};

struct Bank {
  std::string mName;                               // "Master Bank"
  std::vector<std::string> mBuses;                 // "/SFX", in order
  std::vector<Event> mEvents;                      // events and snapshots in order
  std::vector<Line> mLines;
};

// A bus's settings in the engine's bus tree.
struct BusSettings {
  std::string mPath;                               // "/Music"
  float mVolumedB = 0.0f;
  float mReverbdB = 0.0f;
  bool mLowPass = false;
  float mLowPassHz = 22000.0f;
  bool mHighPass = false;
  float mHighPassHz = 0.0f;
};

struct Asset {
  std::string mName;                               // a sound file's name
  std::string mBus;                                // "/SFX"
};

// One event of an ambience, with its draws (the engine's
// SoundAmbience::EventContext).
struct AmbienceEvent {
  std::string mPath;                               // "/ambience/wind", an event of the banks
  float mChance = 100.0f;                          // percent
  float mPlay[2] = {10.0f, 15.0f};                 // seconds to the next draw after a play
  float mSilent[2] = {10.0f, 15.0f};               // seconds to the next draw after none
  float mVolumedB[2] = {0.0f, 0.0f};
  float mFade[2] = {0.0f, 0.0f};                   // seconds
};

struct Ambience {
  std::string mName;                               // written as "<name>.ambience"
  std::vector<AmbienceEvent> mEvents;
};

struct Description {
  std::vector<Sound> mSounds;
  std::vector<Bank> mBanks;
  std::vector<BusSettings> mBusSettings;           // the master bank's buses, in order
  std::vector<Asset> mAssets;
  std::vector<Ambience> mAmbiences;
};

// Fills an empty model from the description text; false with "line N: why".
bool Parse(const std::string& text, Description& out, std::string& error);

}  // namespace SoundDescription
