/*
 * Turns the raw bytes of a bank into a checked model. Read takes the header, bounds the manifest
 * and the blob table against the file size and collects the blob entries; ReadManifest then vets
 * the JSON text, has yajl build a tree from it and lets a ManifestReader copy that tree into a
 * Manifest. The blob count travels along so that sound indices can be held against the table. The
 * reader's helpers leave the caller's default in place when an optional member is absent, and
 * chains of them stop at the first failure, which leaves the output empty.
 */
#include "Sound/BankFile.h"

#include <yajl/yajl_tree.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace SoundBank {

namespace {

// Deepest nesting a manifest may have; the parse tree is freed recursively,
// so a file of a million brackets must be refused before it is parsed.
constexpr int kMaxDepth = 16;

// Assembled byte by byte, so it works at any alignment and on any host byte order: 10 01 00 00
// (hex) gives 0x110, or 272. The caller must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The -1 lets ParseGuid test both digits of a pair with a plain sign check. Upper case is taken
// too, though FormatGuid writes lower case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The nesting depth of JSON text, brackets inside strings not counted; -1
// when it exceeds kMaxDepth.
int NestingDepth(const char* text, size_t size) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (inString) {
      // The escaped character is stepped over, so that \" does not end the string. A backslash as
      // the last byte takes i past size, which ends the loop.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // Sixteen open brackets pass and the seventeenth answers -1 at once, without scanning the
      // rest.
      if (++depth > kMaxDepth) return -1;
      if (depth > deepest) deepest = depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Walks one parsed manifest; the first failure keeps its reason.
class ManifestReader {
 public:
  // The error text is held by reference and must outlive the reader. It has to be empty at the
  // start, since Fail does not replace a reason already there.
  ManifestReader(size_t blobCount, std::string& error) : mBlobCount(blobCount), mError(error) {}

  // The constant false lets a check report and leave in one statement, as in "return Fail(...)" or
  // "ok || Fail(...)".
  bool Fail(const std::string& why) {
    if (mError.empty()) mError = why;
    return false;
  }

  // A linear search in which the first of two equal keys wins. Something that is no object answers
  // nullptr just as a missing member does. The value still belongs to the yajl tree, so it must
  // not be kept past yajl_tree_free.
  static yajl_val Member(yajl_val object, const char* name) {
    if (!YAJL_IS_OBJECT(object)) return nullptr;
    for (size_t i = 0; i < object->u.object.len; ++i) {
      if (std::strcmp(object->u.object.keys[i], name) == 0) return object->u.object.values[i];
    }
    return nullptr;
  }

  // The text is copied into out, so it outlives the tree. An absent optional member answers true
  // and leaves out as it was.
  bool String(yajl_val object, const char* name, std::string& out, bool required) {
    yajl_val v = Member(object, name);
    if (!v) return !required || Fail(std::string("missing \"") + name + "\"");
    if (!YAJL_IS_STRING(v)) return Fail(std::string("\"") + name + "\" is not text");
    out = v->u.string;
    return true;
  }

  // present tells whether the member exists at all and is set before any check, so it can be true
  // even when the call fails. Events uses it to fill mHasBus.
  bool Id(yajl_val object, const char* name, Guid& out, bool required, bool* present = nullptr) {
    std::string text;
    yajl_val v = Member(object, name);
    if (present) *present = v != nullptr;
    if (!String(object, name, text, required)) return false;
    // An absent optional id has to leave here: the text is still empty, and ParseGuid would refuse
    // it.
    if (!v) return true;
    return ParseGuid(text, out) || Fail(std::string("\"") + name + "\" is not a GUID");
  }

  bool Bool(yajl_val object, const char* name, bool& out) {
    yajl_val v = Member(object, name);
    if (!v) return true;
    if (!YAJL_IS_TRUE(v) && !YAJL_IS_FALSE(v)) return Fail(std::string("\"") + name + "\" is not true or false");
    out = YAJL_IS_TRUE(v);
    return true;
  }

  // Both bounds are inclusive. yajl marks a number as an integer when its text is whole and fits
  // 64 bits, so 5 is taken and 5.0 is refused. The bounds callers pass are what makes their later
  // narrowing casts lossless.
  bool Int(yajl_val object, const char* name, int64_t lo, int64_t hi, int64_t& out) {
    yajl_val v = Member(object, name);
    if (!v) return true;
    if (!YAJL_IS_INTEGER(v) || v->u.number.i < lo || v->u.number.i > hi) {
      return Fail(std::string("\"") + name + "\" is not a whole number in range");
    }
    out = v->u.number.i;
    return true;
  }

  // Whole numbers are taken as well, since yajl gives them a double value too. The bound of 2e30
  // comes first and keeps the cast within float's range; the limit that counts is the one on the
  // float, so 1.5e30 passes the first test and fails the second.
  bool Float(yajl_val object, const char* name, float& out) {
    yajl_val v = Member(object, name);
    if (!v) return true;
    // The range is checked on the float kept, so that a value written back reads again.
    if (!YAJL_IS_DOUBLE(v) || !std::isfinite(v->u.number.d) || std::fabs(v->u.number.d) > 2e30 ||
        std::fabs(static_cast<float>(v->u.number.d)) > 1e30f) {
      return Fail(std::string("\"") + name + "\" is not a number");
    }
    out = static_cast<float>(v->u.number.d);
    return true;
  }

  // The value already in out goes in as the default, so an absent member keeps its -1. The blob
  // count is cast to signed for the comparison, because -1 compared as unsigned would look like a
  // huge index. With 3 blobs, -1 to 2 pass and 3 fails.
  bool SoundIndex(yajl_val object, int32_t& out) {
    int64_t index = out;
    if (!Int(object, "sound", -1, std::numeric_limits<int32_t>::max(), index)) return false;
    if (index >= static_cast<int64_t>(mBlobCount)) return Fail("a sound index is past the blob table");
    out = static_cast<int32_t>(index);
    return true;
  }

  // Each named list is absent or an array of objects.
  bool List(yajl_val root, const char* name, yajl_val& out) {
    out = Member(root, name);
    if (!out) return true;
    if (!YAJL_IS_ARRAY(out)) return Fail(std::string("\"") + name + "\" is not a list");
    // Checking the entries here lets the callers treat each one as an object without testing it
    // again.
    for (size_t i = 0; i < out->u.array.len; ++i) {
      if (!YAJL_IS_OBJECT(out->u.array.values[i])) return Fail(std::string("an entry of \"") + name + "\" is not an object");
    }
    return true;
  }

  // An absent list counts as empty, so the loops over it need no null test.
  static size_t Count(yajl_val list) { return list ? list->u.array.len : 0; }

  bool Parameters(yajl_val object, std::vector<Parameter>& out) {
    yajl_val list = nullptr;
    if (!List(object, "parameters", list)) return false;
    for (size_t i = 0; i < Count(list); ++i) {
      yajl_val p = list->u.array.values[i];
      Parameter param;
      int64_t type = 0;
      if (!String(p, "name", param.mName, true) || !Int(p, "type", 0, 100, type) ||
          !Float(p, "min", param.mMinimum) || !Float(p, "max", param.mMaximum) || !Float(p, "default", param.mDefault) ||
          !Bool(p, "ends", param.mEnds)) {
        return false;
      }
      // The checks run on the defaults mixed with what the manifest gave. An entry with just
      // "min": 2 fails here, as the maximum is still 1; one with just "min": 0.5 fails the next
      // test, as the default is still 0.
      if (param.mMaximum < param.mMinimum) return Fail("a parameter's maximum is below its minimum");
      if (param.mDefault < param.mMinimum || param.mDefault > param.mMaximum) {
        return Fail("a parameter's default is outside its range");
      }
      param.mType = static_cast<int32_t>(type);
      out.push_back(std::move(param));
    }
    return true;
  }

  // The JSON type of each value picks the property type. Properties keep the order of the
  // manifest, and repeated names are all kept.
  bool Properties(yajl_val object, std::vector<UserProperty>& out) {
    yajl_val props = Member(object, "properties");
    if (!props) return true;
    if (!YAJL_IS_OBJECT(props)) return Fail("\"properties\" is not an object");
    for (size_t i = 0; i < props->u.object.len; ++i) {
      yajl_val v = props->u.object.values[i];
      UserProperty prop;
      prop.mName = props->u.object.keys[i];
      if (YAJL_IS_TRUE(v) || YAJL_IS_FALSE(v)) {
        prop.mType = PropertyType::Boolean;
        prop.mBoolean = YAJL_IS_TRUE(v);
      } else if (YAJL_IS_INTEGER(v) && v->u.number.i >= std::numeric_limits<int32_t>::min() &&
                 v->u.number.i <= std::numeric_limits<int32_t>::max()) {
        prop.mType = PropertyType::Integer;
        prop.mInteger = static_cast<int32_t>(v->u.number.i);
      } else if (YAJL_IS_DOUBLE(v) && !YAJL_IS_INTEGER(v) && std::isfinite(v->u.number.d)) {
        // A whole number has a double value as well, so the test above leaves integers out of this
        // branch. 3000000000 does not fit 32 bits and is therefore refused below instead of
        // becoming a rounded float.
        prop.mType = PropertyType::Float;
        prop.mFloat = static_cast<float>(v->u.number.d);
      } else if (YAJL_IS_STRING(v)) {
        prop.mType = PropertyType::String;
        prop.mString = v->u.string;
      } else {
        return Fail("a user property is not a number, truth value or text");
      }
      out.push_back(std::move(prop));
    }
    return true;
  }

  // Reads the members that events and snapshots share; the prefix is what tells the two kinds of
  // path apart.
  bool EventCommon(yajl_val e, Event& event, const char* prefix) {
    int64_t fade = 0;
    if (!Id(e, "id", event.mId, true) || !String(e, "path", event.mPath, true) ||
        !Int(e, "fade", 0, 3600000, fade) || !Parameters(e, event.mParameters)) {
      return false;
    }
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a "starts with" test.
    if (event.mPath.rfind(prefix, 0) != 0) return Fail(std::string("a path does not begin with \"") + prefix + "\"");
    event.mFadeMs = static_cast<uint32_t>(fade);
    return true;
  }

  bool Events(yajl_val root, Manifest& out) {
    yajl_val list = nullptr;
    if (!List(root, "events", list)) return false;
    for (size_t i = 0; i < Count(list); ++i) {
      yajl_val e = list->u.array.values[i];
      Event event;
      // Int works on 64 bits, so these stand in for the narrower fields and must carry the same
      // defaults: sustain stays -1 when absent.
      int64_t length = 0, sustain = -1, cues = 0;
      if (!EventCommon(e, event, "event:/") || !Int(e, "length", 0, std::numeric_limits<int32_t>::max(), length) ||
          !Bool(e, "oneshot", event.mOneshot) || !Bool(e, "3d", event.m3D) ||
          !Id(e, "bus", event.mBus, false, &event.mHasBus) || !SoundIndex(e, event.mSound) ||
          !Bool(e, "programmer", event.mProgrammer) ||
          !Int(e, "sustain", -1, std::numeric_limits<int32_t>::max(), sustain) || !Int(e, "cues", 0, 64, cues) ||
          !Float(e, "mindistance", event.mMinDistance) || !Float(e, "maxdistance", event.mMaxDistance) ||
          !Properties(e, event.mProperties)) {
        return false;
      }
      // The defaults take part here too: "mindistance": 30 alone is refused, because the maximum
      // is still 20.
      if (event.mMinDistance < 0.0f || event.mMaxDistance < event.mMinDistance) {
        return Fail("an event's distances are out of order");
      }
      event.mLengthMs = static_cast<uint32_t>(length);
      event.mSustainMs = static_cast<int32_t>(sustain);
      event.mCueCount = static_cast<int32_t>(cues);
      out.mEvents.push_back(std::move(event));
    }
    return true;
  }

  // Snapshots are stored as Event entries in the same list as the events, told apart by mSnapshot.
  bool Snapshots(yajl_val root, Manifest& out) {
    yajl_val list = nullptr;
    if (!List(root, "snapshots", list)) return false;
    for (size_t i = 0; i < Count(list); ++i) {
      yajl_val s = list->u.array.values[i];
      Event snapshot;
      snapshot.mSnapshot = true;
      // Event starts out as a one-shot, so this has to be cleared by hand.
      snapshot.mOneshot = false;
      yajl_val levels = nullptr;
      if (!EventCommon(s, snapshot, "snapshot:/") || !List(s, "levels", levels)) return false;
      for (size_t j = 0; j < Count(levels); ++j) {
        BusLevel level;
        if (!Id(levels->u.array.values[j], "bus", level.mBus, true) ||
            !Float(levels->u.array.values[j], "level", level.mLevel)) {
          return false;
        }
        if (level.mLevel < 0.0f || level.mLevel > 16.0f) return Fail("a snapshot level is out of range");
        snapshot.mLevels.push_back(level);
      }
      out.mEvents.push_back(std::move(snapshot));
    }
    return true;
  }

  // On failure out may be partly filled; ReadManifest empties it.
  bool Read(yajl_val root, Manifest& out) {
    if (!YAJL_IS_OBJECT(root)) return Fail("the manifest is not an object");
    yajl_val buses = nullptr, sounds = nullptr, strings = nullptr;
    if (!List(root, "buses", buses) || !List(root, "sounds", sounds) || !List(root, "strings", strings)) return false;
    for (size_t i = 0; i < Count(buses); ++i) {
      Bus bus;
      if (!Id(buses->u.array.values[i], "id", bus.mId, true) ||
          !String(buses->u.array.values[i], "path", bus.mPath, true)) {
        return false;
      }
      if (bus.mPath.rfind("bus:/", 0) != 0) return Fail("a path does not begin with \"bus:/\"");
      out.mBuses.push_back(std::move(bus));
    }
    // Events must run before Snapshots, since both append to mEvents and the model promises events
    // first.
    if (!Events(root, out) || !Snapshots(root, out)) return false;
    for (size_t i = 0; i < Count(sounds); ++i) {
      NamedSound sound;
      if (!String(sounds->u.array.values[i], "name", sound.mName, true) ||
          !SoundIndex(sounds->u.array.values[i], sound.mSound)) {
        return false;
      }
      // SoundIndex lets -1 through, and an absent "sound" leaves -1 too; an event may go without a
      // blob but a named sound may not.
      if (sound.mSound < 0) return Fail("a named sound has no blob");
      out.mSounds.push_back(std::move(sound));
    }
    for (size_t i = 0; i < Count(strings); ++i) {
      PathEntry entry;
      if (!Id(strings->u.array.values[i], "id", entry.mId, true) ||
          !String(strings->u.array.values[i], "path", entry.mPath, true)) {
        return false;
      }
      out.mStrings.push_back(std::move(entry));
    }
    return true;
  }

 private:
  size_t mBlobCount;
  std::string& mError;
};

}  // namespace

// The first three fields are compared as numbers; a memcmp over the whole struct would make the
// order depend on the host's byte order.
bool Guid::operator<(const Guid& o) const {
  if (mData1 != o.mData1) return mData1 < o.mData1;
  if (mData2 != o.mData2) return mData2 < o.mData2;
  if (mData3 != o.mData3) return mData3 < o.mData3;
  return std::memcmp(mData4, o.mData4, sizeof(mData4)) < 0;
}

// out is written once the whole text has passed, so a malformed id leaves it untouched.
bool ParseGuid(const std::string& text, Guid& out) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}: 38 characters.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-') {
    return false;
  }
  uint8_t bytes[16];
  size_t pos = 1;
  for (int i = 0; i < 16; ++i) {
    // The hyphens stand right before a new pair of digits, so looking once per byte is enough:
    // after four bytes pos is 9, the first hyphen, and moves to 10. A stray hyphen elsewhere uses
    // up a digit's place, and the loop then meets the closing brace and fails.
    if (text[pos] == '-') ++pos;
    const int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  // The first three fields are read most significant byte first, so {01020304-... gives mData1
  // 0x01020304. The last eight bytes are kept in text order.
  out.mData1 = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
               (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
  out.mData2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out.mData3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out.mData4, bytes + 8, 8);
  return true;
}

