// animbuild: makes an animation (the "anm" resource) from a small text
// description and writes it with the engine's own serialiser, or reads one
// back through the engine's loader and samples it, so that a game's
// animations are made by the engine's code and can be checked value by value.
//
// Usage:
//   animbuild <description> <output folder>     writes the animation file
//   animbuild --dump <file> <time> ...           prints every track at each time
// The file dumped is an animation file or a description; a description is
// written to memory and read back before it is sampled, so both go through
// the stored form. (--sample is the same as --dump.)
//
// The description holds one statement per line ('#' starts a comment):
//   animation <file name>                   the animation file, e.g. fountain.anm
//   track <type> <family> <name> [additive] [kind <n>]
//   key <time> <value> [<tangent mode>]     a key of the track above
//   value <value>                           the value of the single track above
// Families: keyframed (a KeyframedValue), single (a SingleValue), compressed
// (the keys in a CompressedKeys track) and packed (the keys bit-packed by
// the tools' encoder: Vector3, Quaternion, Transform and PhonemeKey tracks).
// A SkeletonPose track (family pose) holds whole poses of several bones as
// packed skeleton pose keys:
//   track SkeletonPose pose <name> [additive]
//   bones <bone name> ...                    the bones the poses move
//   key <time> <Transform> ...               one Transform per bone, in time order
// Its translations and rotations are quantised (to about a millionth of
// their ranges), and it plays as a skeleton pose (kind 8).
// A compressed or packed track is made from its keys when it ends (at the
// next track or animation statement, or the end of the file); packed keys
// are quantised, so they read back within the encoder's step.
// Types: float, int, bool, Vector3, Quaternion, Transform, Color, Polar,
// String, Symbol, PhonemeKey. Values are written in their type's text form,
// without blanks ("1,2,3" for a Vector3, "0,0,0,1|1,2,3" for a Transform,
// "AA,0.1,0.2,0.1,1" for a PhonemeKey: phoneme, fade-in, hold, fade-out and
// contribution; a bool is true or false). Tangent modes: stepped, knot (the
// default), smooth, flat, unknown (keyframed tracks only; phoneme keys are
// never interpolated). The animation's length is the time of its last key.
//
// Dumping prints one line per track and time:
//   <name> t=<time> value=<text> contribution=<c>      (additive tracks: additive=<text>)
// Names and Symbol values read from an animation file print as their
// numbers (the file keeps no texts of them); from a description, as text.
// A bone track (kind 3) is flagged as homogeneous skeleton data (0x200).
//
// Skeletons (".skldesc") and transition maps (".tmapdesc") are made from
// descriptions of their own, and "skl" and "tmap" files dump too
// (SkeletonBuild.h).
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AnimCodec.h"
#include "SkeletonBuild.h"
#include "animation/playback/Animation.h"
#include "animation/skeleton/CompressedSkeletonPoseKeys.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonPose.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/AnimationValueArena.h"
#include "animation/values/CompressedKeys.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"
#include "handles/HandleTable.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamFile.h"
#include "types/EngineTypeRegistration.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "animbuild: %s\n", message.c_str());
  return 1;
}

// Names of the Symbols read from descriptions, so that Symbol values print
// as their text.
std::map<uint64_t, std::string>& SymbolNames() {
  static std::map<uint64_t, std::string> names;
  return names;
}

template <class T>
bool ParseValue(T& out, const std::string& text) {
  if constexpr (std::is_same_v<T, Symbol>) {
    out = Symbol(text.c_str());
    SymbolNames()[out.GetCRC()] = text;
    return true;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, int32_t>) {
    // The whole word must be the number.
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(number)) return false;
    if constexpr (std::is_same_v<T, int32_t>) {
      if (number != static_cast<double>(static_cast<int32_t>(number))) return false;
    }
    out = static_cast<T>(number);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (text != "true" && text != "false") return false;
    out = text == "true";
    return true;
  } else if constexpr (std::is_same_v<T, PhonemeKey>) {
    // "name,fadeIn,hold,fadeOut,contribution": the key's own text form has blanks.
    if (std::count(text.begin(), text.end(), ',') != 4) return false;
    std::string spaced = text;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    return Meta::FromString(out, String(spaced.c_str())) == eMetaOpResult_Succeeded;
  } else {
    return Meta::FromString(out, String(text.c_str())) == eMetaOpResult_Succeeded;
  }
}

