// Bit-packed animated values: the bit reader and dequantisers, the key-time
// stream, hand-made streams of every kind (the stored layouts), streams made
// by the tools' encoders decoding back to their keys, seeking backwards, and
// malformed streams refused with a report.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "AnimCodec.h"
#include "CompressedTestSupport.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"
#include "containers/DCArray.h"
#include "support/ConsoleCapture.h"

using namespace animtest;
using AnimCodec::BitWriter;
using AnimCodec::Bytes;

namespace {

// A packed value read from its stored form over a key-data block.
template <class V>
struct Packed {
  Packed(const Bytes& values, const Bytes& times, uint32_t block = 0)
      : mReader(std::make_unique<ArenaReader>(AnimCodec::PackedValueForm(values, times),
                                              block ? block : AnimCodec::PackedArenaBytes(values, times))) {
    mResult = mValue.Serialize(mReader->Arena(), 0);
  }
  std::unique_ptr<ArenaReader> mReader;
  V mValue;
  int32_t mResult = 0;
};

// The key-time stream of count keys 1/30 s apart from 0 (one relative block
// of D = 0, the 30 Hz default).
Bytes ThirtyHertz(uint32_t count) {
  BitWriter w;
  w.WriteBits(0, 3);  // Wd = 0
  w.WriteBits(7, 3);  // Wn = 8
  w.WriteBits(0, 4);
  w.WriteBits(0, 3);
  for (uint32_t left = count; left > 0; left -= left > 256 ? 256 : left) {
    w.WriteBits(1, 1);                                   // relative
    w.WriteBits(left >= 256 ? 0u : left, 8);             // 0 means 256
  }
  return w.Finish();
}

std::vector<float> KeyTimes(int count, float gap) {
  std::vector<float> t(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) t[static_cast<size_t>(i)] = 0.25f + gap * static_cast<float>(i) + 0.003f * static_cast<float>(i % 3);
  return t;
}

Quaternion AxisAngle(float x, float y, float z, float angle) {
  const float n = std::sqrt(x * x + y * y + z * z);
  const float s = std::sin(angle * 0.5f) / n;
  return Quaternion(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

// Rotations equal up to sign.
float RotationError(const Quaternion& a, const Quaternion& b) {
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return std::fabs(1.0f - std::min(d, 1.0f));
}

}  // namespace

// --- Bits and dequantisation -------------------------------------------------------------------

TEST(PackedKeyStreamTest, BitReaderFieldsAndBounds) {
  BitWriter w;
  w.WriteBits(0x5, 3);
  w.WriteBits(0x1ABCDEF, 27);           // bits 3-29
  w.WriteBits(0x2D, 6);                 // straddles the word boundary: bits 30-35
  w.WriteFloat(-1.0f / 30.0f);          // a raw float at bit 36
  w.WriteBits(0xFFFFFFFFu, 32);         // a whole 32-bit field at bit 68
  const Bytes bytes = w.Finish();
  ASSERT_EQ(bytes.size(), 16u);
  BitBuffer b;
  b.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(b.ReadBits(0, 3), 0x5u);
  EXPECT_EQ(b.ReadBits(3, 27), 0x1ABCDEFu);
  EXPECT_EQ(b.ReadBits(30, 6), 0x2Du);
  b.SetPosition(36);
  EXPECT_EQ(std::bit_cast<uint32_t>(b.ReadFloat()), 0xBD088889u);
  EXPECT_EQ(b.Read(32), 0xFFFFFFFFu);
  EXPECT_EQ(b.ReadBits(5, 0), 0u);
  EXPECT_FALSE(b.HasFault());
  uint32_t fields[3];
  const uint8_t widths[3] = {3, 0, 27};
  EXPECT_EQ(b.ReadFields(0, fields, widths, 3), 30u);
  EXPECT_EQ(fields[0], 5u);
  EXPECT_EQ(fields[1], 0u);
  EXPECT_EQ(fields[2], 0x1ABCDEFu);
  // Past the end, or wider than 32 bits: 0 and a mark.
  EXPECT_EQ(b.ReadBits(120, 9), 0u);
  EXPECT_TRUE(b.HasFault());
  b.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(b.ReadBits(0, 33), 0u);
  EXPECT_TRUE(b.HasFault());
}

TEST(PackedKeyStreamTest, Dequantisers) {
  struct Row {
    uint32_t mQ, mBits;
    float mRange, mExpected;
  };
  for (const Row& r : {Row{0, 0, 0.7f, 0.7f}, Row{15, 4, 3.0f, 3.0f}, Row{0, 4, 3.0f, 0.0f}, Row{5, 4, 3.0f, 1.0f},
                       Row{1, 31, 2.0f, static_cast<float>(2.0L / 2147483647.0L)}}) {
    EXPECT_EQ(DequantizeUnsigned(r.mQ, r.mBits, r.mRange), r.mExpected) << r.mQ << "/" << r.mBits;
  }
  EXPECT_EQ(DequantizeRange(0, 8, -2, 6), -2.0f);
  EXPECT_EQ(DequantizeRange(255, 8, -2, 6), 6.0f);
  EXPECT_EQ(DequantizeDelta(3, 2, 0.5f, true), 0.5f);
  EXPECT_EQ(DequantizeDelta(3, 0, 0.5f, true), 0.0f);
  EXPECT_EQ(DequantizeSymmetric(0, 4, 2.0f), -2.0f);
  EXPECT_EQ(DequantizeSymmetric(15, 4, 2.0f), 2.0f);
  // The quantisers never decode below the value.
  for (float v : {0.0f, 0.123f, 0.5f, 0.9999f, 1.0f}) {
    EXPECT_GE(DequantizeUnsigned(QuantizeUnsigned(v, 10, 1.0f), 10, 1.0f), v) << v;
    EXPECT_GE(DequantizeRange(QuantizeRange(v, 10, -1.0f, 1.0f), 10, -1.0f, 1.0f), v) << v;
  }
}

// --- Key times ---------------------------------------------------------------------------------

TEST(PackedKeyStreamTest, KeyTimeStreamKnownAnswers) {
  CompressedKeyTimes times;
  // A relative D = 0 block: 0, 1/30, 2/30 ...; a block count of 0 covers 256
  // keys, so 300 keys take a second block header.
  Bytes stream = ThirtyHertz(300);
  times.mBuffer.Attach(stream.data(), static_cast<uint32_t>(stream.size()));
  std::vector<float> t(300);
  times.DecodeAll(t.data(), 300);
  EXPECT_FALSE(times.HasFault());
  EXPECT_NEAR(t[0], 0.000001f, 1e-7f);  // DecodeAll raises each time by 1e-6
  EXPECT_NEAR(t[1], 1.0f / 30 + 0.000001f, 1e-6f);
  EXPECT_NEAR(t[299], 299.0f / 30, 1e-3f);
  EXPECT_EQ(times.mT1, times.mT0);      // the cursor stops at the end

  // An absolute D = 0 block keeps the start time, -1/30 (bits 0xBD088889).
  BitWriter w;
  w.WriteBits(0, 13);
  w.WriteBits(0, 1);
  w.WriteBits(3, 1);  // Wn = 1: N = 1, a header before every key
  w.WriteBits(0, 1);
  w.WriteBits(1, 1);
  stream = w.Finish();
  times.mBuffer.Attach(stream.data(), static_cast<uint32_t>(stream.size()));
  times.Reset();
  EXPECT_EQ(std::bit_cast<uint32_t>(times.mT1), 0xBD088889u);
  EXPECT_EQ(std::bit_cast<uint32_t>(times.mLastStep), 0x3D088889u);
  times.Prepare(2);
  EXPECT_EQ(std::bit_cast<uint32_t>(times.mT1), 0xBD088889u);
  times.Advance(2);
  EXPECT_EQ(std::bit_cast<uint32_t>(times.mT1), 0xBD088889u);
  EXPECT_FALSE(times.HasFault());

  // The scale table: a one-bit step of q = 1 over a scale of q = m gives the
  // table entry as key 0's step; index 7 reads a raw float.
  const float table[7] = {0.1f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f, 2.0f};
  for (uint32_t index = 0; index < 8; ++index) {
    BitWriter s;
    s.WriteBits(1, 3);      // Wd = 1
    s.WriteBits(0, 3);      // Wn = 1
    s.WriteBits(4, 4);      // Ws = 4
    s.WriteBits(index, 3);
    s.WriteBits(0, 1);      // absolute
    s.WriteBits(1, 1);      // D = 1
    s.WriteBits(1, 1);      // N = 1
    if (index == 7) {
      s.WriteFloat(0.75f);
    } else {
      s.WriteBits(15, 4);
    }
    s.WriteBits(1, 1);      // q = 1 of 1 bit: the whole scale
    stream = s.Finish();
    times.mBuffer.Attach(stream.data(), static_cast<uint32_t>(stream.size()));
    times.Prepare(1);
    EXPECT_FALSE(times.HasFault());
    EXPECT_EQ(times.mT1, -1.0f / 30.0f + (index == 7 ? 0.75f : table[index])) << index;
  }
}

TEST(PackedKeyStreamTest, KeyTimeSeek) {
  const std::vector<float> source = KeyTimes(40, 0.1f);
  const Bytes stream = AnimCodec::EncodeKeyTimes(source.data(), 40);
  CompressedKeyTimes times;
  times.mBuffer.Attach(stream.data(), static_cast<uint32_t>(stream.size()));
  ASSERT_TRUE(times.Check(40));
  float t0 = 0;
  float t1 = 0;
  EXPECT_EQ(times.Seek(0.0f, 40, &t0, &t1), 0);  // before key 0
  EXPECT_EQ(t0, t1);
  EXPECT_NEAR(t0, source[0], 1e-5f);
  EXPECT_EQ(times.Seek(source[10] + 0.01f, 40, &t0, &t1), 10);
  EXPECT_NEAR(t0, source[10], 1e-5f);
  EXPECT_NEAR(t1, source[11], 1e-5f);
  EXPECT_EQ(times.Seek(100.0f, 40, &t0, &t1), 39);  // past the end
  EXPECT_EQ(t0, t1);
  EXPECT_NEAR(t1, source[39], 1e-5f);
  // Backwards restarts from key 0 and answers what a fresh cursor answers.
  CompressedKeyTimes fresh;
  fresh.mBuffer.Attach(stream.data(), static_cast<uint32_t>(stream.size()));
  fresh.Prepare(40);
  float f0 = 0;
  float f1 = 0;
  EXPECT_EQ(times.Seek(source[5] + 0.02f, 40, &t0, &t1), fresh.Seek(source[5] + 0.02f, 40, &f0, &f1));
  EXPECT_EQ(t0, f0);
  EXPECT_EQ(t1, f1);
  std::vector<float> all(40);
  times.DecodeAll(all.data(), 40);
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(all[static_cast<size_t>(i)], source[static_cast<size_t>(i)], 2e-5f) << i;
}

// --- Hand-made streams: where each header ends and the first block begins ----------------------

// One key of every component at the first block header: relative flag 0,
// widths of 8 bits, block length 1, a raw float scale of 2, the block's
// code; q = 255, 0, 191 ... give 2, -2, 1 ...
TEST(PackedKeyStreamTest, FirstBlockHeaders) {
  struct Row {
    int mComponents;
    uint32_t mFirstBlock;
  };
  const uint32_t q[7] = {255, 0, 191, 64, 255, 0, 191};
  const Bytes times = ThirtyHertz(1);
  for (const Row& row : {Row{3, 37}, Row{4, 40}, Row{7, 49}}) {
    BitWriter w;
    w.WriteBits(1, 14);                                          // one key
    for (int i = 0; i < row.mComponents; ++i) w.WriteBits(4, 3);  // width fields of 4 bits
    w.WriteBits(0, 4);                                           // Ws
    w.WriteBits(15, 4);                                          // raw float scale
    w.WriteBits(0, 3);                                           // Wn = 1
    w.WriteBits(1, 2);                                           // default code: knot
    w.WriteBits(1, 1);                                           // blocks carry codes
    ASSERT_EQ(w.GetPosition(), row.mFirstBlock);
    w.WriteBits(0, 1);
    for (int i = 0; i < row.mComponents; ++i) w.WriteBits(8, 4);
    w.WriteBits(1, 1);
    w.WriteFloat(2.0f);
    w.WriteBits(3, 2);                                           // flat
    for (int i = 0; i < row.mComponents; ++i) w.WriteBits(q[i], 8);
    const Bytes values = w.Finish();
    auto component = [&](int i) { return -2.0f + 4.0f * static_cast<float>(q[i]) / 255.0f; };
    if (row.mComponents == 3) {
      Packed<CompressedVector3Keys2> v(values, times);
      ASSERT_EQ(v.mResult, 1);
      const Vector3 got = Evaluate<Vector3>(v.mValue, 5.0f).mValue;
      EXPECT_NEAR(got.x, component(0), 1e-6f);
      EXPECT_NEAR(got.y, component(1), 1e-6f);
      EXPECT_NEAR(got.z, component(2), 1e-6f);
      EXPECT_EQ(v.mValue.mDecoder.TangentMode(0), eTangentFlat);
    } else if (row.mComponents == 4) {
      Packed<CompressedQuaternionKeys2> v(values, times);
      ASSERT_EQ(v.mResult, 1);
      Quaternion expected(component(0), component(1), component(2), 1.0f + component(3));  // from the identity
      expected.Normalize();
      const Quaternion got = Evaluate<Quaternion>(v.mValue, 0.0f).mValue;
      EXPECT_LT(RotationError(got, expected), 1e-6f);
      EXPECT_NEAR(got.x, expected.x, 1e-6f);
    } else {
      Packed<CompressedTransformKeys> v(values, times);
      ASSERT_EQ(v.mResult, 1);
      Quaternion rot(component(0), component(1), component(2), 1.0f + component(3));
      rot.Normalize();
      const Transform got = Evaluate<Transform>(v.mValue, 0.0f).mValue;
      EXPECT_NEAR(got.mRot.y, rot.y, 1e-6f);
      EXPECT_NEAR(got.mTrans.x, component(4), 1e-6f);
      EXPECT_NEAR(got.mTrans.z, component(6), 1e-6f);
    }
  }

  // Phonemes: the first block at 32; a block of zero widths gives fade-in
  // and fade-out equal to the block scale, hold 0, contribution 1; indices
  // past the 13 phonemes are "Neutral".
  BitWriter w;
  w.WriteBits(3, 14);
  for (int i = 0; i < 4; ++i) w.WriteBits(4, 3);
  w.WriteBits(7, 3);  // Wn = 8
  w.WriteBits(4, 3);  // Wp = 4
  ASSERT_EQ(w.GetPosition(), 32u);
  for (int i = 0; i < 4; ++i) w.WriteBits(0, 4);
  w.WriteBits(3, 8);
  w.WriteFloat(0.4f);
  w.WriteBits(1, 4);   // "EE"
  w.WriteBits(13, 4);  // outside the table
  w.WriteBits(15, 4);
  Packed<CompressedPhonemeKeys> p(w.Finish(), ThirtyHertz(3));
  ASSERT_EQ(p.mResult, 1);
  const PhonemeKey first = Evaluate<PhonemeKey>(p.mValue, 0.0f).mValue;
  EXPECT_EQ(first.mPhoneme, Symbol("EE"));
  EXPECT_EQ(first.mFadeInTime, 0.4f);
  EXPECT_EQ(first.mHoldTime, 0.0f);
  EXPECT_EQ(first.mFadeOutTime, 0.4f);
  EXPECT_EQ(first.mTargetContribution, 1.0f);
  EXPECT_EQ(Evaluate<PhonemeKey>(p.mValue, 0.04f).mValue.mPhoneme, Symbol("Neutral"));
  EXPECT_EQ(Evaluate<PhonemeKey>(p.mValue, 9.0f).mValue.mPhoneme, Symbol("Neutral"));
}

// --- Encoded streams decode to their keys -----------------------------------------------------

// Every kind, stepped keys (the value at a key is that key exactly as
// decoded): within the quantisation step of the source.
TEST(PackedKeyStreamTest, EncodedStreamsDecodeToTheirKeys) {
  const int n = 300;  // more than one block of times and of values
  const std::vector<float> t = KeyTimes(n, 1.0f / 30.0f);
  const Bytes times = AnimCodec::EncodeKeyTimes(t.data(), n);
  std::vector<int32_t> modes(static_cast<size_t>(n), eTangentStepped);
  std::vector<Vector3> vectors;
  std::vector<Quaternion> rotations;
  std::vector<Transform> transforms;
  std::vector<PhonemeKey> phonemes;
  for (int i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    vectors.emplace_back(std::sin(f * 0.1f) * 3.0f, f * 0.02f, -1.5f);
    rotations.push_back(AxisAngle(0.2f, 1.0f, 0.1f * std::cos(f * 0.05f), f * 0.03f));
    transforms.emplace_back(rotations.back(), Vector3(f * 0.01f, std::cos(f * 0.2f), 4.0f));
    phonemes.emplace_back(CompressedPhonemeKeys::PhonemeName(static_cast<uint32_t>(i % 13)), 0.1f, 0.05f * (i % 4),
                          0.2f, i % 5 == 0 ? 1.0f : 0.5f);
  }
  Packed<CompressedVector3Keys2> v(AnimCodec::EncodeVector3Keys(vectors.data(), modes.data(), n), times);
  Packed<CompressedQuaternionKeys2> q(AnimCodec::EncodeQuaternionKeys(rotations.data(), modes.data(), n), times);
  Packed<CompressedTransformKeys> x(AnimCodec::EncodeTransformKeys(transforms.data(), modes.data(), n), times);
  Packed<CompressedPhonemeKeys> p(AnimCodec::EncodePhonemeKeys(phonemes.data(), n), times);
  ASSERT_EQ(v.mResult, 1);
  ASSERT_EQ(q.mResult, 1);
  ASSERT_EQ(x.mResult, 1);
  ASSERT_EQ(p.mResult, 1);
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    const float at = t[k] + 0.005f;  // inside key i's segment
    const Vector3 gv = Evaluate<Vector3>(v.mValue, at).mValue;
    EXPECT_NEAR(gv.x, vectors[k].x, 1e-3f) << i;
    EXPECT_NEAR(gv.y, vectors[k].y, 1e-3f) << i;
    EXPECT_LT(RotationError(Evaluate<Quaternion>(q.mValue, at).mValue, rotations[k]), 1e-5f) << i;
    const Transform gx = Evaluate<Transform>(x.mValue, at).mValue;
    EXPECT_LT(RotationError(gx.mRot, rotations[k]), 1e-5f) << i;
    EXPECT_NEAR(gx.mTrans.y, transforms[k].mTrans.y, 1e-3f) << i;
    const PhonemeKey gp = Evaluate<PhonemeKey>(p.mValue, at).mValue;
    EXPECT_EQ(gp.mPhoneme, phonemes[k].mPhoneme) << i;
    EXPECT_NEAR(gp.mHoldTime, phonemes[k].mHoldTime, 1e-4f) << i;
    EXPECT_NEAR(gp.mTargetContribution, phonemes[k].mTargetContribution, 1e-4f) << i;
  }
  // Going back restarts the decoders and answers what fresh values answer.
  Packed<CompressedVector3Keys2> freshV(AnimCodec::EncodeVector3Keys(vectors.data(), modes.data(), n), times);
  Packed<CompressedPhonemeKeys> freshP(AnimCodec::EncodePhonemeKeys(phonemes.data(), n), times);
  for (float back : {5.0f, 0.3f, 7.77f}) {
    EXPECT_EQ(Evaluate<Vector3>(v.mValue, back).mValue, Evaluate<Vector3>(freshV.mValue, back).mValue) << back;
    EXPECT_EQ(Evaluate<PhonemeKey>(p.mValue, back).mValue.mHoldTime,
              Evaluate<PhonemeKey>(freshP.mValue, back).mValue.mHoldTime)
        << back;
    freshV.mValue.ResetDecoder();
    freshV.mValue.mKeyTimes.Prepare(n);
    freshP.mValue.ResetDecoder();
    freshP.mValue.mKeyTimes.Prepare(n);
  }
  // The phoneme keys listed: times raised by 1e-6, modes all flat.
  DCArray<float> keyTimes;
  DCArray<int32_t> keyModes;
  DCArray<PhonemeKey> keyValues;
  EXPECT_EQ(p.mValue.GetKeys(&keyTimes, &keyModes, &keyValues), n);
  ASSERT_EQ(keyTimes.mSize, n);
  EXPECT_NEAR(keyTimes[17], t[17] + 0.000001f, 2e-5f);
  EXPECT_EQ(keyModes[5], eTangentFlat);
  EXPECT_EQ(keyValues[8].mPhoneme, phonemes[8].mPhoneme);
  // Listing decodes with the value's own cursors and leaves them after the
  // last key; a later evaluation goes back and answers its key.
  EXPECT_EQ(p.mValue.mDecodedIndex, n - 1);
  EXPECT_EQ(p.mValue.mCurrentKey.mPhoneme, phonemes[n - 1].mPhoneme);
  EXPECT_EQ(p.mValue.mKeyTimes.mKeyIndex, n);
  EXPECT_EQ(Evaluate<PhonemeKey>(p.mValue, t[3] + 0.005f).mValue.mPhoneme, phonemes[3].mPhoneme);
  // Modes alone touch neither cursor.
  const int32_t decoded = p.mValue.mDecodedIndex, timeKey = p.mValue.mKeyTimes.mKeyIndex;
  DCArray<int32_t> modesOnly;
  EXPECT_EQ(p.mValue.GetKeys(nullptr, &modesOnly, nullptr), n);
  EXPECT_EQ(modesOnly.mSize, n);
  EXPECT_EQ(p.mValue.mDecodedIndex, decoded);
  EXPECT_EQ(p.mValue.mKeyTimes.mKeyIndex, timeKey);
}

// Between keys the packed values follow the tangent modes as the keyframed
// values do (within the quantisation step), and going back in time gives
// what a fresh value gives.
TEST(PackedKeyStreamTest, SegmentsFollowTheModesAndSeekingBackMatchesAFreshValue) {
  const int n = 40;
  const std::vector<float> t = KeyTimes(n, 0.1f);
  const int32_t cycle[5] = {eTangentKnot, eTangentSmooth, eTangentFlat, eTangentKnot, eTangentStepped};
  std::vector<int32_t> modes;
  std::vector<Transform> keys;
  KeyframedValue<Transform> reference;
  for (int i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    modes.push_back(cycle[(i / 2) % 5]);
    keys.emplace_back(AxisAngle(1, 0.5f, 0, f * 0.2f), Vector3(f, -f * 0.5f, std::sin(f)));
  }
  for (int i = 0; i < n; ++i) {
    KeyframedSample<Transform> s;
    s.mTime = t[static_cast<size_t>(i)];
    s.mValue = keys[static_cast<size_t>(i)];
    s.mTangentMode = modes[static_cast<size_t>(i)];
    reference.mSamples.Add(s);
  }
  reference.RecomputeReciprocals();
  const Bytes values = AnimCodec::EncodeTransformKeys(keys.data(), modes.data(), n);
  const Bytes times = AnimCodec::EncodeKeyTimes(t.data(), n);
  Packed<CompressedTransformKeys> packed(values, times);
  ASSERT_EQ(packed.mResult, 1);
  for (float time = 0.0f; time < 4.6f; time += 1.0f / 30.0f) {
    const Transform got = Evaluate<Transform>(packed.mValue, time).mValue;
    const Transform want = reference.ValueAt(time);
    EXPECT_LT(RotationError(got.mRot, want.mRot), 1e-4f) << time;
    EXPECT_NEAR(got.mTrans.x, want.mTrans.x, 2e-3f) << time;
    EXPECT_NEAR(got.mTrans.z, want.mTrans.z, 2e-3f) << time;
  }
  for (float time : {3.9f, 0.3f, 2.05f, 0.0f, 1.01f, 9.0f, 0.7f}) {
    Packed<CompressedTransformKeys> fresh(values, times);
    const Transform back = Evaluate<Transform>(packed.mValue, time).mValue;
    const Transform once = Evaluate<Transform>(fresh.mValue, time).mValue;
    EXPECT_EQ(back.mRot, once.mRot) << time;
    EXPECT_EQ(back.mTrans, once.mTrans) << time;
  }
}

// Additive output and values without keys.
TEST(PackedKeyStreamTest, AdditiveAndEmptyOutput) {
  const float t0 = 0.0f;
  const int32_t knot = eTangentKnot;
  const Vector3 key(2, 4, 6);
  Packed<CompressedVector3Keys2> v(AnimCodec::EncodeVector3Keys(&key, &knot, 1), AnimCodec::EncodeKeyTimes(&t0, 1));
  ASSERT_EQ(v.mResult, 1);
  v.mValue.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  const ComputedValue<Vector3> half = Evaluate<Vector3>(v.mValue, 0, 0.5f);
  EXPECT_NEAR(half.mAdditiveValue.y, 2.0f, 1e-3f);
  EXPECT_EQ(half.mContribution, 0.0f);
  EXPECT_NEAR(Evaluate<Vector3>(v.mValue, 0, 1.0f).mAdditiveValue.z, 6.0f, 1e-3f);

  Packed<CompressedQuaternionKeys2> none(AnimCodec::EncodeQuaternionKeys(nullptr, nullptr, 0),
                                         AnimCodec::EncodeKeyTimes(nullptr, 0));
  ASSERT_EQ(none.mResult, 1);
  ComputedValue<Quaternion> r;
  r.mValue = Quaternion(0, 0, 0, 0);
  const float c = 0.8f;
  none.mValue.ComputeValue(&r, nullptr, 1.0f, &c);
  EXPECT_EQ(r.mValue, Quaternion());
  EXPECT_EQ(r.mContribution, 0.0f);
  Packed<CompressedPhonemeKeys> silent(AnimCodec::EncodePhonemeKeys(nullptr, 0), AnimCodec::EncodeKeyTimes(nullptr, 0));
  ASSERT_EQ(silent.mResult, 1);
  EXPECT_EQ(Evaluate<PhonemeKey>(silent.mValue, 1.0f).mValue.mPhoneme, Symbol("Neutral"));
  EXPECT_EQ(Evaluate<PhonemeKey>(silent.mValue, 1.0f).mContribution, 0.0f);
}

// Written packed values read back to the same bytes and key data.
TEST(PackedKeyStreamTest, WrittenPackedValuesReadBackEqual) {
  const std::vector<float> t = KeyTimes(20, 0.1f);
  std::vector<Vector3> keys;
  for (int i = 0; i < 20; ++i) keys.emplace_back(static_cast<float>(i), 1.0f, 2.0f);
  const std::vector<int32_t> modes(20, eTangentSmooth);
  const Bytes values = AnimCodec::EncodeVector3Keys(keys.data(), modes.data(), 20);
  const Bytes times = AnimCodec::EncodeKeyTimes(t.data(), 20);
  Packed<CompressedVector3Keys2> v(values, times);
  ASSERT_EQ(v.mResult, 1);
  const Written w = WriteValue(v.mValue);
  EXPECT_EQ(w.mResult, 1);
  EXPECT_EQ(w.mMain, AnimCodec::PackedValueForm(values, times));
  EXPECT_EQ(w.mArenaBytes, AnimCodec::PackedArenaBytes(values, times));
}

// Malformed streams fail their load with a report and evaluate as empty.
TEST(PackedKeyStreamTest, MalformedStreamsAreRefused) {
  const std::vector<float> t = KeyTimes(10, 0.1f);
  const Bytes times = AnimCodec::EncodeKeyTimes(t.data(), 10);
  std::vector<Vector3> keys(10, Vector3(1, 2, 3));
  for (int i = 0; i < 10; ++i) keys[static_cast<size_t>(i)].x = static_cast<float>(i);
  const std::vector<int32_t> modes(10, eTangentKnot);
  const Bytes good = AnimCodec::EncodeVector3Keys(keys.data(), modes.data(), 10);

  Bytes shortValues(good.begin(), good.begin() + 12);
  Bytes shortTimes(times.begin(), times.begin() + 4);
  // A component width of 40 bits (width fields of 6 bits).
  BitWriter wide;
  wide.WriteBits(1, 14);
  for (int i = 0; i < 3; ++i) wide.WriteBits(6, 3);
  wide.WriteBits(0, 4);
  wide.WriteBits(15, 4);
  wide.WriteBits(0, 3);
  wide.WriteBits(0, 2);
  wide.WriteBits(0, 1);
  wide.WriteBits(0, 1);
  for (int i = 0; i < 3; ++i) wide.WriteBits(40, 6);
  wide.WriteBits(1, 1);
  wide.WriteFloat(1.0f);
  for (int i = 0; i < 4; ++i) wide.WriteBits(0, 32);
  // A time block of 40-bit steps.
  BitWriter wideTimes;
  wideTimes.WriteBits(6, 3);
  wideTimes.WriteBits(0, 3);
  wideTimes.WriteBits(0, 4);
  wideTimes.WriteBits(7, 3);
  wideTimes.WriteBits(0, 1);
  wideTimes.WriteBits(40, 6);
  wideTimes.WriteBits(1, 1);
  wideTimes.WriteFloat(1.0f);
  for (int i = 0; i < 4; ++i) wideTimes.WriteBits(0, 32);

  struct Row {
    const char* mName;
    Bytes mValues, mTimes;
    uint32_t mBlock;
  };
  const std::vector<Row> rows = {
      {"value stream cut short", shortValues, times, 0},
      {"time stream cut short", good, shortTimes, 0},
      {"component wider than 31 bits", wide.Finish(), ThirtyHertz(1), 0},
      {"step wider than 31 bits", AnimCodec::EncodeVector3Keys(keys.data(), modes.data(), 1), wideTimes.Finish(), 0},
      {"streams past the key data", good, times, 16},
  };
  for (const Row& row : rows) {
    ConsoleCapture capture;
    Packed<CompressedVector3Keys2> v(row.mValues, row.mTimes, row.mBlock);
    EXPECT_EQ(v.mResult, 0) << row.mName;
    EXPECT_GT(v.mReader->Stream().GetErrorCount(), 0) << row.mName;
    EXPECT_EQ(Evaluate<Vector3>(v.mValue, 0.5f).mContribution, 0.0f) << row.mName;
    Packed<CompressedPhonemeKeys> p(row.mValues, row.mTimes, row.mBlock);
    EXPECT_EQ(p.mResult, 0) << row.mName;
    EXPECT_EQ(Evaluate<PhonemeKey>(p.mValue, 0.5f).mContribution, 0.0f) << row.mName;
  }
}

// Streams of arbitrary bytes (a fixed seed) load or are refused, and then
// evaluate at any time without reading outside their data.
TEST(PackedKeyStreamTest, ArbitraryBytesNeverReadOutsideTheirData) {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const float times[] = {-1.0f, 0.0f, 0.02f, 0.5f, 3.0f, 0.1f, 1e9f};
  ConsoleCapture capture;
  for (int round = 0; round < 400; ++round) {
    Bytes values(4 + next() % 40);
    Bytes keyTimes(4 + next() % 24);
    for (uint8_t& b : values) b = static_cast<uint8_t>(next());
    for (uint8_t& b : keyTimes) b = static_cast<uint8_t>(next());
    values[1] &= 0x03;  // keep key counts small enough to decode quickly
    Packed<CompressedVector3Keys2> v(values, keyTimes);
    Packed<CompressedQuaternionKeys2> q(values, keyTimes);
    Packed<CompressedTransformKeys> x(values, keyTimes);
    Packed<CompressedPhonemeKeys> p(values, keyTimes);
    for (float t : times) {
      Evaluate<Vector3>(v.mValue, t);
      Evaluate<Quaternion>(q.mValue, t);
      Evaluate<Transform>(x.mValue, t);
      Evaluate<PhonemeKey>(p.mValue, t);
    }
    DCArray<PhonemeKey> keys;
    p.mValue.GetKeys(nullptr, nullptr, &keys);
  }
}
