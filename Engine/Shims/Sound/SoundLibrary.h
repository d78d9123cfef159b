// SoundLibrary: the low-level half of the sound library the audio thread
// plays through: the system, sounds, channels, channel groups and DSP
// effects, the memory and file hooks the engine installs, and the numbers
// and results the sound code relies on. The Studio half (banks, events,
// buses) sits over it in StudioLibrary.h; the signal path (mixer, decoders,
// output) sits under it in Mixer.h.
//
// Objects are handed out as pointers that are really handles: a registry
// slot index and a generation. A call through a released (stale) handle or a
// handle the registry never gave answers FMOD_ERR_INVALID_HANDLE and leaves
// neutral outputs (0, false, null). A null handle answers the same, but a
// member call through a null pointer is still a fault to the compiler's
// sanitizers: check for null before calling.
//
// Threads: every call takes the library's one (recursive) lock, so calls may
// come from any thread; the engine makes them on its audio thread. The
// library's own file thread calls the file callbacks, and the non-blocking
// open callback runs there, or inside System::update in the deterministic
// mode (SoundLibraryControl.h). The output device's thread only mixes.
//
// Time: positions move on a virtual clock that System::update advances by
// the real time since the previous update, or that tests step
// (SoundLibraryControl.h): a channel's position advances by dt x pitch x the
// sound's rate, wraps at its loop end while it loops, fires sync-point
// callbacks as it crosses them, and the channel stops at the sound's end.
//
// Failures are returned as FMOD_RESULT, never thrown.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Results

enum FMOD_RESULT : int32_t {
  FMOD_OK = 0,
  FMOD_ERR_BADCOMMAND = 1,        // the call does not apply to this object or state
  FMOD_ERR_FORMAT = 4,            // the data is not a sound this library reads
  FMOD_ERR_FILE_BAD = 13,         // a file read failed
  FMOD_ERR_FILE_EOF = 16,         // a file read came back short (end of file)
  FMOD_ERR_FILE_NOTFOUND = 18,    // the file could not be opened
  FMOD_ERR_INITIALIZED = 28,      // the system is already initialised
  FMOD_ERR_INTERNAL = 29,         // the library failed inside
  FMOD_ERR_INVALID_HANDLE = 30,   // a null, stale or foreign handle
  FMOD_ERR_INVALID_PARAM = 31,    // an argument out of range or a null out pointer
  FMOD_ERR_MEMORY = 38,           // an allocation through the memory hooks failed
  FMOD_ERR_NOTREADY = 46,         // not ready yet: call again later
  FMOD_ERR_OUTPUT_INIT = 60,      // the output could not be opened
  FMOD_ERR_SUBSOUNDS = 61,        // no such sub-sound
  FMOD_ERR_UNINITIALIZED = 63,    // the system is not initialised
  FMOD_ERR_UNSUPPORTED = 66,      // a feature this library does not have
};

// ---------------------------------------------------------------------------
// Modes of sounds and channels (bit flags)

typedef uint32_t FMOD_MODE;
constexpr FMOD_MODE FMOD_DEFAULT = 0x00000000;                   // loop off, 2D, decoded sample
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x00000001;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x00000002;
constexpr FMOD_MODE FMOD_2D = 0x00000008;
constexpr FMOD_MODE FMOD_3D = 0x00000010;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x00000080;              // decode while playing
constexpr FMOD_MODE FMOD_CREATESAMPLE = 0x00000100;              // decode whole at open
constexpr FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x00000200;    // keep compressed, decode while playing
constexpr FMOD_MODE FMOD_OPENMEMORY = 0x00000800;                // the name is a pointer to the file bytes
constexpr FMOD_MODE FMOD_OPENONLY = 0x00002000;                  // read the header only
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x00010000;               // open on the file thread
constexpr FMOD_MODE FMOD_3D_LINEARSQUAREROLLOFF = 0x00400000;    // 3D gain (1 - d)^2 over min..max
constexpr FMOD_MODE FMOD_IGNORETAGS = 0x02000000;
constexpr FMOD_MODE FMOD_LOWMEM = 0x08000000;

// ---------------------------------------------------------------------------
// Enumerations

