// The stored forms of keyframed and single values of every value type, in
// binary and JSON streams, and the refusal of corrupt key counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "chore/PhonemeTable.h"
#include "handles/PropertySet.h"
#include "navigation/WalkBoxes.h"
#include "render/device/Font.h"
#include "render/device/R7Texture.h"
#include "render/scene/D3DMesh.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "support/ConsoleCapture.h"
#include "support/TypeTestSupport.h"

using namespace animtest;
using typetest::Bytes;

namespace {

// Three sample values of each value type, distinct from its default.
template <class T> struct Samples;
// Fill reads entries 0 to 2 by position and ExpectRoundTrips takes entry 0 for the single value,
// so each specialisation has to return at least three.
template <> struct Samples<float> { static std::vector<float> Get() { return {1.5f, -2.0f, 8.25f}; } };
template <> struct Samples<int32_t> { static std::vector<int32_t> Get() { return {3, -7, 100000}; } };
// std::vector<bool> packs its entries and gives no reference to a bool, so generic code using
// Samples has to copy an entry and not bind a T& to it.
template <> struct Samples<bool> { static std::vector<bool> Get() { return {true, false, true}; } };
template <> struct Samples<Vector3> {
  static std::vector<Vector3> Get() { return {Vector3(1, 2, 3), Vector3(-1, 0, 4), Vector3(0.5f, 0.25f, 9)}; }
};
template <> struct Samples<Polar> {
  static std::vector<Polar> Get() { return {Polar(2, 0.5f, 0.25f), Polar(3, 1, 1), Polar(0.5f, -1, 2)}; }
};
template <> struct Samples<Color> {
  static std::vector<Color> Get() { return {Color(1, 0, 0, 1), Color(0, 1, 0, 0.5f), Color(0.25f, 0.5f, 1, 0)}; }
};
template <> struct Samples<Quaternion> {
  static std::vector<Quaternion> Get() {
    return {Quaternion(0, 0.6f, 0, 0.8f), Quaternion(0.6f, 0, 0, 0.8f), Quaternion(0, 0, 1, 0)};
  }
};
template <> struct Samples<Transform> {
  static std::vector<Transform> Get() {
    return {Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(1, 2, 3)), Transform(Quaternion(), Vector3(4, 5, 6)),
            Transform(Quaternion(0, 0, 1, 0), Vector3(-1, -2, -3))};
  }
};
template <> struct Samples<Symbol> {
  static std::vector<Symbol> Get() { return {Symbol("left"), Symbol("right"), Symbol("up")}; }
};
template <> struct Samples<String> {
  static std::vector<String> Get() { return {String("one"), String("a much longer text than sixteen"), String()}; }
};
template <> struct Samples<ScriptEnum> {
  static std::vector<ScriptEnum> Get() { return {ScriptEnum(String("Open")), ScriptEnum(String("Shut")), ScriptEnum()}; }
};
template <> struct Samples<PhonemeKey> {
  static std::vector<PhonemeKey> Get() {
    return {PhonemeKey(Symbol("AA"), 0.1f, 0.2f, 0.3f, 0.5f), PhonemeKey(), PhonemeKey(Symbol("EE"), 0, 1, 0, 1)};
  }
};
// One specialisation serves each N. mKind is left as the constructor sets it, because the stream
// would not carry a different one.
template <int N> struct Samples<SoundEventName<N>> {
  static std::vector<SoundEventName<N>> Get() {
    std::vector<SoundEventName<N>> out(3);
    out[0].mEventGuid = Symbol("event/one");
    out[2].mEventGuid = Symbol("event/three");
    return out;
  }
};
// Between them the three entries set all four described fields, each entry leaving the others at
// their defaults.
template <> struct Samples<CompressedPathBlockingValue::CompressedPathInfoKey> {
  static std::vector<CompressedPathBlockingValue::CompressedPathInfoKey> Get() {
    std::vector<CompressedPathBlockingValue::CompressedPathInfoKey> out(3);
    out[0].mFocusAgentName = Symbol("Guide");
    out[1].mFocusAgentBoneName = Symbol("head");
    out[1].mFocusAgentOffset = Vector3(0, 1, 0);
    out[2].mfDampingFactor = 2.0f;
    return out;
  }
};
// The middle handle is default-constructed, so Fill also stores a handle without an address, both
// as a key and as mMinVal.
template <class T> struct Samples<Handle<T>> {
  static std::vector<Handle<T>> Get() {
    // Names of their own per type: a name belongs to one resource type.
    const String type = GetTypeDescription<T>()->GetTypeName();
    return {Handle<T>(ResourceAddress(Symbol(type + ".first"))), Handle<T>(),
            Handle<T>(ResourceAddress(Symbol(type + ".third")))};
  }
};
// Covers the three states in turn: an animation, neither, and a chore.
template <> struct Samples<AnimOrChore> {
  static std::vector<AnimOrChore> Get() {
    std::vector<AnimOrChore> out(3);
    out[0].SetAnimation(Handle<Animation>(ResourceAddress(Symbol("walk.anm"))));
    out[2].SetChore(Handle<Chore>(ResourceAddress(Symbol("talk.chore"))));
    return out;
  }
};

