// PackedKeyDecoder<C>: the block, delta and window scheme shared by the
// bit-packed vector, rotation and transform streams: keys of C float
// components, decoded forward only into a ring of the last four keys.
//
// Value stream header (bit 0 up): key count (14 bits); C width-field widths
// (3 bits each); Ws, the width of a quantised block scale (4); the scale
// table index (4; 15: a raw float scale); Wn - 1, the block length field
// width minus one (3); the default tangent code (2); the block tangent flag
// (1); then the first block header (bit 28 + 3C: 37, 40 or 49).
//
// Block header: relative flag (1); C component widths; block length (Wn);
// the block scale when some width is not 0; the block's 2-bit tangent code
// when the header's flag is set. A key is its C components, each
// -S + 2S q / (2^w - 1) (0 for width 0). A relative block adds the
// components to the running step, an absolute one replaces the step; the
// key is the previous key plus the step (a rotation part is normalised).
//
// Widths above 31 and reads past the stream mark the stream (Faulted); the
// owner refuses a stream that marks while it is checked at load.
//
// Allocation-free; threads: the owner's.
#pragma once

#include <cstdint>

#include "animation/values/BitBuffer.h"
#include "core/Quaternion.h"

template <int C>
class PackedKeyDecoder {
 public:
  struct Key {
    float c[C];
  };

  static constexpr uint32_t kFirstBlockBit = 28 + 3 * C;

  // Reads the header of the attached stream; rotationFirst: components 0-3
  // are a rotation (reset value the identity, normalised after each key).
  void Start(const float* scaleTable, bool rotationFirst) {
    mpScaleTable = scaleTable;
    mbRotation = rotationFirst;
    mKeyCount = static_cast<uint16_t>(mStream.ReadBits(0, 14));
    uint32_t p = 14;
    for (int i = 0; i < C; ++i, p += 3) mWidthFieldWidths[i] = static_cast<uint8_t>(mStream.ReadBits(p, 3));
    mScaleWidth = static_cast<uint8_t>(mStream.ReadBits(p, 4));
    mScaleIndex = static_cast<uint8_t>(mStream.ReadBits(p + 4, 4));
    mBlockLengthWidth = static_cast<uint8_t>(mStream.ReadBits(p + 8, 3) + 1);
    mDefaultCode = static_cast<uint8_t>(mStream.ReadBits(p + 11, 2));
    mbBlockTangentFlag = mStream.ReadBits(p + 13, 1) != 0;
    Reset();
  }

  void Reset() {
    mBlockTangentCode = mDefaultCode;
    mDecodedIndex = -1;
    mStream.SetPosition(kFirstBlockBit);
    const Key reset = ResetKey();
    mTangentHistory = 0;
    for (int i = 0; i < 4; ++i) {
      mWindow[i] = reset;
      mTangentHistory = (mTangentHistory << 2) | mDefaultCode;
    }
    for (int i = 0; i < C; ++i) mStep[i] = 0.0f;
    mBlockLength = 1;
    mKeysInBlock = 0;
    mWindowHead = 0;
  }

  void DecodeNext() {
    const int prev = mWindowHead;
    mWindowHead = static_cast<int8_t>((mWindowHead + 1) & 3);
    Key& key = mWindow[mWindowHead];
    key = mWindow[prev];
    ++mDecodedIndex;
    mTangentHistory <<= 2;
    ++mKeysInBlock;
    if (mDecodedIndex >= mKeyCount) {
      mTangentHistory |= mBlockTangentCode;
      return;
    }
    if (mKeysInBlock >= mBlockLength) ReadBlockHeader();
    uint32_t q[C];
    mStream.SetPosition(mStream.ReadFields(mStream.GetPosition(), q, mWidths, C));
    for (int i = 0; i < C; ++i) {
      const float v = mWidths[i] == 0 ? 0.0f : static_cast<float>(q[i]) * mScale2 * mRecipMask[i] - mBlockScale;
      mStep[i] = mbBlockRelative ? mStep[i] + v : v;
      key.c[i] += mStep[i];
    }
    if constexpr (C >= 4) {
      if (mbRotation) NormalizeRotation(key);
    }
    mTangentHistory |= mBlockTangentCode;
    if (mDecodedIndex == 0) {
      for (int i = 0; i < 4; ++i) mWindow[i] = key;
      mTangentHistory = 0;
      for (int i = 0; i < 16; ++i) mTangentHistory = (mTangentHistory << 2) | mBlockTangentCode;
    }
  }

  // Decodes up to key `last` (forward; restarts first when the window has passed it).
  void DecodeThrough(int32_t last) {
    if (last < mDecodedIndex) Reset();
    while (mDecodedIndex < last) DecodeNext();
  }

  // Key k of the window (k from decoded index - 3 to decoded index).
  const Key& WindowKey(int32_t k) const { return mWindow[(mWindowHead + k - mDecodedIndex) & 3]; }
  // Tangent mode (1-4) of key k of the window.
  int32_t TangentMode(int32_t k) const {
    return static_cast<int32_t>((mTangentHistory >> (2 * (mDecodedIndex - k))) & 3u) + 1;
  }

  // Decodes every key once; false when the stream is malformed. Resets after.
  bool Check() {
    Reset();
    for (int32_t i = 0; i < mKeyCount && !mStream.HasFault(); ++i) DecodeNext();
    const bool ok = !mStream.HasFault();
    Reset();
    return ok;
  }

