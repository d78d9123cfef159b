// FrameCapture: environment, fixed stepping and writing frame N.
#include "render/device/FrameCapture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "D3D9/D3D9Shim.h"
#include "core/Random.h"
#include "platform/base/FrameTimer.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderThread.h"

namespace {

// Turns environment settings into one capture request held in these four globals, then serves it
// once. Configure fills them and makes timing and random numbers repeatable. AfterDrawnFrame
// checks them after each presented frame and hands the path to WriteBackBuffer, which does its
// work on the render thread. Reset disarms the request.
bool gActive = false;
bool gDone = false;
int32_t gFrame = 0;
String gPath;

}  // namespace

bool FrameCapture::ParseSize(const char* text, int32_t& width, int32_t& height) {
  if (!text) return false;
  int w = 0, h = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "320x180" converts two fields and passes, "320x180p"
  // converts three and is refused. The outputs are written only on success.
  if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 16384 || h > 16384) return false;
  width = w;
  height = h;
  return true;
}

bool FrameCapture::Configure() {
  const char* file = std::getenv("ENGINE_CAPTURE_FILE");
  const char* frame = std::getenv("ENGINE_CAPTURE_FRAME");
  int32_t width = 0, height = 0;
  // Handled before the file and frame checks, so a size takes effect even when no capture is
  // requested.
  if (ParseSize(std::getenv("ENGINE_CAPTURE_SIZE"), width, height)) {
    RenderDevice::SetHeadlessBackBufferSize(width, height);
  } else if (std::getenv("ENGINE_CAPTURE_SIZE")) {
    RenderLog("ENGINE_CAPTURE_SIZE is not of the form WIDTHxHEIGHT (at least 64x64); the preferences decide");
  }
  if (!file || !*file || !frame) return false;
  char* end = nullptr;
  const long n = std::strtol(frame, &end, 10);
  // Refuses text without digits (end == frame) and trailing characters, so "12a" fails; the range
  // check keeps the later narrowing to int32_t lossless.
  if (end == frame || *end != '\0' || n < 0 || n > 1000000) {
    RenderLog("ENGINE_CAPTURE_FRAME is not a frame number; no capture");
    return false;
  }
  gActive = true;
  gDone = false;
  gFrame = static_cast<int32_t>(n);
  gPath = String(file);
  // The same frame must show the same picture on every run: a fixed time
  // step and fixed seeds.
  FrameTimer::Get().SetFixedStep(kStep);
  Random::Global().Seed(0x2545F491u, 0x9E3779B9u, 0x85EBCA6Bu, 0xC2B2AE35u);
  RandomSeed(1);
  return true;
}

bool FrameCapture::IsActive() { return gActive; }
int32_t FrameCapture::GetFrame() { return gFrame; }
const String& FrameCapture::GetPath() { return gPath; }

bool FrameCapture::WriteBackBuffer(const String& path) {
  struct Job {
    std::string mPath;
    bool mbOk = false;
  } job{path.c_str()};
  RenderThread::WaitForIdle();
  // The job lives on this stack and mbOk is read right afterwards, so this call has to finish the
  // callback before returning.
  RenderThread::RunOnRenderThread(
      [](void* p) {
        Job& j = *static_cast<Job*>(p);
        R7Texture* back = RenderDevice::GetBackBufferTexture();
        IDirect3DSurface9* surface = back ? back->GetSurface(0, 0) : nullptr;
        if (!surface) return;
        j.mbOk = D3D9Shim::WriteSurfacePng(surface, j.mPath);
        surface->Release();
      },
      &job);
  return job.mbOk;
}

bool FrameCapture::AfterDrawnFrame(int32_t frameNumber) {
  // Later frames qualify too: with N = 10 and calls for 9 and then 12, frame 12 is written.
  if (!gActive || gDone || frameNumber < gFrame) return false;
  // Set before the write, so a failed write is logged once and not retried.
  gDone = true;
  if (!WriteBackBuffer(gPath)) RenderLog("frame %d could not be written to %s", frameNumber, gPath.c_str());
  return true;
}

void FrameCapture::Reset() {
  gActive = gDone = false;
  gFrame = 0;
  gPath = String();
  FrameTimer::Get().SetFixedStep(0.0f);
  RenderDevice::SetHeadlessBackBufferSize(0, 0);
}
