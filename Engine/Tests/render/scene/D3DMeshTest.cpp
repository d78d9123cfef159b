// The mesh resource: its stored form (version, stream bits, buffers), what a
// load checks and refuses, the property set a load makes, the queries the
// mesh render object uses, and the record copies of its parts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/GeometryTestSupport.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/BlendMode.h"
#include "render/scene/D3DMesh.h"
#include "resources/DataStreamBuffer.h"

namespace {

using geometrytest::GeometryFixture;

// A stream of count vertices with one float component per listed slot.
R7VertexBuffer* MakeStream(int32_t count, std::initializer_list<std::pair<int32_t, uint32_t>> components,
                           float seed = 0.0f) {
  // Components are packed in the order listed, without gaps: {{0, 3}, {2, 3}} gives a stride of 24
  // bytes with slot 2 at offset 12. The tests hand the new buffer to SetStream and do not delete
  // it themselves.
  auto* buffer = new R7VertexBuffer;
  uint32_t stride = 0;
  for (const auto& c : components) stride += c.second * 4;
  std::vector<float> data(size_t(count) * stride / 4);
  // The values climb in quarter steps, which floats hold exactly, so a test can name one by its
  // index: float 3 is 0.75 with a seed of 0.
  for (size_t i = 0; i < data.size(); ++i) data[i] = seed + float(i) * 0.25f;
  // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in a
  // function that returns a pointer.
  EXPECT_TRUE(buffer->CreateCpuCopy(count, int32_t(stride), data.data()));
  uint32_t offset = 0;
  for (const auto& c : components) {
    buffer->SetComponent(c.first, offset, c.second, eVTypeFloat);
    offset += c.second * 4;
  }
  return buffer;
}

R7IndexBuffer* MakeIndices(std::vector<uint16_t> indices) {
  // The vector ends with this function, so the buffer has to hold its own copy of the indices.
  auto* buffer = new R7IndexBuffer;
  EXPECT_TRUE(buffer->CreateCpuCopy(int32_t(indices.size()), R7IndexBuffer::kFormat16, indices.data()));
  return buffer;
}

// A unit quad: four positions, six indices, one triangle set.
void MakeQuad(D3DMesh& mesh, const char* name = "quad.d3dmesh") {
  // This is the sound mesh that the refusal tests spoil one detail at a time, so its numbers must
  // agree with each other. The positions are only MakeStream's rising values; no test relies on
  // them forming a square.
  mesh.mName = name;
  mesh.mBoundingBox = BoundingBox(Vector3(-0.2f, -0.1f, 0.0f), Vector3(0.2f, 0.1f, 0.0f));
  mesh.SetStream(D3DMesh::eStream_Position, MakeStream(4, {{0, 3}}));
  mesh.SetIndexBuffer(MakeIndices({0, 1, 2, 2, 1, 3}));
  D3DMesh::TriangleSet* set = mesh.mTriangleSets.AddDefault();
  // Two triangles use 2 x 3 = 6 indices, the whole index buffer. The highest vertex index is
  // inclusive: 3 fits four vertices, and 4 would mark the set as not drawable.
  set->mNumPrimitives = 2;
  set->mMaxVertIndex = 3;
  set->mNumTotalIndices = 6;
}

// A result of -1 means the stream never opened, 0 that the load was refused and 1 that it
// succeeded. The error count is separate, since a load can succeed and still report a bad triangle
// set.
struct LoadResult {
  int32_t mResult = -1;
  int32_t mErrors = 0;
};

LoadResult Load(const Ptr<DataStream>& data, D3DMesh& mesh) {
  LoadResult out;
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return out;
  // Reads through the type description, the same route WriteBinary's data came from, so the mesh's
  // own load checks run here.
  out.mResult = Meta::SerializeObject(&mesh, GetTypeDescription<D3DMesh>(), nullptr, &reader);
  // The count is taken while the reader is still open, before Close ends its use.
  out.mErrors = reader.GetErrorCount();
  reader.Close();
  return out;
}

// Gives each test a handle table of its own on top of the geometry fixture. The table is made
// after the base is set up and destroyed before the base is torn down, so it never outlives what
// the base provides.
class MeshTest : public GeometryFixture {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    HandleTable::CreateHandleTable();
  }
  void TearDown() override {
    HandleTable::DestroyHandleTable();
    GeometryFixture::TearDown();
  }
};

