// SoundMeasure: what the sound tests measure in rendered sound: levels in
// dBFS (RMS and peak, whole or per 100 ms window), a tone's level by the
// Goertzel filter, and the frame where sound starts. Plain functions over
// float samples (interleaved channels are picked by a stride), with no
// engine dependency, so any sound test can use them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SoundMeasure {

constexpr double kFloorDb = -96.0;  // what silence measures (16-bit range)
constexpr int32_t kRate = 48000;
constexpr size_t kWindowFrames = kRate / 10;  // 100 ms

inline double ToDb(double linear) {
  double db = linear > 0.0 ? 20.0 * std::log10(linear) : kFloorDb;
  return std::max(db, kFloorDb);
}

// One channel of interleaved frames.
inline std::vector<float> Channel(const std::vector<float>& frames, int32_t channels, int32_t channel) {
  std::vector<float> out;
  out.reserve(frames.size() / size_t(channels));
  for (size_t i = size_t(channel); i < frames.size(); i += size_t(channels))
    out.push_back(frames[i]);
  return out;
}

inline double RmsDb(const float* samples, size_t count) {
  if (count == 0)
    return kFloorDb;
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i)
    sum += double(samples[i]) * samples[i];
  return ToDb(std::sqrt(sum / double(count)));
}

inline double PeakDb(const float* samples, size_t count) {
  double peak = 0.0;
  for (size_t i = 0; i < count; ++i)
    peak = std::max(peak, std::fabs(double(samples[i])));
  return ToDb(peak);
}

// RMS and peak of each whole 100 ms window of one channel.
inline std::vector<double> RmsPerWindow(const std::vector<float>& mono) {
  std::vector<double> out;
  for (size_t at = 0; at + kWindowFrames <= mono.size(); at += kWindowFrames)
    out.push_back(RmsDb(mono.data() + at, kWindowFrames));
  return out;
}

inline std::vector<double> PeakPerWindow(const std::vector<float>& mono) {
  std::vector<double> out;
  for (size_t at = 0; at + kWindowFrames <= mono.size(); at += kWindowFrames)
    out.push_back(PeakDb(mono.data() + at, kWindowFrames));
  return out;
}

// The amplitude of a sine of frequency hz in the samples, in dBFS (a full
// scale sine measures 0 dB). Hann-windowed so that other tones and the
// cut-off ends leak little into it.
inline double ToneDb(const float* samples, size_t count, double hz, double rate = kRate) {
  if (count < 2)
    return kFloorDb;
  const double pi = 3.14159265358979323846;
  double w = 2.0 * pi * hz / rate;
  double coefficient = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
  for (size_t i = 0; i < count; ++i) {
    double window = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(count - 1));
    windowSum += window;
    double s0 = double(samples[i]) * window + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double real = s1 - s2 * std::cos(w);
  double imaginary = s2 * std::sin(w);
  return ToDb(2.0 * std::sqrt(real * real + imaginary * imaginary) / windowSum);
}

inline double ToneDb(const std::vector<float>& mono, double hz, double rate = kRate) {
  return ToneDb(mono.data(), mono.size(), hz, rate);
}

// The first frame whose sample rises above thresholdDb; -1 when none does.
inline int64_t OnsetFrame(const std::vector<float>& mono, double thresholdDb = -60.0) {
  double threshold = std::pow(10.0, thresholdDb / 20.0);
  for (size_t i = 0; i < mono.size(); ++i)
    if (std::fabs(double(mono[i])) > threshold)
      return int64_t(i);
  return -1;
}

// A sine of hz at amplitude, frames long, in the given number of channels
// (the same in each).
inline std::vector<float> Sine(double hz, double amplitude, size_t frames, int32_t channels = 1,
                               double rate = kRate) {
  const double pi = 3.14159265358979323846;
  std::vector<float> out(frames * size_t(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int32_t c = 0; c < channels; ++c)
      out[i * size_t(channels) + size_t(c)] = float(amplitude * std::sin(2.0 * pi * hz * double(i) / rate));
  return out;
}

}  // namespace SoundMeasure
