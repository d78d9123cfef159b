/*
 * Turns a parsed sound description into bank files held in memory, keyed by file name. Build
 * resolves each described event into a manifest entry, has the sounds it uses encoded into
 * numbered blobs, and passes both to Finish, which serialises them and reads the result back
 * before storing it. Ids are not stored in the description: they are hashed from full paths, so
 * references between events and buses, and from other tools, agree as long as the path text is
 * identical. One extra strings bank, written last, lists the paths behind the ids of all the
 * banks.
 */
#include "SoundBankBuild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "SoundSynth.h"

namespace SoundBankBuild {

namespace {

// 64-bit FNV-1a with the starting value left to the caller, so one text can give two different
// hashes. The bytes are taken as unsigned because a sign-extended byte above 0x7f would flip the
// upper bits of h too. The multiplication wraps modulo 2^64, as the algorithm expects.
uint64_t Fnv1a(const std::string& text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Writes the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A float that reads back as a float (never as a whole number).
std::string Real(float v) {
  char buf[32];
  // Nine significant digits are enough to recover any finite 32-bit float exactly. A whole value
  // prints without a point, so 2 becomes "2.0" below, while 1e10 prints as "1e+10" and already
  // shows that it is a float.
  std::snprintf(buf, sizeof(buf), "%.9g", static_cast<double>(v));
  std::string s = buf;
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

std::string Parameters(const std::vector<SoundBank::Parameter>& params) {
  std::string out = "[";
  for (size_t i = 0; i < params.size(); ++i) {
    const SoundBank::Parameter& p = params[i];
    out += (i ? "," : "") + std::string("{\"name\":") + Quote(p.mName) + ",\"type\":" + std::to_string(p.mType) +
           ",\"min\":" + Real(p.mMinimum) + ",\"max\":" + Real(p.mMaximum) + ",\"default\":" + Real(p.mDefault) +
           ",\"ends\":" + Bool(p.mEnds) + "}";
  }
  return out + "]";
}

// The object carries no type field: the form of each literal is the only mark of its type. An
// integer 3 is written as 3 and a float 3 as 3.0, so the float case must keep going through Real.
std::string Properties(const std::vector<SoundBank::UserProperty>& props) {
  std::string out = "{";
  for (size_t i = 0; i < props.size(); ++i) {
    const SoundBank::UserProperty& p = props[i];
    out += (i ? "," : "") + Quote(p.mName) + ":";
    switch (p.mType) {
      case SoundBank::PropertyType::Integer: out += std::to_string(p.mInteger); break;
      case SoundBank::PropertyType::Boolean: out += Bool(p.mBoolean); break;
      case SoundBank::PropertyType::Float: out += Real(p.mFloat); break;
      case SoundBank::PropertyType::String: out += Quote(p.mString); break;
    }
  }
  return out + "}";
}

}  // namespace

// The same path gives the same id in every bank and every run, and scenebuild calls this too to
// name events in scene files. Changing a constant, the bit layout or the spelling of a path
// therefore breaks the link to files already built. The text is hashed as it stands, prefix and
// letter case included.
SoundBank::Guid MakeGuid(const std::string& fullPath) {
  const uint64_t a = Fnv1a(fullPath, 0xcbf29ce484222325ull);
  // The second seed depends on the first hash, so the two halves of the id differ although they
  // come from the same text.
  const uint64_t b = Fnv1a(fullPath, a ^ 0x9e3779b97f4a7c15ull);
  SoundBank::Guid g;
  // For a = 0x1122334455667788 the fields are 0x11223344, 0x5566 and 0x7788; b then fills the last
  // eight bytes from its highest byte down.
  g.mData1 = static_cast<uint32_t>(a >> 32);
  g.mData2 = static_cast<uint16_t>(a >> 16);
  g.mData3 = static_cast<uint16_t>(a);
  for (int i = 0; i < 8; ++i) g.mData4[i] = static_cast<uint8_t>(b >> (56 - 8 * i));
  return g;
}

// Layout: a 16-byte header (magic, version, manifest size, blob count), the manifest text, one
// entry per blob, then the blob bytes back to back without padding.
std::vector<uint8_t> WriteBank(const std::string& manifestJson, const std::vector<BlobBytes>& blobs) {
  std::vector<uint8_t> out{'E', 'B', 'N', 'K'};
  PutU32(out, SoundBank::kVersion);
  PutU32(out, static_cast<uint32_t>(manifestJson.size()));
  PutU32(out, static_cast<uint32_t>(blobs.size()));
  out.insert(out.end(), manifestJson.begin(), manifestJson.end());
  // Offsets count from the start of the file, and this must be worked out before the entries are
  // appended, while out ends at the manifest. Each entry is three 32-bit numbers, which
  // kBlobEntrySize has to match: a 100-byte manifest and two blobs put the first blob at 16 + 100
  // + 24 = 140.
  uint32_t offset = static_cast<uint32_t>(out.size() + blobs.size() * SoundBank::kBlobEntrySize);
  for (const BlobBytes& blob : blobs) {
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(blob.mBytes.size()));
    PutU32(out, static_cast<uint32_t>(blob.mKind));
    offset += static_cast<uint32_t>(blob.mBytes.size());
  }
  for (const BlobBytes& blob : blobs) out.insert(out.end(), blob.mBytes.begin(), blob.mBytes.end());
  return out;
}

std::string WriteManifest(const SoundBank::Manifest& m) {
  std::string out = "{\"buses\":[";
  for (size_t i = 0; i < m.mBuses.size(); ++i) {
    out += (i ? "," : "") + std::string("{\"id\":") + Quote(SoundBank::FormatGuid(m.mBuses[i].mId)) +
           ",\"path\":" + Quote(m.mBuses[i].mPath) + "}";
  }
  std::string events, snapshots;
  for (const SoundBank::Event& e : m.mEvents) {
    // Events and snapshots share one vector but go to separate arrays. The comma therefore depends
    // on whether the chosen list is empty, not on the position in mEvents.
    std::string& list = e.mSnapshot ? snapshots : events;
    list += (list.empty() ? "" : ",") + std::string("{\"id\":") + Quote(SoundBank::FormatGuid(e.mId)) +
            ",\"path\":" + Quote(e.mPath) + ",\"fade\":" + std::to_string(e.mFadeMs) +
            ",\"parameters\":" + Parameters(e.mParameters);
    // A snapshot's object ends with its bus levels; the playback fields below are written for
    // events only.
    if (e.mSnapshot) {
      list += ",\"levels\":[";
      for (size_t i = 0; i < e.mLevels.size(); ++i) {
        list += (i ? "," : "") + std::string("{\"bus\":") + Quote(SoundBank::FormatGuid(e.mLevels[i].mBus)) +
                ",\"level\":" + Real(e.mLevels[i].mLevel) + "}";
      }
      list += "]}";
      continue;
    }
    list += ",\"length\":" + std::to_string(e.mLengthMs) + ",\"oneshot\":" + Bool(e.mOneshot) + ",\"3d\":" +
            Bool(e.m3D) + (e.mHasBus ? ",\"bus\":" + Quote(SoundBank::FormatGuid(e.mBus)) : std::string()) +
            ",\"sound\":" + std::to_string(e.mSound) + ",\"programmer\":" + Bool(e.mProgrammer) +
            ",\"sustain\":" + std::to_string(e.mSustainMs) + ",\"cues\":" + std::to_string(e.mCueCount) +
            ",\"mindistance\":" + Real(e.mMinDistance) + ",\"maxdistance\":" + Real(e.mMaxDistance) +
            ",\"properties\":" + Properties(e.mProperties) + "}";
  }
  out += "],\"events\":[" + events + "],\"snapshots\":[" + snapshots + "],\"sounds\":[";
  for (size_t i = 0; i < m.mSounds.size(); ++i) {
    out += (i ? "," : "") + std::string("{\"name\":") + Quote(m.mSounds[i].mName) +
           ",\"sound\":" + std::to_string(m.mSounds[i].mSound) + "}";
  }
  out += "],\"strings\":[";
  for (size_t i = 0; i < m.mStrings.size(); ++i) {
    out += (i ? "," : "") + std::string("{\"id\":") + Quote(SoundBank::FormatGuid(m.mStrings[i].mId)) +
           ",\"path\":" + Quote(m.mStrings[i].mPath) + "}";
  }
  return out + "]}";
}

namespace {

// Collects one bank's blobs: each described sound once, in first-use order.
class BlobSet {
 public:
  BlobSet(const SoundDescription::Description& d, std::string& error) : mDescription(d), mError(error) {}

