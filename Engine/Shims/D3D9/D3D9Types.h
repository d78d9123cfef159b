// D3D9Types: the plain values of the engine's Direct3D-9-shaped device
// interface: result codes, formats, pools, usages, render and sampler states,
// flags and the small records passed to and from the device.
//
// Numbers are the platform's own, so that values the engine keeps in tables
// and files (state blocks, vertex declarations, format tables) mean the same
// on every back end. Only what the render device layer uses is declared.
#pragma once

#include <cstdint>

// Windows-style base types the device calls take.
typedef int32_t HRESULT;
typedef uint32_t DWORD;
// Zero stands for no window: CreateDirect3D9 then makes a headless object.
typedef uintptr_t HWND;  // the game window's native handle (an SDL window id here)

// By platform convention right and bottom lie just outside the area, so {0, 0, 4, 2} covers 4 by 2
// pixels and a width is right - left with no + 1.
struct RECT {
  int32_t left, top, right, bottom;
};
struct POINT {
  int32_t x, y;
};

// Tests the sign, not equality with D3D_OK: S_FALSE (1) also counts as success, so `hr == D3D_OK`
// is the stricter check.
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
// Works because the error codes below have bit 31 set, which makes them negative as a signed
// HRESULT.
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// ---- Result codes ----------------------------------------------------------
inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// The literal does not fit a signed 32-bit int, so it is written unsigned and cast with its bits
// kept: 0x80004005 becomes -2147467259. Dropping the signed type would break SUCCEEDED and FAILED.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = static_cast<HRESULT>(0x88760818u);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
inline constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);
inline constexpr HRESULT D3DERR_MOREDATA = static_cast<HRESULT>(0x88760867u);
// On the platform a lost device cannot be reset yet; the caller keeps polling TestCooperativeLevel
// until it answers D3DERR_DEVICENOTRESET, and then calls Reset.
inline constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
inline constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
inline constexpr HRESULT D3DERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);

inline constexpr uint32_t D3D_SDK_VERSION = 32;
inline constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// The first character lands in the lowest byte, so on a little-endian machine the code reads in
// order in memory: 'D','X','T','1' gives 0x31545844.
inline constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  // Going through uint8_t first matters where char is signed: a character above 0x7F would
  // otherwise sign-extend and set the bits of its neighbours. Widening before the shift keeps the
  // fourth character out of the sign bit of an int.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// ---- Formats ----------------------------------------------------------------
enum D3DFORMAT : uint32_t {
  // The fixed 32-bit underlying type lets small platform numbers and four-character codes share
  // one enum, so a table indexed by format number would not work for the latter.
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  // Names list channels from the highest bits down. This one is 0xAARRGGBB as a 32-bit value,
  // hence bytes B, G, R, A in little-endian memory, while D3DFMT_A8B8G8R8 gives R, G, B, A.
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A2B10G10R10 = 31,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_G16R16 = 34,
  D3DFMT_A2R10G10B10 = 35,
  D3DFMT_A16B16G16R16 = 36,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  D3DFMT_L16 = 81,
  D3DFMT_D32F_LOCKABLE = 82,
  D3DFMT_D24FS8 = 83,
  // Index buffers take their element size from the same enum: 2 bytes per index here, 4 for
  // D3DFMT_INDEX32.
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_R16F = 111,
  D3DFMT_G16R16F = 112,
  D3DFMT_A16B16G16R16F = 113,
  D3DFMT_R32F = 114,
  D3DFMT_G32R32F = 115,
  D3DFMT_A32B32G32R32F = 116,
  // Block compressed: 4 by 4 texels take 8 bytes here and 16 in DXT2 to DXT5. A 256-texel row is
  // 64 blocks, so a tightly packed DXT1 row of blocks is 512 bytes.
  D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  // Stored exactly like DXT3, but the colours are premultiplied by alpha; DXT4 relates to DXT5 in
  // the same way.
  D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
  // Four-character formats that adapters offer beside the core list.
  D3DFMT_ATI1 = MakeFourCC('A', 'T', 'I', '1'),
  D3DFMT_ATI2 = MakeFourCC('A', 'T', 'I', '2'),
  // Sampling gives the plain depth value, unlike D16 and D24X8 textures, which compare; the
  // shader's sampler type has to match.
  D3DFMT_INTZ = MakeFourCC('I', 'N', 'T', 'Z'),
  D3DFMT_DF16 = MakeFourCC('D', 'F', '1', '6'),
  D3DFMT_DF24 = MakeFourCC('D', 'F', '2', '4'),
  D3DFMT_RAWZ = MakeFourCC('R', 'A', 'W', 'Z'),
  // A colour target without real storage, for passes that need only depth while target 0 may not
  // be null.
  D3DFMT_NULL = MakeFourCC('N', 'U', 'L', 'L'),
  D3DFMT_NVDB = MakeFourCC('N', 'V', 'D', 'B'),
  D3DFMT_RESZ = MakeFourCC('R', 'E', 'S', 'Z'),
};

