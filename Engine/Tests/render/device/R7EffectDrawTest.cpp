// Effect passes on a recording device: which constants, textures, sampler
// states, render states and vertex streams a draw sends, what the caches keep
// from being sent again, and how uploads stay within what they were given.
// Also the effect system's start-up and shutdown, and a loaded binary's hold
// on its cache record.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/EffectBindingCache.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexArrayEffectData_D3D.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/RenderInst.h"
#include "render/scene/FrameTargetTable.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/ConsoleCapture.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;
using Pass = R7HlslEffect_D3D::Pass;

constexpr const char* kBlackTextureName = "kvcache:static_black_texture.d3dtx";

// The pass every test draws with: the object block in vertex registers
// 20..22, the material block in pixel registers 4..12, the diffuse map on
// pixel sampler 2 and the particle position map on vertex sampler 1.
EffectParameterMask PassMask() {
  EffectParameterMask mask;
  mask.Set(BufferObject);
  mask.Set(BufferMaterial);
  mask.Set(Sampler_sDiffuseMap);
  mask.Set(Sampler_sParticlePositionMap);
  return mask;
}

std::unique_ptr<R7HlslEffect_D3D> MakeEffect(int32_t passes = 1) {
  auto effect = std::make_unique<R7HlslEffect_D3D>(eEffect_SceneSimple, 0, 0, PassMask());
  for (int32_t i = 0; i < passes; ++i) {
    Pass* pass = effect->AppendPass();
    pass->mVertexConstants[BufferObject] = {20, 3};
    pass->mPixelConstants[BufferMaterial] = {4, 9};
    pass->mPixelConstants[Sampler_sDiffuseMap] = {2, 1};
    pass->mVertexConstants[Sampler_sParticlePositionMap] = {1, 1};
    pass->mNeededParameters = PassMask();
    pass->mVertexDecl = 0x1;
  }
  return effect;
}

std::vector<float> Ramp(int32_t count, float start) {
  std::vector<float> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[static_cast<size_t>(i)] = start + static_cast<float>(i);
  return values;
}

// A parameter buffer of `floats` floats holding start, start + 1, ...
R7EffectParameterBuffer* MakeBuffer(int32_t floats, float start) {
  auto* buffer = new R7EffectParameterBuffer;
  EXPECT_TRUE(buffer->Allocate(floats, 0));
  const std::vector<float> values = Ramp(buffer->GetCapacity(), start);
  EXPECT_TRUE(buffer->Write(0, static_cast<uint32_t>(values.size() * sizeof(float)), values.data()));
  return buffer;
}

std::string Obj(IUnknown* object) {
  return object ? "#" + std::to_string(Recorder()->ObjectNumber(object)) : std::string("null");
}

std::vector<float> VertexRegisters(uint32_t first, uint32_t count) {
  std::vector<float> out(count * 4);
  Recorder()->GetVertexConstants(first, count, out.data());
  return out;
}

std::vector<float> PixelRegisters(uint32_t first, uint32_t count) {
  std::vector<float> out(count * 4);
  Recorder()->GetPixelConstants(first, count, out.data());
  return out;
}

class R7EffectDrawTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    ASSERT_TRUE(Create());
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    mpBlack = new R7Texture;
    ASSERT_TRUE(mpBlack->CreateSolidColor(Color(0, 0, 0, 1)));
    mBlackRecord = ObjectCacheManager::Get()->AddObject(ResourceAddress(kBlackTextureName), mpBlack,
                                                        GetTypeDescription<R7Texture>());
    BuildEffectParameterCatalogue();
    EffectDeviceState::Get().Reset();
    mContext.mpBindingCache = &mCache;
    TakeLog();
  }
  void TearDown() override {
    for (R7RenderResource* resource : mResources) delete resource;
    EffectDeviceState::Get().Reset();
    mBlackRecord.Clear();
    ObjectCacheManager::Get()->Shutdown();
    // The cache hands its textures to the deferred release; no frame follows
    // here to delete them, so the release runs now.
    R7RenderResource::DeleteQueued(~uint64_t{0});
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    BuildEffectParameterCatalogue();  // no cache now: the defaults forget the texture
    DeviceFixture::TearDown();
  }

  template <class T>
  T* Keep(T* resource) {
    mResources.push_back(resource);
    return resource;
  }
  R7Texture* MakeTexture(uint32_t samplerWord) {
    auto* texture = Keep(new R7Texture);
    EXPECT_TRUE(texture->CreateSolidColor(Color(1, 1, 1, 1)));
    texture->mSamplerState = R7SamplerStateBlock(samplerWord);
    return texture;
  }
  EffectParameterTable& NewTable(std::initializer_list<int32_t> ids) {
    EffectParameterMask mask;
    for (int32_t id : ids) mask.Set(id);
    mTables.push_back(std::make_unique<EffectParameterTable>());
    EXPECT_TRUE(mTables.back()->Init(mask));
    return *mTables.back();
  }
  // One instance with the tables (newest first) through the current pass.
  void Draw(R7HlslEffect_D3D& effect, std::vector<EffectParameterTable*> tables,
            R7VertexArray* array = nullptr, RenderDrawRange* ranges = nullptr,
            const R7RenderStateBlock& state = R7RenderStateBlock()) {
    RenderInst inst;
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) EXPECT_TRUE(inst.mChain.Push(&mHeap, *it));
    inst.mRenderState = state;
    inst.mpVertexArray = array;
    inst.mpDrawRanges = ranges;
    inst.mMinVertexIndex = 10;
    inst.mMaxVertexIndex = 20;
    effect.Draw(inst, mContext);
  }
  void Begin(R7HlslEffect_D3D& effect, int32_t pass = 0) {
    effect.BeginPass(pass);
    mCache.ClearBindings();
  }

  R7Texture* mpBlack = nullptr;
  HandleBase mBlackRecord;
  EffectBindingCache mCache;
  RenderDrawContext mContext;
  LinearHeap mHeap;
  FrameTargetTable mTargets;
  std::vector<std::unique_ptr<EffectParameterTable>> mTables;
  std::vector<R7RenderResource*> mResources;
};

