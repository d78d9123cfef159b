// The packed single values: SingleVector3Value's vector words and its full
// form, SingleQuaternionValue's packed word, their descriptions and their
// run-time behaviour (that of SingleValue<Vector3> and SingleValue<Quaternion>).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AnimationTestSupport.h"
#include "animation/values/SingleVector3Value.h"

using namespace animtest;

namespace {

using Bytes = std::vector<uint8_t>;

// The main section of a stream holding `bytes`, read into `value` through its
// description's operation 74; answers the operation's result.
template <class V>
int32_t ReadFrom(const Bytes& bytes, V& value, bool* shortRead = nullptr) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("packed.test")), 0)) return -1;
  Bytes copy = bytes;
  if (!copy.empty()) writer.Serialize(copy.data(), static_cast<uint32_t>(copy.size()));
  Ptr<DataStream> data = writer.CloseToDataStream();
  MetaStream reader;
  if (!reader.Open(data, MetaStream::eMode_Read, 0)) return -1;
  const int32_t r = Meta::PerformSerialize(&value, GetTypeDescription<V>(), nullptr, &reader);
  if (shortRead) *shortRead = reader.HasReadFault();
  return r;
}

// The bytes operation 74 writes for `value`.
template <class V>
Bytes WrittenBytes(V& value, int32_t* result = nullptr) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("packed.test")), 0)) return {};
  const int32_t r = Meta::PerformSerialize(&value, GetTypeDescription<V>(), nullptr, &writer);
  if (result) *result = r;
  return MainSection(writer.CloseToDataStream());
}

Bytes Le32(uint32_t word) {
  return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
}

TEST(PackedSingleValues, VectorWordsReadAsTheirRangesSay) {
  const float step = 1.0f / 1023.0f;
  struct Case {
    uint32_t mWord;
    Vector3 mExpected;
  };
  const Case cases[] = {
      {0x00000000u, Vector3(-1, -1, -1)},
      {0x3FFFFFFFu, Vector3(1, 1, 1)},
      {0x7FFFFFFFu, Vector3(1.5f, 1.5f, 1.5f)},
      {0xBFFFFFFFu, Vector3(2, 2, 2)},
      {0xC0000000u, Vector3(0, 0, 0)},
      {0xFFFFFFFEu, Vector3(0, 0, 0)},               // range 3 without the sentinel: zeros
      {511u | (1023u << 10), Vector3(-step, 1, -1)},  // qx 511: just below zero
      {512u, Vector3(step, -1, -1)},                  // qx 512: just above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWord);
    SingleVector3Value value(Vector3(9, 9, 9));
    ASSERT_EQ(ReadFrom(Le32(c.mWord), value), 1);
    EXPECT_NEAR(value.mValue.x, c.mExpected.x, 1e-7f);
    EXPECT_NEAR(value.mValue.y, c.mExpected.y, 1e-7f);
    EXPECT_NEAR(value.mValue.z, c.mExpected.z, 1e-7f);
  }
}

TEST(PackedSingleValues, VectorsAreWrittenInTheFullFormAndReadBackExactly) {
  SingleVector3Value value(Vector3(0.1f, -1234.5f, 3.0e-8f));
  int32_t result = 0;
  const Bytes written = WrittenBytes(value, &result);
  EXPECT_EQ(result, 1);
  Bytes expected = Le32(0xFFFFFFFFu);
  for (float f : {0.1f, -1234.5f, 3.0e-8f}) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    const Bytes le = Le32(bits);
    expected.insert(expected.end(), le.begin(), le.end());
  }
  EXPECT_EQ(written, expected);
  SingleVector3Value back;
  EXPECT_EQ(ReadFrom(written, back), 1);
  EXPECT_EQ(back.mValue, value.mValue);

  // A sentinel without its floats, or no word at all, is a failed read.
  for (const Bytes& cut : {Le32(0xFFFFFFFFu), Bytes{0x01, 0x02}}) {
    SingleVector3Value shortValue;
    bool shortRead = false;
    EXPECT_EQ(ReadFrom(cut, shortValue, &shortRead), 0);
    EXPECT_TRUE(shortRead);
  }
}

