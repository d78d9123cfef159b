// Helpers of the audio thread's bus and channel tests: the reports the
// state posted to the main thread, read back as the main thread would.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/AudioThreadState.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessagePayloads.h"

namespace AudioThreadTest {

struct Report {
  Symbol mKind;
  std::vector<uint8_t> mPayload;

  template <class Payload>
  Payload As() const {
    return ReadSoundPayload<Payload>(mPayload.data());
  }
};

// Publishes what the state posted and takes it, as the main thread does.
inline std::vector<Report> TakeReports(SoundSystemInternal::AudioThread::AudioThreadState& state) {
  std::vector<Report> reports;
  if (!state.FlushToMain()) return reports;
  const SoundMessageBuffer* buffer = state.GetToMainQueue().Take();
  if (buffer == nullptr) return reports;
  Symbol kind;
  const uint8_t* cursor = nullptr;
  while (buffer->NextMessage(kind, cursor)) {
    const uint32_t size = SoundMessageBuffer::PayloadSize(cursor);
    reports.push_back({kind, std::vector<uint8_t>(cursor, cursor + size)});
  }
  return reports;
}

}  // namespace AudioThreadTest