TEST_F(R7EffectDrawTest, BufferBindingsUploadOncePerBufferAndOffset) {
  struct Case {
    const char* mName;
    bool mSameBuffer;
    int32_t mSecondOffset;
    size_t mUploads;
  };
  const Case cases[] = {
      {"same buffer, same offset", true, 0, 1},
      {"same buffer, another offset", true, 12, 2},
      {"another buffer, same offset", false, 0, 2},
  };
  R7EffectParameterBuffer* a = Keep(MakeBuffer(64, 0.0f));
  R7EffectParameterBuffer* b = Keep(MakeBuffer(64, 100.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    auto effect = MakeEffect();
    EffectParameterTable& first = NewTable({BufferObject});
    first.SetBuffer(BufferObject, a, 0);
    EffectParameterTable& second = NewTable({BufferObject});
    second.SetBuffer(BufferObject, c.mSameBuffer ? a : b, c.mSecondOffset);
    Begin(*effect);
    TakeLog();
    Draw(*effect, {&first});
    Draw(*effect, {&second});
    EXPECT_EQ(Calls(TakeLog(), "SetVertexShaderConstantF(20, 3)").size(), c.mUploads);
    const float* source = (c.mSameBuffer ? a : b)->GetStorage() + c.mSecondOffset;
    EXPECT_EQ(VertexRegisters(20, 3), std::vector<float>(source, source + 12));
    effect->EndPass();
    effect->End();
  }
  EXPECT_EQ(mCache.mCounters[BufferObject].mRequested, 6u);
  EXPECT_EQ(mCache.mCounters[BufferObject].mChanged, 5u);
}

// The pass reads 3 object registers; what is sent never goes past what the
// table's entry holds: a block's floats (a partial last register padded with
// zeros) or a buffer's storage from the offset.
TEST_F(R7EffectDrawTest, ConstantUploadsStayWithinWhatTheyWereGiven) {
  struct Case {
    const char* mName;
    bool mBuffer;            // else a block
    int32_t mFloats;         // block length, or buffer size
    int32_t mOffset;         // buffer only
    std::vector<std::string> mCalls;
  };
  const Case cases[] = {
      {"block of 32 floats", false, 32, 0, {"SetVertexShaderConstantF(20, 3)"}},
      {"block of 8 floats", false, 8, 0, {"SetVertexShaderConstantF(20, 2)"}},
      {"block of 6 floats", false, 6, 0, {"SetVertexShaderConstantF(20, 1)", "SetVertexShaderConstantF(21, 1)"}},
      {"buffer of 64 floats", true, 64, 0, {"SetVertexShaderConstantF(20, 3)"}},
      {"buffer of 16 floats at 8", true, 16, 8, {"SetVertexShaderConstantF(20, 2)"}},
      {"buffer of 16 floats at 16", true, 16, 16, {}},
      {"buffer with a negative offset", true, 16, -4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    auto effect = MakeEffect();
    std::vector<float> block = Ramp(c.mFloats, 1.0f);
    EffectParameterTable& table = NewTable({BufferObject});
    if (c.mBuffer) {
      table.SetBuffer(BufferObject, Keep(MakeBuffer(c.mFloats, 1.0f)), c.mOffset);
    } else {
      table.SetBlock(BufferObject, block.data(), c.mFloats);
    }
    Begin(*effect);
    TakeLog();
    Draw(*effect, {&table});
    EXPECT_EQ(Calls(TakeLog(), "SetVertexShaderConstantF"), c.mCalls);
    if (!c.mBuffer && c.mFloats == 6) {  // the last register: the block's last two floats, then zeros
      EXPECT_EQ(VertexRegisters(21, 1), (std::vector<float>{5.0f, 6.0f, 0.0f, 0.0f}));
    }
    effect->End();
  }
}

TEST_F(R7EffectDrawTest, ASecondIdenticalDrawSendsOnlyTheDraw) {
  R7VertexBuffer positions;
  positions.SetComponent(0, 0, 3, eVTypeFloat);
  ASSERT_TRUE(positions.Create(3, 12, eResourceUsage_Static, nullptr));
  IDirect3DVertexBuffer9* vertices = positions.GetDeviceBuffer();
  R7VertexArray array;
  array.ClearStreams(&positions);
  RenderDrawRange range;
  range.mPrimitiveType = 4;
  range.mPrimitiveCount = 1;

  auto effect = MakeEffect();
  std::vector<float> material = Ramp(36, 0.5f);
  EffectParameterTable& table = NewTable({BufferObject, BufferMaterial, Sampler_sDiffuseMap});
  table.SetBuffer(BufferObject, Keep(MakeBuffer(64, 0.0f)), 4);
  table.SetBlock(BufferMaterial, material.data(), 36);
  table.SetTexture(Sampler_sDiffuseMap, MakeTexture(R7SamplerStateBlock::kDefault));
  Begin(*effect);
  Draw(*effect, {&table}, &array, &range);
  const std::vector<std::string> first = TakeLog();
  EXPECT_EQ(Calls(first, "SetVertexShaderConstantF").size(), 1u);
  EXPECT_EQ(Calls(first, "SetPixelShaderConstantF(4, 9)").size(), 1u);
  EXPECT_EQ(Calls(first, "SetTexture").size(), 2u);
  EXPECT_EQ(Calls(first, "SetStreamSource(0, " + Obj(vertices) + ", 0, 12)").size(), 1u);
  Draw(*effect, {&table}, &array, &range);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"DrawPrimitive(4, 0, 1)"}));
  effect->End();
}

