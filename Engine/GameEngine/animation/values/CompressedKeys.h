// CompressedKeys<T>: the compact key track of one animated value: three flat
// arrays (values, key times, 2-bit tangent codes) read in one pass from an
// animation's stream, the times and codes (and the values of the plain
// numeric types) carved from the animation's key-data block.
//
// Stored form after the base part (mName, mFlags): the key count (uint16),
// then per key its value (T's own stored form; a bool as one byte) and its
// time (float), then (n + 3) / 4 bytes of tangent codes, four to a byte from
// the low bits, each the key's tangent mode minus 1. The arena gives the
// value array (float, int, bool, Vector3, Polar, Color, Quaternion), then
// 4n bytes of times and (n + 3) / 4 bytes of codes, each rounded up to four
// bytes; every other type takes its values from the main heap (owned).
//
// Evaluation searches the times by bisection each call (nothing cached)
// and runs EvaluateKeySegment between the two keys around the time. Between
// keys less than 0.0001 s apart the fraction is 0.
//
// File data is checked: a count the key-data block cannot hold, a value
// array that cannot be allocated or a short read fails the load with a
// report on the stream and leaves the track without keys.
//
// Ownership: arrays whose ownership bit is set are freed by the track. A
// copy duplicates all three arrays (it owns them), so no array is ever
// freed twice. Threads: main thread only; evaluation keeps no state.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "animation/values/AnimationValueArena.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "animation/values/KeySegment.h"
#include "core/MainHeap.h"
#include "core/String.h"
#include "meta/MetaStream.h"

namespace CompressedKeyMeta {
// T's stored form: its own operation 74 (member by member without one).
int32_t SerializeValue(void* value, MetaClassDescription* type, MetaStream* stream);
// Reports a refused track on the stream.
void ReportLoadFailure(MetaStream* stream, MetaClassDescription* type, const char* why);
}  // namespace CompressedKeyMeta

template <class T>
class CompressedKeys : public AnimationValueInterfaceBase {
 public:
  enum : uint16_t {
    eOwnsValues = 0x1,                              // the value array is freed by the track
    eOwnsTimes = 0x2,
    eOwnsCodes = 0x4,
  };
  // The plain numeric types keep their values in the animation's key data.
  static constexpr bool kValuesInArena =
      std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, bool> ||
      std::is_same_v<T, Vector3> || std::is_same_v<T, Polar> || std::is_same_v<T, Color> ||
      std::is_same_v<T, Quaternion>;

  CompressedKeys() = default;
  CompressedKeys(const CompressedKeys& other) : AnimationValueInterfaceBase(other) { CopyKeysFrom(other); }
  CompressedKeys& operator=(const CompressedKeys& other) {
    if (this == &other) return *this;
    AnimationValueInterfaceBase::operator=(other);
    Release();
    CopyKeysFrom(other);
    return *this;
  }
  ~CompressedKeys() override { Release(); }

