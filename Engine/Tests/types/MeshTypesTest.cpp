// The descriptions of the mesh resource's parts: names, members in stored
// order with their flags and types, operations, and the value names of the
// triangle set's flag and choice members.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/scene/BlendMode.h"
#include "render/scene/D3DMesh.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using typetest::DescriptionRow;

// Holds the registered descriptions of the mesh parts against literal tables, so a renamed,
// reordered or dropped entry fails here. Registration has to come first, because the lookups by
// type and the member and value lists read in the tests depend on it. SetUp runs again before each
// test, so repeated registration in one process must leave the descriptions unchanged. The tests
// share no other state and can run in any order.
class MeshTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEngineTypes(); }
};

TEST_F(MeshTypesTest, PartsAreDescribedInStoredOrder) {
  // Each row ends with two lists, the members and then the operation ids: the texture registers
  // operation 74, and an empty list stands for a part with none. A member entry may stop after its
  // flags, as the palette entry's bounding volumes do, which leaves its type at the row's default.
  const DescriptionRow rows[] = {
      {GetTypeDescription<D3DMesh::Texture>(), "D3DMesh::Texture", nullptr, 0,
       {{"mName", 0, "Handle<R7Texture>"}, {"mFlags", 0x40000, "Flags"}, {"mNameSymbol", 0, "Symbol"},
        {"mBoundingBox", 0, "BoundingBox"}, {"mBoundingSphere", 0, "Sphere"}, {"mMaxObjAreaPerUVArea", 0, "float"},
        {"mAverageObjAreaPerUVArea", 0, "float"}},
       {74}},
      {GetTypeDescription<D3DMesh::PaletteEntry>(), "D3DMesh::PaletteEntry", nullptr, 0,
       {{"mBoneName", 0, "Symbol"}, {"mBoundingBox", 0}, {"mBoundingSphere", 0}, {"mNumVerts", 0, "int32"}},
       {}},
      {GetTypeDescription<D3DMesh::SkinningEntry>(), "D3DMesh::SkinningEntry", nullptr, 0,
       {{"mNumVerts", 0, "uint32"}, {"mBoneCount", 0, "uint32"}, {"mTextureIndex", 0, "uint32"},
        {"mBoneIndex", 0, "SArray<unsignedshort,4>"}},
       {}},
      {GetTypeDescription<D3DMesh::BoneEntry>(), "D3DMesh::BoneEntry", nullptr, 0,
       {{"mBoneName", 0, "Symbol"}, {"mTextureIndex", 0, "uint32"}}, {}},
      {GetTypeDescription<D3DMesh::LocalTransformEntry>(), "D3DMesh::LocalTransformEntry", nullptr, 0,
       {{"mTransform", 0, "Transform"}, {"mCameraFacingType", 0, "int32"}}, {}},
      {GetTypeDescription<D3DMesh::VertexAnimation>(), "D3DMesh::VertexAnimation", nullptr, 0,
       {{"mName", 0, "Symbol"}, {"mResourceGroupMembership", 0, "Map<Symbol,float,less<Symbol>>"},
        {"mStartIndex", 0, "int32"}, {"mNumVertices", 0, "int32"}},
       {}},
      {GetTypeDescription<D3DMesh::AnimatedVertexEntry>(), "D3DMesh::AnimatedVertexEntry", nullptr, 0,
       {{"mGroupName", 0}, {"mSubGroupName", 0}, {"mBufferIndices", 0, "DArray<int>"},
        {"mResourceGroupMembership", 0}, {"mBufferOffset", 0, "int32"}},
       {}},
      {GetTypeDescription<D3DMesh::AnimatedVertexSubGroupEntry>(), "D3DMesh::AnimatedVertexSubGroupEntry", nullptr, 0,
       {{"mName", 0}, {"mResourceGroupMembership", 0}, {"mVertexIndices", 0, "DArray<int>"}, {"mVertexOffset", 0},
        {"mNumVertices", 0}},
       {}},
      {GetTypeDescription<D3DMesh::AnimatedVertexGroupEntry>(), "D3DMesh::AnimatedVertexGroupEntry", nullptr, 0,
       {{"mName", 0},
        {"mSubEntries", 0, "Map<Symbol,D3DMesh::AnimatedVertexSubGroupEntry,less<Symbol>>"},
        {"mVertexOffset", 0}},
       {}},
  };
  for (const DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);

  // The triangle set is compared by member name alone, without the flags and types that the rows
  // above can state.
  const std::vector<std::string> setMembers = typetest::MemberNames(GetTypeDescription<D3DMesh::TriangleSet>());
  const std::vector<std::string> expected = {
      "mFlags", "mBonePaletteIndex", "mLocalTransformPaletteIndex", "mLocalTransformIndex", "mMinVertIndex",
      "mMaxVertIndex", "mStartIndex", "mNumPrimitives", "mBoundingBox", "mBoundingSphere", "mTxIndex", "mTriStrips",
      "mNumTotalIndices", "mfBumpHeight", "mfDetailBumpHeight", "mSpecularPower", "mSpecularColor", "mAmbientColor",
      "mToonOutlineColor", "mToonOutlineInvertColor", "mToonOutlineSize", "mToonMaxZConstOutlineSize",
      "mToonMinZConstOutlineSize", "mGlowIntensity", "mReceiveShadowIntensity", "mAlphaMode", "mfReflectivity",
      "mToonShades", "mUVGenMode", "mUVScreenSpaceScaling", "mSpecularOnAlpha", "mSubsurfaceScateringRadius",
      "mDiffuseColor"};
  // Vector equality covers order, count and exact spelling together. A member inserted in the
  // middle fails even when the others are still present, and this list must then change in the
  // same place.
  EXPECT_EQ(setMembers, expected);
  // Exactly one operation may be registered. A second id would fail this even if 74 were still
  // there.
  EXPECT_EQ(typetest::OperationIds(GetTypeDescription<D3DMesh::TriangleSet>()), std::vector<int32_t>{74});
}

