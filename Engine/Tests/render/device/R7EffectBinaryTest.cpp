// Effect binaries: their descriptions, the stored "r7fxb" form, and what a
// load does with the data the file names.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handles/Handle.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace r7effectbinarytest {

namespace {

using namespace typetest;
using Data = R7EffectBinaryDataHlsl_D3D;
using Cg = R7EffectBinaryDataCg;

// The effect table hash is global state in R7EffectManager, so it is reset on both sides of a test
// and a hash set by one does not reach the next. The two descriptions are fetched up front because
// a load picks the data class by the hash of its stored name.
class R7EffectBinaryTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    GetTypeDescription<R7EffectBinary>();
    GetTypeDescription<Data>();
  }
  void TearDown() override { R7EffectManager::ResetState(); }
};

// A read stream over bytes that outlive it (temporaries last to the end of the read's statement).
Ptr<DataStream> FromBytes(const Bytes& bytes) {
  // The cast only satisfies the mutable pointer parameter: these streams are read, never written.
  return CreateBufferStream(Symbol("effect.r7fxb"), const_cast<uint8_t*>(bytes.data()), bytes.size());
}

// The arguments are the parameter id, its first register and the register count: Location(0, 4, 4)
// loads as mFirst 4 and mCount 4 for parameter 0.
Cg::ParameterLocation Location(int16_t parameter, int16_t location, int16_t size) {
  Cg::ParameterLocation p;
  p.mParameter = parameter;
  p.mLocation = location;
  p.mOffset = 0;
  p.mSize = size;
  return p;
}

// A variant with every kind of member filled, programs in the shader blob form.
Data* MakeData(uint32_t variance, int32_t platform = ePlatform_PC) {
  // The tests hand the returned object to AddData and do not delete it themselves.
  auto* data = new Data;
  data->mPlatform = platform;
  data->mVariance = variance;
  Cg::Pass pass;
  const char vs[] = "\x00\x02\xFE\xFFGLSL\x05\x00\x00\x00void;";
  // The literal is split before "abc" because a, b and c are hex digits and would otherwise be
  // taken into the \x00 escape.
  const char ps[] = "\x00\x02\xFF\xFFGLSL\x03\x00\x00\x00" "abc";
  // Both blobs begin with a zero byte, so their length has to come from sizeof, less the
  // terminator: 17 bytes for the vertex program and 15 for the fragment program. The size checks
  // in the tests rest on these two numbers.
  pass.mVertexProgram.SetData(sizeof(vs) - 1, vs);
  pass.mFragmentProgram.SetData(sizeof(ps) - 1, ps);
  pass.mVertexDecl.mStreamFlags = 0x403;
  pass.mVertexParameters.Add(Location(0, 4, 4));
  pass.mVertexParameters.Add(Location(58, 3, 1));  // a vertex sampler in its last register
  pass.mVertexStreamIndices.Add(Cg::VertexStreamIndex{1, 7});
  // Register 15 is the last one a pixel sampler may use; the range test below moves this entry to
  // 16 and expects a failed load.
  pass.mFragmentParameters.Add(Location(14, 15, 1));
  // Parameter 3, array index 1, with two offsets starting at entry 0, which are the two added to
  // mFragmentOffsets below.
  pass.mFragmentParameterOffsets.Add(Cg::ParameterOffsets{3, 1, 2, 0});
  pass.mStateBlock.SetField(R7RenderStateBlock::eCullMode, 2);
  // The mask is zeroed first so that the cull mode is the one field set in it.
  pass.mStateMask = R7RenderStateBlock::Zero();
  pass.mStateMask.SetField(R7RenderStateBlock::eCullMode, 3);
  pass.mFragmentOffsets.Add(12u);
  // The largest 32-bit value shows that offsets survive a round trip without being narrowed.
  pass.mFragmentOffsets.Add(0xFFFFFFFFu);
  pass.mNeededParameters.Set(58);
  pass.mRenderTargetCount = 1;
  pass.mVertexExtensions = 0x10;
  pass.mFragmentExtensions = 0x20;
  data->mPasses.Add(pass);
  // A second pass left at its defaults covers empty programs and default state blocks next to the
  // filled pass.
  data->mPasses.Add(Cg::Pass());
  // 14 and 58 are the two ends of the sampler parameter range: 13 and 59 fail the load in the
  // range test.
  data->mSamplerState.Add(Cg::SamplerState{14, R7SamplerStateBlock(0x222), R7SamplerStateBlock(0xF0F)});
  data->mSamplerState.Add(Cg::SamplerState{58, R7SamplerStateBlock(0x333), R7SamplerStateBlock(0x1)});
  data->mNeededParameters.Set(0);
  data->mNeededParameters.Set(58);
  return data;
}

