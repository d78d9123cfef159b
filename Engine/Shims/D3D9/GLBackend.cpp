// The GL back end: the shared device with its resources mirrored into
// OpenGL 3.3 core objects, and drawing through GL.
//
// How Direct3D's conventions are kept on GL (all of it lives here):
// - Clip control (upper-left origin, 0..1 depth): images are stored top row
//   first, so viewports, scissors, texture coordinates and read-back need no
//   flipping; only Present flips into the window. With that origin the
//   clockwise winding is the front face, as in Direct3D.
// - Vertex shaders get the half-pixel offset (Direct3D puts pixel centres on
//   integers) from the target-size uniform; pixel shaders get alpha testing.
// - Clear fills the viewport whatever the write masks and scissor say.
// - 8-bit colour formats are stored as sRGB and sampled without decoding
//   unless D3DSAMP_SRGBTEXTURE asks; D3DRS_SRGBWRITEENABLE switches GL's sRGB
//   writes. Depth textures of D16/D24X8/D24S8 compare, INTZ/DF16/DF24 read.
// - Constants are two std140 uniform blocks of four-float registers.
// - State changes are kept in the shared tables and applied at the next draw
//   or clear, so setting a state costs no GL call.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "D3D9/DeviceCore.h"
#include "D3D9/GLContext.h"
#include "D3D9/RecordingBackend.h"

