// Voice data: a clip the voice writer makes from a tone reads back through
// the engine's serialiser and decodes to that tone; packet sizes; headers
// whose mode or packet positions do not fit are refused at load; decoding
// never writes past the output and fills what is left with zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <speex/speex.h>

#include "VoiceDataFiles.h"
#include "core/Blowfish.h"
#include "handles/HandleTestSupport.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "sound/VoiceData.h"
#include "types/EngineTypeRegistration.h"

namespace voicedatatest {

constexpr int32_t kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

std::vector<int16_t> Tone(float seconds, float hz) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * kPi * hz * i / kRate));
  return s;
}

double Rms(const int16_t* s, size_t n) {
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

// Goertzel power of one frequency, relative to the signal's power.
double ToneShare(const int16_t* s, size_t n, double hz) {
  const double w = 2.0 * kPi * hz / kRate, c = 2.0 * std::cos(w);
  double a = 0.0, b = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double x = s[i] + c * a - b;
    b = a;
    a = x;
  }
  const double power = (a * a + b * b - c * a * b) / (n * n / 4.0);
  const double rms = Rms(s, n);
  return rms > 0 ? power / (2.0 * rms * rms) : 0.0;
}

class VoiceDataTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }
  // Reads a voice data file's bytes through the type's serialiser.
  int32_t Load(std::vector<uint8_t>& file, VoiceData& out) {
    MetaStream reader;
    if (!reader.Open(CreateBufferStream(Symbol("voice-in"), file.data(), file.size()), MetaStream::eMode_Read, 0))
      return -1;
    const int32_t result = Meta::SerializeObject(&out, GetTypeDescription<VoiceData>(), nullptr, &reader);
    reader.Close();
    return result;
  }
  std::vector<uint8_t> MakeFile(VoiceData& header, const std::vector<uint8_t>& packets) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(VoiceDataFiles::MakeFile(header, packets, file, error)) << error;
    return file;
  }
};