template <class T>
std::string ValueText(const T& value) {
  if constexpr (std::is_same_v<T, Symbol>) {
    auto found = SymbolNames().find(value.GetCRC());
    return found != SymbolNames().end() ? found->second : std::string(value.AsString().c_str());
  } else if constexpr (std::is_same_v<T, String>) {
    return std::string("\"") + value.c_str() + "\"";
  } else if constexpr (std::is_same_v<T, PhonemeKey>) {
    // The phonemes' names are the engine's own, so they print as text from files too.
    static const char* const kPhonemes[] = {"AA", "EE", "I",  "O",  "U",  "MM",      "FV",
                                            "TH", "LL", "NN", "SH", "Default", "Neutral"};
    std::string name = ValueText(value.mPhoneme);
    for (const char* phoneme : kPhonemes) {
      if (Symbol(phoneme) == value.mPhoneme) name = phoneme;
    }
    char numbers[128];
    std::snprintf(numbers, sizeof(numbers), ",%f,%f,%f,%f", static_cast<double>(value.mFadeInTime),
                  static_cast<double>(value.mHoldTime), static_cast<double>(value.mFadeOutTime),
                  static_cast<double>(value.mTargetContribution));
    return name + numbers;
  } else {
    String text;
    Meta::ToString(value, text);
    return text.c_str();
  }
}

// Keys of a compressed or packed track, gathered until the track ends.
struct PendingKeys {
  virtual ~PendingKeys() = default;
  std::vector<float> mTimes;
  std::vector<int32_t> mModes;
};
template <class T>
struct PendingKeysOf : PendingKeys {
  std::vector<T> mValues;
};

// Key data the packed values read from: each packed track reads its stored
// form over a block of its own, which lives as long as the animation.
using KeyDataBlocks = std::vector<std::vector<uint64_t>>;

// What the tool does with the tracks of one value type.
struct TrackType {
  const char* mpName;                                                   // as in descriptions
  MetaClassDescription* (*mpValueType)();                               // T
  MetaClassDescription* (*mpKeyed)();                                   // KeyframedValue<T>
  MetaClassDescription* (*mpSingle)();                                  // SingleValue<T>
  AnimationValueInterfaceBase* (*mpFromObject)(void* object, bool keyed);  // an object made by a description
  bool (*mpAddKey)(AnimationValueInterfaceBase* value, float time, const std::string& text, int32_t mode);
  bool (*mpSetValue)(AnimationValueInterfaceBase* value, const std::string& text);
  std::string (*mpSample)(AnimationValueInterfaceBase* value, float time);
  bool (*mpGatherKey)(std::unique_ptr<PendingKeys>& keys, float time, const std::string& text, int32_t mode);
  // A CompressedKeys<T> of the keys, or null with the reason.
  AnimationValueInterfaceBase* (*mpMakeCompressed)(const PendingKeys* keys, std::string& error);
  // The packed value of the keys, or null with the reason; null for types
  // that have no packed form.
  AnimationValueInterfaceBase* (*mpMakePacked)(const PendingKeys* keys, KeyDataBlocks& blocks, std::string& error);
};

// The packed value of a type, and its encoder.
template <class T>
struct PackedForm {
  using Value = void;
};
template <>
struct PackedForm<Vector3> {
  using Value = CompressedVector3Keys2;
  static AnimCodec::Bytes Encode(const Vector3* v, const int32_t* modes, int n) {
    return AnimCodec::EncodeVector3Keys(v, modes, n);
  }
};
template <>
struct PackedForm<Quaternion> {
  using Value = CompressedQuaternionKeys2;
  static AnimCodec::Bytes Encode(const Quaternion* v, const int32_t* modes, int n) {
    return AnimCodec::EncodeQuaternionKeys(v, modes, n);
  }
};
template <>
struct PackedForm<Transform> {
  using Value = CompressedTransformKeys;
  static AnimCodec::Bytes Encode(const Transform* v, const int32_t* modes, int n) {
    return AnimCodec::EncodeTransformKeys(v, modes, n);
  }
};
template <>
struct PackedForm<PhonemeKey> {
  using Value = CompressedPhonemeKeys;
  static AnimCodec::Bytes Encode(const PhonemeKey* v, const int32_t*, int n) { return AnimCodec::EncodePhonemeKeys(v, n); }
};

// The key count a bit-packed stream holds (14 bits).
constexpr size_t kMaxPackedKeys = 16383;

