// Compressed key tracks: the stored form and its key data, evaluation and
// the per-type picks of names, texts, handles and phonemes, copies, and the
// refusal of tracks that do not fit their data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompressedTestSupport.h"
#include "animation/values/CompressedKeys.h"
#include "render/device/R7Texture.h"
#include "support/ConsoleCapture.h"

namespace compressedkeystest {

using namespace animtest;

namespace {

// The stored keys of a float track: count, (value, time) per key, codes.
ByteList FloatTrack(const std::vector<float>& values, const std::vector<float>& times, const ByteList& codes) {
  ByteList b;
  PutU16(b, static_cast<uint16_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    PutFloat(b, values[i]);
    PutFloat(b, times[i]);
  }
  b.insert(b.end(), codes.begin(), codes.end());
  return b;
}

template <class T>
void Fill(CompressedKeys<T>& track, const std::vector<T>& values, const std::vector<float>& times,
          const std::vector<int32_t>& modes) {
  if constexpr (std::is_same_v<T, bool>) {
    bool flags[8] = {};
    for (size_t i = 0; i < values.size() && i < 8; ++i) flags[i] = values[i];
    ASSERT_TRUE(track.SetKeys(flags, times.data(), modes.data(), static_cast<uint16_t>(values.size())));
  } else {
    ASSERT_TRUE(track.SetKeys(values.data(), times.data(), modes.data(), static_cast<uint16_t>(values.size())));
  }
}

}  // namespace

// 5 float keys: 2 + 5 x 8 + 2 = 44 bytes of stream; 20 + 20 + 4 bytes of key
// data (values, times, codes rounded up to 4). Codes are mode - 1, four to a
// byte from the low bits.
TEST(CompressedKeysTest, FloatTrackStoredFormAndKeyData) {
  // Modes knot, stepped, smooth, flat | knot: 0b11'10'00'01 = 0xE1, then 0x01.
  const ByteList bytes = FloatTrack({0, 10, 20, 30, 40}, {0, 1, 2, 3, 4}, {0xE1, 0x01});
  ASSERT_EQ(bytes.size(), 44u);
  ArenaReader reader(bytes, 64);
  ASSERT_TRUE(reader.IsOpen());
  CompressedKeys<float> track;
  EXPECT_EQ(track.LoadKeys(reader.Arena(), 0), 1);
  EXPECT_EQ(reader.BytesRead(), 44u);
  EXPECT_EQ(reader.ArenaUsed(), 44u);
  ASSERT_EQ(track.mKeyCount, 5);
  EXPECT_EQ(track.mOwnership, 0);  // all three arrays are the animation's
  const int32_t modes[5] = {eTangentKnot, eTangentStepped, eTangentSmooth, eTangentFlat, eTangentKnot};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(track.TangentMode(i), modes[i]) << i;
  EXPECT_EQ(track.mpValues[3], 30.0f);
  EXPECT_EQ(track.mpTimes[4], 4.0f);
}

// Heap-valued types take only times and codes from the key data: 5 keys
// 20 + 4 bytes, 4 keys 16 + 4 (one code byte still takes 4), 0 keys nothing.
TEST(CompressedKeysTest, HeapValuedTracksTakeTimesAndCodesFromTheKeyData) {
  struct Row {
    uint16_t mCount;
    uint32_t mArena;
    uint64_t mStream;
  };
  for (const Row& row : {Row{5, 24, 2 + 5 * 32 + 2}, Row{4, 20, 2 + 4 * 32 + 1}, Row{0, 0, 2}}) {
    ByteList b;
    PutU16(b, row.mCount);
    for (int i = 0; i < row.mCount; ++i) {
      for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f}) PutFloat(b, f);  // rotation, translation
      PutFloat(b, static_cast<float>(i));
    }
    b.insert(b.end(), (row.mCount + 3) / 4, uint8_t(0x55));
    ArenaReader reader(b, 64);
    CompressedKeys<Transform> track;
    EXPECT_EQ(track.LoadKeys(reader.Arena(), 0), 1) << row.mCount;
    EXPECT_EQ(reader.ArenaUsed(), row.mArena) << row.mCount;
    EXPECT_EQ(reader.BytesRead(), row.mStream) << row.mCount;
    EXPECT_EQ(track.mOwnership, row.mCount ? 1 : 0);
    if (row.mCount) {
      EXPECT_EQ(track.mpValues[row.mCount - 1].mTrans, Vector3(1, 2, 3));
    }
  }
}

