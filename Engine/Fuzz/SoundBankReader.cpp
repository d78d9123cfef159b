// Feeds arbitrary bytes to the sound library's bank reader, as a whole bank
// file. A read must stay inside the input (run under the address sanitizer)
// and answer; a bank it accepts must hold only blobs inside the input after
// its tables and sound indexes inside its blob table, and its manifest,
// written again by the bank writer, must read back with the same content.
// The reader needs none of the engine: the target is built from the reader
// and the writer alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "Sound/BankFile.h"
#include "SoundBankBuild.h"

namespace {

const char* const kBanks =
    "sound: beep wav tone 440 0.01\n"
    "sound: hum ogg tone 220 0.02\n"
    "bank: Master Bank\n"
    "bus: /SFX\n"
    "event: /sfx/beep\n"
    "plays: beep\n"
    "output: /SFX\n"
    "fade: 20\n"
    "cue: 5\n"
    "parameter: \"Stop Trigger\" 0 1 0 ends\n"
    "property: IgnorePlayerOrigin string true\n"
    "property: Gain float 0.5\n"
    "event: /music/hum\n"
    "plays: hum\n"
    "oneshot: no\n"
    "3d: yes\n"
    "snapshot: /Quiet\n"
    "level: /SFX 0.5\n"
    "bank: Dialog\n"
    "line: guard_1 beep\n";

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  std::map<std::string, std::vector<uint8_t>> files;
  std::string error;
  FuzzSeedList seeds;
  if (SoundBankBuild::BuildText(kBanks, files, error)) {
    for (auto& [name, bytes] : files) seeds.push_back(bytes);
  }
  seeds.push_back(SoundBankBuild::WriteBank("{}", {}));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the input is a read past a block.
  std::vector<uint8_t> bytes(data, data + size);
  SoundBank::Bank bank;
  std::string error;
  const bool ok = SoundBank::Read(bytes.data(), bytes.size(), bank, error);
  Check(ok == error.empty());
  if (!ok) return 0;

  const uint64_t tableEnd =
      SoundBank::kHeaderSize + (static_cast<uint64_t>(bytes[8]) | (static_cast<uint64_t>(bytes[9]) << 8) |
                                (static_cast<uint64_t>(bytes[10]) << 16) | (static_cast<uint64_t>(bytes[11]) << 24)) +
      bank.mBlobs.size() * SoundBank::kBlobEntrySize;
  for (const SoundBank::Blob& blob : bank.mBlobs) {
    Check(blob.mOffset >= tableEnd && static_cast<uint64_t>(blob.mOffset) + blob.mSize <= size);
  }
  for (const SoundBank::Event& event : bank.mManifest.mEvents) {
    Check(event.mSound < static_cast<int32_t>(bank.mBlobs.size()));
    SoundBank::Guid back;
    Check(SoundBank::ParseGuid(SoundBank::FormatGuid(event.mId), back) && back == event.mId);
  }

  const std::string json = SoundBankBuild::WriteManifest(bank.mManifest);
  SoundBank::Manifest again;
  Check(SoundBank::ReadManifest(json.data(), json.size(), bank.mBlobs.size(), again, error));
  Check(again.mBuses.size() == bank.mManifest.mBuses.size() && again.mEvents.size() == bank.mManifest.mEvents.size() &&
        again.mSounds.size() == bank.mManifest.mSounds.size() &&
        again.mStrings.size() == bank.mManifest.mStrings.size());
  for (size_t i = 0; i < again.mEvents.size(); ++i) {
    const SoundBank::Event& a = bank.mManifest.mEvents[i];
    const SoundBank::Event& b = again.mEvents[i];
    Check(a.mId == b.mId && a.mPath == b.mPath && a.mLengthMs == b.mLengthMs && a.mSound == b.mSound &&
          a.mParameters.size() == b.mParameters.size() && a.mProperties.size() == b.mProperties.size() &&
          a.mLevels.size() == b.mLevels.size());
  }
  return 0;
}
