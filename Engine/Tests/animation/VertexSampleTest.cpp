// Vertex-sample blocks, the vertex value types and their keys, and the
// position and normal mixers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AnimationTestSupport.h"
#include "AnimCodec.h"
#include "CompressedTestSupport.h"
#include "MixerTestSupport.h"
#include "animation/playback/MixerFactories.h"
#include "animation/values/CompressedKeys.h"
#include "animation/vertex/CompressedVertexKeys.h"
#include "animation/vertex/VertexSampleMixer.h"
#include "core/ScratchStack.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace vertexsampletest {

using namespace animtest;
using namespace mixtest;

namespace {

using Samples = std::vector<Vector3>;

// Get() is relied on to supply a block, since a default-constructed value has none. The returned
// value keeps the block alive, and b is merely a borrowed pointer used while filling it.
R7PositionSample Positions(const Samples& samples) {
  R7PositionSample v;
  R7VertexSampleDataBase* b = v.Get();
  b->Resize(static_cast<int32_t>(samples.size()));
  // Passing the address of x hands over three consecutive floats, so this needs Vector3 to hold x,
  // y and z side by side.
  for (int32_t i = 0; i < b->mNumVerts; ++i) b->SetSample(i, &samples[i].x);
  return v;
}

R7NormalSample Normals(const Samples& samples) {
  R7NormalSample v;
  // Both value types hold the same kind of block pointer, so the normals take over the block built
  // for a temporary position value. Their reference keeps it alive once that temporary is gone.
  v.mpSamples = Positions(samples).mpSamples;
  return v;
}

template <class V>
Samples Read(const V& v) {
  Samples out;
  // A missing block and an empty block both read as an empty list. Tests that must tell them apart
  // check mpSamples as well.
  if (!v.mpSamples) return out;
  for (int32_t i = 0; i < v.mpSamples->mNumVerts; ++i) {
    const float* s = v.mpSamples->GetSample(i);
    out.emplace_back(s[0], s[1], s[2]);
  }
  return out;
}

void ExpectSamples(const Samples& got, const Samples& expected, float tolerance = 1e-6f) {
  // The size check guards the indexing below. A failed ASSERT leaves this helper but not the
  // calling test, which carries on with its next statement.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, tolerance) << i;
    EXPECT_NEAR(got[i].y, expected[i].y, tolerance) << i;
    EXPECT_NEAR(got[i].z, expected[i].z, tolerance) << i;
  }
}

// Stored bytes read as a stream whose stored types match the running ones.
struct StoredBytes : RecordingMetaStream {
  explicit StoredBytes(typetest::Bytes bytes) : RecordingMetaStream(std::move(bytes)) {
    mFlags |= eStreamFlag_VersionsMatch;
    mStreamVersion = 5;
  }
};

class VertexSampleTest : public HandleWorld {
 protected:
  void SetUp() override {
    // The base world is set up first and the mark is taken once the main scratch stack has been
    // created. TearDown undoes this in reverse, resetting the stack before the base world goes
    // away.
    HandleWorld::SetUp();
    ScratchStack::CreateMain();
    mMark = ScratchStack::GetMark();
  }
  void TearDown() override {
    ScratchStack::SetMark(mMark);
    HandleWorld::TearDown();
  }
  uint32_t mMark = 0;
};

}  // namespace

TEST_F(VertexSampleTest, BlocksResizeKeepingTheirSamplesAndCompareByBytes) {
  R7PositionSample v = Positions({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  // Growing from 3 to 5 must keep the old samples and zero the two new ones. Shrinking to 2 then
  // drops the tail and keeps the front.
  ASSERT_TRUE(v.mpSamples->Resize(5));
  ExpectSamples(Read(v), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}, {0, 0, 0}});
  ASSERT_TRUE(v.mpSamples->Resize(2));
  ExpectSamples(Read(v), {{1, 2, 3}, {4, 5, 6}});

  R7VertexSampleDataBase a(GetR7HeapAllocator()), b(GetR7HeapAllocator());
  a.Resize(2);
  // The stride is set while the block holds no data, so the buffer is sized with it from the
  // start.
  b.mVertSize = 8;
  b.Resize(3);  // 24 zero bytes, as a's
  // Both blocks hold 24 zero bytes, 2 x 12 against 3 x 8, so the contents alone cannot tell them
  // apart. The count or the stride has to enter the comparison.
  EXPECT_FALSE(a == b);
  b.FreeData();
  b.mVertSize = 12;
  b.Resize(2);
  EXPECT_TRUE(a == b);

  // Normalising leaves samples shorter than 1e-10 alone.
  R7NormalSample n = Normals({{0, 3, 4}, {1e-11f, 0, 0}});
  // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The second sample would become (1, 0, 0) if
  // it were scaled, a difference far outside the tolerance.
  n.mpSamples->Normalize();
  ExpectSamples(Read(n), {{0, 0.6f, 0.8f}, {1e-11f, 0, 0}});
}