TEST_F(R7EffectDrawTest, DefaultsFillWhatTheChainLacks) {
  const EffectParameterIdInfo& material = GetEffectParameterIdInfo(BufferMaterial);
  ASSERT_EQ(GetEffectParameterIdInfo(Sampler_sDiffuseMap).mpDefault, mpBlack);
  auto effect = MakeEffect();
  EffectParameterTable& unrelated = NewTable({BufferScene});
  Begin(*effect);
  TakeLog();
  Draw(*effect, {&unrelated});
  const std::vector<std::string> log = TakeLog();
  const auto* block = static_cast<const float*>(material.mpDefault);
  EXPECT_EQ(PixelRegisters(4, 9), std::vector<float>(block, block + 36));
  const std::string black = Obj(mpBlack->GetDeviceTexture());
  EXPECT_EQ(Calls(log, "SetTexture"),
            (std::vector<std::string>{"SetTexture(2, " + black + ")", "SetTexture(258, " + black + ")"}));
  // The same defaults again cost nothing.
  Draw(*effect, {});
  EXPECT_TRUE(TakeLog().empty());
  effect->End();
}

TEST_F(R7EffectDrawTest, TheNewestTableThatHoldsAValueWins) {
  R7EffectParameterBuffer* older = Keep(MakeBuffer(16, 100.0f));
  R7EffectParameterBuffer* newer = Keep(MakeBuffer(16, 200.0f));
  struct Case {
    const char* mName;
    R7EffectParameterBuffer* mNewest;  // null: the newest table binds no buffer
    float mFirstValue;
  };
  const Case cases[] = {{"newest binds a buffer", newer, 200.0f}, {"newest binds none", nullptr, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    auto effect = MakeEffect();
    EffectParameterTable& oldTable = NewTable({BufferObject});
    oldTable.SetBuffer(BufferObject, older, 0);
    EffectParameterTable& newTable = NewTable({BufferObject});
    newTable.SetBuffer(BufferObject, c.mNewest, 0);
    Begin(*effect);
    Draw(*effect, {&newTable, &oldTable});
    EXPECT_EQ(VertexRegisters(20, 1)[0], c.mFirstValue);
    effect->End();
  }
}

// A first bind sends every sampler state, even the fields that are 0 (clamp,
// no filtering), because the device's own state is not known; a vertex
// sampler register k is stage 16 + k, device sampler 257 + k; End unbinds
// what the effect bound and makes the stages unknown again.
TEST_F(R7EffectDrawTest, SamplerStagesFromUnknownToBoundAndBack) {
  auto effect = MakeEffect();
  for (R7SamplerStateBlock& mask : effect->mSamplerMasks) mask = R7SamplerStateBlock(0);
  R7Texture* texture = MakeTexture(0);  // clamp, clamp, no filtering, border 0
  const std::string t = Obj(texture->GetDeviceTexture());
  EffectParameterTable& table = NewTable({Sampler_sDiffuseMap, Sampler_sParticlePositionMap});
  table.SetTexture(Sampler_sDiffuseMap, texture);
  table.SetTexture(Sampler_sParticlePositionMap, texture);
  Begin(*effect);
  TakeLog();
  Draw(*effect, {&table});
  // Ids in ascending order: the diffuse map (pixel sampler 2), then the
  // particle position map (vertex sampler 1: device sampler 258).
  std::vector<std::string> expected;
  for (const char* sampler : {"2", "258"}) {
    expected.push_back(std::string("SetTexture(") + sampler + ", " + t + ")");
    for (const char* state : {"11, 0", "1, 3", "2, 3", "4, 0", "6, 1", "7, 1", "5, 1"}) {
      expected.push_back(std::string("SetSamplerState(") + sampler + ", " + state + ")");
    }
  }
  std::vector<std::string> log = TakeLog();
  std::vector<std::string> samplerCalls;
  for (const std::string& line : log)
    if (line.rfind("SetTexture", 0) == 0 || line.rfind("SetSamplerState", 0) == 0) samplerCalls.push_back(line);
  EXPECT_EQ(samplerCalls, expected);
  EXPECT_EQ(effect->GetBoundStages(), (1u << 2) | (1u << 17));

  effect->EndPass();
  effect->End();
  log = TakeLog();
  EXPECT_EQ(Calls(log, "SetTexture"), (std::vector<std::string>{"SetTexture(2, null)", "SetTexture(258, null)"}));
  EffectDeviceState& state = EffectDeviceState::Get();
  EXPECT_EQ(state.mStageSamplerWords[2], EffectDeviceState::kUnknownSamplerWord);
  EXPECT_EQ(state.mStageSamplerWords[17], EffectDeviceState::kUnknownSamplerWord);
  EXPECT_EQ(state.mpStageTextures[17], nullptr);
}

// The texture's own sampler word, overridden in the bits of the effect's mask.
TEST_F(R7EffectDrawTest, EffectSamplerStateOverridesTheTextureInItsMask) {
  struct Case {
    const char* mName;
    uint32_t mTextureWord;
    uint32_t mEffectWord;
    uint32_t mEffectMask;
    DWORD mAddressU;
  };
  const Case cases[] = {
      {"texture clamp, mask 0", 0x110, 0x111, 0x000, D3DTADDRESS_CLAMP},
      {"texture clamp, effect wrap in U", 0x110, 0x001, 0x00F, D3DTADDRESS_WRAP},
      {"texture wrap, effect clamp in U", 0x111, 0x000, 0x00F, D3DTADDRESS_CLAMP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    auto effect = MakeEffect();
    effect->mSamplerStates[Sampler_sDiffuseMap - eEffectParameter_FirstSampler] = R7SamplerStateBlock(c.mEffectWord);
    effect->mSamplerMasks[Sampler_sDiffuseMap - eEffectParameter_FirstSampler] = R7SamplerStateBlock(c.mEffectMask);
    EffectParameterTable& table = NewTable({Sampler_sDiffuseMap});
    table.SetTexture(Sampler_sDiffuseMap, MakeTexture(c.mTextureWord));
    Begin(*effect);
    TakeLog();
    Draw(*effect, {&table});
    EXPECT_EQ(Calls(TakeLog(), "SetSamplerState(2, 1,"),
              (std::vector<std::string>{"SetSamplerState(2, 1, " + std::to_string(c.mAddressU) + ")"}));
    effect->End();
  }
}

TEST_F(R7EffectDrawTest, ANewTextureOnABoundStageSendsOnlyTheChangedFields) {
  auto effect = MakeEffect();
  for (R7SamplerStateBlock& mask : effect->mSamplerMasks) mask = R7SamplerStateBlock(0);
  R7Texture* wrap = MakeTexture(0x111);
  R7Texture* clampU = MakeTexture(0x110);
  EffectParameterTable& first = NewTable({Sampler_sDiffuseMap});
  first.SetTexture(Sampler_sDiffuseMap, wrap);
  EffectParameterTable& second = NewTable({Sampler_sDiffuseMap});
  second.SetTexture(Sampler_sDiffuseMap, clampU);
  Begin(*effect);
  Draw(*effect, {&first});
  TakeLog();
  Draw(*effect, {&second});
  EXPECT_EQ(Calls(TakeLog(), "SetSamplerState(2,"),
            (std::vector<std::string>{"SetSamplerState(2, 11, 0)", "SetSamplerState(2, 1, 3)"}));
  effect->End();
}

// A texture bound before it has a device texture leaves its stage empty; once
// the device texture exists, the next bind of the same texture sends it.
TEST_F(R7EffectDrawTest, ATextureBoundBeforeItsDeviceTextureIsSentOnceItHasOne) {
  auto* texture = Keep(new R7Texture);
  EffectParameterTable& table = NewTable({Sampler_sDiffuseMap});
  table.SetTexture(Sampler_sDiffuseMap, texture);
  for (bool made : {false, true}) {
    SCOPED_TRACE(made);
    if (made) {
      ASSERT_TRUE(texture->CreateSolidColor(Color(1, 0, 0, 1)));
    }
    auto effect = MakeEffect();
    Begin(*effect);
    TakeLog();
    Draw(*effect, {&table});
    EXPECT_EQ(Calls(TakeLog(), "SetTexture(2,"),
              (std::vector<std::string>{"SetTexture(2, " + Obj(texture->GetDeviceTexture()) + ")"}));
    effect->End();
  }
}

// Clearing the context's bindings at a pass start makes the first instance
// send its constants again, even when the previous pass left the same ones.
TEST_F(R7EffectDrawTest, EachPassStartsWithClearedBindings) {
  auto effect = MakeEffect(2);
  EffectParameterTable& table = NewTable({BufferObject});
  table.SetBuffer(BufferObject, Keep(MakeBuffer(64, 0.0f)), 0);
  for (int32_t pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    Begin(*effect, pass);
    TakeLog();
    Draw(*effect, {&table});
    Draw(*effect, {&table});
    EXPECT_EQ(Calls(TakeLog(), "SetVertexShaderConstantF(20, 3)").size(), 1u);
    effect->EndPass();
  }
  effect->End();
}

TEST_F(R7EffectDrawTest, BeginningAPassBeyondTheEffectsPassesDoesNothing) {
  auto effect = MakeEffect(1);
  effect->BeginPass(1);
  EXPECT_EQ(effect->GetCurrentPass(), nullptr);
  Draw(*effect, {});
  EXPECT_TRUE(TakeLog().empty());
  effect->BeginPass(0);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetVertexShader(null)", "SetPixelShader(null)"}));
}

TEST_F(R7EffectDrawTest, RenderTargetIdsResolveThroughTheContext) {
  // The frame's target table: id 7 is a custom target with a readable surface.
  R7Texture* target = MakeTexture(R7SamplerStateBlock::kDefault);
  RenderContext usage(&mHeap);
  ASSERT_TRUE(mTargets.Build(&mHeap, usage));
  FrameTargetEntry* entry = mTargets.GetEntry(7);
  ASSERT_NE(entry, nullptr);
  entry->mpPrevious = target;
  mContext.mpTargetTable = &mTargets;
  struct Case {
    int32_t mId;
    R7Texture* mBound;
  };
  const Case cases[] = {{7, target}, {8, mpBlack}};  // an unresolvable id falls back to the default
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mId);
    auto effect = MakeEffect();
    EffectParameterTable& table = NewTable({Sampler_sDiffuseMap});
    table.SetRenderTarget(Sampler_sDiffuseMap, c.mId);
    Begin(*effect);
    Draw(*effect, {&table});
    EXPECT_EQ(Recorder()->GetTexture(2), c.mBound->GetDeviceTexture());
    effect->End();
  }
}

