// A recording device with the given text effects, the static resources, the
// code-made test font in the object cache and one frame with a game view
// open: what the tests of both text render objects' draws record into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "../device/RenderDeviceTestSupport.h"
#include "TextTestFont.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderSceneFrame.h"
#include "render/scene/RenderView.h"
#include "resources/ResourceAddress.h"
#include "scene/Camera.h"
#include "types/EngineTypeRegistration.h"

namespace texttest {

// An effect the device can make: its type and feature bits.
using TextEffect = std::pair<int32_t, uint32_t>;

// Brackets a test between SetUp, which opens a frame and its game view, and TearDown, which
// submits that frame and then takes down what SetUp built. Tests derive from it, pass their
// effects to the constructor, record draws into mpView and read them back through Insts, Block and
// Order. Objects a derived class makes go in its ReleaseObjects override, which runs after the
// frame is submitted and before the static resources stop.
class TextDrawFixture : public rendertest::DeviceFixture {
 protected:
  // The effects are just stored here; SetUp turns them into binaries once the device exists.
  explicit TextDrawFixture(std::vector<TextEffect> effects) : mEffects(std::move(effects)) {}

  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    ASSERT_TRUE(Create());
    mbOwnJobMemory = rendertest::StartStaticResources();
    RenderDevice::SetWindowSize(800, 450);
    for (const auto& [type, features] : mEffects) AddBinary(type, features);
    FillTestFont(*mpFont);
    mFontRecord = ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol("test.font")), mpFont,
                                                       GetTypeDescription<Font>());
    mFont = Handle<Font>(mFontRecord);
    ASSERT_TRUE(RenderThread::BeginFrame());
    mpFrame = RenderThread::GetCurrentFrame();
    mpView = AddGameView(mpFrame);
    ASSERT_NE(mpView, nullptr);
    ASSERT_NE(mpView->GetCamera(), nullptr);
  }
  // Runs even when an ASSERT in SetUp stopped it early, hence the null checks on the frame and the
  // font record.
  void TearDown() override {
    EndFrame();
    ReleaseObjects();
    mFont.Clear();
    // Detaches the font from its cache record before it is deleted below, so the record is not
    // left pointing at freed memory.
    if (HandleObjectInfo* record = mFontRecord.GetHandleObjectInfo()) record->SetObject(nullptr);
    mFontRecord.Clear();
    R7RenderResource::Delete(mpFont);
    for (auto& [name, handle] : mBinaries) DropBinary(handle);
    rendertest::StopStaticResources(mbOwnJobMemory);
    DeviceFixture::TearDown();
  }
  // Drops what the test made before the static resources go (their buffers
  // take the deferred release).
  virtual void ReleaseObjects() {}
  void EndFrame() {
    // Clearing mpFrame at the end makes a second call harmless, so a test may submit early and
    // TearDown can still call this.
    if (!mpFrame) return;
    RenderContext usage(mpFrame->GetHeap());
    mpFrame->Finalize(usage);
    RenderThread::SubmitFrame();
    mpFrame = nullptr;
  }
  void AddBinary(int32_t type, uint32_t features) {
    auto* binary = new R7EffectBinary(type, features, 0);
    // Two variants per effect, 0 and 0x80, each with a single default-constructed pass.
    for (uint32_t variance : {0x0u, 0x80u}) {
      auto* data = new R7EffectBinaryDataHlsl_D3D;
      data->mPlatform = ePlatform_PC;
      data->mVariance = variance;
      data->mPasses.Add(R7EffectBinaryDataCg::Pass());
      binary->AddData(data);
    }
    Symbol name;
    ASSERT_TRUE(R7EffectManager::GetEffectName(name, type, features, 0));
    mBinaries[name] = ObjectCacheManager::Get()->AddObject(ResourceAddress(name), binary,
                                                           GetTypeDescription<R7EffectBinary>());
  }
  static void DropBinary(HandleBase& handle) {
    auto* binary = static_cast<R7EffectBinary*>(handle.GetHandleObjectPointer());
    // The pointer was fetched first because the record loses it on the next line; the handle must
    // hold a live binary.
    binary->OnDestroy();
    handle.GetHandleObjectInfo()->SetObject(nullptr);
    delete binary;
    handle.Clear();
  }
  // The instances of the view's list 4 in recording order.
  std::vector<RenderInst*> Insts() const {
    std::vector<RenderInst*> out;
    // Inserting at the front reverses the list, whose head is the newest instance: links C, B, A
    // come out as A, B, C.
    for (RenderInst* i = mpView->GetPass(4)->GetInstList().GetHead(); i; i = i->mpNext) out.insert(out.begin(), i);
    return out;
  }
  static const float* Block(const RenderInst* inst, int32_t id) {
    // Null when the instance's chain has no table, so check before reading floats.
    return inst->mChain.mpTable ? inst->mChain.mpTable->GetBlock(id) : nullptr;
  }
  // Bits 24 to 33 of the sort key, a value from 0 to 1023: a key of 0x5000000 gives 5.
  static uint32_t Order(const RenderInst* inst) { return static_cast<uint32_t>((inst->mKey >> 24) & 0x3FF); }

  std::vector<TextEffect> mEffects;
  // What StartStaticResources returned, handed back to StopStaticResources.
  bool mbOwnJobMemory = false;
  std::map<Symbol, HandleBase> mBinaries;
  // Owned by the fixture; the cache record merely points at it until TearDown.
  Font* mpFont = new Font;
  HandleBase mFontRecord;
  Handle<Font> mFont;
  RenderFrame* mpFrame = nullptr;
  RenderView* mpView = nullptr;
};

}  // namespace texttest
