// StudioLibrary: the Studio half of the sound library: a Studio system over
// a low-level system (SoundLibrary.h), the banks it loads (our own bank
// format, BankFile.h), their buses, event descriptions and snapshots, and
// event instances with their parameters and cues.
//
// What it models:
// - Banks load whole and at once through the low-level system's installed
//   file hooks (the names are handed on as given, e.g. "%llx/%llx"); without
//   hooks they are read from disk. A bank's buses, events and snapshots live
//   while it is loaded; unloading it stops and frees its instances.
// - Each bus is a channel group under its parent bus ("bus:/" under the
//   low-level master group): its fader, mute and pause are the group's.
// - An event instance is a channel group under its event's bus; its sound
//   (the event's blob, or the sound its creator hands over for a programmer
//   sound) plays as a low-level channel in that group. The timeline runs on
//   the low-level system's virtual clock: Studio update advances it by the
//   clock's step. A one-shot stops at its length; a looping event wraps; a
//   cue releases a sustain point; a soft stop fades over the event's fade
//   time, then reports stopped; a parameter marked "ends" stops the event
//   softly when it reaches its maximum.
// - A playing snapshot scales the levels of its buses: a bus with level L
//   gets 1 + (L - 1) x t, t being the snapshot's "Intensity" within its range
//   (and, while it fades out, the remaining share of its fade).
// - Paths are known only through a loaded strings bank (lookupPath).
//
// Objects are handles (SoundCore.h): a released or unloaded object's handle
// answers FMOD_ERR_INVALID_HANDLE and leaves neutral outputs. Calls take the
// library's lock and are journalled as "Studio::<Class>::<method>"; failures
// can be injected under the same names (SoundLibraryControl.h). Callbacks
// (the event callback) run inside Studio calls, on the caller's thread, and
// may call back into the library. Failures are returned, never thrown.
#pragma once

#include <cstdint>

#include "Sound/SoundLibrary.h"

// ---------------------------------------------------------------------------
// Records and numbers

// A 16-byte object id: one 32-bit word, two 16-bit words, eight bytes.
struct FMOD_GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

struct FMOD_3D_ATTRIBUTES {
  FMOD_VECTOR position;
  FMOD_VECTOR velocity;
  FMOD_VECTOR forward;
  FMOD_VECTOR up;
};

typedef uint32_t FMOD_STUDIO_INITFLAGS;
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_NORMAL = 0x0;

typedef uint32_t FMOD_STUDIO_LOAD_BANK_FLAGS;
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_NORMAL = 0x0;

enum FMOD_STUDIO_LOADING_STATE : int32_t {
  FMOD_STUDIO_LOADING_STATE_UNLOADED = 0,
  FMOD_STUDIO_LOADING_STATE_LOADING = 1,
  FMOD_STUDIO_LOADING_STATE_LOADED = 2,
  FMOD_STUDIO_LOADING_STATE_ERROR = 3,
};

// Playing is every state but 2.
enum FMOD_STUDIO_PLAYBACK_STATE : int32_t {
  FMOD_STUDIO_PLAYBACK_PLAYING = 0,
  FMOD_STUDIO_PLAYBACK_SUSTAINING = 1,   // held at a sustain point until a cue
  FMOD_STUDIO_PLAYBACK_STOPPED = 2,
  FMOD_STUDIO_PLAYBACK_STARTING = 3,
  FMOD_STUDIO_PLAYBACK_STOPPING = 4,     // fading out after a soft stop
};

enum FMOD_STUDIO_STOP_MODE : int32_t {
  FMOD_STUDIO_STOP_ALLOWFADEOUT = 0,
  FMOD_STUDIO_STOP_IMMEDIATE = 1,
};

enum FMOD_STUDIO_PARAMETER_TYPE : int32_t {
  FMOD_STUDIO_PARAMETER_GAME_CONTROLLED = 0,
};

struct FMOD_STUDIO_PARAMETER_DESCRIPTION {
  const char* name;                      // lives as long as its event description
  int32_t index;
  float minimum;
  float maximum;
  float defaultvalue;
  FMOD_STUDIO_PARAMETER_TYPE type;
};