TEST_F(MeshTest, NewMeshAndPartsStartWithTheirDefaults) {
  // Made and deleted through the type description and not with new, so the defaults checked are
  // the ones that reflected code gets.
  auto* mesh = static_cast<D3DMesh*>(GetTypeDescription<D3DMesh>()->New());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->mFlags.mFlags, uint32_t(D3DMesh::eIsManualSort));
  EXPECT_EQ(mesh->mTriangleStripState, 1);
  EXPECT_EQ(mesh->mVersion, 0);
  EXPECT_EQ(mesh->mDiffuseScale.x, 1.0f);
  EXPECT_EQ(mesh->mScaledUVScale.y, 1.0f);
  EXPECT_EQ(mesh->GetVertexCount(), 0);
  GetTypeDescription<D3DMesh>()->Delete(mesh);

  // In a new set -1 stands for no reference: no texture in any of the 14 slots and no bone
  // palette. A set built by hand must fill in only what it uses.
  D3DMesh::TriangleSet set;
  EXPECT_EQ(set.mFlags.mFlags, 0x180u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(set.mTxIndex[i], -1);
  EXPECT_EQ(set.mBonePaletteIndex, -1);
  EXPECT_EQ(set.mReceiveShadowIntensity, -1.0f);
  EXPECT_EQ(set.mToonOutlineColor, Color(1, 0, 0, 1));
  EXPECT_EQ(set.mUVScreenSpaceScaling, 0.5f);

  DCArray<D3DMesh::Texture> textures;
  textures.AddDefault();
  EXPECT_EQ(textures[0].mMaxObjAreaPerUVArea, -1.0f);
  EXPECT_EQ(textures[0].mAverageObjAreaPerUVArea, -1.0f);

  // Entries the maps make for a new key, and those nobody sets.
  Map<Symbol, D3DMesh::AnimatedVertexGroupEntry, std::less<Symbol>> groups;
  // Indexing a map with a missing key inserts an entry, so this reads the default that the map
  // itself builds.
  EXPECT_EQ(groups[Symbol("arm")].mVertexOffset, -1);
  Map<Symbol, D3DMesh::AnimatedVertexSubGroupEntry, std::less<Symbol>> subGroups;
  EXPECT_EQ(subGroups[Symbol("hand")].mVertexOffset, -1);
  EXPECT_EQ(subGroups[Symbol("hand")].mNumVertices, -1);
  D3DMesh::SkinningEntry skin;
  // Neither index is expected to be negative or set; the OR is 0 only when both are 0, so one
  // check covers the first and last bone.
  EXPECT_EQ(skin.mBoneIndex[0] | skin.mBoneIndex[3], 0);
  D3DMesh::VertexAnimation animation;
  EXPECT_EQ(animation.mStartIndex, 0);
  EXPECT_EQ(animation.mNumVertices, 0);
  D3DMesh::LocalTransformEntry local;
  EXPECT_EQ(local.mCameraFacingType, -1);
}

