// Builds lip-sync phoneme chores from arbitrary phoneme tracks: the input
// gives the line's length, the table's and one entry's scalars and a list
// of keys (time, fade-in, hold, fade-out, target, phoneme), any of which
// may be negative, equal, huge or not a number. Every contribution curve of
// the chore must come out with finite times and values in ascending time
// order, and the table must not gain entries.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "animation/playback/Animation.h"
#include "animation/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "chore/LipSync2.h"
#include "chore/PhonemeTable.h"
#include "FuzzSeeds.h"

namespace {

const char* const kPhonemes[] = {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default", "Neutral", "ZZ"};
constexpr size_t kPhonemeCount = sizeof(kPhonemes) / sizeof(kPhonemes[0]);
constexpr size_t kHeaderSize = 4 * 4;           // line length, table scaler, entry contribution and time scalars
constexpr size_t kKeySize = 5 * 4 + 1;          // time, fade-in, hold, fade-out, target, phoneme

// The table's "AA" plays an animation and "MM" a chore of two agents, both
// in the cache, so the tracks of both kinds are made. They live for the
// whole run (the cache is never shut down); the pointers keep them known.
Animation* gAnimation = nullptr;
Chore* gChore = nullptr;

bool StartTargets() {
  FuzzStartServices();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  gAnimation = new Animation;
  gAnimation->mLength = 0.5f;
  cache->AddObject(ResourceAddress(Symbol("fuzz_aa.anm")), gAnimation, GetTypeDescription<Animation>());
  gChore = new Chore;
  gChore->AddAgent(String("default"));
  gChore->AddAgent(String("Jaw"));
  cache->AddObject(ResourceAddress(Symbol("fuzz_mm.chore")), gChore, GetTypeDescription<Chore>());
  return true;
}

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckCurves(const Chore& chore) {
  for (int32_t i = 0; i < chore.GetNumResources(); ++i) {
    ChoreResource* track = chore.GetResource(i);
    auto* curve = dynamic_cast<KeyframedValue<float>*>(track->FindControlValue(Symbol("contribution")));
    if (!curve) continue;
    for (int32_t k = 0; k < curve->mSamples.GetSize(); ++k) {
      const auto& s = curve->mSamples[k];
      Check(std::isfinite(s.mTime) && std::isfinite(s.mValue) && std::isfinite(s.mRecipTimeToNextSample));
      if (k > 0) Check(curve->mSamples[k - 1].mTime <= s.mTime);
    }
  }
}

void Append(std::vector<uint8_t>& out, float f) {
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  out.insert(out.end(), b, b + 4);
}

std::vector<uint8_t> Seed(float length, std::initializer_list<std::vector<float>> keys) {
  std::vector<uint8_t> out;
  for (float f : {length, 1.0f, 1.0f, 1.0f}) Append(out, f);
  uint8_t phoneme = 0;
  for (const auto& key : keys) {
    for (float f : key) Append(out, f);
    out.push_back(phoneme);
    phoneme = static_cast<uint8_t>((phoneme + 5) % kPhonemeCount);
  }
  return out;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  return FuzzSeedList{
      Seed(5.0f, {{1.0f, 0.1f, 0.2f, 0.1f, 1.0f}, {4.8f, 0.1f, 0.2f, 0.1f, 2.0f}}),
      Seed(0.3f, {{0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.1f, 0.1f, 0.1f, 0.5f}, {0.2f, 1.0f, 1.0f, 1.0f, 1.0f}}),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool sStarted = StartTargets();
  (void)sStarted;
  if (size < kHeaderSize) return 0;
  const float lineLength = ReadFloat(data);
  PhonemeTable table;
  table.mContributionScaler = ReadFloat(data + 4);
  table.SetPhonemeAnimation(Symbol("AA"), Handle<Animation>(ResourceAddress(Symbol("fuzz_aa.anm"))));
  table.SetPhonemeChore(Symbol("MM"), Handle<Chore>(ResourceAddress(Symbol("fuzz_mm.chore"))));
  table.mAnimations[Symbol("AA")].mContributionScalar = ReadFloat(data + 8);
  table.mAnimations[Symbol("AA")].mTimeScalar = ReadFloat(data + 12);
  const size_t entries = table.mAnimations.size();

  std::vector<float> times;
  std::vector<PhonemeKey> keys;
  for (size_t at = kHeaderSize; at + kKeySize <= size && times.size() < 64; at += kKeySize) {
    const uint8_t* p = data + at;
    times.push_back(ReadFloat(p));
    keys.emplace_back(Symbol(kPhonemes[p[20] % kPhonemeCount]), ReadFloat(p + 4), ReadFloat(p + 8), ReadFloat(p + 12),
                      ReadFloat(p + 16));
  }
  Chore chore;
  Map<String, String> remap;
  LipSync2::FillPhonemeChore(chore, times.data(), keys.data(), static_cast<int32_t>(times.size()), lineLength, table,
                             String("Guard"), remap);
  CheckCurves(chore);
  Check(table.mAnimations.size() == entries);
  Check(chore.GetNumResources() >= 1);
  return 0;
}