enum FMOD_STUDIO_USER_PROPERTY_TYPE : int32_t {
  FMOD_STUDIO_USER_PROPERTY_TYPE_INTEGER = 0,
  FMOD_STUDIO_USER_PROPERTY_TYPE_BOOLEAN = 1,
  FMOD_STUDIO_USER_PROPERTY_TYPE_FLOAT = 2,
  FMOD_STUDIO_USER_PROPERTY_TYPE_STRING = 3,
};

struct FMOD_STUDIO_USER_PROPERTY {
  const char* name;                      // lives as long as its event description
  FMOD_STUDIO_USER_PROPERTY_TYPE type;
  union {
    int32_t intvalue;
    bool boolvalue;
    float floatvalue;
    const char* stringvalue;
  };
};

// Where a dialog line's sound is: open it with System::createSound(name_or_data,
// mode, &exinfo) and take sub-sound subsoundindex (the bank is a container).
struct FMOD_STUDIO_SOUND_INFO {
  const char* name_or_data;              // the bank's file name, as it was loaded (lives while it is)
  FMOD_MODE mode;
  FMOD_CREATESOUNDEXINFO exinfo;
  int32_t subsoundindex;
};

// Event callback types (ordinals); setCallback's mask has bit (1 << type) per type.
enum FMOD_STUDIO_EVENT_CALLBACK_TYPE : int32_t {
  FMOD_STUDIO_EVENT_CALLBACK_STARTED = 0,
  FMOD_STUDIO_EVENT_CALLBACK_STOPPED = 1,
  FMOD_STUDIO_EVENT_CALLBACK_CREATE_PROGRAMMER_SOUND = 2,   // parameters: FMOD_STUDIO_PROGRAMMER_SOUND_PROPERTIES
  FMOD_STUDIO_EVENT_CALLBACK_DESTROY_PROGRAMMER_SOUND = 3,  // the same record, with the sound given
};
typedef uint32_t FMOD_STUDIO_EVENT_CALLBACK_MASK;
constexpr FMOD_STUDIO_EVENT_CALLBACK_MASK FMOD_STUDIO_EVENT_CALLBACK_ALL = 0xFFFFFFFF;

struct FMOD_STUDIO_PROGRAMMER_SOUND_PROPERTIES {
  const char* name;                      // the event's path
  FMOD::Sound* sound;                    // set by the callback (type 2)
  int32_t subsoundIndex;                 // -1: play the sound itself
};

namespace FMOD {
namespace Studio {
class System;
class Bank;
class Bus;
class EventDescription;
class EventInstance;
class ParameterInstance;
class CueInstance;
}  // namespace Studio
}  // namespace FMOD

typedef FMOD_RESULT (*FMOD_STUDIO_EVENT_CALLBACK)(FMOD_STUDIO_EVENT_CALLBACK_TYPE type,
                                                  FMOD::Studio::EventInstance* event, void* parameters);

// ---------------------------------------------------------------------------
// Classes

namespace FMOD {
namespace Studio {

class System {
 public:
  // Makes a Studio system and its low-level system (neither initialised).
  static FMOD_RESULT create(System** system, uint32_t headerversion);

  FMOD_RESULT getLowLevelSystem(FMOD::System** system);
  FMOD_RESULT initialize(int32_t maxchannels, FMOD_STUDIO_INITFLAGS studioflags, FMOD_INITFLAGS flags,
                         void* extradriverdata);                              // initialises the low-level system too
  FMOD_RESULT release();                                                     // unloads every bank, frees both systems
  FMOD_RESULT update();                                                      // low-level update, then the timelines
  FMOD_RESULT flushCommands();                                               // nothing is deferred: answers at once

  FMOD_RESULT loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank);
  FMOD_RESULT getBankCount(int32_t* count);
  FMOD_RESULT getBankList(Bank** array, int32_t capacity, int32_t* count);   // in load order

