// The descriptions of the small math and geometry values that scene, mesh and
// light data embed: registered names, flags, members in serialised order, the
// operations each carries, the defaults its object operations give, and the
// text, equality and binary forms seen through the description.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MetaTestSupport.h"
#include "core/Matrix4.h"
#include "core/TRange.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceAddress.h"
#include "support/RecordingMetaStream.h"
#include "types/EngineTypeRegistration.h"

// A host holding the three member-walked values, to show which of them a
// host wraps in a size block.
struct MathHost {
  // The declaration order matters twice: the builder below lists the members in it, and the stream
  // test fills the host by position.
  Sphere mSphere;
  BoundingBox mBox;
  TRange<float> mRange;
};
template <> struct MetaTypeName<MathHost> { static constexpr MetaName kName{"MathHost"}; };
template <> struct MetaBuilder<MathHost> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // Static because the description keeps linking to these records after the builder returns. The
    // array has one record for each Add below; a new member needs a larger array.
    static MetaMemberDescription sMembers[3];
    MetaMemberList<MathHost> members(d, sMembers);
    members.Add("mSphere", &MathHost::mSphere);
    members.Add("mBox", &MathHost::mBox);
    members.Add("mRange", &MathHost::mRange);
  }
};

namespace {

// A member reduced to what the table compares, its name and the address of its type's description.
struct Member {
  std::string name;
  MetaClassDescription* type;
};

// Copies the linked member list into a vector so that order and count are compared in one step. On
// the way it checks that no member carries a flag and that the records point back to the
// description that owns them.
std::vector<Member> MembersOf(const MetaClassDescription* d) {
  std::vector<Member> out;
  for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
    EXPECT_EQ(m->mFlags, 0u) << m->mpName;
    EXPECT_EQ(m->mpHostClass, d) << m->mpName;
    out.push_back({m->mpName, m->mpMemberDesc});
  }
  return out;
}

// Lets the vectors of members be compared with ==. Types are compared by address, which works
// because a type has a single description.
bool operator==(const Member& a, const Member& b) { return a.name == b.name && a.type == b.type; }

// Pins what each description says about itself. An operation left out of a row must be absent, not
// merely unlisted: the member-walked types rely on generic handling, and an added specialization
// would change how they are written or compared.
TEST(MathDescriptions, NamesFlagsMembersAndOperations) {
  MetaClassDescription* const kFloat = GetTypeDescription<float>();
  MetaClassDescription* const kVector3 = GetTypeDescription<Vector3>();
  // The flag pair shared by Vector3, Quaternion and TRange<float>. BoundingBox has NoBlock alone,
  // and Sphere and Transform have neither.
  const uint32_t k6 = eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock;
  struct Row {
    MetaClassDescription* d;
    const char* name;
    uint32_t flags;  // besides the built flag
    std::vector<Member> members;
    std::vector<int32_t> operations;  // which of 74, 23, 10, 9 the description carries
  };
  const Row rows[] = {
      {kVector3, "Vector3", k6, {{"x", kFloat}, {"y", kFloat}, {"z", kFloat}},
       {eMetaOp_Serialize, eMetaOp_ToString, eMetaOp_FromString, eMetaOp_Equivalence}},
      {GetTypeDescription<Quaternion>(), "Quaternion", k6,
       {{"x", kFloat}, {"y", kFloat}, {"z", kFloat}, {"w", kFloat}},
       {eMetaOp_Serialize, eMetaOp_ToString, eMetaOp_FromString, eMetaOp_Equivalence}},
      {GetTypeDescription<Matrix4>(), "Matrix4", eMetaClassFlag_NoBlock, {}, {eMetaOp_Serialize}},
      {GetTypeDescription<TRange<float>>(), "TRange<float>", k6, {{"min", kFloat}, {"max", kFloat}}, {}},
      {GetTypeDescription<BoundingBox>(), "BoundingBox", eMetaClassFlag_NoBlock,
       {{"mMin", kVector3}, {"mMax", kVector3}}, {}},
      {GetTypeDescription<Sphere>(), "Sphere", 0, {{"mCenter", kVector3}, {"mRadius", kFloat}}, {}},
      {GetTypeDescription<Transform>(), "Transform", 0,
       {{"mRot", GetTypeDescription<Quaternion>()}, {"mTrans", kVector3}},
       {eMetaOp_ToString, eMetaOp_FromString}},
  };
  const int32_t kIds[] = {eMetaOp_Serialize, eMetaOp_ToString, eMetaOp_FromString, eMetaOp_Equivalence};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(std::string(row.d->GetTypeName().c_str()), row.name);
    // The lookup by name must lead to the same object that the getter returned, so a misspelt
    // registered name fails here even if the description is otherwise right.
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(row.name)), row.d);
    EXPECT_EQ(row.d->mFlags, row.flags | eMetaClassFlag_Initialized);
    EXPECT_EQ(row.d->mpExt, nullptr);
    EXPECT_TRUE(MembersOf(row.d) == row.members);
    for (int32_t id : kIds) {
      // Tests presence and absence alike: for TRange<float>, whose list is empty, the four ids
      // must all answer null.
      bool expected = false;
      for (int32_t carried : row.operations) expected = expected || carried == id;
      EXPECT_EQ(row.d->GetOperationSpecialization(id) != nullptr, expected) << "id " << id;
    }
  }
  // Matrix4 lists no members, so its size is what tells code working on raw bytes how much to
  // handle: 16 floats.
  EXPECT_EQ(GetTypeDescription<Matrix4>()->mClassSize, 16 * sizeof(float));
}