enum FMOD_TIMEUNIT : uint32_t {
  FMOD_TIMEUNIT_MS = 1,        // milliseconds
  FMOD_TIMEUNIT_PCM = 2,       // sample frames
};

enum FMOD_OPENSTATE : int32_t {
  FMOD_OPENSTATE_READY = 0,
  FMOD_OPENSTATE_LOADING = 1,
  FMOD_OPENSTATE_ERROR = 2,
  FMOD_OPENSTATE_CONNECTING = 3,
  FMOD_OPENSTATE_BUFFERING = 4,
  FMOD_OPENSTATE_SEEKING = 5,
};

enum FMOD_DSP_TYPE : int32_t {
  FMOD_DSP_TYPE_UNKNOWN = 0,
  FMOD_DSP_TYPE_LOWPASS = 20,   // parameter 0: cut-off in Hz
  FMOD_DSP_TYPE_HIGHPASS = 26,  // parameter 0: cut-off in Hz
  FMOD_DSP_TYPE_PAN = 27,       // parameters 2 surround direction, 3 extent, 5 LFE send; int 6 mode
};

// What a file holds; the library finds it from the bytes, the suggestion is only recorded.
enum FMOD_SOUND_TYPE : int32_t {
  FMOD_SOUND_TYPE_UNKNOWN = 0,
  FMOD_SOUND_TYPE_CONTAINER = 6,   // a container of sub-sounds (see FMOD_CONTAINER_READ_CALLBACK)
  FMOD_SOUND_TYPE_OGGVORBIS = 14,
  FMOD_SOUND_TYPE_WAV = 20,
};

enum FMOD_SOUND_FORMAT : int32_t {
  FMOD_SOUND_FORMAT_NONE = 0,
  FMOD_SOUND_FORMAT_PCM8 = 1,
  FMOD_SOUND_FORMAT_PCM16 = 2,
  FMOD_SOUND_FORMAT_PCM24 = 3,
  FMOD_SOUND_FORMAT_PCM32 = 4,
  FMOD_SOUND_FORMAT_PCMFLOAT = 5,
  FMOD_SOUND_FORMAT_VORBIS = 6,
};

enum FMOD_SPEAKERMODE : int32_t {
  FMOD_SPEAKERMODE_DEFAULT = 0,
  FMOD_SPEAKERMODE_MONO = 2,
  FMOD_SPEAKERMODE_STEREO = 3,
};

typedef uint32_t FMOD_INITFLAGS;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0x0;
constexpr FMOD_INITFLAGS FMOD_INIT_3D_RIGHTHANDED = 0x4;

typedef uint32_t FMOD_MEMORY_TYPE;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_NORMAL = 0x0;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_FILE = 0x1;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_DECODE = 0x2;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_SAMPLEDATA = 0x4;
constexpr FMOD_MEMORY_TYPE FMOD_MEMORY_ALL = 0xFFFFFFFF;

typedef uint32_t FMOD_CHANNELMASK;

enum FMOD_CHANNELCONTROL_TYPE : int32_t {
  FMOD_CHANNELCONTROL_CHANNEL = 0,
  FMOD_CHANNELCONTROL_CHANNELGROUP = 1,
};

enum FMOD_CHANNELCONTROL_CALLBACK_TYPE : int32_t {
  FMOD_CHANNELCONTROL_CALLBACK_END = 0,        // a channel ended by itself or by stop
  FMOD_CHANNELCONTROL_CALLBACK_SYNCPOINT = 2,  // data1: the sync point's index (as an integer)
};

typedef uint32_t FMOD_SYSTEM_CALLBACK_TYPE;
constexpr FMOD_SYSTEM_CALLBACK_TYPE FMOD_SYSTEM_CALLBACK_DEVICELISTCHANGED = 0x1;
constexpr FMOD_SYSTEM_CALLBACK_TYPE FMOD_SYSTEM_CALLBACK_DEVICELOST = 0x2;
constexpr FMOD_SYSTEM_CALLBACK_TYPE FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED = 0x4;

// ---------------------------------------------------------------------------
// Records

struct FMOD_VECTOR {
  float x;
  float y;
  float z;
};