  static void NormalizeRotation(Key& key)
    requires(C >= 4)
  {
    const float s = key.c[0] * key.c[0] + key.c[1] * key.c[1] + key.c[2] * key.c[2] + key.c[3] * key.c[3];
    if (s - 1e-20f < 0.0f) {
      key.c[0] = key.c[1] = key.c[2] = 0.0f;
      key.c[3] = 1.0f;
      return;
    }
    const float k = 1.0f / __builtin_sqrtf(s);
    for (int i = 0; i < 4; ++i) key.c[i] *= k;
  }

  BitBuffer mStream;                                // arena memory, not owned
  uint16_t mKeyCount = 0;
  Key mWindow[4] = {};                              // ring of the last four keys
  float mStep[C] = {};                              // running first difference
  uint32_t mTangentHistory = 0;                     // 2-bit codes, newest in bits 0-1
  float mBlockScale = 0.0f;
  float mScale2 = 0.0f;                             // 2 x block scale
  float mRecipMask[C] = {};                         // 1 / (2^w - 1), 0 for w = 0
  int32_t mDecodedIndex = -1;                       // newest decoded key; -1 before the first
  const float* mpScaleTable = nullptr;
  uint8_t mWidthFieldWidths[C] = {};
  uint8_t mBlockLengthWidth = 1;
  uint8_t mScaleWidth = 0;
  uint8_t mScaleIndex = 0;
  uint8_t mDefaultCode = 0;
  bool mbBlockTangentFlag = false;
  bool mbRotation = false;
  bool mbBlockRelative = false;
  uint8_t mWidths[C] = {};
  uint32_t mBlockLength = 1;
  uint8_t mBlockTangentCode = 0;
  uint32_t mKeysInBlock = 0;
  int8_t mWindowHead = 0;

 private:
  Key ResetKey() const {
    Key k{};
    if constexpr (C >= 4) {
      if (mbRotation) k.c[3] = 1.0f;
    }
    return k;
  }

  void ReadBlockHeader() {
    mbBlockRelative = mStream.Read(1) != 0;
    uint32_t sum = 0;
    for (int i = 0; i < C; ++i) {
      uint32_t w = mStream.Read(mWidthFieldWidths[i]);
      if (w > kMaxQuantizedBits) {
        mStream.MarkFault();
        w = 0;
      }
      mWidths[i] = static_cast<uint8_t>(w);
      mRecipMask[i] = w == 0 ? 0.0f : 1.0f / static_cast<float>((1u << w) - 1u);
      sum += w;
    }
    mBlockLength = mStream.Read(mBlockLengthWidth);
    if (sum != 0) {
      mBlockScale = mScaleIndex == 15 ? mStream.ReadFloat()
                                      : DequantizeUnsigned(mStream.Read(mScaleWidth), mScaleWidth, mpScaleTable[mScaleIndex]);
    } else {
      mBlockScale = 0.0f;
    }
    mScale2 = 2.0f * mBlockScale;
    if (mbBlockTangentFlag) mBlockTangentCode = static_cast<uint8_t>(mStream.Read(2));
    mKeysInBlock = 0;
  }
};

// --- The parts every windowed packed value shares -------------------------------------------

#include "animation/values/AnimationValueArena.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "animation/values/CompressedKeyTimes.h"
#include "core/String.h"
#include "meta/MetaStream.h"

// Reads (or writes) the value stream then the key times; reading checks
// both streams by decoding them once. 1, or 0 with a report on the stream
// and *malformed set (the value then evaluates as having no keys).
template <int C>
int32_t SerializePackedKeys(AnimationValueArena* arena, CompressedKeyTimes& times, PackedKeyDecoder<C>& decoder,
                            const float* scaleTable, bool rotationFirst, bool* malformed, const char* typeName) {
  if (!arena || !arena->mpStream) return 0;
  const bool writing = arena->IsWriting();
  int32_t r = SerializePackedBytes(arena, decoder.mStream, typeName);
  if (r == 1) r = times.Load(arena);
  if (writing) return r;
  *malformed = true;
  if (r != 1) return 0;
  decoder.Start(scaleTable, rotationFirst);
  const int32_t count = decoder.mKeyCount;
  if (decoder.mStream.HasFault() || !times.Check(count) || !decoder.Check()) {
    arena->mpStream->AddError(0, String::Format("%s: a packed key stream is malformed", typeName));
    return 0;
  }
  *malformed = false;
  return 1;
}

// The segment of time: decodes the window to keys c - 1 .. c + 2 and gives
// c and the blend factor u. False when there is nothing to evaluate.
template <int C>
bool LocatePackedKey(CompressedKeyTimes& times, PackedKeyDecoder<C>& decoder, bool malformed, float time, int32_t* c,
                     float* u) {
  const int32_t count = decoder.mKeyCount;
  if (malformed || count == 0) return false;
  float t0 = 0.0f;
  float t1 = 0.0f;
  *c = times.Seek(time, count, &t0, &t1);
  decoder.DecodeThrough(*c + 2);
  *u = SegmentFraction(time, t0, t1);
  return true;
}

// The state of a windowed packed value: its key times, its decoder and the
// load's verdict. Each value class adds its scale table and evaluation.
template <int C>
class PackedKeyValue : public AnimationValueInterfaceBase {
 public:
  void ResetDecoder() { mDecoder.Reset(); }
  int32_t GetKeyCount() const { return mbMalformed ? 0 : mDecoder.mKeyCount; }

  CompressedKeyTimes mKeyTimes;
  PackedKeyDecoder<C> mDecoder;
  bool mbMalformed = false;                         // refused at load: evaluates without keys
};
