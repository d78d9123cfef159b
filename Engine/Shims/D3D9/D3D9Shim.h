// D3D9Shim: making the Direct3D object, choosing its back end, moving its
// context between threads, the recording back end's controls, the shader
// blob format, and reading surfaces back as pictures.
//
// Back ends:
// - GL: OpenGL 3.3 core through libepoxy, in the game window (an SDL window
//   made with SDL_WINDOW_OPENGL) when the window handle names one, else
//   headless in an EGL context on Mesa's surfaceless platform. The back
//   buffer is an off-screen target; Present copies it into the window.
// - Recording: resources are CPU byte arrays, every call is logged, creation
//   succeeds; capabilities, formats and display modes come from a profile;
//   present, cooperative-level and reset answers and allocation failures can
//   be scripted. Clear writes the bound targets' bytes; draws only log.
//
// Threads: a Direct3D object and the device made from it share one context.
// It is current on the thread that made the object; every call on the object,
// its device and its resources (except AddRef/Release) runs on the thread
// where it is current. To hand it to another thread, ReleaseCurrent on the
// old thread, then MakeCurrent on the new one. Releasing a resource on
// another thread is allowed: its device objects are freed by the next call
// on the owning thread.
//
// Sanitizers: under ThreadSanitizer, runs that use the GL back end need
// LP_NUM_THREADS=0 (the software rasteriser's own threads race inside the
// driver).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "D3D9/D3D9.h"

namespace D3D9Shim {

enum class Backend {
  kAuto,       // GL when a context can be made, else recording
  kGL,         // GL or nothing
  kRecording,  // always recording
};

// What a recording Direct3D object offers.
struct RecordingProfile {
  struct FormatSupport {
    D3DFORMAT mFormat;
    D3DRESOURCETYPE mType;
    DWORD mUsage;  // the usage bits (and D3DUSAGE_QUERY_ bits) this format may have for mType
  };

  D3DCAPS9 mCaps{};
  std::vector<FormatSupport> mFormats;        // CheckDeviceFormat answers from this list
  bool mNullMatchesDepth = true;              // CheckDepthStencilMatch of D3DFMT_NULL with D16/D24X8
  std::vector<D3DDISPLAYMODE> mDisplayModes;  // the adapter's modes, in enumeration order
  D3DDISPLAYMODE mAdapterMode{1920, 1080, 60, D3DFMT_X8R8G8B8};
  uint32_t mAdapterCount = 1;
  bool mFailCreateObject = false;       // Direct3D object creation answers null
  bool mFailAdapterDisplayMode = false; // GetAdapterDisplayMode answers D3DERR_NOTAVAILABLE
  bool mFailDeviceCaps = false;         // GetDeviceCaps answers D3DERR_NOTAVAILABLE
  bool mFailHardwareDevice = false;     // CreateDevice with hardware vertex processing fails
  bool mFailSoftwareDevice = false;     // CreateDevice with software vertex processing fails
  // Reset refuses while default-pool resources made by the application are alive, as the platform does.
  bool mResetNeedsDefaultPoolReleased = false;