// The system's room reverb, twelve values in this order.
struct FMOD_REVERB_PROPERTIES {
  float DecayTime;          // ms
  float EarlyDelay;         // ms
  float LateDelay;          // ms
  float HFReference;        // Hz
  float HFDecayRatio;       // percent
  float Diffusion;          // percent
  float Density;            // percent
  float LowShelfFrequency;  // Hz
  float LowShelfGain;       // dB
  float HighCut;            // Hz
  float EarlyLateMix;       // percent
  float WetLevel;           // dB
};

namespace FMOD {
class System;
class Sound;
class ChannelControl;
class Channel;
class ChannelGroup;
class DSP;
}  // namespace FMOD

// ---------------------------------------------------------------------------
// Callbacks

// Memory hooks (FMOD_Memory_Initialize): every block the library takes.
typedef void* (*FMOD_MEMORY_ALLOC_CALLBACK)(uint32_t size, FMOD_MEMORY_TYPE type, const char* source);
typedef void* (*FMOD_MEMORY_REALLOC_CALLBACK)(void* block, uint32_t size, FMOD_MEMORY_TYPE type,
                                              const char* source);
typedef void (*FMOD_MEMORY_FREE_CALLBACK)(void* block, FMOD_MEMORY_TYPE type, const char* source);

// File hooks (System::setFileSystem): every file the library opens by name.
typedef FMOD_RESULT (*FMOD_FILE_OPEN_CALLBACK)(const char* name, uint32_t* filesize, void** handle,
                                               void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSE_CALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READ_CALLBACK)(void* handle, void* buffer, uint32_t sizebytes,
                                               uint32_t* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEK_CALLBACK)(void* handle, uint32_t pos, void* userdata);
// Asynchronous reads are not offered: setFileSystem takes only null for these.
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREAD_CALLBACK)(void* info, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCEL_CALLBACK)(void* info, void* userdata);

// A non-blocking open ended (ready or failed); result says how.
typedef FMOD_RESULT (*FMOD_SOUND_NONBLOCK_CALLBACK)(FMOD::Sound* sound, FMOD_RESULT result);

// Channel events: END and SYNCPOINT; called from System::update (the virtual clock).
typedef FMOD_RESULT (*FMOD_CHANNELCONTROL_CALLBACK)(FMOD::ChannelControl* control,
                                                    FMOD_CHANNELCONTROL_TYPE controltype,
                                                    FMOD_CHANNELCONTROL_CALLBACK_TYPE callbacktype,
                                                    void* data1, void* data2);

// System events (device list changed, device lost, allocation failed).
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACK_TYPE type,
                                            void* data1, void* data2, void* userdata);

// Sub-sound containers: given a file's bytes, fills up to `capacity` ranges
// {offset, size} of the sounds it holds and answers their count, or -1 when
// the bytes are not such a container. Installed by whoever owns the format
// (FMOD_Container_SetReader); files it refuses are read as one sound.
struct FMOD_SUBSOUND_RANGE {
  uint32_t offset;
  uint32_t size;
};
typedef int32_t (*FMOD_CONTAINER_READ_CALLBACK)(const void* data, uint32_t size, FMOD_SUBSOUND_RANGE* ranges,
                                                int32_t capacity);

// Extra information for createSound. cbsize must be sizeof(FMOD_CREATESOUNDEXINFO).
struct FMOD_CREATESOUNDEXINFO {
  int32_t cbsize;
  uint32_t length;             // bytes of the file (or memory) to read from fileoffset; 0: to the end
  uint32_t fileoffset;         // where the sound starts within the file
  int32_t numchannels;         // unused (taken from the data)
  int32_t defaultfrequency;    // unused (taken from the data)
  FMOD_SOUND_TYPE suggestedsoundtype;
  FMOD_SOUND_NONBLOCK_CALLBACK nonblockcallback;
  void* userdata;              // the sound's user data from the start
};

// ---------------------------------------------------------------------------
// Global calls

// Installs the memory hooks; before any system exists. poolmem must be null
// and poollen 0 (no fixed pool); null hooks restore the C heap. typeflags
// says which memory types go through the hooks (FMOD_MEMORY_ALL: every one).
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int32_t poollen, FMOD_MEMORY_ALLOC_CALLBACK useralloc,
                                   FMOD_MEMORY_REALLOC_CALLBACK userrealloc, FMOD_MEMORY_FREE_CALLBACK userfree,
                                   FMOD_MEMORY_TYPE typeflags);