// A keyframed value of T with three keys half a second apart.
template <class T>
void Fill(KeyframedValue<T>& v) {
  const std::vector<T> values = Samples<T>::Get();
  v.mName = Symbol("track");
  v.mFlags = 0x05010000u;
  // The bounds are picked by position, not computed from the keys. For float they come to -2 and
  // 8.25.
  v.mMinVal = values[1];
  v.mMaxVal = values[2];
  const int32_t modes[] = {eTangentKnot, eTangentSmooth, eTangentFlat};
  for (int i = 0; i < 3; ++i) {
    KeyframedSample<T> s;
    s.mTime = 0.5f * static_cast<float>(i);
    s.mValue = values[i];
    s.mTangentMode = modes[i];
    // Only the middle key holds its value, so a reader that ignored the stored flag would be
    // caught there.
    s.mbInterpolateToNextKey = i != 1;
    v.mSamples.Add(s);
  }
  // Has to follow the last Add, as a key's reciprocal depends on the time of the key after it.
  // Keys at 0, 0.5 and 1 give 1 / 0.5 = 2 for the first two; the last has no successor and gets 1.
  v.RecomputeReciprocals();
}

// Keyframed and single values of T written, read back through the binary
// direct path and through JSON, and written again: the same bytes; the read
// keys carry current reciprocals.
template <class T>
void ExpectRoundTrips() {
  SCOPED_TRACE(GetTypeDescription<KeyframedValue<T>>()->GetTypeName().c_str());
  KeyframedValue<T> source;
  Fill(source);
  const Bytes written = typetest::StreamBytes(typetest::WriteBinary(source));
  // Two empty results would compare equal, so the comparisons below mean something only once this
  // holds.
  ASSERT_FALSE(written.empty());

  KeyframedValue<T> fromBinary;
  // The reader gets a buffer of its own, so the bytes in written stay the reference for the later
  // comparisons whatever happens to the memory given to the stream.
  Bytes copy = written;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("kv.bin"), copy.data(), copy.size()), fromBinary), 1);
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(fromBinary)), written);

  const std::string json = typetest::WriteJson(source);
  KeyframedValue<T> fromJson;
  ASSERT_EQ(typetest::ReadJson(json, fromJson), 1);
  EXPECT_EQ(typetest::WriteJson(fromJson), json);
  // Writing the JSON-read value as binary catches a loss that the text comparison would miss, such
  // as a number rounded the same way in both JSON writes.
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(fromJson)), written);

  for (KeyframedValue<T>* v : {&fromBinary, &fromJson}) {
    ASSERT_EQ(v->GetNumKeys(), 3);
    EXPECT_EQ(v->mName, Symbol("track"));
    EXPECT_EQ(v->mFlags, 0x05010000u);
    // Reciprocals are not part of the stored form, so these values show that reading worked them
    // out again from the key times.
    EXPECT_EQ(v->mSamples[0].mRecipTimeToNextSample, 2.0f);
    EXPECT_EQ(v->mSamples[1].mRecipTimeToNextSample, 2.0f);
    EXPECT_EQ(v->mSamples[2].mRecipTimeToNextSample, 1.0f);
    EXPECT_EQ(v->mSamples[1].mTangentMode, eTangentSmooth);
    EXPECT_FALSE(v->mSamples[1].mbInterpolateToNextKey);
    EXPECT_TRUE(AreEquivalent(v->mSamples, source.mSamples));
  }

  SingleValue<T> single(Samples<T>::Get()[0]);
  // A single value stores its value alone. The name set here must therefore be gone after reading,
  // where singleBack still has the default Symbol.
  single.mName = Symbol("not stored");
  const Bytes singleBytes = typetest::StreamBytes(typetest::WriteBinary(single));
  SingleValue<T> singleBack;
  Bytes singleCopy = singleBytes;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("sv.bin"), singleCopy.data(), singleCopy.size()), singleBack),
            1);
  EXPECT_EQ(singleBack.mName, Symbol());
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(singleBack)), singleBytes);
}