namespace D3D9Shim {

namespace {

// Anisotropic filtering, where the driver offers it and can afford it. The
// software rasterizer's anisotropic sampling costs grow with a pixel's
// footprint without bound: a 256x256 draw whose texture coordinates span
// 30,000 repeats took 22 s of CPU at 16x against 0.5 s at 1x, and a floor
// seen near the horizon held a frame (and with it the whole program, even
// its SIGTERM) for minutes. There the device offers plain filtering only.
bool AnisotropyUsable() {
  // Anisotropic filtering became core in GL 4.6, so a context of that version passes even when it
  // does not list the extension. Both queries ask the current context, so one must be current on
  // the calling thread.
  if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") && epoxy_gl_version() < 46) return false;
  const GLubyte* renderer = glGetString(GL_RENDERER);
  // A missing renderer string becomes an empty name, which contains neither rasterizer's name, so
  // the answer is then true.
  const std::string name = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "";
  return name.find("llvmpipe") == std::string::npos && name.find("softpipe") == std::string::npos;
}


// How a Direct3D format is stored in GL.
struct GLFormat {
  // Stays 0 for a format without a case in FormatFor. MakeTexture, UploadLevel, BackendReadSurface
  // and MayDropStorage all take 0 to mean that GL cannot hold the format. For compressed formats
  // mFormat and mType stay 0 too, since the compressed calls take the internal format and a byte
  // count instead.
  GLenum mInternal = 0;
  GLenum mFormat = 0;
  GLenum mType = 0;
  bool mCompressed = false;
  // The stored channel that red, green, blue and alpha are each read from when a shader samples
  // the texture. It acts on sampling alone: drawing into the texture and reading it back still see
  // the stored channels.
  GLint mSwizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool mDepth = false;
  bool mStencil = false;
  bool mCompare = false;  // sampled as a shadow map
  // The swizzle does not reach read-back, so BackendReadSurface writes the alpha bytes of such
  // render targets itself.
  bool mForceOpaque = false;
};

// A plain lookup without GL calls, so it needs no current context. The client format and type are
// chosen so that a surface's bytes go to GL as they lie in memory: an A8R8G8B8 pixel 0x80FF0000,
// read as GL_BGRA with 8_8_8_8_REV, gives alpha 0x80, red 0xFF and zero for green and blue.
GLFormat FormatFor(D3DFORMAT format) {
  GLFormat f;
  auto set = [&f](GLenum internal, GLenum fmt, GLenum type) {
    f.mInternal = internal;
    f.mFormat = fmt;
    f.mType = type;
  };
  auto swizzle = [&f](GLint r, GLint g, GLint b, GLint a) {
    f.mSwizzle[0] = r; f.mSwizzle[1] = g; f.mSwizzle[2] = b; f.mSwizzle[3] = a;
  };
  switch (format) {
    case D3DFMT_A8R8G8B8: set(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV); break;
    case D3DFMT_X8R8G8B8:
      set(GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV);
      // The fourth byte holds whatever was last written there, so sampling puts one in its place.
      swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      f.mForceOpaque = true;
      break;
    case D3DFMT_A8B8G8R8: set(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8B8G8R8:
      set(GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
      swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      f.mForceOpaque = true;
      break;
    case D3DFMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    case D3DFMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case D3DFMT_X1R5G5B5:
      set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
      swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case D3DFMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case D3DFMT_X4R4G4B4:
      set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
      swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case D3DFMT_A2R10G10B10: set(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case D3DFMT_A2B10G10R10: set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case D3DFMT_A16B16G16R16: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
    case D3DFMT_G16R16: set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT); swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    // The single channel is stored in red and moved to alpha by the swizzle: a byte of 0x80
    // samples as (0, 0, 0, 0.502). L8 below uses the same storage but spreads it over the colour
    // channels with alpha one.
    case D3DFMT_A8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED); break;
    case D3DFMT_L8: set(GL_R8, GL_RED, GL_UNSIGNED_BYTE); swizzle(GL_RED, GL_RED, GL_RED, GL_ONE); break;
    case D3DFMT_A8L8: set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE); swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN); break;
    case D3DFMT_L16: set(GL_R16, GL_RED, GL_UNSIGNED_SHORT); swizzle(GL_RED, GL_RED, GL_RED, GL_ONE); break;
    // Channels that the format lacks read as one: a stored 0.25 samples as (0.25, 1, 1, 1).
    case D3DFMT_R16F: set(GL_R16F, GL_RED, GL_HALF_FLOAT); swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
    case D3DFMT_G16R16F: set(GL_RG16F, GL_RG, GL_HALF_FLOAT); swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case D3DFMT_A16B16G16R16F: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
    case D3DFMT_R32F: set(GL_R32F, GL_RED, GL_FLOAT); swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE); break;
    case D3DFMT_G32R32F: set(GL_RG32F, GL_RG, GL_FLOAT); swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE); break;
    case D3DFMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE:
      set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
      f.mDepth = f.mCompare = true;
      break;
    case D3DFMT_DF16:
      set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
      f.mDepth = true;
      swizzle(GL_RED, GL_RED, GL_RED, GL_RED);
      break;
    // D32 shares the 24-bit storage of D24X8, so depth written through it has 24 bits of
    // precision.
    case D3DFMT_D24X8: case D3DFMT_D32:
      set(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
      f.mDepth = f.mCompare = true;
      break;
    case D3DFMT_DF24:
      set(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
      f.mDepth = true;
      swizzle(GL_RED, GL_RED, GL_RED, GL_RED);
      break;
    case D3DFMT_D24S8: case D3DFMT_D24FS8:
      set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
      f.mDepth = f.mStencil = f.mCompare = true;
      break;
    case D3DFMT_INTZ:
      set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
      f.mDepth = f.mStencil = true;
      swizzle(GL_RED, GL_RED, GL_RED, GL_RED);  // a readable depth texture gives its depth in every channel
      break;
    case D3DFMT_DXT1: f.mInternal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; f.mCompressed = true; break;
    // DXT2 and DXT3 have the same block layout and differ only in whether colour is premultiplied
    // by alpha, which GL does not need to know. The same holds for DXT4 and DXT5.
    case D3DFMT_DXT2: case D3DFMT_DXT3: f.mInternal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; f.mCompressed = true; break;
    case D3DFMT_DXT4: case D3DFMT_DXT5: f.mInternal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; f.mCompressed = true; break;
    case D3DFMT_ATI1:
      f.mInternal = GL_COMPRESSED_RED_RGTC1;
      f.mCompressed = true;
      swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
      break;
    case D3DFMT_ATI2: f.mInternal = GL_COMPRESSED_RG_RGTC2; f.mCompressed = true; break;
    default: break;
  }
  return f;
}

// Direct3D numbers its comparisons from 1 (never) to 8 (always), so the value indexes the table
// directly: 4, less or equal, gives GL_LEQUAL. Entry 0 is no Direct3D comparison and passes
// everything, as do values above 8.
GLenum CompareFunc(DWORD d3d) {
  static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return d3d < 9 ? table[d3d] : GL_ALWAYS;
}

// Colour factors may also be passed for the alpha channel, where GL uses their alpha component.
// ApplyRasterState relies on this when separate alpha blending is off and it hands the colour
// factors to both. Values without a case blend as ONE.
GLenum BlendFactor(DWORD d3d) {
  switch (d3d) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// Both interfaces subtract the same way round: SUBTRACT is source minus destination, REVSUBTRACT
// destination minus source. Unknown values add.
GLenum BlendOp(DWORD d3d) {
  switch (d3d) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The names cross over: Direct3D's INCRSAT is GL_INCR, which stops at the top, while Direct3D's
// INCR is GL_INCR_WRAP. With eight stencil bits, 255 stays 255 under the first and becomes 0 under
// the second. Unknown values keep the stencil.
GLenum StencilOp(DWORD d3d) {
  switch (d3d) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Unknown values wrap, which is also what D3DTADDRESS_WRAP gives through the default case.
GLenum AddressMode(DWORD d3d) {
  switch (d3d) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Triangle lists take the default case, together with unknown types.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// A declaration type as a GL vertex attribute: component count (GL_BGRA for colours), type, normalised.
struct AttributeType {
  GLint mSize;
  GLenum mType;
  GLboolean mNormalized;
};

// Answers false and leaves `out` alone for a type with no entry here; ApplyGeometry then skips the
// element. Types that are not normalised arrive in the shader as their plain value, so a UBYTE4
// byte of 200 reads as 200.0, while the same byte in UBYTE4N reads as about 0.784. D3DCOLOR lies
// in memory as blue, green, red, alpha, which the GL_BGRA size puts back in order.
bool AttributeFor(uint8_t declType, AttributeType& out) {
  switch (declType) {
    case D3DDECLTYPE_FLOAT1: out = {1, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT2: out = {2, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT3: out = {3, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT4: out = {4, GL_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_D3DCOLOR: out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case D3DDECLTYPE_UBYTE4: out = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
    case D3DDECLTYPE_SHORT2: out = {2, GL_SHORT, GL_FALSE}; return true;
    case D3DDECLTYPE_SHORT4: out = {4, GL_SHORT, GL_FALSE}; return true;
    case D3DDECLTYPE_UBYTE4N: out = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
    case D3DDECLTYPE_SHORT2N: out = {2, GL_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_SHORT4N: out = {4, GL_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_USHORT2N: out = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_USHORT4N: out = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
    case D3DDECLTYPE_FLOAT16_2: out = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
    case D3DDECLTYPE_FLOAT16_4: out = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
    default: return false;
  }
}

constexpr GLuint kScratchUnit = kSamplerSlots;  // texture unit for uploads and parameter changes
// Uniform-block binding points. BackendInitialise binds the two buffers to them and LinkProgram
// points each program's blocks at them, so both places must use the same numbers.
constexpr GLuint kVertexBlock = 0, kPixelBlock = 1;

class GLDirect3D;

// A linked shader pair together with what was last sent to its uniforms. Entries live in
// GLDevice::mPrograms, and mpProgram points at the one in use.
struct Program {
  GLuint mName = 0;
  // Uniform locations. They stay -1 when the program has no such uniform, and GL ignores writes to
  // location -1.
  GLint mTargetSize = -1;
  GLint mAlphaTest = -1;
  uint32_t mSamplerSlots = 0;  // the sampler slots the program reads, one bit each
  bool mLinked = false;
  // GL keeps uniform values per program, so the last values are remembered here and not on the
  // device. The -1 start matches no size or alpha state that ApplyProgram computes, so the first
  // draw with the program sends both.
  float mLastTargetSize[4] = {-1, -1, -1, -1};
  float mLastAlphaTest[2] = {-1, -1};
};

// What a sampler slot was last set to, so unchanged slots cost nothing. The
// texture binding and the sampler object's parameters are kept apart: a
// slot whose texture goes and comes back keeps its parameters.
struct SamplerApplied {
  GLuint mTexture = 0;
  GLenum mTarget = 0;
  std::array<DWORD, kD3DSamplerStateCount> mStates{};
  bool mCompare = false;
  bool mValid = false;        // mTexture and mTarget are bound to the unit
  bool mStatesValid = false;  // mStates and mCompare are the sampler object's
};

// What a vertex array object captures: the declaration (by its creation
// number, never reused on a device), the index buffer and, per stream the
// declaration reads, the buffer, offset, stride and whether it steps per instance.
struct VertexArrayKey {
  uint32_t mDeclaration = 0;
  GLuint mIndices = 0;
  // Three words for each stream: buffer name, byte offset, then stride with the top bit set when
  // the stream steps per instance. Streams the declaration does not read stay zero, so changing
  // them does not lead to another vertex array.
  std::array<uint32_t, kD3DMaxStreams * 3> mStreams{};
  bool operator==(const VertexArrayKey& other) const {
    return mDeclaration == other.mDeclaration && mIndices == other.mIndices && mStreams == other.mStreams;
  }
  // Whether the vertex array reads the buffer, as indices or as vertices. The step of three visits
  // the buffer names alone; an offset or stride could equal the name by chance.
  bool Uses(GLuint buffer) const {
    if (mIndices == buffer) return true;
    for (size_t i = 0; i < mStreams.size(); i += 3) {
      if (mStreams[i] == buffer) return true;
    }
    return false;
  }
};

struct VertexArrayKeyHash {
  // Mixes the same fields that operator== compares, so equal keys hash alike. A field added to the
  // key has to be added in both places.
  size_t operator()(const VertexArrayKey& key) const {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint32_t word) { hash = (hash ^ word) * 1099511628211ull; };
    mix(key.mDeclaration);
    mix(key.mIndices);
    for (uint32_t word : key.mStreams) mix(word);
    return static_cast<size_t>(hash);
  }
};

// The device on GL. The base class keeps the Direct3D state tables and calls the Backend hooks;
// state changes arrive as bits in mDirty, and the Apply methods compare the tables with what GL
// was last given and send the difference. The mirrors of GL state (mApplied..., mAttached,
// mSamplerApplied, mBoundVertexArray, mpProgram) must match GL at all times, so code that makes a
// GL call behind them has to correct the mirror or mark it invalid.
class GLDevice final : public DeviceImpl {
 public:
  GLDevice(GLDirect3D* direct3d, GLContext* context, HWND window, const D3DPRESENT_PARAMETERS& params);
  bool IsRecordingBackend() const override { return false; }
  void ChildDestroyed(DeviceChild* child) override;

 protected:
  bool BackendInitialise() override;
  void BackendShutdown() override;
  HRESULT BackendCreateTexture(TextureBase* texture) override;
  HRESULT BackendCreateSurface(SurfaceImpl* surface) override;
  HRESULT BackendCreateBuffer(BufferCore* buffer) override;
  HRESULT BackendCreateShader(ShaderCore* shader) override;
  bool BackendPrepareShaderPair(VertexShaderImpl* vertex, PixelShaderImpl* pixel) override;
  void BackendReadSurface(SurfaceImpl* surface) override;
  void BackendSurfaceWritten(SurfaceImpl* surface) override;
  void BackendSurfaceReadDone(SurfaceImpl* surface) override;
  bool BuffersKeepBytes() const override { return false; }
  void BackendReadBuffer(BufferCore* buffer, uint32_t offset, uint32_t size, uint8_t* out) override;
  void BackendUploadBuffer(BufferCore* buffer, uint32_t offset, uint32_t size, const uint8_t* data) override;
  void BackendTextureLodChanged(TextureBase* texture) override;
  void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  void BackendDraw(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
                   int32_t baseVertex, uint32_t startIndex) override;
  HRESULT BackendPresent() override;
  void BackendReset() override;
  void BackendStateChanged(uint32_t changed) override { mDirty |= changed; }
  void BackendConstantsChanged(bool pixel, uint32_t startRegister, uint32_t count) override;

 private:
  // The GL context is current on the owner's thread, so GL names may be deleted there and have to
  // be queued elsewhere.
  bool OnOwnerThread() const { return Direct3D()->Owner() == std::this_thread::get_id(); }
  void FreeDeadNames();
  void DeleteNames(GLuint texture, GLuint buffer, GLuint shader);
  GLuint MakeTexture(GLenum target, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t levels);
  void UploadLevel(SurfaceImpl* surface);
  static bool MayDropStorage(SurfaceImpl* surface);
  static GLenum FaceTarget(SurfaceImpl* surface);
  void BindTargets();
  void ApplyRasterState();
  void ApplyPresentationInterval();
  bool ApplyProgram();
  void ApplySamplers();
  uint32_t ApplyGeometry();
  void UploadBuffer(BufferCore* buffer);
  void DropVertexArrays(bool (*matches)(const VertexArrayKey&, uint32_t), uint32_t value);
  void MarkTargetsDrawn();
  void ApplyViewport();
  Program* LinkProgram(GLuint vertex, GLuint pixel, std::string* failure);
  // Forgets the units that hold a texture name about to be deleted (GL may hand the name out again).
  void InvalidateSamplers(GLuint texture) {
    // Clearing mValid and not mStatesValid drops the texture binding alone; the sampler object is
    // unaffected by the texture's end and keeps its parameters.
    for (SamplerApplied& applied : mSamplerApplied) {
      if (applied.mTexture == texture) applied.mValid = false;
    }
    for (Attachment& attached : mAttached) {
      if (attached.mName == texture) {
        // The old attachment point is kept on purpose. An empty wanted entry has point 0, so the
        // two still differ and BindTargets makes an explicit detach call on the framebuffer.
        attached = Attachment{0, 0, 0, attached.mPoint};
        mDirty |= kChangedTargets;
      }
    }
    mDirty |= kChangedSamplers;
  }

  struct Attachment {
    GLuint mName = 0;
    GLenum mTarget = 0;
    GLint mLevel = 0;
    GLenum mPoint = 0;
  };

  // Borrowed from the GLDirect3D that made the device, which owns the context; the device must not
  // use it after that object has gone.
  GLContext* mpContext;
  GLuint mFbo = 0, mReadFbo = 0, mVertexUbo = 0, mPixelUbo = 0;
  std::array<GLuint, kSamplerSlots> mSamplers{};
  std::array<SamplerApplied, kSamplerSlots> mSamplerApplied{};
  // What each attachment slot of mFbo holds. BindTargets compares against it to leave unchanged
  // slots alone.
  std::array<Attachment, kD3DMaxRenderTargets + 1> mAttached{};  // colour 0-3, then depth
  bool mDrawBuffersValid = false;
  bool mHasAnisotropy = false;
  // Keyed by the GL names of the vertex and pixel shader. A std::map does not move its entries
  // when others are added or erased, so mpProgram and the pointers LinkProgram returns stay good
  // until that very entry is erased.
  std::map<std::pair<GLuint, GLuint>, Program> mPrograms;
  Program* mpProgram = nullptr;
  // Each Apply method clears the bit it handles. A clear handles targets, raster state and
  // viewport but leaves shaders, samplers and geometry marked for the next draw.
  uint32_t mDirty = kChangedAll;  // StateChange bits not yet looked at since the last draw
  // The render states as GL has them (a clear or present that changes a GL
  // state writes its new value here, so the next draw sends just that).
  bool mRasterValid = false;
  std::array<DWORD, kD3DRenderStateCount> mAppliedStates{};
  // Which scale the polygon offset was computed with: the same Direct3D bias needs other GL units
  // on a 16-bit depth buffer.
  bool mAppliedSixteenBitDepth = false;
  // Viewport, depth range and scissor as GL has them.
  bool mViewportValid = false, mScissorValid = false;
  D3DVIEWPORT9 mAppliedViewport{};
  RECT mAppliedScissor{};
  // Register ranges waiting for upload, from low up to but not including high; low at or above
  // high means nothing is waiting. They start out covering every register because the uniform
  // buffers are created without contents, so the first draw fills them whole.
  uint32_t mVertexDirtyLow = 0, mVertexDirtyHigh = kD3DVertexConstantCount;
  uint32_t mPixelDirtyLow = 0, mPixelDirtyHigh = kD3DPixelConstantCount;
  // One vertex array object per declaration and buffer set; the bound one,
  // and the buffers it reads (held by the device's stream and index state).
  std::unordered_map<VertexArrayKey, GLuint, VertexArrayKeyHash> mVertexArrays;
  // 0 means no known vertex array is bound, which makes ApplyGeometry look one up even when its
  // dirty bit is clear.
  GLuint mBoundVertexArray = 0;
  // Room for the index buffer and one entry per stream. ApplyGeometry fills it when the geometry
  // changes and walks it at each draw to send stale bytes.
  std::array<BufferCore*, kD3DMaxStreams + 1> mArrayBuffers{};
  uint32_t mArrayBufferCount = 0;
  // BackendPresent binds the window's framebuffer for its copy and clears this, so that the next
  // BindTargets binds mFbo again.
  bool mDrawFramebufferBound = false;
  // Guards the four lists below, which a thread other than the owner fills in ChildDestroyed and
  // the owner empties in FreeDeadNames.
  std::mutex mDeadMutex;
  std::vector<GLuint> mDeadTextures, mDeadBuffers, mDeadShaders;
  std::vector<uint32_t> mDeadDeclarations;
  bool mWarnedNoShader = false;
};

class GLDirect3D final : public Direct3DImpl {
 public:
  GLDirect3D(RecordingProfile profile, std::unique_ptr<GLContext> context)
      : Direct3DImpl(std::move(profile)), mContext(std::move(context)) {}
  ~GLDirect3D() override {
    // The context goes with the object; it must not stay current on this thread.
    if (Owner() == std::this_thread::get_id()) mContext->ReleaseCurrent();
  }
  bool IsRecordingBackend() const override { return false; }
  std::string Renderer() const override { return mContext->Renderer(); }
  // The context comes first: when it cannot be made current here, the base class is not told and
  // the owner stays as it was.
  bool MakeCurrentHere() override {
    if (!mContext->MakeCurrent()) return false;
    return Direct3DImpl::MakeCurrentHere();
  }
  void ReleaseCurrentHere() override {
    mContext->ReleaseCurrent();
    Direct3DImpl::ReleaseCurrentHere();
  }
  GLContext* Context() const { return mContext.get(); }

 protected:
  // Works on a copy of the parameters because the caller's are const. The device receives the
  // filled-in size.
  DeviceImpl* NewDevice(HWND window, const D3DPRESENT_PARAMETERS& params) override {
    D3DPRESENT_PARAMETERS checked = params;
    // A headless back buffer of no size takes the window's default.
    int width = 0, height = 0;
    // One zero dimension is enough to replace both: a request for 1280x0 takes the drawable's
    // width as well as its height. Without a drawable size the result is 800x450.
    if (checked.BackBufferWidth == 0 || checked.BackBufferHeight == 0) {
      if (!mContext->GetDrawableSize(width, height)) {
        width = 800;
        height = 450;
      }
      checked.BackBufferWidth = static_cast<uint32_t>(width);
      checked.BackBufferHeight = static_cast<uint32_t>(height);
    }
    return new GLDevice(this, mContext.get(), window, checked);
  }

 private:
  std::unique_ptr<GLContext> mContext;
};

GLDevice::GLDevice(GLDirect3D* direct3d, GLContext* context, HWND window, const D3DPRESENT_PARAMETERS& params)
    : DeviceImpl(direct3d, window, params), mpContext(context) {
  SetLogging(false);
}

// Sets the GL state that stays fixed for the device's life: clip control, winding, uniform-block
// bindings, sampler bindings and pixel packing. The Apply methods do not set these again, so code
// elsewhere must not change them without putting them back.
bool GLDevice::BackendInitialise() {
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glFrontFace(GL_CW);
  glGenFramebuffers(1, &mFbo);
  glGenFramebuffers(1, &mReadFbo);
  glGenBuffers(1, &mVertexUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, mVertexUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 4 * kD3DVertexConstantCount, nullptr, GL_DYNAMIC_DRAW);
  glGenBuffers(1, &mPixelUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, mPixelUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(float) * 4 * kD3DPixelConstantCount, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kVertexBlock, mVertexUbo);
  glBindBufferBase(GL_UNIFORM_BUFFER, kPixelBlock, mPixelUbo);
  glGenSamplers(static_cast<GLsizei>(mSamplers.size()), mSamplers.data());
  // A bound sampler object overrides the parameters stored in the texture. Each unit keeps its own
  // sampler for good, and ApplySamplers changes just the parameters. The scratch unit lies past
  // the last slot and gets none.
  for (GLuint unit = 0; unit < kSamplerSlots; ++unit) glBindSampler(unit, mSamplers[unit]);
  // Rows are exchanged packed end to end. GL's default alignment of 4 would step 8 bytes for a
  // 16-bit row three pixels wide, which takes 6, and skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  mHasAnisotropy = AnisotropyUsable();
  ApplyPresentationInterval();
  // GL holds an error until it is asked for, so one check at the end covers all the calls above.
  return glGetError() == GL_NO_ERROR;
}

// The interval is read from mParams, so the new presentation parameters must be stored there
// before this runs.
void GLDevice::BackendReset() { ApplyPresentationInterval(); }

// The window's swap interval from the presentation parameters: IMMEDIATE
// presents at once, DEFAULT and ONE wait for the vertical blank. A headless
// context has no vertical blank to wait for.
void GLDevice::ApplyPresentationInterval() {
  if (mpContext->IsHeadless()) return;
  mpContext->SetSwapInterval(mParams.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

void GLDevice::BackendShutdown() {
  // Without the context current on this thread GL calls could not reach the device's objects, so
  // another thread leaves them alone.
  if (!OnOwnerThread()) return;
  // Runs while the caches still exist, since deleting a buffer or shader also searches
  // mVertexArrays and mPrograms.
  FreeDeadNames();
  for (auto& entry : mPrograms) glDeleteProgram(entry.second.mName);
  mPrograms.clear();
  mpProgram = nullptr;
  glDeleteSamplers(static_cast<GLsizei>(mSamplers.size()), mSamplers.data());
  mSamplers.fill(0);
  glDeleteBuffers(1, &mVertexUbo);
  glDeleteBuffers(1, &mPixelUbo);
  glBindVertexArray(0);
  for (const auto& entry : mVertexArrays) glDeleteVertexArrays(1, &entry.second);
  mVertexArrays.clear();
  mBoundVertexArray = 0;
  glDeleteFramebuffers(1, &mFbo);
  glDeleteFramebuffers(1, &mReadFbo);
  // A zero mFbo marks the back end as shut down: ChildDestroyed tests it and makes no more GL
  // calls for children that go later.
  mVertexUbo = mPixelUbo = mFbo = mReadFbo = 0;
}

// Deletes up to one name of each kind (0 means none) and first removes everything cached that
// refers to it. GL may give a freed name to the next object, and a cache entry left behind would
// then match the wrong object. Owner thread only.
void GLDevice::DeleteNames(GLuint texture, GLuint buffer, GLuint shader) {
  if (texture != 0) {
    InvalidateSamplers(texture);  // a recycled name must be bound afresh
    glDeleteTextures(1, &texture);
  }
  if (buffer != 0) {
    // Vertex arrays that read the buffer go with it: GL hands its name out again.
    DropVertexArrays([](const VertexArrayKey& key, uint32_t name) { return key.Uses(name); }, buffer);
    glDeleteBuffers(1, &buffer);
  }
  if (shader != 0) {
    // Programs linked with the shader go with it.
    for (auto it = mPrograms.begin(); it != mPrograms.end();) {
      if (it->first.first == shader || it->first.second == shader) {
        // The pointer is cleared before the erase, which would leave it dangling; ApplyProgram
        // looks the pair up anew when it finds null.
        if (mpProgram == &it->second) mpProgram = nullptr;
        glDeleteProgram(it->second.mName);
        it = mPrograms.erase(it);
      } else {
        ++it;
      }
    }
    glDeleteShader(shader);
  }
}

// Deletes the cached vertex arrays whose key matches. The test is a plain function pointer, so
// callers pass the name or number to look for through `value` rather than in a capture.
void GLDevice::DropVertexArrays(bool (*matches)(const VertexArrayKey&, uint32_t), uint32_t value) {
  for (auto it = mVertexArrays.begin(); it != mVertexArrays.end();) {
    if (!matches(it->first, value)) {
      ++it;
      continue;
    }
    // Deleting the bound vertex array makes GL fall back to none. The mirror follows, and the next
    // draw looks up or builds another.
    if (it->second == mBoundVertexArray) {
      mBoundVertexArray = 0;
      mDirty |= kChangedGeometry;
    }
    glDeleteVertexArrays(1, &it->second);
    it = mVertexArrays.erase(it);
  }
}

// Called when a device child goes, possibly on a thread without the context. On the owner's thread
// the GL object is deleted at once; otherwise its name is queued under the lock for FreeDeadNames.
void GLDevice::ChildDestroyed(DeviceChild* child) {
  // Tested before the name check below: what a declaration leaves in GL is the vertex arrays keyed
  // by its number, not a GL name of its own.
  if (child->mGLKind == DeviceChild::GLKind::kDeclaration) {
    // Its vertex arrays would never be asked for again.
    if (OnOwnerThread() && mFbo != 0) {
      DropVertexArrays([](const VertexArrayKey& key, uint32_t number) { return key.mDeclaration == number; },
                       child->Number());
    } else {
      std::lock_guard<std::mutex> lock(mDeadMutex);
      mDeadDeclarations.push_back(child->Number());
    }
    return;
  }
  // Children that got no GL object, such as system-memory textures, end here.
  if (child->mGLName == 0) return;
  const GLuint name = child->mGLName;
  const GLuint texture = child->mGLKind == DeviceChild::GLKind::kTexture ? name : 0;
  const GLuint buffer = child->mGLKind == DeviceChild::GLKind::kBuffer ? name : 0;
  const GLuint shader = child->mGLKind == DeviceChild::GLKind::kShader ? name : 0;
  // Cleared before the delete or the queueing, so a second call for the same child finds 0 and
  // cannot free the name twice.
  child->mGLName = 0;
  if (OnOwnerThread() && mFbo != 0) {
    DeleteNames(texture, buffer, shader);
    return;
  }
  // Another thread let go of it: the owner frees it with its next call.
  std::lock_guard<std::mutex> lock(mDeadMutex);
  if (texture != 0) mDeadTextures.push_back(texture);
  if (buffer != 0) mDeadBuffers.push_back(buffer);
  if (shader != 0) mDeadShaders.push_back(shader);
}

// Frees what other threads let go of. The entry points that make or use GL objects call it first,
// before they look at the caches, because deleting a name can mark targets, samplers, geometry or
// the program as changed.
void GLDevice::FreeDeadNames() {
  std::vector<GLuint> textures, buffers, shaders;
  std::vector<uint32_t> declarations;
  {
    std::lock_guard<std::mutex> lock(mDeadMutex);
    if (mDeadTextures.empty() && mDeadBuffers.empty() && mDeadShaders.empty() && mDeadDeclarations.empty()) return;
    // Swapping empties the shared lists in a moment, and the GL work then runs without the lock,
    // so a thread releasing an object does not wait for the driver.
    textures.swap(mDeadTextures);
    buffers.swap(mDeadBuffers);
    shaders.swap(mDeadShaders);
    declarations.swap(mDeadDeclarations);
  }
  for (uint32_t number : declarations) {
    DropVertexArrays([](const VertexArrayKey& key, uint32_t n) { return key.mDeclaration == n; }, number);
  }
  for (GLuint name : textures) DeleteNames(name, 0, 0);
  for (GLuint name : buffers) DeleteNames(0, name, 0);
  for (GLuint name : shaders) DeleteNames(0, 0, name);
}

// The target that names one image of a texture: the six cube faces have consecutive GL values, so
// face 3 is POSITIVE_X + 3, which is NEGATIVE_Y. Binding the texture takes the whole cube's target
// instead, hence the separate bindTarget in the callers.
GLenum GLDevice::FaceTarget(SurfaceImpl* surface) {
  if (surface->Container() != nullptr && surface->Container()->Type() == D3DRTYPE_CUBETEXTURE) {
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->Face();
  }
  return GL_TEXTURE_2D;
}

// Makes a texture with storage for each face and level, or answers 0 when GL has no matching
// format or refuses an image. It works on the scratch unit, so the bindings recorded in
// mSamplerApplied stay true. `levels` must be at least 1, because levels - 1 becomes the highest
// level.
GLuint GLDevice::MakeTexture(GLenum target, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t levels) {
  const GLFormat f = FormatFor(format);
  if (f.mInternal == 0) return 0;
  FreeDeadNames();
  GLuint name = 0;
  glGenTextures(1, &name);
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(target, name);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // GL samples nothing useful from a texture whose mip chain is incomplete. Its default highest
  // level is 1000, so a texture with fewer levels than a full chain has to state its own.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f.mSwizzle);
  const uint32_t faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  std::vector<uint8_t> zeros;
  for (uint32_t face = 0; face < faces; ++face) {
    const GLenum imageTarget = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    for (uint32_t level = 0; level < levels; ++level) {
      // Each dimension halves per level and stops at 1: an 8x2 texture has levels 8x2, 4x1, 2x1
      // and 1x1.
      const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
      if (f.mCompressed) {
        // Compressed levels need their bytes: zeros, as an unwritten level reads.
        const size_t size = static_cast<size_t>(SurfaceBytes(format, w, h));
        // The buffer grows when a level needs more and is reused for the smaller ones. A 256x256
        // DXT1 level needs 64 x 64 blocks of 8 bytes, 32,768 in all.
        if (zeros.size() < size) zeros.assign(size, 0);
        glCompressedTexImage2D(imageTarget, static_cast<GLint>(level), f.mInternal, static_cast<GLsizei>(w),
                               static_cast<GLsizei>(h), 0, static_cast<GLsizei>(size), zeros.data());
      } else {
        glTexImage2D(imageTarget, static_cast<GLint>(level), static_cast<GLint>(f.mInternal), static_cast<GLsizei>(w),
                     static_cast<GLsizei>(h), 0, f.mFormat, f.mType, nullptr);
      }
    }
  }
  glBindTexture(target, 0);
  if (glGetError() != GL_NO_ERROR) {
    // A texture with some images missing is of no use, so the name is given back. The two creating
    // hooks turn the 0 into D3DERR_OUTOFVIDEOMEMORY.
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}

// The target is recorded even for textures that stay on the processor. For the others, mGLKind is
// set along with the name so that ChildDestroyed knows which kind of object to delete.
HRESULT GLDevice::BackendCreateTexture(TextureBase* texture) {
  const GLenum target = texture->Type() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  texture->mGLTarget = target;
  // Scratch and system-memory textures stay on the processor.
  if (texture->Pool() == D3DPOOL_SCRATCH || texture->Pool() == D3DPOOL_SYSTEMMEM) return D3D_OK;
  texture->mGLName = MakeTexture(target, texture->Format(), texture->Width(), texture->Height(), texture->Levels());
  if (texture->mGLName == 0) return D3DERR_OUTOFVIDEOMEMORY;
  texture->mGLKind = DeviceChild::GLKind::kTexture;
  // Render targets start cleared on the GPU; their CPU bytes are filled when read.
  if ((texture->Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0) {
    for (uint32_t face = 0; face < texture->Faces(); ++face) {
      for (uint32_t level = 0; level < texture->Levels(); ++level) texture->Surface(face, level)->MarkGpuNewer();
    }
  }
  return D3D_OK;
}

// For surfaces that belong to no texture. Those that are not render targets get no GL object, and
// neither do D3DFMT_NULL targets: they have no colour storage, and BindTargets leaves their slot
// empty.
HRESULT GLDevice::BackendCreateSurface(SurfaceImpl* surface) {
  const D3DSURFACE_DESC& desc = surface->Desc();
  surface->mGLTarget = GL_TEXTURE_2D;
  if (!surface->IsRenderTarget() || desc.Format == D3DFMT_NULL) return D3D_OK;
  surface->mGLName = MakeTexture(GL_TEXTURE_2D, desc.Format, desc.Width, desc.Height, 1);
  if (surface->mGLName == 0) return D3DERR_OUTOFVIDEOMEMORY;
  surface->mGLKind = DeviceChild::GLKind::kTexture;
  surface->MarkGpuNewer();
  return D3D_OK;
}

// Name and kind are stored even if GL reports an error, so the buffer's destruction still frees
// the name through ChildDestroyed.
HRESULT GLDevice::BackendCreateBuffer(BufferCore* buffer) {
  FreeDeadNames();
  GLuint name = 0;
  glGenBuffers(1, &name);
  // Buffers are filled through the copy target, which no vertex array captures.
  // A new buffer holds zeros, as its first lock shows it without a read-back.
  glBindBuffer(GL_COPY_WRITE_BUFFER, name);
  const std::vector<uint8_t> zeros(buffer->Size(), 0);
  glBufferData(GL_COPY_WRITE_BUFFER, buffer->Size(), zeros.data(),
               (buffer->Usage() & D3DUSAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  buffer->mGLName = name;
  buffer->mGLKind = DeviceChild::GLKind::kBuffer;
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

// Compiles the shader between a fixed prelude and epilogue. On failure the GL shader is deleted,
// mGLName is left as it was and the log is kept with SetShaderMessage; linking waits until a pair
// is known.
HRESULT GLDevice::BackendCreateShader(ShaderCore* shader) {
  FreeDeadNames();
  const std::string_view text = shader->Text();
  const GLuint name = glCreateShader(shader->IsPixel() ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
  const ShaderSourceParts source = GetShaderSourceParts(shader->IsPixel());
  const char* parts[3] = {source.mPrelude, text.data(), source.mEpilogue};
  // -1 tells GL that the part ends at its null character. The middle part is a string view, which
  // need not end in one, so its length is given.
  const GLint lengths[3] = {-1, static_cast<GLint>(text.size()), -1};
  glShaderSource(name, 3, parts, lengths);
  glCompileShader(name);
  GLint compiled = GL_FALSE;
  glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    // The caller decides whether and how often to report it (LastShaderMessage).
    char log[2048] = {};
    glGetShaderInfoLog(name, sizeof(log), nullptr, log);
    SetShaderMessage(std::string(shader->IsPixel() ? "pixel" : "vertex") + " shader does not compile: " + log);
    glDeleteShader(name);
    return E_FAIL;
  }
  shader->mGLName = name;
  shader->mGLKind = DeviceChild::GLKind::kShader;
  return D3D_OK;
}

// Links a pair ahead of its first draw, so the draw finds it in mPrograms and does not stall on
// the linker. A pair that failed before is found there too and answers false again.
bool GLDevice::BackendPrepareShaderPair(VertexShaderImpl* vertex, PixelShaderImpl* pixel) {
  if (vertex->mGLName == 0 || pixel->mGLName == 0) {
    SetShaderMessage("a shader of the pair has no GL shader");
    return false;
  }
  FreeDeadNames();
  std::string failure;
  const Program* program = LinkProgram(vertex->mGLName, pixel->mGLName, &failure);
  if (program->mLinked) return true;
  // The log is delivered just by the call that did the linking. When the failed pair was already
  // cached, `failure` is empty and the message says so.
  SetShaderMessage("shaders do not link: " + (failure.empty() ? std::string("(no log)") : failure));
  return false;
}

// Brings a surface's bytes back from GL into its storage. Plain texture levels are fetched with
// the texture calls, which can return compressed blocks; render targets are read through mReadFbo.
void GLDevice::BackendReadSurface(SurfaceImpl* surface) {
  // Cleared before the early return, so a depth surface or one without a texture keeps its present
  // bytes and does not ask again until it is drawn to.
  surface->mGpuNewer = false;
  const GLuint texture = surface->GLTexture();
  const GLFormat f = FormatFor(surface->Desc().Format);
  if (texture == 0 || f.mDepth || f.mInternal == 0) return;
  FreeDeadNames();
  std::vector<uint8_t>& bytes = surface->Storage();
  if (!surface->IsRenderTarget()) {
    // A texture level as it was sent, compressed blocks included.
    const GLenum bindTarget = surface->Container() != nullptr ? surface->Container()->mGLTarget : GL_TEXTURE_2D;
    const GLint level = static_cast<GLint>(surface->Level());
    glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    glBindTexture(bindTarget, texture);
    if (f.mCompressed) {
      GLint size = 0;
      glGetTexLevelParameteriv(FaceTarget(surface), level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
      // GL writes the whole compressed image with no bound of its own, so a level larger than the
      // storage is not fetched.
      if (size > 0 && static_cast<size_t>(size) <= bytes.size()) {
        glGetCompressedTexImage(FaceTarget(surface), level, bytes.data());
      }
    } else {
      glGetTexImage(FaceTarget(surface), level, f.mFormat, f.mType, bytes.data());
    }
    glBindTexture(bindTarget, 0);
    return;
  }
  // Uses the read framebuffer binding and a framebuffer of its own, so the drawing framebuffer and
  // its recorded attachments are not disturbed. Row 0 in GL is the top row here, which is the
  // order the storage expects.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mReadFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, FaceTarget(surface), texture,
                         static_cast<GLint>(surface->Level()));
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, static_cast<GLsizei>(surface->Desc().Width), static_cast<GLsizei>(surface->Desc().Height),
               f.mFormat, f.mType, bytes.data());
  // Detached again so that mReadFbo does not hold on to the texture after it is deleted.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Formats without alpha read back opaque.
  if (f.mForceOpaque) {
    // Both formats with mForceOpaque have four bytes to a pixel with the unused one last, so bytes
    // 3, 7, 11 and so on are the alpha.
    for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0xFF;
  }
}

// Sends the full level from the surface's storage, whatever part of it was written. Depth formats
// and surfaces without a texture are skipped. The storage must still hold the bytes, so this has
// to run before DropStorage.
void GLDevice::UploadLevel(SurfaceImpl* surface) {
  const GLuint texture = surface->GLTexture();
  const GLFormat f = FormatFor(surface->Desc().Format);
  if (texture == 0 || f.mDepth || f.mInternal == 0) return;
  FreeDeadNames();
  const GLenum bindTarget = surface->Container() != nullptr ? surface->Container()->mGLTarget : GL_TEXTURE_2D;
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(bindTarget, texture);
  const std::vector<uint8_t>& bytes = surface->Storage();
  const GLsizei w = static_cast<GLsizei>(surface->Desc().Width), h = static_cast<GLsizei>(surface->Desc().Height);
  if (f.mCompressed) {
    glCompressedTexSubImage2D(FaceTarget(surface), static_cast<GLint>(surface->Level()), 0, 0, w, h, f.mInternal,
                              static_cast<GLsizei>(bytes.size()), bytes.data());
  } else {
    glTexSubImage2D(FaceTarget(surface), static_cast<GLint>(surface->Level()), 0, 0, w, h, f.mFormat, f.mType,
                    bytes.data());
  }
  glBindTexture(bindTarget, 0);
}

void GLDevice::BackendSurfaceWritten(SurfaceImpl* surface) {
  // The processor has just written the newer copy, so an earlier mark that GL's is newer must go;
  // otherwise a later read would count the new bytes as out of date.
  surface->MarkGpuCurrent();
  UploadLevel(surface);
  if (MayDropStorage(surface)) surface->DropStorage();
}

void GLDevice::BackendSurfaceReadDone(SurfaceImpl* surface) {
  if (MayDropStorage(surface)) surface->DropStorage();
}

// The CPU copy of a level may go when the texture can give it back exactly
// (depth cannot be read back) and nothing holds a pointer into it.
bool GLDevice::MayDropStorage(SurfaceImpl* surface) {
  // A surface that asks to keep its storage, is locked, or has no texture holds on to its bytes.
  // In the last case they are the sole copy.
  if (surface->mKeepStorage || !surface->HasStorage() || surface->IsLocked() || surface->GLTexture() == 0) {
    return false;
  }
  const GLFormat f = FormatFor(surface->Desc().Format);
  return f.mInternal != 0 && !f.mDepth;
}

// Direct3D's level of detail names the most detailed level to use, which is GL's base level: with
// 2, levels 0 and 1 are left out of sampling. This is a parameter of the texture, not of the
// sampler, so it goes through the scratch unit.
void GLDevice::BackendTextureLodChanged(TextureBase* texture) {
  if (texture->mGLName == 0) return;
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(texture->mGLTarget, texture->mGLName);
  glTexParameteri(texture->mGLTarget, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(texture->Lod()));
  glBindTexture(texture->mGLTarget, 0);
}

// Widens the waiting range to take in the registers just set; the upload itself happens in
// BackendDraw.
void GLDevice::BackendConstantsChanged(bool pixel, uint32_t startRegister, uint32_t count) {
  uint32_t& low = pixel ? mPixelDirtyLow : mVertexDirtyLow;
  uint32_t& high = pixel ? mPixelDirtyHigh : mVertexDirtyHigh;
  if (low >= high) {
    low = startRegister;
    high = startRegister + count;
  } else {
    // One range is kept, not a list, so registers between two writes are sent along. Writing
    // registers 4 and 5 and then 20 gives 4 up to 21: 17 registers or 272 bytes in one call.
    low = std::min(low, startRegister);
    high = std::max(high, startRegister + count);
  }
}

// Attaches the bound surfaces to the device's framebuffer; attachments that
// did not change are left alone (each change makes the driver revalidate).
void GLDevice::BindTargets() {
  if (!mDrawFramebufferBound) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFbo);
    mDrawFramebufferBound = true;
  }
  if ((mDirty & kChangedTargets) == 0) return;
  mDirty &= ~kChangedTargets;
  auto attach = [this](size_t slot, GLenum point, SurfaceImpl* surface) {
    Attachment wanted;
    // A null surface or one without a GL texture leaves `wanted` empty, which detaches whatever
    // the slot held.
    if (surface != nullptr && surface->GLTexture() != 0) {
      wanted = Attachment{surface->GLTexture(), FaceTarget(surface), static_cast<GLint>(surface->Level()), point};
    }
    Attachment& current = mAttached[slot];
    if (current.mName == wanted.mName && current.mTarget == wanted.mTarget && current.mLevel == wanted.mLevel &&
        current.mPoint == wanted.mPoint) {
      return false;
    }
    // The depth slot can change its point, for instance from depth-stencil to depth when a D24S8
    // surface gives way to a D16 one. Attaching at the new point would leave the old stencil in
    // place, so the old point is emptied first.
    if (current.mName != 0 && current.mPoint != wanted.mPoint) {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, current.mPoint, GL_TEXTURE_2D, 0, 0);
    }
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, wanted.mName != 0 ? wanted.mPoint : point,
                           wanted.mName != 0 ? wanted.mTarget : GL_TEXTURE_2D, wanted.mName, wanted.mLevel);
    current = wanted;
    return true;
  };
  bool colourChanged = false;
  for (uint32_t i = 0; i < kD3DMaxRenderTargets; ++i) {
    colourChanged |= attach(i, GL_COLOR_ATTACHMENT0 + i, mTargets[i]);
  }
  // GL takes combined depth and stencil formats at a point of their own; a depth-only texture
  // there would leave the framebuffer incomplete.
  const bool stencil = mpDepth != nullptr && FormatFor(mpDepth->Desc().Format).mStencil;
  attach(kD3DMaxRenderTargets, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, mpDepth);
  // The draw-buffer list belongs to the framebuffer and depends on the colour slots alone, so a
  // change of depth surface does not send it again.
  if (colourChanged || !mDrawBuffersValid) {
    GLenum buffers[kD3DMaxRenderTargets];
    for (uint32_t i = 0; i < kD3DMaxRenderTargets; ++i) {
      // Output i goes to attachment i even when a lower slot is empty: with targets 0 and 2 set
      // the list is attachment 0, none, attachment 2, none.
      buffers[i] = mAttached[i].mName != 0 ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glDrawBuffers(kD3DMaxRenderTargets, buffers);
    mDrawBuffersValid = true;
  }
}

// Sends the viewport, depth range and scissor rectangle where they differ from GL's. No flipping
// is needed, since the upper-left origin makes Direct3D's Y count the same way. The rectangle is
// sent even while the scissor test is off; ApplyRasterState controls the test.
void GLDevice::ApplyViewport() {
  if ((mDirty & kChangedViewport) == 0) return;
  mDirty &= ~kChangedViewport;
  const D3DVIEWPORT9& v = mViewport;
  const D3DVIEWPORT9& a = mAppliedViewport;
  if (!mViewportValid || v.X != a.X || v.Y != a.Y || v.Width != a.Width || v.Height != a.Height) {
    glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
               static_cast<GLsizei>(v.Height));
  }
  if (!mViewportValid || v.MinZ != a.MinZ || v.MaxZ != a.MaxZ) glDepthRange(v.MinZ, v.MaxZ);
  mAppliedViewport = v;
  mViewportValid = true;
  const RECT& r = mScissor;
  const RECT& b = mAppliedScissor;
  if (!mScissorValid || r.left != b.left || r.top != b.top || r.right != b.right || r.bottom != b.bottom) {
    // GL takes a size where Direct3D has edges, and rejects negative sizes. A rectangle with right
    // before left becomes empty instead: left 100 and right 40 give width 0.
    glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    mAppliedScissor = r;
    mScissorValid = true;
  }
}

// Render states into GL, by groups, only those that changed since last applied.
void GLDevice::ApplyRasterState() {
  // The second test covers the first use: until mRasterValid is set, the applied table says
  // nothing about GL, and every group below is sent whatever the dirty bits say.
  if ((mDirty & kChangedRaster) == 0 && mRasterValid) return;
  mDirty &= ~kChangedRaster;
  const DWORD* s = mRenderStates.data();
  const DWORD* a = mAppliedStates.data();
  const bool all = !mRasterValid;
  // True when one of the listed states differs from what GL has. States that go into the same GL
  // call are listed together, since the call needs them all even if one changed.
  auto changed = [&](std::initializer_list<D3DRENDERSTATETYPE> states) {
    if (all) return true;
    for (D3DRENDERSTATETYPE state : states) {
      if (s[state] != a[state]) return true;
    }
    return false;
  };
  if (changed({D3DRS_ALPHABLENDENABLE})) {
    if (s[D3DRS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
  }
  if (changed({D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOP,
               D3DRS_BLENDOPALPHA, D3DRS_SEPARATEALPHABLENDENABLE})) {
    // Without separate alpha blending, the colour factors and operation also apply to alpha, and
    // the alpha states are ignored.
    const bool separate = s[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    glBlendFuncSeparate(BlendFactor(s[D3DRS_SRCBLEND]), BlendFactor(s[D3DRS_DESTBLEND]),
                        BlendFactor(separate ? s[D3DRS_SRCBLENDALPHA] : s[D3DRS_SRCBLEND]),
                        BlendFactor(separate ? s[D3DRS_DESTBLENDALPHA] : s[D3DRS_DESTBLEND]));
    glBlendEquationSeparate(BlendOp(s[D3DRS_BLENDOP]), BlendOp(separate ? s[D3DRS_BLENDOPALPHA] : s[D3DRS_BLENDOP]));
  }
  if (changed({D3DRS_BLENDFACTOR})) {
    const DWORD c = s[D3DRS_BLENDFACTOR];
    // A D3DCOLOR is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 becomes
    // red 1, green 0, blue 0, alpha 0.502.
    glBlendColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f);
  }
  if (changed({D3DRS_ZENABLE, D3DRS_ZFUNC})) {
    if (s[D3DRS_ZENABLE]) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunc(s[D3DRS_ZFUNC]));
  }
  if (changed({D3DRS_ZWRITEENABLE})) glDepthMask(s[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (changed({D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
               D3DRS_COLORWRITEENABLE3})) {
    const D3DRENDERSTATETYPE masks[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                                         D3DRS_COLORWRITEENABLE3};
    for (GLuint i = 0; i < 4; ++i) {
      const DWORD m = s[masks[i]];
      // The mask bits are red 1, green 2, blue 4 and alpha 8, so 0x7 writes colour and leaves the
      // stored alpha alone. Each of the four targets has its own mask.
      glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
  }
  if (changed({D3DRS_CULLMODE})) {
    // Clockwise is the front face here: culling clockwise culls the front.
    if (s[D3DRS_CULLMODE] == D3DCULL_NONE) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(s[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
    }
  }
  if (changed({D3DRS_FILLMODE})) {
    glPolygonMode(GL_FRONT_AND_BACK, s[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                     : s[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                              : GL_FILL);
  }
  if (changed({D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC,
               D3DRS_STENCILREF, D3DRS_STENCILMASK})) {
    if (s[D3DRS_STENCILENABLE]) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunc(s[D3DRS_STENCILFUNC]), static_cast<GLint>(s[D3DRS_STENCILREF]), s[D3DRS_STENCILMASK]);
    glStencilOp(StencilOp(s[D3DRS_STENCILFAIL]), StencilOp(s[D3DRS_STENCILZFAIL]), StencilOp(s[D3DRS_STENCILPASS]));
  }
  if (changed({D3DRS_STENCILWRITEMASK})) glStencilMask(s[D3DRS_STENCILWRITEMASK]);
  // Depth bias: Direct3D's bias is in depth units; GL counts steps of the depth format.
  const bool sixteen = mpDepth != nullptr && GetFormatInfo(mpDepth->Desc().Format).mBlockBytes == 2;
  if (changed({D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS}) || sixteen != mAppliedSixteenBitDepth) {
    float bias = 0.0f, slope = 0.0f;
    // Render states are DWORDs, and these two hold the bits of a float. Converting the integer
    // value would give a huge number instead of the bias.
    std::memcpy(&bias, &s[D3DRS_DEPTHBIAS], 4);
    std::memcpy(&slope, &s[D3DRS_SLOPESCALEDEPTHBIAS], 4);
    // One step is 1/65536 of the depth range at 16 bits and 1/16777216 at 24. A bias of 0.0001 is
    // therefore about 6.55 units on a 16-bit depth buffer and about 1678 on a 24-bit one.
    const float units = bias * (sixteen ? 65536.0f : 16777216.0f);
    if (bias != 0.0f || slope != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_POLYGON_OFFSET_LINE);
      glEnable(GL_POLYGON_OFFSET_POINT);
      glPolygonOffset(slope, units);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
      glDisable(GL_POLYGON_OFFSET_POINT);
    }
    mAppliedSixteenBitDepth = sixteen;
  }
  if (changed({D3DRS_SCISSORTESTENABLE})) {
    if (s[D3DRS_SCISSORTESTENABLE]) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
  }
  if (changed({D3DRS_SRGBWRITEENABLE})) {
    if (s[D3DRS_SRGBWRITEENABLE]) glEnable(GL_FRAMEBUFFER_SRGB);
    else glDisable(GL_FRAMEBUFFER_SRGB);
  }
  // The table is copied whole at the end. The groups above compare against the old values, and
  // some states appear in the same test, so copying them one at a time would hide changes.
  mAppliedStates = mRenderStates;
  mRasterValid = true;
}

// The program of a vertex and pixel shader pair, linked when the pair is
// prepared or first drawn and kept until either shader goes. `failure`
// receives the linker's log when this call linked it and the link failed.
Program* GLDevice::LinkProgram(GLuint vertex, GLuint pixel, std::string* failure) {
  const std::pair<GLuint, GLuint> key(vertex, pixel);
  auto found = mPrograms.find(key);
  // Failed pairs are found here as well, with mLinked false, so a bad pair is linked once and not
  // at every draw.
  if (found != mPrograms.end()) return &found->second;
  Program program;
  program.mName = glCreateProgram();
  glAttachShader(program.mName, vertex);
  glAttachShader(program.mName, pixel);
  glLinkProgram(program.mName);
  GLint linked = GL_FALSE;
  glGetProgramiv(program.mName, GL_LINK_STATUS, &linked);
  program.mLinked = linked == GL_TRUE;
  if (!program.mLinked) {
    char log[2048] = {};
    glGetProgramInfoLog(program.mName, sizeof(log), nullptr, log);
    if (failure != nullptr) *failure = log;
  }
  // A block that the shaders do not use has no index and is skipped.
  const GLuint vertexBlock = glGetUniformBlockIndex(program.mName, "VertexConstants");
  if (vertexBlock != GL_INVALID_INDEX) glUniformBlockBinding(program.mName, vertexBlock, kVertexBlock);
  const GLuint pixelBlock = glGetUniformBlockIndex(program.mName, "PixelConstants");
  if (pixelBlock != GL_INVALID_INDEX) glUniformBlockBinding(program.mName, pixelBlock, kPixelBlock);
  // Sampler uniforms are set on the program in use, so linking has to switch to this one. That is
  // why mpProgram is dropped further down: the next draw must call glUseProgram again.
  glUseProgram(program.mName);
  char name[8];
  for (int unit = 0; unit < static_cast<int>(kSamplerSlots); ++unit) {
    const bool pixelSampler = unit < static_cast<int>(kD3DPixelSamplerCount);
    // Pixel samplers come first and are named s0, s1 and so on; the slots after them are the
    // vertex samplers, named from vs0. The slot number is also the texture unit, which is what
    // lets ApplySamplers bind by slot.
    std::snprintf(name, sizeof(name), pixelSampler ? "s%d" : "vs%d",
                  pixelSampler ? unit : unit - static_cast<int>(kD3DPixelSamplerCount));
    const GLint location = glGetUniformLocation(program.mName, name);
    if (location < 0) continue;
    glUniform1i(location, unit);
    // One bit per slot that the linker kept. A sampler the shaders do not use has no location,
    // gets no bit, and costs nothing in ApplySamplers.
    program.mSamplerSlots |= 1u << unit;
  }
  program.mTargetSize = glGetUniformLocation(program.mName, "dx_TargetSize");
  program.mAlphaTest = glGetUniformLocation(program.mName, "dx_AlphaTest");
  // The program in use changed behind the cache.
  mpProgram = nullptr;
  mDirty |= kChangedShaders;
  return &mPrograms.emplace(key, program).first->second;
}

// Puts the current shader pair in use and brings its two small uniforms up to date. It answers
// false when a shader is missing, and the draw is then dropped. It must run before ApplySamplers,
// which reads mpProgram's slots.
bool GLDevice::ApplyProgram() {
  if ((mDirty & kChangedShaders) != 0 || mpProgram == nullptr) {
    if (mpVertexShader == nullptr || mpPixelShader == nullptr || mpVertexShader->mGLName == 0 ||
        mpPixelShader->mGLName == 0) {
      // Reported once per device, so an application that draws this way each frame does not flood
      // the output.
      if (!mWarnedNoShader) {
        std::fprintf(stderr, "draw without a vertex and a pixel shader: skipped\n");
        mWarnedNoShader = true;
      }
      return false;
    }
    std::string failure;
    Program* program = LinkProgram(mpVertexShader->mGLName, mpPixelShader->mGLName, &failure);
    if (!program->mLinked && !failure.empty()) std::fprintf(stderr, "shaders do not link:\n%s\n", failure.c_str());
    if (mpProgram != program) {
      glUseProgram(program->mName);
      // Another program may read samplers the last one left alone.
      if (mpProgram == nullptr || (program->mSamplerSlots & ~mpProgram->mSamplerSlots) != 0) {
        mDirty |= kChangedSamplers;
      }
      mpProgram = program;
    }
    mDirty &= ~kChangedShaders;
  }
  Program& program = *mpProgram;
  // Width, height and their reciprocals, taken from the viewport and not from the surface: 800x450
  // gives 800, 450, 0.00125 and 0.00222. A zero dimension gives a zero reciprocal instead of a
  // division by zero.
  const float size[4] = {static_cast<float>(mViewport.Width), static_cast<float>(mViewport.Height),
                         mViewport.Width ? 1.0f / static_cast<float>(mViewport.Width) : 0.0f,
                         mViewport.Height ? 1.0f / static_cast<float>(mViewport.Height) : 0.0f};
  if (std::memcmp(size, program.mLastTargetSize, sizeof(size)) != 0) {
    glUniform4fv(program.mTargetSize, 1, size);
    std::memcpy(program.mLastTargetSize, size, sizeof(size));
  }
  // Direct3D's comparisons start at 1, so 0 in the first component tells the shader that alpha
  // testing is off. The reference is sent as 0 to 255, not scaled to 0 to 1.
  const float alpha[2] = {mRenderStates[D3DRS_ALPHATESTENABLE] ? static_cast<float>(mRenderStates[D3DRS_ALPHAFUNC])
                                                                : 0.0f,
                          static_cast<float>(mRenderStates[D3DRS_ALPHAREF] & 0xFF)};
  if (std::memcmp(alpha, program.mLastAlphaTest, sizeof(alpha)) != 0) {
    glUniform4f(program.mAlphaTest, alpha[0], alpha[1], 0.0f, 0.0f);
    std::memcpy(program.mLastAlphaTest, alpha, sizeof(alpha));
  }
  return true;
}

// Textures and sampler parameters of the slots the program reads; a slot
// it does not read keeps whatever it had (GL never looks at it), so a group
// that unbinds its textures costs nothing until a program reads the slot.
void GLDevice::ApplySamplers() {
  if ((mDirty & kChangedSamplers) == 0) return;
  mDirty &= ~kChangedSamplers;
  uint32_t slots = mpProgram != nullptr ? mpProgram->mSamplerSlots : 0;
  while (slots != 0) {
    const GLuint slot = static_cast<GLuint>(__builtin_ctz(slots));
    // Clears the lowest set bit, the one just handled: slots 1 and 4, binary 10010, are visited as
    // 1 and then 4.
    slots &= slots - 1;
    TextureBase* texture = mTextures[slot];
    SamplerApplied& applied = mSamplerApplied[slot];
    const GLuint name = texture != nullptr ? texture->mGLName : 0;
    const GLenum target = texture != nullptr ? texture->mGLTarget : GL_TEXTURE_2D;
    if (!applied.mValid || applied.mTexture != name || applied.mTarget != target) {
      glActiveTexture(GL_TEXTURE0 + slot);
      // A unit has a separate binding for each target, so binding a 2D texture would leave a cube
      // map bound beside it. The old target is emptied to keep one texture per unit, as the record
      // assumes.
      if (applied.mValid && applied.mTarget != target && applied.mTexture != 0) glBindTexture(applied.mTarget, 0);
      glBindTexture(target, name);
      applied.mTexture = name;
      applied.mTarget = target;
      applied.mValid = true;
    }
    // Without a texture the unit reads nothing: its parameters wait for one.
    if (name == 0) continue;
    // Comparison follows from the texture's format and not from a sampler state, so replacing a
    // D24S8 texture by an INTZ one changes the sampler even when the states are equal.
    const bool compare = FormatFor(texture->Format()).mCompare;
    const auto& states = mSamplerStates[slot];
    const bool all = !applied.mStatesValid;
    if (!all && applied.mStates == states && applied.mCompare == compare) continue;
    const auto& was = applied.mStates;
    auto changed = [&](std::initializer_list<D3DSAMPLERSTATETYPE> types) {
      if (all) return true;
      for (D3DSAMPLERSTATETYPE type : types) {
        if (states[type] != was[type]) return true;
      }
      return false;
    };
    const GLuint sampler = mSamplers[slot];
    if (changed({D3DSAMP_ADDRESSU})) {
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(states[D3DSAMP_ADDRESSU])));
    }
    if (changed({D3DSAMP_ADDRESSV})) {
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(states[D3DSAMP_ADDRESSV])));
    }
    if (changed({D3DSAMP_ADDRESSW})) {
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(states[D3DSAMP_ADDRESSW])));
    }
    if (changed({D3DSAMP_BORDERCOLOR})) {
      const DWORD border = states[D3DSAMP_BORDERCOLOR];
      // Unpacked from the alpha, red, green, blue order of a D3DCOLOR into GL's red, green, blue,
      // alpha.
      const float borderColor[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f,
                                    (border & 0xFF) / 255.0f, (border >> 24) / 255.0f};
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColor);
    }
    const DWORD minFilter = states[D3DSAMP_MINFILTER], mipFilter = states[D3DSAMP_MIPFILTER];
    if (changed({D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})) {
      const bool linearMin = minFilter == D3DTEXF_LINEAR || minFilter == D3DTEXF_ANISOTROPIC;
      GLenum min = linearMin ? GL_LINEAR : GL_NEAREST;
      // GL folds both Direct3D filters into one value. Linear minification alone gives GL_LINEAR,
      // with a point mip filter GL_LINEAR_MIPMAP_NEAREST, and with a linear one
      // GL_LINEAR_MIPMAP_LINEAR. Any other mip filter value samples the base level only.
      if (mipFilter == D3DTEXF_POINT) min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (mipFilter == D3DTEXF_LINEAR) min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    }
    if (changed({D3DSAMP_MAGFILTER})) {
      const DWORD magFilter = states[D3DSAMP_MAGFILTER];
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                          magFilter == D3DTEXF_LINEAR || magFilter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST);
    }
    if (mHasAnisotropy && changed({D3DSAMP_MINFILTER, D3DSAMP_MAXANISOTROPY})) {
      // The amount applies just when minification asks for anisotropic filtering; otherwise it
      // goes back to 1, which turns it off. GL rejects amounts below 1, hence the lower bound.
      const float amount = minFilter == D3DTEXF_ANISOTROPIC
                               ? static_cast<float>(std::max<DWORD>(1, states[D3DSAMP_MAXANISOTROPY]))
                               : 1.0f;
      glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, amount);
    }
    if (changed({D3DSAMP_MIPMAPLODBIAS})) {
      float bias = 0.0f;
      // The state holds the bits of a float, as the depth bias does.
      std::memcpy(&bias, &states[D3DSAMP_MIPMAPLODBIAS], 4);
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
    }
    if (changed({D3DSAMP_MAXMIPLEVEL})) {
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(states[D3DSAMP_MAXMIPLEVEL]));
    }
    if (all || compare != applied.mCompare) {
      glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
      // Set once per sampler and left alone, since no Direct3D sampler state changes it: the
      // lookup passes where the reference is less than or equal to the stored depth.
      if (all) glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (changed({D3DSAMP_SRGBTEXTURE})) {
      // Textures stored as sRGB are decoded to linear values when the state asks, and otherwise
      // give their stored values as they are.
      glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT,
                          states[D3DSAMP_SRGBTEXTURE] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    }
    applied.mStates = states;
    applied.mCompare = compare;
    applied.mStatesValid = true;
  }
}

void GLDevice::BackendReadBuffer(BufferCore* buffer, uint32_t offset, uint32_t size, uint8_t* out) {
  if (buffer->mGLName == 0 || size == 0) return;
  FreeDeadNames();
  glBindBuffer(GL_COPY_READ_BUFFER, buffer->mGLName);
  // The copy targets are used for transfers because the index-buffer binding belongs to the bound
  // vertex array and would be changed by binding there.
  glGetBufferSubData(GL_COPY_READ_BUFFER, offset, size, out);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

void GLDevice::BackendUploadBuffer(BufferCore* buffer, uint32_t offset, uint32_t size, const uint8_t* data) {
  if (buffer->mGLName == 0 || size == 0) return;
  FreeDeadNames();
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->mGLName);
  glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
}

// Sends the bytes written since the last upload (buffers that keep a copy).
void GLDevice::UploadBuffer(BufferCore* buffer) {
  if (buffer == nullptr || buffer->mGLName == 0 || !buffer->IsGpuStale()) return;
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->mGLName);
  // One range from the first stale byte to the last. It is marked current only after the call,
  // since the mark would lose the range.
  glBufferSubData(GL_COPY_WRITE_BUFFER, buffer->StaleBegin(), buffer->StaleEnd() - buffer->StaleBegin(),
                  buffer->Bytes().data() + buffer->StaleBegin());
  buffer->MarkGpuCurrent();
}

// Binds the vertex array object of the declaration and buffers set (made on
// first use), brings its buffers up to date and answers the instance count.
uint32_t GLDevice::ApplyGeometry() {
  if ((mDirty & kChangedGeometry) != 0 || mBoundVertexArray == 0) {
    mDirty &= ~kChangedGeometry;
    VertexArrayKey key;
    // 0 stands for no declaration, and below it for no index buffer, so both cases have a key of
    // their own.
    key.mDeclaration = mpDeclaration != nullptr ? mpDeclaration->Number() : 0;
    key.mIndices = mpIndices != nullptr ? mpIndices->mGLName : 0;
    mArrayBufferCount = 0;
    if (mpIndices != nullptr) mArrayBuffers[mArrayBufferCount++] = mpIndices;
    uint32_t streamsUsed = 0;
    if (mpDeclaration != nullptr) {
      for (const D3DVERTEXELEMENT9& element : mpDeclaration->Elements()) {
        // Stream 0xFF is the end marker of a Direct3D declaration; reading on would index mStreams
        // out of range.
        if (element.Stream == 0xFF) break;
        const StreamSource& stream = mStreams[element.Stream];
        // Several elements usually share a stream, and its entry is needed once. A stream without
        // a buffer stays zero in the key and its elements are left disabled below.
        if (stream.mpBuffer == nullptr || ((streamsUsed >> element.Stream) & 1) != 0) continue;
        streamsUsed |= 1u << element.Stream;
        const bool perInstance = (stream.mFrequency & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
        key.mStreams[element.Stream * 3u] = stream.mpBuffer->mGLName;
        key.mStreams[element.Stream * 3u + 1] = stream.mOffset;
        // The top bit is free because a stride does not come near it. A stride of 32 that steps
        // per instance is stored as 0x80000020, so the same buffer used per vertex gets a
        // different vertex array.
        key.mStreams[element.Stream * 3u + 2] = stream.mStride | (perInstance ? 0x80000000u : 0u);
        mArrayBuffers[mArrayBufferCount++] = stream.mpBuffer;
      }
    }
    auto found = mVertexArrays.find(key);
    if (found == mVertexArrays.end()) {
      GLuint array = 0;
      glGenVertexArrays(1, &array);
      glBindVertexArray(array);
      // Follows the bind above because GL stores the index-buffer binding in the vertex array that
      // is bound at that moment.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, key.mIndices);
      if (mpDeclaration != nullptr) {
        for (const D3DVERTEXELEMENT9& element : mpDeclaration->Elements()) {
          if (element.Stream == 0xFF) break;
          const int32_t location = VertexInputLocation(element.Usage, element.UsageIndex);
          AttributeType type{};
          const StreamSource& stream = mStreams[element.Stream];
          // An element is left out when the shaders have no input for its usage, when GL has no
          // matching type, or when its stream has no buffer. Its attribute stays disabled and
          // reads GL's constant value.
          if (location < 0 || !AttributeFor(element.Type, type) || stream.mpBuffer == nullptr) continue;
          glBindBuffer(GL_ARRAY_BUFFER, stream.mpBuffer->mGLName);
          // The stream's offset plus the element's place in the vertex: an element at byte 12 in a
          // stream that starts at byte 256 begins at 268. GL takes this buffer offset in a pointer
          // argument.
          const uint64_t offset = static_cast<uint64_t>(stream.mOffset) + element.Offset;
          glVertexAttribPointer(static_cast<GLuint>(location), type.mSize, type.mType, type.mNormalized,
                                static_cast<GLsizei>(stream.mStride), reinterpret_cast<const void*>(offset));
          const bool perInstance = (stream.mFrequency & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
          glVertexAttribDivisor(static_cast<GLuint>(location), perInstance ? 1 : 0);
          glEnableVertexAttribArray(static_cast<GLuint>(location));
        }
      }
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      found = mVertexArrays.emplace(key, array).first;
      mBoundVertexArray = array;
    } else if (found->second != mBoundVertexArray) {
      glBindVertexArray(found->second);
      mBoundVertexArray = found->second;
    }
  }
  // Done at each draw, even with the same vertex array, because the application may have written
  // new bytes without changing a binding.
  for (uint32_t i = 0; i < mArrayBufferCount; ++i) UploadBuffer(mArrayBuffers[i]);
  uint32_t instances = 1;
  if ((mStreams[0].mFrequency & D3DSTREAMSOURCE_INDEXEDDATA) != 0) {
    // The low 30 bits of stream 0's frequency are the instance count, with the indexed-data flag
    // above them, so the flag combined with 500 draws 500 instances. It is not part of the key and
    // is read at each draw. A count of 0 is raised to 1.
    instances = std::max(1u, mStreams[0].mFrequency & 0x3FFFFFFFu);
  }
  return instances;
}

// Marks GL's copy as the newer one, so that a later read of these surfaces goes through
// BackendReadSurface first.
void GLDevice::MarkTargetsDrawn() {
  for (SurfaceImpl* target : mTargets) {
    if (target != nullptr) target->MarkGpuNewer();
  }
  if (mpDepth != nullptr) mpDepth->MarkGpuNewer();
}

void GLDevice::BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  FreeDeadNames();
  BindTargets();
  // The applied table has to describe GL before `open` below compares against it, and on the first
  // use only this call makes it so.
  ApplyRasterState();
  ApplyViewport();
  // Clear fills the viewport whatever the masks and scissor say: open what is
  // closed and note in the applied tables what GL now has, so the next draw
  // sends back just those states.
  DWORD* applied = mAppliedStates.data();
  // Sends the open value if GL does not have it yet and records it. The application's own value in
  // mRenderStates is untouched; the raster bit makes the next ApplyRasterState see the difference
  // and restore it.
  auto open = [&](D3DRENDERSTATETYPE state, DWORD all, auto&& set) {
    if (applied[state] == all) return;
    set();
    applied[state] = all;
    mDirty |= kChangedRaster;
  };
  open(D3DRS_SCISSORTESTENABLE, 1, [] { glEnable(GL_SCISSOR_TEST); });
  const D3DRENDERSTATETYPE masks[4] = {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                                       D3DRS_COLORWRITEENABLE3};
  for (GLuint i = 0; i < 4; ++i) open(masks[i], 0xF, [i] { glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); });
  open(D3DRS_ZWRITEENABLE, 1, [] { glDepthMask(GL_TRUE); });
  open(D3DRS_STENCILWRITEMASK, 0xFF, [] { glStencilMask(0xFF); });
  const float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         (color >> 24) / 255.0f};
  // A count of 0 means the whole viewport, which is handled as one area; ClearArea works out the
  // edges in both cases.
  const uint32_t areas = count == 0 ? 1 : count;
  for (uint32_t a = 0; a < areas; ++a) {
    int64_t x1, y1, x2, y2;
    ClearArea(count, rects, a, x1, y1, x2, y2);
    if (x2 <= x1 || y2 <= y1) continue;
    const RECT area{static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                    static_cast<int32_t>(y2)};
    // The scissor rectangle does the limiting, since a GL clear ignores the viewport. The edges
    // 10, 20, 110, 70 become a box at 10, 20 of size 100x50. Marking the viewport bit lets
    // ApplyViewport put the application's rectangle back.
    if (!mScissorValid || std::memcmp(&area, &mAppliedScissor, sizeof(area)) != 0) {
      glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
      mAppliedScissor = area;
      mScissorValid = true;
      mDirty |= kChangedViewport;
    }
    if ((flags & D3DCLEAR_TARGET) != 0) {
      for (GLint i = 0; i < static_cast<GLint>(kD3DMaxRenderTargets); ++i) {
        if (mTargets[i] != nullptr && mTargets[i]->GLTexture() != 0) glClearBufferfv(GL_COLOR, i, rgba);
      }
    }
    const bool depth = (flags & D3DCLEAR_ZBUFFER) != 0, stencilToo = (flags & D3DCLEAR_STENCIL) != 0;
    // Both are cleared in a single call when asked for together, as the format stores them
    // together. The stencil value is cut to the eight bits stored.
    if (depth && stencilToo) glClearBufferfi(GL_DEPTH_STENCIL, 0, z, static_cast<GLint>(stencil & 0xFF));
    else if (depth) glClearBufferfv(GL_DEPTH, 0, &z);
    else if (stencilToo) {
      const GLint value = static_cast<GLint>(stencil & 0xFF);
      glClearBufferiv(GL_STENCIL, 0, &value);
    }
  }
  MarkTargetsDrawn();
}

void GLDevice::BackendDraw(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount, bool indexed,
                           int32_t baseVertex, uint32_t startIndex) {
  // Comes first because freeing a shader, buffer or texture can unset the program, the vertex
  // array or an attachment, and the calls below then repair them within this same draw.
  FreeDeadNames();
  if (!ApplyProgram()) return;
  BindTargets();
  ApplyRasterState();
  ApplyViewport();
  ApplySamplers();
  if (mVertexDirtyLow < mVertexDirtyHigh) {
    glBindBuffer(GL_UNIFORM_BUFFER, mVertexUbo);
    // A register is four floats, so 16 bytes in the buffer and 4 elements in the table: a range
    // that starts at register 4 begins at byte 64 and at float 16.
    glBufferSubData(GL_UNIFORM_BUFFER, mVertexDirtyLow * 16, (mVertexDirtyHigh - mVertexDirtyLow) * 16,
                    mVertexConstants.data() + mVertexDirtyLow * 4);
    mVertexDirtyLow = mVertexDirtyHigh = 0;
  }
  if (mPixelDirtyLow < mPixelDirtyHigh) {
    glBindBuffer(GL_UNIFORM_BUFFER, mPixelUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, mPixelDirtyLow * 16, (mPixelDirtyHigh - mPixelDirtyLow) * 16,
                    mPixelConstants.data() + mPixelDirtyLow * 4);
    mPixelDirtyLow = mPixelDirtyHigh = 0;
  }
  const uint32_t instances = ApplyGeometry();
  const GLenum mode = PrimitiveMode(type);
  const GLsizei count = static_cast<GLsizei>(VertexCountOf(type, primitiveCount));
  if (indexed) {
    // Indexed drawing needs an index buffer to be set; it is read here without a test.
    const bool wide = mpIndices->Format() == D3DFMT_INDEX32;
    // The index buffer comes from the bound vertex array, so the pointer argument is a byte
    // offset: start index 6 is byte 12 with 16-bit indices and byte 24 with 32-bit ones.
    // baseVertex is then added to each index by GL.
    const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2));
    glDrawElementsInstancedBaseVertex(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, offset,
                                      static_cast<GLsizei>(instances), baseVertex);
  } else {
    glDrawArraysInstanced(mode, static_cast<GLint>(startVertex), count, static_cast<GLsizei>(instances));
  }
  MarkTargetsDrawn();
}

// Copies the back buffer to the window, scaled to its size, and swaps. The copy changes GL state
// outside the Apply methods, so the end of the function writes the new values into the applied
// table.
HRESULT GLDevice::BackendPresent() {
  FreeDeadNames();
  if (mpContext->IsHeadless() || mpBackBuffer == nullptr) {
    // There is no swap to push the queued commands to the driver, so a flush does it.
    glFlush();
    return D3D_OK;
  }
  // The back buffer is stored top row first; the window's rows go bottom up.
  int width = 0, height = 0;
  // Without a drawable size there is nothing to copy to, and presenting still counts as done.
  if (!mpContext->GetDrawableSize(width, height)) return D3D_OK;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mReadFbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mpBackBuffer->GLTexture(), 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A framebuffer copy obeys the scissor test, so a rectangle left from drawing would cut the
  // picture.
  glDisable(GL_SCISSOR_TEST);
  // Keeps the copy from encoding the stored values to sRGB once more.
  glDisable(GL_FRAMEBUFFER_SRGB);
  // The form without an index sets the mask of every draw buffer, which is why all four mask
  // entries are updated below.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const GLint w = static_cast<GLint>(mpBackBuffer->Desc().Width), h = static_cast<GLint>(mpBackBuffer->Desc().Height);
  // The destination runs from `height` down to 0, which turns the picture over. An 800x450 back
  // buffer in a 1600x900 window goes from row 900 to row 0 and is filtered linearly; at equal
  // sizes the pixels are copied unfiltered.
  glBlitFramebuffer(0, 0, w, h, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    (w == width && h == height) ? GL_NEAREST : GL_LINEAR);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  mpContext->SwapBuffers();
  // What the copy changed, as the applied tables see it.
  mDrawFramebufferBound = false;
  mAppliedStates[D3DRS_SCISSORTESTENABLE] = 0;
  mAppliedStates[D3DRS_SRGBWRITEENABLE] = 0;
  for (D3DRENDERSTATETYPE mask : {D3DRS_COLORWRITEENABLE, D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                                  D3DRS_COLORWRITEENABLE3}) {
    mAppliedStates[mask] = 0xF;
  }
  // The next draw or clear compares the tables and sends back just the states whose wanted value
  // differs.
  mDirty |= kChangedRaster;
  return D3D_OK;
}

// The adapter as the context offers it, at shader-model-3 level.
RecordingProfile ProfileFromContext(bool headless) {
  RecordingProfile profile = RecordingProfile::ShaderModel3();
  D3DCAPS9& caps = profile.mCaps;
  GLint value = 0;
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &value);
  // Limited to the four colour slots the device has: a driver that offers 8 draw buffers reports
  // 4.
  caps.NumSimultaneousRTs = static_cast<DWORD>(std::clamp(value, 1, 4));
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  caps.MaxTextureWidth = caps.MaxTextureHeight = static_cast<DWORD>(value);
  if (AnisotropyUsable()) {
    float anisotropy = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    caps.MaxAnisotropy = static_cast<DWORD>(anisotropy);
  } else {
    caps.MaxAnisotropy = 1;
    // The filter flags go along with the limit, so an application that checks either one finds no
    // anisotropic filtering.
    caps.TextureFilterCaps &= ~(D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC);
  }
  if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) {
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) profile.RemoveFormat(format);
  }
  if (!epoxy_has_gl_extension("GL_EXT_texture_sRGB_decode")) {
    // Without it 8-bit textures could not be read undecoded.
    profile.mFormats.clear();
  }
  if (caps.NumSimultaneousRTs < 4) caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS;
  (void)headless;
  return profile;
}

// With a display, its modes and desktop mode; headless, the usual sizes.
void DisplayModesInto(RecordingProfile& profile, bool headless) {
  // The profile keeps the modes it came with when headless or when SDL's video part is not
  // running, since SDL could not answer then.
  if (headless || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  std::vector<D3DDISPLAYMODE> modes;
  // SDL answers a negative number on failure. The loop then does not run, the list stays empty and
  // the profile's own modes remain.
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
      modes.push_back(D3DDISPLAYMODE{static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h),
                                     static_cast<uint32_t>(mode.refresh_rate), D3DFMT_X8R8G8B8});
    }
  }
  if (!modes.empty()) profile.mDisplayModes = modes;
  SDL_DisplayMode desktop{};
  // The desktop mode replaces the adapter mode only when SDL gives a real size, so a failed query
  // leaves the profile's value.
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    profile.mAdapterMode = D3DDISPLAYMODE{static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                                          static_cast<uint32_t>(desktop.refresh_rate), D3DFMT_X8R8G8B8};
  }
}

}  // namespace

// Creates the context, checks that it offers what the back end cannot do without, and hands it to
// a new GLDirect3D that owns it from then on. On failure it answers null; `error` may be null, in
// which case the reason is dropped.
IDirect3D9* CreateGLDirect3D(HWND window, std::string* error) {
  std::unique_ptr<GLContext> context = GLContext::Create(window, error);
  if (context == nullptr) return nullptr;
  // Direct3D's depth range and row order rest on clip control.
  if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
    if (error != nullptr) *error = "the GL context has no clip control";
    // Released before the unique_ptr destroys the context on return, so that it is not destroyed
    // while still current here.
    context->ReleaseCurrent();
    return nullptr;
  }
  RecordingProfile profile = ProfileFromContext(context->IsHeadless());
  // An empty format list is how ProfileFromContext reports that sRGB decoding cannot be switched
  // off.
  if (profile.mFormats.empty()) {
    if (error != nullptr) *error = "the GL context lacks sRGB decode control";
    context->ReleaseCurrent();
    return nullptr;
  }
  DisplayModesInto(profile, context->IsHeadless());
  return new GLDirect3D(std::move(profile), std::move(context));
}

}  // namespace D3D9Shim