// A bool key is one byte, any non-zero byte true; its values take the key
// data too (2 bytes rounded to 4, then times and codes).
TEST(CompressedKeysTest, BoolKeysAreBytes) {
  ByteList b;
  PutU16(b, 2);
  b.push_back(0x02);
  PutFloat(b, 0.0f);
  b.push_back(0x00);
  PutFloat(b, 1.0f);
  b.push_back(0x00);  // both stepped
  ArenaReader reader(b, 64);
  CompressedKeys<bool> track;
  ASSERT_EQ(track.LoadKeys(reader.Arena(), 0), 1);
  EXPECT_EQ(reader.BytesRead(), 2u + 2 * 5 + 1);
  EXPECT_EQ(reader.ArenaUsed(), 4u + 8u + 4u);
  EXPECT_TRUE(Evaluate<bool>(track, 0.5f).mValue);
  EXPECT_FALSE(Evaluate<bool>(track, 1.5f).mValue);
}

// Evaluation of numeric tracks: knots blend, a stepped start holds, flat
// ends make a cubic through 5 at the middle, the ends clamp, tiny gaps
// evaluate at fraction 0, additive results scale by type.
TEST(CompressedKeysTest, NumericEvaluation) {
  struct Row {
    const char* mName;
    std::vector<float> mValues;
    std::vector<float> mTimes;
    std::vector<int32_t> mModes;
    float mTime;
    float mExpected;
  };
  const std::vector<Row> rows = {
      {"knot-knot", {0, 10}, {1, 2}, {eTangentKnot, eTangentKnot}, 1.25f, 2.5f},
      {"stepped start", {0, 10}, {1, 2}, {eTangentStepped, eTangentKnot}, 1.25f, 0.0f},
      {"flat-flat middle", {0, 10}, {1, 2}, {eTangentFlat, eTangentFlat}, 1.5f, 5.0f},
      {"before the first key", {3, 10}, {1, 2}, {eTangentKnot, eTangentKnot}, 0.0f, 3.0f},
      {"at the last key", {3, 10}, {1, 2}, {eTangentKnot, eTangentKnot}, 2.0f, 10.0f},
      {"one key", {7}, {5}, {eTangentSmooth}, 100.0f, 7.0f},
      {"at an inner key", {0, 4, 8}, {0, 1, 2}, {eTangentKnot, eTangentStepped, eTangentKnot}, 1.0f, 4.0f},
      {"keys under 0.0001 apart", {0, 10}, {1, 1.00005f}, {eTangentKnot, eTangentKnot}, 1.00003f, 0.0f},
  };
  for (const Row& row : rows) {
    CompressedKeys<float> track;
    Fill(track, row.mValues, row.mTimes, row.mModes);
    const ComputedValue<float> r = Evaluate<float>(track, row.mTime, 0.75f);
    EXPECT_FLOAT_EQ(r.mValue, row.mExpected) << row.mName;
    EXPECT_EQ(r.mContribution, 0.75f) << row.mName;
  }

  CompressedKeys<float> additive;
  Fill(additive, {8.0f}, {0.0f}, {eTangentKnot});
  additive.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  EXPECT_EQ(Evaluate<float>(additive, 0, 0.5f).mAdditiveValue, 4.0f);
  EXPECT_EQ(Evaluate<float>(additive, 0, 0.99999f).mAdditiveValue, 8.0f);
  EXPECT_EQ(Evaluate<float>(additive, 0, 0.5f).mContribution, 0.0f);
  CompressedKeys<Color> colour;
  Fill(colour, {Color(1, 1, 1, 1)}, {0.0f}, {eTangentKnot});
  colour.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  EXPECT_EQ(Evaluate<Color>(colour, 0, 0.5f).mAdditiveValue, Color(1, 1, 1, 1));  // not scaled

  // A bool knot segment switches at u = 0.5.
  CompressedKeys<bool> flag;
  Fill(flag, {false, true}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot});
  EXPECT_FALSE(Evaluate<bool>(flag, 0.49f).mValue);
  EXPECT_TRUE(Evaluate<bool>(flag, 0.5f).mValue);
  // A path key blends offset and damping, names from the earlier key.
  using PathKey = CompressedPathBlockingValue::CompressedPathInfoKey;
  PathKey a;
  a.mFocusAgentName = Symbol("Guide");
  a.mfDampingFactor = 10;
  PathKey b;
  b.mFocusAgentName = Symbol("Other");
  b.mfDampingFactor = 20;
  CompressedKeys<PathKey> path;
  Fill(path, {a, b}, {0.0f, 1.0f}, {eTangentKnot, eTangentKnot});
  const PathKey mid = Evaluate<PathKey>(path, 0.5f).mValue;
  EXPECT_FLOAT_EQ(mid.mfDampingFactor, 15.0f);
  EXPECT_EQ(mid.mFocusAgentName, Symbol("Guide"));
}