bool IsFinite(float f) { return std::isfinite(f); }
template <class T>
bool IsFiniteKey(const T& v) {
  if constexpr (std::is_same_v<T, Vector3>) {
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z) && IsFinite(v.w);
  } else if constexpr (std::is_same_v<T, Transform>) {
    return IsFiniteKey(v.mRot) && IsFiniteKey(v.mTrans);
  } else {
    return IsFinite(v.mFadeInTime) && IsFinite(v.mHoldTime) && IsFinite(v.mFadeOutTime) &&
           IsFinite(v.mTargetContribution);
  }
}

// Why a key cannot be packed, or empty. Phoneme keys hold one of the
// phonemes a packed stream names, times of 0 or more and a contribution
// from 0 to 1 (the stream stores fractions of the block's scale).
template <class T>
std::string PackingProblem(const T& v) {
  if (!IsFiniteKey(v)) return "a packed key must be finite";
  if constexpr (std::is_same_v<T, PhonemeKey>) {
    bool known = false;
    for (uint32_t p = 0; p < static_cast<uint32_t>(CompressedPhonemeKeys::kPhonemeCount); ++p) {
      known = known || CompressedPhonemeKeys::PhonemeName(p) == v.mPhoneme;
    }
    if (!known) return "a packed phoneme key names one of AA, EE, I, O, U, MM, FV, TH, LL, NN, SH, Default, Neutral";
    if (v.mFadeInTime < 0.0f || v.mHoldTime < 0.0f || v.mFadeOutTime < 0.0f || v.mTargetContribution < 0.0f ||
        v.mTargetContribution > 1.0f) {
      return "a packed phoneme key has times of 0 or more and a contribution from 0 to 1";
    }
  }
  return std::string();
}

// A packed value read through its own loader from the stored form of the
// two encoded streams, over a key-data block of its own: the engine checks
// the streams as it would in a file.
template <class V>
AnimationValueInterfaceBase* ReadPacked(const AnimCodec::Bytes& values, const AnimCodec::Bytes& times,
                                        KeyDataBlocks& blocks, std::string& error) {
  if (values.size() > 0xFFFF || times.size() > 0xFFFF) {
    error = "the packed keys take more than 65535 bytes";
    return nullptr;
  }
  const AnimCodec::Bytes form = AnimCodec::PackedValueForm(values, times);
  const uint32_t blockBytes = AnimCodec::PackedArenaBytes(values, times);
  blocks.emplace_back(blockBytes / 8 + 1);
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("animbuild-packed")), 0)) {
    error = "cannot open a memory stream";
    return nullptr;
  }
  writer.Serialize(const_cast<uint8_t*>(form.data()), static_cast<uint32_t>(form.size()));
  Ptr<DataStream> data = writer.CloseToDataStream();
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) {
    error = "cannot open a memory stream";
    return nullptr;
  }
  MetaClassDescription* type = ::GetTypeDescription<V>();
  auto* value = static_cast<V*>(type->New());
  if (!value) {
    error = "out of memory";
    return nullptr;
  }
  AnimationValueArena arena(&reader, reinterpret_cast<uint8_t*>(blocks.back().data()), blockBytes);
  if (value->Serialize(&arena, 0) != eMetaOpResult_Succeeded || reader.HasReadFault()) {
    reader.ReportErrors();
    type->Delete(value);
    error = "the packed keys do not read back";
    return nullptr;
  }
  reader.Close();
  return value;
}

