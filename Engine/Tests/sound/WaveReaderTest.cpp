// The WAV reader over good and damaged files: damaged headers and chunks
// are refused, a short data chunk is cut to the frames that are there, loop
// and cue data out of range is dropped, and nothing is read past the bytes
// (the sanitizer build checks the last part).
#include <gtest/gtest.h>

#include <functional>

#include "Sound/WaveReader.h"
#include "SoundLibraryTestSupport.h"

namespace WaveReaderTest {

using namespace SoundLibraryTest;
using SoundShim::WaveInfo;
using SoundShim::WaveReader;
using SoundShim::WaveResult;

// Offset of a chunk's header, or the size when absent.
size_t FindChunk(const std::vector<uint8_t>& b, const char* tag) {
  // The walk starts past the 12 bytes of "RIFF", size and "WAVE", and goes on only while a whole
  // 8-byte chunk header fits.
  for (size_t at = 12; at + 8 <= b.size();) {
    if (std::memcmp(b.data() + at, tag, 4) == 0) return at;
    uint32_t size;
    std::memcpy(&size, b.data() + at + 4, 4);
    // Chunks are padded to an even length, so a chunk of 61 bytes moves the walk by 8 + 61 + 1 =
    // 70.
    at += 8 + size + (size & 1u);
  }
  return b.size();
}

// Neither setter checks bounds, so a damage has to name a chunk that is present: for an absent one
// FindChunk returns the size, and the write would land past the end.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

TEST(WaveReaderTest, DamagedFilesAreRefusedOrCutAndNeverReadPastTheEnd) {
  // The loop and both cues lie below frame 69, so they survive the row that cuts the data short.
  const WaveSpec base = WaveSpec().Frames(100).Loop(10, 49).Cues({5, 60});
  struct Case {
    const char* mWhat;
    std::function<void(std::vector<uint8_t>&)> mDamage;
    WaveResult mResult;
    // This and the two fields below are compared only when mResult is kOk; refused rows just fill
    // them with zeros.
    uint32_t mFrames;
    bool mLoop;
    size_t mCues;
  };
  // Offsets count from the chunk's header: 8 bytes of header, then in smpl 36 fixed bytes before
  // the first loop, and in cue a 4-byte count before the first point. The two huge counts are
  // picked to wrap in 32 bits at 24 bytes a record: 0x0AAAAAAB * 24 leaves 8 and 0x40000000 * 24
  // leaves 0, so a size check done in 32 bits would pass them. The cut of 61 bytes leaves 139 of
  // 200, which is 69 whole two-byte frames and a dropped half.
  const Case cases[] = {
      {"as written", [](auto&) {}, WaveResult::kOk, 100, true, 2},
      {"empty", [](auto& b) { b.clear(); }, WaveResult::kNotWave, 0, false, 0},
      {"not RIFF", [](auto& b) { b[0] = 'X'; }, WaveResult::kNotWave, 0, false, 0},
      {"not WAVE", [](auto& b) { b[8] = 'X'; }, WaveResult::kNotWave, 0, false, 0},
      {"chunk header cut short", [](auto& b) { b.resize(12 + 5); }, WaveResult::kBadChunk, 0, false, 0},
      {"fmt runs past the end", [](auto& b) { Set32(b, FindChunk(b, "fmt ") + 4, 0x7FFFFFF0u); },
       WaveResult::kBadChunk, 0, false, 0},
      {"smpl runs past the end", [](auto& b) { Set32(b, FindChunk(b, "smpl") + 4, 0xFFFFFFF0u); },
       WaveResult::kBadChunk, 0, false, 0},
      {"fmt too small", [](auto& b) { Set32(b, FindChunk(b, "fmt ") + 4, 8); }, WaveResult::kBadFormat, 0, false, 0},
      {"three channels", [](auto& b) { Set16(b, FindChunk(b, "fmt ") + 10, 3); }, WaveResult::kBadFormat, 0, false,
       0},
      {"12 bits", [](auto& b) { Set16(b, FindChunk(b, "fmt ") + 22, 12); }, WaveResult::kBadFormat, 0, false, 0},
      {"block size wrong", [](auto& b) { Set16(b, FindChunk(b, "fmt ") + 20, 3); }, WaveResult::kBadFormat, 0, false,
       0},
      {"rate 0", [](auto& b) { Set32(b, FindChunk(b, "fmt ") + 12, 0); }, WaveResult::kBadFormat, 0, false, 0},
      {"compressed format", [](auto& b) { Set16(b, FindChunk(b, "fmt ") + 8, 2); }, WaveResult::kBadFormat, 0, false,
       0},
      {"data before fmt", [](auto& b) { std::memcpy(b.data() + FindChunk(b, "fmt "), "junk", 4); },
       WaveResult::kBadFormat, 0, false, 0},
      {"no data", [](auto& b) { std::memcpy(b.data() + FindChunk(b, "data"), "junk", 4); }, WaveResult::kNoData, 0,
       false, 0},
      {"data cut short", [](auto& b) { b.resize(b.size() - 61); }, WaveResult::kOk, 69, true, 2},
      {"data size all ones", [](auto& b) { Set32(b, FindChunk(b, "data") + 4, 0xFFFFFFFFu); }, WaveResult::kOk, 100,
       true, 2},
      {"loop end past the data", [](auto& b) { Set32(b, FindChunk(b, "smpl") + 8 + 36 + 12, 100); }, WaveResult::kOk,
       100, false, 2},
      {"loop start after its end", [](auto& b) { Set32(b, FindChunk(b, "smpl") + 8 + 36 + 8, 50); }, WaveResult::kOk,
       100, false, 2},
      {"loop count beyond the chunk", [](auto& b) { Set32(b, FindChunk(b, "smpl") + 8 + 28, 0x0AAAAAAB); },
       WaveResult::kOk, 100, false, 2},
      {"cue past the data", [](auto& b) { Set32(b, FindChunk(b, "cue ") + 8 + 4 + 20, 100); }, WaveResult::kOk, 100,
       true, 1},
      {"cue count beyond the chunk", [](auto& b) { Set32(b, FindChunk(b, "cue ") + 8, 0x40000000); },
       WaveResult::kOk, 100, true, 0},
  };
  for (const Case& c : cases) {
    // Damages edit the bytes in place, so each row starts from a new file.
    std::vector<uint8_t> bytes = MakeWave(base);
    c.mDamage(bytes);
    // A copy of exactly the bytes, so the sanitizer sees any read past them.
    std::vector<uint8_t> exact(bytes);
    // A damage that shrinks the vector leaves its old capacity allocated, where a stray read would
    // go unnoticed.
    exact.shrink_to_fit();
    WaveInfo info;
    // In the empty row the size is 0 and the pointer may be null, so the size has to be judged
    // before any byte is touched.
    const WaveResult result = WaveReader::Read(exact.data(), exact.size(), info);
    EXPECT_EQ(result, c.mResult) << c.mWhat;
    if (result != WaveResult::kOk) continue;
    EXPECT_EQ(info.mFrames, c.mFrames) << c.mWhat;
    EXPECT_EQ(info.mHasLoop, c.mLoop) << c.mWhat;
    EXPECT_EQ(info.mSyncPoints.size(), c.mCues) << c.mWhat;
    // Decode returns samples, not frames; the two counts agree here because the base file is mono.
    EXPECT_EQ(WaveReader::Decode(exact.data(), exact.size(), info).size(), c.mFrames) << c.mWhat;
  }
}

TEST(WaveReaderTest, ReadsEveryFormatAndTheLoopAndCueChunks) {
  struct Case {
    int32_t mBits;
    int32_t mChannels;
    float mLevel;
    float mTolerance;
  };
  // The tolerances follow the sample step: 1/64 is two steps of 8-bit sound, 1e-4 about three of
  // 16-bit, and 0.75 is exact as a float.
  const Case cases[] = {{8, 1, 0.5f, 1.0f / 64}, {16, 2, -0.25f, 1e-4f}, {32, 1, 0.75f, 0.0f}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes =
        MakeWave(WaveSpec().Bits(c.mBits).Channels(c.mChannels).Frames(10).Level(c.mLevel).Loop(2, 7).Cues({9, 3}));
    WaveInfo info;
    ASSERT_EQ(WaveReader::Read(bytes.data(), bytes.size(), info), WaveResult::kOk) << c.mBits;
    EXPECT_EQ(info.mChannels, c.mChannels);
    EXPECT_EQ(info.mBitsPerSample, c.mBits);
    // Tag 3 is IEEE float, tag 1 integer PCM.
    EXPECT_EQ(info.mFormatTag, c.mBits == 32 ? 3 : 1);
    EXPECT_EQ(info.mFrames, 10u);
    EXPECT_TRUE(info.mHasLoop);
    EXPECT_EQ(info.mLoopStart, 2u);
    EXPECT_EQ(info.mLoopEnd, 7u);
    // The cues were written as 9, 3, so this also checks that they come back in ascending order.
    EXPECT_EQ(info.mSyncPoints, (std::vector<uint32_t>{3, 9}));
    const std::vector<float> samples = WaveReader::Decode(bytes.data(), bytes.size(), info);
    ASSERT_EQ(samples.size(), static_cast<size_t>(10 * c.mChannels));
    for (float v : samples) EXPECT_NEAR(v, c.mLevel, c.mTolerance) << c.mBits;
  }

  // 24-bit samples and an extensible header, written by hand: two frames, +half and -half.
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  // The RIFF size stays 0, and the file must still be accepted.
  Put32(b, 0);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  // 40 bytes: the 16 basic ones, a 2-byte extension length and the 22-byte extension.
  Put32(b, 40);
  Put16(b, 0xFFFE);
  Put16(b, 1);
  Put32(b, 8000);
  // Bytes per second: 8000 frames of 3 bytes.
  Put32(b, 24000);
  Put16(b, 3);
  Put16(b, 24);
  Put16(b, 22);
  Put16(b, 24);
  Put32(b, 4);
  Put16(b, 1);  // the sub-format's tag: integer PCM
  // Fills up the 16-byte sub-format identifier, of which only the leading tag is set.
  for (int i = 0; i < 14; ++i) b.push_back(0);
  PutTag(b, "data");
  Put32(b, 6);
  // Little-endian: 0x400000 / 0x800000 is 0.5, and 0xC00000 has its sign bit set, giving -0.5 only
  // if it is extended from 24 bits.
  for (uint8_t v : {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}) b.push_back(v);
  WaveInfo info;
  ASSERT_EQ(WaveReader::Read(b.data(), b.size(), info), WaveResult::kOk);
  EXPECT_EQ(info.mSampleRate, 8000);
  const std::vector<float> samples = WaveReader::Decode(b.data(), b.size(), info);
  // Both values are exact in binary, so no tolerance is needed.
  EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.5f}));
}

}  // namespace WaveReaderTest
