// animbuild's skeletons and transition maps (SkeletonBuild.h).
#include "SkeletonBuild.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "animation/playback/TransitionMap.h"
#include "animation/skeleton/Skeleton.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamFile.h"

namespace SkeletonBuild {
namespace {

// Returns 1 so that a caller can write "return Fail(...)" and hand the message and the failing
// status back in one step, as Build and Dump do.
int Fail(const std::string& message) {
  std::fprintf(stderr, "animbuild: %s\n", message.c_str());
  return 1;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending. The match is case-sensitive.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Texts of the names read from descriptions.
std::map<uint64_t, std::string>& Names() {
  // A function static, so one map serves the whole run: Named fills it and NameText reads it. The
  // key is the symbol's CRC, so two spellings with the same CRC share one entry and the later text
  // is kept.
  static std::map<uint64_t, std::string> names;
  return names;
}

// Falls back to the symbol's own text for a name that no description brought in, such as a joint
// of a stored ".skl".
std::string NameText(const Symbol& s) {
  auto found = Names().find(s.GetCRC());
  return found != Names().end() ? found->second : std::string(s.AsString().c_str());
}

Symbol Named(const std::string& text) {
  Symbol s(text.c_str());
  Names()[s.GetCRC()] = text;
  return s;
}

// Leaves out untouched unless the whole text is a valid vector.
bool ParseVector(const std::string& text, Vector3& out) {
  float v[3];
  char tail = 0;
  // The trailing %c catches leftovers: "1,2,3" converts three fields and passes, "1,2,3x" converts
  // four and "1,2" only two, so both are refused.
  if (std::sscanf(text.c_str(), "%f,%f,%f%c", &v[0], &v[1], &v[2], &tail) != 3) return false;
  // sscanf also accepts "nan" and "inf", which must not reach a joint's position.
  for (float f : v) {
    if (!std::isfinite(f)) return false;
  }
  out = Vector3(v[0], v[1], v[2]);
  return true;
}

// An unknown word leaves mode as it was. The words are compared exactly, so "Knot" is not "knot".
bool ParseMode(const std::string& word, int32_t& mode) {
  static const std::pair<const char*, int32_t> kModes[] = {
      {"stepped", eTangentStepped}, {"knot", eTangentKnot}, {"smooth", eTangentSmooth}, {"flat", eTangentFlat}};
  for (const auto& [name, value] : kModes) {
    if (word == name) {
      mode = value;
      return true;
    }
  }
  return false;
}

// Hands out a description one statement at a time and remembers where it is, so that ReadSkeleton
// and ReadMap can prefix their errors with path and line through At.
struct Reader {
  explicit Reader(const std::string& path) : mPath(path), mIn(path) {}
  // On success command holds the first word and words stands just after it, ready for the caller
  // to extract the arguments. False means the end of the input.
  bool Next(std::istringstream& words, std::string& command) {
    std::string line;
    while (std::getline(mIn, line)) {
      // Counted before blank and comment lines are skipped, so the number in an error matches the
      // file.
      ++mLine;
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      // A new stream for each line also drops the end-of-input state that reading the previous
      // line's last word left behind.
      words = std::istringstream(line);
      if (words >> command) return true;
    }
    return false;
  }
  std::string At(const std::string& why) const { return mPath + ":" + std::to_string(mLine) + ": " + why; }
  std::string mPath;
  std::ifstream mIn;
  int mLine = 0;
};

// Fills skeleton as it reads, so after a false return it may hold the joints before the error;
// Build and Load both give up on it then.
bool ReadSkeleton(const std::string& path, Skeleton& skeleton, std::string& file, std::string& error) {
  Reader in(path);
  if (!in.mIn) {
    error = "cannot read " + path;
    return false;
  }
  std::istringstream words;
  std::string command;
  while (in.Next(words, command)) {
    if (command == "skeleton") {
      // The comma expression first stores the message and then yields false as the return value;
      // the other error returns use the same form.
      if (!(words >> file)) return error = in.At("skeleton needs a file name"), false;
    } else if (command == "joint") {
      std::string name, parent, position, option;
      Skeleton::Entry e;
      // The position is read as a single word, so it cannot contain spaces: "0, 1, 0" would arrive
      // as "0," and be refused.
      if (!(words >> name >> parent >> position) || !ParseVector(position, e.mLocalPos)) {
        return error = in.At("joint needs a name, a parent (or -) and a position x,y,z"), false;
      }
      e.mJointName = Named(name);
      if (skeleton.FindEntryIndex(e.mJointName) >= 0) return error = in.At("joint " + name + " is named twice"), false;
      if (parent != "-") {
        e.mParentName = Named(parent);
        // The joint itself has not been added yet, so it cannot name itself as parent. Any index
        // found belongs to an earlier entry, which keeps parents before children and rules out
        // cycles.
        e.mParentIndex = skeleton.FindEntryIndex(e.mParentName);
        if (e.mParentIndex < 0) return error = in.At("parent " + parent + " is not a joint above"), false;
      }
      e.mRestXform = Transform(Quaternion(), e.mLocalPos);
      const Vector3& p = e.mLocalPos;
      // The bone length is the distance from the parent: an offset of 3,4,0 gives 5.
      e.mBoneLength = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      // Runs until the line has no more words. Each round must take a whole "group <name>
      // <weight>", so a missing weight or a stray word is an error; a group named twice keeps its
      // last weight.
      while (words >> option) {
        std::string group;
        float weight = 0.0f;
        if (option != "group" || !(words >> group >> weight) || !std::isfinite(weight)) {
          return error = in.At("a joint's options are group <name> <weight>"), false;
        }
        e.mResourceGroupMembership[String(group.c_str())] = weight;
      }
      // Tested before the add, so exactly kMaxJoints joints are accepted and the next one is
      // refused.
      if (skeleton.GetNumEntries() >= Skeleton::kMaxJoints) return error = in.At("more than 512 joints"), false;
      skeleton.mEntries.Add(e);
    } else {
      return error = in.At("unknown statement " + command), false;
    }
  }
  // Checked only at the end, so the skeleton statement may stand anywhere in the description.
  if (file.empty()) return error = path + ": no skeleton statement", false;
  return true;
}

bool ReadMap(const std::string& path, TransitionMap& map, std::string& file, std::string& error) {
  Reader in(path);
  if (!in.mIn) {
    error = "cannot read " + path;
    return false;
  }
  std::istringstream words;
  std::string command;
  // Null until the first group statement, which is how a key outside a group is noticed. Only a
  // group statement can add a map entry, and it sets this pointer again, so a key never works
  // through one taken before an insertion.
  TransitionRemapper* current = nullptr;
  bool keyed = false;
  while (in.Next(words, command)) {
    if (command == "transitionmap") {
      if (!(words >> file)) return error = in.At("transitionmap needs a file name"), false;
    } else if (command == "group") {
      std::string group;
      if (!(words >> group)) return error = in.At("group needs a resource group name"), false;
      current = &map.mTransitionRemappers[String(group.c_str())].mRemapper;
      // Naming a group again selects the same entry, and its next key starts the curve afresh.
      keyed = false;
    } else if (command == "key") {
      if (!current) return error = in.At("key outside a group"), false;
      float time = 0.0f, value = 0.0f;
      std::string modeText;
      int32_t mode = eTangentKnot;
      if (!(words >> time >> value) || !std::isfinite(time) || !std::isfinite(value)) {
        return error = in.At("key needs a contribution and its remapped value"), false;
      }
      // Without a third word the extraction fails and the mode stays eTangentKnot; only a word
      // that is present but unknown is an error.
      if (words >> modeText && !ParseMode(modeText, mode)) return error = in.At("unknown tangent mode " + modeText), false;
      // The default curve is dropped at the group's first key only. A group with two keys clears
      // once and ends with those two; a group without keys keeps the default.
      if (!keyed) current->mRemapKeys.mSamples.ClearElements();
      keyed = true;
      current->mRemapKeys.AddKey(time, value, mode);
    } else {
      return error = in.At("unknown statement " + command), false;
    }
  }
  if (file.empty()) return error = path + ": no transitionmap statement", false;
  return true;
}

template <class T>
int Write(T& object, const std::string& outPath) {
  Ptr<DataStream> target = DataStreamFile_Posix::Open(String(outPath.c_str()), DataStreamFile_Posix::eAccess_Write,
                                                     DataStreamFile_Posix::eDisposition_CreateAlways);
  MetaStream writer;
  if (!target || !writer.Open(target, MetaStream::eMode_Write, 0)) return Fail("cannot write " + outPath);
  if (Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer) != eMetaOpResult_Succeeded) {
    return Fail(outPath + " does not write");
  }
  // The result of Close is part of the check: zero counts as a failed write even though the object
  // serialised.
  if (writer.Close() == 0) return Fail("cannot write " + outPath);
  return 0;
}

// Reads a stored resource, or a description written to memory and read back.
template <class T>
bool Load(const std::string& path, T& object, std::string& error) {
  Ptr<DataStream> data;
  // A description takes the same way in as a stored resource, so Dump lists what the engine's
  // reader makes of it and not what the parser built.
  if (IsSkeletonDescription(path) || IsTransitionMapDescription(path)) {
    T described;
    std::string file;
    bool ok;
    // Decided at compile time because each parser accepts only its own type; with a plain if, the
    // branch for the other type would not compile.
    if constexpr (std::is_same_v<T, Skeleton>) {
      ok = ReadSkeleton(path, described, file, error);
    } else {
      ok = ReadMap(path, described, file, error);
    }
    if (!ok) return false;
    MetaStream writer;
    if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(file.c_str())), 0) ||
        Meta::SerializeObject(&described, GetTypeDescription<T>(), nullptr, &writer) != eMetaOpResult_Succeeded) {
      error = path + " does not write";
      return false;
    }
    data = writer.CloseToDataStream();
  } else {
    data = DataStreamFile_Posix::Open(String(path.c_str()), DataStreamFile_Posix::eAccess_Read,
                                       DataStreamFile_Posix::eDisposition_OpenExisting);
  }
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) {
    error = "cannot open " + path;
    return false;
  }
  const int32_t r = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &reader);
  // Asked before the reader is closed. A read counts only if the serialiser succeeded and the
  // stream reports no fault.
  const bool fault = reader.HasReadFault();
  reader.Close();
  if (r != eMetaOpResult_Succeeded || fault) {
    error = path + " does not read";
    return false;
  }
  return true;
}

}  // namespace