// Adds nothing to HandleWorld; it gives the tests below a suite name of their own.
class AnimatedValueStorageTest : public HandleWorld {};

TEST_F(AnimatedValueStorageTest, EveryValueTypeRoundTripsByteExactly) {
  ExpectRoundTrips<AnimOrChore>();
  ExpectRoundTrips<bool>();
  ExpectRoundTrips<Color>();
  ExpectRoundTrips<float>();
  ExpectRoundTrips<Handle<D3DMesh>>();
  ExpectRoundTrips<Handle<Font>>();
  ExpectRoundTrips<Handle<PhonemeTable>>();
  ExpectRoundTrips<Handle<PropertySet>>();
  ExpectRoundTrips<Handle<SoundData>>();
  ExpectRoundTrips<Handle<SoundEventData>>();
  ExpectRoundTrips<Handle<SoundEventSnapshotData>>();
  ExpectRoundTrips<Handle<SoundAmbience::AmbienceDefinition>>();
  ExpectRoundTrips<Handle<R7Texture>>();
  ExpectRoundTrips<Handle<WalkBoxes>>();
  ExpectRoundTrips<int32_t>();
  ExpectRoundTrips<PhonemeKey>();
  ExpectRoundTrips<Quaternion>();
  ExpectRoundTrips<ScriptEnum>();
  ExpectRoundTrips<SoundEventName<0>>();
  ExpectRoundTrips<SoundEventName<2>>();
  ExpectRoundTrips<SoundEventName<1>>();
  ExpectRoundTrips<String>();
  ExpectRoundTrips<Symbol>();
  ExpectRoundTrips<Transform>();
  ExpectRoundTrips<Vector3>();
  ExpectRoundTrips<Polar>();
  ExpectRoundTrips<CompressedPathBlockingValue::CompressedPathInfoKey>();
}

// Repeats the binary keyframed part of ExpectRoundTrips. The template itself would also create a
// SingleValue<Handle<Chore>>, and this value type has keyframed values only.
TEST_F(AnimatedValueStorageTest, KeyframedHandleOfChoreRoundTrips) {
  KeyframedValue<Handle<Chore>> source;
  Fill(source);
  const Bytes written = typetest::StreamBytes(typetest::WriteBinary(source));
  KeyframedValue<Handle<Chore>> back;
  Bytes copy = written;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("kc.bin"), copy.data(), copy.size()), back), 1);
  // Samples builds the name from the type name plus ".first", which gives "Chore.first" for this
  // handle.
  EXPECT_EQ(back.mSamples[0].mValue.GetObjectName(), Symbol("Chore.first"));
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(back)), written);
}

TEST_F(AnimatedValueStorageTest, ColorKeyArrayBytes) {
  DCArray<KeyframedSample<Color>> keys;
  const std::vector<Color> colors = Samples<Color>::Get();
  for (int i = 0; i < 3; ++i) {
    KeyframedSample<Color> s;
    s.mTime = static_cast<float>(i);
    s.mValue = colors[i];
    s.mTangentMode = i + 1;
    s.mbInterpolateToNextKey = i != 2;
    s.mRecipTimeToNextSample = 42.0f;  // never stored
    keys.Add(s);
  }
  typetest::Expect e;
  // The array starts with its count in 4 bytes. Each key then takes 4 for the time, 1 for the
  // flag, 4 for the tangent mode and 16 for the colour, 25 in all, so three keys make 4 + 75 = 79
  // bytes.
  e.U32(3);
  for (int i = 0; i < 3; ++i) {
    // The flag is stored as the character '1' or '0', not as a byte of value 1 or 0.
    e.F32(static_cast<float>(i)).U8(i != 2 ? '1' : '0').U32(static_cast<uint32_t>(i + 1));
    e.F32(colors[i].r).F32(colors[i].g).F32(colors[i].b).F32(colors[i].a);
  }
  EXPECT_EQ(MainSection(typetest::WriteBinary(keys)), e.b);
}

