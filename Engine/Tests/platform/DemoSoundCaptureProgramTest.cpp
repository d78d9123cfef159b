// The packed demo's sound, captured by the built program: in capture mode
// with ENGINE_CAPTURE_AUDIO it writes every frame's mix, exactly 1,600 frames
// per 1/30 s frame, as a 48 kHz stereo 16-bit WAV file. Once the courtyard
// opens its sounds play from its agents: the fountain's loop from its
// emitter, in 3D at the camera's distance, the wind from the courtyard's
// ambience and the music from its music agent, with the guard's first line
// over them, played whole from the guard's dialog bank (the sound threads
// keep the captured frames' time, however slowly the program runs). The
// boot script prints the buses' volumes and the frames the sounds and the
// line start in.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/LocationTestSupport.h"
#include "sound/SoundMeasure.h"
#include "support/ProgramRun.h"

namespace {

struct Wave {
  int32_t mChannels = 0;
  int32_t mRate = 0;
  int32_t mBits = 0;
  std::vector<float> mFrames;  // interleaved
};

// Reads a PCM WAV file's format and samples; false when it is not one.
bool ReadWave(const std::string& path, Wave& wave) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&bytes](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                          uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24; };
  auto u16 = [&bytes](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (at + 8 + size > bytes.size()) return false;
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
      wave.mChannels = int32_t(u16(at + 10));
      wave.mRate = int32_t(u32(at + 12));
      wave.mBits = int32_t(u16(at + 22));
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && wave.mBits == 16) {
      for (size_t i = 0; i + 1 < size; i += 2)
        wave.mFrames.push_back(float(int16_t(u16(at + 8 + i))) / 32768.0f);
    }
    at += 8 + size + (size & 1);
  }
  return wave.mChannels > 0;
}

// One capture of the demo's first 150 frames (5 s), shared by the tests:
// the guard's first line and its footsteps fall inside it however long the
// courtyard takes to open. The boot script prints the frame in which the
// courtyard's sounds start, the buses' volumes, and the frame in which the
// line's subtitle shows with the line's length.
constexpr int32_t kFrames = 150;
constexpr size_t kFrameSamples = 1600;  // one engine frame at 48 kHz

struct Capture {
  Wave mWave;
  int32_t mSoundsFrame = -1;  // the engine frame (from 1) the courtyard's sounds start from; -1 when not printed
  float mMaster = -1.0f;      // the master and music buses' volumes as printed
  float mMusic = -1.0f;
  int32_t mShownFrame = -1;   // the engine frame (from 1) of the first line's subtitle; -1 when not printed
  float mLineLength = -1.0f;  // the first line's length and what GetVoiceLength answered for it
  float mVoiceLength = -1.0f;
};

const Capture& CapturedDemo() {
  static Capture capture;
  static bool done = false;
  if (done) return capture;
  done = true;
  Wave& wave = capture.mWave;
  loctest::ScratchFolder scratch;
  if (scratch.Path().empty()) return capture;
  const std::string home = scratch.MakeFolder("home");
  const std::string wavPath = scratch.Path() + "/sound.wav";
  char cwd[1024];
  if (getcwd(cwd, sizeof cwd) == nullptr) return capture;
  const pid_t child = programtest::StartProgram(
      ENGINE_PROGRAM_PATH, std::string(cwd) + "/Demo", home,
      {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "/frame.png", "ENGINE_CAPTURE_FRAME=" + std::to_string(kFrames),
       "ENGINE_CAPTURE_SIZE=64x64", "ENGINE_CAPTURE_AUDIO=" + wavPath},
      scratch.Path() + "/stdout.txt");
  if (child <= 0) return capture;
  const int status = programtest::WaitForExit(child, std::chrono::seconds(300));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  if (status != 0 || !ReadWave(wavPath, wave)) wave = Wave();
  std::ifstream printed(scratch.Path() + "/stdout.txt");
  for (std::string line; std::getline(printed, line);) {
    float voice = 0.0f, sfx = 0.0f, ambient = 0.0f;
    if (capture.mSoundsFrame < 0)
      std::sscanf(line.c_str(), "sound buses: master %f, music %f, voice %f, sound %f, ambient %f; "
                  "the courtyard's sounds start from frame %d", &capture.mMaster, &capture.mMusic, &voice, &sfx,
                  &ambient, &capture.mSoundsFrame);
    if (capture.mShownFrame < 0) std::sscanf(line.c_str(), "guard line: shown in frame %d", &capture.mShownFrame);
    if (capture.mLineLength < 0.0f)
      std::sscanf(line.c_str(), "guard line: the voice lasts %f s, GetVoiceLength %f", &capture.mLineLength,
                  &capture.mVoiceLength);
  }
  return capture;
}