// New, Construct (over garbage) and CopyConstruct through the description.
template <class T>
void ExpectObjectOperations(const T& expectedDefault, const T& sample, const char* what) {
  // Adds the type's name to failures inside this shared helper, where the line alone would not
  // tell which call failed.
  SCOPED_TRACE(what);
  MetaClassDescription* d = GetTypeDescription<T>();
  void* fresh = d->New();
  ASSERT_NE(fresh, nullptr);
  // Compares raw bytes, which is stricter than ==: it tells -0 from 0 and involves no tolerance.
  // It suits these types because they consist of floats; a type with padding could fail on bytes
  // that hold no value.
  EXPECT_EQ(std::memcmp(fresh, &expectedDefault, sizeof(T)), 0);
  d->Delete(fresh);
  alignas(T) unsigned char storage[sizeof(T)];
  // Without this fill, memory that happened to be zero could hide a Construct that forgets a
  // field.
  std::memset(storage, 0xA5, sizeof storage);
  d->Construct(storage);
  EXPECT_EQ(std::memcmp(storage, &expectedDefault, sizeof(T)), 0);
  d->Destroy(storage);
  // The storage still holds the default here, which differs from the sample in the calls below, so
  // a copy that does nothing is noticed.
  d->CopyConstruct(storage, &sample);
  EXPECT_EQ(std::memcmp(storage, &sample, sizeof(T)), 0);
  d->Destroy(storage);
}