TEST(PackedSingleValues, QuaternionWordsPackAndUnpack) {
  const uint32_t identityWord = (510u * 510u) << 14;  // signs 0, n_w 0, n_a = 510²
  struct Case {
    Quaternion mValue;
    uint32_t mWord;
    Quaternion mHeldAfter;  // packing normalises the held value
  };
  const Case cases[] = {
      {Quaternion(0, 0, 0, 1), identityWord, Quaternion(0, 0, 0, 1)},
      {Quaternion(0, 0, 0, 0), identityWord, Quaternion(0, 0, 0, 1)},
      {Quaternion(0, 0, 0, -1), identityWord, Quaternion(0, 0, 0, -1)},
  };
  for (const Case& c : cases) {
    SingleQuaternionValue value(c.mValue);
    EXPECT_EQ(WrittenBytes(value), Le32(c.mWord));
    EXPECT_EQ(value.mValue, c.mHeldAfter);
  }

  // Any word whose bits 3-13 are clear reads as the identity.
  for (uint32_t word : {0u, 0x7u, 0xFFFFC007u}) {
    SingleQuaternionValue value(Quaternion(1, 0, 0, 0));
    ASSERT_EQ(ReadFrom(Le32(word), value), 1);
    EXPECT_EQ(value.mValue, Quaternion(0, 0, 0, 1)) << word;
  }

  // A rotation with w < 0 reads back as its negation (the same rotation), and
  // a quaternion that is not of unit length is normalised by writing.
  SingleQuaternionValue negative(Quaternion(0, -0.6f, 0, -0.8f));
  SingleQuaternionValue back;
  ASSERT_EQ(ReadFrom(WrittenBytes(negative), back), 1);
  EXPECT_NEAR(back.mValue.y, 0.6f, 2e-3f);
  EXPECT_NEAR(back.mValue.w, 0.8f, 2e-3f);
  SingleQuaternionValue longer(Quaternion(0, 0, 3, 4));
  WrittenBytes(longer);
  EXPECT_NEAR(longer.mValue.z, 0.6f, 1e-6f);
  EXPECT_NEAR(longer.mValue.w, 0.8f, 1e-6f);
}

TEST(PackedSingleValues, DescriptionsAndRunTimeBehaviour) {
  for (MetaClassDescription* d : {GetTypeDescription<SingleVector3Value>(), GetTypeDescription<SingleQuaternionValue>()}) {
    SCOPED_TRACE(d->GetTypeName().c_str());
    ASSERT_NE(d->mpFirstMember, nullptr);
    EXPECT_STREQ(d->mpFirstMember->mpName, "Baseclass_AnimationValueInterfaceBase");
    EXPECT_EQ(d->mpFirstMember->mFlags, uint32_t(eMetaMemberFlag_BaseClass));
    EXPECT_EQ(d->mpFirstMember->mpNextMember, nullptr);
    EXPECT_NE(d->GetOperationSpecialization(eMetaOp_Serialize), nullptr);
    // New gives the documented default, which casts back to its own type.
    void* object = d->New();
    ASSERT_NE(object, nullptr);
    auto* value = static_cast<AnimationValueInterfaceBase*>(d->CastToBaseClass(object, GetTypeDescription<AnimationValueInterfaceBase>()));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetTypeDescription(), d);
    EXPECT_TRUE(value->IsConstant());
    d->Delete(object);
  }
  EXPECT_EQ(SingleVector3Value().mValue, Vector3(0, 0, 0));
  EXPECT_EQ(SingleQuaternionValue().mValue, Quaternion(0, 0, 0, 1));

  // Evaluation is that of the single value of the same type: absolute with
  // the contribution, additive scaled by it.
  SingleVector3Value offset(Vector3(2, 4, 6));
  ComputedValue<Vector3> r = Evaluate<Vector3>(offset, 3.0f, 0.5f);
  EXPECT_EQ(r.mValue, Vector3(2, 4, 6));
  EXPECT_EQ(r.mContribution, 0.5f);
  offset.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  r = Evaluate<Vector3>(offset, 3.0f, 0.5f);
  EXPECT_EQ(r.mAdditiveValue, Vector3(1, 2, 3));
  SingleQuaternionValue turn(Quaternion(0, 0.6f, 0, 0.8f));
  turn.mFlags |= AnimationValueInterfaceBase::eAnimValue_Additive;
  ComputedValue<Quaternion> q = Evaluate<Quaternion>(turn, 0.0f, 1.0f);
  EXPECT_EQ(q.mAdditiveValue, Quaternion(0, 0.6f, 0, 0.8f));
}

}  // namespace