// What the courtyard's sounds give each channel of the mix, in power, with
// the master bus at the printed volume: the fountain's loop (white noise of
// peak 0.25 on both channels, RMS 0.25 / sqrt 3) at the 3D gain of the
// camera's distance (the listener follows the camera at (0, 0.8, -5); the
// fountain stands at (0, 0, 5) and its event is full within 3 units and
// silent beyond 25, falling as the square of the way between); the wind
// (mono white noise of peak 0.1) and the music (a 220 Hz tone of amplitude
// 0.08, on the music bus) in the middle, -3 dB on each side.
constexpr double kMusicHz = 220.0;
constexpr double kMusicAmplitude = 0.08 * 0.70710678;  // on each side

double FountainGain() {
  const double distance = std::sqrt(0.8 * 0.8 + 10.0 * 10.0);
  const double way = (25.0 - distance) / (25.0 - 3.0);
  return way * way;
}

double CourtyardPower(const Capture& capture) {
  const double fountain = 0.25 * 0.25 / 3.0 * FountainGain() * FountainGain();
  const double wind = 0.1 * 0.1 / 3.0 * 0.5;
  const double music = kMusicAmplitude * capture.mMusic * kMusicAmplitude * capture.mMusic / 2.0;
  return (fountain + wind + music) * capture.mMaster * capture.mMaster;
}

TEST(DemoSoundCaptureProgram, TheCourtyardsSoundsStartWithItAtTheirLevels) {
  const Capture& capture = CapturedDemo();
  const Wave& wave = capture.mWave;
  ASSERT_EQ(wave.mChannels, 2) << "the program ran and wrote its sound";
  EXPECT_EQ(wave.mRate, 48000);
  EXPECT_EQ(wave.mBits, 16);
  // Frames 1 to 150, 1,600 frames each: the sound keeps time with the pictures.
  ASSERT_EQ(wave.mFrames.size(), size_t(kFrames) * kFrameSamples * 2);
  ASSERT_GE(capture.mSoundsFrame, 1) << "no \"sound buses\" line";
  EXPECT_EQ(capture.mMaster, 1.0f) << "the player's volumes start at 1";
  EXPECT_EQ(capture.mMusic, 1.0f);

  // The fountain's 3D gain at the camera: 6.7 dB below its level near it.
  EXPECT_NEAR(SoundMeasure::ToDb(FountainGain()), -6.69, 0.01);
  const double expected = 10.0 * std::log10(CourtyardPower(capture));
  const size_t opened = size_t(capture.mSoundsFrame - 1) * kFrameSamples;  // the capture's frames count from 0
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "left" : "right");
    const std::vector<float> mono = SoundMeasure::Channel(wave.mFrames, 2, side);
    // Silent until the courtyard opens; its sounds start at the start of an
    // engine frame (within one mixing block) at most three frames later (the
    // sound frame posts nothing until the third frame after a loading call).
    const int64_t onset = SoundMeasure::OnsetFrame(mono);
    ASSERT_GE(onset, 0) << "nothing heard";
    EXPECT_GE(size_t(onset), opened);
    EXPECT_LE(size_t(onset), opened + 4 * kFrameSamples) << "the sounds start with the courtyard";
    EXPECT_LT(size_t(onset) % kFrameSamples, 480u) << "within one block of a frame's start";
    // From the first whole 100 ms window after the onset on, the three play
    // together at their level and never drop; the guard's line and its
    // footsteps are heard over them (above the level), never under it.
    const std::vector<double> levels = SoundMeasure::RmsPerWindow(mono);
    ASSERT_EQ(levels.size(), 50u);
    std::vector<double> heard;
    for (size_t window = size_t(onset) / SoundMeasure::kWindowFrames + 1; window < levels.size(); ++window) {
      EXPECT_GE(levels[window], expected - 0.5) << "100 ms window " << window;
      heard.push_back(levels[window]);
    }
    ASSERT_GE(heard.size(), 30u);
    std::sort(heard.begin(), heard.end());
    EXPECT_NEAR(heard.front(), expected, 0.5) << "the quietest window: the courtyard's sounds alone";
  }
}

