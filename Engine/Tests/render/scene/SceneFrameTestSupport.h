// Helpers shared by the scene-frame tests and the frame benchmark: a render
// object that draws one instance into every pass of every view it is
// offered, and a text dump of a recorded frame.
//
// The dump has one line per view ("view <name> kind <k>") and, indented
// below it, one line per entry of its pass list: a pass as
// "pass <name> k<kind> [<colour ids>|<depth id>] clear <C|D|S|->", with
// "window" in place of the ids for window-sized passes, "draws <n>" when it
// holds instances and "for <view>" when it belongs to another view; a nested
// view as "sub view <name> kind <k>", its own entries indented further.
//
// Header only (no test framework): the benchmarks include it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "core/LinearHeap.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7EffectManager.h"
#include "resources/ResourceAddress.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectInterface.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"

namespace scenerendertest {

// Draws one instance into each pass of each view it is offered: the pass of
// every kind the view has, in kind order. With an effect and a vertex array
// the instances are drawn when the frame runs; without, they are only
// recorded.
class PassInstanceObject : public RenderObjectBase_PerView {
 public:
  explicit PassInstanceObject(Scene* scene, R7Effect* effect = nullptr, R7VertexArray* vertices = nullptr,
                              uint64_t key = 0)
      : RenderObjectBase_PerView(scene, 0, 0), mpEffect(effect), mpVertices(vertices), mKey(key) {}

  void RenderView(::RenderView* view) override {
    if (!view) return;
    ++mViewsDrawn;
    for (int32_t kind = 0; kind < eRenderPass_KindCount; ++kind) {
      RenderPass* pass = view->GetPass(kind);
      RenderInst* inst = pass ? pass->NewInst() : nullptr;
      if (!inst) continue;
      inst->mKey = mKey;
      inst->mpEffect = mpEffect;
      inst->mpVertexArray = mpVertices;
      inst->AddDrawRange(view->GetHeap(), 4 /* triangle list */, 0, 1, 1);
      ++mInstances;
    }
  }

  int32_t mViewsDrawn = 0;   // over the object's life
  int32_t mInstances = 0;

 private:
  R7Effect* mpEffect;
  R7VertexArray* mpVertices;
  uint64_t mKey;
};

// Small effect binaries of one quality level, registered in the object cache under
// the names the effect manager looks for, and taken out again by Release.
// Every pass of an effect reads the post inputs named by `inputs` (bit k:
// Sampler_sPostInput k): what the post chains depend on.
class EffectBinaries {
 public:
  EffectBinaries() = default;
  EffectBinaries(const EffectBinaries&) = delete;
  EffectBinaries& operator=(const EffectBinaries&) = delete;
  ~EffectBinaries() { Release(); }

  void Add(int32_t type, int32_t passes, uint32_t inputs, uint32_t features = 0,
           const std::vector<uint32_t>& variances = {0}, int32_t quality = 0) {
    auto* binary = new R7EffectBinary(type, features, quality);
    for (uint32_t variance : variances) {
      auto* data = new R7EffectBinaryDataHlsl_D3D;
      data->mPlatform = ePlatform_PC;
      data->mVariance = variance;
      const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(0xFFFF0300, "void main() { oC0 = vec4(1.0); }");
      for (int32_t p = 0; p < passes; ++p) {
        R7EffectBinaryDataCg::Pass pass;
        pass.mFragmentProgram.SetData(static_cast<int32_t>(blob.size()), blob.data());
        for (int32_t k = 0; k < 8; ++k) {
          if (!(inputs & (1u << k))) continue;
          R7EffectBinaryDataCg::ParameterLocation location;
          location.mParameter = static_cast<int16_t>(Sampler_sPostInput0 + k);
          location.mLocation = static_cast<int16_t>(k);
          location.mSize = 1;
          pass.mFragmentParameters.Add(location);
          pass.mNeededParameters.Set(Sampler_sPostInput0 + k);
          data->mNeededParameters.Set(Sampler_sPostInput0 + k);
        }
        data->mPasses.Add(pass);
      }
      binary->AddData(data);
    }
    String name;
    R7EffectManager::BuildEffectFileName(name, type, features, quality);
    mHandles.push_back(ObjectCacheManager::Get()->AddObject(ResourceAddress(Symbol(name.c_str())), binary,
                                                           GetTypeDescription<R7EffectBinary>()));
  }

  // Destroys the binaries and empties their cache records.
  void Release() {
    for (HandleBase& handle : mHandles) {
      auto* binary = static_cast<R7EffectBinary*>(handle.GetHandleObjectPointer());
      HandleObjectInfo* record = handle.GetHandleObjectInfo();
      if (binary) binary->OnDestroy();
      if (record) record->SetObject(nullptr);
      delete binary;
      handle.Clear();
    }
    mHandles.clear();
  }

 private:
  std::vector<HandleBase> mHandles;
};

using Lines = std::vector<std::string>;

inline std::string TargetIds(const RenderTargetIDSet& t) {
  std::string s = "[";
  for (int32_t i = 0; i < 4; ++i)
    s += (i ? "," : "") + (t.mColor[i].mId < 0 ? std::string("-") : std::to_string(t.mColor[i].mId));
  return s + "|" + (t.mDepth < 0 ? std::string("-") : std::to_string(t.mDepth)) + "]";
}

inline std::string PassLine(const RenderPass* pass, const RenderView* holder) {
  const RenderPassParams& p = pass->GetParams();
  std::string line = std::string("pass ") + pass->GetName() + " k" + std::to_string(p.mKind);
  line += p.mbToBackBuffer ? std::string(" window") : " " + TargetIds(p.mTargets);
  std::string clear;
  if (p.mbClearColor) clear += "C";
  if (p.mbClearDepth) clear += "D";
  if (p.mbClearStencil) clear += "S";
  line += " clear " + (clear.empty() ? std::string("-") : clear);
  if (pass->GetInstCount() > 0) line += " draws " + std::to_string(pass->GetInstCount());
  if (pass->GetOwner() != holder) line += std::string(" for ") + pass->GetOwner()->GetName();
  return line;
}

inline void DumpView(const RenderView* view, const std::string& indent, Lines& out, const char* label = "view") {
  out.push_back(indent + label + " " + view->GetName() + " kind " + std::to_string(view->GetParams().mViewKind));
  for (RenderViewEntry* e = view->GetFirstEntry(); e; e = e->mpNextEntry) {
    if (e->mEntryKind == RenderViewEntry::eKind_SubView)
      DumpView(static_cast<RenderSubViewEntry*>(e)->mpView, indent + "  ", out, "sub view");
    else
      out.push_back(indent + "  " + PassLine(static_cast<RenderPass*>(e), view));
  }
}

// Every view of the frame's list in draw order.
inline Lines DumpFrame(const RenderFrame* frame) {
  Lines out;
  for (const RenderView* v = frame ? frame->GetFirstView() : nullptr; v; v = v->GetNext()) DumpView(v, "", out);
  return out;
}

}  // namespace scenerendertest