enum D3DRESOURCETYPE : uint32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DPOOL : uint32_t {
  // Default-pool resources stand in the way of a Reset on the platform and have to be released
  // first; managed and system-memory ones survive it.
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
};

enum D3DDEVTYPE : uint32_t {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
  D3DDEVTYPE_SW = 3,
  D3DDEVTYPE_NULLREF = 4,
};

enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

// Positive faces are even and negative ones odd, in the same order as OpenGL's cube face targets,
// so a face number can serve as an offset from the positive X target.
enum D3DCUBEMAP_FACES : uint32_t {
  D3DCUBEMAP_FACE_POSITIVE_X = 0,
  D3DCUBEMAP_FACE_NEGATIVE_X = 1,
  D3DCUBEMAP_FACE_POSITIVE_Y = 2,
  D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
  D3DCUBEMAP_FACE_POSITIVE_Z = 4,
  D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// ---- Usage, lock, clear, creation and presentation flags --------------------
inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
inline constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x400;
// The QUERY bits are questions for CheckDeviceFormat, combined with real usages: render target
// plus sRGB write is 0x40001. They are not creation usages.
inline constexpr DWORD D3DUSAGE_QUERY_SRGBREAD = 0x10000;
inline constexpr DWORD D3DUSAGE_QUERY_FILTER = 0x20000;
inline constexpr DWORD D3DUSAGE_QUERY_SRGBWRITE = 0x40000;
inline constexpr DWORD D3DUSAGE_QUERY_VERTEXTEXTURE = 0x100000;

inline constexpr DWORD D3DLOCK_READONLY = 0x10;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
// A promise by the caller not to touch data that earlier draws may still read, so the lock need
// not wait.
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
// Gives up the old contents, so everything needed afterwards has to be written again.
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;

inline constexpr DWORD D3DCLEAR_TARGET = 0x1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
inline constexpr DWORD D3DCLEAR_STENCIL = 0x4;

inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
inline constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
// The software, hardware and mixed vertex processing flags exclude one another: device creation
// takes exactly one of them.
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
inline constexpr DWORD D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr DWORD D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr DWORD D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// SetStreamSourceFreq settings: stream 0 of an instanced draw carries
// INDEXEDDATA | instance count; per-instance streams INSTANCEDATA | 1.
inline constexpr DWORD D3DSTREAMSOURCE_INDEXEDDATA = 0x40000000u;
// The flags sit in the top two bits and the count below them. For 10 instances, stream 0 gets
// 0x4000000A and a per-instance stream 0x80000001.
inline constexpr DWORD D3DSTREAMSOURCE_INSTANCEDATA = 0x80000000u;

// ---- Render states ----------------------------------------------------------
enum D3DRENDERSTATETYPE : uint32_t {
  // The numbers are sparse, so a table indexed by them has unused slots.
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  // Write mask of target 0. Targets 1 to 3 use 190 to 192, not 169 to 171, so a loop over targets
  // cannot add the index to this number; 171 is D3DRS_BLENDOP.
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_BLENDOP = 171,
  D3DRS_SCISSORTESTENABLE = 174,
  // A float state: pass the bits, not a converted integer, so 1.0f goes in as 0x3F800000.
  // D3DRS_DEPTHBIAS works the same way.
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_ANTIALIASEDLINEENABLE = 176,
  D3DRS_ADAPTIVETESS_X = 180,
  D3DRS_ADAPTIVETESS_Y = 181,
  D3DRS_ADAPTIVETESS_Z = 182,
  D3DRS_ADAPTIVETESS_W = 183,
  D3DRS_ENABLEADAPTIVETESSELLATION = 184,
  D3DRS_TWOSIDEDSTENCILMODE = 185,
  D3DRS_COLORWRITEENABLE1 = 190,
  D3DRS_COLORWRITEENABLE2 = 191,
  D3DRS_COLORWRITEENABLE3 = 192,
  D3DRS_BLENDFACTOR = 193,
  D3DRS_SRGBWRITEENABLE = 194,
  D3DRS_DEPTHBIAS = 195,
  // While this is off, alpha blends with the colour factors and operation, and the three states
  // that follow have no effect.
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  // The largest state number. Adding a higher one means raising kD3DRenderStateCount too, or
  // tables of that size are indexed past their end.
  D3DRS_BLENDOPALPHA = 209,
};
// One past the largest render-state number: the size of a render-state table.
inline constexpr uint32_t kD3DRenderStateCount = 210;

// Value minus 1 is a bit set: 1 passes less, 2 equal, 4 greater. LESSEQUAL is 4, and 4 - 1 = 3 =
// less + equal. OpenGL's comparison constants run in the same order from 0x200.
enum D3DCMPFUNC : uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};
// Names the winding that is thrown away, not the one that counts as front.
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DFILLMODE : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DBLENDOP : uint32_t {
  D3DBLENDOP_ADD = 1,
  // Source minus destination; REVSUBTRACT is destination minus source.
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};
enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  // Takes its factor from the colour in D3DRS_BLENDFACTOR. The numbers jump from 11 to 14 here, so
  // the enum cannot index a dense table directly.
  D3DBLEND_BLENDFACTOR = 14,
  D3DBLEND_INVBLENDFACTOR = 15,
};
enum D3DSTENCILOP : uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  // The SAT forms stop at the limits, while INCR and DECR wrap: with 8 stencil bits, 255 stays 255
  // under INCRSAT and becomes 0 under INCR.
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8,
};
enum D3DZBUFFERTYPE : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };

// ---- Sampler states ---------------------------------------------------------
enum D3DSAMPLERSTATETYPE : uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  // A float passed as its bits, like the depth bias render states.
  D3DSAMP_MIPMAPLODBIAS = 8,
  // Level 0 is the largest image, so a higher number here means less detail.
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11,
};
// Largest state number (11) plus one; slot 0 of such a table stays unused.
inline constexpr uint32_t kD3DSamplerStateCount = 12;

enum D3DTEXTUREADDRESS : uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
};
enum D3DTEXTUREFILTERTYPE : uint32_t {
  // Meant for the mip filter, where it turns mipmapping off and samples a single level.
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

// Sampler numbers: 0-15 the pixel-shader samplers, 257-260 the vertex-shader samplers.
inline constexpr DWORD D3DVERTEXTEXTURESAMPLER0 = 257;
// Vertex samplers do not follow on from pixel sampler 15; subtract 257 to get their slot, so this
// one is slot 1.
inline constexpr DWORD D3DVERTEXTEXTURESAMPLER1 = 258;
inline constexpr DWORD D3DVERTEXTEXTURESAMPLER2 = 259;
inline constexpr DWORD D3DVERTEXTEXTURESAMPLER3 = 260;
inline constexpr uint32_t kD3DPixelSamplerCount = 16;
inline constexpr uint32_t kD3DVertexSamplerCount = 4;

// ---- Drawing and vertex declarations -----------------------------------------
enum D3DPRIMITIVETYPE : uint32_t {
  // Draw calls take primitives, not vertices: 10 triangles need 30 vertices as a list, but 12 as a
  // strip or fan.
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DDECLTYPE : uint8_t {
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  // Packed like D3DCOLOR, so the bytes lie as B, G, R, A in little-endian memory, yet the shader
  // receives red first, scaled to 0 to 1.
  D3DDECLTYPE_D3DCOLOR = 4,
  // Reaches the shader as whole values 0 to 255, as bone indices need; UBYTE4N divides by 255
  // instead.
  D3DDECLTYPE_UBYTE4 = 5,
  D3DDECLTYPE_SHORT2 = 6,
  D3DDECLTYPE_SHORT4 = 7,
  D3DDECLTYPE_UBYTE4N = 8,
  D3DDECLTYPE_SHORT2N = 9,
  D3DDECLTYPE_SHORT4N = 10,
  D3DDECLTYPE_USHORT2N = 11,
  D3DDECLTYPE_USHORT4N = 12,
  D3DDECLTYPE_UDEC3 = 13,
  D3DDECLTYPE_DEC3N = 14,
  D3DDECLTYPE_FLOAT16_2 = 15,
  D3DDECLTYPE_FLOAT16_4 = 16,
  D3DDECLTYPE_UNUSED = 17,
};
enum D3DDECLMETHOD : uint8_t { D3DDECLMETHOD_DEFAULT = 0 };
enum D3DDECLUSAGE : uint8_t {
  // These numbers are not shader input locations. NORMAL is 3 here but VertexInputLocation gives 2
  // for NORMAL0, so go through that function.
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_POSITIONT = 9,
  D3DDECLUSAGE_COLOR = 10,
  D3DDECLUSAGE_FOG = 11,
  D3DDECLUSAGE_DEPTH = 12,
  D3DDECLUSAGE_SAMPLE = 13,
};

// One element of a vertex declaration: 8 bytes, as stored and compared by the engine.
struct D3DVERTEXELEMENT9 {
  uint16_t Stream;
  // Bytes from the start of the vertex within its own stream.
  uint16_t Offset;
  uint8_t Type;    // D3DDECLTYPE
  uint8_t Method;  // D3DDECLMETHOD
  uint8_t Usage;   // D3DDECLUSAGE
  uint8_t UsageIndex;
};
// Two 16-bit and four 8-bit fields make 2 * 2 + 4 = 8 bytes without padding, which byte-wise
// storing and comparing relies on.
static_assert(sizeof(D3DVERTEXELEMENT9) == 8);
// The element that ends a declaration.
inline constexpr D3DVERTEXELEMENT9 D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
inline constexpr uint32_t kD3DMaxDeclElements = 64;
// Valid streams are 0 to 15, so the 0xFF in D3DDECL_END cannot be mistaken for a real one.
inline constexpr uint32_t kD3DMaxStreams = 16;

// ---- Colours and rectangles ------------------------------------------------------
typedef uint32_t D3DCOLOR;  // alpha in bits 24-31, red 16-23, green 8-15, blue 0-7
inline constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  // Masking drops high bits rather than clamping: 256 becomes 0, not 255. (255, 128, 0, 0) gives
  // 0xFF800000.
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

struct D3DRECT {
  int32_t x1, y1, x2, y2;
};

struct D3DVIEWPORT9 {
  DWORD X, Y, Width, Height;
  float MinZ, MaxZ;
};

// Step from row to row by Pitch, not by width times texel size, since rows may be padded. With a
// sub-rectangle locked, pBits points at its top left corner.
struct D3DLOCKED_RECT {
  int32_t Pitch;  // bytes per row (per row of blocks for compressed formats)
  void* pBits;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  uint32_t Width;
  uint32_t Height;
};

struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  uint32_t Size;
  DWORD FVF;
};

// Size is in bytes: divide by 2 or 4, according to Format, for the number of indices.
struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  uint32_t Size;
};

