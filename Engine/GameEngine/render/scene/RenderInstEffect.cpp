// RenderInstEffect: the steps of drawing instances through an effect.
#include "render/scene/RenderInstEffect.h"

#include "render/device/R7Effect.h"
#include "render/device/R7VertexArray.h"
#include "render/device/RenderDevice.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/RenderInst.h"

namespace {

// Every effect the engine makes is the Direct3D one.
R7HlslEffect_D3D* Hlsl(R7Effect* effect) { return static_cast<R7HlslEffect_D3D*>(effect); }

// The pass being drawn (one thread draws, so one current pass).
R7HlslEffect_D3D::Pass* gpCurrentPass = nullptr;

// Primitive types 1..6 are Direct3D's; anything else draws nothing.
D3DPRIMITIVETYPE PrimitiveType(uint8_t type) {
  return type >= 1 && type <= 6 ? static_cast<D3DPRIMITIVETYPE>(type) : static_cast<D3DPRIMITIVETYPE>(0);
}

}  // namespace

int32_t RenderInstEffect::GetPassCount(R7Effect* effect) { return effect ? Hlsl(effect)->GetPassCount() : 0; }

// Provisional: replaced by R7HlslEffect_D3D::BeginPass.
void RenderInstEffect::BeginPass(R7Effect* effect, int32_t pass) {
  R7HlslEffect_D3D::Pass* p = Hlsl(effect)->GetPass(pass);
  if (!p) return;
  gpCurrentPass = p;
  if (IDirect3DDevice9* device = RenderDevice::GetDevice()) {
    device->SetVertexShader(p->mpVertexShader);
    device->SetPixelShader(p->mpPixelShader);
  }
}

// Provisional: clears the effects' binding cache once it exists.
void RenderInstEffect::ClearBindingCache(RenderDrawContext& /*context*/) {}

// Provisional: replaced by R7HlslEffect_D3D::Draw (parameter upload and
// vertex binding come with it).
void RenderInstEffect::Draw(R7Effect* /*effect*/, const RenderInst& inst, RenderDrawContext& /*context*/) {
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  if (!device || !gpCurrentPass) return;
  RenderDevice::ApplyRenderStateBlock(
      R7RenderStateBlock::Merge(inst.mRenderState, gpCurrentPass->mStateBlock, gpCurrentPass->mStateMask));
  const bool indexed = inst.mpVertexArray && inst.mpVertexArray->mpIndexBuffer;
  for (const RenderDrawRange* r = inst.mpDrawRanges; r; r = r->mpNext) {
    const D3DPRIMITIVETYPE type = PrimitiveType(r->mPrimitiveType);
    if (type == 0) continue;
    if (indexed)
      device->DrawIndexedPrimitive(type, 0, inst.mMinVertexIndex, inst.mMaxVertexIndex - inst.mMinVertexIndex + 1,
                                   r->mStart, r->mPrimitiveCount);
    else
      device->DrawPrimitive(type, r->mStart, r->mPrimitiveCount);
  }
}

// Provisional: replaced by R7HlslEffect_D3D::EndPass.
void RenderInstEffect::EndPass(R7Effect* /*effect*/) { gpCurrentPass = nullptr; }

// Provisional: replaced by R7HlslEffect_D3D::End.
void RenderInstEffect::End(R7Effect* /*effect*/) {
  if (IDirect3DDevice9* device = RenderDevice::GetDevice()) {
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
  }
}