bool IsSkeletonDescription(const std::string& path) { return EndsWith(path, ".skldesc"); }
bool IsTransitionMapDescription(const std::string& path) { return EndsWith(path, ".tmapdesc"); }
// ".skldesc" does not end with ".skl", so the stored and the described forms need separate tests.
bool IsSkeletonOrMap(const std::string& path) {
  return EndsWith(path, ".skl") || EndsWith(path, ".tmap") || IsSkeletonDescription(path) ||
         IsTransitionMapDescription(path);
}

// Whatever is not a skeleton description is parsed as a transition map. The output name comes from
// the description's own statement, not from the description's path.
int Build(const std::string& description, const std::string& folder) {
  std::string file, error;
  if (IsSkeletonDescription(description)) {
    Skeleton skeleton;
    if (!ReadSkeleton(description, skeleton, file, error)) return Fail(error);
    return Write(skeleton, folder + "/" + file);
  }
  TransitionMap map;
  if (!ReadMap(description, map, file, error)) return Fail(error);
  return Write(map, folder + "/" + file);
}

// The times matter only for a map, which prints one line per group and time: two groups and three
// times give six lines, and no times give none.
int Dump(const std::string& path, const std::vector<float>& times) {
  std::string error;
  if (EndsWith(path, ".skl") || IsSkeletonDescription(path)) {
    Skeleton skeleton;
    if (!Load(path, skeleton, error)) return Fail(error);
    for (int32_t i = 0; i < skeleton.GetNumEntries(); ++i) {
      const Skeleton::Entry& e = skeleton.mEntries[i];
      std::printf("joint %d %s parent=%d pos=%g,%g,%g", i, NameText(e.mJointName).c_str(), e.mParentIndex,
                  static_cast<double>(e.mLocalPos.x), static_cast<double>(e.mLocalPos.y),
                  static_cast<double>(e.mLocalPos.z));
      for (const auto& [group, weight] : e.mResourceGroupMembership) {
        std::printf(" %s=%g", group.c_str(), static_cast<double>(weight));
      }
      std::printf("\n");
    }
    return 0;
  }
  TransitionMap map;
  if (!Load(path, map, error)) return Fail(error);
  for (auto& [group, info] : map.mTransitionRemappers) {
    for (float t : times) {
      std::printf("group %s in=%g out=%g\n", group.c_str(), static_cast<double>(t),
                  static_cast<double>(info.mRemapper.Remap(t)));
    }
  }
  return 0;
}

}  // namespace SkeletonBuild