// Takes the binary by non-const reference because writing changes it: mStateCrc is overwritten
// with the engine's current table hash.
Bytes Write(R7EffectBinary& binary) {
  int32_t result = -1;
  Ptr<DataStream> out = WriteBinary(binary, &result);
  EXPECT_EQ(result, 1);
  return StreamBytes(out);
}

// Every occurrence of one 64-bit value replaced by another.
Bytes ReplaceWord(Bytes bytes, uint64_t from, uint64_t to) {
  int replaced = 0;
  // Steps byte by byte because the value can lie at any offset, and copies through memcpy because
  // that offset need not be aligned for a 64-bit read.
  for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
    uint64_t v;
    std::memcpy(&v, &bytes[i], 8);
    if (v == from) {
      std::memcpy(&bytes[i], &to, 8);
      ++replaced;
    }
  }
  // Without a hit the caller would go on to test an unchanged file, so that counts as a failure
  // here.
  EXPECT_GT(replaced, 0);
  return bytes;
}

TEST_F(R7EffectBinaryTest, DescriptionsAsRegistered) {
  // A derived class does not repeat the inherited members: the base appears as a single first
  // member named "Baseclass_..." with flag 0x10. Names of built-in types inside templates are
  // spelled without spaces, as in "DArray<unsignedint>", and must match to the letter.
  const DescriptionRow rows[] = {
      {GetTypeDescription<R7EffectBinary>(), "R7EffectBinary", "r7fxb", 0x200000,
       {{"mStateCrc", 0, "uint32"},
        {"mVersion", 0, "int32"},
        {"mEffectType", 0, "int32"},
        {"mEffectFeatures", 0, "uint32"},
        {"mEffectTechnique", 0, "int32"}},
       {74, 75, 72, 76, 77}},
      {GetTypeDescription<R7EffectBinaryData>(), "R7EffectBinaryData", nullptr, 0,
       {{"mPlatform", 0, "int32"}, {"mVariance", 0, "uint32"}}, {}},
      {GetTypeDescription<Cg>(), "R7EffectBinaryDataCg", nullptr, 0,
       {{"Baseclass_R7EffectBinaryData", 0x10, "R7EffectBinaryData"},
        {"mPasses", 0, "DCArray<R7EffectBinaryDataCg::Pass>"},
        {"mSamplerState", 0, "DCArray<R7EffectBinaryDataCg::SamplerState>"},
        {"mNeededParameters", 0, "BitSet<R7EffectParameterType,59>"}},
       {}},
      {GetTypeDescription<Data>(), "R7EffectBinaryDataHlsl_D3D", nullptr, 0,
       {{"Baseclass_R7EffectBinaryDataCg", 0x10, "R7EffectBinaryDataCg"}}, {}},
      {GetTypeDescription<Cg::Pass>(), "R7EffectBinaryDataCg::Pass", nullptr, 0,
       {{"mVertexProgram", 0, "BinaryBuffer"},
        {"mFragmentProgram", 0, "BinaryBuffer"},
        {"mVertexDecl", 0, "R7VertexDeclaration"},
        {"mVertexParameters", 0, "DCArray<R7EffectBinaryDataCg::ParameterLocation>"},
        {"mVertexStreamIndices", 0, "DCArray<R7EffectBinaryDataCg::VertexStreamIndex>"},
        {"mFragmentParameters", 0, "DCArray<R7EffectBinaryDataCg::ParameterLocation>"},
        {"mFragmentParameterOffsets", 0, "DCArray<R7EffectBinaryDataCg::ParameterOffsets>"},
        {"mStateBlock", 0, "R7RenderStateBlock"},
        {"mStateMask", 0, "R7RenderStateBlock"},
        {"mFragmentOffsets", 0, "DArray<unsignedint>"},
        {"mNeededParameters", 0, "BitSet<R7EffectParameterType,59>"},
        {"mRenderTargetCount", 0, "int32"},
        {"mVertexExtensions", 0, "uint32"},
        {"mFragmentExtensions", 0, "uint32"}},
       {}},
      {GetTypeDescription<Cg::ParameterLocation>(), "R7EffectBinaryDataCg::ParameterLocation", nullptr, 0,
       {{"mParameter", 0, "int16"}, {"mLocation", 0, "int16"}, {"mOffset", 0, "int16"}, {"mSize", 0, "int16"}},
       {}},
      {GetTypeDescription<Cg::VertexStreamIndex>(), "R7EffectBinaryDataCg::VertexStreamIndex", nullptr, 0,
       {{"mVertexStream", 0, "int32"}, {"mResourceIndex", 0, "int32"}}, {}},
      {GetTypeDescription<Cg::ParameterOffsets>(), "R7EffectBinaryDataCg::ParameterOffsets", nullptr, 0,
       {{"mParameter", 0, "int32"}, {"mArrayIndex", 0, "int32"}, {"mOffsetCount", 0, "int32"},
        {"mFirstOffset", 0, "int32"}},
       {}},
      {GetTypeDescription<Cg::SamplerState>(), "R7EffectBinaryDataCg::SamplerState", nullptr, 0,
       {{"mParameter", 0, "int32"}, {"mStateBlock", 0, "R7SamplerStateBlock"},
        {"mStateMask", 0, "R7SamplerStateBlock"}},
       {}},
      {GetTypeDescription<R7VertexDeclaration>(), "R7VertexDeclaration", nullptr, 0,
       {{"mStreamFlags", 0, "uint32"}}, {}},
      {GetTypeDescription<EffectParameterMask>(), "BitSet<R7EffectParameterType,59>", nullptr, 0,
       {{"mWords", 0, "SArray<unsignedint,2>"}}, {}},
  };
  for (const DescriptionRow& row : rows) ExpectDescriptionRow(row);

  // Neither the base nor the Cg kind can be made; the D3D kind casts to itself.
  EXPECT_EQ(GetTypeDescription<R7EffectBinaryData>()->New(), nullptr);
  EXPECT_EQ(GetTypeDescription<Cg>()->New(), nullptr);
  void* made = GetTypeDescription<Data>()->New();
  ASSERT_NE(made, nullptr);
  // CastToConcrete takes both pointers by address and may change them. Starting from the base
  // description, it has to find the object's real class and leave the address as it was.
  void* object = made;
  MetaClassDescription* concrete = nullptr;
  GetTypeDescription<R7EffectBinaryData>()->CastToConcrete(&object, &concrete);
  EXPECT_EQ(concrete, GetTypeDescription<Data>());
  EXPECT_EQ(object, made);
  GetTypeDescription<Data>()->Delete(made);
}

