// The engine objects soundbuild writes beside its banks: the bus tree with
// each bus's settings and the asset map, a dialog bank's wave map with each
// line's length, and an ambience's event contexts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Sound/BankFile.h"
#include "SoundBankBuild.h"
#include "SoundDataFiles.h"
#include "SoundDescription.h"
#include "SoundSynth.h"

namespace SoundDataFilesTest {

// One text serves the first two tests. Master Bank becomes mBanks[0] and has no dialog lines;
// Dialog becomes mBanks[1] and has two, on sounds of 0.25 and 1.5 seconds. The asset on "/" is
// there to cover the root of the bus tree.
const char* const kDescription =
    "sound: short wav tone 440 0.25\n"
    "sound: long ogg tone 440 1.5 rate 22050\n"
    "bank: Master Bank\n"
    "bus: /SFX volume -6\n"
    "bus: /SFX/Steps lowpass 8000 reverb -3\n"
    "bus: /Music highpass 100\n"
    "asset: step_stone.wav /SFX/Steps\n"
    "asset: theme.ogg /Music\n"
    "asset: click.wav /\n"
    "bank: Dialog\n"
    "line: 1234.wav short\n"
    "line: 1235.wav long\n";

// Uses EXPECT rather than ASSERT because a gtest ASSERT returns without a value and cannot stand
// in a function with a result. After a failed parse the caller still runs, with whatever d holds.
SoundDescription::Description Parse(const std::string& text) {
  SoundDescription::Description d;
  std::string error;
  EXPECT_TRUE(SoundDescription::Parse(text, d, error)) << error;
  return d;
}

TEST(SoundDataFilesTest, TheBusTreeKeepsEachBusAndItsAssets) {
  const SoundDescription::Description d = Parse(kDescription);
  SoundBusSystem::BusHolder holder;
  std::string error;
  ASSERT_TRUE(SoundDataFiles::MakeBusHolder(d, holder, error)) << error;
  const auto& master = holder.masterBus;
  // Paths turn into nesting: /SFX/Steps is a child of SFX, so the root has two children although
  // the text names three buses.
  ASSERT_EQ(master.children.size(), 2u);
  const auto& sfx = master.children.at(String("SFX"));
  EXPECT_EQ(sfx.fVolumedB, -6.0f);
  // The low pass belongs to /SFX/Steps; a child's setting must not show up on its parent.
  EXPECT_FALSE(sfx.bEnableLowPass);
  ASSERT_EQ(sfx.children.size(), 1u);
  const auto& steps = sfx.children.at(String("Steps"));
  EXPECT_TRUE(steps.bEnableLowPass);
  EXPECT_EQ(steps.fLowPassFrequencyCutoff, 8000.0f);
  EXPECT_EQ(steps.fReverbWetLeveldB, -3.0f);
  const auto& music = master.children.at(String("Music"));
  EXPECT_TRUE(music.bEnableHighPass);
  EXPECT_EQ(music.fHighPassFrequencyCutoff, 100.0f);
  // The text gives /Music a high pass alone, so the low pass cutoff keeps its default of 22000.
  EXPECT_EQ(music.fLowPassFrequencyCutoff, 22000.0f);

  ASSERT_EQ(holder.assetMap.size(), 3u);
  // The map's value is the last part of the bus path and not the whole path: /SFX/Steps gives
  // "steps", and "/" gives "master".
  EXPECT_EQ(holder.assetMap.at(Symbol("step_stone.wav")), Symbol("steps"));
  EXPECT_EQ(holder.assetMap.at(Symbol("theme.ogg")), Symbol("music"));
  EXPECT_EQ(holder.assetMap.at(Symbol("click.wav")), Symbol("master"));

  // An asset may name an unknown bus and still parse; the bus is looked up when the holder is
  // made, and the refusal comes from there.
  SoundDescription::Description bad = Parse(std::string(kDescription) + "asset: lost.wav /Voice\n");
  EXPECT_FALSE(SoundDataFiles::MakeBusHolder(bad, holder, error));
  EXPECT_EQ(error, "asset lost.wav names no bus /Voice");
}

TEST(SoundDataFilesTest, TheWaveMapGivesEachLineItsLength) {
  const SoundDescription::Description d = Parse(kDescription);
  SoundBankWaveMap waves;
  std::string error;
  ASSERT_TRUE(SoundDataFiles::MakeWaveMap(d, d.mBanks[1], waves, error)) << error;
  EXPECT_EQ(SoundDataFiles::WaveMapFileName(d.mBanks[1]), "Dialog.bankwavemap");
  ASSERT_EQ(waves.mWaveMap.size(), 2u);
  // WaveNameOfLine turns the number 1234 into the key of "1234.wav"; the second line is looked up
  // by its file name directly, so both ways must meet at the same kind of key.
  const SoundBankWaveMapEntry* first = waves.Find(SoundBankWaveMap::WaveNameOfLine(1234));
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->fLengthSeconds, 0.25f);
  EXPECT_EQ(first->strFileName, String("1234.wav"));
  const SoundBankWaveMapEntry* second = waves.Find(Symbol("1235.wav"));
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->fLengthSeconds, 1.5f);
  // The map still holds the two Dialog entries here. A bank without lines succeeds and leaves it
  // empty, which shows that MakeWaveMap drops old contents.
  EXPECT_TRUE(SoundDataFiles::MakeWaveMap(d, d.mBanks[0], waves, error));
  EXPECT_TRUE(waves.mWaveMap.empty());
}