TEST_F(R7EffectDrawTest, RenderStateIsTheInstancesMergedWithThePass) {
  auto effect = MakeEffect();
  Pass* pass = effect->GetPass(0);
  pass->mStateBlock.SetField(R7RenderStateBlock::eCullMode, 0);          // the pass draws both sides
  pass->mStateMask = R7RenderStateBlock::FieldMask(R7RenderStateBlock::eCullMode);
  R7RenderStateBlock instance;
  instance.SetField(R7RenderStateBlock::eCullMode, 2);
  instance.SetField(R7RenderStateBlock::eZWriteEnable, 0);
  Begin(*effect);
  Draw(*effect, {}, nullptr, nullptr, instance);
  DWORD cull = 0;
  DWORD zwrite = 1;
  RenderDevice::GetDevice()->GetRenderState(D3DRS_CULLMODE, &cull);
  RenderDevice::GetDevice()->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(zwrite, 0u);
  effect->End();
}

// Streams, frequencies and indices once per vertex array and slot mask;
// indexed draws of an instanced array set the instance count first; End
// clears every stream the effect set.
TEST_F(R7EffectDrawTest, VertexArraysBindOnceAndDrawTheirRanges) {
  // Instanced: the corners (positions) are the main buffer repeated per
  // instance, the texture coordinates advance once per instance.
  R7VertexBuffer corners, instances;
  corners.SetComponent(0, 0, 3, eVTypeFloat);
  ASSERT_TRUE(corners.Create(4, 12, eResourceUsage_Static, nullptr));
  instances.SetComponent(1, 0, 2, eVTypeFloat);
  ASSERT_TRUE(instances.Create(3, 8, eResourceUsage_Static, nullptr));
  R7IndexBuffer indices;
  ASSERT_TRUE(indices.Create(6, R7IndexBuffer::kFormat16, eResourceUsage_Static, nullptr));
  R7VertexArray array;
  array.SetMainVertexBuffer(&corners);
  array.ClearStreams(&instances);
  array.SetIndexBuffer(&indices);
  RenderDrawRange older;
  older.mStart = 0;
  older.mPrimitiveCount = 4;
  older.mInstanceCount = 2;
  older.mPrimitiveType = 4;
  RenderDrawRange newer;
  newer.mStart = 70000;  // beyond 16 bits
  newer.mPrimitiveCount = 1;
  newer.mInstanceCount = 3;
  newer.mPrimitiveType = 5;
  newer.mpNext = &older;

  auto effect = MakeEffect();
  effect->GetPass(0)->mVertexDecl = 0x3;
  Begin(*effect);
  TakeLog();
  Draw(*effect, {}, &array, &newer);  // defaults first, then the streams
  std::vector<std::string> log = TakeLog();
  EXPECT_EQ(Calls(log, "CreateVertexDeclaration"),
            (std::vector<std::string>{"CreateVertexDeclaration({0 0 2 0 0 0} {1 0 1 0 5 0})"}));
  const R7VertexArrayEffectData* data = array.FindEffectData(R7VertexArrayEffectData_D3D::ClassKey(), 0x3);
  ASSERT_NE(data, nullptr);
  const auto* d3d = static_cast<const R7VertexArrayEffectData_D3D*>(data);
  const auto firstStream = std::find_if(log.begin(), log.end(),
                                        [](const std::string& l) { return l.rfind("SetVertexDeclaration", 0) == 0; });
  ASSERT_NE(firstStream, log.end());
  const std::vector<std::string> expected = {
      "SetVertexDeclaration(" + Obj(d3d->mpDeclaration) + ")",
      "SetStreamSource(0, " + Obj(corners.GetDeviceBuffer()) + ", 0, 12)",
      "SetStreamSourceFreq(0, 1073741825)",
      "SetStreamSource(1, " + Obj(instances.GetDeviceBuffer()) + ", 0, 8)",
      "SetStreamSourceFreq(1, 2147483649)",
      "SetIndices(" + Obj(indices.GetDeviceBuffer()) + ")",
      "SetStreamSourceFreq(0, 1073741827)",
      "DrawIndexedPrimitive(5, 0, 10, 11, 70000, 1)",
      "SetStreamSourceFreq(0, 1073741826)",
      "DrawIndexedPrimitive(4, 0, 10, 11, 0, 4)",
  };
  EXPECT_EQ(std::vector<std::string>(firstStream, log.end()), expected);
  Draw(*effect, {}, &array, &older);
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetStreamSourceFreq(0, 1073741826)",
                                                 "DrawIndexedPrimitive(4, 0, 10, 11, 0, 4)"}));
  EXPECT_EQ(effect->GetStreamCount(), 2);

  effect->EndPass();
  effect->End();
  log = TakeLog();
  EXPECT_EQ(Calls(log, "SetStreamSource("),
            (std::vector<std::string>{"SetStreamSource(0, null, 0, 0)", "SetStreamSource(1, null, 0, 0)"}));
  EXPECT_EQ(Calls(log, "SetIndices"), (std::vector<std::string>{"SetIndices(null)"}));
  EXPECT_EQ(effect->GetStreamCount(), 0);
  EXPECT_EQ(EffectDeviceState::Get().mpLastVertexArray, nullptr);

  // The next effect group binds the array again from the data already made.
  Begin(*effect);
  Draw(*effect, {}, &array, &older);
  log = TakeLog();
  EXPECT_TRUE(Calls(log, "CreateVertexDeclaration").empty());
  EXPECT_EQ(Calls(log, "SetVertexDeclaration"),
            (std::vector<std::string>{"SetVertexDeclaration(" + Obj(d3d->mpDeclaration) + ")"}));
  effect->End();

  // Without an index buffer: plain draws from the range's start vertex.
  R7VertexArray plain;
  plain.ClearStreams(&corners);
  effect->GetPass(0)->mVertexDecl = 0x1;
  Begin(*effect);
  Draw(*effect, {}, &plain, &older);
  EXPECT_EQ(Calls(TakeLog(), "Draw"), (std::vector<std::string>{"DrawPrimitive(4, 0, 4)"}));
  effect->End();
}