template <class T>
struct Track {
  static MetaClassDescription* Keyed() { return GetTypeDescription<KeyframedValue<T>>(); }
  static MetaClassDescription* Single() { return GetTypeDescription<SingleValue<T>>(); }
  static AnimationValueInterfaceBase* FromObject(void* object, bool keyed) {
    if (!object) return nullptr;
    if (keyed) return static_cast<AnimatedValueInterface<T>*>(static_cast<KeyframedValue<T>*>(object));
    return static_cast<SingleValue<T>*>(object);
  }
  static bool AddKey(AnimationValueInterfaceBase* value, float time, const std::string& text, int32_t mode) {
    T parsed = AnimatedValueTraits<T>::Default();
    if (!ParseValue(parsed, text)) return false;
    auto* keyed = static_cast<KeyframedValue<T>*>(static_cast<AnimatedValueInterface<T>*>(value));
    return keyed->AddKey(time, parsed, mode);
  }
  static bool SetValue(AnimationValueInterfaceBase* value, const std::string& text) {
    return ParseValue(static_cast<SingleValue<T>*>(value)->mValue, text);
  }
  static bool GatherKey(std::unique_ptr<PendingKeys>& keys, float time, const std::string& text, int32_t mode) {
    T parsed = AnimatedValueTraits<T>::Default();
    if (!ParseValue(parsed, text)) return false;
    if (!keys) keys = std::make_unique<PendingKeysOf<T>>();
    auto& own = static_cast<PendingKeysOf<T>&>(*keys);
    own.mValues.push_back(parsed);
    own.mTimes.push_back(time);
    own.mModes.push_back(mode);
    return true;
  }
  // The gathered keys in time order (keys of equal times keep their order,
  // as a keyframed track keeps them).
  static PendingKeysOf<T> Sorted(const PendingKeys* keys) {
    PendingKeysOf<T> out;
    if (!keys) return out;
    const auto& own = static_cast<const PendingKeysOf<T>&>(*keys);
    std::vector<size_t> order(own.mTimes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return own.mTimes[a] < own.mTimes[b]; });
    for (size_t i : order) {
      out.mValues.push_back(own.mValues[i]);
      out.mTimes.push_back(own.mTimes[i]);
      out.mModes.push_back(own.mModes[i]);
    }
    return out;
  }
  static AnimationValueInterfaceBase* MakeCompressed(const PendingKeys* keys, std::string& error) {
    const PendingKeysOf<T> sorted = Sorted(keys);
    if (sorted.mTimes.size() > 0xFFFF) {
      error = "a compressed track holds at most 65535 keys";
      return nullptr;
    }
    MetaClassDescription* type = GetTypeDescription<CompressedKeys<T>>();
    // A plain array: the keys of a bool track are not one in a vector.
    const size_t n = sorted.mTimes.size();
    std::unique_ptr<T[]> keyValues(new T[n > 0 ? n : 1]);
    for (size_t i = 0; i < n; ++i) keyValues[i] = sorted.mValues[i];
    auto* value = static_cast<CompressedKeys<T>*>(type->New());
    if (!value || !value->SetKeys(keyValues.get(), sorted.mTimes.data(), sorted.mModes.data(), static_cast<uint16_t>(n))) {
      if (value) type->Delete(value);
      error = "out of memory";
      return nullptr;
    }
    return value;
  }
  static AnimationValueInterfaceBase* MakePacked(const PendingKeys* keys, KeyDataBlocks& blocks, std::string& error) {
    if constexpr (std::is_void_v<typename PackedForm<T>::Value>) {
      error = "no packed form";
      return nullptr;
    } else {
      const PendingKeysOf<T> sorted = Sorted(keys);
      const size_t n = sorted.mTimes.size();
      if (n > kMaxPackedKeys) {
        error = "a packed track holds at most 16383 keys";
        return nullptr;
      }
      for (size_t i = 0; i < n; ++i) {
        // The key-time stream starts before 0 and only moves forward.
        if (sorted.mTimes[i] < 0.0f) {
          error = "a packed track's key times are 0 or more";
          return nullptr;
        }
        error = PackingProblem(sorted.mValues[i]);
        if (!error.empty()) return nullptr;
      }
      const int count = static_cast<int>(n);
      const AnimCodec::Bytes values = PackedForm<T>::Encode(sorted.mValues.data(), sorted.mModes.data(), count);
      const AnimCodec::Bytes times = AnimCodec::EncodeKeyTimes(sorted.mTimes.data(), count);
      if (values.empty() || times.empty()) {
        error = "the keys cannot be packed";
        return nullptr;
      }
      return ReadPacked<typename PackedForm<T>::Value>(values, times, blocks, error);
    }
  }
  static std::string Sample(AnimationValueInterfaceBase* value, float time) {
    ComputedValue<T> out;
    out.mValue = AnimatedValueTraits<T>::Empty(false);
    out.mAdditiveValue = AnimatedValueTraits<T>::Empty(true);
    const float full = 1.0f;
    value->ComputeValue(&out, nullptr, time, &full);
    float contribution = 0.0f;
    if constexpr (std::is_same_v<T, Transform>) {
      contribution = out.mTranslationContribution;
    } else {
      contribution = out.mContribution;
    }
    const bool additive = value->HasFlags(AnimationValueInterfaceBase::eAnimValue_Additive);
    char number[32];
    std::snprintf(number, sizeof(number), "%g", static_cast<double>(contribution));
    return (additive ? "additive=" + ValueText(out.mAdditiveValue) : "value=" + ValueText(out.mValue)) +
           " contribution=" + number;
  }
  static MetaClassDescription* ValueType() { return GetTypeDescription<T>(); }
  static constexpr TrackType Make(const char* name) {
    return {name,     &ValueType,  &Keyed,          &Single, &FromObject, &AddKey, &SetValue, &Sample,
            &GatherKey, &MakeCompressed,
            std::is_void_v<typename PackedForm<T>::Value> ? nullptr : &MakePacked};
  }
};