// Tracks without keys: the empty value of the type, contribution 0.
TEST(CompressedKeysTest, EmptyTracks) {
  CompressedKeys<float> f;
  EXPECT_EQ(Evaluate<float>(f, 1, 0.5f).mContribution, 0.0f);
  CompressedKeys<Quaternion> q;
  ComputedValue<Quaternion> r;
  r.mValue = Quaternion(1, 1, 1, 1);
  const float c = 1.0f;
  q.ComputeValue(&r, nullptr, 0, &c);
  EXPECT_EQ(r.mValue, Quaternion(0, 0, 0, 0));
  q.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  r.mAdditiveValue = Quaternion(1, 1, 1, 1);
  q.ComputeValue(&r, nullptr, 0, &c);
  EXPECT_EQ(r.mAdditiveValue, Quaternion());
  CompressedKeys<PhonemeKey> p;
  EXPECT_EQ(Evaluate<PhonemeKey>(p, 0).mValue.mPhoneme, Symbol("Neutral"));
  EXPECT_FALSE(p.IsEmpty());  // the family never says empty
  EXPECT_EQ(p.GetStartTime(), 10000.0f);
}

class CompressedPickTest : public HandleWorld {};

// The picks of the types that do not interpolate, over keys A, B, C, D at
// times 0..3, in the segment B -> C (u = 0.25 and 0.75).
TEST_F(CompressedPickTest, PicksBetweenKeys) {
  const std::vector<float> times = {0, 1, 2, 3};
  struct Row {
    int32_t mLo, mHi;
    // Expected key index (0 = A ... 3 = D) at u = 0.25 and 0.75; -1: the default key.
    int mHandle[2], mSymbol[2], mString[2], mPhoneme[2];
  };
  const int32_t S = eTangentStepped, K = eTangentKnot, M = eTangentSmooth, F = eTangentFlat;
  const std::vector<Row> rows = {
      {S, K, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
      {S, F, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
      {K, K, {2, 2}, {1, 2}, {1, 2}, {1, 1}},
      {K, F, {1, 1}, {1, 1}, {1, 2}, {-1, -1}},
      {K, M, {3, 3}, {1, 1}, {1, 2}, {-1, -1}},
      {M, K, {2, 2}, {0, 0}, {1, 2}, {-1, -1}},
      {F, S, {2, 2}, {2, 2}, {1, 2}, {-1, -1}},
      {M, M, {3, 3}, {0, 0}, {1, 2}, {-1, -1}},
  };
  const std::vector<Handle<R7Texture>> handles = {Named<R7Texture>("a.d3dtx"), Named<R7Texture>("b.d3dtx"),
                                                  Named<R7Texture>("c.d3dtx"), Named<R7Texture>("d.d3dtx")};
  const std::vector<Symbol> symbols = {Symbol("A"), Symbol("B"), Symbol("C"), Symbol("D")};
  const std::vector<String> texts = {String("A"), String("B"), String("C"), String("D")};
  const std::vector<PhonemeKey> phonemes = {PhonemeKey(Symbol("AA"), 0, 0, 0, 1), PhonemeKey(Symbol("EE"), 0, 0, 0, 1),
                                            PhonemeKey(Symbol("O"), 0, 0, 0, 1), PhonemeKey(Symbol("U"), 0, 0, 0, 1)};
  for (const Row& row : rows) {
    const std::vector<int32_t> modes = {K, row.mLo, row.mHi, K};
    CompressedKeys<Handle<R7Texture>> h;
    CompressedKeys<Symbol> s;
    CompressedKeys<String> t;
    CompressedKeys<PhonemeKey> p;
    Fill(h, handles, times, modes);
    Fill(s, symbols, times, modes);
    Fill(t, texts, times, modes);
    Fill(p, phonemes, times, modes);
    for (int i = 0; i < 2; ++i) {
      const float time = i == 0 ? 1.25f : 1.75f;
      const std::string where = "modes " + std::to_string(row.mLo) + "," + std::to_string(row.mHi) + " u index " +
                                std::to_string(i);
      EXPECT_EQ(Evaluate<Handle<R7Texture>>(h, time).mValue.GetObjectName(),
                handles[static_cast<size_t>(row.mHandle[i])].GetObjectName())
          << where;
      EXPECT_EQ(Evaluate<Symbol>(s, time).mValue, symbols[static_cast<size_t>(row.mSymbol[i])]) << where;
      EXPECT_EQ(Evaluate<String>(t, time).mValue, texts[static_cast<size_t>(row.mString[i])]) << where;
      const PhonemeKey expected = row.mPhoneme[i] < 0 ? PhonemeKey() : phonemes[static_cast<size_t>(row.mPhoneme[i])];
      EXPECT_EQ(Evaluate<PhonemeKey>(p, time).mValue.mPhoneme, expected.mPhoneme) << where;
    }
  }
  // Evaluations leave the keys' targets with their own references only.
  CompressedKeys<Handle<R7Texture>> h;
  Fill(h, handles, times, {K, K, K, K});
  const int32_t before = HandleCount(handles[2]);
  {
    ComputedValue<Handle<R7Texture>> r = Evaluate<Handle<R7Texture>>(h, 1.5f);
    EXPECT_EQ(HandleCount(handles[2]), before + 1);
  }
  EXPECT_EQ(HandleCount(handles[2]), before);
}

// A sound-event name result changes only the slot's two names.
TEST(CompressedKeysTest, SoundEventNameKeepsTheSlotsKind) {
  SoundEventName<1> a;
  a.mEventGuid = Symbol("event/a");
  CompressedKeys<SoundEventName<1>> track;
  Fill(track, {a}, {0.0f}, {eTangentKnot});
  ComputedValue<SoundEventName<1>> r;
  r.mValue.mKind = 7;
  const float c = 1;
  track.ComputeValue(&r, nullptr, 0, &c);
  EXPECT_EQ(r.mValue.mEventGuid, Symbol("event/a"));
  EXPECT_EQ(r.mValue.mKind, 7);
}

// A copy owns its own arrays: destroying the source leaves it whole, and
// both are released exactly once (the sanitizer build checks the frees).
TEST(CompressedKeysTest, CopiesAreDeep) {
  const ByteList bytes = FloatTrack({1, 2}, {0, 1}, {0x05});
  ArenaReader reader(bytes, 64);
  auto* loaded = new CompressedKeys<float>();
  ASSERT_EQ(loaded->LoadKeys(reader.Arena(), 0), 1);
  CompressedKeys<float> copy(*loaded);
  EXPECT_EQ(copy.mOwnership, 7);
  EXPECT_NE(copy.mpTimes, loaded->mpTimes);
  delete loaded;
  EXPECT_FLOAT_EQ(Evaluate<float>(copy, 0.5f).mValue, 1.5f);

  CompressedKeys<String> texts;
  Fill(texts, {String("one"), String("two")}, {0, 1}, {eTangentKnot, eTangentKnot});
  auto* viaDescription = static_cast<CompressedKeys<String>*>(MetaObjectOps<CompressedKeys<String>>::New());
  GetTypeDescription<CompressedKeys<String>>()->mpObjectOperations->mpCopyConstruct(viaDescription, &texts);
  texts.SetKeys(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(Evaluate<String>(*viaDescription, 1).mValue, String("two"));
  delete viaDescription;
}

// What Serialize writes reads back equal, and counts the key data reading
// takes; the base part (name, flags) travels first.
TEST(CompressedKeysTest, WrittenTracksReadBackEqual) {
  CompressedKeys<Vector3> source;
  source.mName = Symbol("bone");
  source.mFlags = 0x10000;
  Fill(source, {Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(-1, 0, 1)}, {0, 0.5f, 2},
       {eTangentSmooth, eTangentFlat, eTangentKnot});
  const Written w = WriteValue(source);
  ASSERT_EQ(w.mResult, 1);
  EXPECT_EQ(w.mArenaBytes, 36u + 12u + 4u);
  ArenaReader reader(w.mMain, w.mArenaBytes);
  CompressedKeys<Vector3> back;
  ASSERT_EQ(back.Serialize(reader.Arena(), 0), 1);
  EXPECT_EQ(reader.ArenaUsed(), w.mArenaBytes);
  EXPECT_EQ(back.mName, Symbol("bone"));
  EXPECT_EQ(back.mFlags, 0x10000u);
  ASSERT_EQ(back.mKeyCount, 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.mpValues[i], source.mpValues[i]);
    EXPECT_EQ(back.mpTimes[i], source.mpTimes[i]);
    EXPECT_EQ(back.TangentMode(i), source.TangentMode(i));
  }
  EXPECT_EQ(WriteValue(back).mMain, w.mMain);
}

// Counts that do not fit the key data, or a stream cut short, fail the load
// with a report and leave a track without keys.
TEST(CompressedKeysTest, MalformedTracksFailWithAReport) {
  struct Row {
    const char* mName;
    ByteList mBytes;
    uint32_t mBlock;
  };
  ByteList huge;
  PutU16(huge, 60000);
  ByteList cut = FloatTrack({1, 2, 3}, {0, 1, 2}, {0});
  cut.resize(cut.size() - 6);
  const std::vector<Row> rows = {
      {"count missing", {0x05}, 64},
      {"keys past the key data", FloatTrack({1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, {0, 0}), 40},
      {"count far past the data", huge, 64},
      {"keys cut short", cut, 64},
      {"no key data block", FloatTrack({1}, {0}, {0}), 0},
  };
  for (const Row& row : rows) {
    ConsoleCapture capture;
    ArenaReader reader(row.mBytes, row.mBlock);
    CompressedKeys<float> track;
    EXPECT_EQ(track.LoadKeys(reader.Arena(), 0), 0) << row.mName;
    EXPECT_EQ(track.mKeyCount, 0) << row.mName;
    EXPECT_GT(reader.Stream().GetErrorCount(), 0) << row.mName;
    EXPECT_EQ(Evaluate<float>(track, 1).mContribution, 0.0f) << row.mName;
    CompressedKeys<String> texts;
    ArenaReader again(row.mBytes, row.mBlock);
    EXPECT_EQ(texts.LoadKeys(again.Arena(), 0), 0) << row.mName;
  }
}

}  // namespace compressedkeystest