TEST_F(AnimatedValueStorageTest, KeyArrayChecksumCountsEachKey) {
  DCArray<KeyframedSample<float>> keys;
  for (int i = 0; i < 4; ++i) {
    KeyframedSample<float> s;
    s.mTime = static_cast<float>(i);
    s.mValue = static_cast<float>(i * i);
    keys.Add(s);
  }
  // Rebuilds the array's checksum by hand: one running value goes through the keys in order, and
  // each key continues from where the one before left it.
  CRC32Info expected;
  MetaClassDescription* sample = GetTypeDescription<KeyframedSample<float>>();
  for (auto& k : keys) {
    Meta::PerformOperation(&k, sample, nullptr, eMetaOp_AddToCRC32, &expected);
    // The one is added before the next key is fed in and so becomes part of that key's starting
    // value. Adding 4 once after the loop is not the same calculation.
    expected.mCrc += 1u;
  }
  int32_t result = 0;
  EXPECT_EQ(ContentCRC(keys, &result), expected.mCrc);
  EXPECT_EQ(result, 1);

  DCArray<KeyframedSample<float>> other = keys;
  EXPECT_TRUE(AreEquivalent(keys, other));
  // The array still holds the same four keys, so only their order can make the comparison fail.
  std::swap(other[1], other[2]);
  EXPECT_FALSE(AreEquivalent(keys, other));
  other.RemoveElement(3);
  EXPECT_FALSE(AreEquivalent(keys, other));
}

// A sound-event name is stored as its event id alone: what is read back has
// the kind of the type it is read into.
TEST_F(AnimatedValueStorageTest, SoundEventNamesReadBackWithTheirKind) {
  SingleValue<SoundEventName<2>> v;
  v.mValue.mEventGuid = Symbol("dialog/line");
  // Set to differ from the type's own kind of 2. Reading back 2 then shows that the kind came from
  // the type and not from the stream.
  v.mValue.mKind = 0;
  SingleValue<SoundEventName<2>> back;
  Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(v));
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("se.bin"), bytes.data(), bytes.size()), back), 1);
  EXPECT_EQ(back.mValue.mEventGuid, Symbol("dialog/line"));
  EXPECT_EQ(back.mValue.mKind, 2);
}

// Index of the first occurrence of `pattern` in `bytes`.
size_t Find(const Bytes& bytes, const Bytes& pattern) {
  // The bound adds the pattern's size to i instead of subtracting it from the unsigned total, so a
  // pattern longer than the data ends the loop at once and does not wrap around.
  for (size_t i = 0; i + pattern.size() <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, pattern.data(), pattern.size()) == 0) return i;
  }
  return std::string::npos;
}