const TrackType kTrackTypes[] = {
    Track<float>::Make("float"),         Track<int32_t>::Make("int"),       Track<bool>::Make("bool"),
    Track<Vector3>::Make("Vector3"),     Track<Quaternion>::Make("Quaternion"), Track<Transform>::Make("Transform"),
    Track<Color>::Make("Color"),         Track<Polar>::Make("Polar"),       Track<String>::Make("String"),
    Track<Symbol>::Make("Symbol"),       Track<PhonemeKey>::Make("PhonemeKey"),
};

const TrackType* FindType(const std::string& name) {
  for (const TrackType& t : kTrackTypes) {
    if (name == t.mpName) return &t;
  }
  return nullptr;
}

// The track type of a value read from a file (by its value type), or null.
const TrackType* FindValueType(const AnimationValueInterfaceBase* value) {
  MetaClassDescription* valueType = value->GetValueType();
  for (const TrackType& t : kTrackTypes) {
    if (t.mpValueType() == valueType) return &t;
  }
  return nullptr;
}

enum class Family { eKeyframed, eSingle, eCompressed, ePacked, ePose };

struct TrackValue {
  const TrackType* mpType = nullptr;
  Family mFamily = Family::eKeyframed;
  std::string mName;
  AnimationValueInterfaceBase* mpValue = nullptr;  // owned by the animation; made late for compressed and packed
  // Compressed and packed tracks, until they end:
  std::unique_ptr<PendingKeys> mpKeys;
  // Pose tracks, until they end:
  std::vector<Symbol> mBones;
  std::vector<float> mPoseTimes;
  std::vector<Transform> mPoses;                   // per key, per bone
  uint32_t mFlags = 0;
  int mKind = -1;
  int mLine = 0;

  bool TakesKeys() const { return mFamily != Family::eSingle; }
  bool IsMadeLate() const {
    return mFamily == Family::eCompressed || mFamily == Family::ePacked || mFamily == Family::ePose;
  }
};

struct Values {
  std::string mFileName;
  KeyDataBlocks mKeyData;                          // read by packed values: outlives them
  Animation mAnimation;                            // owns the values
  std::vector<TrackValue> mTracks;                 // in the animation's order
};

bool ParseMode(const std::string& word, int32_t& mode) {
  static const std::pair<const char*, int32_t> kModes[] = {
      {"unknown", eTangentUnknown}, {"stepped", eTangentStepped}, {"knot", eTangentKnot},
      {"smooth", eTangentSmooth},   {"flat", eTangentFlat}};
  for (const auto& [name, value] : kModes) {
    if (word == name) {
      mode = value;
      return true;
    }
  }
  return false;
}

// Names, flags and kind of a track's value.
bool AddTrackValue(Values& values, TrackValue& track) {
  if (!track.mpValue || !values.mAnimation.AddValue(track.mpValue)) return false;
  track.mpValue->mName = Symbol(track.mName.c_str());
  SymbolNames()[track.mpValue->mName.GetCRC()] = track.mName;
  track.mpValue->mFlags |= track.mFlags;
  if (track.mKind >= 0) track.mpValue->SetKind(static_cast<uint32_t>(track.mKind));
  // A bone's track is homogeneous skeleton data, which the skeleton pose
  // gathers; only such tracks are taken into it.
  if (track.mKind == Animation::kKindBone) track.mpValue->mFlags |= AnimationValueInterfaceBase::eAnimValue_NameHidden;
  return true;
}

// The packed skeleton pose keys of a pose track, or null with the reason.
AnimationValueInterfaceBase* MakePose(TrackValue& track, std::string& error) {
  if (track.mBones.empty() || track.mPoseTimes.empty()) {
    error = "a pose track needs its bones and at least one key";
    return nullptr;
  }
  std::vector<uint8_t> block = CompressedSkeletonPoseKeys::PackBlock(track.mBones, track.mPoseTimes, track.mPoses);
  if (block.empty()) {
    error = "pose keys go in time order and hold finite values";
    return nullptr;
  }
  MetaClassDescription* type = GetTypeDescription<CompressedSkeletonPoseKeys>();
  auto* value = static_cast<CompressedSkeletonPoseKeys*>(type->New());
  if (!value || !value->SetBlock(std::move(block))) {
    if (value) type->Delete(value);
    error = "the poses do not pack";
    return nullptr;
  }
  return value;
}