TEST_F(R7EffectBinaryTest, DataStoredFormIsBaseThenPassesSamplersAndMask) {
  Data data;
  data.mPlatform = 2;
  data.mVariance = 0x81;
  data.mNeededParameters.Set(58);
  data.mNeededParameters.Set(1);
  // Only the needed-parameter words follow the base and the two empty arrays.
  Ptr<DataStream> out = WriteBinary(data);
  Data back;
  ASSERT_EQ(ReadBinary(out, back), 1);
  EXPECT_EQ(back.mPlatform, 2);
  EXPECT_EQ(back.mVariance, 0x81u);
  EXPECT_TRUE(back.mNeededParameters.Test(58));
  EXPECT_TRUE(back.mNeededParameters.Test(1));
  // 58 is 32 + 26, so it is bit 26 of the second word. Bit 27 of that word has storage too, but 59
  // is past the end of the set and Test must refuse it.
  EXPECT_EQ(back.mNeededParameters.mWords[1], 1u << 26);
  EXPECT_FALSE(back.mNeededParameters.Test(59));  // outside the set: never true
}

TEST_F(R7EffectBinaryTest, WrittenFileReadsBackAndWritesTheSameBytes) {
  R7EffectManager::SetEffectTableHash(0xC816083Au);
  R7EffectBinary binary(eEffect_SceneSimple, 0x400, 1);
  binary.mStateCrc = 0x12345678;  // replaced by the engine's hash on writing
  // The two variances differ so that each makes its own effect and FindVariant has a real choice;
  // 0x1080 is the second one, so returning the head of the list would not do.
  binary.AddData(MakeData(0x80));
  binary.AddData(MakeData(0x1080));
  const Bytes first = Write(binary);
  // Writing changed the source object as well as the file, so both now carry the manager's hash
  // and not 0x12345678.
  EXPECT_EQ(binary.mStateCrc, 0xC816083Au);

  R7EffectBinary back;
  ASSERT_EQ(ReadBinary(FromBytes(first), back), 1);
  EXPECT_EQ(back.mStateCrc, 0xC816083Au);
  EXPECT_EQ(back.mVersion, 1);
  EXPECT_EQ(back.mEffectType, eEffect_SceneSimple);
  EXPECT_EQ(back.mEffectFeatures, 0x400u);
  EXPECT_EQ(back.mEffectTechnique, 1);
  ASSERT_EQ(back.GetDataList().GetCount(), 2);
  EXPECT_EQ(back.GetEffectList().GetCount(), 2);

  const auto* d = static_cast<const Data*>(back.FindVariant(0x1080));
  ASSERT_NE(d, nullptr);
  // The class is confirmed before the passes are read, since FindVariant's result was cast to Data
  // without a check.
  EXPECT_EQ(d->GetMetaClassDescription(), GetTypeDescription<Data>());
  ASSERT_EQ(d->mPasses.GetSize(), 2);
  const Cg::Pass& p = d->mPasses[0];
  EXPECT_EQ(p.mVertexProgram.GetSize(), 17);
  // The tag is compared 4 bytes in, past the leading bytes of the blob.
  EXPECT_EQ(std::memcmp(static_cast<const char*>(p.mFragmentProgram.GetData()) + 4, "GLSL", 4), 0);
  EXPECT_EQ(p.mVertexDecl.mStreamFlags, 0x403u);
  ASSERT_EQ(p.mVertexParameters.GetSize(), 2);
  EXPECT_EQ(p.mVertexParameters[1].mParameter, 58);
  EXPECT_EQ(p.mVertexStreamIndices[0].mResourceIndex, 7);
  EXPECT_EQ(p.mFragmentParameterOffsets[0].mOffsetCount, 2);
  EXPECT_EQ(p.mStateBlock.GetField(R7RenderStateBlock::eCullMode), 2u);
  R7RenderStateBlock mask = R7RenderStateBlock::Zero();
  mask.SetField(R7RenderStateBlock::eCullMode, 3);
  for (int w = 0; w < 3; ++w) EXPECT_EQ(p.mStateMask.mData[w], mask.mData[w]) << w;
  ASSERT_EQ(p.mFragmentOffsets.GetSize(), 2);
  EXPECT_EQ(p.mFragmentOffsets[1], 0xFFFFFFFFu);
  EXPECT_TRUE(p.mNeededParameters.Test(58));
  EXPECT_EQ(p.mFragmentExtensions, 0x20u);
  EXPECT_EQ(d->mSamplerState[1].mStateBlock.mData, 0x333u);
  // A default pass keeps the default state blocks.
  EXPECT_EQ(d->mPasses[1].mStateBlock.mData[0], R7RenderStateBlock::GetDefault().mData[0]);
  // The size after a load is the sum of the program bytes: two variants of 17 + 15 make 64, and
  // their default passes add nothing.
  EXPECT_EQ(back.GetSize(), 2u * (17u + 15u));

  // Writing the loaded copy again must give identical bytes, which catches a lost or altered
  // member that the checks above do not name.
  EXPECT_EQ(Write(back), first);
}

