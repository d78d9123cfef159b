// The enumeration wrappers of the scene resources (tone map, mesh debug
// drawing, footstep material) and the family's behaviour shared by every
// wrapper: exact name matching, values without names, the stream form and the
// EnumBase description.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "animation/values/EnumeTangentModes.h"
#include "chore/MovieCaptureInfo.h"
#include "chore/SoundFootsteps.h"
#include "meta/EnumBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "render/device/EnumRenderMask.h"
#include "render/scene/EnumMeshDebugRenderType.h"
#include "scene/EnumTonemapType.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;
using Values = std::vector<std::pair<std::string, int32_t>>;

// Every test here reads type descriptions, so SetUp registers the engine types first. Google Test
// runs SetUp once per test, so RegisterEngineTypes must accept repeated calls in one process.
class EnumerationTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineTypes(); }

  // The value list as stored: the last value named comes first.
  static Values StoredValues(const MetaClassDescription* d) {
    // The names hang from the first member's description, so d must have at least one member. A
    // description with an empty member list, such as EnumBase's, would make this dereference null.
    Values out;
    for (const MetaEnumDescription* e = d->mpFirstMember->mpEnumDescriptions; e; e = e->mpNext) {
      out.push_back({e->mpEnumName, e->mEnumIntValue});
    }
    return out;
  }
};

TEST_F(EnumerationTypesTest, SceneWrappersCarryTheirValuesAndConvertEveryName) {
  const struct {
    MetaClassDescription* mpDescription;
    const char* mpName;
    Values mValues;  // in the order named
  } rows[] = {
      {GetTypeDescription<EnumTonemapType>(), "EnumTonemapType",
       {{"eTonemapType_Default", 1}, {"eTonemapType_Filmic", 2}}},
      {GetTypeDescription<EnumMeshDebugRenderType>(), "EnumMeshDebugRenderType",
       {{"eMeshRender_Solid", 1}, {"eMeshRender_Wirefame", 2}}},
      {GetTypeDescription<SoundFootsteps::EnumMaterial>(), "SoundFootsteps::EnumMaterial",
       {{"Default", 1},       {"Carpet", 2},        {"Concrete", 3},     {"Concrete (Wet)", 4}, {"Dirt", 5},
        {"Grass", 6},         {"Grass (Tall)", 7},  {"Gravel", 8},       {"Leaves", 9},         {"Linoleum", 10},
        {"Metal (Thick)", 11}, {"Metal (Thin)", 12}, {"Mud", 13},         {"Puddle", 14},        {"Sand", 15},
        {"Snow", 16},         {"Tile (Hard)", 17},  {"Wood", 18}}},
  };
  // The order matters: mVal has to come first, because StoredValues takes the names from the first
  // member.
  const std::vector<std::string> wrapperMembers = {"mVal:int32:64", "Baseclass_EnumBase:EnumBase:16"};
  // The vectors are compared element by element, so this fixes the order of the operations as well
  // as which ones exist.
  const std::vector<int32_t> operations = {eMetaOp_ConvertFrom, eMetaOp_FromString, eMetaOp_ToString,
                                           eMetaOp_Equivalence};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mpName);
    MetaClassDescription* d = row.mpDescription;
    EXPECT_STREQ(d->GetTypeName().c_str(), row.mpName);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(row.mpName)), d);
    EXPECT_EQ(d->mpExt, nullptr);
    // The initialized bit is masked out so that the comparison covers only the other flags,
    // whether or not the description has been initialized yet.
    EXPECT_EQ(d->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0x8008u);
    // Four bytes is the int32 alone: the EnumBase part adds no size. The casts of object to
    // int32_t* below rely on the value filling the whole wrapper.
    EXPECT_EQ(d->mClassSize, 4u);
    // This is an ASSERT because StoredValues, a few lines on, follows mpFirstMember without a null
    // check.
    ASSERT_EQ(MemberSummary(d), wrapperMembers);
    EXPECT_EQ(OperationIds(d), operations);
    // The wrappers in this table share one conversion function, which finds the names through the
    // description it is given.
    EXPECT_EQ(d->GetOperationSpecialization(eMetaOp_FromString), &EnumBase::FromStringOp);
    // The expected values are turned round to match the stored list. For the tone map, {Default 1,
    // Filmic 2} is compared as Filmic 2, then Default 1.
    EXPECT_EQ(StoredValues(d), Values(row.mValues.rbegin(), row.mValues.rend()));

    void* object = d->New();
    ASSERT_NE(object, nullptr);
    // Each name goes to its number and back on the same object, so a conversion that left the
    // previous value in place would fail at the next name.
    for (const auto& [name, value] : row.mValues) {
      String text(name.c_str());
      ASSERT_EQ(RunOpOn(object, d, eMetaOp_FromString, &text), 1) << name;
      EXPECT_EQ(*static_cast<int32_t*>(object), value);
      String back;
      ASSERT_EQ(RunOpOn(object, d, eMetaOp_ToString, &back), 1);
      EXPECT_STREQ(back.c_str(), name.c_str());
    }
    // None of these names the value 0.
    *static_cast<int32_t*>(object) = 0;
    // The preset text shows that a failed ToString answers 0 and also leaves the caller's string
    // as it was.
    String untouched("before");
    EXPECT_EQ(RunOpOn(object, d, eMetaOp_ToString, &untouched), 0);
    EXPECT_STREQ(untouched.c_str(), "before");
    d->Delete(object);
  }
}

