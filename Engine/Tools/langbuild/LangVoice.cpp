/*
 * Drives espeak-ng synchronously and collects its output through a callback. Speak points gSpeech
 * at the caller's Speech, OnSynth appends samples and phonemes to it piece by piece, and Speak
 * clears the pointer once synthesis has ended. That shared pointer means two Speak calls must not
 * overlap.
 */
#include "LangVoice.h"

#include <espeak-ng/speak_lib.h>

namespace LangVoice {

namespace {

// Where the synthesiser's callback puts what it makes, for the one Speak
// under way.
Speech* gSpeech = nullptr;

int OnSynth(short* samples, int count, espeak_EVENT* events) {
  // Returning 1 tells espeak-ng to stop and 0 to carry on; without a target there is nowhere to
  // put the sound.
  if (!gSpeech) return 1;
  if (samples && count > 0) gSpeech->mSamples.insert(gSpeech->mSamples.end(), samples, samples + count);
  for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_PHONEME || e->sample < 0) continue;
    // The name fills at most eight bytes, with no terminator when it needs them all.
    size_t length = 0;
    while (length < sizeof e->id.string && e->id.string[length] != '\0') ++length;
    gSpeech->mPhonemes.push_back({std::string(e->id.string, length), static_cast<uint32_t>(e->sample)});
  }
  return 0;
}

}  // namespace

Speaker::Speaker() {
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                     espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return;
  mSampleRate = static_cast<uint32_t>(rate);
  espeak_SetSynthCallback(OnSynth);
}

Speaker::~Speaker() {
  // The rate is set only after a successful start, so a failed one isn't terminated.
  if (mSampleRate > 0) espeak_Terminate();
}

bool Speaker::Speak(const std::string& text, const std::string& voice, int32_t speed, Speech& out,
                    std::string& error) {
  out = Speech();
  if (!IsReady()) {
    error = "the espeak-ng synthesiser did not start (is espeak-ng-data installed?)";
    return false;
  }
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
    error = "espeak-ng has no voice " + voice;
    return false;
  }
  espeak_SetParameter(espeakRATE, speed, 0);
  out.mSampleRate = mSampleRate;
  gSpeech = &out;
  const espeak_ERROR result =
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  const espeak_ERROR synced = espeak_Synchronize();
  // out belongs to the caller, so the pointer must not outlive this call.
  gSpeech = nullptr;
  if (result != EE_OK || synced != EE_OK) {
    error = "espeak-ng could not speak \"" + text + "\"";
    return false;
  }
  if (out.mSamples.empty()) {
    error = "espeak-ng made no sound for \"" + text + "\"";
    return false;
  }
  return true;
}

}  // namespace LangVoice
