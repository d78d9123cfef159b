// Feeds arbitrary bytes to the voice data reader, as the main section of a
// well-formed binary meta stream whose version table matches the running
// types (the header's members, then the packet bytes), then decodes every
// clip the reader accepts into outputs larger and smaller than the clip. A
// header whose mode or packet positions do not fit its packets must be
// refused, and decoding must never write past its output (run under the
// address sanitizer) or hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VoiceDataFiles.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "sound/VoiceData.h"
#include "FuzzSeeds.h"

namespace {

// The main section of a clip the voice writer makes: header, then packets.
std::vector<uint8_t> Clip(int32_t rate, float seconds, MetaVersionTable* versions) {
  std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(6000.0 * std::sin(0.05 * double(i)));
  VoiceData header;
  std::vector<uint8_t> packets;
  std::string error;
  if (!VoiceDataFiles::Encode(samples, rate, header, packets, error)) return {};
  FuzzWrittenObject written = FuzzWriteObject(&header, GetTypeDescription<VoiceData>(), "fuzz.voice");
  if (versions) *versions = written.mVersions;
  written.mMain.insert(written.mMain.end(), packets.begin(), packets.end());
  return written.mMain;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    MetaVersionTable versions;
    Clip(8000, 0.02f, &versions);
    return versions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  return {Clip(8000, 0.1f, nullptr), Clip(16000, 0.05f, nullptr), Clip(32000, 0.03f, nullptr)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartServices();
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());

  VoiceData voice;
  int32_t result = 0;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0))
      result = Meta::SerializeObject(&voice, GetTypeDescription<VoiceData>(), nullptr, &reader);
    reader.Close();
  }
  if (!Meta::IsSuccess(result)) return 0;
  if (voice.GetPacketCount() > 512) return 0;   // bounded work per input
  // Exactly sized outputs: the sanitizer sees any write past them.
  for (size_t samples : {size_t(1), size_t(161), size_t(4096)}) {
    std::vector<int16_t> out(samples);
    voice.DecodeAll(out.data(), static_cast<uint32_t>(out.size() * sizeof(int16_t)));
  }
  return 0;
}