TEST_F(EnumerationTypesTest, OnlyTheWholeNameByteForByteConverts) {
  const struct {
    MetaClassDescription* mpDescription;
    String mText;
    int32_t mAnswer;
    // Starting from 1 makes both outcomes visible: the accepted names give 2, 4 and 3, while a
    // rejected name must leave the 1 alone.
    int32_t mValue;  // after the call, from a start of 1
  } cases[] = {
      {GetTypeDescription<EnumMeshDebugRenderType>(), String("eMeshRender_Wirefame"), 1, 2},
      {GetTypeDescription<EnumMeshDebugRenderType>(), String("eMeshRender_Wireframe"), 0, 1},
      {GetTypeDescription<SoundFootsteps::EnumMaterial>(), String("Concrete (Wet)"), 1, 4},
      {GetTypeDescription<SoundFootsteps::EnumMaterial>(), String("Concrete(Wet)"), 0, 1},
      {GetTypeDescription<SoundFootsteps::EnumMaterial>(), String("concrete (wet)"), 0, 1},
      {GetTypeDescription<SoundFootsteps::EnumMaterial>(), String("Concrete (Wet) "), 0, 1},
      {GetTypeDescription<EnumeTangentModes>(), String("eTangentSmooth"), 1, 3},
      {GetTypeDescription<EnumeTangentModes>(), String("etangentsmooth"), 0, 1},
      {GetTypeDescription<EnumTonemapType>(), String(""), 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mText.c_str());
    int32_t value = 1;
    // The cases are const but the operation's argument is passed as a non-const pointer, hence the
    // cast.
    EXPECT_EQ(RunOpOn(&value, c.mpDescription, eMetaOp_FromString, const_cast<String*>(&c.mText)), c.mAnswer);
    EXPECT_EQ(value, c.mValue);
  }

  // A zero byte inside the text does not end it: "eTonemapType_Filmic\0x" is no name.
  const char bytes[] = "eTonemapType_Filmic\0x";
  // The range form keeps the inner zero, where a plain C string would stop at it. sizeof counts 22
  // bytes with the closing zero, so one is taken off: 19 for the name, the zero and the x make 21.
  String withZero(bytes, bytes + sizeof(bytes) - 1);
  // Had the text been cut at the zero, it would be the valid name eTonemapType_Filmic and the
  // check below would be testing something else.
  ASSERT_EQ(withZero.size(), 21u);
  int32_t value = 1;
  EXPECT_EQ(RunOpOn(&value, GetTypeDescription<EnumTonemapType>(), eMetaOp_FromString, &withZero), 0);
  EXPECT_EQ(value, 1);

  // The family's text forms: 3 reads back as "eTangentSmooth", 2 as
  // "eTonemapType_Filmic", and value 0 of the render-mask write has no name.
  const struct {
    MetaClassDescription* mpDescription;
    int32_t mValue;
    int32_t mAnswer;
    const char* mpText;
  } texts[] = {
      {GetTypeDescription<EnumeTangentModes>(), 3, 1, "eTangentSmooth"},
      {GetTypeDescription<EnumTonemapType>(), 2, 1, "eTonemapType_Filmic"},
      {GetTypeDescription<EnumRenderMaskWrite>(), 0, 0, "unchanged"},
  };
  for (const auto& t : texts) {
    int32_t v = t.mValue;
    // The preset is also the text expected in the last row, so that row proves that value 0
    // answers 0 and writes nothing.
    String out("unchanged");
    EXPECT_EQ(RunOpOn(&v, t.mpDescription, eMetaOp_ToString, &out), t.mAnswer) << t.mpText;
    EXPECT_STREQ(out.c_str(), t.mpText);
  }
}

TEST_F(EnumerationTypesTest, AWrapperMemberIsStoredAsABlockAroundItsNumber) {
  // mFPS is an int32 (no block); mCType is a wrapper: a u32 size of 8, then the value.
  MovieCaptureInfo info;
  info.mFPS = 24;
  info.mCType.mVal = MovieCaptureInfo::EnumCompressorType::eMSVC;
  RecordingMetaStream writer;
  ASSERT_EQ(Meta::SerializeObject(&info, GetTypeDescription<MovieCaptureInfo>(), nullptr, &writer), 1);
  // The block size counts its own four bytes: 4 for the size and 4 for the value make 8. The whole
  // object is therefore 12 bytes, holding 24, 8 and 4.
  EXPECT_EQ(writer.bytes, Expect().U32(24).U32(8).U32(4).b);

  MovieCaptureInfo back;
  ExpectRoundTrip({V(info)}, {V(back)});
  EXPECT_EQ(back.mFPS, 24);
  EXPECT_EQ(back.mCType.mVal, 4);
}

TEST_F(EnumerationTypesTest, EnumBaseIsAnUnserialisedEmptyBase) {
  MetaClassDescription* d = GetTypeDescription<EnumBase>();
  EXPECT_STREQ(d->GetTypeName().c_str(), "EnumBase");
  EXPECT_EQ(d->mFlags & ~uint32_t(eMetaClassFlag_Initialized), 0x21u);
  EXPECT_EQ(d->mpFirstMember, nullptr);
  // EnumBase lists no operations itself, although EnumBase::FromStringOp serves the wrappers: each
  // wrapper's own description carries the entry.
  EXPECT_EQ(d->mpFirstOperation, nullptr);
  EXPECT_EQ(d->mpExt, nullptr);
}

}  // namespace