// Makes the value of a compressed, packed or pose track from its keys, at its end.
bool FinishTrack(Values& values, const std::string& path, std::string& error) {
  if (values.mTracks.empty() || !values.mTracks.back().IsMadeLate() || values.mTracks.back().mpValue) return true;
  TrackValue& track = values.mTracks.back();
  std::string why;
  if (track.mFamily == Family::ePose) {
    track.mpValue = MakePose(track, why);
  } else {
    track.mpValue = track.mFamily == Family::eCompressed
                      ? track.mpType->mpMakeCompressed(track.mpKeys.get(), why)
                      : track.mpType->mpMakePacked(track.mpKeys.get(), values.mKeyData, why);
  }
  track.mpKeys.reset();
  if (!track.mpValue || !AddTrackValue(values, track)) {
    error = path + ":" + std::to_string(track.mLine) + ": track " + track.mName + ": " + (why.empty() ? "out of memory" : why);
    return false;
  }
  return true;
}

// Reads a description; on failure `error` says where and why.
bool ReadDescription(const std::string& path, Values& values, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  auto failAt = [&](const std::string& why) {
    error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string command;
    if (!(words >> command)) continue;
    if ((command == "animation" || command == "track") && !FinishTrack(values, path, error)) return false;
    if (command == "animation") {
      if (!(words >> values.mFileName)) return failAt("animation needs a file name");
    } else if (command == "track") {
      std::string type, family, name, option;
      if (!(words >> type >> family >> name)) {
        return failAt("track needs a type, a family (keyframed, single, compressed or packed) and a name");
      }
      TrackValue track;
      track.mpType = FindType(type);
      if ((type == "SkeletonPose") != (family == "pose")) {
        return failAt("a SkeletonPose track is of the pose family, and only it");
      }
      if (!track.mpType && type != "SkeletonPose") return failAt("unknown value type " + type);
      if (family == "pose") {
        track.mFamily = Family::ePose;
        track.mKind = Animation::kKindSkeletonPose;
      } else if (family == "keyframed") {
        track.mFamily = Family::eKeyframed;
      } else if (family == "single") {
        track.mFamily = Family::eSingle;
      } else if (family == "compressed") {
        track.mFamily = Family::eCompressed;
      } else if (family == "packed") {
        track.mFamily = Family::ePacked;
        if (!track.mpType->mpMakePacked) {
          return failAt("a packed track holds Vector3, Quaternion, Transform or PhonemeKey keys, not " + type);
        }
      } else {
        return failAt("a track is keyframed, single, compressed or packed, not " + family);
      }
      track.mName = name;
      track.mLine = number;
      while (words >> option) {
        if (option == "additive") {
          track.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
        } else if (option == "kind" && track.mFamily != Family::ePose) {
          int kind = -1;
          if (!(words >> kind) || kind < 0 || kind > 255) return failAt("kind needs a number from 0 to 255");
          track.mKind = kind;
        } else {
          return failAt("unknown track option " + option);
        }
      }
      if (!track.IsMadeLate()) {
        const bool keyed = track.mFamily == Family::eKeyframed;
        void* object = (keyed ? track.mpType->mpKeyed() : track.mpType->mpSingle())->New();
        track.mpValue = track.mpType->mpFromObject(object, keyed);
        if (!AddTrackValue(values, track)) return failAt("out of memory");
      }
      values.mTracks.push_back(std::move(track));
    } else if (command == "bones") {
      if (values.mTracks.empty() || values.mTracks.back().mFamily != Family::ePose) {
        return failAt("bones outside a pose track");
      }
      TrackValue& track = values.mTracks.back();
      if (!track.mPoseTimes.empty()) return failAt("bones come before the pose keys");
      std::string bone;
      while (words >> bone) {
        track.mBones.push_back(Symbol(bone.c_str()));
        SymbolNames()[track.mBones.back().GetCRC()] = bone;
      }
    } else if (command == "key" && !values.mTracks.empty() && values.mTracks.back().mFamily == Family::ePose) {
      TrackValue& track = values.mTracks.back();
      std::string timeText, valueText;
      if (track.mBones.empty()) return failAt("a pose key comes after the track's bones");
      if (!(words >> timeText)) return failAt("key needs a time and a Transform per bone");
      char* end = nullptr;
      const float time = std::strtof(timeText.c_str(), &end);
      if (end == timeText.c_str() || *end != '\0' || !std::isfinite(time)) return failAt("bad key time " + timeText);
      size_t count = 0;
      while (words >> valueText) {
        Transform t;
        if (!ParseValue(t, valueText)) return failAt("cannot read \"" + valueText + "\" as Transform");
        track.mPoses.push_back(t);
        ++count;
      }
      if (count != track.mBones.size()) return failAt("a pose key holds one Transform per bone");
      track.mPoseTimes.push_back(time);
    } else if (command == "key") {
      if (values.mTracks.empty() || !values.mTracks.back().TakesKeys()) {
        return failAt("key outside a keyframed, compressed or packed track");
      }
      std::string timeText, valueText, modeText;
      if (!(words >> timeText >> valueText)) return failAt("key needs a time and a value");
      char* end = nullptr;
      const float time = std::strtof(timeText.c_str(), &end);
      if (end == timeText.c_str() || *end != '\0' || !std::isfinite(time)) return failAt("bad key time " + timeText);
      int32_t mode = eTangentKnot;
      if (words >> modeText && !ParseMode(modeText, mode)) return failAt("unknown tangent mode " + modeText);
      TrackValue& track = values.mTracks.back();
      const bool added = track.IsMadeLate() ? track.mpType->mpGatherKey(track.mpKeys, time, valueText, mode)
                                            : track.mpType->mpAddKey(track.mpValue, time, valueText, mode);
      if (!added) return failAt("cannot read \"" + valueText + "\" as " + track.mpType->mpName);
      // Compressed and packed keys keep a tangent code of two bits: the
      // four modes a key is evaluated by.
      if (track.IsMadeLate() && mode == eTangentUnknown) {
        return failAt("a compressed or packed key's tangent mode is stepped, knot, smooth or flat");
      }
    } else if (command == "value") {
      if (values.mTracks.empty() || values.mTracks.back().mFamily != Family::eSingle) {
        return failAt("value outside a single track");
      }
      std::string valueText;
      if (!(words >> valueText)) return failAt("value needs a value");
      TrackValue& track = values.mTracks.back();
      if (!track.mpType->mpSetValue(track.mpValue, valueText)) {
        return failAt("cannot read \"" + valueText + "\" as " + track.mpType->mpName);
      }
    } else {
      return failAt("unknown statement " + command);
    }
  }
  if (!FinishTrack(values, path, error)) return false;
  if (values.mFileName.empty()) {
    error = path + ": no animation statement";
    return false;
  }
  for (const TrackValue& t : values.mTracks) {
    values.mAnimation.mLength = std::max(values.mAnimation.mLength, t.mpValue->GetEndTime());
    if (!t.mPoseTimes.empty()) values.mAnimation.mLength = std::max(values.mAnimation.mLength, t.mPoseTimes.back());
  }
  values.mAnimation.mName = Symbol(values.mFileName.c_str());
  return true;
}

