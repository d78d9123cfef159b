// The outputs: SDL's device, the dropped output that keeps the mixer running
// without one, the offline step and the capture.
#include "AudioOutput.h"

#include "QuietAlsa.h"
#include "WaveFile.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace SoundShim {

namespace {

void Clamp(float* samples, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    float x = samples[i];
    if (std::isnan(x))
      x = 0.0f;
    samples[i] = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
  }
}

class DeviceOutput final : public AudioOutput {
 public:
  explicit DeviceOutput(Mixer& mixer) : mMixer(mixer) {}
  ~DeviceOutput() override { Close(); }

  void Adopt(SDL_AudioDeviceID device, const char* driver) {
    mDevice = device;
    mDriver = driver ? driver : "unknown";
  }

  static void Callback(void* user, Uint8* stream, int bytes) {
    DeviceOutput& self = *static_cast<DeviceOutput*>(user);
    int32_t frames = bytes / int32_t(2 * sizeof(float));
    float* out = reinterpret_cast<float*>(stream);
    self.mMixer.Mix(out, frames);
    Clamp(out, int64_t(frames) * 2);
  }

  OutputKind Kind() const override { return OutputKind::kDevice; }
  const char* DriverName() const override { return mDriver.c_str(); }
  bool Close() override {
    if (mDevice != 0) {
      SDL_CloseAudioDevice(mDevice);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      RestoreAlsaErrors();
      mDevice = 0;
    }
    return true;
  }

 private:
  Mixer& mMixer;
  SDL_AudioDeviceID mDevice = 0;
  std::string mDriver;
};

// The device opened on the main thread and lent to the outputs: its callback
// mixes the attached mixer, or gives silence while none is attached.
struct LentDevice {
  std::mutex mLock;          // held by the callback while it mixes
  Mixer* mpMixer = nullptr;  // under mLock
  SDL_AudioDeviceID mDevice = 0;
  std::string mDriver;
  bool mbPrepared = false;

  static void Callback(void* user, Uint8* stream, int bytes) {
    LentDevice& self = *static_cast<LentDevice*>(user);
    const int32_t frames = bytes / int32_t(2 * sizeof(float));
    float* out = reinterpret_cast<float*>(stream);
    std::lock_guard<std::mutex> hold(self.mLock);
    if (self.mpMixer == nullptr) {
      std::memset(stream, 0, size_t(bytes));
      return;
    }
    self.mpMixer->Mix(out, frames);
    Clamp(out, int64_t(frames) * 2);
  }
};

LentDevice& Lent() {
  static LentDevice device;
  return device;
}

// An output over the lent device: attaching and detaching the mixer are the
// only things it does, so its thread never calls SDL.
class LentOutput final : public AudioOutput {
 public:
  explicit LentOutput(Mixer& mixer) {
    std::lock_guard<std::mutex> hold(Lent().mLock);
    Lent().mpMixer = &mixer;
  }
  ~LentOutput() override { Close(); }
  OutputKind Kind() const override { return OutputKind::kDevice; }
  const char* DriverName() const override { return Lent().mDriver.c_str(); }
  bool Close() override {
    if (mbClosed) return true;
    mbClosed = true;
    std::lock_guard<std::mutex> hold(Lent().mLock);  // the callback is not inside the mixer after this
    Lent().mpMixer = nullptr;
    return true;
  }

 private:
  bool mbClosed = false;
};

// No device: the mixer runs in real time on a thread of ours, in blocks of
// kMixBlockFrames, and the sound goes nowhere.
class DroppedOutput final : public AudioOutput {
 public:
  explicit DroppedOutput(Mixer& mixer) : mMixer(mixer) {
    mThread = std::thread([this] { Run(); });
  }
  ~DroppedOutput() override { Close(); }

  OutputKind Kind() const override { return OutputKind::kDropped; }
  const char* DriverName() const override { return "none"; }
  bool Close() override {
    mStop.store(true, std::memory_order_release);
    if (mThread.joinable())
      mThread.join();
    return true;
  }

 private:
  void Run() {
    float block[kMixBlockFrames * 2];
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(1000000LL * kMixBlockFrames / kMixRate);
    while (!mStop.load(std::memory_order_acquire)) {
      mMixer.Mix(block, kMixBlockFrames);
      next += period;
      auto now = std::chrono::steady_clock::now();
      if (next < now - period * 10)
        next = now;  // fell far behind (a stopped debugger): do not race to catch up
      std::this_thread::sleep_until(next);
    }
  }