TEST(MathDescriptions, ObjectOperationsGiveTheDefaults) {
  const Matrix4 identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const Matrix4 filled(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  ExpectObjectOperations(Vector3(0, 0, 0), Vector3(1, 2, 3), "Vector3");
  // The default rotation is the identity, with w = 1, and not four zeros. Transform takes the same
  // default for its rotation below.
  ExpectObjectOperations(Quaternion(0, 0, 0, 1), Quaternion(0.5f, 0.5f, 0.5f, 0.5f), "Quaternion");
  ExpectObjectOperations(identity, filled, "Matrix4");
  ExpectObjectOperations(TRange<float>{0, 0}, TRange<float>{-1, 2}, "TRange<float>");
  ExpectObjectOperations(BoundingBox(Vector3(0, 0, 0), Vector3(0, 0, 0)),
                         BoundingBox(Vector3(-1, -2, -3), Vector3(1, 2, 3)), "BoundingBox");
  ExpectObjectOperations(Sphere(Vector3(0, 0, 0), 0), Sphere(Vector3(1, 2, 3), 4), "Sphere");
  ExpectObjectOperations(Transform(Quaternion(0, 0, 0, 1), Vector3(0, 0, 0)),
                         Transform(Quaternion(0, 1, 0, 0), Vector3(4, 5, 6)), "Transform");
}

TEST(MathDescriptions, EquivalenceThroughTheDescriptions) {
  Matrix4 negativeZero;
  // Sets nothing but the sign bit. As numbers the two matrices stay equal, which makes the pair
  // show whether numbers or bytes are compared.
  negativeZero.m[0][1] = -0.0f;
  struct Row {
    const char* what;
    bool equal;
    bool expected;
  };
  // The pairs bracket each rule. Vector3 tolerates a distance of 5e-5 but not 0.001, and
  // BoundingBox inherits that through its corners. Quaternion has no such tolerance: 0.50000006 is
  // the next float after 0.5 and already counts as different, as does 0.99999994 against 1 inside
  // Transform.
  const Row rows[] = {
      {"Vector3 5e-5 apart", AreEquivalent(Vector3(0, 0, 0), Vector3(5e-5f, 0, 0)), true},
      {"Vector3 0.001 apart", AreEquivalent(Vector3(0, 0, 0), Vector3(0.001f, 0, 0)), false},
      {"Quaternion last bit of x", AreEquivalent(Quaternion(0.5f, 0, 0, 1), Quaternion(0.50000006f, 0, 0, 1)),
       false},
      // No members: the raw bytes decide, so -0 and 0 differ.
      {"Matrix4 same", AreEquivalent(Matrix4(), Matrix4()), true},
      {"Matrix4 -0 against 0", AreEquivalent(Matrix4(), negativeZero), false},
      // Member walks use each member type's own rule.
      {"TRange same", AreEquivalent(TRange<float>{1, 2}, TRange<float>{1, 2}), true},
      {"TRange max differs", AreEquivalent(TRange<float>{1, 2}, TRange<float>{1, 3}), false},
      {"BoundingBox corners 5e-5 apart", AreEquivalent(BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)),
                                                       BoundingBox(Vector3(5e-5f, 0, 0), Vector3(1, 1, 1))),
       true},
      {"BoundingBox max 0.001 apart", AreEquivalent(BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)),
                                                    BoundingBox(Vector3(0, 0, 0), Vector3(1.001f, 1, 1))),
       false},
      {"Sphere radius differs", AreEquivalent(Sphere(Vector3(1, 2, 3), 1), Sphere(Vector3(1, 2, 3), 2)), false},
      {"Transform rotation one bit apart",
       AreEquivalent(Transform(), Transform(Quaternion(0, 0, 0, 0.99999994f), Vector3())), false},
  };
  for (const Row& row : rows) EXPECT_EQ(row.equal, row.expected) << row.what;
}

TEST(MathDescriptions, TransformTextJoinsItsMembersTexts) {
  struct Row {
    Transform value;
    const char* text;
  };
  // The four rotation numbers come first, then "|", then the three of the translation, with six
  // decimals apiece. The sample values survive that rounding exactly, which the byte comparison
  // after reading back depends on.
  const Row rows[] = {
      {Transform(), "0.000000,0.000000,0.000000,1.000000|0.000000,0.000000,0.000000"},
      {Transform(Quaternion(0, 0.5f, 0, -1), Vector3(-1.25f, 0, 1e6f)),
       "0.000000,0.500000,0.000000,-1.000000|-1.250000,0.000000,1000000.000000"},
  };
  for (const Row& row : rows) {
    String text;
    EXPECT_EQ(Meta::ToString(row.value, text), eMetaOpResult_Succeeded);
    EXPECT_STREQ(text.c_str(), row.text);
    // Nines occur in neither row, so a component the parser leaves out shows up in the comparison.
    Transform back(Quaternion(9, 9, 9, 9), Vector3(9, 9, 9));
    EXPECT_EQ(Meta::FromString(back, String(row.text)), eMetaOpResult_Succeeded);
    EXPECT_EQ(std::memcmp(&back, &row.value, sizeof(Transform)), 0) << row.text;
  }
  // Only the first "|" splits: the rest belongs to the translation's parser,
  // which stops at what it cannot read.
  Transform split;
  // The split hands "0,0,1,0" to the rotation and "1,2,3|4" to the translation, which reads three
  // numbers and ignores the "|4" without failing.
  EXPECT_EQ(Meta::FromString(split, String("0,0,1,0|1,2,3|4")), eMetaOpResult_Succeeded);
  EXPECT_TRUE(split.mRot == Quaternion(0, 0, 1, 0));
  EXPECT_TRUE(split.mTrans == Vector3(1, 2, 3));
}