// Writing stores version 17 and stream bits that match the buffers, whatever
// the fields held; the read gets the same buffers back.
TEST_F(MeshTest, WritingStoresVersionAndStreamBitsOfTheBuffers) {
  // The bits column is what the stored flags must say about the buffers that build puts in the
  // mesh.
  const struct {
    const char* name;
    std::function<void(D3DMesh&)> build;
    uint32_t bits;
  } cases[] = {
      {"none", [](D3DMesh&) {}, 0},
      {"index and position", [](D3DMesh& m) { MakeQuad(m); }, 0x1 | 0x2},
      {"unnamed attribute streams",
       [](D3DMesh& m) {
         m.SetStream(D3DMesh::eStream_Attribute6, MakeStream(3, {{6, 2}}));
         m.SetStream(D3DMesh::eStream_Attribute12, MakeStream(3, {{12, 1}}));
         m.SetStream(D3DMesh::eStream_SecondInterleaved, MakeStream(3, {{0, 3}, {2, 3}}));
       },
       0x1000 | 0x2000 | 0x2000000},
      {"colour and smooth normals",
       [](D3DMesh& m) {
         m.SetStream(D3DMesh::eStream_Color, MakeStream(2, {{5, 4}}));
         m.SetStream(D3DMesh::eStream_SmoothNormal, MakeStream(2, {{8, 3}}));
       },
       0x800 | 0x8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DMesh mesh;
    // A wrong version on purpose: the write must replace it, not pass it through.
    mesh.mVersion = 3;
    // Stale stream bits and an unrelated bit: the streams decide, the rest stays.
    mesh.mFlags.mFlags = D3DMesh::eIsManualSort | 0x4 | 0x1 | 0x400000;
    c.build(mesh);
    // Writing changes the mesh being written as well: its version and stream bits are brought up
    // to date, which the next two checks read from the source object.
    Ptr<DataStream> data = typetest::WriteBinary(mesh);
    EXPECT_EQ(mesh.mVersion, 17);
    // For the first case only eIsManualSort is left: 0x1, 0x4 and 0x400000 were set with no buffer
    // behind them, and the write clears them.
    EXPECT_EQ(mesh.mFlags.mFlags, D3DMesh::eIsManualSort | c.bits);

    D3DMesh read;
    ASSERT_EQ(Load(data, read).mResult, 1);
    EXPECT_EQ(read.mVersion, 17);
    EXPECT_EQ(read.mFlags.mFlags, mesh.mFlags.mFlags);
    for (int32_t s = 0; s < D3DMesh::kStreamCount; ++s) {
      // Presence is asserted first, since the code below dereferences both buffers once the source
      // has one.
      ASSERT_EQ(read.GetStream(s) != nullptr, mesh.GetStream(s) != nullptr) << s;
      if (!mesh.GetStream(s)) continue;
      R7VertexBuffer* a = mesh.GetStream(s);
      R7VertexBuffer* b = read.GetStream(s);
      ASSERT_EQ(b->mNumVerts, a->mNumVerts);
      ASSERT_EQ(b->mVertSize, a->mVertSize);
      // Both buffers must be locked before their data can be read. The comparison covers the raw
      // vertex bytes, with count and stride asserted equal above so that the length is right for
      // both.
      ASSERT_TRUE(a->Lock(true) && b->Lock(true));
      EXPECT_EQ(std::memcmp(a->GetLockedData(), b->GetLockedData(), size_t(a->mNumVerts) * a->mVertSize), 0);
      a->Unlock();
      b->Unlock();
    }
    EXPECT_EQ(read.GetIndexBuffer() != nullptr, mesh.GetIndexBuffer() != nullptr);
  }
}

TEST_F(MeshTest, MembersRoundTripAndExtentsAreAtLeastHalfAUnit) {
  D3DMesh mesh;
  MakeQuad(mesh);
  mesh.mTextures[D3DMesh::eTexture_Diffuse].AddDefault()->mNameSymbol = Symbol("stone");
  // Index 0 is valid only because the line above put one texture in the diffuse slot. Without it
  // the load would mark the set and the IsDrawable check below would fail.
  mesh.mTriangleSets[0].mTxIndex[0] = 0;
  mesh.mTriangleSets[0].mAlphaMode = D3DMesh::TriangleSet::eBlendModeAdd;
  // Strips are checked in pairs of start and count, as the {0, 2} and {0, 9} cases of the
  // bad-index test show. A lone 7 forms no pair, so the set stays drawable although the mesh has
  // only six indices.
  mesh.mTriangleSets[0].mTriStrips.Add(7);
  mesh.mBonePalettes.AddDefault()->AddDefault()->mBoneName = Symbol("root");
  mesh.mLocalTransformPalettes.AddDefault()->AddDefault()->mCameraFacingType = 2;
  mesh.mToolAnimatedVertexGroupEntries[Symbol("face")].mSubEntries[Symbol("lip")].mNumVertices = 4;
  mesh.mDetailScale = Vector2(2.0f, 3.0f);

  D3DMesh read;
  ASSERT_EQ(Load(typetest::WriteBinary(mesh), read).mResult, 1);
  EXPECT_EQ(read.mName, mesh.mName);
  EXPECT_EQ(read.mTextures[0].GetSize(), 1);
  for (int i = 1; i < 14; ++i) EXPECT_EQ(read.mTextures[i].GetSize(), 0);
  EXPECT_EQ(read.mTextures[0][0].mNameSymbol, Symbol("stone"));
  ASSERT_EQ(read.mTriangleSets.GetSize(), 1);
  // 5 is the stored number of eBlendModeAdd, pinned here because files hold the number and not the
  // name.
  EXPECT_EQ(read.mTriangleSets[0].mAlphaMode, 5);
  EXPECT_EQ(read.mTriangleSets[0].mTriStrips[0], 7);
  EXPECT_TRUE(read.mTriangleSets[0].IsDrawable());
  EXPECT_EQ(read.mBonePalettes[0][0].mBoneName, Symbol("root"));
  EXPECT_EQ(read.mLocalTransformPalettes[0][0].mCameraFacingType, 2);
  EXPECT_EQ(read.mToolAnimatedVertexGroupEntries[Symbol("face")].mSubEntries[Symbol("lip")].mNumVertices, 4);
  EXPECT_EQ(read.mDetailScale.y, 3.0f);
  // The box reaches only from -0.2 to 0.2, so both extents are widened to half a unit.
  EXPECT_EQ(read.mMinExtent, -0.5f);
  EXPECT_EQ(read.mMaxExtent, 0.5f);
  EXPECT_EQ(read.GetVertexCount(), 4);

  D3DMesh big;
  MakeQuad(big, "big.d3dmesh");
  big.mBoundingBox = BoundingBox(Vector3(-3.0f, 0.0f, -1.0f), Vector3(0.0f, 0.25f, 7.0f));
  D3DMesh readBig;
  ASSERT_EQ(Load(typetest::WriteBinary(big), readBig).mResult, 1);
  // Each extent is one number over all three axes: the least of -3, 0 and -1 is -3, the greatest
  // of 0, 0.25 and 7 is 7. Both are beyond half a unit and stay as they are.
  EXPECT_EQ(readBig.mMinExtent, -3.0f);
  EXPECT_EQ(readBig.mMaxExtent, 7.0f);
}

// A buffer that disagrees with the rest fails the load; so does a short stream.
TEST_F(MeshTest, LoadRefusesBuffersThatDisagree) {
  // Each case breaks one agreement of the four-vertex quad: five normals against four positions,
  // an index of 4 where 3 is the last vertex, or an animated count outside 0 to 4.
  const struct {
    const char* name;
    std::function<void(D3DMesh&)> spoil;
  } cases[] = {
      {"streams of different lengths", [](D3DMesh& m) { m.SetStream(D3DMesh::eStream_Normal, MakeStream(5, {{2, 3}})); }},
      {"index past the vertices", [](D3DMesh& m) { m.SetIndexBuffer(MakeIndices({0, 1, 4})); }},
      {"too many animated vertices", [](D3DMesh& m) { m.mAnimatedVertexCount = 5; }},
      {"negative animated vertices", [](D3DMesh& m) { m.mAnimatedVertexCount = -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DMesh mesh;
    MakeQuad(mesh);
    c.spoil(mesh);
    D3DMesh read;
    // Writing does not refuse the spoiled mesh; the checks under test belong to the load, which
    // must return 0 and also report an error.
    const LoadResult r = Load(typetest::WriteBinary(mesh), read);
    EXPECT_EQ(r.mResult, 0);
    EXPECT_GE(r.mErrors, 1);
  }

  D3DMesh mesh;
  MakeQuad(mesh);
  typetest::Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(mesh));
  // Three bytes are cut from the end, so the stream stops inside its last data.
  bytes.resize(bytes.size() - 3);
  D3DMesh read;
  // Any result but success will do: the short stream may be refused at opening, which gives -1, or
  // during the read, which gives 0.
  EXPECT_NE(Load(geometrytest::FromBytes(bytes), read).mResult, 1);
}

// A triangle set that refers past the mesh is kept, marked and warned about.
TEST_F(MeshTest, TriangleSetsWithBadIndicesAreKeptButNotDrawn) {
  // The quad has no textures, palettes or local transforms, so even index 0 points past the end.
  // -1 means none and is accepted, but -2 is not. The moved range starts at 3 and needs six
  // indices, 3 + 6 = 9, where the buffer has six.
  const struct {
    const char* name;
    std::function<void(D3DMesh&, D3DMesh::TriangleSet&)> spoil;
  } cases[] = {
      {"texture index", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mTxIndex[3] = 0; }},
      {"negative texture index", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mTxIndex[0] = -2; }},
      {"bone palette", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mBonePaletteIndex = 0; }},
      {"bone palette over 64 bones",
       [](D3DMesh& m, D3DMesh::TriangleSet& t) {
         DCArray<D3DMesh::PaletteEntry>* palette = m.mBonePalettes.AddDefault();
         // The palette exists and index 0 is valid, so the only thing wrong is its length: 65
         // bones against a limit of 64.
         for (int i = 0; i < 65; ++i) palette->AddDefault();
         t.mBonePaletteIndex = 0;
       }},
      {"local transform", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mLocalTransformIndex = 0; }},
      {"range past the indices", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mStartIndex = 3; }},
      {"strip under three", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mTriStrips.Add(0), t.mTriStrips.Add(2); }},
      {"strip past the indices", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mTriStrips.Add(0), t.mTriStrips.Add(9); }},
      {"vertex range", [](D3DMesh&, D3DMesh::TriangleSet& t) { t.mMaxVertIndex = 4; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DMesh mesh;
    MakeQuad(mesh);
    mesh.mTriangleSets.AddDefault()->mNumPrimitives = 1;  // a sound second set
    // The reference to the first set is taken after the second is added, because adding can move
    // the array and leave an earlier reference dangling.
    c.spoil(mesh, mesh.mTriangleSets[0]);
    D3DMesh read;
    const LoadResult r = Load(typetest::WriteBinary(mesh), read);
    ASSERT_EQ(r.mResult, 1);
    // Exactly one error: the spoiled set is reported once and the sound second set not at all. The
    // load still succeeds, so a caller has to ask IsDrawable for each set before it draws.
    EXPECT_EQ(r.mErrors, 1);
    ASSERT_EQ(read.mTriangleSets.GetSize(), 2);
    EXPECT_FALSE(read.mTriangleSets[0].IsDrawable());
    EXPECT_TRUE(read.mTriangleSets[1].IsDrawable());
  }
}