  // Shader model 3, four targets, INTZ, DF16/DF24, D16/D24X8 depth textures,
  // NULL targets, ATI1/ATI2, float targets, vertex textures, anisotropy 16.
  static RecordingProfile ShaderModel3();
  // Shader model 2, one target, no depth textures, no float targets, no ATI formats.
  static RecordingProfile ShaderModel2();
  void RemoveFormat(D3DFORMAT format);  // the format is then missing for every use
  void AddFormat(D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage);
};

// Process-wide choice for Direct3DCreate9 and CreateDirect3D9(window). The
// profile is copied; null keeps the shader-model-3 profile. Thread-safe.
void SetDefaultBackend(Backend backend, const RecordingProfile* profile = nullptr);
Backend GetDefaultBackend();

// The Direct3D object for the game window (0: headless), with the default
// back end or the one named. Its context is current on the calling thread.
// Null when none can be made; LastError() says why.
IDirect3D9* CreateDirect3D9(HWND window);
IDirect3D9* CreateDirect3D9(Backend backend, HWND window, const RecordingProfile* profile = nullptr);
// Why the last creation on this thread answered null, or fell back to recording.
std::string LastError();

bool IsRecording(IDirect3D9* direct3d);
bool IsRecording(IDirect3DDevice9* device);

// Context ownership (see the threading rule above). MakeCurrent answers false
// when the context cannot be made current on this thread.
bool MakeCurrent(IDirect3D9* direct3d);
void ReleaseCurrent(IDirect3D9* direct3d);
bool MakeCurrent(IDirect3DDevice9* device);
void ReleaseCurrent(IDirect3DDevice9* device);

// Controls and inspection of a recording device (tests).
class Recording {
 public:
  // The call log: one line per call, "Name(arg, arg)"; objects are written
  // "#n" by creation number on this device (null as "null"), floats with %g.
  virtual std::vector<std::string> GetLog() = 0;
  virtual std::vector<std::string> TakeLog() = 0;  // answers the log and empties it
  virtual void ClearLog() = 0;
  virtual void SetLogging(bool on) = 0;                  // on at creation
  virtual size_t CountCalls(std::string_view name) = 0;  // log lines of that call

  // Scripted answers, used in order; an empty queue answers D3D_OK.
  virtual void QueuePresentResults(const std::vector<HRESULT>& results) = 0;
  virtual void QueueCooperativeLevelResults(const std::vector<HRESULT>& results) = 0;
  virtual void QueueResetResults(const std::vector<HRESULT>& results) = 0;
  // The next `count` resource creations answer D3DERR_OUTOFVIDEOMEMORY.
  virtual void FailNextAllocations(uint32_t count) = 0;
  // Creations that would take the live resource bytes above `bytes` fail (0: no limit).
  virtual void SetAllocationBudget(uint64_t bytes) = 0;

  virtual uint32_t ObjectNumber(IUnknown* object) = 0;  // its "#n" in the log, 0 for null or foreign
  virtual uint32_t LiveObjectCount() = 0;               // resources, shaders and declarations not yet deleted
  virtual uint64_t LiveResourceBytes() = 0;
  virtual uint32_t DefaultPoolObjectsAtLastReset() = 0; // application-made default-pool resources alive at Reset
  virtual uint32_t WrongThreadCalls() = 0;              // calls from a thread where the device was not current
  virtual void GetVertexConstants(uint32_t startRegister, uint32_t count, float* out) = 0;
  virtual void GetPixelConstants(uint32_t startRegister, uint32_t count, float* out) = 0;
  virtual IDirect3DBaseTexture9* GetTexture(DWORD sampler) = 0;  // no reference added
  virtual uint32_t GetStreamFrequency(uint32_t stream) = 0;

