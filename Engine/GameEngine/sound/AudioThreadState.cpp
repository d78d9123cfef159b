#include "sound/AudioThreadState.h"

#include <cmath>
#include <cstring>

#include "Sound/SoundLibrary.h"
#include "platform/base/Timer.h"
#include "sound/AudioBus.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"

namespace SoundSystemInternal::AudioThread {

AudioThreadState::AudioThreadState() : mToMain(kSoundToMainQueueBytes) {}

AudioThreadState::~AudioThreadState() {
  mpMasterBus = mpMusicBus = mpSfxBus = mpVoiceBus = mpAmbienceBus = nullptr;
  mBuses.clear();
}

// --- Listener -------------------------------------------------------------------------------

Vector3 AudioThreadState::MapPosition(const Vector3& position, bool ignoresPlayerOrigin) const {
  if (!mbUsePlayerOrigin || ignoresPlayerOrigin) return position;
  const Vector3 d = position - mListenerPosition;
  const float squared = d.LengthSquared();
  const float r = squared < 1e-20f ? 1.0f : 1.0f / std::sqrt(squared);
  const float distance = (mPlayerOrigin - position).Length();
  return mListenerPosition + Vector3(d.x * r * distance, d.y * r * distance, d.z * r * distance);
}

// --- Buses and tables -----------------------------------------------------------------------

const FmodGuid* AudioThreadState::LookupBusGuid(Symbol key) const { return mGuidTables.FindBusGuid(key); }

int32_t AudioThreadState::RawSpeakerCount() {
  if (mRawSpeakerCount < 0) {
    int32_t rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_DEFAULT;
    int32_t speakers = 0;
    if (mpLowLevelSystem == nullptr || mpLowLevelSystem->getSoftwareFormat(&rate, &mode, &speakers) != FMOD_OK)
      return 0;  // asked again once a system answers
    mRawSpeakerCount = speakers;
  }
  return mRawSpeakerCount;
}

// --- Reports to the main thread ----------------------------------------------------------------

void AudioThreadState::PostToMain(Symbol kind, const void* payload, uint32_t size) {
  if (mWaitingToMain.empty() && mToMain.GetWriteBuffer().Post(kind, payload, size)) return;
  WaitingMessage waiting{kind, std::vector<uint8_t>(size)};
  if (size > 0) std::memcpy(waiting.mPayload.data(), payload, size);
  mWaitingToMain.push_back(std::move(waiting));
}

bool AudioThreadState::FlushToMain() {
  size_t moved = 0;
  SoundMessageBuffer& buffer = mToMain.GetWriteBuffer();
  while (moved < mWaitingToMain.size() &&
         buffer.Post(mWaitingToMain[moved].mKind, mWaitingToMain[moved].mPayload.data(),
                     uint32_t(mWaitingToMain[moved].mPayload.size())))
    ++moved;
  mWaitingToMain.erase(mWaitingToMain.begin(), mWaitingToMain.begin() + std::ptrdiff_t(moved));
  return mToMain.Flush();
}

// --- Clock ------------------------------------------------------------------------------------

int64_t AudioThreadState::ReadCounter() const {
  return mbManualClock ? mManualCounter : PerformanceTimer::ReadCounter();
}

double AudioThreadState::TicksToSeconds(int64_t ticks) { return double(ticks) * SecondsPerTick(); }

void AudioThreadState::UseManualClock(int64_t start) {
  mbManualClock = true;
  mManualCounter = start;
}

void AudioThreadState::AdvanceManualClock(double seconds) {
  mManualCounter += static_cast<int64_t>(std::llround(seconds / SecondsPerTick()));
}

}  // namespace SoundSystemInternal::AudioThread