// With a render thread: the main thread fills a frame's parameter buffer and
// tables, the render thread draws them once the frame is submitted.
class R7EffectThreadedDrawTest : public DeviceFixture {};

TEST_F(R7EffectThreadedDrawTest, TheRenderThreadDrawsWhatTheMainThreadFilled) {
  ASSERT_TRUE(Create(true));
  BuildEffectParameterCatalogue();
  auto* buffer = new R7EffectParameterBuffer;
  ASSERT_TRUE(buffer->Allocate(64, 0));
  auto effect = MakeEffect(2);
  struct Work {
    R7HlslEffect_D3D* mpEffect;
    std::vector<std::unique_ptr<EffectParameterTable>> mTables;
    std::vector<std::string> mLog;
    float mConstants[12];
  } work{effect.get(), {}, {}, {}};
  for (int32_t i = 0; i < 2; ++i) {
    auto table = std::make_unique<EffectParameterTable>();
    ASSERT_TRUE(table->InitSingle(BufferObject));
    table->SetBuffer(BufferObject, buffer, 16 * i);
    work.mTables.push_back(std::move(table));
  }
  ASSERT_TRUE(RenderThread::BeginFrame());
  const std::vector<float> values = Ramp(32, 1.0f);
  for (int32_t i = 0; i < 2; ++i) {
    void* staging = work.mTables[static_cast<size_t>(i)]->FindBuffer(RenderThread::GetFrameUpdateList(), BufferObject,
                                                                     16 * sizeof(float));
    ASSERT_NE(staging, nullptr);
    std::memcpy(staging, values.data() + 16 * i, 16 * sizeof(float));
  }
  RenderThread::SubmitFrame();
  RenderThread::RunOnRenderThread(
      [](void* argument) {
        auto* w = static_cast<Work*>(argument);
        EffectBindingCache cache;
        RenderDrawContext context;
        context.mpBindingCache = &cache;
        Recorder()->ClearLog();
        for (int32_t pass = 0; pass < w->mpEffect->GetPassCount(); ++pass) {
          w->mpEffect->BeginPass(pass);
          cache.ClearBindings();
          for (const auto& table : w->mTables) {
            RenderInst inst;
            inst.mChain.mpTable = table.get();
            w->mpEffect->Draw(inst, context);
          }
          w->mpEffect->EndPass();
        }
        w->mpEffect->End();
        w->mLog = Recorder()->TakeLog();
        Recorder()->GetVertexConstants(20, 3, w->mConstants);
      },
      &work);
  EXPECT_EQ(Calls(work.mLog, "SetVertexShaderConstantF(20, 3)").size(), 4u);  // two instances, two passes
  EXPECT_EQ(std::vector<float>(work.mConstants, work.mConstants + 12), Ramp(12, 17.0f));  // the second instance's
  EXPECT_EQ(Recorder()->WrongThreadCalls(), 0u);
  RenderThread::WaitForIdle();
  R7RenderResource::Destroy(buffer);
  RenderThread::Flush();
}