// The stored form is mNumVerts and mVertSize, then the sample bytes; a read
// refuses a stride other than 12, a negative count and a count the stream
// cannot hold.
TEST_F(VertexSampleTest, StoredBlocksAreTheCountsThenTheSamplesAndBadOnesAreRefused) {
  R7PositionSample source = Positions({{1, 2, 3}});
  RecordingMetaStream writer;
  ASSERT_EQ(Meta::PerformSerialize(&source, GetTypeDescription<R7PositionSample>(), nullptr, &writer), 1);
  // Twenty little-endian bytes: count 1, stride 12, then 1.0f, 2.0f and 3.0f as 0x3F800000,
  // 0x40000000 and 0x40400000.
  const typetest::Bytes expected = {1, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40};
  EXPECT_EQ(writer.bytes, expected);
  {
    StoredBytes reader(expected);
    R7PositionSample read;
    ASSERT_EQ(Meta::PerformSerialize(&read, GetTypeDescription<R7PositionSample>(), nullptr, &reader), 1);
    ExpectSamples(Read(read), {{1, 2, 3}});
  }
  // Each refused case isolates one fault. The stride 8 case does carry its full 8 bytes of
  // samples. The oversized count is 0x10000000, and times 12 that is 3221225472 bytes, which no
  // longer fits a signed 32-bit integer, so a size check done in that type would see a negative
  // number.
  struct Case {
    const char* mpWhat;
    typetest::Bytes mBytes;
    int32_t mExpected;
  } cases[] = {
      {"no samples", {0, 0, 0, 0, 12, 0, 0, 0}, 1},
      {"stride 8", {1, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 12, 0, 0, 0}, 0},
      {"more samples than bytes", {0, 0, 0, 0x10, 12, 0, 0, 0, 1, 2, 3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    StoredBytes reader(c.mBytes);
    R7PositionSample read;
    EXPECT_EQ(Meta::PerformSerialize(&read, GetTypeDescription<R7PositionSample>(), nullptr, &reader), c.mExpected);
    // Even after a refusal the value owns a block, but one with no vertices and no data, so a
    // failed read does not leave a count without samples behind it.
    ASSERT_TRUE(read.mpSamples);
    EXPECT_EQ(read.mpSamples->mNumVerts, 0);
    EXPECT_EQ(read.mpSamples->mpData, nullptr);
  }
}

// Keyframed positions between keys: a knot blend in a private block, the
// keys untouched; stepped keys hand out the key's own block.
TEST_F(VertexSampleTest, KeyframedPositionsBlendPrivatelyAndShareStepsAndEnds) {
  KeyframedValue<R7PositionSample> v;
  R7PositionSample a = Positions({{0, 0, 0}, {4, 4, 4}});
  R7PositionSample b = Positions({{4, 0, 0}, {0, 0, 0}});
  v.AddKey(0.0f, a, eTangentKnot);
  v.AddKey(1.0f, b, eTangentKnot);
  // Counted after AddKey, so references held by the keyframes are already included. The check
  // after the scope then shows that computing and dropping a blended value leaves no extra
  // reference behind.
  const int32_t aCount = a.mpSamples->GetRefCount();
  {
    ComputedValue<R7PositionSample> out;
    const float c = 0.5f;
    v.ComputeValue(&out, nullptr, 0.25f, &c);
    // A quarter of the way along, the first x is 0 + 0.25 * 4 = 1 and the second vertex is 4 -
    // 0.25 * 4 = 3. The contribution passed by pointer comes out unchanged.
    ExpectSamples(Read(out.mValue), {{1, 0, 0}, {3, 3, 3}});
    EXPECT_NE(out.mValue.mpSamples, a.mpSamples);
    EXPECT_EQ(out.mContribution, 0.5f);
    ExpectSamples(Read(a), {{0, 0, 0}, {4, 4, 4}});
  }
  EXPECT_EQ(a.mpSamples->GetRefCount(), aCount);
  struct Case {
    float mTime;
    const R7PositionSample* mpShared;
  } ends[] = {{-1.0f, &a}, {1.0f, &b}, {5.0f, &b}};
  // Before the first key, at the last key and beyond it there is nothing to blend. The test
  // compares block pointers rather than samples, so an equal copy would fail.
  for (const Case& c : ends) {
    ComputedValue<R7PositionSample> out;
    v.ComputeValue(&out, nullptr, c.mTime, nullptr);
    EXPECT_EQ(out.mValue.mpSamples, c.mpShared->mpSamples) << c.mTime;
  }
  v.mSamples[0].mTangentMode = eTangentStepped;
  ComputedValue<R7PositionSample> stepped;
  // At 0.9 the time is close to the second key, yet a stepped first key holds its value until the
  // next one is reached.
  v.ComputeValue(&stepped, nullptr, 0.9f, nullptr);
  EXPECT_EQ(stepped.mValue.mpSamples, a.mpSamples);
  // A knot before a smooth last key: 2 lo - hi at every time, privately.
  v.mSamples[0].mTangentMode = eTangentKnot;
  v.mSamples[1].mTangentMode = eTangentSmooth;
  ComputedValue<R7PositionSample> curve;
  v.ComputeValue(&curve, nullptr, 0.7f, nullptr);
  // With lo = a and hi = b, the first x is 2 * 0 - 4 = -4 and the second vertex is 2 * 4 - 0 = 8.
  ExpectSamples(Read(curve.mValue), {{-4, 0, 0}, {8, 8, 8}});
}

TEST_F(VertexSampleTest, BlendsOfMissingAndUnequalBlocks) {
  struct Case {
    const char* mpWhat;
    bool mHasA, mHasB;
    Samples mA, mB;
    float mU;
    // Needed because Read gives an empty list for both a missing and an empty block. With neither
    // key present, a blend below 1 yields an empty block, while u = 1 yields none, like the second
    // key.
    bool mExpectBlock;
    Samples mExpected;
  } cases[] = {
      {"no first block", false, true, {}, {{2, 4, 0}}, 0.5f, true, {{1, 2, 0}}},
      {"no second block", true, false, {{1, 1, 1}}, {}, 0.5f, true, {{1, 1, 1}}},
      {"neither, below the end", false, false, {}, {}, 0.5f, true, {}},
      {"neither, at the end", false, false, {}, {}, 1.0f, false, {}},
      {"shorter second", true, true, {{0, 0, 0}, {5, 5, 5}}, {{2, 0, 0}}, 0.5f, true, {{1, 0, 0}, {5, 5, 5}}},
      {"longer second", true, true, {{0, 0, 0}}, {{2, 0, 0}, {4, 0, 0}}, 0.5f, true, {{1, 0, 0}, {2, 0, 0}}},
  };
  // The two sides are not treated alike. Vertices missing from the first key count as zero, so (4,
  // 0, 0) at 0.5 gives (2, 0, 0). Vertices missing from the second key leave the first key's
  // samples at full size, so (5, 5, 5) stays as it is instead of fading to half.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpWhat);
    R7PositionSample a = c.mHasA ? Positions(c.mA) : R7PositionSample();
    R7PositionSample b = c.mHasB ? Positions(c.mB) : R7PositionSample();
    R7PositionSample r = BlendKeys<R7PositionSample>(a, b, c.mU);
    EXPECT_EQ(bool(r.mpSamples), c.mExpectBlock);
    ExpectSamples(Read(r), c.mExpected);
    EXPECT_EQ(bool(b.mpSamples), c.mHasB) << "the second key is not changed";
    if (c.mHasA) ExpectSamples(Read(a), c.mA);
  }
}

// Compressed normal keys whose curve case normalises and whose knot blend
// does not.
TEST_F(VertexSampleTest, CompressedNormalsNormaliseOnlyOnTheCurve) {
  CompressedKeys<R7NormalSample> keys;
  const R7NormalSample values[] = {Normals({{0, 0, 2}}), Normals({{0, 2, 0}})};
  const float times[] = {0.0f, 1.0f};
  const int32_t knots[] = {eTangentKnot, eTangentKnot};
  ASSERT_TRUE(keys.SetKeys(values, times, knots, 2));
  ComputedValue<R7NormalSample> out;
  keys.ComputeValue(&out, nullptr, 0.5f, nullptr);
  // The plain average of (0, 0, 2) and (0, 2, 0) is (0, 1, 1), with length sqrt(2), and the knot
  // case leaves that length alone.
  ExpectSamples(Read(out.mValue), {{0, 1, 1}});
  const int32_t flat[] = {eTangentFlat, eTangentKnot};
  ASSERT_TRUE(keys.SetKeys(values, times, flat, 2));
  keys.ComputeValue(&out, nullptr, 0.5f, nullptr);
  ExpectSamples(Read(out.mValue), {{0, 1, 0}});
  // The curve result has unit length while the source key still has length 2, so normalising must
  // not write into a block shared with the keys.
  ExpectSamples(Read(values[1]), {{0, 2, 0}});
  CompressedKeys<R7NormalSample> none;
  // out still holds the samples of the previous call. An empty key set has to clear both the value
  // and the contribution, not leave them stale.
  out.mContribution = 5.0f;
  none.ComputeValue(&out, nullptr, 0.5f, nullptr);
  EXPECT_FALSE(out.mValue.mpSamples);
  EXPECT_EQ(out.mContribution, 0.0f);
}

TEST_F(VertexSampleTest, MixersAverageGroupsAndLayerPriorities) {
  {
    R7PositionMixer mixer;
    auto c1 = Playing(0, 0.25f), c2 = Playing(0, 0.75f);
    Add(mixer, c1, new FixedValue<R7PositionSample>(Positions({{4, 0, 0}})));
    Add(mixer, c2, new FixedValue<R7PositionSample>(Positions({{0, 4, 0}})));
    ComputedValue<R7PositionSample> start;
    start.mValue = Positions({{9, 9, 9}});
    ComputedValue<R7PositionSample> out = Evaluate(mixer, start);
    // Equal priorities are averaged by weight: x is 0.25 * 4 = 1 and y is 0.75 * 4 = 3. The
    // weights add up to 1, so nothing of the starting (9, 9, 9) shows. The contribution expected
    // below equals the larger weight, not the sum.
    ExpectSamples(Read(out.mValue), {{1, 3, 0}});
    EXPECT_FLOAT_EQ(out.mContribution, 0.75f);
    EXPECT_FALSE(out.mAdditiveValue.mpSamples);
  }
  for (float top : {0.5f, 1.0f}) {
    SCOPED_TRACE(top);
    R7PositionMixer mixer;
    auto high = Playing(10, top), low = Playing(5, 1.0f);
    Add(mixer, high, new FixedValue<R7PositionSample>(Positions({{2, 0, 0}})));
    auto* bottom = Add(mixer, low, new FixedValue<R7PositionSample>(Positions({{0, 0, 0}})));
    ComputedValue<R7PositionSample> start;
    start.mValue = Positions({{9, 9, 9}});
    ComputedValue<R7PositionSample> out = Evaluate(mixer, start);
    // At 0.5 the high priority covers half and the lower one fills the rest, giving 0.5 * 2 + 0.5
    // * 0 = 1. At 1.0 the high priority covers everything, and the lower entry must not even be
    // evaluated.
    ExpectSamples(Read(out.mValue), {{top == 1.0f ? 2.0f : 1.0f, 0, 0}});
    EXPECT_FLOAT_EQ(out.mContribution, 1.0f);
    EXPECT_EQ(bottom->mEvaluations, top == 1.0f ? 0 : 1);
  }
  {
    R7NormalMixer mixer;
    auto high = Playing(10, 0.5f), low = Playing(5, 1.0f);
    Add(mixer, high, new FixedValue<R7NormalSample>(Normals({{0, 0, 2}, {0, 0, 0}})));
    Add(mixer, low, new FixedValue<R7NormalSample>(Normals({{0, 2, 0}, {0, 0, 0}})));
    ComputedValue<R7NormalSample> start;
    start.mValue = Normals({{0, 0, 0}, {0, 0, 0}});
    ComputedValue<R7NormalSample> out = Evaluate(mixer, start);
    const float h = 1.0f / std::sqrt(2.0f);
    // Layering gives (0, 1, 1), which the normal mixer brings to unit length. The second vertex is
    // zero in both entries and must stay zero instead of turning into NaN through a division by
    // its length.
    ExpectSamples(Read(out.mValue), {{0, h, h}, {0, 0, 0}});
  }
}

// An additive entry beside an absolute one of the same priority: the
// additive samples come through shared, the value from the absolute entry.
TEST_F(VertexSampleTest, AdditiveSamplesPassThroughBesideTheAbsoluteOnes) {
  R7PositionMixer mixer;
  auto c1 = Playing(0, 1.0f), c2 = Playing(0, 1.0f);
  R7PositionSample offsets = Positions({{0, 1, 0}});
  Add(mixer, c1, new FixedValue<R7PositionSample>(Positions({{3, 0, 0}})));
  Add(mixer, c2, new FixedValue<R7PositionSample>(offsets, 1.0f, AnimationValueInterfaceBase::eAnimValue_Additive));
  ComputedValue<R7PositionSample> start;
  start.mValue = Positions({{0, 0, 0}});
  ComputedValue<R7PositionSample> out = Evaluate(mixer, start);
  // The offset is not added into the value: the result is (3, 0, 0), not (3, 1, 0), and the offset
  // is reported separately in mAdditiveValue.
  ExpectSamples(Read(out.mValue), {{3, 0, 0}});
  ExpectSamples(Read(out.mAdditiveValue), {{0, 1, 0}});
  EXPECT_FLOAT_EQ(out.mContribution, 1.0f);

  // A mixer whose entries contribute nothing leaves the output's samples.
  R7PositionMixer idle;
  auto paused = Playing(0, 0.0f);
  Add(idle, paused, new FixedValue<R7PositionSample>(Positions({{5, 5, 5}})));
  ComputedValue<R7PositionSample> kept;
  kept.mValue = Positions({{7, 7, 7}});
  ComputedValue<R7PositionSample> result = Evaluate(idle, kept);
  ExpectSamples(Read(result.mValue), {{7, 7, 7}});
  EXPECT_EQ(result.mContribution, 0.0f);
}

TEST_F(VertexSampleTest, TheValueTypesMakeTheirMixers) {
  AnimationMixerBase* positions = CreateMixerForType(GetTypeDescription<R7PositionSample>());
  AnimationMixerBase* normals = CreateMixerForType(GetTypeDescription<R7NormalSample>());
  ASSERT_NE(positions, nullptr);
  ASSERT_NE(normals, nullptr);
  EXPECT_STREQ(positions->GetTypeDescription()->GetTypeName().c_str(),
               "AnimationMixer<R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>>");
  EXPECT_EQ(normals->GetValueType(), GetTypeDescription<R7NormalSample>());
  // The factory hands ownership to the caller, so both mixers are deleted here.
  delete positions;
  delete normals;
}

// --- Bit-packed vertex keys ----------------------------------------------------------------------

namespace {

using AnimCodec::BitWriter;

// A section header: scale width 0, component widths 2 (Wz left out for the
// angles of normal key 0), run-length width 2, scale range [0, 1].
void Header(BitWriter& w, bool angles = false) {
  // The decoder reads these fields by position, so order and widths must match it exactly: 4 + 3 *
  // 3 + 4 bits and two floats make 81 bits, or 78 for the angle form.
  w.WriteBits(0, 4);
  w.WriteBits(2, 3);
  w.WriteBits(2, 3);
  if (!angles) w.WriteBits(2, 3);
  w.WriteBits(2, 4);
  w.WriteFloat(0.0f);
  w.WriteFloat(1.0f);
}
// A run of n vertices at raw scale 1 with component widths of 2 bits (a
// 2-bit q gives -1 + 2q/3: 0 -> -1, 3 -> 1).
void VertexRun(BitWriter& w, uint32_t n, bool angles = false) {
  w.WriteBits(0, 1);
  w.WriteFloat(1.0f);
  // Each width field is itself 2 bits wide because the header says so, and the value 2 in it then
  // makes each component 2 bits wide. The run length also has 2 bits, so n can be at most 3.
  w.WriteBits(2, 2);
  w.WriteBits(2, 2);
  if (!angles) w.WriteBits(2, 2);
  w.WriteBits(n, 2);
}
void Components(BitWriter& w, uint32_t x, uint32_t y, uint32_t z) {
  w.WriteBits(x, 2);
  w.WriteBits(y, 2);
  w.WriteBits(z, 2);
}

// Lays out a track as a 16-bit stream size, the stream, 16-bit key and vertex counts, an 8-bit
// size of the encoded times and the times themselves. Keys sit at 0, 1, 2 and so on. Both sizes
// are narrowed by casts, so test streams have to stay small.
ByteList VertexTrack(const AnimCodec::Bytes& stream, uint16_t keys, uint16_t vertices) {
  ByteList main;
  PutU16(main, static_cast<uint16_t>(stream.size()));
  main.insert(main.end(), stream.begin(), stream.end());
  PutU16(main, keys);
  PutU16(main, vertices);
  std::vector<float> times;
  for (uint16_t i = 0; i < keys; ++i) times.push_back(static_cast<float>(i));
  const AnimCodec::Bytes t = AnimCodec::EncodeKeyTimes(times.data(), keys);
  main.push_back(static_cast<uint8_t>(t.size()));
  main.insert(main.end(), t.begin(), t.end());
  return main;
}

// Three keys of two vertices: key 0 codes (1, -1, 1) and repeats it; key 1
// moves the first vertex by (-1, 1, 1) and repeats it for the second (same
// source, no bits); key 2 moves by (1, 1, -1/3).
AnimCodec::Bytes ThreePositionKeys() {
  BitWriter w;
  Header(w);
  VertexRun(w, 2);
  // In position key 0 a bit precedes each vertex: 0 means components follow, 1 means the previous
  // vertex is repeated.
  w.WriteBits(0, 1);
  Components(w, 3, 0, 3);
  w.WriteBits(1, 1);
  // z doubles as the selector for the key. For 3 the components are (0, 3, 3), a move of (-1, 1,
  // 1); for 1 they are (3, 3, 1), a move of (1, 1, -1/3).
  for (uint32_t z : {3u, 1u}) {
    Header(w);
    VertexRun(w, 2);
    Components(w, z == 3 ? 0 : 3, 3, z);
  }
  return w.Finish();
}

}  // namespace

TEST_F(VertexSampleTest, PackedPositionKeysDecodeForwardAndBack) {
  const ByteList main = VertexTrack(ThreePositionKeys(), 3, 2);
  ArenaReader reader(main, 256);
  ASSERT_TRUE(reader.IsOpen());
  CompressedVertexPositionKeys keys;
  ASSERT_EQ(keys.Serialize(reader.Arena(), 0), 1);
  ASSERT_EQ(keys.GetKeyCount(), 3);
  // Each key adds its move to the key before: (1, -1, 1) + (-1, 1, 1) = (0, 0, 2), and adding (1,
  // 1, -1/3) gives (1, 1, 5/3).
  const Vector3 k0(1, -1, 1), k1(0, 0, 2), k2(1, 1, 2.0f - 1.0f / 3.0f);
  struct Case {
    float mTime;
    Samples mExpected;
  } cases[] = {
      {-1.0f, {k0, k0}},
      {0.5f, {(k0 + k1) * 0.5f, (k0 + k1) * 0.5f}},
      {1.25f, {k1 + (k2 - k1) * 0.25f, k1 + (k2 - k1) * 0.25f}},
      {9.0f, {k2, k2}},
      {0.0f, {k0, k0}},  // back in time: decoded afresh
  };
  // The cases share one keys object, so their order matters. Time 9 takes decoding to the last
  // key, and the final case then goes back to 0, which moves stored as differences from earlier
  // keys cannot reach by going on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mTime);
    ComputedValue<R7PositionSample> out;
    const float contribution = 0.5f;
    keys.ComputeValue(&out, nullptr, c.mTime, &contribution);
    ExpectSamples(Read(out.mValue), c.mExpected, 1e-4f);  // the key times are quantised
    EXPECT_EQ(out.mContribution, 0.5f);
    // The keys object keeps decoded samples of its own between calls, so the output must have a
    // separate block.
    EXPECT_NE(out.mValue.mpSamples, keys.mpEarlier);
  }
}

