// animcodec: the bit writer, quantisers and stream encoders.
#include "AnimCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "animation/values/BitBuffer.h"
#include "animation/values/CompressedPhonemeKeys.h"

namespace AnimCodec {

namespace {

constexpr uint32_t kStepBits = 16;                  // bits of a time step, a component, a phoneme field
// The highest of the 16-bit levels, 65535.
constexpr uint32_t kMask = (1u << kStepBits) - 1u;
constexpr int kMaxKeys = 16383;                     // the 14-bit key count
// Value and phoneme blocks store their length as it is, so 255 is the most that fits. Key-time
// blocks differ: they reach 256 by storing it as 0.
constexpr int kValueBlock = 255;                    // 8-bit block lengths

// Copies the bytes because reading a float through an integer pointer is undefined behaviour.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The nearest of the 2^16 levels of [-s, s] for v, and the decoder's value of it.
uint32_t QuantizeSymmetric(float v, float s) {
  // Maps -s to 0 and s to 65535, rounding to the nearest level; s must be above zero. With s = 1,
  // v = 0 gives 32767.5 + 0.5 = level 32768, which decodes to about 0.000015, so a zero step has
  // no exact level. The clamp keeps a step just outside the range on the end levels.
  const double level = std::floor((static_cast<double>(v) + s) / (2.0 * s) * kMask + 0.5);
  return static_cast<uint32_t>(std::clamp(level, 0.0, static_cast<double>(kMask)));
}

// Components of one key as the decoder rebuilds it: the previous key plus
// q 2S / m - S per component, a rotation part normalised.
template <int C>
struct Component {
  float c[C];
};

// Touches components 0-3 only, so the translation of a seven-component key passes through
// unchanged.
template <int C>
  requires(C >= 4)
void NormalizeRotation(Component<C>& k) {
  const float s = k.c[0] * k.c[0] + k.c[1] * k.c[1] + k.c[2] * k.c[2] + k.c[3] * k.c[3];
  // A rotation of almost no length becomes the identity instead of being divided by a length near
  // zero.
  if (s - 1e-20f < 0.0f) {
    k.c[0] = k.c[1] = k.c[2] = 0.0f;
    k.c[3] = 1.0f;
    return;
  }
  const float f = 1.0f / std::sqrt(s);
  for (int i = 0; i < 4; ++i) k.c[i] *= f;
}

// The value stream of C-component keys (rotationFirst: components 0-3 are
// a rotation, the reset value is the identity).
template <int C>
Bytes EncodeComponents(const Component<C>* keys, const int32_t* modes, int count, bool rotationFirst) {
  if (count < 0 || count > kMaxKeys) return {};
  BitWriter w;
  // Modes 1-4 are stored as codes 0-3; an empty stream stores 0, since there is no first mode to
  // read.
  const uint32_t firstCode = count > 0 ? static_cast<uint32_t>(modes[0] - 1) & 3u : 0u;
  w.WriteBits(static_cast<uint32_t>(count), 14);
  for (int i = 0; i < C; ++i) w.WriteBits(5, 3);  // component widths up to 31
  w.WriteBits(0, 4);                               // Ws: unused with a raw scale
  w.WriteBits(15, 4);                              // raw float scale
  w.WriteBits(7, 3);                               // Wn = 8
  w.WriteBits(firstCode, 2);
  w.WriteBits(1, 1);                               // every block carries its code
  // prev follows the decoder's state, not the source keys. It starts at the reset value, so the
  // first key is coded as a step like the others: a first vector of 2,0,0 is a step of 2 in x.
  Component<C> prev{};
  if constexpr (C >= 4) {
    if (rotationFirst) prev.c[3] = 1.0f;
  }
  int k = 0;
  while (k < count) {
    const uint32_t code = static_cast<uint32_t>(modes[k] - 1) & 3u;
    // A block ends where the tangent code changes or at 255 keys: modes 2,2,3 make one block of
    // two keys and one of a single key.
    int end = k + 1;
    while (end < count && end - k < kValueBlock && (static_cast<uint32_t>(modes[end] - 1) & 3u) == code) ++end;
    // The scale covers every step of the block from the exact keys, with room
    // for the small error the decoder carries into it.
    float maxStep[C] = {};
    // Starts from the decoded key, so the first step measured includes the error left by the
    // previous block.
    Component<C> exactPrev = prev;
    for (int i = k; i < end; ++i) {
      for (int j = 0; j < C; ++j) maxStep[j] = std::max(maxStep[j], std::fabs(keys[i].c[j] - exactPrev.c[j]));
      exactPrev = keys[i];
    }
    float scale = 0.0f;
    uint32_t widths[C];
    for (int j = 0; j < C; ++j) {
      // A component that does not move in this block gets width 0 and costs no bits per key.
      widths[j] = maxStep[j] > 0.0f ? kStepBits : 0u;
      scale = std::max(scale, maxStep[j]);
    }
    // The margin is 0.1 percent plus a small constant: a largest step of 2 gives a scale of about
    // 2.002. Without it, a step lengthened by the carried error could fall outside the range and
    // be clamped.
    scale = scale * 1.001f + 1e-6f;
    w.WriteBits(0, 1);  // absolute steps
    bool any = false;
    for (int j = 0; j < C; ++j) {
      w.WriteBits(widths[j], 5);
      any = any || widths[j] != 0;
    }
    w.WriteBits(static_cast<uint32_t>(end - k), 8);
    // The scale is left out when no component has bits; the widths already written tell a reader
    // which case it is.
    if (any) {
      w.WriteFloat(scale);
    } else {
      scale = 0.0f;
    }
    w.WriteBits(code, 2);
    const float scale2 = 2.0f * scale;
    const float recip = 1.0f / static_cast<float>(kMask);
    for (int i = k; i < end; ++i) {
      Component<C> next = prev;
      for (int j = 0; j < C; ++j) {
        if (widths[j] == 0) continue;
        // The step is taken from the rebuilt previous key, so this key's step also corrects the
        // error made in that one.
        const uint32_t q = QuantizeSymmetric(keys[i].c[j] - prev.c[j], scale);
        w.WriteBits(q, kStepBits);
        next.c[j] += static_cast<float>(q) * scale2 * recip - scale;
      }
      if constexpr (C >= 4) {
        // The next step has to start from the normalised rotation, because that is what the
        // decoder holds.
        if (rotationFirst) NormalizeRotation(next);
      }
      prev = next;
    }
    k = end;
  }
  return w.Finish();
}

template <int C>
std::vector<Component<C>> Unpack(int count, auto&& fill) {
  // A negative count gives an empty vector here and is refused afterwards by EncodeComponents.
  std::vector<Component<C>> out(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) fill(out[static_cast<size_t>(i)].c, i);
  return out;
}

void AppendRun(Bytes& out, const Bytes& run) {
  const size_t n = run.size();
  // 255 itself must take the long form because that byte is the marker. A run of 254 has one
  // length byte; a run of 300 is written as 255, 44, 1, low byte first.
  if (n >= 255) {
    out.push_back(255);
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
  } else {
    out.push_back(static_cast<uint8_t>(n));
  }
  out.insert(out.end(), run.begin(), run.end());
}

}  // namespace

// --- BitWriter --------------------------------------------------------------------------------

bool BitWriter::Reserve(uint32_t bits) {
  if (bits <= mBuffer.GetSizeInBits()) return true;
  // Grows by doubling from at least 1024 bits, so that many small writes cause few copies: a need
  // of 1500 bits allocates 2048. Near the top the size stops at UINT32_MAX instead of wrapping,
  // which also ends the loop.
  uint32_t size = std::max<uint32_t>(mBuffer.GetSizeInBits(), 1024u);
  while (size < bits) size = size > UINT32_MAX / 2 ? UINT32_MAX : size * 2;
  BitBuffer larger;
  // The new block is obtained before the old one is given up, so a failed allocation leaves the
  // written bits in place.
  if (!larger.Allocate(size)) return false;
  if (mBuffer.GetData()) larger.Append(mBuffer);
  mBuffer = std::move(larger);
  return true;
}

void BitWriter::WriteBits(uint32_t value, uint32_t n) {
  const uint32_t end = mPosition + n;
  if (!Reserve(end)) return;
  // Set before each write because WriteBitsAt moves the buffer's position back into earlier bits.
  mBuffer.SetPosition(mPosition);
  mBuffer.WriteBits(value, n);
  mPosition = end;
}

void BitWriter::WriteFloat(float value) {
  if (!Reserve(mPosition + 32)) return;
  mBuffer.SetPosition(mPosition);
  mBuffer.WriteWord(FloatBits(value));
  mPosition += 32;
}

void BitWriter::WriteBitsAt(uint32_t p, uint32_t value, uint32_t n) {
  // The sum is made in 64 bits so that it cannot wrap past the test. mPosition is not changed, so
  // later writes continue at the end.
  if (static_cast<uint64_t>(p) + n > mPosition) return;
  mBuffer.SetPosition(p);
  mBuffer.WriteBits(value, n);
}

Bytes BitWriter::Finish() const {
  const uint8_t* data = mBuffer.GetData();
  // Rounds up to whole bytes, then to whole words: 37 bits take 5 bytes and are returned as 8.
  Bytes out(data, data + (mPosition + 7) / 8);
  out.resize((out.size() + 3) & ~size_t(3), 0);
  return out;
}

// --- Key times --------------------------------------------------------------------------------

Bytes EncodeKeyTimes(const float* times, int count) {
  if (count < 0 || count > kMaxKeys) return {};
  for (int i = 1; i < count; ++i) {
    // Written as a negated comparison so that a NaN, for which the comparison is false, is refused
    // too. Equal times pass.
    if (!(times[i] >= times[i - 1])) return {};
  }
  BitWriter w;
  w.WriteBits(5, 3);   // Wd: D up to 31
  w.WriteBits(7, 3);   // Wn - 1: 8-bit block counts (0 = 256)
  w.WriteBits(0, 4);   // Ws: unused with a raw scale
  w.WriteBits(7, 3);   // raw float scale
  // The time before the first key, so a first key at 0 is coded as a step of 1/30.
  float decoded = -1.0f / 30.0f;
  int k = 0;
  while (k < count) {
    const int end = std::min(count, k + 256);
    float maxStep = 0.0f;
    float exactPrev = decoded;
    for (int i = k; i < end; ++i) {
      maxStep = std::max(maxStep, times[i] - exactPrev);
      exactPrev = times[i];
    }
    // When no time in the block advances, it has neither scale nor steps, only its header.
    const uint32_t d = maxStep > 0.0f ? kStepBits : 0u;
    const float scale = maxStep * 1.001f + 1e-6f;
    w.WriteBits(0, 1);  // absolute steps
    w.WriteBits(d, 5);
    // Masking to 8 bits turns 256 into 0: 300 keys are stored as blocks with counts 0 and 44.
    w.WriteBits(static_cast<uint32_t>(end - k) & 0xFFu, 8);
    if (d > 0) w.WriteFloat(scale);
    for (int i = k; i < end; ++i) {
      if (d == 0) continue;
      // The time rebuilt so far may already lie past this key through rounding up, and an unsigned
      // step cannot go back, so the target stops at zero.
      const float target = std::max(times[i] - decoded, 0.0f);
      // Round up, then step down while the decoded time stays at or above the target.
      uint32_t q = QuantizeUnsigned(target, d, scale);
      while (q > 0 && decoded + DequantizeDelta(q - 1, d, scale, false) >= times[i]) --q;
      w.WriteBits(q, d);
      // Adds the dequantised step, not the exact one, so the next target is measured from the time
      // as rebuilt.
      decoded += DequantizeDelta(q, d, scale, false);
    }
    k = end;
  }
  return w.Finish();
}

// --- Value streams ----------------------------------------------------------------------------

Bytes EncodeVector3Keys(const Vector3* keys, const int32_t* modes, int count) {
  const auto c = Unpack<3>(count, [&](float* o, int i) {
    o[0] = keys[i].x;
    o[1] = keys[i].y;
    o[2] = keys[i].z;
  });
  return EncodeComponents<3>(c.data(), modes, count, false);
}

Bytes EncodeQuaternionKeys(const Quaternion* keys, const int32_t* modes, int count) {
  const auto c = Unpack<4>(count, [&](float* o, int i) {
    o[0] = keys[i].x;
    o[1] = keys[i].y;
    o[2] = keys[i].z;
    // w has to be component 3: EncodeComponents sets that one to 1 in the reset value and
    // normalises components 0-3 as the rotation.
    o[3] = keys[i].w;
  });
  return EncodeComponents<4>(c.data(), modes, count, true);
}

Bytes EncodeTransformKeys(const Transform* keys, const int32_t* modes, int count) {
  const auto c = Unpack<7>(count, [&](float* o, int i) {
    o[0] = keys[i].mRot.x;
    o[1] = keys[i].mRot.y;
    o[2] = keys[i].mRot.z;
    o[3] = keys[i].mRot.w;
    o[4] = keys[i].mTrans.x;
    o[5] = keys[i].mTrans.y;
    o[6] = keys[i].mTrans.z;
  });
  // All seven components of a block share one scale, so a large move coarsens the rotation as
  // well: a translation step of 10 puts the levels about 0.0003 apart for both.
  return EncodeComponents<7>(c.data(), modes, count, true);
}

Bytes EncodePhonemeKeys(const PhonemeKey* keys, int count) {
  if (count < 0 || count > kMaxKeys) return {};
  BitWriter w;
  w.WriteBits(static_cast<uint32_t>(count), 14);
  for (int i = 0; i < 4; ++i) w.WriteBits(5, 3);  // field widths up to 31
  w.WriteBits(7, 3);                               // Wn = 8
  w.WriteBits(4, 3);                               // 4-bit phoneme indices
  int k = 0;
  while (k < count) {
    const int end = std::min(count, k + kValueBlock);
    float scale = 0.0f;
    bool fullContribution = true;
    for (int i = k; i < end; ++i) {
      // One scale serves all three times of the block and is their largest value; the contribution
      // is not scaled.
      scale = std::max({scale, keys[i].mFadeInTime, keys[i].mHoldTime, keys[i].mFadeOutTime});
      // If every contribution in the block is exactly 1, the field gets width 0 and is not written
      // per key.
      fullContribution = fullContribution && keys[i].mTargetContribution == 1.0f;
    }
    const uint32_t timeBits = scale > 0.0f ? kStepBits : 0u;
    const uint32_t widths[4] = {timeBits, timeBits, timeBits, fullContribution ? 0u : kStepBits};
    for (uint32_t width : widths) w.WriteBits(width, 5);
    w.WriteBits(static_cast<uint32_t>(end - k), 8);
    // Written even when it is 0, unlike the scale of the time and value blocks.
    w.WriteFloat(scale);
    for (int i = k; i < end; ++i) {
      uint32_t index = CompressedPhonemeKeys::kPhonemeCount - 1;  // unknown names rest
      for (uint32_t p = 0; p < static_cast<uint32_t>(CompressedPhonemeKeys::kPhonemeCount); ++p) {
        if (CompressedPhonemeKeys::PhonemeName(p) == keys[i].mPhoneme) {
          index = p;
          break;
        }
      }
      w.WriteBits(index, 4);
      // Dividing by 1 when the scale is 0 avoids 0/0; the time fields have width 0 then and are
      // skipped below.
      const float values[4] = {keys[i].mFadeInTime / (scale > 0.0f ? scale : 1.0f),
                               keys[i].mHoldTime / (scale > 0.0f ? scale : 1.0f),
                               keys[i].mFadeOutTime / (scale > 0.0f ? scale : 1.0f), keys[i].mTargetContribution};
      for (int f = 0; f < 4; ++f) {
        if (widths[f] == 0) continue;
        // Fields are clamped to 0-1 before rounding, so a contribution above 1 is stored as 1. A
        // hold of 0.1 under a scale of 0.2 becomes 0.5 and is stored as level 32768.
        const double level = std::floor(std::clamp(static_cast<double>(values[f]), 0.0, 1.0) * kMask + 0.5);
        w.WriteBits(static_cast<uint32_t>(level), kStepBits);
      }
    }
    k = end;
  }
  return w.Finish();
}

Bytes PackedValueForm(const Bytes& values, const Bytes& times) {
  Bytes out;
  AppendRun(out, values);
  AppendRun(out, times);
  return out;
}

uint32_t PackedArenaBytes(const Bytes& values, const Bytes& times) {
  // Each run is rounded up to a multiple of four by itself: runs of 5 and 6 bytes take 8 + 8 = 16,
  // not the 12 their sum would give.
  return static_cast<uint32_t>(((values.size() + 3) & ~size_t(3)) + ((times.size() + 3) & ~size_t(3)));
}

}  // namespace AnimCodec