// Copies the bytes in, since the offset need not be aligned for T. T decides how many bytes are
// overwritten, and the caller must make sure that at + sizeof(T) lies within the data.
template <class T>
void Patch(Bytes& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// A corrupt key count is refused before anything is allocated, on both read
// paths, and the stream reports it; no key is made for it.
TEST_F(AnimatedValueStorageTest, CorruptKeyCountsAreRefusedAndReported) {
  KeyframedValue<String> source;
  Fill(source);
  // A text that occurs nowhere else in the value, so that the search lands on mMaxVal, the member
  // stored just before the keys.
  source.mMaxVal = String("MAXMARK");
  const Bytes written = typetest::StreamBytes(typetest::WriteBinary(source));
  // After mMaxVal's text: the key array's block size, then the count.
  const size_t mark = Find(written, typetest::Expect().Text("MAXMARK").b);
  ASSERT_NE(mark, std::string::npos);
  // The mark is at the 4-byte length in front of the text. Skipping that, the 7 letters of MAXMARK
  // and the 4-byte block size puts the count 15 bytes further on.
  const size_t countAt = mark + 4 + 7 + 4;
  uint32_t stored = 0;
  std::memcpy(&stored, written.data() + countAt, 4);
  // Proves that the offset really lands on the count of three keys. If the layout changes, the
  // test stops here and does not go on to patch some other field.
  ASSERT_EQ(stored, 3u);
  // 1000 is merely more than the data holds, and 0x7FFFFFFF is the largest positive int32. The
  // last two turn negative as an int32, the type of the array's size: the lowest value and -1.
  for (uint32_t count : {1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    Bytes bad = written;
    Patch(bad, countAt, count);
    KeyframedValue<String> back;
    ConsoleCapture console;
    // The stream is opened by hand because it is needed again after the read, when ReportErrors is
    // asked what went wrong.
    MetaStream reader;
    ASSERT_TRUE(reader.Open(CreateBufferStream(Symbol("bad.bin"), bad.data(), bad.size()), MetaStream::eMode_Read, 0));
    EXPECT_EQ(Meta::SerializeObject(&back, GetTypeDescription<KeyframedValue<String>>(), nullptr, &reader), 0);
    EXPECT_EQ(back.GetNumKeys(), 0);
    // A capacity above the three keys really present would mean that the array had grown on the
    // strength of the corrupt count.
    EXPECT_LE(back.mSamples.mCapacity, 3);
    EXPECT_TRUE(reader.ReportErrors());
    EXPECT_TRUE(console.Contains("Errors/Warnings while reading"));
  }

  // The member-wise reader (a JSON document) refuses it too.
  std::string json = typetest::WriteJson(source);
  // The search starts at the marker, so an earlier "[3]" is not taken for the key count. If the
  // marker is not found, the inner npos makes the outer search fail too, and the assert covers
  // both.
  const size_t at = json.find("[3]", json.find("MAXMARK"));
  ASSERT_NE(at, std::string::npos) << json;
  std::string text = json;
  // Skips the bracket and replaces the single digit, which gives "[2000000000]". That still fits
  // an int32, so the count is refused for its size and not for overflowing.
  text.replace(at + 1, 1, "2000000000");
  KeyframedValue<String> back;
  Ptr<DataStream> source2 = CreateBufferStream(Symbol("bad.json"), text.data(), text.size());
  MetaStream_JSON reader(MetaStream_JSON::eDocument_Full);
  ASSERT_TRUE(reader.Open(source2, MetaStream::eMode_Read, 0));
  EXPECT_NE(Meta::SerializeObject(&back, GetTypeDescription<KeyframedValue<String>>(), nullptr, &reader), 1);
  EXPECT_EQ(back.GetNumKeys(), 0);
  EXPECT_GT(reader.GetErrorCount(), 0);
  reader.ReportErrors();
}

// A value whose text runs past the data fails instead of answering success.
TEST_F(AnimatedValueStorageTest, SingleValuesPassReadFailuresOn) {
  SingleValue<String> v(String("LENGTHMARK"));
  Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(v));
  const size_t mark = Find(bytes, typetest::Expect().Text("LENGTHMARK").b);
  ASSERT_NE(mark, std::string::npos);
  // Overwrites the length in front of the text: 10 letters now claim to be 5000, far more than the
  // stream has left.
  Patch(bytes, mark, uint32_t{5000});
  SingleValue<String> back;
  ConsoleCapture console;
  EXPECT_NE(typetest::ReadBinary(CreateBufferStream(Symbol("short.bin"), bytes.data(), bytes.size()), back), 1);
}

// Scripts reach key arrays through ContainerInterface: positions outside the
// array give nothing and change nothing.
TEST_F(AnimatedValueStorageTest, KeyArraysCheckPositions) {
  KeyframedValue<Quaternion> v;
  ContainerInterface& keys = v.mSamples;
  // On an empty array position 0 is also the end. With null for the key and the value, the new
  // element keeps its defaults, which the checks below spell out.
  keys.AddElement(0, nullptr, nullptr, nullptr);
  ASSERT_EQ(keys.GetNumElements(), 1);
  auto* first = static_cast<KeyframedSample<Quaternion>*>(keys.GetElement(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->mRecipTimeToNextSample, 1.0f);
  EXPECT_TRUE(first->mbInterpolateToNextKey);
  EXPECT_EQ(first->mValue, Quaternion());
  // Position 1 equals the count, the first one past the end; -1 covers the other side.
  EXPECT_EQ(keys.GetElement(1), nullptr);
  EXPECT_EQ(keys.GetElement(-1), nullptr);
  keys.SetElement(5, nullptr, nullptr, nullptr);
  keys.RemoveElement(7);
  // Adding beyond the end is refused and not moved to the nearest valid place, so the count stays
  // at 1.
  keys.AddElement(9, nullptr, nullptr, nullptr);
  EXPECT_EQ(keys.GetNumElements(), 1);
  EXPECT_EQ(keys.GetElementDescription(), GetTypeDescription<KeyframedSample<Quaternion>>());
  // Adding at a position equal to the count appends. The three calls bring the array to four keys,
  // which fill its capacity of 4 exactly.
  for (int i = 0; i < 3; ++i) keys.AddElement(keys.GetNumElements(), nullptr, nullptr, nullptr);
  EXPECT_EQ(v.mSamples.mCapacity, 4);
  // The fifth key goes in at the front and no longer fits, so the capacity grows from 4 to 8.
  keys.AddElement(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(v.mSamples.mCapacity, 8);
}

}  // namespace