// --- Releases while frames are in flight ----------------------------------------------------------

// A game flushes its cache while frames built before the flush still draw
// with what it frees: frames record draws of an effect binary without
// stamping it, so the release must wait for every frame built before it. The
// frame reads the binary on the render thread through a callback that names
// no resource (as a recorded draw names none); AddressSanitizer reports a
// read of freed memory if the binary is deleted too early.
class ReleaseInFlightTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    ASSERT_TRUE(Create(true));
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
  }
  void TearDown() override {
    ObjectCacheManager::Get()->Shutdown();
    RenderThread::Flush();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    DeviceFixture::TearDown();
  }
  struct Use {
    R7EffectBinary* mpBinary = nullptr;
    std::atomic<int32_t> mReads{0};
    std::atomic<int32_t> mType{-1};
  };
  // Queues, in the frame being filled, a read of the binary when it draws.
  // Update-list callbacks run for a named resource: they name a carrier
  // that outlives the test, not the binary.
  void QueueRead(Use& use) {
    auto* function = new RenderFrameUpdateList::PlainFunction([](void* argument, R7RenderResource*) {
      auto* u = static_cast<Use*>(argument);
      u->mType = u->mpBinary->mEffectType;
      ++u->mReads;
      return true;
    });
    ASSERT_NE(RenderThread::GetFrameUpdateList()->QueueCallback(&mCarrier, function, &use, true), nullptr);
  }
  Counters mCarrierCounters;
  TestResource mCarrier{&mCarrierCounters};
};

