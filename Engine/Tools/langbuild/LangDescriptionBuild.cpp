/*
 * Fills engine objects from the parsed model and from synthesised speech, in memory and without
 * state between calls. BuildDatabase needs just the model and refers to voices and animations by
 * name. On the speech side, MakePhonemeKeys turns phonemes into timed mouth shapes through
 * MouthShapeOf, BuildPhonemeAnimation puts those keys on a track, and WavBytes packs the samples.
 */
#include "LangDescriptionBuild.h"

#include <algorithm>

#include "animation/playback/Animation.h"
#include "animation/values/KeyframedValue.h"
#include "text/language/LanguageDB.h"

namespace LangDescription {

namespace {

// The track kind of a chore's phoneme track.
constexpr uint32_t kPhonemeTrackKind = 5;

// Writes the low byte first, as RIFF requires, whatever the host's byte order: 0x1234 becomes 34
// 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Byte by byte: GCC 12 cannot bound a range insert that may reallocate and
// reports a write past the new block.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  // Stops after four characters, leaving out the literal's terminating zero.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

bool BuildDatabase(const Description& model, const std::string& language, LanguageDB& db, std::string& error) {
  const int32_t number = LocalizeInfo::GetLanguageNumber(Symbol(language.c_str()));
  // The comparison is exact, so the caller passes the name in lower case as Parse stores it. A
  // refused language leaves db untouched.
  const bool inHeader = std::any_of(model.mLanguages.begin(), model.mLanguages.end(),
                                    [&](const Language& l) { return l.mName == language; });
  if (!inHeader || number == 0) {
    error = "language " + language + " is not in the description";
    return false;
  }
  db.miUniqueID = model.mDatabaseID;
  db.mProjectID = model.mProjectID;
  uint32_t highest = 0;
  for (const Line& line : model.mLines) {
    if (line.mLanguage != language) continue;
    LanguageRes res;
    res.mResName = Symbol(LineResourceName(model.mDatabase, line.mID).c_str());
    res.mID = line.mID;
    res.mhVoiceData.SetObject(Symbol(VoiceFileName(model.mDatabase, line.mID, language).c_str()));
    res.mhAnimation.SetObject(Symbol(PhonemeFileName(model.mDatabase, line.mID, language).c_str()));
    LanguageResLocal local;
    local.mPrefix = String(line.mSpeaker.c_str());
    local.mText = String(line.mText.c_str());
    local.mLocalInfo.SetLanguage(number);
    res.mLocalData.Add(local);
    res.mFlags.Set(LanguageRes::eFlag_IsVoiced);
    // Parse refuses a repeated pair of id and language, so a parsed model doesn't overwrite an
    // entry here.
    db.mLanguageResources[line.mID] = res;
    // Only the low 12 bits count: id 4097 (0x1001) counts as 1. Without any lines highest stays 0
    // and the next number is 1.
    highest = std::max(highest, line.mID & 0xFFFu);
  }
  db.miNextUniqueID = static_cast<int32_t>(highest) + 1;
  return true;
}

std::string MouthShapeOf(const std::string& phoneme) {
  if (phoneme.empty()) return std::string();
  // The first character alone decides, so the diphthong "aI" gets the shape of its opening "a".
  switch (phoneme[0]) {
    case 'a': case 'A': case '0': case 'O': case 'o': case 'u': case 'U':
    case 'V': case '@': case '3': case '&': case 'W':
      return "AA";
    case 'i': case 'I': case 'e': case 'E': case 'y': case 'Y': case 'j':
      return "EE";
    case 'm': case 'b': case 'p':
      return "MM";
    default:
      return std::string();
  }
}

std::vector<std::pair<float, PhonemeKey>> MakePhonemeKeys(std::vector<SpokenPhoneme> phonemes,
                                                           uint32_t sampleCount, uint32_t sampleRate) {
  std::vector<std::pair<float, PhonemeKey>> keys;
  // Times are samples divided by the rate, so a zero rate gives no keys.
  if (sampleRate == 0) return keys;
  // The span of a phoneme ends at its successor, which needs sample order; the stable sort keeps
  // the reported order for equal samples.
  std::stable_sort(phonemes.begin(), phonemes.end(),
                   [](const SpokenPhoneme& a, const SpokenPhoneme& b) { return a.mSample < b.mSample; });
  const float rate = static_cast<float>(sampleRate);
  for (size_t i = 0; i < phonemes.size(); ++i) {
    const SpokenPhoneme& p = phonemes[i];
    if (p.mSample >= sampleCount) break;
    const std::string shape = MouthShapeOf(p.mName);
    // A phoneme without a shape gets no key, yet it still ends the span of the one before it.
    if (shape.empty()) continue;
    // At 22050 samples a second, a phoneme at 2205 followed by one at 4410 spans 0.1 s: its key
    // sits at 0.1 s with 0.03 in, 0.04 held and 0.03 out.
    const uint32_t next = i + 1 < phonemes.size() ? std::min(phonemes[i + 1].mSample, sampleCount) : sampleCount;
    const float span = static_cast<float>(next - p.mSample) / rate;
    keys.emplace_back(static_cast<float>(p.mSample) / rate,
                      PhonemeKey(Symbol(shape.c_str()), 0.3f * span, 0.4f * span, 0.3f * span, 1.0f));
  }
  return keys;
}

bool BuildPhonemeAnimation(const std::vector<std::pair<float, PhonemeKey>>& keys, float length,
                           const std::string& fileName, Animation& animation) {
  // The track belongs to this function until AddValue accepts it, so both failure paths delete it.
  auto* track = new KeyframedValue<PhonemeKey>();
  AnimationValueInterfaceBase* value = static_cast<AnimatedValueInterface<PhonemeKey>*>(track);
  value->mName = Symbol("Phoneme");
  value->mFlags = AnimationValueInterfaceBase::eAnimValue_Behaviour1;
  value->SetKind(kPhonemeTrackKind);
  for (const auto& [time, key] : keys) {
    if (!track->AddKey(time, key, eTangentStepped)) {
      delete track;
      return false;
    }
  }
  if (!animation.AddValue(value)) {
    delete track;
    return false;
  }
  animation.mName = Symbol(fileName.c_str());
  animation.mLength = length;
  return true;
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, uint32_t sampleRate) {
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataSize);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, a size field
  // of 236 and a file of 244.
  PutU32(out, 36 + dataSize);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, 1);                                  // PCM
  PutU16(out, 1);                                  // mono
  PutU32(out, sampleRate);
  PutU32(out, sampleRate * 2);                     // bytes per second
  PutU16(out, 2);                                  // bytes per frame
  PutU16(out, 16);                                 // bits per sample
  PutTag(out, "data");
  PutU32(out, dataSize);
  // The cast keeps the two's complement bits, so -1 is written as FF FF.
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

}  // namespace LangDescription