// The mesh's bytes with its stored version (the second member, the first
// 17 in the stream) replaced.
typetest::Bytes WithVersion(D3DMesh& mesh, int32_t version) {
  // Patches the written bytes in place, since a normal write always stores 17. The new number has
  // the same four bytes, so nothing after it moves.
  typetest::Bytes bytes = typetest::StreamBytes(typetest::WriteBinary(mesh));
  const int32_t seventeen = 17;
  // The search goes byte by byte because the version need not be aligned in the stream. Writing
  // the bound as i + 4 <= size avoids the wrap that size - 4 would have on a stream shorter than
  // four bytes.
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], &seventeen, 4) == 0) {
      std::memcpy(&bytes[i], &version, 4);
      return bytes;
    }
  }
  // Records a failure and carries on, as this function returns a value; the caller then gets the
  // bytes with their version unchanged.
  ADD_FAILURE() << "no version in the stream";
  return bytes;
}

TEST_F(MeshTest, OldFilesGetTheDefaultLayouts) {
  D3DMesh mesh;
  MakeQuad(mesh);
  // One float is 4 bytes per vertex, the same width as four U8N components. The layout that
  // version 9 implies therefore fits the stream, and the stored float description is replaced by
  // it.
  mesh.SetStream(D3DMesh::eStream_Color, MakeStream(4, {{5, 1}}));
  mesh.SetStream(D3DMesh::eStream_Attribute6, MakeStream(4, {{6, 1}}));
  const typetest::Bytes bytes = WithVersion(mesh, 9);
  D3DMesh read;
  ASSERT_EQ(Load(geometrytest::FromBytes(bytes), read).mResult, 1);
  EXPECT_EQ(read.mVersion, 9);
  // For an old version the load ignores the component description in the file and sets the
  // stream's default one: four normalised bytes for colour, three components for position.
  const R7VertexComponent& colour = read.GetStream(D3DMesh::eStream_Color)->GetComponent(5);
  EXPECT_EQ(colour.mCount, 4u);
  EXPECT_EQ(colour.mType, eVTypeU8N);
  EXPECT_EQ(read.GetStream(D3DMesh::eStream_Position)->GetComponent(0).mCount, 3u);
  // The unnamed stream keeps what it read.
  EXPECT_EQ(read.GetStream(D3DMesh::eStream_Attribute6)->GetComponent(6).mType, eVTypeFloat);

  // A stream too narrow for the layout its version implies is refused.
  D3DMesh narrow;
  MakeQuad(narrow);
  // The normals have one float, 4 bytes per vertex. That width was enough for the colour above but
  // is too little for the default normal layout, and this one stream fails the whole load.
  narrow.SetStream(D3DMesh::eStream_Normal, MakeStream(4, {{2, 1}}));
  const typetest::Bytes narrowBytes = WithVersion(narrow, 9);
  D3DMesh readNarrow;
  EXPECT_EQ(Load(geometrytest::FromBytes(narrowBytes), readNarrow).mResult, 0);
}

