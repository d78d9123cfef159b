// LangDescriptionBuild: turns the model of a line description
// (LangDescription.h) into the engine's objects: one LanguageDB per language
// whose LanguageRes lines carry their language in the LocalizeInfo of their
// one LanguageResLocal entry, and, from a line's spoken phonemes, the
// lip-sync animation and the voice's WAV bytes. The speech synthesis itself
// lives in the langbuild tool (LangVoice.h); everything here is plain code,
// so tests make line databases without the synthesiser.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LangDescription.h"
#include "core/PhonemeKey.h"

class Animation;
class LanguageDB;

namespace LangDescription {

// Fills an empty database with the description's lines in one language of
// its header: database id, project, the next line number after the highest
// one used, and per line its resource name, id, voice and lip-sync animation
// handles (by the names of LangDescription.h), one local entry (speaker
// prefix, text, the language's number) and the "Is Voiced" flag. False with
// the reason when the language is not in the header.
bool BuildDatabase(const Description& model, const std::string& language, LanguageDB& db, std::string& error);

// One phoneme the synthesiser reported: its name in the synthesiser's
// mnemonics ("aI", "m", "_:") and the sample it starts at.
struct SpokenPhoneme {
  std::string mName;
  uint32_t mSample = 0;
};

// The mouth shape of a spoken phoneme, as the phoneme tables name them:
// "AA" open and rounded vowels, "EE" front vowels and the glide j, "MM" the
// lip consonants m, b and p; empty for the rest (other consonants, pauses),
// which leave the mouth at rest.
std::string MouthShapeOf(const std::string& phoneme);

// The phoneme keys of a line: one per spoken phoneme that has a mouth
// shape, at its start time, fading in over the first 30% of the phoneme's
// span (up to the next phoneme, or the end of the voice), holding 40% and
// fading out over the last 30%, at full contribution. Phonemes are taken in
// sample order; those at or after the end are dropped.
std::vector<std::pair<float, PhonemeKey>> MakePhonemeKeys(std::vector<SpokenPhoneme> phonemes,
                                                           uint32_t sampleCount, uint32_t sampleRate);

// Fills an empty animation: named fileName, as long as the voice, with one
// keyframed "Phoneme" track of the keys (the track kind a chore's phoneme
// track has). False when a key does not go in.
bool BuildPhonemeAnimation(const std::vector<std::pair<float, PhonemeKey>>& keys, float length,
                           const std::string& fileName, Animation& animation);

// A RIFF WAV file of 16-bit mono samples.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, uint32_t sampleRate);

}  // namespace LangDescription