TEST_F(R7EffectBinaryTest, EffectsMadeFromPcData) {
  R7EffectBinary binary(eEffect_Mesh, 0x415, 0);
  // Three data objects, of which only the first is for the PC. The second shares its variance, so
  // a lookup by variance alone could pick the wrong one; the third has a variance that exists for
  // the other platform only.
  binary.AddData(MakeData(0x4F));
  binary.AddData(MakeData(0x4F, 1));  // the same variance for another platform
  binary.AddData(MakeData(0x40, 1));
  R7EffectBinary back;
  ASSERT_EQ(ReadBinary(FromBytes(Write(binary)), back), 1);
  // Other platforms' data is kept but makes no effect.
  EXPECT_EQ(back.GetDataList().GetCount(), 3);
  EXPECT_EQ(back.GetEffectList().GetCount(), 1);
  EXPECT_EQ(back.FindVariant(0x40), nullptr);
  // Variance 0x4F is in the list twice; the PC object was added first, so the right answer is the
  // head.
  EXPECT_EQ(back.FindVariant(0x4F), back.GetDataList().GetHead());
  EXPECT_EQ(back.FindEffect(0x40), nullptr);

  auto* effect = static_cast<R7HlslEffect_D3D*>(back.FindEffect(0x4F));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->mEffectType, eEffect_Mesh);
  EXPECT_EQ(effect->mEffectFeatures, 0x415u);
  EXPECT_EQ(effect->mVariance, 0x4Fu);
  EXPECT_TRUE(effect->mNeededParameters.Test(58));
  ASSERT_EQ(effect->GetPassCount(), 2);
  R7HlslEffect_D3D::Pass* pass = effect->GetPass(0);
  EXPECT_EQ(pass->mVertexDecl, 0x403u);
  EXPECT_EQ(pass->mVertexConstants[0].mFirst, 4);
  EXPECT_EQ(pass->mVertexConstants[0].mCount, 4);
  EXPECT_EQ(pass->mVertexConstants[58].mFirst, 3);
  EXPECT_EQ(pass->mPixelConstants[14].mFirst, 15);
  // Parameter 0 is mapped for the vertex program only. A count of 0 marks a parameter that the
  // pixel program does not take.
  EXPECT_EQ(pass->mPixelConstants[0].mCount, 0);
  EXPECT_EQ(pass->mpVertexShader, nullptr);  // shaders are made later
  // Sampler entries for 14 and 58 land in the first and last words; the rest are cleared.
  EXPECT_EQ(effect->mSamplerStates[0].mData, 0x222u);
  EXPECT_EQ(effect->mSamplerMasks[0].mData, 0xF0Fu);
  // Sampler words are indexed from parameter 14, so parameter 58 is word 58 - 14 = 44.
  EXPECT_EQ(effect->mSamplerStates[44].mData, 0x333u);
  EXPECT_EQ(effect->mSamplerStates[1].mData, 0u);
}

