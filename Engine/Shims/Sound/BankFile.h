// BankFile: the sound library's bank format and its reader. A bank is one
// file written by the soundbuild tool:
//
//   offset  size  field
//   0       4     magic "EBNK"
//   4       4     version (uint32, little-endian), 1
//   8       4     manifest size in bytes (uint32)
//   12      4     blob count (uint32)
//   16      m     the manifest: UTF-8 JSON text (below)
//   16+m    12*n  the blob table: per blob {offset, size, kind} (uint32 each;
//                 the offset counts from the start of the file; kind 1 a RIFF
//                 WAV, 2 an Ogg Vorbis stream)
//   ...           the blobs, each inside the file after the table
//
// The manifest is one JSON object; every member is optional:
//   "buses":     [{"id": GUID, "path": "bus:/SFX"}]
//   "events":    [{"id": GUID, "path": "event:/...", "length": ms, "oneshot": bool,
//                  "3d": bool, "bus": GUID of its bus, "sound": blob index or -1,
//                  "programmer": bool, "fade": ms of the fade-out on a soft stop,
//                  "sustain": ms of the sustain point (-1 none; a cue releases it),
//                  "cues": count, "mindistance": m, "maxdistance": m,
//                  "properties": {name: integer | boolean | float | string},
//                  "parameters": [{"name", "type", "min", "max", "default", "ends"}]}]
//   "snapshots": [{"id", "path": "snapshot:/...", "fade": ms,
//                  "parameters": [...] (as for events, "Intensity" among them),
//                  "levels": [{"bus": GUID, "level": linear factor at full intensity}]}]
//   "sounds":    [{"name": key, "sound": blob index}]   a dialog bank's lines
//   "strings":   [{"id": GUID, "path": path}]           a strings bank's table
// GUIDs are brace text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (lower-case
// hexadecimal). A parameter with "ends" true ends its event (a soft stop) when
// it is set to its maximum.
//
// The reader checks every size, offset, count, index and type before it keeps
// anything and never reads outside the bytes it is given; a bad file answers
// false with a short reason and an empty model. It allocates with the
// standard library only (the caller decides which heap the bytes came from),
// takes no locks and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SoundBank {

constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kBlobEntrySize = 12;

enum class BlobKind : uint32_t { Wave = 1, Vorbis = 2 };

// A 16-byte object id, kept as the library hands it out.
struct Guid {
  uint32_t mData1 = 0;
  uint16_t mData2 = 0;
  uint16_t mData3 = 0;
  uint8_t mData4[8] = {};
  bool operator==(const Guid&) const = default;
  bool operator<(const Guid& o) const;
};

bool ParseGuid(const std::string& text, Guid& out);  // brace text; false when malformed
std::string FormatGuid(const Guid& guid);            // "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}"

struct Blob {
  uint32_t mOffset = 0;
  uint32_t mSize = 0;
  BlobKind mKind = BlobKind::Wave;
};

// The types of a user property, numbered as the library reports them.
enum class PropertyType : int32_t { Integer = 0, Boolean = 1, Float = 2, String = 3 };

struct UserProperty {
  std::string mName;
  PropertyType mType = PropertyType::Integer;
  int32_t mInteger = 0;
  bool mBoolean = false;
  float mFloat = 0.0f;
  std::string mString;
};

struct Parameter {
  std::string mName;
  int32_t mType = 0;                                   // 0: set by the game
  float mMinimum = 0.0f;
  float mMaximum = 1.0f;
  float mDefault = 0.0f;
  bool mEnds = false;                                  // reaching the maximum stops the event softly
};

struct BusLevel {
  Guid mBus;
  float mLevel = 1.0f;
};

// An event or a snapshot (a snapshot plays no sound; while it plays it scales
// the levels of its buses, blended by its "Intensity").
struct Event {
  Guid mId;
  std::string mPath;                                   // "event:/..." or "snapshot:/..."
  bool mSnapshot = false;
  uint32_t mLengthMs = 0;
  bool mOneshot = true;
  bool m3D = false;
  bool mHasBus = false;
  Guid mBus;
  int32_t mSound = -1;                                 // blob index, -1 none
  bool mProgrammer = false;
  uint32_t mFadeMs = 0;
  int32_t mSustainMs = -1;
  int32_t mCueCount = 0;
  float mMinDistance = 1.0f;
  float mMaxDistance = 20.0f;
  std::vector<UserProperty> mProperties;
  std::vector<Parameter> mParameters;
  std::vector<BusLevel> mLevels;                       // snapshots only
};

struct Bus {
  Guid mId;
  std::string mPath;                                   // "bus:/" is the master bus
};

struct NamedSound {
  std::string mName;
  int32_t mSound = -1;
};

struct PathEntry {
  Guid mId;
  std::string mPath;
};

struct Manifest {
  std::vector<Bus> mBuses;
  std::vector<Event> mEvents;                          // events, then snapshots
  std::vector<NamedSound> mSounds;
  std::vector<PathEntry> mStrings;
};

struct Bank {
  Manifest mManifest;
  std::vector<Blob> mBlobs;
};

// Reads a whole bank file; false with a reason in error (and out emptied)
// when any check fails.
bool Read(const uint8_t* data, size_t size, Bank& out, std::string& error);

// Reads only the manifest text (the JSON above) into out.
bool ReadManifest(const char* text, size_t size, size_t blobCount, Manifest& out, std::string& error);

}  // namespace SoundBank
