// CompressedKeyTimes: the key-time cursor and the packed byte runs.
#include "animation/values/CompressedKeyTimes.h"

#include <bit>

#include "animation/values/AnimationValueArena.h"
#include "core/String.h"
#include "meta/MetaStream.h"

namespace {

constexpr float kStartTime = std::bit_cast<float>(0xBD088889u);  // -1/30
constexpr float kStartStep = std::bit_cast<float>(0x3D088889u);  // 1/30

}  // namespace

const float CompressedKeyTimes::kScaleTable[7] = {0.1f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 1.0f, 2.0f};

// Writing counts the same total that reading allocates. The buffer is attached only once the bytes
// have arrived, so a failed read leaves it on whatever it held before.
int32_t SerializePackedBytes(AnimationValueArena* arena, BitBuffer& buffer, const char* what) {
  MetaStream* s = arena ? arena->mpStream : nullptr;
  if (!s) return 0;
  if (s->GetMode() == MetaStream::eMode_Write) {
    uint32_t bytes = buffer.GetSizeInBytes();
    if (bytes > 0xFFFFu) {
      s->AddError(0, String::Format("%s: a packed stream of %u bytes is too long to store", what, bytes));
      return 0;
    }
    // 255 is the escape value, so a run of exactly 255 bytes also takes the long form: 254 is
    // stored as 254, and 300 as 255 then 300.
    uint8_t small = bytes >= 255u ? uint8_t(255) : static_cast<uint8_t>(bytes);
    s->SerializeUInt8(&small);
    if (small == 255) {
      uint16_t wide = static_cast<uint16_t>(bytes);
      s->SerializeUInt16(&wide);
    }
    if (bytes > 0) s->Serialize(const_cast<uint8_t*>(buffer.GetData()), bytes);
    arena->Count(bytes);
    return 1;
  }
  uint8_t small = 0;
  s->SerializeUInt8(&small);
  uint32_t bytes = small;
  if (small == 255) {
    uint16_t wide = 0;
    s->SerializeUInt16(&wide);
    bytes = wide;
  }
  if (s->HasReadFault()) return 0;
  void* data = arena->Allocate(bytes);
  if (!data && bytes > 0) {
    s->AddError(0, String::Format("%s: a packed stream of %u bytes runs past the animation's key data", what, bytes));
    return 0;
  }
  if (bytes > 0) s->Serialize(data, bytes);
  if (s->HasReadFault()) return 0;
  buffer.Attach(data, bytes);
  return 1;
}

int32_t CompressedKeyTimes::Load(AnimationValueArena* arena) {
  if (!SerializePackedBytes(arena, mBuffer, "key times")) return 0;
  Reset();
  return 1;
}

void CompressedKeyTimes::Prepare(int32_t count) {
  Reset();
  Advance(count);
  mT0 = mT1;
}

bool CompressedKeyTimes::Check(int32_t count) {
  Reset();
  for (int32_t i = 0; i < count && !HasFault(); ++i) Advance(count);
  const bool ok = !HasFault();
  Prepare(count);
  return ok;
}

void CompressedKeyTimes::Reset() {
  mKeyIndex = -1;
  mLastStep = kStartStep;
  mBuffer.SetPosition(kFirstBlockBit);
  // One key left makes the first Advance count down to 0 and read the first block header.
  mKeysLeft = 1;
  mT0 = kStartTime;
  mT1 = kStartTime;
}

// The field widths are re-read from bit 0 for each block. A header of 5395 gives wd 3, wn 3, ws 4
// and index 5: a relative flag, 3 bits of D, 3 bits of N and, with D above 0, 4 bits of scale.
void CompressedKeyTimes::ReadBlockHeader() {
  const uint32_t header = mBuffer.ReadBits(0, kFirstBlockBit);
  const uint32_t wd = header & 7u;
  const uint32_t wn = ((header >> 3) & 7u) + 1u;
  const uint32_t ws = (header >> 6) & 15u;
  const uint32_t index = (header >> 10) & 7u;
  mbRelative = mBuffer.Read(1) != 0;
  uint32_t d = mBuffer.Read(wd);
  // wd may be 7, so d can reach 127; a refused width becomes 0 before any step is read with it.
  if (d > kMaxQuantizedBits) {
    mBuffer.MarkFault();
    d = 0;
  }
  mBitsPerStep = static_cast<uint8_t>(d);
  const uint32_t n = mBuffer.Read(wn);
  mKeysLeft = n == 0 ? 256u : n;
  if (d > 0) mStepScale = index == 7 ? mBuffer.ReadFloat() : DequantizeUnsigned(mBuffer.Read(ws), ws, kScaleTable[index]);
}

void CompressedKeyTimes::Advance(int32_t count) {
  ++mKeyIndex;
  // The index rises before this test, so the call after the last key leaves it at count with mT1
  // unchanged, which ends the loop in Seek.
  if (mKeyIndex >= count) return;
  if (--mKeysLeft == 0) ReadBlockHeader();
  const float v = DequantizeDelta(mBuffer.Read(mBitsPerStep), mBitsPerStep, mStepScale, mbRelative);
  const float step = mbRelative ? mLastStep + v : v;
  mT1 += step;
  mLastStep = step;
}

// With keys at 0, 1 and 2, time 1.5 stops at index 2 and returns 1 with t0 = 1 and t1 = 2. Past
// the end both times are the last key's and count - 1 is returned.
int32_t CompressedKeyTimes::Seek(float time, int32_t count, float* t0, float* t1) {
  if (time < mT0) {
    if (mKeyIndex > 0) Prepare(count);
    if (time <= mT0) {
      if (t0) *t0 = mT0;
      if (t1) *t1 = mT1;
      return 0;
    }
  }
  while (mKeyIndex < count) {
    if (time < mT0 || time > mT1) {
      mT0 = mT1;
      Advance(count);
    } else {
      break;
    }
  }
  if (t0) *t0 = mT0;
  if (t1) *t1 = mT1;
  return mKeyIndex > 1 ? mKeyIndex - 1 : 0;
}

void CompressedKeyTimes::DecodeAll(float* times, int32_t count) {
  Prepare(count);
  for (int32_t i = 0; i < count; ++i) {
    if (times) times[i] = mT1 + 0.000001f;
    mT0 = mT1;
    Advance(count);
  }
}