// The guard's first line in the mix, found by its own voice file (the
// packed demo's guard_101_english.wav, 22,050 Hz mono, as the dialog bank
// holds it): the fountain and the footsteps do not correlate with it, so
// the mix's correlation with the voice at the line's place gives the
// voice's gain. The line is looked for from the frame its subtitle shows
// in (the dialog repeats it later). Nor do the wind and the music.
struct LineInMix {
  std::vector<double> mMix;   // the capture as one channel, without the music's tone
  std::vector<double> mLine;  // the voice at the mix's rate (linear interpolation, as the mixer resamples)
  size_t mFrames = 0;         // whole engine frames of the line
  size_t mOffset = 0;         // where its first sample lies in the mix
  double mGain = 0.0;         // its gain in the mix
  size_t mShownAt = 0;        // where the frame its subtitle shows in starts in the mix
};

// Takes a steady tone out of the samples from `from` on: its sine and cosine
// parts, fitted over whole periods' worth of samples.
void RemoveTone(std::vector<double>& samples, size_t from, double hz) {
  if (from >= samples.size()) return;
  const double w = 2.0 * 3.14159265358979323846 * hz / 48000.0;
  double a = 0.0, b = 0.0;
  for (size_t n = from; n < samples.size(); ++n) {
    a += samples[n] * std::sin(w * double(n));
    b += samples[n] * std::cos(w * double(n));
  }
  a *= 2.0 / double(samples.size() - from), b *= 2.0 / double(samples.size() - from);
  for (size_t n = from; n < samples.size(); ++n) samples[n] -= a * std::sin(w * double(n)) + b * std::cos(w * double(n));
}

double FramePower(const double* samples) {
  double sum = 0.0;
  for (size_t i = 0; i < kFrameSamples; ++i) sum += samples[i] * samples[i];
  return sum / double(kFrameSamples);
}


// False with a message when the capture or the voice file is missing.
::testing::AssertionResult FindTheGuardsFirstLine(LineInMix& out) {
  const Capture& capture = CapturedDemo();
  const Wave& wave = capture.mWave;
  if (wave.mFrames.size() != size_t(kFrames) * kFrameSamples * 2)
    return ::testing::AssertionFailure() << "the program did not write its sound";
  if (capture.mShownFrame < 1) return ::testing::AssertionFailure() << "the line's subtitle did not show";
  char cwd[1024];
  Wave voice;
  if (getcwd(cwd, sizeof cwd) == nullptr || !ReadWave(std::string(cwd) + "/Demo/guard_101_english.wav", voice) ||
      voice.mChannels != 1 || voice.mRate <= 0)
    return ::testing::AssertionFailure() << "no voice file guard_101_english.wav in the packed demo";
  std::vector<double>& mix = out.mMix;
  std::vector<double>& line = out.mLine;
  mix.resize(wave.mFrames.size() / 2);
  for (size_t i = 0; i < mix.size(); ++i) mix[i] = 0.5 * (double(wave.mFrames[2 * i]) + wave.mFrames[2 * i + 1]);
  // The music's steady tone would correlate with the voice's own partials
  // at its pitch: it is fitted over the capture from the engine frame after
  // the courtyard's sounds start and taken out.
  const int64_t onset = SoundMeasure::OnsetFrame(SoundMeasure::Channel(wave.mFrames, 2, 0));
  if (onset < 0) return ::testing::AssertionFailure() << "nothing heard";
  RemoveTone(mix, (size_t(onset) / kFrameSamples + 1) * kFrameSamples, kMusicHz);
  const double step = double(voice.mRate) / 48000.0;
  for (double at = 0.0; at + 1.0 < double(voice.mFrames.size()); at += step) {
    const size_t i = size_t(at);
    line.push_back(voice.mFrames[i] + (at - double(i)) * (voice.mFrames[i + 1] - voice.mFrames[i]));
  }
  out.mFrames = line.size() / kFrameSamples;
  const size_t shown = size_t(capture.mShownFrame - 1);  // the capture's frames count from 0
  out.mShownAt = shown * kFrameSamples;
  if (out.mFrames == 0 || shown + out.mFrames + 4 > size_t(kFrames))
    return ::testing::AssertionFailure() << "the capture does not hold the line shown in frame " << shown + 1;

  // Where the line sits: first to the engine frame, by the mix's power above
  // the loop's against the voice's power, then to the sample around its
  // loudest frames.
  size_t coarse = 0;
  double best = -1.0;
  for (size_t lag = shown >= 2 ? shown - 2 : 0; lag <= shown + 4; ++lag) {
    double score = 0.0;
    for (size_t k = 0; k < out.mFrames; ++k)
      score += (FramePower(&mix[(lag + k) * kFrameSamples]) - CourtyardPower(capture)) *
               FramePower(&line[k * kFrameSamples]);
    if (score > best) best = score, coarse = lag;
  }
  size_t loudest = 0;
  for (size_t k = 1; k < out.mFrames; ++k)
    if (FramePower(&line[k * kFrameSamples]) > FramePower(&line[loudest * kFrameSamples])) loudest = k;
  const size_t from = loudest >= 2 ? loudest - 2 : 0, to = std::min(out.mFrames, loudest + 3);
  best = -1e30;
  for (size_t lag = coarse > 0 ? (coarse - 1) * kFrameSamples : 0; lag <= (coarse + 1) * kFrameSamples; ++lag) {
    double score = 0.0;
    for (size_t n = from * kFrameSamples; n < to * kFrameSamples && lag + n < mix.size(); ++n)
      score += mix[lag + n] * line[n];
    if (score > best) best = score, out.mOffset = lag;
  }
  if (out.mOffset + out.mFrames * kFrameSamples > mix.size())
    return ::testing::AssertionFailure() << "the line runs past the capture's end";
  double cross = 0.0, energy = 0.0;
  for (size_t n = 0; n < out.mFrames * kFrameSamples; ++n) {
    cross += mix[out.mOffset + n] * line[n];
    energy += line[n] * line[n];
  }
  if (energy <= 0.0) return ::testing::AssertionFailure() << "the voice file is silent";
  out.mGain = cross / energy;
  return ::testing::AssertionSuccess();
}