  // --- AnimationValueInterfaceBase ------------------------------------------------------------
  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<T>(); }
  // The base part, then the keys (LoadKeys when reading, WriteKeys when writing):
  // the animation loader calls only Serialize, so the keys travel with it.
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override {
    const int32_t r = AnimationValueInterfaceBase::Serialize(arena, perTypeValue);
    if (r != 1) return r;
    return arena->IsWriting() ? WriteKeys(arena) : LoadKeys(arena, perTypeValue);
  }
  void ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) override {
    auto& out = *static_cast<ComputedValue<T>*>(pRecord);
    if (mKeyCount == 0 || !mpValues) {
      WriteEmptyResult(out, IsAdditive());
      return;
    }
    const T value = ValueAt(time);
    WriteAnimatedResult(out, value, IsAdditive(), contribution ? *contribution : 1.0f);
  }
  MetaClassDescription* GetTypeDescription() const override { return ::GetTypeDescription<CompressedKeys<T>>(); }

  // --- Own operations -------------------------------------------------------------------------
  // Reads the keys from the arena's stream (the second argument is not
  // used). 1, or 0 with a report and no keys.
  virtual int32_t LoadKeys(AnimationValueArena* arena, int32_t /*unused*/) {
    MetaStream* s = arena ? arena->mpStream : nullptr;
    if (!s) return 0;
    Release();
    uint16_t n = 0;
    s->SerializeUInt16(&n);
    if (s->HasReadFault()) return Fail(s, "the key count is missing");
    if (n == 0) return 1;
    if constexpr (kValuesInArena) {
      mpValues = static_cast<T*>(arena->Allocate(static_cast<uint32_t>(n) * sizeof(T)));
    } else {
      mpValues = static_cast<T*>(MainHeap::Alloc(static_cast<size_t>(n) * sizeof(T), 32));
      if (!mpValues) return Fail(s, "no memory for the key values");
      mOwnership |= eOwnsValues;
    }
    mpTimes = static_cast<float*>(arena->Allocate(4u * n));
    mpCodes = static_cast<uint8_t*>(arena->Allocate(CodeBytes(n)));
    if (!mpValues || !mpTimes || !mpCodes) {
      mpTimes = nullptr;
      mpCodes = nullptr;
      if (kValuesInArena) mpValues = nullptr;
      return Fail(s, "the keys run past the animation's key data");
    }
    for (uint32_t i = 0; i < n; ++i) ::new (&mpValues[i]) T(AnimatedValueTraits<T>::Default());
    mKeyCount = n;  // every value is constructed from here on
    for (uint32_t i = 0; i < n && !s->HasReadFault(); ++i) {
      SerializeKeyValue(mpValues[i], s);
      s->SerializeFloat(&mpTimes[i]);
    }
    s->Serialize(mpCodes, CodeBytes(n));
    if (s->HasReadFault()) return Fail(s, "the keys are cut short");
    return 1;
  }
  // Writes the keys in the form LoadKeys reads and counts their key data.
  int32_t WriteKeys(AnimationValueArena* arena) {
    MetaStream* s = arena ? arena->mpStream : nullptr;
    if (!s) return 0;
    uint16_t n = mpValues ? mKeyCount : 0;
    s->SerializeUInt16(&n);
    if (n == 0) return 1;
    if constexpr (kValuesInArena) arena->Count(static_cast<uint32_t>(n) * sizeof(T));
    arena->Count(4u * n);
    arena->Count(CodeBytes(n));
    int32_t result = 1;
    for (uint32_t i = 0; i < n; ++i) {
      if (SerializeKeyValue(mpValues[i], s) != 1) result = 0;
      s->SerializeFloat(&mpTimes[i]);
    }
    s->Serialize(mpCodes, CodeBytes(n));
    return result;
  }

  // Fills the track from key arrays of count keys (tools and tests); the
  // track owns the copies. Modes are tangent modes 1-4. False without memory.
  bool SetKeys(const T* values, const float* times, const int32_t* modes, uint16_t count) {
    Release();
    if (count == 0) return true;
    if (!Allocate(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      ::new (&mpValues[i]) T(values[i]);
      mpTimes[i] = times[i];
      const uint32_t code = static_cast<uint32_t>(modes[i] - 1) & 3u;
      mpCodes[i >> 2] = static_cast<uint8_t>(mpCodes[i >> 2] | (code << (2 * (i & 3))));
    }
    mKeyCount = count;
    return true;
  }

  // The keys' value at time (a track with keys).
  T ValueAt(float t) const {
    const int32_t n = mKeyCount;
    if (t < mpTimes[0] || n == 1) return mpValues[0];
    if (t >= mpTimes[n - 1]) return mpValues[n - 1];
    int32_t lo = 0;
    int32_t hi = n - 1;
    while (hi - lo > 1) {
      const int32_t mid = (lo + hi) >> 1;
      if (t >= mpTimes[mid]) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const float gap = mpTimes[hi] - mpTimes[lo];
    const float u = gap > 0.0001f ? (t - mpTimes[lo]) / gap : 0.0f;
    return EvaluateKeySegment<T>(mpValues[lo > 0 ? lo - 1 : lo], mpValues[lo], mpValues[hi],
                                 mpValues[hi < n - 1 ? hi + 1 : hi], TangentMode(lo), TangentMode(hi), u);
  }
  int32_t TangentMode(int32_t i) const { return ((mpCodes[i >> 2] >> (2 * (i & 3))) & 3) + 1; }
  static uint32_t CodeBytes(uint32_t n) { return (n + 3u) / 4u; }

  T* mpValues = nullptr;                            // one value per key
  float* mpTimes = nullptr;                         // ascending, seconds
  uint8_t* mpCodes = nullptr;                       // 2-bit tangent codes
  uint16_t mKeyCount = 0;
  uint16_t mOwnership = 0;                          // eOwns* bits

 private:
  static int32_t SerializeKeyValue(T& value, MetaStream* s) {
    if constexpr (std::is_same_v<T, bool>) {
      uint8_t byte = value ? 1 : 0;  // one byte; any non-zero byte is true
      s->SerializeUInt8(&byte);
      value = byte != 0;
      return 1;
    } else {
      return CompressedKeyMeta::SerializeValue(&value, ::GetTypeDescription<T>(), s);
    }
  }

  int32_t Fail(MetaStream* s, const char* why) {
    CompressedKeyMeta::ReportLoadFailure(s, GetTypeDescription(), why);
    Release();
    return 0;
  }

  // Owned arrays for count keys (codes zeroed; values not constructed).
  bool Allocate(uint16_t count) {
    const uint32_t codeBytes = (CodeBytes(count) + 3u) & ~3u;
    mpValues = static_cast<T*>(MainHeap::Alloc(static_cast<size_t>(count) * sizeof(T), 32));
    mpTimes = static_cast<float*>(MainHeap::Alloc(4u * count, 4));
    mpCodes = static_cast<uint8_t*>(MainHeap::Alloc(codeBytes, 4));
    mOwnership = eOwnsValues | eOwnsTimes | eOwnsCodes;
    if (!mpValues || !mpTimes || !mpCodes) {
      Release();
      return false;
    }
    std::memset(mpCodes, 0, codeBytes);
    return true;
  }

  void CopyKeysFrom(const CompressedKeys& other) {
    if (other.mKeyCount == 0 || !other.mpValues || !Allocate(other.mKeyCount)) return;
    for (uint32_t i = 0; i < other.mKeyCount; ++i) ::new (&mpValues[i]) T(other.mpValues[i]);
    std::memcpy(mpTimes, other.mpTimes, 4u * other.mKeyCount);
    std::memcpy(mpCodes, other.mpCodes, CodeBytes(other.mKeyCount));
    mKeyCount = other.mKeyCount;
  }

  // Destroys the values the track owns, frees its owned arrays and forgets
  // the rest.
  void Release() {
    if ((mOwnership & eOwnsValues) && mpValues) {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        for (uint32_t i = 0; i < mKeyCount; ++i) mpValues[i].~T();
      }
      MainHeap::Free(mpValues);
    }
    if ((mOwnership & eOwnsTimes) && mpTimes) MainHeap::Free(mpTimes);
    if ((mOwnership & eOwnsCodes) && mpCodes) MainHeap::Free(mpCodes);
    mpValues = nullptr;
    mpTimes = nullptr;
    mpCodes = nullptr;
    mKeyCount = 0;
    mOwnership = 0;
  }
};

