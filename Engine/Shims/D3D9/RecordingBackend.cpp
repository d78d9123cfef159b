// The recording back end: the shared device over CPU bytes alone, and the
// capability profiles it answers adapter queries from.
#include <algorithm>

#include "D3D9/DeviceCore.h"
#include "D3D9/RecordingBackend.h"

namespace D3D9Shim {

namespace {

// Differs from the shared device only in the answer that GetRecording and IsRecording test.
class RecordingDevice final : public DeviceImpl {
 public:
  using DeviceImpl::DeviceImpl;
  bool IsRecordingBackend() const override { return true; }
};

class RecordingDirect3D final : public Direct3DImpl {
 public:
  using Direct3DImpl::Direct3DImpl;
  bool IsRecordingBackend() const override { return true; }

 protected:
  // Gives a recording object recording devices, so that the object and the devices it makes agree
  // on IsRecordingBackend.
  DeviceImpl* NewDevice(HWND window, const D3DPRESENT_PARAMETERS& params) override {
    return new RecordingDevice(this, window, params);
  }
};

// The QUERY flags are not ways to create a resource; they are questions a caller can put to
// CheckDeviceFormat, kept in the same mask as the real usages.
constexpr DWORD kTextureUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_SRGBREAD;
constexpr DWORD kTargetUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_QUERY_FILTER |
                               D3DUSAGE_QUERY_SRGBREAD;

// Both texture types get the same usage, so a capability meant for 2D textures alone must go
// through AddFormat directly, as the vertex-texture ones do.
void AddTextureFormats(RecordingProfile& profile, std::initializer_list<D3DFORMAT> formats, DWORD usage) {
  for (D3DFORMAT format : formats) {
    profile.AddFormat(format, D3DRTYPE_TEXTURE, usage);
    profile.AddFormat(format, D3DRTYPE_CUBETEXTURE, usage);
  }
}

std::vector<D3DDISPLAYMODE> StandardModes() {
  std::vector<D3DDISPLAYMODE> modes;
  // The first entry spells out its type because the nested braces after it have none of their own
  // to deduce from.
  for (const auto& size : {std::pair<uint32_t, uint32_t>{640, 480}, {800, 600}, {1024, 768}, {1280, 720},
                           {1280, 1024}, {1600, 900}, {1920, 1080}}) {
    modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, D3DFMT_X8R8G8B8});
  }
  return modes;
}

// The floor both profiles start from. The structure is zeroed first, so a capability not named
// here reads as absent or zero until a profile sets it.
D3DCAPS9 BaseCaps() {
  D3DCAPS9 caps{};
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.PrimitiveMiscCaps = D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                           D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND;
  caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                           D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  // A copy, not a link: a profile that widens TextureFilterCaps has to copy it again.
  caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
  caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                            D3DPTADDRESSCAPS_INDEPENDENTUV;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.MaxAnisotropy = 1;
  caps.MaxPrimitiveCount = 0xFFFFF;
  caps.MaxVertexIndex = 0xFFFFF;
  caps.MaxStreams = 16;
  caps.MaxStreamStride = 255;
  // Matches the vc[256] register block in the vertex prelude of ShaderSource.cpp; the two have to
  // move together.
  caps.MaxVertexShaderConst = 256;
  caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
  caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
  caps.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N;
  caps.NumSimultaneousRTs = 1;
  return caps;
}

// The lists build on each other through AddFormat's merging: A8R8G8B8 comes first with
// kTextureUsage and then with kTargetUsage, and ends as one texture entry holding both masks,
// while DXT1 keeps the first alone.
void AddCommonFormats(RecordingProfile& profile) {
  AddTextureFormats(profile,
                    {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8,
                     D3DFMT_L8, D3DFMT_A8L8, D3DFMT_L16, D3DFMT_G16R16, D3DFMT_A16B16G16R16, D3DFMT_A2R10G10B10,
                     D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5},
                    kTextureUsage);
  AddTextureFormats(profile, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5}, kTargetUsage);
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5}) {
    profile.AddFormat(format, D3DRTYPE_SURFACE, kTargetUsage);
  }
  for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}) {
    profile.AddFormat(format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL);
  }
}

}  // namespace