class MathDescriptionsStream : public ::testing::Test {
 protected:
  // Runs before each test of this fixture, so the engine's types are registered before anything is
  // serialized.
  void SetUp() override {
    RegisterEngineTypes();
  }
  template <class T>
  std::vector<uint8_t> Write(T& value) {
    // A fresh recorder for each call, so the returned bytes belong to this value alone and start
    // at offset 0.
    RecordingMetaStream stream;
    EXPECT_EQ(Meta::SerializeObject(&value, GetTypeDescription<T>(), nullptr, &stream), eMetaOpResult_Succeeded);
    return stream.bytes;
  }
};

// Builds the expected bytes by copying the floats' memory, in the byte order of the machine
// running the test.
std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

TEST_F(MathDescriptionsStream, MemberWalkedValuesAndTheirBlocks) {
  BoundingBox box(Vector3(-1, -2, -3), Vector3(1, 2, 3));
  TRange<float> range{0.5f, 4};
  Sphere sphere(Vector3(7, 8, 9), 2);
  // Written on its own, a value has no size block, not even the Sphere; the block comes from being
  // a member of a host.
  EXPECT_EQ(Write(box), Floats({-1, -2, -3, 1, 2, 3}));
  EXPECT_EQ(Write(range), Floats({0.5f, 4}));
  EXPECT_EQ(Write(sphere), Floats({7, 8, 9, 2}));

  // Inside a host only the Sphere, which lacks flag 0x2, sits in a size block
  // (a 32-bit size that counts itself).
  MathHost host{sphere, box, range};
  // The block's size, low byte first: 4 bytes for the size itself plus 4 floats of 4 bytes gives
  // 20. Box and range follow without a size, so the host takes 20 + 24 + 8 = 52 bytes.
  std::vector<uint8_t> expected = {20, 0, 0, 0};
  for (const auto& part : {Floats({7, 8, 9, 2}), Floats({-1, -2, -3, 1, 2, 3}), Floats({0.5f, 4})}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  const std::vector<uint8_t> written = Write(host);
  EXPECT_EQ(written, expected);

  // A whole stream (with its version table) reads the host back.
  MetaStream w;
  ASSERT_TRUE(w.BeginWriteToMemory(ResourceAddress(Symbol("math-host")), 0));
  EXPECT_EQ(Meta::SerializeObject(&host, GetTypeDescription<MathHost>(), nullptr, &w), eMetaOpResult_Succeeded);
  Ptr<DataStream> stored = w.CloseToDataStream();
  // Stops the test here, as the reader below could do nothing with a null stream.
  ASSERT_NE(stored, nullptr);
  MathHost back{};
  MetaStream r;
  ASSERT_TRUE(r.Open(stored, MetaStream::eMode_Read, 0));
  EXPECT_EQ(Meta::SerializeObject(&back, GetTypeDescription<MathHost>(), nullptr, &r), eMetaOpResult_Succeeded);
  r.Close();
  // The host holds nothing but floats, so a byte comparison covers the three members and demands
  // an exact round trip.
  EXPECT_EQ(std::memcmp(&back, &host, sizeof host), 0);
}

}  // namespace