TEST_F(MeshTest, ALoadMakesOnePropertySetWithKeysPerTexture) {
  D3DMesh mesh;
  MakeQuad(mesh, "Fountain.d3dmesh");
  const struct {
    int32_t slot;
    const char* name;
  } textures[] = {{D3DMesh::eTexture_Diffuse, "stone"},
                  {D3DMesh::eTexture_LightMap, "light"},
                  {D3DMesh::eTexture_NormalMap, "bumps"}};
  // Three slots with three different rules: the diffuse texture brings the full group of keys, the
  // normal map two, and the light map none.
  for (const auto& t : textures) mesh.mTextures[t.slot].AddDefault()->mNameSymbol = Symbol(t.name);
  Ptr<DataStream> data = typetest::WriteBinary(mesh);

  D3DMesh first;
  ASSERT_EQ(Load(data, first).mResult, 1);
  PropertySet* set = first.GetMeshProperties();
  ASSERT_NE(set, nullptr);
  // The prefix is "Mesh " followed by the file name without its extension.
  EXPECT_EQ(first.mMeshKeyPrefix, Symbol("Mesh Fountain"));
  // "Visible" of the mesh, 30 keys of the diffuse texture, none of the light
  // map, "Texture" and "Bump Scale" of the normal map.
  EXPECT_EQ(set->GetNumKeys(false), 1 + 30 + 0 + 2);
  EXPECT_TRUE(set->ExistKey(first.MakeMeshKey("Visible"), false));
  EXPECT_TRUE(set->ExistKey(D3DMesh::MakePropertyKey(Symbol("stone"), "Light Enable Rim"), false));
  EXPECT_TRUE(set->ExistKey(D3DMesh::MakePropertyKey(Symbol("bumps"), "Bump Scale"), false));
  EXPECT_FALSE(set->ExistKey(D3DMesh::MakePropertyKey(Symbol("light"), "Texture"), false));
  BlendMode alpha;
  // Each texture key starts from a default: -1 for the alpha mode and 512 for the render size.
  // These values come from the load, as the test has set nothing yet.
  ASSERT_TRUE(set->GetKeyValue(D3DMesh::MakePropertyKey(Symbol("stone"), "Alpha Mode"), &alpha, 0));
  EXPECT_EQ(alpha.mVal, -1);
  int32_t size = 0;
  ASSERT_TRUE(set->GetKeyValue(D3DMesh::MakePropertyKey(Symbol("stone"), "Render Size"), &size, 0));
  EXPECT_EQ(size, 512);

  // A second load of the same mesh finds the set and writes no defaults.
  const float changed = 0.25f;
  // Alpha now differs from what the load wrote, so a second load that wrote its defaults again
  // would be caught by the last check.
  set->SetKeyValue(D3DMesh::MakePropertyKey(Symbol("stone"), "Alpha"), &changed, true);
  D3DMesh second;
  ASSERT_EQ(Load(data, second).mResult, 1);
  // The first mesh is still alive here, and both meshes point at one set. A value changed through
  // either is seen by both.
  EXPECT_EQ(second.GetMeshProperties(), set);
  float alphaValue = 0.0f;
  ASSERT_TRUE(set->GetKeyValue(D3DMesh::MakePropertyKey(Symbol("stone"), "Alpha"), &alphaValue, 0));
  EXPECT_EQ(alphaValue, 0.25f);
}