TEST_F(VoiceDataTest, AToneReadsBackAndDecodesToTheTone) {
  VoiceData header;
  std::vector<uint8_t> packets;
  std::string error;
  const std::vector<int16_t> tone = Tone(0.5f, 440.0f);
  ASSERT_TRUE(VoiceDataFiles::Encode(tone, kRate, header, packets, error)) << error;
  std::vector<uint8_t> file = MakeFile(header, packets);

  VoiceData voice;
  ASSERT_EQ(Load(file, voice), 1);
  EXPECT_EQ(voice.mMode, 0);
  EXPECT_EQ(voice.mSampleRate, kRate);
  EXPECT_FLOAT_EQ(voice.mLength, 0.5f);
  EXPECT_EQ(voice.GetPacketCount(), 25);   // 4000 samples in frames of 160
  EXPECT_EQ(voice.mAllPacketsSize, static_cast<int32_t>(packets.size()));

  // Half a packet more than the clip: the tail stays zero.
  const uint32_t clipBytes = 25u * 160u * 2u;
  std::vector<int16_t> out(clipBytes / 2 + 80, int16_t(0x5555));
  ASSERT_TRUE(voice.DecodeAll(out.data(), static_cast<uint32_t>(out.size() * 2)));
  EXPECT_EQ(voice.mPacketSamples, 160);
  const size_t skip = 800;   // the decoder's start-up
  EXPECT_GT(Rms(out.data() + skip, 4000 - skip), 2000.0);
  EXPECT_GT(ToneShare(out.data() + skip, 4000 - skip, 440.0), 0.5) << "the 440 Hz tone dominates";
  for (size_t i = 4000; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;

  // An output shorter than the clip takes whole packets only, then zeros.
  std::vector<int16_t> shorter(160 * 2 + 100, int16_t(0x5555));
  std::vector<int16_t> guarded(shorter.size() + 16, int16_t(0x7777));
  ASSERT_TRUE(voice.DecodeAll(guarded.data(), static_cast<uint32_t>(shorter.size() * 2)));
  for (size_t i = 320; i < shorter.size(); ++i) ASSERT_EQ(guarded[i], 0) << i;
  for (size_t i = shorter.size(); i < guarded.size(); ++i) ASSERT_EQ(guarded[i], int16_t(0x7777)) << "overrun at " << i;
}

TEST_F(VoiceDataTest, PacketSizesRunToTheNextPositionAndTheLastToTheTotal) {
  VoiceData voice;
  for (int32_t p : {0, 38, 76}) voice.mPacketPositions.Add(p);
  voice.mAllPacketsSize = 120;
  const int32_t expected[] = {38, 38, 44, -1};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(voice.GetPacketSize(i), expected[i]) << i;
  EXPECT_EQ(voice.GetPacketSize(-1), -1);
}

TEST_F(VoiceDataTest, HeadersThatDoNotFitTheirPacketsAreRefusedAtLoad) {
  VoiceData good;
  std::vector<uint8_t> packets;
  std::string error;
  ASSERT_TRUE(VoiceDataFiles::Encode(Tone(0.1f, 300.0f), kRate, good, packets, error)) << error;
  struct Case {
    const char* mpWhat;
    void (*mpBreak)(VoiceData&);
  } cases[] = {
      {"mode 3", [](VoiceData& v) { v.mMode = 3; }},
      {"mode -1", [](VoiceData& v) { v.mMode = -1; }},
      {"falling positions", [](VoiceData& v) { v.mPacketPositions[1] = v.mPacketPositions[2] + 1; }},
      {"a negative position", [](VoiceData& v) { v.mPacketPositions[0] = -4; }},
      {"a position past the total", [](VoiceData& v) { v.mPacketPositions[2] = v.mAllPacketsSize + 1; }},
      {"a total past the packet bytes", [](VoiceData& v) { v.mAllPacketsSize += 64; }},
  };
  for (const Case& c : cases) {
    VoiceData header = good;
    c.mpBreak(header);
    std::vector<uint8_t> file = MakeFile(header, packets);
    VoiceData voice;
    EXPECT_EQ(Load(file, voice), 0) << c.mpWhat;
    EXPECT_EQ(voice.GetPacketCount(), 0) << c.mpWhat;
    // A clip that cannot be decoded gives silence, not a decoder.
    header.mpPacketData = nullptr;
    std::vector<int16_t> out(400, int16_t(0x5555));
    const bool decoded = header.DecodeAll(out.data(), static_cast<uint32_t>(out.size() * 2));
    EXPECT_FALSE(decoded && header.mMode != good.mMode) << c.mpWhat;
    if (!decoded) {
      for (int16_t s : out) ASSERT_EQ(s, 0) << c.mpWhat;
    }
  }
  // The untouched header loads.
  std::vector<uint8_t> file = MakeFile(good, packets);
  VoiceData voice;
  EXPECT_EQ(Load(file, voice), 1);
}

TEST_F(VoiceDataTest, APacketAnswersItsSampleBytesAndLargePacketsReadWhole) {
  VoiceData header;
  std::vector<uint8_t> packets;
  std::string error;
  ASSERT_TRUE(VoiceDataFiles::Encode(Tone(0.1f, 500.0f), kRate, header, packets, error)) << error;
  // The same packets behind one large packet of padding: a 300-byte packet
  // is read into a heap block, and decoding it answers the frame's bytes.
  std::vector<uint8_t> padded(300, 0);
  padded.insert(padded.end(), packets.begin(), packets.end());
  VoiceData voice = header;
  voice.mPacketPositions.ClearElements();
  voice.mPacketPositions.Add(0);
  for (int32_t i = 0; i < header.GetPacketCount(); ++i) voice.mPacketPositions.Add(300 + header.mPacketPositions[i]);
  voice.mAllPacketsSize = static_cast<int32_t>(padded.size());
  voice.mpPacketData = CreateBufferStream(Symbol("padded"), padded.data(), padded.size());
  ASSERT_TRUE(voice.HasValidPackets());
  SpeexBits bits;
  void* decoder = nullptr;
  ASSERT_TRUE(voice.BeginDecode(&bits, &decoder));
  std::vector<int16_t> frame(static_cast<size_t>(voice.mPacketSamples));
  EXPECT_EQ(voice.DecodePacket(&bits, decoder, 0, frame.data()), voice.mPacketSamples * 2);
  EXPECT_EQ(voice.DecodePacket(&bits, decoder, 1, frame.data()), voice.mPacketSamples * 2);
  voice.EndDecode(&bits, decoder);
}

TEST_F(VoiceDataTest, EveryStoredSixtyFourthPacketIsDecipheredFirst) {
  Blowfish::InitSharedInstance();
  VoiceData header;
  std::vector<uint8_t> packets;
  std::string error;
  ASSERT_TRUE(VoiceDataFiles::Encode(Tone(1.5f, 600.0f), kRate, header, packets, error)) << error;
  ASSERT_GT(header.GetPacketCount(), 65);
  std::vector<int16_t> plain(static_cast<size_t>(header.GetPacketCount()) * 160);
  VoiceData clear = header;
  clear.mpPacketData = CreateBufferStream(Symbol("clear"), packets.data(), packets.size());
  ASSERT_TRUE(clear.DecodeAll(plain.data(), static_cast<uint32_t>(plain.size() * 2)));

  // Packets 0 and 64 stored enciphered in whole blocks; the rest as they were.
  std::vector<uint8_t> stored = packets;
  for (int32_t i : {0, 64}) {
    const uint32_t size = static_cast<uint32_t>(header.GetPacketSize(i));
    ASSERT_GT(size, 8u);
    ASSERT_TRUE(Blowfish::GetInstance()->EncryptBlocks(stored.data() + header.mPacketPositions[i], size & ~7u));
  }
  VoiceData enciphered = header;
  enciphered.mbEncrypted = true;
  enciphered.mpPacketData = CreateBufferStream(Symbol("enciphered"), stored.data(), stored.size());
  std::vector<int16_t> decoded(plain.size());
  ASSERT_TRUE(enciphered.DecodeAll(decoded.data(), static_cast<uint32_t>(decoded.size() * 2)));
  EXPECT_EQ(decoded, plain);
  // The same bytes read as plain decode differently: the cipher step ran.
  enciphered.mbEncrypted = false;
  ASSERT_TRUE(enciphered.DecodeAll(decoded.data(), static_cast<uint32_t>(decoded.size() * 2)));
  EXPECT_NE(decoded, plain);
}

}  // namespace voicedatatest
