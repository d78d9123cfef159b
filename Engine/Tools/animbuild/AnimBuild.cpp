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
//   track <type> keyframed|single <name> [additive] [kind <n>]
//   key <time> <value> [<tangent mode>]     a key of the keyframed track above
//   value <value>                           the value of the single track above
// Types: float, int, bool, Vector3, Quaternion, Transform, Color, Polar,
// String, Symbol. Values are written in their type's text form, without
// blanks ("1,2,3" for a Vector3, "0,0,0,1|1,2,3" for a Transform; a bool is
// true or false). Tangent modes: stepped, knot (the default), smooth, flat,
// unknown. The animation's length is the time of its last key.
//
// Dumping prints one line per track and time:
//   <name> t=<time> value=<text> contribution=<c>      (additive tracks: additive=<text>)
// Names and Symbol values read from an animation file print as their
// numbers (the file keeps no texts of them); from a description, as text.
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

#include "animation/playback/Animation.h"
#include "animation/values/AnimatedValueDescriptions.h"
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
  } else {
    String text;
    Meta::ToString(value, text);
    return text.c_str();
  }
}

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
};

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
    return {name, &ValueType, &Keyed, &Single, &FromObject, &AddKey, &SetValue, &Sample};
  }
};

const TrackType kTrackTypes[] = {
    Track<float>::Make("float"),         Track<int32_t>::Make("int"),       Track<bool>::Make("bool"),
    Track<Vector3>::Make("Vector3"),     Track<Quaternion>::Make("Quaternion"), Track<Transform>::Make("Transform"),
    Track<Color>::Make("Color"),         Track<Polar>::Make("Polar"),       Track<String>::Make("String"),
    Track<Symbol>::Make("Symbol"),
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

struct TrackValue {
  const TrackType* mpType = nullptr;
  bool mbKeyed = false;
  std::string mName;
  AnimationValueInterfaceBase* mpValue = nullptr;  // owned by the animation

  MetaClassDescription* Description() const { return mbKeyed ? mpType->mpKeyed() : mpType->mpSingle(); }
};

struct Values {
  std::string mFileName;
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
    if (command == "animation") {
      if (!(words >> values.mFileName)) return failAt("animation needs a file name");
    } else if (command == "track") {
      std::string type, family, name, option;
      if (!(words >> type >> family >> name)) return failAt("track needs a type, keyframed or single, and a name");
      TrackValue track;
      track.mpType = FindType(type);
      if (!track.mpType) return failAt("unknown value type " + type);
      if (family != "keyframed" && family != "single") return failAt("a track is keyframed or single, not " + family);
      track.mbKeyed = family == "keyframed";
      track.mName = name;
      // Provisional: compressed and bit-packed tracks are made here once the
      // encoder of packed key streams exists.
      void* object = track.Description()->New();
      track.mpValue = track.mpType->mpFromObject(object, track.mbKeyed);
      if (!track.mpValue || !values.mAnimation.AddValue(track.mpValue)) return failAt("out of memory");
      values.mTracks.push_back(track);
      track.mpValue->mName = Symbol(name.c_str());
      SymbolNames()[track.mpValue->mName.GetCRC()] = name;
      while (words >> option) {
        if (option == "additive") {
          track.mpValue->mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
        } else if (option == "kind") {
          int kind = -1;
          if (!(words >> kind) || kind < 0 || kind > 255) return failAt("kind needs a number from 0 to 255");
          track.mpValue->SetKind(static_cast<uint32_t>(kind));
        } else {
          return failAt("unknown track option " + option);
        }
      }
    } else if (command == "key") {
      if (values.mTracks.empty() || !values.mTracks.back().mbKeyed) return failAt("key outside a keyframed track");
      std::string timeText, valueText, modeText;
      if (!(words >> timeText >> valueText)) return failAt("key needs a time and a value");
      char* end = nullptr;
      const float time = std::strtof(timeText.c_str(), &end);
      if (end == timeText.c_str() || *end != '\0' || !std::isfinite(time)) return failAt("bad key time " + timeText);
      int32_t mode = eTangentKnot;
      if (words >> modeText && !ParseMode(modeText, mode)) return failAt("unknown tangent mode " + modeText);
      TrackValue& track = values.mTracks.back();
      if (!track.mpType->mpAddKey(track.mpValue, time, valueText, mode)) {
        return failAt("cannot read \"" + valueText + "\" as " + track.mpType->mpName);
      }
    } else if (command == "value") {
      if (values.mTracks.empty() || values.mTracks.back().mbKeyed) return failAt("value outside a single track");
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
  if (values.mFileName.empty()) {
    error = path + ": no animation statement";
    return false;
  }
  for (const TrackValue& t : values.mTracks) {
    values.mAnimation.mLength = std::max(values.mAnimation.mLength, t.mpValue->GetEndTime());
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
    if (!track.mpType) {
      error = "track " + std::to_string(i) + " has a value type this tool does not know";
      return false;
    }
    auto found = SymbolNames().find(track.mpValue->mName.GetCRC());
    track.mName = found != SymbolNames().end() ? found->second : track.mpValue->mName.AsString().c_str();
    values.mTracks.push_back(track);
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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
    result = Sample(argv[2], times);
  } else if (argc == 3) {
    result = Build(argv[1], argv[2]);
  } else {
    std::fprintf(stderr,
                 "usage: animbuild <description> <output folder>\n"
                 "       animbuild --dump <animation file or description> <time> ...\n");
  }
  HandleTable::DestroyHandleTable();
  return result;
}