TEST_F(R7EffectBinaryTest, OutOfRangeIdsAndRegistersFailTheLoad) {
  // Each case spoils a single value of an otherwise loadable variant, so a failure can only come
  // from that value. The lambdas capture nothing and so convert to the plain function pointer in
  // the table.
  const struct {
    const char* what;
    void (*spoil)(Data&);
  } cases[] = {
      {"vertex parameter 59", [](Data& d) { d.mPasses[0].mVertexParameters[0].mParameter = 59; }},
      {"pixel parameter -1", [](Data& d) { d.mPasses[0].mFragmentParameters[0].mParameter = -1; }},
      {"pixel sampler register 16", [](Data& d) { d.mPasses[0].mFragmentParameters[0].mLocation = 16; }},
      {"vertex sampler register 4", [](Data& d) { d.mPasses[0].mVertexParameters[1].mLocation = 4; }},
      {"sampler state 13", [](Data& d) { d.mSamplerState[0].mParameter = 13; }},
      {"sampler state 59", [](Data& d) { d.mSamplerState[1].mParameter = 59; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R7EffectBinary binary(eEffect_Mesh, 0x415, 0);
    Data* data = MakeData(0x4F);
    c.spoil(*data);
    binary.AddData(data);
    R7EffectBinary back;
    // Write expects success even for spoiled data: ranges are checked on loading, not on writing.
    // The load then reports 3 instead of 1 and leaves no effect behind.
    EXPECT_EQ(ReadBinary(FromBytes(Write(binary)), back), 3);
    EXPECT_EQ(back.GetEffectList().GetCount(), 0);
  }
  // The same ids in a map whose program is empty are never used: the load goes on.
  R7EffectBinary binary(eEffect_Mesh, 0x415, 0);
  Data* data = MakeData(0x4F);
  data->mPasses[0].mFragmentProgram.Clear();
  // Register 16 failed the load in the cases above. Here the fragment program has just been
  // cleared, so its map is not looked at and the result is 1.
  data->mPasses[0].mFragmentParameters[0].mLocation = 16;
  binary.AddData(data);
  R7EffectBinary back;
  EXPECT_EQ(ReadBinary(FromBytes(Write(binary)), back), 1);
}

TEST_F(R7EffectBinaryTest, StoredTypeNamesDecideWhatIsMade) {
  R7EffectBinary binary(eEffect_SceneSimple, 0, 0);
  binary.AddData(MakeData(0x80));
  binary.AddData(MakeData(0x1000));
  const Bytes file = Write(binary);
  // The file names the class of each data object by this 64-bit hash, so swapping the hash is
  // enough to make the reader see another class. Both objects in the file are changed.
  const uint64_t d3d = Symbol("R7EffectBinaryDataHlsl_D3D").GetCRC();
  const struct {
    const char* what;
    uint64_t name;
    int32_t result;
    int32_t kept;
  } cases[] = {
      {"a kind nobody registered is skipped", Symbol("R7EffectBinaryDataSomeConsole").GetCRC(), 1, 0},
      {"a registered type that is not effect data", Symbol("Vector3").GetCRC(), 3, 0},
      {"the Cg kind cannot be made", Symbol("R7EffectBinaryDataCg").GetCRC(), 3, 0},
  };
  // An unknown class is no error: its object is passed over and the load succeeds with nothing
  // kept. A known class that cannot serve as effect data fails the load with 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R7EffectBinary back;
    EXPECT_EQ(ReadBinary(FromBytes(ReplaceWord(file, d3d, c.name)), back), c.result);
    EXPECT_EQ(back.GetDataList().GetCount(), c.kept);
    EXPECT_EQ(back.GetEffectList().GetCount(), 0);
  }
}

TEST_F(R7EffectBinaryTest, ForeignEffectTableWarnsAndLoads) {
  R7EffectManager::SetEffectTableHash(0x11111111u);
  R7EffectBinary binary(eEffect_SceneSimple, 0, 0);
  binary.AddData(MakeData(0x80));
  const Bytes file = Write(binary);

  // The file carries 0x11111111. The first round reads it under the same hash and counts no error;
  // the second reads it under another hash and counts one, yet the result is still 1 and the
  // effect is made.
  for (uint32_t current : {0x11111111u, 0xC816083Au}) {
    R7EffectManager::SetEffectTableHash(current);
    R7EffectBinary back;
    // The stream is opened by hand, not through ReadBinary, because the error count has to be read
    // from it afterwards.
    MetaStream reader;
    ASSERT_TRUE(reader.Open(FromBytes(file), MetaStream::eMode_Read, 0));
    EXPECT_EQ(Meta::SerializeObject(&back, GetTypeDescription<R7EffectBinary>(), nullptr, &reader), 1);
    EXPECT_EQ(reader.GetErrorCount(), current == 0x11111111u ? 0 : 1) << std::hex << current;
    // Loading keeps the hash found in the file; only writing replaces it with the current one.
    EXPECT_EQ(back.mStateCrc, 0x11111111u);
    EXPECT_EQ(back.GetEffectList().GetCount(), 1);
    reader.Close();
  }
}

TEST_F(R7EffectBinaryTest, RemoveDataOfTypeAndVideoMemory) {
  R7EffectBinary binary(eEffect_SceneSimple, 0, 0);
  binary.AddData(MakeData(0x80));
  binary.AddData(MakeData(0x1000));
  binary.RemoveDataOfType(GetTypeDescription<Cg>());  // exactly that class: none
  EXPECT_EQ(binary.GetDataList().GetCount(), 2);
  binary.RemoveDataOfType(GetTypeDescription<Data>());
  EXPECT_EQ(binary.GetDataList().GetCount(), 0);

  // The data list is empty by now, so the reported video memory is exactly what AddSize counted.
  binary.AddSize(96);
  uint32_t size = 0;
  EXPECT_EQ(RunOp(binary, eMetaOp_GetVideoMemorySize, &size), 1);
  EXPECT_EQ(size, 96u);
}

// Binaries held by the object cache, across a device reset.
class R7EffectBinaryCacheTest : public R7EffectBinaryTest {
 protected:
  // The registry comes before any binary is made, because the tests count binaries in its list.
  // TearDown undoes these steps in reverse order, with the cache going first while the handle
  // table and the registry still exist.
  void SetUp() override {
    R7EffectBinaryTest::SetUp();
    R7RenderResource::InitRegistry();
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
  }
  void TearDown() override {
    ObjectCacheManager::Get()->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    R7RenderResource::ShutdownRegistry();
    R7EffectBinaryTest::TearDown();
  }
};

// A reset leaves a cached binary with data in place (its effects go and come
// back on demand); one without data is let go and its record made loadable,
// so the next use reads the file again. A binary outside the cache keeps its
// effects: nothing could read it again.
TEST_F(R7EffectBinaryCacheTest, ResetLetsGoOfACachedBinaryWithoutData) {
  MetaClassDescription* type = GetTypeDescription<R7EffectBinary>();
  // Counts are compared with this starting value, so resources that are already alive do not
  // matter.
  const int32_t liveBefore = R7RenderResource::GetListCount(0);
  R7EffectBinary source(eEffect_SceneSimple, 0, 0);
  source.AddData(MakeData(0x80));
  const Bytes file = Write(source);
  auto* empty = new R7EffectBinary(eEffect_SceneSimple, 0, 0);
  auto* full = new R7EffectBinary;
  // Read from a file rather than filled with AddData, so that it holds an effect as well as its
  // data when the reset comes.
  ASSERT_EQ(ReadBinary(FromBytes(file), *full), 1);
  ASSERT_EQ(full->GetEffectList().GetCount(), 1);
  HandleBase emptyRecord = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("empty.r7fxb")), empty, type);
  HandleBase fullRecord = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("full.r7fxb")), full, type);
  ASSERT_EQ(empty->GetCacheEntry(), emptyRecord.GetHandleObjectInfo());
  R7EffectBinary loose;  // in no record
  ASSERT_EQ(ReadBinary(FromBytes(file), loose), 1);
  R7Effect* kept = loose.FindEffect(0x80);
  ASSERT_NE(kept, nullptr);
  // The four are source, empty, full and loose. Effects do not count in this list, or the one held
  // by full would raise the number.
  ASSERT_EQ(R7RenderResource::GetListCount(0), liveBefore + 4);

  R7RenderResource::ReleaseAllDeviceObjects();
  EXPECT_EQ(full->GetEffectList().GetCount(), 0);
  // Looking an effect up does not bring it back; after the reset the lookup finds nothing although
  // the data is still there.
  EXPECT_EQ(full->FindEffect(0x80), nullptr);
  EXPECT_EQ(loose.GetEffectList().GetCount(), 1);
  // The same pointer as before the reset, so the effect was kept and not made anew.
  EXPECT_EQ(loose.FindEffect(0x80), kept);
  EXPECT_GT(loose.GetSize(), 0u);
  // The object is gone but the handle still holds its record, so the checks go through the record
  // and must not touch empty again.
  HandleObjectInfo* info = emptyRecord.GetHandleObjectInfo();
  EXPECT_EQ(info->mpObject, nullptr);
  EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_Loadable));
  EXPECT_FALSE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
  EXPECT_EQ(R7RenderResource::GetListCount(0), liveBefore + 3);  // the empty binary is gone
  EXPECT_EQ(fullRecord.GetHandleObjectInfo()->mpObject, full);
  EXPECT_EQ(full->GetDataList().GetCount(), 1);

  // Detach the binary from its record before destroying it, or the cache would still point at a
  // dead object when TearDown shuts it down. The empty one needs no such step, as the reset has
  // already cleared its record.
  fullRecord.GetHandleObjectInfo()->SetObject(nullptr);
  R7RenderResource::Destroy(full);
}

