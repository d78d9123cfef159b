// Helpers shared by the sound library's tests: WAV files made by code, an
// in-memory file table behind the library's file hooks, and a fixture that
// gives each test a fresh initialised system on the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Sound/SoundLibrary.h"
#include "Sound/SoundLibraryControl.h"

namespace SoundLibraryTest {

// ---- WAV files by code --------------------------------------------------------------------

struct WaveSpec {
  int32_t mChannels = 1;
  int32_t mRate = 48000;
  int32_t mBits = 16;
  uint32_t mFrames = 4800;
  float mToneHz = 0.0f;           // 0: a constant level
  float mLevel = 0.5f;            // peak (tone) or the constant value
  bool mLoop = false;             // write a `smpl` chunk with one loop
  uint32_t mLoopStart = 0;
  uint32_t mLoopEnd = 0;
  std::vector<uint32_t> mCues;    // `cue ` sample offsets

  WaveSpec& Frames(uint32_t frames) { mFrames = frames; return *this; }
  WaveSpec& Rate(int32_t rate) { mRate = rate; return *this; }
  WaveSpec& Channels(int32_t channels) { mChannels = channels; return *this; }
  WaveSpec& Bits(int32_t bits) { mBits = bits; return *this; }
  WaveSpec& Tone(float hz, float level) { mToneHz = hz; mLevel = level; return *this; }
  WaveSpec& Level(float level) { mLevel = level; return *this; }
  WaveSpec& Loop(uint32_t start, uint32_t end) { mLoop = true; mLoopStart = start; mLoopEnd = end; return *this; }
  WaveSpec& Cues(std::vector<uint32_t> cues) { mCues = std::move(cues); return *this; }
};

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFFu);
  Put16(b, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The bytes of a WAV file as written by common tools: RIFF, fmt, (smpl), (cue), data.
inline std::vector<uint8_t> MakeWave(const WaveSpec& spec) {
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, spec.mBits == 32 ? 3u : 1u);
  Put16(b, static_cast<uint32_t>(spec.mChannels));
  Put32(b, static_cast<uint32_t>(spec.mRate));
  const uint32_t block = static_cast<uint32_t>(spec.mChannels * spec.mBits / 8);
  Put32(b, static_cast<uint32_t>(spec.mRate) * block);
  Put16(b, block);
  Put16(b, static_cast<uint32_t>(spec.mBits));
  if (spec.mLoop) {
    PutTag(b, "smpl");
    Put32(b, 36 + 24);
    for (int i = 0; i < 7; ++i) Put32(b, 0);
    Put32(b, 1);  // one loop
    Put32(b, 0);
    Put32(b, 0);  // cue id
    Put32(b, 0);  // type: forward
    Put32(b, spec.mLoopStart);
    Put32(b, spec.mLoopEnd);
    Put32(b, 0);
    Put32(b, 0);
  }
  if (!spec.mCues.empty()) {
    PutTag(b, "cue ");
    Put32(b, 4 + 24 * static_cast<uint32_t>(spec.mCues.size()));
    Put32(b, static_cast<uint32_t>(spec.mCues.size()));
    for (size_t i = 0; i < spec.mCues.size(); ++i) {
      Put32(b, static_cast<uint32_t>(i + 1));
      Put32(b, spec.mCues[i]);
      PutTag(b, "data");
      Put32(b, 0);
      Put32(b, 0);
      Put32(b, spec.mCues[i]);
    }
  }
  PutTag(b, "data");
  Put32(b, spec.mFrames * block);
  for (uint32_t f = 0; f < spec.mFrames; ++f) {
    const float v = spec.mToneHz > 0.0f
                        ? spec.mLevel * std::sin(6.283185307f * spec.mToneHz * static_cast<float>(f) / spec.mRate)
                        : spec.mLevel;
    for (int32_t c = 0; c < spec.mChannels; ++c) {
      if (spec.mBits == 16) {
        Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
      } else if (spec.mBits == 32) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(b, bits);
      } else {
        b.push_back(static_cast<uint8_t>(std::lround(v * 127.0f) + 128));
      }
    }
  }
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

// ---- Files behind the hooks -------------------------------------------------------------------

// A table of named files the hooks serve. "broken" files fail their reads (13).
struct FileTable {
  std::mutex mMutex;
  std::map<std::string, std::vector<uint8_t>> mFiles;
  std::map<std::string, bool> mBroken;
  std::map<std::string, uint32_t> mClaimExtra;  // the open hook claims this many bytes more than there are
  std::vector<std::string> mOpened;    // names the open hook saw, in order
  int32_t mOpenHandles = 0;
};