// A line's voice read from a WAV file that another tool wrote into the
// output folder: the sound takes the file's rate, channels and samples, and
// the wave map the file's length; a missing or foreign file is refused.
TEST(SoundDataFilesTest, ALineTakesItsSoundFromAWaveFile) {
  // The process id in the folder's name keeps test processes that run at the same time out of each
  // other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("soundbuild-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  SoundSynth::Pcm voice;
  voice.mRate = 22050;
  // 2205 samples at 22050 a second last 0.1 s. The values climb by 37 and wrap within -1000 to
  // 999, for example 998 at i = 54 and -965 at i = 55, so a shifted or dropped sample shows in the
  // comparison.
  for (int32_t i = 0; i < 2205; ++i) voice.mSamples.push_back(static_cast<int16_t>((i * 37) % 2000 - 1000));
  const std::vector<uint8_t> bytes = SoundSynth::EncodeWave(voice);
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before LoadFiles reads it.
  std::ofstream(folder / "voice.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(folder / "text.wav") << "not a wave";

  const std::string text = "sound: voice wav file voice.wav\nbank: Master Bank\nbank: Dialog\nline: 1234.wav voice\n";
  SoundDescription::Description d = Parse(text);
  std::string error;
  // Parsing does not need the file to exist, as the missing.wav case below shows. LoadFiles
  // therefore has to run before Make and MakeWaveMap use the sound.
  ASSERT_TRUE(SoundSynth::LoadFiles(d, folder.string(), error)) << error;
  const SoundSynth::Pcm made = SoundSynth::Make(d.mSounds[0]);
  EXPECT_EQ(made.mRate, 22050);
  EXPECT_EQ(made.mChannels, 1);
  EXPECT_EQ(made.mSamples, voice.mSamples);
  SoundBankWaveMap waves;
  ASSERT_TRUE(SoundDataFiles::MakeWaveMap(d, d.mBanks[1], waves, error)) << error;
  const SoundBankWaveMapEntry* line = waves.Find(SoundBankWaveMap::WaveNameOfLine(1234));
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(line->fLengthSeconds, 0.1f);

  SoundDescription::Description outside;
  // A path that climbs out of the folder is refused by the parser already, before a file is
  // opened.
  EXPECT_FALSE(SoundDescription::Parse("sound: voice wav file ../voice.wav\n", outside, error));
  // Both texts parse; the refusal comes from LoadFiles, whose error must name the file.
  for (const char* file : {"missing.wav", "text.wav"}) {
    SoundDescription::Description other = Parse(std::string("sound: voice wav file ") + file + "\nbank: Master Bank\n");
    EXPECT_FALSE(SoundSynth::LoadFiles(other, folder.string(), error)) << file;
    EXPECT_NE(error.find(file), std::string::npos) << error;
  }
  std::filesystem::remove_all(folder);
}

// An ambience's contexts name their events as the banks know them, with
// the description's draws or the defaults; a context that names no event of
// the banks, or that stands outside an ambience, is refused.
TEST(SoundDataFilesTest, AnAmbienceNamesItsEventsWithTheirDraws) {
  // The contexts stand before the bank that defines their events, so events are matched by name in
  // MakeAmbience and not while parsing.
  const SoundDescription::Description d = Parse(
      "ambience: yard\n"
      "context: /wind chance 40 play 2 3 silent 4 5 volume -6 -1 fade 0.5 1\n"
      "context: /birds\n"
      "bank: Master Bank\n"
      "event: /wind\n"
      "event: /birds\n");
  ASSERT_EQ(d.mAmbiences.size(), 1u);
  EXPECT_EQ(SoundDataFiles::AmbienceFileName(d.mAmbiences[0]), "yard.ambience");
  SoundAmbience::AmbienceDefinition ambience;
  std::string error;
  ASSERT_TRUE(SoundDataFiles::MakeAmbience(d, d.mAmbiences[0], ambience, error)) << error;
  ASSERT_EQ(ambience.mEvents.GetSize(), 2);
  const SoundAmbience::EventContext& wind = ambience.mEvents[0];
  // The guid is computed from the full path "event:/wind", not from the "/wind" of the text;
  // computing it again here must give the same guid.
  EXPECT_EQ(wind.mEventname.mEventGuid, Symbol(SoundBank::FormatGuid(SoundBankBuild::MakeGuid("event:/wind")).c_str()));
  EXPECT_EQ(wind.mEventname.mEventName, Symbol("event:/wind"));
  const struct {
    TRange<float> range;
    float min, max;
  } ranges[] = {{wind.mPlayTimeRange, 2, 3}, {wind.mSilentTimeRange, 4, 5}, {wind.mVolumeRangedB, -6, -1},
                {wind.mVolumeFadeTimeRange, 0.5f, 1}};
  for (const auto& r : ranges) {
    EXPECT_EQ(r.range.min, r.min);
    EXPECT_EQ(r.range.max, r.max);
  }
  EXPECT_EQ(wind.mPlayChance, 40.0f);
  const SoundAmbience::EventContext& birds = ambience.mEvents[1];
  // A freshly constructed context supplies the expected values, so a changed default needs no edit
  // here.
  const SoundAmbience::EventContext defaults;
  EXPECT_EQ(birds.mPlayChance, defaults.mPlayChance);
  EXPECT_EQ(birds.mPlayTimeRange.min, defaults.mPlayTimeRange.min);
  EXPECT_EQ(birds.mSilentTimeRange.max, defaults.mSilentTimeRange.max);

  const SoundDescription::Description lost = Parse("ambience: yard\ncontext: /rain\nbank: Master Bank\nevent: /wind\n");
  EXPECT_FALSE(SoundDataFiles::MakeAmbience(lost, lost.mAmbiences[0], ambience, error));
  EXPECT_EQ(error, "ambience yard names no event /rain");
  SoundDescription::Description bad;
  // In turn: a context before an ambience, a range with its minimum above its maximum, a chance
  // above 100, an ambience named twice, and a context after a bank line has ended the ambience.
  for (const char* text : {"context: /wind\n", "ambience: yard\ncontext: /wind play 3 2\n",
                           "ambience: yard\ncontext: /wind chance 150\n", "ambience: yard\nambience: yard\n",
                           "ambience: yard\nbank: Master Bank\ncontext: /wind\n"}) {
    EXPECT_FALSE(SoundDescription::Parse(text, bad, error)) << text;
    // rfind with position 0 tests for a prefix: parser errors must begin with the word "line".
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

}  // namespace SoundDataFilesTest