// Whoever locks a binary still uses it after a reset: a locked binary without
// data stays attached to its record, loaded, without effects. Once the lock
// goes, the next reset lets it go as any other.
TEST_F(R7EffectBinaryCacheTest, ResetKeepsALockedBinaryWithoutData) {
  const int32_t liveBefore = R7RenderResource::GetListCount(0);
  auto* binary = new R7EffectBinary(eEffect_SceneSimple, 0, 0);
  HandleBase record = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("locked.r7fxb")), binary,
                                                           GetTypeDescription<R7EffectBinary>());
  HandleObjectInfo* info = record.GetHandleObjectInfo();
  ASSERT_EQ(binary->GetCacheEntry(), info);
  {
    // The lock lasts until the closing brace, which is what separates the two calls of
    // ReleaseDeviceObjects.
    const HandleLock<R7EffectBinary> lock(record);
    ASSERT_GT(info->GetLockCount(), 0);
    binary->ReleaseDeviceObjects();
    // This has to stop the test on failure, since the lines below use the binary and so does the
    // second release.
    ASSERT_EQ(info->mpObject, binary);  // else the binary is gone
    EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
    EXPECT_EQ(R7RenderResource::GetListCount(0), liveBefore + 1);
    EXPECT_EQ(binary->GetEffectList().GetCount(), 0);
  }
  // With the lock gone the same call destroys the binary, so from here on only the record and the
  // list count may be looked at.
  binary->ReleaseDeviceObjects();
  EXPECT_EQ(info->mpObject, nullptr);
  EXPECT_FALSE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
  EXPECT_EQ(R7RenderResource::GetListCount(0), liveBefore);
}