inline FileTable& Files() {
  static FileTable table;
  return table;
}

struct OpenFile {
  std::string mName;
  uint32_t mPosition = 0;
};

inline FMOD_RESULT HookOpen(const char* name, uint32_t* filesize, void** handle, void*) {
  FileTable& t = Files();
  std::lock_guard<std::mutex> lock(t.mMutex);
  t.mOpened.push_back(name);
  auto it = t.mFiles.find(name);
  if (it == t.mFiles.end()) {
    *handle = nullptr;
    return FMOD_ERR_FILE_NOTFOUND;
  }
  *filesize = static_cast<uint32_t>(it->second.size()) + t.mClaimExtra[name];
  *handle = new OpenFile{name, 0};
  t.mOpenHandles++;
  return FMOD_OK;
}

inline FMOD_RESULT HookClose(void* handle, void*) {
  FileTable& t = Files();
  std::lock_guard<std::mutex> lock(t.mMutex);
  delete static_cast<OpenFile*>(handle);
  t.mOpenHandles--;
  return FMOD_OK;
}

inline FMOD_RESULT HookRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*) {
  FileTable& t = Files();
  std::lock_guard<std::mutex> lock(t.mMutex);
  auto* file = static_cast<OpenFile*>(handle);
  if (t.mBroken[file->mName]) {
    *read = 0;
    return FMOD_ERR_FILE_BAD;
  }
  const std::vector<uint8_t>& bytes = t.mFiles[file->mName];
  const uint32_t left = file->mPosition < bytes.size() ? static_cast<uint32_t>(bytes.size()) - file->mPosition : 0u;
  *read = size < left ? size : left;
  if (*read > 0) std::memcpy(buffer, bytes.data() + file->mPosition, *read);
  file->mPosition += size;  // advances by the size asked, as the engine's hook does
  return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

inline FMOD_RESULT HookSeek(void* handle, uint32_t pos, void*) {
  static_cast<OpenFile*>(handle)->mPosition = pos;
  return FMOD_OK;
}

// ---- The fixture -----------------------------------------------------------------------

// A fresh system per test: no output (state only) unless Output() says, manual clock,
// opens inside update, the in-memory file hooks installed.
class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundLibraryControl::Reset();
    SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kManual);
    SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kDeterministic);
    SoundLibraryControl::SetOutputMode(Output());
    {
      FileTable& t = Files();
      std::lock_guard<std::mutex> lock(t.mMutex);
      t.mFiles.clear();
      t.mBroken.clear();
      t.mClaimExtra.clear();
      t.mOpened.clear();
    }
    ASSERT_EQ(FMOD::System_Create(&mSystem), FMOD_OK);
    ASSERT_EQ(mSystem->setFileSystem(HookOpen, HookClose, HookRead, HookSeek, nullptr, nullptr, -1), FMOD_OK);
    ASSERT_EQ(mSystem->init(32, FMOD_INIT_3D_RIGHTHANDED, nullptr), FMOD_OK);
  }
  void TearDown() override {
    if (mSystem != nullptr) {
      EXPECT_EQ(mSystem->release(), FMOD_OK);
    }
    EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
    EXPECT_EQ(SoundLibraryControl::LiveChannels(), 0);
    EXPECT_EQ(SoundLibraryControl::LiveDSPs(), 0);
    SoundLibraryControl::Reset();
  }

  // Where the system's output goes: by default nowhere (state only).
  virtual SoundLibraryControl::OutputMode Output() const { return SoundLibraryControl::OutputMode::kNone; }

  void AddFile(const std::string& name, std::vector<uint8_t> bytes) {
    FileTable& t = Files();
    std::lock_guard<std::mutex> lock(t.mMutex);
    t.mFiles[name] = std::move(bytes);
  }

  // A blocking open of a file added with AddFile.
  FMOD::Sound* Open(const std::string& name, FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D) {
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(mSystem->createSound(name.c_str(), mode, nullptr, &sound), FMOD_OK) << name;
    return sound;
  }

  FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false, FMOD::ChannelGroup* group = nullptr) {
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(mSystem->playSound(sound, group, paused, &channel), FMOD_OK);
    return channel;
  }

  FMOD::System* mSystem = nullptr;
};

}  // namespace SoundLibraryTest