TEST_F(MeshTest, StreamQueriesAndSamples) {
  D3DMesh mesh;
  MakeQuad(mesh);
  EXPECT_EQ(mesh.GetVertexCount(), 4);
  // Attribute 0 comes from the position stream and attribute 2 has no stream yet. An index of -1
  // is simply answered with false, so callers need not check it first.
  EXPECT_TRUE(mesh.HasAttribute(0));
  EXPECT_FALSE(mesh.HasAttribute(2));
  EXPECT_FALSE(mesh.HasAttribute(13));
  EXPECT_FALSE(mesh.HasAttribute(-1));
  // The interleaved stream comes first, for its count and its attributes.
  mesh.SetStream(D3DMesh::eStream_Interleaved, MakeStream(6, {{0, 3}, {2, 3}}));
  // Six and not four: the position stream still has its four vertices, but the interleaved one is
  // asked first. A load would refuse two such counts; SetStream does not compare them.
  EXPECT_EQ(mesh.GetVertexCount(), 6);
  EXPECT_EQ(mesh.GetAttributeStream(0), mesh.GetStream(D3DMesh::eStream_Interleaved));
  EXPECT_TRUE(mesh.HasAttribute(2));

  // Colour alpha: bytes 0 and 255 over two vertices.
  const uint8_t colours[8] = {1, 2, 3, 0, 4, 5, 6, 255};
  auto* colour = new R7VertexBuffer;
  ASSERT_TRUE(colour->CreateCpuCopy(2, 4, colours));
  colour->SetComponent(5, 0, 4, eVTypeU8N);
  mesh.SetStream(D3DMesh::eStream_Color, colour);
  // Only the fourth byte of each vertex counts: (0 + 255) / 2 is 127.5, and 127.5 / 255 is 0.5.
  // The colour bytes 1 to 6 are there to show up if they were averaged in.
  EXPECT_FLOAT_EQ(mesh.GetAverageVertexAlpha(), 0.5f);

  mesh.mVertexAnimations.AddDefault()->mName = Symbol("blink");
  // The result points into the mesh's own array, so it must not be kept across a change that can
  // move the array. An unknown name gives null.
  EXPECT_EQ(mesh.FindVertexAnimation(Symbol("blink")), &mesh.mVertexAnimations[0]);
  EXPECT_EQ(mesh.FindVertexAnimation(Symbol("wink")), nullptr);

  // Animated vertices without a normal stream still get a normal block.
  D3DMesh animated;
  MakeQuad(animated);
  // With no animated vertices there is nothing to sample, and the call makes no blocks.
  animated.FillSampleData();
  EXPECT_FALSE(animated.GetPositionSamples());
  // Three of the four vertices are animated; both blocks below hold just those three, not the
  // whole stream.
  animated.mAnimatedVertexCount = 3;
  animated.FillSampleData();
  ASSERT_TRUE(animated.GetPositionSamples() && animated.GetNormalSamples());
  EXPECT_EQ(animated.GetNormalSamples()->mNumVerts, 3);
  EXPECT_EQ(animated.GetPositionSamples()->mNumVerts, 3);
  // Sample 1 starts at float 3 of the position stream, as each vertex has three floats, and 3 x
  // 0.25 = 0.75.
  const float* second = static_cast<const float*>(animated.GetPositionSamples()->GetSample(1));
  EXPECT_EQ(second[0], 0.75f);  // the stream's fourth float
}

