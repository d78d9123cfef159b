// The serialise operations of the core value types: exact bytes, round trips,
// the Matrix4 description and untrusted BinaryBuffer sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BinaryBuffer.h"
#include "core/Matrix4.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceAddress.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"
#include "support/RecordingMetaStream.h"
#include "types/EngineTypeRegistration.h"

namespace {

class CoreTypeStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
  }
};

template <class T>
int32_t Serialize(T& value, RecordingMetaStream& stream) {
  return Meta::PerformOperation(&value, GetTypeDescription<T>(), nullptr, eMetaOp_Serialize, &stream);
}

template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

}  // namespace

TEST_F(CoreTypeStreamTest, FixedLayoutsWriteTheirValuesAndNothingElse) {
  Symbol symbol("a");
  Vector3 v(1.0f, 2.0f, 3.0f);
  Quaternion q(0.0f, 0.5f, 0.0f, 1.0f);
  Matrix4 m;
  m.m[0][1] = 7.0f;
  m.m[3][0] = 5.0f;

  RecordingMetaStream s1, s2, s3, s4;
  EXPECT_EQ(Serialize(symbol, s1), 1);
  EXPECT_EQ(Serialize(v, s2), 1);
  EXPECT_EQ(Serialize(q, s3), 1);
  EXPECT_EQ(Serialize(m, s4), 1);
  EXPECT_EQ(s1.bytes, BytesOf(symbol.GetCRC()));
  EXPECT_EQ(s2.bytes, BytesOf(v));
  EXPECT_EQ(s3.bytes, BytesOf(q));
  ASSERT_EQ(s4.bytes.size(), 64u);  // sixteen floats, row 0 first
  float second = 0;
  std::memcpy(&second, s4.bytes.data() + 4, 4);
  EXPECT_EQ(second, 7.0f);
  float row3 = 0;
  std::memcpy(&row3, s4.bytes.data() + 48, 4);
  EXPECT_EQ(row3, 5.0f);

  // Read back into default values.
  Symbol symbolBack;
  Vector3 vBack;
  Quaternion qBack;
  Matrix4 mBack;
  RecordingMetaStream r1(s1.bytes), r2(s2.bytes), r3(s3.bytes), r4(s4.bytes);
  EXPECT_EQ(Serialize(symbolBack, r1), 1);
  EXPECT_EQ(Serialize(vBack, r2), 1);
  EXPECT_EQ(Serialize(qBack, r3), 1);
  EXPECT_EQ(Serialize(mBack, r4), 1);
  EXPECT_EQ(symbolBack, symbol);
  EXPECT_EQ(BytesOf(vBack), BytesOf(v));
  EXPECT_EQ(BytesOf(qBack), BytesOf(q));
  EXPECT_EQ(std::memcmp(&mBack, &m, sizeof(Matrix4)), 0);

  // Matrix4: no members, the no-block flag, only the serialise operation.
  MetaClassDescription* d = GetTypeDescription<Matrix4>();
  EXPECT_EQ(d->mFlags, 0x20000002u);
  EXPECT_EQ(d->mpFirstMember, nullptr);
  EXPECT_EQ(d->mClassSize, 64u);
  ASSERT_NE(d->mpFirstOperation, nullptr);
  EXPECT_EQ(d->mpFirstOperation->id, eMetaOp_Serialize);
  EXPECT_EQ(d->mpFirstOperation->mpNext, nullptr);
}

TEST_F(CoreTypeStreamTest, BinaryBufferIsACountAndTheBytes) {
  BinaryBuffer five;
  ASSERT_TRUE(five.SetData(5, "hello"));
  RecordingMetaStream w;
  EXPECT_EQ(Serialize(five, w), 1);
  EXPECT_EQ(w.bytes, (std::vector<uint8_t>{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}));

  BinaryBuffer big;
  ASSERT_TRUE(big.SetData(100, nullptr));
  RecordingMetaStream r(w.bytes);
  EXPECT_EQ(Serialize(big, r), 1);
  ASSERT_EQ(big.GetSize(), 5);
  EXPECT_EQ(std::memcmp(big.GetData(), "hello", 5), 0);

  BinaryBuffer empty;
  RecordingMetaStream e;
  EXPECT_EQ(Serialize(empty, e), 1);
  EXPECT_EQ(e.bytes, (std::vector<uint8_t>{0, 0, 0, 0}));

  // A stored size beyond the data left is refused before any allocation.
  struct Row {
    std::vector<uint8_t> input;
  } rows[] = {{{0xFF, 0xFF, 0xFF, 0x7F, 1, 2}}, {{0, 0, 0, 0x80, 1, 2}}, {{9, 0, 0, 0, 1, 2}}};
  for (const Row& row : rows) {
    BinaryBuffer target;
    ASSERT_TRUE(target.SetData(3, "abc"));
    RecordingMetaStream s(row.input);
    EXPECT_EQ(Serialize(target, s), 0);
    EXPECT_EQ(target.GetSize(), 0);
    EXPECT_EQ(s.pos, 4u);
  }
}

// Members in order; Symbol and floats carry the no-block flag, so the key is
// its Symbol and four floats.
TEST_F(CoreTypeStreamTest, PhonemeKeyByMembers) {
  // Member-wise: a whole stream (with its version table) round-trips the key.
  PhonemeKey key(Symbol("AA"), 0.25f, 0.5f, 0.75f, 0.9f);
  MetaStream w;
  ASSERT_TRUE(w.BeginWriteToMemory(ResourceAddress(Symbol("phoneme-key")), 0));
  EXPECT_EQ(Meta::SerializeObject(&key, GetTypeDescription<PhonemeKey>(), nullptr, &w), 1);
  Ptr<DataStream> bytes = w.CloseToDataStream();
  ASSERT_NE(bytes, nullptr);
  PhonemeKey back;
  MetaStream r;
  ASSERT_TRUE(r.Open(bytes, MetaStream::eMode_Read, 0));
  EXPECT_EQ(Meta::SerializeObject(&back, GetTypeDescription<PhonemeKey>(), nullptr, &r), 1);
  r.Close();
  EXPECT_EQ(back.mPhoneme, key.mPhoneme);
  EXPECT_EQ(back.mHoldTime, 0.5f);
  EXPECT_EQ(back.mTargetContribution, 0.9f);

  // The description's own four operations, its serialise operation second
  // (each installation goes to the front of the list; start-up adds others
  // after them).
  std::vector<int32_t> ids;
  for (MetaOperationDescription* op = GetTypeDescription<PhonemeKey>()->mpFirstOperation; op; op = op->mpNext)
    ids.insert(ids.begin(), op->id);
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 4),
            (std::vector<int32_t>{eMetaOp_ToString, eMetaOp_Serialize, eMetaOp_FromString, eMetaOp_Equivalence}));
}