// The line starts with its subtitle, and every engine frame in which the
// voice file speaks (above -30 dBFS) is heard at the line's gain, from the
// line's first such frame to its last: the line plays whole, not cut where
// the sound threads' clocks part from the captured frames'.
TEST(DemoSoundCaptureProgram, TheGuardsFirstLineIsHeardWholeFromItsDialogBank) {
  LineInMix found;
  ASSERT_TRUE(FindTheGuardsFirstLine(found));
  // A mono line in the middle of the stereo mix: -3 dB on each side, on the
  // voice bus at full volume.
  EXPECT_NEAR(SoundMeasure::ToDb(found.mGain), -3.0, 1.0) << "the line is heard at its level";
  // The voice starts from its beginning at the start of an engine frame (within
  // one mixing block), a few frames after the frame its subtitle shows in: the
  // line's chore was loaded, and the sound frame posts nothing until the third
  // frame after a loading call; a line that late by at most 0.1 s is not
  // skipped into.
  EXPECT_LT(found.mOffset % kFrameSamples, 480u) << "the voice's onset, within one block of a frame's start";
  EXPECT_GE(found.mOffset, found.mShownAt);
  EXPECT_LE(found.mOffset, found.mShownAt + 5 * kFrameSamples) << "the voice starts with its subtitle";
  const double spoken = std::pow(10.0, -30.0 / 10.0);
  int32_t firstSpoken = -1, lastSpoken = -1, firstHeard = -1, lastHeard = -1;
  for (size_t k = 0; k < found.mFrames; ++k) {
    const double* v = &found.mLine[k * kFrameSamples];
    const double* m = &found.mMix[found.mOffset + k * kFrameSamples];
    double c = 0.0, e = 0.0, rest = 0.0;
    for (size_t i = 0; i < kFrameSamples; ++i) {
      c += m[i] * v[i], e += v[i] * v[i];
      rest += (m[i] - found.mGain * v[i]) * (m[i] - found.mGain * v[i]);
    }
    if (e / double(kFrameSamples) < spoken) continue;
    if (firstSpoken < 0) firstSpoken = int32_t(k);
    lastSpoken = int32_t(k);
    // The rest of the mix (the courtyard's sounds, a footstep) scatters the
    // frame's measured gain by about sqrt(rest power / voice energy): a frame
    // counts as heard at half the line's gain, or within four times that of
    // the gain (a loud footstep over a quiet syllable). A cut voice measures
    // about 0 with a scatter far below the gain.
    const double measured = c / e, scatter = std::sqrt(rest / double(kFrameSamples) / e);
    const bool heard = measured > 0.5 * found.mGain || found.mGain - measured < 4.0 * scatter;
    EXPECT_TRUE(heard) << "the line's frame " << k << " (mix frame " << (found.mOffset / kFrameSamples + k)
                       << ") is heard at " << measured << " of the line's gain " << found.mGain << ", scatter "
                       << scatter;
    if (!heard) continue;
    if (firstHeard < 0) firstHeard = int32_t(k);
    lastHeard = int32_t(k);
  }
  ASSERT_GE(firstSpoken, 0);
  ASSERT_GE(firstHeard, 0) << "the line is not heard";
  EXPECT_NEAR(lastHeard - firstHeard, lastSpoken - firstSpoken, 1) << "the line's length in the capture, in frames";
  EXPECT_LE(std::abs(firstHeard - firstSpoken), 1);
  // The line lasts as the boot script says, time enough for its whole
  // voice; GetVoiceLength knows no voice and answers 0.
  const Capture& capture = CapturedDemo();
  EXPECT_GE(capture.mLineLength, float(found.mLine.size()) / 48000.0f) << "the line is as long as its voice";
  EXPECT_LE(capture.mLineLength, float(found.mLine.size()) / 48000.0f + 0.5f);
  EXPECT_EQ(capture.mVoiceLength, 0.0f);
}