RecordingProfile RecordingProfile::ShaderModel3() {
  RecordingProfile profile;
  profile.mCaps = BaseCaps();
  D3DCAPS9& caps = profile.mCaps;
  caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
  // One for each of the outputs oC0 to oC3 that the pixel prelude declares.
  caps.NumSimultaneousRTs = 4;
  caps.PS20Caps.Caps = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS;
  caps.PrimitiveMiscCaps |= D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
  caps.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFLINEAR |
                            D3DPTFILTERCAPS_MAGFANISOTROPIC;
  caps.CubeTextureFilterCaps = caps.TextureFilterCaps;
  caps.TextureAddressCaps |= D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_MIRRORONCE;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 8192;
  caps.MaxAnisotropy = 16;
  // Assigned, not added, so the four types from BaseCaps are repeated.
  caps.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                   D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
  caps.MaxVertexShader30InstructionSlots = caps.MaxPixelShader30InstructionSlots = 32768;
  AddCommonFormats(profile);
  AddTextureFormats(profile, {D3DFMT_ATI1, D3DFMT_ATI2, D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F,
                              D3DFMT_R32F, D3DFMT_G32R32F, D3DFMT_A32B32G32R32F},
                    kTextureUsage);
  // Widens entries made above: A16B16G16R16 already has filtering and sRGB reading from
  // AddCommonFormats and gains rendering, but not the sRGB writing that kTargetUsage would bring.
  AddTextureFormats(profile, {D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_G16R16, D3DFMT_R16F,
                              D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_G32R32F,
                              D3DFMT_A32B32G32R32F},
                    D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_FILTER);
  // 2D textures only: the cube entries of these formats do not get the vertex-texture flag.
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F}) {
    profile.AddFormat(format, D3DRTYPE_TEXTURE, D3DUSAGE_QUERY_VERTEXTEXTURE);
  }
  // D16, D24X8 and D24S8 thereby exist twice, as the surfaces from AddCommonFormats and as
  // textures here; the other three are offered only as textures.
  for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_INTZ, D3DFMT_DF16, D3DFMT_DF24}) {
    profile.AddFormat(format, D3DRTYPE_TEXTURE, D3DUSAGE_DEPTHSTENCIL);
  }
  profile.AddFormat(D3DFMT_NULL, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET);
  profile.mDisplayModes = StandardModes();
  return profile;
}

// BaseCaps as it stands, with the common formats only: no float formats, no depth textures, one
// render target.
RecordingProfile RecordingProfile::ShaderModel2() {
  RecordingProfile profile;
  profile.mCaps = BaseCaps();
  AddCommonFormats(profile);
  profile.mNullMatchesDepth = false;
  profile.mDisplayModes = StandardModes();
  return profile;
}

// Drops the format for every resource type at once; an unlisted format changes nothing.
void RecordingProfile::RemoveFormat(D3DFORMAT format) {
  mFormats.erase(std::remove_if(mFormats.begin(), mFormats.end(),
                                [format](const FormatSupport& entry) { return entry.mFormat == format; }),
                 mFormats.end());
}

// Merges into an existing entry for the same format and type instead of adding a second, so a
// repeated call can widen support but never narrow it.
void RecordingProfile::AddFormat(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage) {
  for (FormatSupport& entry : mFormats) {
    if (entry.mFormat == format && entry.mType == type) {
      entry.mUsage |= usage;
      return;
    }
  }
  mFormats.push_back(FormatSupport{format, type, usage});
}

IDirect3D9* CreateRecordingDirect3D(const RecordingProfile& profile, std::string* error) {
  if (profile.mFailCreateObject) {
    if (error != nullptr) *error = "the recording profile refuses to make a Direct3D object";
    return nullptr;
  }
  return new RecordingDirect3D(profile);
}

}  // namespace D3D9Shim