TEST_F(VertexSampleTest, PackedNormalKeysStartFromAnglesAndRenormalise) {
  BitWriter w;
  Header(w, true);
  VertexRun(w, 1, true);
  // Unlike position key 0, no repeat bit comes before the angles of this vertex.
  w.WriteBits(2, 2);  // a += -1 + 4/3 = 1/3
  w.WriteBits(3, 2);  // b += 1
  Header(w);
  VertexRun(w, 1);
  Components(w, 0, 0, 3);  // v = n0 + (-1, -1, 1), then normalised
  const ByteList main = VertexTrack(w.Finish(), 2, 1);
  ArenaReader reader(main, 256);
  CompressedVertexNormalKeys keys;
  ASSERT_EQ(keys.Serialize(reader.Arena(), 0), 1);
  const float a = 1.0f / 3.0f, b = 1.0f;
  // Spherical angles give a unit vector by construction, here about (0.795, 0.275, 0.540). Adding
  // (-1, -1, 1) gives about (-0.205, -0.725, 1.540), whose length of about 1.715 is divided out
  // below.
  const Vector3 n0(std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b));
  Vector3 v = n0 + Vector3(-1, -1, 1);
  v = v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
  ComputedValue<R7NormalSample> out;
  keys.ComputeValue(&out, nullptr, 0.0f, nullptr);
  ExpectSamples(Read(out.mValue), {n0});
  keys.ComputeValue(&out, nullptr, 5.0f, nullptr);
  ExpectSamples(Read(out.mValue), {v});
}