TEST_F(MeshTest, ReleasingBuffersTellsTheListenersFirst) {
  D3DMesh mesh;
  MakeQuad(mesh);
  int32_t told = 0;
  // Counts the calls that come while the buffers are still there.
  struct Listener : FunctionBase {
    Listener(int32_t* t, D3DMesh* m) : mpTold(t), mpMesh(m) {}
    // Compares by identity, so this listener equals no other one, even with the same pointers
    // inside.
    bool Equals(const FunctionBase& other) const override { return &other == this; }
    void Call(const void* value, MetaClassDescription* type) override {
      // The call counts only while the index buffer is still set. Had ReleaseBuffers dropped the
      // buffers before telling the listeners, the count would stay 0.
      if (value == mpMesh && type == GetTypeDescription<D3DMesh>() && mpMesh->GetIndexBuffer()) ++*mpTold;
    }
    int32_t* mpTold;
    D3DMesh* mpMesh;
  };
  mesh.mOnDestroyed.AddCallback(new Listener(&told, &mesh));
  mesh.ReleaseBuffers();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(mesh.GetIndexBuffer(), nullptr);
  EXPECT_EQ(mesh.GetVertexCount(), 0);
  // The list is emptied by the release, so no listener is told twice. It also leaves nothing that
  // could reach told later, a local that ends before the mesh does.
  EXPECT_TRUE(mesh.mOnDestroyed.IsEmpty());
}

// Many objects stamp one mesh in a frame: a repeat of the same stamps may
// be skipped, but a new frame and a buffer set since must still be stamped.
TEST_F(MeshTest, FrameStampsReachEveryBufferOnceAFrameAndNewBuffers) {
  D3DMesh mesh;
  MakeQuad(mesh);
  mesh.SetStream(D3DMesh::eStream_Normal, MakeStream(4, {{2, 3}}));
  // Fetches the buffers anew on each call, since the test replaces two of them and an older
  // pointer would no longer be the mesh's.
  auto stamps = [&] {
    return std::vector<uint64_t>{mesh.GetIndexBuffer()->GetFrameStamp(),
                                 mesh.GetStream(D3DMesh::eStream_Position)->GetFrameStamp(),
                                 mesh.GetStream(D3DMesh::eStream_Normal)->GetFrameStamp()};
  };
  mesh.SetFrameStamps(5);
  mesh.SetFrameStamps(5);
  EXPECT_EQ(stamps(), (std::vector<uint64_t>{5, 5, 5}));
  mesh.SetFrameStamps(6);  // the next frame
  EXPECT_EQ(stamps(), (std::vector<uint64_t>{6, 6, 6}));

  mesh.SetStream(D3DMesh::eStream_Normal, MakeStream(4, {{2, 3}}));
  // Setting an index buffer has to make the mesh forget its last stamp just as setting a stream
  // does. If the mesh only compared 6 with 6 it would skip both new buffers and leave their stamps
  // behind.
  mesh.SetIndexBuffer(MakeIndices({0, 1, 2}));
  mesh.SetFrameStamps(6);  // same stamps, new buffers
  EXPECT_EQ(stamps(), (std::vector<uint64_t>{6, 6, 6}));

  // A load makes the buffers of the mesh it reads into.
  D3DMesh source;
  MakeQuad(source);
  Ptr<DataStream> data = typetest::WriteBinary(source);
  D3DMesh loaded;
  // Gives the mesh a last stamp of 6 before it has any buffers. The load must clear that memory,
  // or the call with the same stamp after it would be skipped and the loaded buffers never
  // stamped.
  loaded.SetFrameStamps(6);  // no buffers yet
  ASSERT_EQ(Load(data, loaded).mResult, 1);
  loaded.SetFrameStamps(6);
  EXPECT_EQ(loaded.GetIndexBuffer()->GetFrameStamp(), 6u);
  EXPECT_EQ(loaded.GetStream(D3DMesh::eStream_Position)->GetFrameStamp(), 6u);
}