struct D3DDISPLAYMODE {
  uint32_t Width;
  uint32_t Height;
  uint32_t RefreshRate;
  D3DFORMAT Format;
};

// CreateDevice and Reset take this through a non-const pointer; the platform writes back values it
// chose, such as a back buffer size left at 0 in windowed mode.
struct D3DPRESENT_PARAMETERS {
  uint32_t BackBufferWidth;
  uint32_t BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  uint32_t BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  int32_t Windowed;
  int32_t EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  // Has to be 0 in windowed mode on the platform.
  uint32_t FullScreen_RefreshRateInHz;
  uint32_t PresentationInterval;
};

struct D3DADAPTER_IDENTIFIER9 {
  char Driver[512];
  char Description[512];  // the GL back end puts the GL renderer string here
  char DeviceName[32];
  int64_t DriverVersion;
  DWORD VendorId;
  DWORD DeviceId;
  DWORD SubSysId;
  DWORD Revision;
  uint8_t DeviceIdentifier[16];
  DWORD WHQLLevel;
};

// ---- Capabilities ---------------------------------------------------------------
inline constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
// The upper half marks the stage, 0xFFFF here and 0xFFFE for vertex shaders; (3, 0) gives
// 0xFFFF0300. Tokens order by version only within one stage.
inline constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }
inline constexpr DWORD D3DSHADER_VERSION_MAJOR(DWORD version) { return (version >> 8) & 0xFF; }
inline constexpr DWORD D3DSHADER_VERSION_MINOR(DWORD version) { return version & 0xFF; }