bool WriteValues(MetaStream& stream, Values& values) {
  return Meta::SerializeObject(&values.mAnimation, GetTypeDescription<Animation>(), nullptr, &stream) ==
         eMetaOpResult_Succeeded;
}

// Reads an animation through the engine's loader and lists its tracks.
bool ReadValues(MetaStream& stream, Values& values, std::string& error) {
  if (Meta::SerializeObject(&values.mAnimation, GetTypeDescription<Animation>(), nullptr, &stream) !=
          eMetaOpResult_Succeeded ||
      stream.HasReadFault()) {
    stream.ReportErrors();
    error = "the animation does not read";
    return false;
  }
  for (int32_t i = 0; i < values.mAnimation.GetValueCount(); ++i) {
    TrackValue track;
    track.mpValue = values.mAnimation.GetValue(i);
    track.mpType = FindValueType(track.mpValue);
    if (track.mpValue->GetTypeDescription() == GetTypeDescription<CompressedSkeletonPoseKeys>()) {
      track.mFamily = Family::ePose;
    } else if (!track.mpType) {
      error = "track " + std::to_string(i) + " has a value type this tool does not know";
      return false;
    }
    auto found = SymbolNames().find(track.mpValue->mName.GetCRC());
    track.mName = found != SymbolNames().end() ? found->second : track.mpValue->mName.AsString().c_str();
    values.mTracks.push_back(std::move(track));
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Prints each bone of a pose track at each time:
//   <track>/<bone> t=<time> value=<Transform> contribution=<c>   (additive: additive=<Transform>)
void SamplePose(const TrackValue& t, const std::vector<float>& times) {
  auto* value = static_cast<CompressedSkeletonPoseKeys*>(t.mpValue);
  std::vector<Symbol> bones;
  Skeleton skeleton;
  for (const Symbol& bone : value->GetBoneNames()) {
    if (bone.GetCRC() == 0) continue;  // padding
    Skeleton::Entry entry;
    entry.mJointName = bone;
    skeleton.mEntries.Add(entry);
    bones.push_back(bone);
  }
  const bool additive = value->HasFlags(AnimationValueInterfaceBase::eAnimValue_Additive);
  for (float time : times) {
    SkeletonPose pose;
    if (!pose.Allocate(&skeleton)) return;
    value->ComputeValue(&pose, nullptr, time, nullptr);
    for (size_t b = 0; b < bones.size(); ++b) {
      const int32_t i = static_cast<int32_t>(b);
      std::printf("%s/%s t=%g %s=%s contribution=%g\n", t.mName.c_str(), ValueText(bones[b]).c_str(),
                  static_cast<double>(time), additive ? "additive" : "value",
                  ValueText(pose.GetBone(additive ? pose.mAdditive : pose.mAbsolute, i)).c_str(),
                  static_cast<double>(additive ? 1.0f : pose.mWeights[i]));
    }
  }
}

int Sample(const std::string& path, const std::vector<float>& times) {
  Values values;
  std::string error;
  Ptr<DataStream> data;
  if (EndsWith(path, ".animdesc")) {
    // Through the stored form: written to memory and read back.
    Values described;
    if (!ReadDescription(path, described, error)) return Fail(error);
    MetaStream writer;
    if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(described.mFileName.c_str())), 0)) {
      return Fail("cannot open a memory stream");
    }
    if (!WriteValues(writer, described)) return Fail("a track does not write");
    data = writer.CloseToDataStream();
  } else {
    data = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                       DataStreamFile_Posix::eDisposition_OpenExisting);
  }
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return Fail("cannot open " + path);
  if (!ReadValues(reader, values, error)) return Fail(path + ": " + error);
  reader.Close();
  for (const TrackValue& t : values.mTracks) {
    if (t.mFamily == Family::ePose) {
      SamplePose(t, times);
      continue;
    }
    for (float time : times) {
      std::printf("%s t=%g %s\n", t.mName.c_str(), static_cast<double>(time), t.mpType->mpSample(t.mpValue, time).c_str());
    }
  }
  return 0;
}