// Bytes the library holds now and at most so far (either pointer may be null).
FMOD_RESULT FMOD_Memory_GetStats(int32_t* currentalloced, int32_t* maxalloced, bool blocking);
// Installs the reader of sub-sound containers (null removes it).
FMOD_RESULT FMOD_Container_SetReader(FMOD_CONTAINER_READ_CALLBACK reader);

// ---------------------------------------------------------------------------
// Classes

namespace FMOD {

// Creates a low-level system (not yet initialised).
FMOD_RESULT System_Create(System** system);

class System {
 public:
  // Lifetime
  FMOD_RESULT release();                                                     // stops everything, frees the system
  FMOD_RESULT init(int32_t maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);  // opens the output
  FMOD_RESULT close();                                                       // closes the output, keeps the system
  FMOD_RESULT update();                                                      // advances the clock, ends opens, fires callbacks

  // Set-up (before init)
  FMOD_RESULT setSoftwareFormat(int32_t samplerate, FMOD_SPEAKERMODE speakermode, int32_t numrawspeakers);
  FMOD_RESULT getSoftwareFormat(int32_t* samplerate, FMOD_SPEAKERMODE* speakermode, int32_t* numrawspeakers);
  FMOD_RESULT setFileSystem(FMOD_FILE_OPEN_CALLBACK useropen, FMOD_FILE_CLOSE_CALLBACK userclose,
                            FMOD_FILE_READ_CALLBACK userread, FMOD_FILE_SEEK_CALLBACK userseek,
                            FMOD_FILE_ASYNCREAD_CALLBACK userasyncread,
                            FMOD_FILE_ASYNCCANCEL_CALLBACK userasynccancel, int32_t blockalign);
  FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback, FMOD_SYSTEM_CALLBACK_TYPE callbackmask);
  FMOD_RESULT getVersion(uint32_t* version);
  FMOD_RESULT getNumDrivers(int32_t* numdrivers);
  FMOD_RESULT setDriver(int32_t driver);
  FMOD_RESULT getDriver(int32_t* driver);

  // Sounds and channels
  FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
  FMOD_RESULT playSound(Sound* sound, ChannelGroup* channelgroup, bool paused, Channel** channel);
  FMOD_RESULT getChannel(int32_t channelid, Channel** channel);               // by voice index 0..maxchannels-1
  FMOD_RESULT getChannelsPlaying(int32_t* channels, int32_t* realchannels);
  FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
  FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
  FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);

  // Listener and reverb
  FMOD_RESULT set3DListenerAttributes(int32_t listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                      const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
  FMOD_RESULT get3DListenerAttributes(int32_t listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                      FMOD_VECTOR* up);
  FMOD_RESULT setReverbProperties(int32_t instance, const FMOD_REVERB_PROPERTIES* prop);
  FMOD_RESULT getReverbProperties(int32_t instance, FMOD_REVERB_PROPERTIES* prop);

  FMOD_RESULT setUserData(void* userdata);
  FMOD_RESULT getUserData(void** userdata);
};

class Sound {
 public:
  FMOD_RESULT release();                                                     // stops its channels; frees it
  FMOD_RESULT getSystemObject(System** system);
  FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, uint32_t* percentbuffered, bool* starving, bool* diskbusy);
  FMOD_RESULT getLength(uint32_t* length, FMOD_TIMEUNIT lengthtype);           // 46 while opening
  FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int32_t* channels, int32_t* bits);
  FMOD_RESULT getDefaults(float* frequency, int32_t* priority);
  FMOD_RESULT getMode(FMOD_MODE* mode);
  FMOD_RESULT getLoopPoints(uint32_t* loopstart, FMOD_TIMEUNIT loopstarttype, uint32_t* loopend,
                            FMOD_TIMEUNIT loopendtype);
  FMOD_RESULT getNumSyncPoints(int32_t* numsyncpoints);
  FMOD_RESULT getSyncPointOffset(int32_t index, uint32_t* offset, FMOD_TIMEUNIT offsettype);
  FMOD_RESULT getNumSubSounds(int32_t* numsubsounds);                         // 46 while opening
  FMOD_RESULT getSubSound(int32_t index, Sound** subsound);                   // 46 while opening
  FMOD_RESULT setUserData(void* userdata);
  FMOD_RESULT getUserData(void** userdata);
};