inline constexpr DWORD D3DPMISCCAPS_COLORWRITEENABLE = 0x80;
inline constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x10;
inline constexpr DWORD D3DPMISCCAPS_CULLCW = 0x20;
inline constexpr DWORD D3DPMISCCAPS_CULLCCW = 0x40;
inline constexpr DWORD D3DPMISCCAPS_BLENDOP = 0x800;
inline constexpr DWORD D3DPMISCCAPS_SEPARATEALPHABLEND = 0x20000;
inline constexpr DWORD D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS = 0x40000;
inline constexpr DWORD D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING = 0x80000;

// Minification flags start at bit 8, mip flags at bit 16 and magnification flags at bit 24, so one
// mask can answer for all three filters.
inline constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x10000;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x20000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000;

// For WRAP to BORDER the bit is 1 << (D3DTADDRESS value - 1). MIRRORONCE breaks the pattern: mode
// 5 would give 0x10, which is INDEPENDENTUV, so its own bit is 0x20.
inline constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x1;
inline constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x2;
inline constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x4;
inline constexpr DWORD D3DPTADDRESSCAPS_BORDER = 0x8;
inline constexpr DWORD D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10;
inline constexpr DWORD D3DPTADDRESSCAPS_MIRRORONCE = 0x20;

// Float, D3DCOLOR and plain SHORT types have no bit because the platform supports them everywhere.
// From UBYTE4N on, the bit number is the type minus 7: FLOAT16_4 is 16, bit 9, 0x200.
inline constexpr DWORD D3DDTCAPS_UBYTE4 = 0x1;
inline constexpr DWORD D3DDTCAPS_UBYTE4N = 0x2;
inline constexpr DWORD D3DDTCAPS_SHORT2N = 0x4;
inline constexpr DWORD D3DDTCAPS_SHORT4N = 0x8;
inline constexpr DWORD D3DDTCAPS_USHORT2N = 0x10;
inline constexpr DWORD D3DDTCAPS_USHORT4N = 0x20;
inline constexpr DWORD D3DDTCAPS_UDEC3 = 0x40;
inline constexpr DWORD D3DDTCAPS_DEC3N = 0x80;
inline constexpr DWORD D3DDTCAPS_FLOAT16_2 = 0x100;
inline constexpr DWORD D3DDTCAPS_FLOAT16_4 = 0x200;

inline constexpr DWORD D3DPS20CAPS_ARBITRARYSWIZZLE = 0x1;
inline constexpr DWORD D3DPS20CAPS_GRADIENTINSTRUCTIONS = 0x2;

struct D3DPSHADERCAPS2_0 {
  DWORD Caps;
  int32_t DynamicFlowControlDepth;
  int32_t NumTemps;
  int32_t StaticFlowControlDepth;
  int32_t NumInstructionSlots;
};

// The capability record: the fields the render device reads, in the
// platform's order; the rest of the platform's record is left out.
struct D3DCAPS9 {
  // With fields left out, offsets differ from the platform's record, so the two cannot be copied
  // onto each other as bytes.
  D3DDEVTYPE DeviceType;
  uint32_t AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD PrimitiveMiscCaps;
  DWORD RasterCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD AlphaCmpCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD CubeTextureFilterCaps;
  DWORD TextureAddressCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxAnisotropy;
  DWORD StencilCaps;
  DWORD MaxPrimitiveCount;
  DWORD MaxVertexIndex;
  DWORD MaxStreams;
  DWORD MaxStreamStride;
  // Compare with a token of the same stage, for example `>= D3DVS_VERSION(3, 0)`, which is
  // 0xFFFE0300.
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  DWORD PixelShaderVersion;
  // A mask of D3DDTCAPS_ bits, not of D3DDECLTYPE numbers.
  DWORD DeclTypes;
  DWORD NumSimultaneousRTs;
  D3DPSHADERCAPS2_0 PS20Caps;
  DWORD MaxVertexShader30InstructionSlots;
  DWORD MaxPixelShader30InstructionSlots;
};