std::string FormatGuid(const Guid& g) {
  // The text is 38 characters plus the terminator, which fits the 40.
  char text[40];
  std::snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.mData1, g.mData2,
                g.mData3, g.mData4[0], g.mData4[1], g.mData4[2], g.mData4[3], g.mData4[4], g.mData4[5], g.mData4[6],
                g.mData4[7]);
  return text;
}

bool ReadManifest(const char* text, size_t size, size_t blobCount, Manifest& out, std::string& error) {
  out = Manifest{};
  error.clear();
  // The parser is given a zero-terminated string, so it would stop at a zero byte and ignore what
  // follows.
  if (std::memchr(text, 0, size) != nullptr) {
    error = "the manifest holds a zero byte";
    return false;
  }
  if (NestingDepth(text, size) < 0) {
    error = "the manifest nests too deeply";
    return false;
  }
  // The text lies inside a larger buffer with no terminator of its own; the copy supplies one.
  const std::string copy(text, size);
  char parseError[128] = {};
  yajl_val root = yajl_tree_parse(copy.c_str(), parseError, sizeof(parseError));
  if (!root) {
    error = std::string("the manifest is not JSON: ") + parseError;
    return false;
  }
  ManifestReader reader(blobCount, error);
  const bool ok = reader.Read(root, out);
  // The tree can go before the result is used, as the reader copied every string and number out of
  // it.
  yajl_tree_free(root);
  if (!ok) out = Manifest{};
  return ok;
}