// What channels and channel groups share.
class ChannelControl {
 public:
  FMOD_RESULT getSystemObject(System** system);
  FMOD_RESULT stop();                                                        // a group stops its whole tree
  FMOD_RESULT isPlaying(bool* isplaying);
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused);
  FMOD_RESULT setVolume(float volume);                                       // linear factor
  FMOD_RESULT getVolume(float* volume);
  FMOD_RESULT setMute(bool mute);
  FMOD_RESULT getMute(bool* mute);
  FMOD_RESULT setPitch(float pitch);                                         // 1 = the sound's own rate
  FMOD_RESULT getPitch(float* pitch);
  FMOD_RESULT setPan(float pan);                                             // -1 left .. 1 right
  FMOD_RESULT setMode(FMOD_MODE mode);                                       // loop, 2D/3D and roll-off bits
  FMOD_RESULT getMode(FMOD_MODE* mode);
  FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
  FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
  FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
  FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
  FMOD_RESULT setReverbProperties(int32_t instance, float wet);                // reverb send, linear
  FMOD_RESULT getReverbProperties(int32_t instance, float* wet);
  FMOD_RESULT addDSP(int32_t index, DSP* dsp);                               // 0: at the head of the chain
  FMOD_RESULT removeDSP(DSP* dsp);
  FMOD_RESULT getDSP(int32_t index, DSP** dsp);                              // -1: the head (fader) DSP
  FMOD_RESULT getNumDSPs(int32_t* numdsps);
  FMOD_RESULT setCallback(FMOD_CHANNELCONTROL_CALLBACK callback);
  FMOD_RESULT setUserData(void* userdata);
  FMOD_RESULT getUserData(void** userdata);
};

class Channel : public ChannelControl {
 public:
  FMOD_RESULT setPosition(uint32_t position, FMOD_TIMEUNIT postype);
  FMOD_RESULT getPosition(uint32_t* position, FMOD_TIMEUNIT postype);
  FMOD_RESULT setLoopCount(int32_t loopcount);                               // -1 for ever, 0 once
  FMOD_RESULT getLoopCount(int32_t* loopcount);
  FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
  FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
  FMOD_RESULT getCurrentSound(Sound** sound);
  FMOD_RESULT getIndex(int32_t* index);
};

class ChannelGroup : public ChannelControl {
 public:
  FMOD_RESULT release();                                                     // children move to its parent
  FMOD_RESULT addGroup(ChannelGroup* group);                                 // moves group under this one
  FMOD_RESULT getNumGroups(int32_t* numgroups);
  FMOD_RESULT getGroup(int32_t index, ChannelGroup** group);
  FMOD_RESULT getParentGroup(ChannelGroup** group);
  FMOD_RESULT getNumChannels(int32_t* numchannels);
  FMOD_RESULT getChannel(int32_t index, Channel** channel);
  FMOD_RESULT getName(char* name, int32_t namelen);
};

class DSP {
 public:
  FMOD_RESULT release();                                                     // leaves its chain first
  FMOD_RESULT getType(FMOD_DSP_TYPE* type);
  FMOD_RESULT setParameterFloat(int32_t index, float value);
  FMOD_RESULT getParameterFloat(int32_t index, float* value);
  FMOD_RESULT setParameterInt(int32_t index, int32_t value);
  FMOD_RESULT getParameterInt(int32_t index, int32_t* value);
  FMOD_RESULT setChannelFormat(FMOD_CHANNELMASK channelmask, int32_t numchannels, FMOD_SPEAKERMODE speakermode);
  FMOD_RESULT getChannelFormat(FMOD_CHANNELMASK* channelmask, int32_t* numchannels, FMOD_SPEAKERMODE* speakermode);
  FMOD_RESULT setBypass(bool bypass);
  FMOD_RESULT getBypass(bool* bypass);
};

}  // namespace FMOD