// The main section of a binary with one D3D data object of one pass.
TEST_F(R7EffectBinaryTest, StoredFormByteByByte) {
  R7EffectManager::SetEffectTableHash(0xC816083Au);
  R7EffectBinary binary(eEffect_SceneSimple_Texture, 0x400, 1);
  auto* data = new Data;
  data->mPlatform = 2;
  data->mVariance = 0x1080;
  Cg::Pass pass;
  pass.mFragmentProgram.SetData(2, "ab");
  pass.mVertexDecl.mStreamFlags = 0x401;
  pass.mFragmentParameters.Add(Location(14, 1, 0));
  // Both blocks are set outright, one all zeros and one all ones, so the expected words do not
  // depend on the default state and the two cannot be mixed up.
  pass.mStateBlock = R7RenderStateBlock::Zero();
  pass.mStateMask = R7RenderStateBlock::AllOnes();
  pass.mFragmentOffsets.Add(7u);
  pass.mNeededParameters.Set(33);
  pass.mRenderTargetCount = 1;
  data->mPasses.Add(pass);
  data->mSamplerState.Add(Cg::SamplerState{20, R7SamplerStateBlock(0x111), R7SamplerStateBlock(0x3)});
  data->mNeededParameters.Set(58);
  binary.AddData(data);

  RecordingMetaStream out;
  ASSERT_EQ(RunOp(binary, eMetaOp_Serialize, &out), 1);
  Expect e;
  e.U32(0xC816083Au).U32(1).U32(4).U32(0x400).U32(1);  // the five members
  e.U32(1);                                             // data count
  Expect pass0;
  // Records and engine containers stand in their own size blocks; numbers do not.
  pass0.U32(8).U32(0);                                  // mVertexProgram: empty
  // A size block counts its own four bytes: 4 for the size, 4 for the count and 2 for the data
  // make 10.
  pass0.U32(10).U32(2).U8('a').U8('b');                 // mFragmentProgram
  pass0.U32(8).U32(0x401);                              // mVertexDecl
  pass0.U32(8).U32(0);                                  // mVertexParameters: block, count
  pass0.U32(8).U32(0);                                  // mVertexStreamIndices
  // 16 is size, count and one record of 8 bytes. The int16 values 14 and 1 share a little-endian
  // word, the first in the low half, giving 0x0001000E.
  pass0.U32(16).U32(1).U32(0x0001000E).U32(0);          // mFragmentParameters: 14, 1, 0, 0 as int16
  pass0.U32(8).U32(0);                                  // mFragmentParameterOffsets
  // Blocks nest: three words of mData with their size make 16, and the enclosing record adds its
  // own size for 20.
  pass0.U32(20).U32(16).U32(0).U32(0).U32(0);           // mStateBlock: its mData
  pass0.U32(20).U32(16).U32(~0u).U32(~0u).U32(~0u);     // mStateMask
  pass0.U32(12).U32(1).U32(7);                          // mFragmentOffsets
  // Parameter 33 is 32 + 1, hence bit 1 of the second word.
  pass0.U32(16).U32(12).U32(0).U32(1u << 1);            // mNeededParameters: mWords (bit 33)
  pass0.U32(1).U32(0).U32(0);                           // target count, extensions
  Expect cg;
  cg.U32(12).U32(2).U32(0x1080);                        // Baseclass_R7EffectBinaryData
  // Size and count add 8 to the pass, whose parts sum to 146 bytes, giving 154. The pass itself
  // has no size block of its own inside the array.
  cg.U32(8 + static_cast<uint32_t>(pass0.b.size())).U32(1);  // mPasses
  cg.b.insert(cg.b.end(), pass0.b.begin(), pass0.b.end());
  // The 20 after the count is the parameter id, not a size. The record is 4 + 8 + 8 = 20 bytes,
  // and with size and count the array takes 28.
  cg.U32(28).U32(1).U32(20).U32(8).U32(0x111).U32(8).U32(0x3);  // mSamplerState
  cg.U32(16).U32(12).U32(0).U32(1u << 26);              // mNeededParameters (bit 58)
  Expect block;
  block.U64(Symbol("R7EffectBinaryDataHlsl_D3D").GetCRC());
  block.U32(4 + static_cast<uint32_t>(cg.b.size()));    // Baseclass_R7EffectBinaryDataCg
  block.b.insert(block.b.end(), cg.b.begin(), cg.b.end());
  // This block encloses the class hash as well as the object: 8 for the hash, 4 + 210 for the base
  // class block and 4 for the size itself make 226.
  e.U32(4 + static_cast<uint32_t>(block.b.size()));
  e.b.insert(e.b.end(), block.b.begin(), block.b.end());
  EXPECT_EQ(out.bytes, e.b);
}

}  // namespace

}  // namespace r7effectbinarytest
