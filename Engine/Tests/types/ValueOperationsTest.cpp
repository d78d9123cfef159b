// Two operations other subsystems register on their value types: the
// Quaternion's serialiser (four little-endian floats x, y, z, w and nothing
// else; a short read answers failure) and the sound event name's
// equivalence (the whole 64-bit event id, nothing after it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Quaternion.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamTestSupport.h"
#include "sound/SoundEventName.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using metastreamtest::Bytes;

class ValueOperationsTest : public ::testing::Test {
 protected:
  // The operations are reached through the type descriptions, so registration has to come before
  // any of them is run.
  void SetUp() override { RegisterEngineTypes(); }

  // One operation both writes and reads, and the mode of the stream decides which. The quaternion
  // is therefore passed as a mutable reference: it is the source in one case and the target in the
  // other.
  static int32_t SerializeQuaternion(Quaternion& q, MetaStream& stream) {
    return Meta::PerformOperation(&q, GetTypeDescription<Quaternion>(), nullptr, eMetaOp_Serialize, &stream);
  }
};

TEST_F(ValueOperationsTest, AQuaternionIsItsFourFloatsLittleEndian) {
  struct Case {
    Quaternion mValue;
    Bytes mBytes;
  };
  // For example, 1.0f is 0x3F800000 and is stored as 00 00 80 3F. In the last case x is -0.0f,
  // which differs from 0 only in the sign bit and gives 00 00 00 80.
  const Case cases[] = {
      {Quaternion(0, 0, 0, 1), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
      {Quaternion(1.0f, -2.0f, 0.5f, 0.25f),
       {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E}},
      {Quaternion(-0.0f, 3.0f, -1.5f, 1e-3f),
       {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0xC0, 0xBF, 0x6F, 0x12, 0x83, 0x3A}},
  };
  for (const Case& c : cases) {
    Quaternion q = c.mValue;
    const Bytes written = metastreamtest::WriteStream([&](MetaStream& s) { EXPECT_EQ(SerializeQuaternion(q, s), 1); });
    ASSERT_FALSE(written.empty());
    // The stream's main section holds exactly the sixteen bytes.
    EXPECT_NE(std::search(written.begin(), written.end(), c.mBytes.begin(), c.mBytes.end()), written.end());
    // A stream with nothing written still has its own framing. Subtracting that size leaves what
    // the quaternion added, which must be 16 bytes.
    const Bytes bare = metastreamtest::WriteStream([](MetaStream&) {});
    EXPECT_EQ(written.size(), bare.size() + 16) << "nothing but the four floats";

    Bytes input = written;
    MetaStream reader;
    ASSERT_TRUE(reader.Open(metastreamtest::Over(input), MetaStream::eMode_Read, 0));
    // No case contains a 9, so a component that the read skipped would show up.
    Quaternion back(9, 9, 9, 9);
    EXPECT_EQ(SerializeQuaternion(back, reader), 1);
    EXPECT_EQ(back, c.mValue);
    // Floating-point comparison treats -0.0 and 0.0 as equal, so a lost sign needs this separate
    // check.
    EXPECT_EQ(std::signbit(back.x), std::signbit(c.mValue.x));
  }
}

TEST_F(ValueOperationsTest, AShortQuaternionReadAnswersFailure) {
  const Bytes full = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,
                      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E};
  // The lengths end before x, after x, after z, and one byte short of a complete w.
  for (size_t length : {size_t{0}, size_t{4}, size_t{12}, size_t{15}}) {
    RecordingMetaStream stream(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    Quaternion q;
    EXPECT_EQ(SerializeQuaternion(q, stream), 0) << length << " bytes";
  }
  // The same bytes in full must succeed, which shows that the failures above come from the length
  // alone.
  RecordingMetaStream whole(full);
  Quaternion q;
  EXPECT_EQ(SerializeQuaternion(q, whole), 1);
  EXPECT_EQ(q, Quaternion(1.0f, -2.0f, 0.5f, 0.25f));
}

TEST_F(ValueOperationsTest, SoundEventNamesAreEqualExactlyWhenTheirEventIdsAre) {
  struct Case {
    const char* mName;
    uint64_t mGuidA, mGuidB;
    bool mEqual;
  };
  // The two middle cases differ in one half of the id each, so comparing only 32 bits would get
  // one of them wrong.
  const Case cases[] = {
      {"same id", 0x1122334455667788ull, 0x1122334455667788ull, true},
      {"upper 32 bits differ", 0x1122334455667788ull, 0x1122334555667788ull, false},
      {"lower 32 bits differ", 0x1122334455667788ull, 0x1122334455667789ull, false},
      {"both empty", 0, 0, true},
  };
  for (const Case& c : cases) {
    SoundEventNameBase a, b;
    a.mEventGuid = Symbol(c.mGuidA);
    b.mEventGuid = Symbol(c.mGuidB);
    // Everything after the id differs and never counts.
    a.mEventName = Symbol("one display name");
    b.mEventName = Symbol("another");
    b.mKind = 2;
    // Starts at the opposite of the expected result, so an operation that writes nothing fails the
    // check.
    EquivalenceInfo base{!c.mEqual, &b};
    EXPECT_EQ(typetest::RunOpOn(&a, GetTypeDescription<SoundEventNameBase>(), eMetaOp_Equivalence, &base), 1);
    EXPECT_EQ(base.mbEqual, c.mEqual) << c.mName;

    // The typed names answer as their base parts do.
    SoundEventName<1> ta, tb;
    ta.mEventGuid = a.mEventGuid;
    tb.mEventGuid = b.mEventGuid;
    tb.mEventName = Symbol("snapshot");
    EquivalenceInfo typed{!c.mEqual, &tb};
    EXPECT_EQ(typetest::RunOpOn(&ta, GetTypeDescription<SoundEventName<1>>(), eMetaOp_Equivalence, &typed), 1);
    EXPECT_EQ(typed.mbEqual, c.mEqual) << c.mName << " as SoundEventName<1>";
  }
}

}  // namespace