// Copies of the parts: a texture rebinds its handle, a triangle set copies
// its index array by the array's rule.
TEST_F(MeshTest, RecordCopiesOfTexturesAndTriangleSets) {
  // The result is dropped: the call is here so that the texture type is described before the first
  // handle to one is made.
  GetTypeDescription<R7Texture>();
  D3DMesh::Texture a, b;
  a.mName = Handle<R7Texture>(ResourceAddress("a.d3dtx"));
  b.mName = Handle<R7Texture>(ResourceAddress("b.d3dtx"));
  a.mNameSymbol = Symbol("a");
  a.mAverageObjAreaPerUVArea = 2.0f;
  HandleObjectInfo* infoA = a.mName.GetHandleObjectInfo();
  HandleObjectInfo* infoB = b.mName.GetHandleObjectInfo();
  // Counts are compared with their values before the copy, because other holders may already have
  // references to the same objects.
  const int32_t countA = infoA->GetHandleCount(), countB = infoB->GetHandleCount();
  // The assignment moves b from one object to the other: it gives up its reference to b.d3dtx and
  // takes a new one to a.d3dtx, while a keeps its own.
  b = a;
  EXPECT_EQ(infoA->GetHandleCount(), countA + 1);
  EXPECT_EQ(infoB->GetHandleCount(), countB - 1);
  EXPECT_EQ(b.mNameSymbol, Symbol("a"));
  EXPECT_EQ(b.mAverageObjAreaPerUVArea, 2.0f);

  D3DMesh::TriangleSet wide, narrow;
  wide.mTriStrips.Reserve(16);
  wide.mTriStrips.Add(5);
  narrow.mTriStrips.Reserve(4);
  // The target has room for 4 and the source for 16, so the target grows to 16. It gets storage of
  // its own, and later changes to one array do not reach the other.
  narrow = wide;
  EXPECT_EQ(narrow.mTriStrips.mCapacity, 16);
  EXPECT_NE(narrow.mTriStrips.mpStorage, wide.mTriStrips.mpStorage);
  D3DMesh::TriangleSet small;
  small.mTriStrips.Reserve(4);
  small.mTriStrips.Add(1);
  wide = small;
  // The other way round the capacity does not shrink: room for 16 stays when an array with room
  // for 4 is copied in, and only the contents are replaced.
  EXPECT_EQ(wide.mTriStrips.mCapacity, 16);
  EXPECT_EQ(wide.mTriStrips[0], 1);
}

// The packed demo's fountain (written by meshbuild from its description):
// its sheet of water lies above the solid basin's top, where the camera can
// see it, and within the basin's rim.
TEST_F(MeshTest, TheDemoFountainsWaterLiesOnItsBasin) {
  // The path is relative, so the result depends on the folder the tests run in. A missing file
  // skips the test instead of failing it.
  std::ifstream file("Demo/fountain.d3dmesh", std::ios::binary);
  if (!file) GTEST_SKIP() << "the packed demo is not in the working folder";
  // The extra parentheses around the first iterator are needed: without them C++ reads the line as
  // the declaration of a function.
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  D3DMesh mesh;
  ASSERT_EQ(Load(CreateBufferStream(Symbol("fountain.d3dmesh"), bytes.data(), bytes.size()), mesh).mResult,
            eMetaOpResult_Succeeded);
  // Points into the mesh's triangle sets, which stay unchanged for the rest of the test. If
  // several sets use the water texture, the last one is measured.
  const BoundingBox* water = nullptr;
  for (const D3DMesh::TriangleSet& set : mesh.mTriangleSets) {
    const int32_t t = set.mTxIndex[D3DMesh::eTexture_Diffuse];
    // A set without a diffuse texture has a negative index here and must be passed over before the
    // index is used on the texture array.
    if (t < 0) continue;
    const Symbol name = mesh.mTextures[D3DMesh::eTexture_Diffuse][t].mName.GetObjectName();
    if (name == Symbol("water.d3dtx")) water = &set.mBoundingBox;
  }
  ASSERT_NE(water, nullptr);
  // The basin: a solid cylinder of radius 1.5 whose top is at 0.5.
  EXPECT_GT(water->mMin.y, 0.5f);
  // Squared lengths are compared, which saves a root: the box's greatest x and z must lie within
  // 1.45 of the axis, 0.05 inside the basin's radius of 1.5.
  EXPECT_LT(water->mMax.x * water->mMax.x + water->mMax.z * water->mMax.z, 1.45f * 1.45f) << "corners within the rim";
}

}  // namespace