 protected:
  ~Recording() = default;
};
Recording* GetRecording(IDirect3DDevice9* device);  // null for a GL device

// ---- Shader blobs ---------------------------------------------------------------
// Byte code handed to CreateVertexShader / CreatePixelShader: the version
// token (D3DVS_VERSION / D3DPS_VERSION of 2.0 or 3.0, so D3DXGetShaderVersion
// and the caps check read it), the four bytes "GLSL", a 32-bit little-endian
// text length, then the GLSL text (no terminator needed). A blob whose length
// runs past its size, or whose token names another stage or version, is
// refused. The stored form replaces Direct3D's byte code with GLSL text:
// the engine's effects are written in GLSL, and the token keeps the shader
// model checks of the effect loader working unchanged.
//
// The text is the shader's body without a #version line; the GL back end
// puts in front of it:
// - vertex shaders: `layout(std140) uniform VertexConstants { vec4 vc[256]; };`
//   pixel shaders:  `layout(std140) uniform PixelConstants { vec4 pc[224]; };`
//   (the register files of Set*ShaderConstantF);
// - pixel shaders: outputs `oC0` to `oC3` (vec4, locations 0 to 3); alpha
//   testing (D3DRS_ALPHATESTENABLE, ALPHAFUNC, ALPHAREF) is applied to oC0
//   after the shader's main;
// - vertex shaders: the half-pixel offset applied to gl_Position after the
//   shader's main, from the target-size uniform the device keeps current.
// The text declares its own samplers, named by register: `s0`-`s15` (pixel
// samplers 0-15) and `vs0`-`vs3` (vertex samplers 257-260); depth textures of
// D16/D24X8 compare (use sampler2DShadow), INTZ/DF16/DF24 read plain depth.
// Vertex inputs are `layout(location = N) in`, N from the declaration's usage:
// VertexInputLocation below.
inline constexpr uint32_t kShaderBlobMarker = MakeFourCC('G', 'L', 'S', 'L');
inline constexpr uint32_t kShaderBlobHeaderSize = 12;
std::vector<uint8_t> MakeShaderBlob(DWORD versionToken, std::string_view glsl);
// False when the blob is shorter than its header, lacks the marker, or its length runs past `size`.
bool ReadShaderBlob(const void* blob, size_t size, DWORD* versionToken, std::string_view* glsl);
// Vertex input location of a declaration element: POSITION0 0, TEXCOORD0 1,
// NORMAL0 2, BLENDWEIGHT0 3, BLENDINDICES0 4, COLOR0 5, COLOR1 6, TANGENT0 7,
// NORMAL1 8, TEXCOORD2-5 9-12, TEXCOORD1 13, BINORMAL0 14, PSIZE0 15; -1 for
// any other usage.
int32_t VertexInputLocation(uint8_t usage, uint8_t usageIndex);
// Why the last CreateVertexShader / CreatePixelShader on this device failed:
// the GLSL compiler's log, or what is wrong with the blob; empty after a
// success. Threads: the device's own thread.
std::string LastShaderMessage(IDirect3DDevice9* device);
// Makes ready what drawing with this vertex and pixel shader pair needs, so
// that its first draw does not stall: GL links each pair into one program,
// a step Direct3D does not have. Effect loaders call it for every pass when
// they make its shaders. False when the pair cannot be drawn together
// (LastShaderMessage then says why); the recording back end answers true.
// Threads: the device's own thread.
bool PrepareShaderPair(IDirect3DDevice9* device, IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel);

// The text the GL back end puts around a shader body (the declarations above
// in front, the half-pixel offset or alpha test behind); tools and tests that
// check shaders outside a device compile exactly this.
struct ShaderSourceParts {
  const char* mPrelude;
  const char* mEpilogue;
};
ShaderSourceParts GetShaderSourceParts(bool pixel);
std::string ComposeShaderSource(bool pixel, std::string_view body);

// Compiles and links shader bodies as the GL back end would, in a headless
// context of its own (current on the creating thread while the checker
// lives; make another context current again afterwards).
class GLSLChecker {
 public:
  // Null when no context can be made, with the reason in *error.
  static std::unique_ptr<GLSLChecker> Create(std::string* error);
  virtual ~GLSLChecker() = default;
  // False with the compiler's log in *log when the body does not compile.
  virtual bool Compile(bool pixel, std::string_view body, std::string* log) = 0;
  // Both bodies compiled and linked into one program; false with the log.
  virtual bool Link(std::string_view vertexBody, std::string_view pixelBody, std::string* log) = 0;
  virtual const std::string& Renderer() const = 0;  // GL_RENDERER
};

// ---- Pictures -----------------------------------------------------------------------
// Reads a surface of any format the D3DX loads decode (render targets and the
// back buffer included) as 8-bit RGBA, top row first.
bool ReadSurfaceRGBA(IDirect3DSurface9* surface, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height);
bool WritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height);
bool WriteSurfacePng(IDirect3DSurface9* surface, const std::string& path);

// The GL renderer string of a GL Direct3D object ("" for recording).
std::string RendererName(IDirect3D9* direct3d);

}  // namespace D3D9Shim