// The music plays under the guard's line: over the frames of the line's
// voice the mix holds the music's 220 Hz tone at its level (the voice itself
// holds 40 dB less at that pitch), on the music bus at the printed volume.
TEST(DemoSoundCaptureProgram, TheMusicIsHeardUnderTheGuardsLine) {
  LineInMix found;
  ASSERT_TRUE(FindTheGuardsFirstLine(found));
  const Capture& capture = CapturedDemo();
  const size_t count = found.mFrames * kFrameSamples;
  const std::vector<float>& frames = capture.mWave.mFrames;
  std::vector<float> mix(count), voice(count);
  for (size_t n = 0; n < count; ++n) {
    const size_t at = found.mOffset + n;
    mix[n] = 0.5f * (frames[2 * at] + frames[2 * at + 1]);
    voice[n] = float(found.mGain * found.mLine[n]);
  }
  const double expected = SoundMeasure::ToDb(kMusicAmplitude * capture.mMusic * capture.mMaster);
  EXPECT_NEAR(SoundMeasure::ToneDb(mix, kMusicHz), expected, 1.0) << "the music under the line";
  EXPECT_LT(SoundMeasure::ToneDb(voice, kMusicHz), expected - 20.0) << "what the voice gives at the music's pitch";
}

// The guard's footsteps play the banks' footstep event (80 ms of noise of
// peak 0.4, placed where the foot comes down, heard from the camera, which the
// listener follows): with the line taken out of the mix, engine frames stand
// out from the courtyard's sounds by more than 1 dB on one channel where a
// foot comes down (3 to 5 dB at the camera's distance).
TEST(DemoSoundCaptureProgram, TheGuardsFootstepsAreHeard) {
  LineInMix found;
  ASSERT_TRUE(FindTheGuardsFirstLine(found));
  const Wave& wave = CapturedDemo().mWave;
  int32_t steps = 0;
  bool inStep = false;
  for (size_t k = 0; k < size_t(kFrames); ++k) {
    bool loud = false;
    for (size_t side = 0; side < 2; ++side) {
      std::vector<double> rest(kFrameSamples);
      for (size_t i = 0; i < kFrameSamples; ++i) {
        const size_t n = k * kFrameSamples + i;
        rest[i] = wave.mFrames[2 * n + side];
        if (n >= found.mOffset && n - found.mOffset < found.mLine.size())
          rest[i] -= found.mGain * found.mLine[n - found.mOffset];
      }
      loud = loud || FramePower(rest.data()) > 1.26 * CourtyardPower(CapturedDemo());
    }
    if (loud && !inStep) ++steps;
    inStep = loud;
  }
  EXPECT_GE(steps, 2) << "footsteps heard in the first " << kFrames << " frames";
}

}  // namespace
