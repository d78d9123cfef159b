// LangVoice: speaks a line with the espeak-ng speech synthesiser and reports
// the samples and the phonemes heard, each with the sample it starts at (the
// synthesiser's phoneme events). The voice and the speed are pinned by the
// caller, so a line is spoken the same way every time on one version of
// the synthesiser and its data.
//
// The synthesiser is a process-wide engine of its own: one Speaker at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LangDescriptionBuild.h"

namespace LangVoice {

struct Speech {
  std::vector<int16_t> mSamples;                   // 16-bit mono
  uint32_t mSampleRate = 0;
  std::vector<LangDescription::SpokenPhoneme> mPhonemes;
};

class Speaker {
 public:
  Speaker();                                       // starts the synthesiser (synchronous, phoneme events on)
  ~Speaker();                                      // stops it
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // False when the synthesiser or its data could not be started.
  bool IsReady() const { return mSampleRate > 0; }

  // Speaks UTF-8 text with the voice ("en", "fr") at the speed (words per
  // minute); false with the reason when the voice is unknown or the
  // synthesis fails or gives no sound.
  bool Speak(const std::string& text, const std::string& voice, int32_t speed, Speech& out, std::string& error);

 private:
  uint32_t mSampleRate = 0;
};

}  // namespace LangVoice