bool Read(const uint8_t* data, size_t size, Bank& out, std::string& error) {
  out = Bank{};
  error.clear();
  // The size is tested first, so that the magic and the header fields below are read inside the
  // data.
  if (size < kHeaderSize || std::memcmp(data, "EBNK", 4) != 0) {
    error = "not a bank (no \"EBNK\")";
    return false;
  }
  if (ReadU32(data + 4) != kVersion) {
    error = "unknown bank version";
    return false;
  }
  // The sums are done in 64 bits, where no 32-bit size or count can make them wrap. A manifest of
  // 100 bytes and 2 blobs give a table from 116 to 140.
  const uint64_t manifestSize = ReadU32(data + 8);
  const uint64_t blobCount = ReadU32(data + 12);
  const uint64_t tableStart = kHeaderSize + manifestSize;
  const uint64_t tableEnd = tableStart + blobCount * kBlobEntrySize;
  if (tableEnd > size) {
    error = "the manifest or the blob table runs past the end";
    return false;
  }
  // Allocated after the table is known to fit, so the count is bounded by the size of the file and
  // not by what the header claims.
  std::vector<Blob> blobs(static_cast<size_t>(blobCount));
  for (size_t i = 0; i < blobs.size(); ++i) {
    const uint8_t* entry = data + tableStart + i * kBlobEntrySize;
    const uint64_t offset = ReadU32(entry), length = ReadU32(entry + 4);
    const uint32_t kind = ReadU32(entry + 8);
    // A blob may not overlap the header, manifest or table. Its end may equal the file size, so an
    // empty blob at the very end passes.
    if (offset < tableEnd || offset + length > size) {
      error = "a blob lies outside the file's data";
      return false;
    }
    if (kind != static_cast<uint32_t>(BlobKind::Wave) && kind != static_cast<uint32_t>(BlobKind::Vorbis)) {
      error = "a blob is of an unknown kind";
      return false;
    }
    blobs[i] = Blob{static_cast<uint32_t>(offset), static_cast<uint32_t>(length), static_cast<BlobKind>(kind)};
  }
  Manifest manifest;
  if (!ReadManifest(reinterpret_cast<const char*>(data + kHeaderSize), static_cast<size_t>(manifestSize),
                    blobs.size(), manifest, error)) {
    return false;
  }
  // Both parts are moved in after the last check, so out stays empty on every failure above.
  out.mManifest = std::move(manifest);
  out.mBlobs = std::move(blobs);
  return true;
}

}  // namespace SoundBank
