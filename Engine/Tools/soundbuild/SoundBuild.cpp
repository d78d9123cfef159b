// soundbuild: makes a game's sound banks from a small text description
// (SoundDescription.h): every bank as "<name>.bank" and the master bank's
// strings bank "<name>.strings.bank", in the library's bank format
// (Sound/BankFile.h), with the sounds synthesised by the tool itself as WAV
// or Ogg Vorbis; and, with the engine's serialiser, the bus tree
// "master.audiobus", each dialog bank's "<bank>.bankwavemap" and each
// ambience's "<name>.ambience".
//
// Sounds may also come from WAV files in the output folder (a line's voice,
// spoken there by langbuild), e.g. to pack a dialog bank.
//
// It also makes voice data files (VoiceDataFiles.h) from WAV files.
//
// Usage:
//   soundbuild <description> <output folder>
//   soundbuild voice <in.wav> <out voice data file>
// Each bank is read back through the library's reader, and each engine
// object through the engine's, before it is written. Exit status 0 on
// success, 1 with a message on standard error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "SoundBankBuild.h"
#include "SoundDataFiles.h"
#include "SoundSynth.h"
#include "VoiceDataFiles.h"
#include "ToolObjectFiles.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "soundbuild: %s\n", message.c_str());
  return 1;
}

template <class T>
bool WriteChecked(T& object, const std::string& folder, const std::string& fileName) {
  T check;
  return ToolObjectFiles::ReadBack(object, check, fileName) && check == object &&
         ToolObjectFiles::Write(object, folder + "/" + fileName);
}

int MakeVoiceData(const std::string& wavePath, const std::string& outPath) {
  std::ifstream in(wavePath, std::ios::binary);
  if (!in) return Fail("cannot read " + wavePath);
  const std::vector<uint8_t> wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ToolServices services(ToolServices::eTypesAndHandles);
  std::vector<uint8_t> file;
  std::string error;
  if (!VoiceDataFiles::FromWave(wave, file, error)) return Fail(wavePath + ": " + error);
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) return Fail("cannot write " + outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "voice") return MakeVoiceData(argv[2], argv[3]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: soundbuild <description> <output folder>\n       soundbuild voice <in.wav> <out>\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  SoundDescription::Description description;
  std::map<std::string, std::vector<uint8_t>> files;
  std::string error;
  const std::string folder = argv[2];
  if (!SoundDescription::Parse(text.str(), description, error) || !SoundSynth::LoadFiles(description, folder, error) ||
      !SoundBankBuild::Build(description, files, error)) {
    return Fail(std::string(argv[1]) + ": " + error);
  }
  for (const auto& [name, bytes] : files) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return Fail("cannot write " + folder + "/" + name);
  }

  ToolServices services(ToolServices::eTypesAndHandles);
  SoundBusSystem::BusHolder buses;
  if (!SoundDataFiles::MakeBusHolder(description, buses, error)) return Fail(std::string(argv[1]) + ": " + error);
  if (!WriteChecked(buses, folder, SoundDataFiles::kBusFileName)) {
    return Fail(std::string("cannot write ") + SoundDataFiles::kBusFileName);
  }
  for (const SoundDescription::Bank& bank : description.mBanks) {
    if (bank.mLines.empty()) continue;
    SoundBankWaveMap waves;
    if (!SoundDataFiles::MakeWaveMap(description, bank, waves, error)) return Fail(std::string(argv[1]) + ": " + error);
    SoundBankWaveMap check;
    const std::string fileName = SoundDataFiles::WaveMapFileName(bank);
    if (!ToolObjectFiles::ReadBack(waves, check, fileName) || check.mWaveMap.size() != waves.mWaveMap.size() ||
        !ToolObjectFiles::Write(waves, folder + "/" + fileName)) {
      return Fail("cannot write " + fileName);
    }
  }
  for (const SoundDescription::Ambience& ambience : description.mAmbiences) {
    SoundAmbience::AmbienceDefinition definition, check;
    if (!SoundDataFiles::MakeAmbience(description, ambience, definition, error))
      return Fail(std::string(argv[1]) + ": " + error);
    const std::string fileName = SoundDataFiles::AmbienceFileName(ambience);
    if (!ToolObjectFiles::ReadBack(definition, check, fileName) ||
        check.mEvents.GetSize() != definition.mEvents.GetSize() || !ToolObjectFiles::Write(definition, folder + "/" + fileName)) {
      return Fail("cannot write " + fileName);
    }
  }
  return 0;
}