TEST_F(ReleaseInFlightTest, AFlushedResourceLivesUntilEveryFrameBuiltBeforeTheFlushHasDrawn) {
  struct Case {
    const char* mName;
    bool mQueued;  // the using frame waits in the queue; else it is being filled
  } cases[] = {{"a queued frame", true}, {"the frame being filled", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    Use use;
    use.mpBinary = new R7EffectBinary(eEffect_SceneSimple, 0, 0);
    HandleBase handle = ObjectCacheManager::Get()->AddObject(ResourceAddress("kvcache:flushed.r7fxb"), use.mpBinary,
                                                             GetTypeDescription<R7EffectBinary>());
    ASSERT_TRUE(handle.IsLoaded());
    std::atomic<bool> open{false};
    std::thread opener;
    ASSERT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Deferred), 0);
    if (c.mQueued) {
      // The first frame holds the render thread until the flush has released
      // the binary; the second, queued behind it, reads the binary.
      auto* gate = new RenderFrameUpdateList::PlainFunction([](void* argument, R7RenderResource*) {
        while (!static_cast<std::atomic<bool>*>(argument)->load()) std::this_thread::yield();
        return true;
      });
      ASSERT_NE(RenderThread::GetFrameUpdateList()->QueueCallback(&mCarrier, gate, &open, true), nullptr);
      RenderThread::SubmitFrame();
      QueueRead(use);
      RenderThread::SubmitFrame();
      opener = std::thread([&open] {
        while (R7RenderResource::GetListCount(R7RenderResource::eList_Deferred) == 0) std::this_thread::yield();
        open = true;
      });
    } else {
      ASSERT_TRUE(RenderThread::BeginFrame());
      QueueRead(use);
    }
    ObjectCacheManager::Get()->FlushAll();
    EXPECT_FALSE(handle.IsLoaded());
    if (opener.joinable()) opener.join();
    if (!c.mQueued) RenderThread::SubmitFrame();
    RenderThread::Flush();
    EXPECT_EQ(use.mReads.load(), 1);
    EXPECT_EQ(use.mType.load(), eEffect_SceneSimple);
    // Once those frames have drawn, the release is done.
    RenderThread::Flush();
    EXPECT_EQ(R7RenderResource::GetListCount(R7RenderResource::eList_Deferred), 0);
  }
}