int Build(const std::string& path, const std::string& folder) {
  Values values;
  std::string error;
  if (!ReadDescription(path, values, error)) return Fail(error);
  const std::string outPath = folder + "/" + values.mFileName;
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return Fail("cannot write " + outPath);
  if (!WriteValues(writer, values)) return Fail("a track of " + path + " does not write");
  if (writer.Close() == 0) return Fail("cannot write " + outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterEngineTypes();
  HandleTable::CreateHandleTable();
  int result = 1;
  const std::string command = argc >= 2 ? argv[1] : "";
  if (argc >= 3 && (command == "--dump" || command == "--sample")) {
    std::vector<float> times;
    for (int i = 3; i < argc; ++i) {
      char* end = nullptr;
      const float t = std::strtof(argv[i], &end);
      if (end == argv[i] || *end != '\0') return Fail(std::string("bad time ") + argv[i]);
      times.push_back(t);
    }
    result = SkeletonBuild::IsSkeletonOrMap(argv[2]) ? SkeletonBuild::Dump(argv[2], times) : Sample(argv[2], times);
  } else if (argc == 3) {
    result = SkeletonBuild::IsSkeletonDescription(argv[1]) || SkeletonBuild::IsTransitionMapDescription(argv[1])
                 ? SkeletonBuild::Build(argv[1], argv[2])
                 : Build(argv[1], argv[2]);
  } else {
    std::fprintf(stderr,
                 "usage: animbuild <description> <output folder>\n"
                 "       animbuild --dump <animation file or description> <time> ...\n");
  }
  HandleTable::DestroyHandleTable();
  return result;
}