// Malformed streams: widths above 31 bits or a stream cut short fail the
// load; runs past the vertex count are cut; one key answers itself.
TEST_F(VertexSampleTest, PackedVertexStreamsAreCheckedAtLoad) {
  {
    BitWriter w;
    w.WriteBits(0, 4);
    w.WriteBits(7, 3);  // component widths of up to 127 bits
    w.WriteBits(7, 3);
    w.WriteBits(7, 3);
    w.WriteBits(2, 4);
    w.WriteFloat(0.0f);
    w.WriteFloat(1.0f);
    w.WriteBits(0, 1);
    w.WriteFloat(1.0f);
    // This 100-bit width is the one at fault; the other two are 0. The 7-bit fields follow from
    // the 7s in the header.
    w.WriteBits(100, 7);
    w.WriteBits(0, 7);
    w.WriteBits(0, 7);
    w.WriteBits(1, 2);
    const ByteList main = VertexTrack(w.Finish(), 2, 1);
    ArenaReader reader(main, 256);
    CompressedVertexPositionKeys keys;
    EXPECT_EQ(keys.Serialize(reader.Arena(), 0), 0);
    // A failed load must still leave an object that can be asked for a value, answering with no
    // samples and a contribution of 0 in place of the 3 set here.
    ComputedValue<R7PositionSample> out;
    out.mContribution = 3.0f;
    keys.ComputeValue(&out, nullptr, 0.5f, nullptr);
    EXPECT_FALSE(out.mValue.mpSamples);
    EXPECT_EQ(out.mContribution, 0.0f);
  }
  {
    AnimCodec::Bytes cut = ThreePositionKeys();
    // Eight bytes are 64 bits, while the first header alone needs 81, so the stream ends inside
    // its second float. The stored stream size matches the shortened data, so the shortage shows
    // up when the bits are read.
    cut.resize(8);
    const ByteList main = VertexTrack(cut, 3, 2);
    ArenaReader reader(main, 256);
    CompressedVertexPositionKeys keys;
    EXPECT_EQ(keys.Serialize(reader.Arena(), 0), 0);
  }
  {
    // One key whose only run claims three vertices of a one-vertex stream.
    BitWriter w;
    Header(w);
    VertexRun(w, 3);
    // All three vertices are fully coded, so the stream itself is complete. What exceeds the limit
    // is the run length against the vertex count of 1, and the load must succeed with a single (1,
    // 1, 1).
    for (int i = 0; i < 3; ++i) {
      w.WriteBits(0, 1);
      Components(w, 3, 3, 3);
    }
    const ByteList main = VertexTrack(w.Finish(), 1, 1);
    ArenaReader reader(main, 256);
    CompressedVertexPositionKeys keys;
    ASSERT_EQ(keys.Serialize(reader.Arena(), 0), 1);
    // Times before, at and after the only key must give the same answer, as there is no second key
    // to blend with.
    for (float t : {-1.0f, 0.0f, 3.0f}) {
      ComputedValue<R7PositionSample> out;
      keys.ComputeValue(&out, nullptr, t, nullptr);
      ExpectSamples(Read(out.mValue), {{1, 1, 1}});
    }
  }
}

}  // namespace vertexsampletest