// A binary without the asked variance gives no effect: the caller draws
// nothing, and nothing is said about it.
TEST_F(R7EffectDrawTest, AMissingVarianceDrawsNothingSilently) {
  ConsoleCapture console;
  R7EffectBinary binary(eEffect_SceneSimple, 0x400, 0);
  TakeLog();
  EXPECT_EQ(binary.GetEffect(0x80), nullptr);
  EXPECT_TRUE(console.Lines().empty());
  EXPECT_TRUE(TakeLog().empty());
}

// --- Start-up, shutdown and the cache record --------------------------------------------------------

class EffectSystemTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
  }
  void TearDown() override {
    RenderDevice::ShutdownEffects();
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
};

TEST_F(EffectSystemTest, InitEffectsStartsTheManagerOnceWithTheDevicesQuality) {
  struct Case {
    const char* mName;
    bool mShaderModel3;
    int32_t mQuality;
  };
  const Case cases[] = {{"shader model 3", true, 0}, {"shader model 2", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    gProfile = c.mShaderModel3 ? D3D9Shim::RecordingProfile::ShaderModel3()
                               : D3D9Shim::RecordingProfile::ShaderModel2();
    ASSERT_TRUE(Create());
    ASSERT_TRUE(RenderDevice::InitEffects());
    R7EffectManagerImpl* manager = R7EffectManager::GetManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(R7EffectManager::GetEffectTableHash(), 0xC816083Au);
    EXPECT_EQ(R7EffectManager::GetCurrentQuality(), c.mQuality);
    EXPECT_EQ(RenderDevice::GetQualityLevel(), c.mQuality);
    EXPECT_EQ(GetEffectParameterIdInfo(BufferMaterial).mSize, 36);  // the catalogue is built
    EXPECT_TRUE(RenderDevice::InitEffects());
    EXPECT_EQ(R7EffectManager::GetManager(), manager);
    EXPECT_EQ(R7EffectManager::FindEffect(eEffect_Mesh, 0, 0, 0), nullptr);
    RenderDevice::ShutdownEffects();
    EXPECT_EQ(R7EffectManager::GetManager(), nullptr);
    RenderDevice::Shutdown();
    RenderThread::Stop();
    R7EffectManager::ResetState();
  }
}

TEST_F(EffectSystemTest, ACachedBinaryHoldsItsRecordUntilDestroyed) {
  ResourceLogicalLocation::CreateMaster();
  HandleTable::CreateHandleTable();
  ObjectCacheManager::Create();
  struct Case {
    const char* mName;
    uint32_t mBytes;
    uint16_t mSizeKB;
  };
  const Case cases[] = {{"with device memory", 5000, 1}, {"without", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    auto* binary = new R7EffectBinary(eEffect_SceneSimple, 0, 0);
    binary->AddSize(c.mBytes);
    const std::string name = std::string("kvcache:") + c.mName + ".r7fxb";
    HandleBase handle = ObjectCacheManager::Get()->AddObject(ResourceAddress(name.c_str()), binary,
                                                             GetTypeDescription<R7EffectBinary>());
    HandleObjectInfo* record = handle.GetHandleObjectInfo();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(binary->GetCacheEntry(), record);
    EXPECT_EQ(record->mSizeKB, c.mSizeKB);
    const int32_t held = record->GetHandleCount();
    binary->OnDestroy();
    EXPECT_EQ(binary->GetCacheEntry(), nullptr);
    EXPECT_EQ(record->GetHandleCount(), held - 1);
    record->SetObject(nullptr);
    delete binary;
  }
  ObjectCacheManager::Get()->Shutdown();
  HandleTable::DestroyHandleTable();
  ResourceLogicalLocation::ShutdownAll();
}

}  // namespace