  FMOD_RESULT getEventByID(const FMOD_GUID* id, EventDescription** event);   // events and snapshots
  FMOD_RESULT getBusByID(const FMOD_GUID* id, Bus** bus);
  // The path of an id from a loaded strings bank; retrieved counts the
  // terminating zero. A null path (size 0) asks the length only.
  FMOD_RESULT lookupPath(const FMOD_GUID* id, char* path, int32_t size, int32_t* retrieved);
  FMOD_RESULT getSoundInfo(const char* key, FMOD_STUDIO_SOUND_INFO* info);   // a dialog line of a loaded bank
  FMOD_RESULT setListenerAttributes(int32_t listener, const FMOD_3D_ATTRIBUTES* attributes);  // listener 0 only
};

class Bank {
 public:
  bool isValid();
  FMOD_RESULT getLoadingState(FMOD_STUDIO_LOADING_STATE* state);
  FMOD_RESULT unload();
  FMOD_RESULT getEventCount(int32_t* count);                                 // events and snapshots
  FMOD_RESULT getEventList(EventDescription** array, int32_t capacity, int32_t* count);
  FMOD_RESULT getBusCount(int32_t* count);
  FMOD_RESULT getBusList(Bus** array, int32_t capacity, int32_t* count);
};

class Bus {
 public:
  bool isValid();
  FMOD_RESULT getID(FMOD_GUID* id);
  FMOD_RESULT setFaderLevel(float level);                                    // linear
  FMOD_RESULT getFaderLevel(float* level);
  FMOD_RESULT setMute(bool mute);
  FMOD_RESULT getMute(bool* mute);
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused);
  FMOD_RESULT getChannelGroup(FMOD::ChannelGroup** group);
  FMOD_RESULT lockChannelGroup();                                            // the group lives while the bank does;
  FMOD_RESULT unlockChannelGroup();                                          // locks are counted only
};

class EventDescription {
 public:
  bool isValid();
  FMOD_RESULT getID(FMOD_GUID* id);
  FMOD_RESULT createInstance(EventInstance** instance);
  FMOD_RESULT getLength(int32_t* length);                                    // ms
  FMOD_RESULT is3D(bool* is3d);
  FMOD_RESULT isOneshot(bool* oneshot);
  FMOD_RESULT getUserProperty(const char* name, FMOD_STUDIO_USER_PROPERTY* property);
  FMOD_RESULT getParameterCount(int32_t* count);
  FMOD_RESULT getParameterByIndex(int32_t index, FMOD_STUDIO_PARAMETER_DESCRIPTION* parameter);
  FMOD_RESULT loadSampleData();                                              // opens the event's sound (counted)
  FMOD_RESULT unloadSampleData();                                            // frees it when no instance plays it
};

class EventInstance {
 public:
  bool isValid();
  FMOD_RESULT start();                                                       // from the timeline position
  FMOD_RESULT stop(FMOD_STUDIO_STOP_MODE mode);
  FMOD_RESULT release();                                                     // freed once stopped
  FMOD_RESULT getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state);
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused);
  FMOD_RESULT setVolume(float volume);                                       // linear
  FMOD_RESULT getVolume(float* volume);
  FMOD_RESULT set3DAttributes(const FMOD_3D_ATTRIBUTES* attributes);         // the position is used
  FMOD_RESULT getTimelinePosition(int32_t* position);                        // ms
  FMOD_RESULT setTimelinePosition(int32_t position);
  FMOD_RESULT getParameter(const char* name, ParameterInstance** parameter);
  FMOD_RESULT getParameterCount(int32_t* count);
  FMOD_RESULT getParameterByIndex(int32_t index, ParameterInstance** parameter);
  FMOD_RESULT getCueByIndex(int32_t index, CueInstance** cue);
  FMOD_RESULT getChannelGroup(FMOD::ChannelGroup** group);
  FMOD_RESULT setUserData(void* userdata);
  FMOD_RESULT getUserData(void** userdata);
  FMOD_RESULT setCallback(FMOD_STUDIO_EVENT_CALLBACK callback,
                          FMOD_STUDIO_EVENT_CALLBACK_MASK callbackmask = FMOD_STUDIO_EVENT_CALLBACK_ALL);
};

class ParameterInstance {
 public:
  bool isValid();
  FMOD_RESULT getDescription(FMOD_STUDIO_PARAMETER_DESCRIPTION* description);
  FMOD_RESULT setValue(float value);                                         // clamped to its range
  FMOD_RESULT getValue(float* value);
};

class CueInstance {
 public:
  bool isValid();
  FMOD_RESULT trigger();                                                     // releases the sustain point
};

}  // namespace Studio
}  // namespace FMOD