  Mixer& mMixer;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

class OfflineOutput final : public AudioOutput {
 public:
  explicit OfflineOutput(Mixer& mixer) : mMixer(mixer) {}
  OutputKind Kind() const override { return OutputKind::kOffline; }
  const char* DriverName() const override { return "offline"; }
  const float* StepFrames(int32_t frames) override {
    if (frames <= 0 || frames > kMixBlockFrames) return nullptr;
    mMixer.Mix(mBlock, frames);
    Clamp(mBlock, int64_t(frames) * 2);
    return mBlock;
  }
  bool Close() override { return true; }

 private:
  Mixer& mMixer;
  float mBlock[kMixBlockFrames * 2] = {};
};

class CaptureOutput final : public AudioOutput {
 public:
  explicit CaptureOutput(Mixer& mixer) : mMixer(mixer) {}
  ~CaptureOutput() override { Close(); }

  bool OpenFile(const std::string& path) { return mWriter.Open(path, 2, kMixRate); }

  OutputKind Kind() const override { return OutputKind::kCapture; }
  const char* DriverName() const override { return "capture"; }
  bool CaptureEngineFrame() override {
    if (mClosed)
      return false;
    mMixer.Mix(mBlock, kCaptureFramesPerEngineFrame);
    Clamp(mBlock, kCaptureFramesPerEngineFrame * 2);
    if (mWriter.IsOpen())
      return mWriter.Write(mBlock, kCaptureFramesPerEngineFrame);
    mCaptured.insert(mCaptured.end(), mBlock, mBlock + kCaptureFramesPerEngineFrame * 2);
    return true;
  }
  const std::vector<float>& Captured() const override { return mCaptured; }
  bool Close() override {
    if (mClosed)
      return mCloseResult;
    mClosed = true;
    mCloseResult = mWriter.IsOpen() ? mWriter.Finish() : true;
    return mCloseResult;
  }

 private:
  Mixer& mMixer;
  WaveFileWriter mWriter;
  std::vector<float> mCaptured;
  float mBlock[kCaptureFramesPerEngineFrame * 2] = {};
  bool mClosed = false;
  bool mCloseResult = true;
};

}  // namespace

const std::vector<float>& AudioOutput::Captured() const {
  static const std::vector<float> kNothing;
  return kNothing;
}

bool AudioOutput::PrepareDevice() {
  LentDevice& lent = Lent();
  if (lent.mbPrepared) return lent.mDevice != 0;
  lent.mbPrepared = true;
  SilenceAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    RestoreAlsaErrors();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &LentDevice::Callback;
  want.userdata = &lent;
  SDL_AudioSpec have{};
  lent.mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (lent.mDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    RestoreAlsaErrors();
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  lent.mDriver = driver != nullptr ? driver : "unknown";
  SDL_PauseAudioDevice(lent.mDevice, 0);
  return true;
}

void AudioOutput::ReleaseDevice() {
  LentDevice& lent = Lent();
  if (lent.mDevice != 0) {
    SDL_CloseAudioDevice(lent.mDevice);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    RestoreAlsaErrors();
  }
  lent.mDevice = 0;
  lent.mDriver.clear();
  lent.mbPrepared = false;
  lent.mpMixer = nullptr;
}

std::unique_ptr<AudioOutput> AudioOutput::OpenDevice(Mixer& mixer) {
  if (Lent().mbPrepared) {
    if (Lent().mDevice != 0) return std::make_unique<LentOutput>(mixer);
    return std::make_unique<DroppedOutput>(mixer);
  }
  SilenceAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &DeviceOutput::Callback;
    // SDL opens the device paused: the callback runs only once it is started.
    auto output = std::make_unique<DeviceOutput>(mixer);
    want.userdata = output.get();
    SDL_AudioSpec have{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0) {
      output->Adopt(device, SDL_GetCurrentAudioDriver());
      SDL_PauseAudioDevice(device, 0);
      return output;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  RestoreAlsaErrors();
  return std::make_unique<DroppedOutput>(mixer);
}

std::unique_ptr<AudioOutput> AudioOutput::OpenOffline(Mixer& mixer) { return std::make_unique<OfflineOutput>(mixer); }

std::unique_ptr<AudioOutput> AudioOutput::OpenCapture(Mixer& mixer, const std::string& wavPath) {
  auto output = std::make_unique<CaptureOutput>(mixer);
  if (!wavPath.empty() && !output->OpenFile(wavPath))
    return nullptr;
  return output;
}

}  // namespace SoundShim
