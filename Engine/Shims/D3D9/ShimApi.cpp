// The shim's own entry points: back-end choice, object creation, context
// ownership, recording access, shader blobs and pictures.
#include <cstring>
#include <mutex>

#include "D3D9/D3D9Shim.h"
#include "D3D9/DeviceCore.h"
#include "D3D9/RecordingBackend.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace D3D9Shim {

namespace {

std::mutex gDefaultMutex;
Backend gDefaultBackend = Backend::kAuto;
std::unique_ptr<RecordingProfile> gDefaultProfile;
// One per thread, so LastError reports only on creations made by the calling thread.
thread_local std::string tLastError;

// Gives null for an interface some other implementation made, which is why the callers below test
// the result and not just the argument.
Direct3DImpl* AsDirect3D(IDirect3D9* direct3d) { return direct3d ? dynamic_cast<Direct3DImpl*>(direct3d) : nullptr; }

}  // namespace

void SetDefaultBackend(Backend backend, const RecordingProfile* profile) {
  std::lock_guard<std::mutex> lock(gDefaultMutex);
  gDefaultBackend = backend;
  gDefaultProfile = profile != nullptr ? std::make_unique<RecordingProfile>(*profile) : nullptr;
}

Backend GetDefaultBackend() {
  std::lock_guard<std::mutex> lock(gDefaultMutex);
  return gDefaultBackend;
}

IDirect3D9* CreateDirect3D9(HWND window) {
  Backend backend;
  RecordingProfile profile;
  {
    // Back end and profile are copied together under one lock, so a SetDefaultBackend on another
    // thread can neither mix two settings nor free the profile in use. The lock is dropped before
    // creation starts.
    std::lock_guard<std::mutex> lock(gDefaultMutex);
    backend = gDefaultBackend;
    profile = gDefaultProfile ? *gDefaultProfile : RecordingProfile::ShaderModel3();
  }
  return CreateDirect3D9(backend, window, &profile);
}

// kGL gives GL or null, kRecording never tries GL, and kAuto tries GL and falls back to recording.
// After a fallback that works the result is not null yet LastError is not empty: it keeps the
// reason GL was refused. If the recording object fails too, its reason replaces that one.
IDirect3D9* CreateDirect3D9(Backend backend, HWND window, const RecordingProfile* profile) {
  tLastError.clear();
  if (backend != Backend::kRecording) {
    std::string error;
    IDirect3D9* made = CreateGLDirect3D(window, &error);
    if (made != nullptr || backend == Backend::kGL) {
      tLastError = error;
      return made;
    }
    tLastError = "no GL context (" + error + "): recording back end";
  }
  std::string error;
  IDirect3D9* made = CreateRecordingDirect3D(profile != nullptr ? *profile : RecordingProfile::ShaderModel3(), &error);
  if (made == nullptr) tLastError = error;
  return made;
}

std::string LastError() { return tLastError; }

bool IsRecording(IDirect3D9* direct3d) {
  Direct3DImpl* object = AsDirect3D(direct3d);
  return object != nullptr && object->IsRecordingBackend();
}

bool IsRecording(IDirect3DDevice9* device) {
  DeviceImpl* object = AsDevice(device);
  return object != nullptr && object->IsRecordingBackend();
}

bool MakeCurrent(IDirect3D9* direct3d) {
  Direct3DImpl* object = AsDirect3D(direct3d);
  return object != nullptr && object->MakeCurrentHere();
}

void ReleaseCurrent(IDirect3D9* direct3d) {
  if (Direct3DImpl* object = AsDirect3D(direct3d)) object->ReleaseCurrentHere();
}

bool MakeCurrent(IDirect3DDevice9* device) {
  DeviceImpl* object = AsDevice(device);
  // A device has no current state of its own here: the call acts on the Direct3D object behind it.
  return object != nullptr && object->Direct3D()->MakeCurrentHere();
}

void ReleaseCurrent(IDirect3DDevice9* device) {
  if (DeviceImpl* object = AsDevice(device)) object->Direct3D()->ReleaseCurrentHere();
}

Recording* GetRecording(IDirect3DDevice9* device) {
  DeviceImpl* object = AsDevice(device);
  // The device is itself the Recording, so the pointer is not to be freed and lasts only as long
  // as the device.
  return object != nullptr && object->IsRecordingBackend() ? object : nullptr;
}

std::string RendererName(IDirect3D9* direct3d) {
  Direct3DImpl* object = AsDirect3D(direct3d);
  return object != nullptr ? object->Renderer() : std::string();
}

