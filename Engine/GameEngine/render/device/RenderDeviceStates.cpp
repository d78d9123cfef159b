// RenderDevice: applying render-state blocks through the cache of the block
// last applied.
#include <cstring>

#include "render/device/RenderDevice.h"
#include "render/device/RenderDeviceState.h"

using RenderDeviceDetail::Get;

namespace {

using B = R7RenderStateBlock;

// SetRenderState takes a DWORD even for float states, so the bits are copied unchanged; a cast
// would turn 1.0f into 1 instead of 0x3F800000.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Engine values are the Direct3D values less one for the enumerated fields.
DWORD Plus1(uint32_t v) { return v + 1; }
// Plus one fits up to the point where the two numberings part: 10 would become 11,
// D3DBLEND_SRCALPHASAT, so it is mapped by hand to D3DBLEND_BLENDFACTOR, which is 14.
DWORD BlendFactor(uint32_t v) { return v == 10 ? D3DBLEND_BLENDFACTOR : v + 1; }
// Direct3D counts point 1, wireframe 2, solid 3, the reverse of the engine's order, so adding one
// would not do. Values above 1 all give points.
DWORD FillMode(uint32_t v) { return v == 0 ? D3DFILL_SOLID : (v == 1 ? D3DFILL_WIREFRAME : D3DFILL_POINT); }
DWORD Raw(uint32_t v) { return v; }

// Ties a field of the block to its device state and to the conversion its value needs on the way.
struct Mapping {
  int32_t mField;
  D3DRENDERSTATETYPE mState;
  DWORD (*mpConvert)(uint32_t);
};

// The order in which changed states reach the device; cull mode, fill mode
// with depth bias, slope-scaled bias and depth bounds are handled apart.
constexpr Mapping kBlending[] = {
    {B::eAlphaBlendEnable, D3DRS_ALPHABLENDENABLE, Raw}, {B::eBlendOp, D3DRS_BLENDOP, Plus1},
    {B::eSrcBlend, D3DRS_SRCBLEND, BlendFactor},          {B::eDestBlend, D3DRS_DESTBLEND, BlendFactor},
    {B::eSeparateAlphaBlendEnable, D3DRS_SEPARATEALPHABLENDENABLE, Raw},
    {B::eBlendOpAlpha, D3DRS_BLENDOPALPHA, Plus1},        {B::eSrcBlendAlpha, D3DRS_SRCBLENDALPHA, BlendFactor},
    {B::eDestBlendAlpha, D3DRS_DESTBLENDALPHA, BlendFactor}, {B::eZEnable, D3DRS_ZENABLE, Raw},
    {B::eZFunc, D3DRS_ZFUNC, Plus1},                      {B::eZWriteEnable, D3DRS_ZWRITEENABLE, Raw},
    {B::eColorWriteEnable, D3DRS_COLORWRITEENABLE, Raw},
};
constexpr Mapping kTestsAndStencil[] = {
    {B::eAlphaTestEnable, D3DRS_ALPHATESTENABLE, Raw}, {B::eAlphaFunc, D3DRS_ALPHAFUNC, Plus1},
    {B::eAlphaRef, D3DRS_ALPHAREF, Raw},                {B::eStencilEnable, D3DRS_STENCILENABLE, Raw},
    {B::eStencilFail, D3DRS_STENCILFAIL, Plus1},        {B::eStencilZFail, D3DRS_STENCILZFAIL, Plus1},
    {B::eStencilPass, D3DRS_STENCILPASS, Plus1},        {B::eStencilFunc, D3DRS_STENCILFUNC, Plus1},
    {B::eStencilRef, D3DRS_STENCILREF, Raw},            {B::eStencilMask, D3DRS_STENCILMASK, Raw},
    {B::eStencilWriteMask, D3DRS_STENCILWRITEMASK, Raw},
};

}  // namespace

// Sends the device just the states whose fields differ from the last block applied, then remembers
// the whole block. A render state of these tables set on the device directly would leave the cache
// stale, and a later block with the old value would be skipped.
void RenderDevice::ApplyRenderStateBlock(const R7RenderStateBlock& block) {
  RenderDeviceDetail::State& s = Get();
  IDirect3DDevice9* device = s.mpDevice;
  if (!device) return;
  B& cache = s.mStateCache;
  // All ones marks a cache that knows nothing. Every field then counts as changed, even one whose
  // value happens to equal the cached ones.
  const bool all = cache == B::AllOnes();
  if (!all && cache == block) return;
  auto changed = [&](int32_t field) { return all || block.GetField(field) != cache.GetField(field); };
  for (const Mapping& m : kBlending)
    if (changed(m.mField)) device->SetRenderState(m.mState, m.mpConvert(block.GetField(m.mField)));
  // Mode and flip share one device state, so a change in either sends it again. The flip swaps 1
  // and 2 and leaves 0, no culling, alone: mode 1 with flip becomes 2 and is sent as 3,
  // D3DCULL_CCW.
  if (changed(B::eCullMode) || changed(B::eCullFlip)) {
    uint32_t cull = block.GetField(B::eCullMode);
    if (block.GetField(B::eCullFlip) && cull != 0) cull = cull == 1 ? 2 : 1;
    device->SetRenderState(D3DRS_CULLMODE, cull + 1);
  }
  for (const Mapping& m : kTestsAndStencil)
    if (changed(m.mField)) device->SetRenderState(m.mState, m.mpConvert(block.GetField(m.mField)));
  if (changed(B::eSlopeScaleDepthBias))
    device->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(block.GetField(B::eSlopeScaleDepthBias) ? 1.0f : 0.0f));
  // The depth bias depends on both fields, so both states are sent when either changes. A fill
  // mode other than solid takes the larger bias of -0.001 whatever eSmallDepthBias says.
  if (changed(B::eFillMode) || changed(B::eSmallDepthBias)) {
    const uint32_t fill = block.GetField(B::eFillMode);
    device->SetRenderState(D3DRS_FILLMODE, FillMode(fill));
    const float bias = fill != 0 ? -0.001f : (block.GetField(B::eSmallDepthBias) ? -1e-6f : 0.0f);
    device->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(bias));
  }
  // Direct3D 9 has no depth-bounds state of its own; the NVDB code written to the adaptive
  // tessellation state switches the test on, and 0 switches it off.
  if (HasCapability(eCap_DepthBounds) && changed(B::eDepthBounds))
    device->SetRenderState(D3DRS_ADAPTIVETESS_X, block.GetField(B::eDepthBounds) ? static_cast<DWORD>(D3DFMT_NVDB) : 0);
  cache = block;
}

void RenderDevice::ResetStateCache() { Get().mStateCache = R7RenderStateBlock::AllOnes(); }