TEST_F(MeshTypesTest, ContainersOfThePartsFindTheirElements) {
  // Each row pairs a container with the description expected for its element. For the map that is
  // the mapped group entry, not the Symbol key; for the nested array it is the inner array, not
  // the transform entry inside it.
  const struct {
    MetaClassDescription* type;
    const char* name;
    MetaClassDescription* element;
  } rows[] = {
      {GetTypeDescription<DCArray<D3DMesh::Texture>>(), "DCArray<D3DMesh::Texture>",
       GetTypeDescription<D3DMesh::Texture>()},
      {GetTypeDescription<DCArray<DCArray<D3DMesh::LocalTransformEntry>>>(),
       "DCArray<DCArray<D3DMesh::LocalTransformEntry>>", GetTypeDescription<DCArray<D3DMesh::LocalTransformEntry>>()},
      {GetTypeDescription<DCArray<D3DMesh::VertexAnimation>>(), "DCArray<D3DMesh::VertexAnimation>",
       GetTypeDescription<D3DMesh::VertexAnimation>()},
      {GetTypeDescription<Map<Symbol, D3DMesh::AnimatedVertexGroupEntry, std::less<Symbol>>>(),
       "Map<Symbol,D3DMesh::AnimatedVertexGroupEntry,less<Symbol>>",
       GetTypeDescription<D3DMesh::AnimatedVertexGroupEntry>()},
  };
  for (const auto& row : rows) typetest::ExpectContainerRow(row.type, row.name, row.element);
  using TextureLists = SArray<DCArray<D3DMesh::Texture>, 14>;
  // The alias keeps the comma before 14 out of the macro's argument list, where it would be taken
  // as an argument separator. The written name has no space after that comma, and the length is
  // part of it, so an array of another size is another type name.
  EXPECT_STREQ(GetTypeDescription<TextureLists>()->GetTypeName().c_str(),
               "SArray<DCArray<D3DMesh::Texture>,14>");
}

// Value names as registered: the first and last of each list, and the
// names that carry their owner's prefix.
TEST_F(MeshTypesTest, ValueNamesOfTheTriangleSetAndTheBlendMode) {
  // Turns a member's linked value list into "name=value" strings, so that one search checks a name
  // together with its number. The strings keep the list's own order, which is why the checks below
  // search for an entry instead of indexing. The member passed in must not be null.
  auto names = [](const MetaMemberDescription* m) {
    std::vector<std::string> out;
    for (const MetaEnumDescription* e = m->mpEnumDescriptions; e; e = e->mpNext)
      out.push_back(std::string(e->mpEnumName) + "=" + std::to_string(e->mEnumIntValue));
    return out;
  };
  MetaClassDescription* set = GetTypeDescription<D3DMesh::TriangleSet>();
  const std::vector<std::string> uvGen = names(set->GetMemberDescription("mUVGenMode"));
  EXPECT_EQ(uvGen.size(), 2u);
  // The owner's prefix is part of the registered text, so searching for the bare value name would
  // not find it.
  EXPECT_NE(std::find(uvGen.begin(), uvGen.end(), "TriangleSet::eUVGENPositionCameraSpace=1"), uvGen.end());
  const std::vector<std::string> alpha = names(set->GetMemberDescription("mAlphaMode"));
  EXPECT_EQ(alpha.size(), 11u);
  EXPECT_NE(std::find(alpha.begin(), alpha.end(), "eBlendModeAlphaInvAlphaTest=10"), alpha.end());
  // This is an equality and not a mask test, so the member may carry no flag besides the one for
  // integer enumerations.
  EXPECT_EQ(set->GetMemberDescription("mAlphaMode")->mFlags, uint32_t(eMetaMemberFlag_EnumInt));

  const MetaMemberDescription* flags = set->GetMemberDescription("mFlags");
  int32_t count = 0;
  // Flag names hang on a list of their own, separate from the value names that the lambda walks.
  // Only their number is checked here.
  for (const MetaFlagDescription* f = flags->mpFlagDescriptions; f; f = f->mpNext) ++count;
  EXPECT_EQ(count, 24);

  // The blend mode type has its own list of 16 names on mVal, apart from the 11 on the triangle
  // set's mAlphaMode. Its names are plain words with spaces, and Default is negative, so the
  // values have to be kept as signed numbers.
  const std::vector<std::string> modes = names(GetTypeDescription<BlendMode>()->GetMemberDescription("mVal"));
  EXPECT_EQ(modes.size(), 16u);
  EXPECT_NE(std::find(modes.begin(), modes.end(), "Default=-1"), modes.end());
  EXPECT_NE(std::find(modes.begin(), modes.end(), "Multiply Inverse Alpha Test=14"), modes.end());
}

}  // namespace