  // The blob index of a sound (made on first use) and its length; -1 on failure.
  int32_t Use(const std::string& name, uint32_t& lengthMs) {
    // A repeated name returns the earlier index and length without encoding again. The match is by
    // name, so two sounds with equal content but different names take two blobs.
    for (size_t i = 0; i < mNames.size(); ++i) {
      if (mNames[i] == name) {
        lengthMs = mLengths[i];
        return static_cast<int32_t>(i);
      }
    }
    for (const SoundDescription::Sound& s : mDescription.mSounds) {
      if (s.mName != name) continue;
      BlobBytes blob;
      blob.mKind = s.mVorbis ? SoundBank::BlobKind::Vorbis : SoundBank::BlobKind::Wave;
      // Nothing is recorded until encoding succeeds, which keeps the three vectors the same
      // length.
      if (!SoundSynth::Encode(s, blob.mBytes, lengthMs, mError)) return -1;
      mNames.push_back(name);
      mLengths.push_back(lengthMs);
      mBlobs.push_back(std::move(blob));
      return static_cast<int32_t>(mBlobs.size() - 1);
    }
    mError = "no sound \"" + name + "\"";
    return -1;
  }

  const std::vector<BlobBytes>& Blobs() const { return mBlobs; }

 private:
  const SoundDescription::Description& mDescription;
  std::string& mError;
  // Parallel vectors: entry i of each belongs to blob i, the number events and lines store as
  // their sound.
  std::vector<std::string> mNames;
  std::vector<uint32_t> mLengths;
  std::vector<BlobBytes> mBlobs;
};

bool Finish(const std::string& fileName, const SoundBank::Manifest& manifest, const std::vector<BlobBytes>& blobs,
            std::map<std::string, std::vector<uint8_t>>& files, std::string& error) {
  std::vector<uint8_t> bytes = WriteBank(WriteManifest(manifest), blobs);
  SoundBank::Bank check;
  // Reading the bytes back catches a writer that no longer agrees with the reader at build time.
  // Only a bank that passes is stored in files.
  if (!SoundBank::Read(bytes.data(), bytes.size(), check, error)) {
    error = fileName + " does not read back: " + error;
    return false;
  }
  files[fileName] = std::move(bytes);
  return true;
}

}  // namespace

bool Build(const SoundDescription::Description& d, std::map<std::string, std::vector<uint8_t>>& files,
           std::string& error) {
  files.clear();
  error.clear();
  if (d.mBanks.empty()) {
    error = "no bank is described";
    return false;
  }
  // The root bus exists without being described; the other valid buses are those of the first
  // bank, and events in every bank are checked against this set.
  std::set<std::string> busPaths = {"/"};
  for (const std::string& b : d.mBanks.front().mBuses) busPaths.insert(b);
  SoundBank::Manifest strings;
  for (size_t bankIndex = 0; bankIndex < d.mBanks.size(); ++bankIndex) {
    const SoundDescription::Bank& bank = d.mBanks[bankIndex];
    SoundBank::Manifest manifest;
    // Made anew for each bank, so blob indices start at 0 and a sound used in two banks is stored
    // in both. It writes its messages into the same error string as Build.
    BlobSet blobs(d, error);
    if (bankIndex == 0) {
      manifest.mBuses.push_back({MakeGuid("bus:/"), "bus:/"});
      for (const std::string& b : bank.mBuses) manifest.mBuses.push_back({MakeGuid("bus:" + b), "bus:" + b});
    }
    for (const SoundDescription::Event& e : bank.mEvents) {
      SoundBank::Event event;
      event.mSnapshot = e.mSnapshot;
      // The prefix is part of the hashed text: /sfx/footstep becomes "event:/sfx/footstep", the
      // form scenebuild hashes, and a snapshot of the same name gets a different id.
      event.mPath = (e.mSnapshot ? "snapshot:" : "event:") + e.mPath;
      event.mId = MakeGuid(event.mPath);
      event.mOneshot = e.mOneshot;
      event.m3D = e.m3D;
      event.mFadeMs = e.mFadeMs;
      event.mSustainMs = e.mSustainMs;
      // A negative sustain time means no sustain point, hence no cue; a sustain at 0 ms still
      // counts as one.
      event.mCueCount = e.mSustainMs >= 0 ? 1 : 0;
      event.mMinDistance = e.mMinDistance;
      event.mMaxDistance = e.mMaxDistance;
      event.mProgrammer = e.mProgrammer;
      const std::string where = "line " + std::to_string(e.mLine) + ": ";
      // Checked for snapshots as well, although only events store the bus.
      if (!busPaths.count(e.mBus)) {
        error = where + "no bus " + e.mBus;
        return false;
      }
      if (!e.mSnapshot) {
        event.mHasBus = true;
        event.mBus = MakeGuid("bus:" + e.mBus);
      }
      uint32_t soundLength = 0;
      if (!e.mSound.empty()) {
        event.mSound = blobs.Use(e.mSound, soundLength);
        if (event.mSound < 0) {
          error = where + error;
          return false;
        }
      }
      // A described length wins, even 0; a negative one falls back to the encoded sound's length.
      // With a 1200 ms sound, -1 gives 1200, and without a sound it gives 0.
      event.mLengthMs = e.mLengthMs >= 0 ? static_cast<uint32_t>(e.mLengthMs) : soundLength;
      for (const SoundDescription::Parameter& p : e.mParameters) {
        event.mParameters.push_back({p.mName, p.mType, p.mMinimum, p.mMaximum, p.mDefault, p.mEnds});
      }
      for (const SoundDescription::Property& p : e.mProperties) {
        SoundBank::UserProperty prop;
        prop.mName = p.mName;
        if (p.mType == "int") {
          prop.mType = SoundBank::PropertyType::Integer;
          prop.mInteger = static_cast<int32_t>(std::strtol(p.mValue.c_str(), nullptr, 10));
        } else if (p.mType == "bool") {
          prop.mType = SoundBank::PropertyType::Boolean;
          prop.mBoolean = p.mValue == "true";
        } else if (p.mType == "float") {
          prop.mType = SoundBank::PropertyType::Float;
          prop.mFloat = std::strtof(p.mValue.c_str(), nullptr);
        } else {
          // Any type name other than the three above ends here and keeps its text as it is.
          prop.mType = SoundBank::PropertyType::String;
          prop.mString = p.mValue;
        }
        event.mProperties.push_back(prop);
      }
      for (const SoundDescription::Level& l : e.mLevels) {
        if (!busPaths.count(l.mBus)) {
          error = where + "no bus " + l.mBus;
          return false;
        }
        event.mLevels.push_back({MakeGuid("bus:" + l.mBus), l.mLevel});
      }
      manifest.mEvents.push_back(std::move(event));
    }
    for (const SoundDescription::Line& line : bank.mLines) {
      uint32_t length = 0;
      const int32_t index = blobs.Use(line.mSound, length);
      if (index < 0) return false;
      manifest.mSounds.push_back({line.mName, index});
    }
    // The ids are hashes and cannot be turned back into paths, so the pairs are gathered from
    // every bank for the strings bank.
    for (const SoundBank::Bus& b : manifest.mBuses) strings.mStrings.push_back({b.mId, b.mPath});
    for (const SoundBank::Event& e : manifest.mEvents) strings.mStrings.push_back({e.mId, e.mPath});
    if (!Finish(bank.mName + ".bank", manifest, blobs.Blobs(), files, error)) return false;
  }
  // Named after the first bank: "main" gives main.bank and main.strings.bank. It holds no blobs.
  return Finish(d.mBanks.front().mName + ".strings.bank", strings, {}, files, error);
}

bool BuildText(const std::string& text, std::map<std::string, std::vector<uint8_t>>& files, std::string& error) {
  SoundDescription::Description d;
  // When parsing fails Build is not run, so files is not cleared and keeps what the caller had in
  // it.
  return SoundDescription::Parse(text, d, error) && Build(d, files, error);
}

}  // namespace SoundBankBuild