// Last: the descriptions the operations above answer.
#include "animation/values/CompressedKeyDescriptions.h"

// The tracks of the shared value types (AnimatedValueDescriptions.h): in the
// sanitizer builds compiled once, in CompressedKeyDescriptions.cpp.
#define ENGINE_COMPRESSED_KEYS_TEMPLATES(MACRO, T) \
  MACRO(class CompressedKeys<T>)                 \
  MACRO(MetaClassDescription* GetTypeDescription<CompressedKeys<T>>())
#define ENGINE_EXTERN_COMPRESSED_KEYS_TEMPLATES(T) ENGINE_COMPRESSED_KEYS_TEMPLATES(ENGINE_EXTERN_TEMPLATE, T)
ENGINE_SHARED_ANIMATED_VALUE_TYPES(ENGINE_EXTERN_COMPRESSED_KEYS_TEMPLATES)
#undef ENGINE_EXTERN_COMPRESSED_KEYS_TEMPLATES

// --- Start-up registration ------------------------------------------------------------------

// The stored families of one value type, in their fixed order (keyframed,
// compressed, single), so that an animation can make any of them by its
// class name; answers the last built. Here, where all three families are
// complete.
template <class T>
MetaClassDescription* RegisterAnimatedValueType() {
  GetTypeDescription<KeyframedValue<T>>();
  GetTypeDescription<CompressedKeys<T>>();
  return GetTypeDescription<SingleValue<T>>();
}