// ---- Shader blobs ----

std::string LastShaderMessage(IDirect3DDevice9* device) {
  DeviceImpl* object = AsDevice(device);
  return object != nullptr ? object->ShaderMessage() : std::string();
}

bool PrepareShaderPair(IDirect3DDevice9* device, IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel) {
  DeviceImpl* object = AsDevice(device);
  return object != nullptr && object->PrepareShaderPair(vertex, pixel);
}

// Layout: version token at byte 0, marker at 4, text length at 8, then the text from
// kShaderBlobHeaderSize on, without a terminating zero. The numbers are in the machine's own byte
// order.
std::vector<uint8_t> MakeShaderBlob(DWORD versionToken, std::string_view glsl) {
  std::vector<uint8_t> blob(kShaderBlobHeaderSize + glsl.size());
  const uint32_t marker = kShaderBlobMarker, length = static_cast<uint32_t>(glsl.size());
  std::memcpy(blob.data(), &versionToken, 4);
  std::memcpy(blob.data() + 4, &marker, 4);
  std::memcpy(blob.data() + 8, &length, 4);
  if (!glsl.empty()) std::memcpy(blob.data() + kShaderBlobHeaderSize, glsl.data(), glsl.size());
  return blob;
}

// Accepts what MakeShaderBlob writes. The outputs are untouched on failure, and *glsl points into
// the blob, so it must not outlive it.
bool ReadShaderBlob(const void* blob, size_t size, DWORD* versionToken, std::string_view* glsl) {
  if (blob == nullptr || size < kShaderBlobHeaderSize) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(blob);
  uint32_t version, marker, length;
  std::memcpy(&version, bytes, 4);
  std::memcpy(&marker, bytes + 4, 4);
  std::memcpy(&length, bytes + 8, 4);
  // The size test above keeps this subtraction from wrapping. Bytes after the text are allowed:
  // with 100 bytes after the header a length of 90 passes and 101 fails.
  if (marker != kShaderBlobMarker || length > size - kShaderBlobHeaderSize) return false;
  if (versionToken != nullptr) *versionToken = version;
  if (glsl != nullptr) *glsl = std::string_view(reinterpret_cast<const char*>(bytes + kShaderBlobHeaderSize), length);
  return true;
}

int32_t VertexInputLocation(uint8_t usage, uint8_t usageIndex) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION: return usageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_TEXCOORD:
      if (usageIndex == 0) return 1;
      if (usageIndex == 1) return 13;
      return usageIndex <= 5 ? 7 + usageIndex : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 2 : usageIndex == 1 ? 8 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 3 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 4 : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex <= 1 ? 5 + usageIndex : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 7 : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 14 : -1;
    case D3DDECLUSAGE_PSIZE: return usageIndex == 0 ? 15 : -1;
    default: return -1;
  }
}

// ---- Pictures ----

bool ReadSurfaceRGBA(IDirect3DSurface9* surface, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height) {
  SurfaceImpl* object = AsSurface(surface);
  if (object == nullptr || !CanDecode(object->Desc().Format)) return false;
  width = object->Desc().Width;
  height = object->Desc().Height;
  std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
  // width and height are already set if decoding fails; rgba is resized only after it succeeds.
  if (!DecodeRect(object->Desc().Format, object->ReadBytes(), object->Pitch(), 0, 0, width, height, pixels.data())) {
    return false;
  }
  rgba.resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    // A NaN is the only value unequal to itself; it becomes 0 here because converting it to an
    // integer is undefined.
    const float value = pixels[i] != pixels[i] ? 0.0f : std::min(1.0f, std::max(0.0f, pixels[i]));
    // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    rgba[i] = static_cast<uint8_t>(value * 255.0f + 0.5f);
  }
  return true;
}

bool WritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height) {
  if (rgba == nullptr || width == 0 || height == 0) return false;
  return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba,
                        static_cast<int>(width * 4)) != 0;
}

bool WriteSurfacePng(IDirect3DSurface9* surface, const std::string& path) {
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  return ReadSurfaceRGBA(surface, rgba, width, height) && WritePng(path, rgba.data(), width, height);
}

}  // namespace D3D9Shim

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion) {
  // Refused before CreateDirect3D9 runs, so LastError still holds the previous result.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return D3D9Shim::CreateDirect3D9(0);
}

// Zero tells the caller that no profiling tool is attached.
int32_t D3DPERF_GetStatus() { return 0; }
