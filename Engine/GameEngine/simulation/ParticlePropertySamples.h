// ParticlePropertySamples: the sample table of one animated particle property.
// A sample is twelve floats (48 bytes) that the table treats alike; the
// particle vertex fill blends two neighbouring samples by the particle's
// position in the table.
//
// Ownership: the table owns its sample array (a main-heap block aligned to
// 32 bytes); it cannot be copied.
// Threads: any number of threads may Sample one table at once; Allocate,
// Clear and the serialiser change it and must not overlap sampling.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

class ParticlePropertySamples {
 public:
  static constexpr int32_t kValuesPerSample = 12;
  static constexpr uint32_t kSampleSize = kValuesPerSample * sizeof(float);  // 48 bytes

  ParticlePropertySamples() = default;  // no storage, no samples
  ~ParticlePropertySamples() { Clear(); }
  ParticlePropertySamples(const ParticlePropertySamples&) = delete;
  ParticlePropertySamples& operator=(const ParticlePropertySamples&) = delete;

  // Frees the array, if any; the count becomes 0.
  void Clear();
  // Replaces the array by count zeroed samples. A negative count, or one
  // whose bytes do not fit in 32 bits or cannot be had, leaves the table
  // empty and answers false.
  bool Allocate(int32_t count);
  // The sample at position x, blended linearly between its two neighbours.
  // A negative or NaN position reads the first sample; a position at or
  // beyond the count reads the last one; an empty table gives zeros.
  void Sample(float* out, float x) const;

  int32_t GetSampleCount() const { return mSampleCount; }
  float* GetSamples() { return mpSamples; }
  const float* GetSamples() const { return mpSamples; }

  // Meta-operation 74: the count through the member serialiser, then the
  // samples as raw little-endian floats, 12 per sample.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  int32_t mSampleCount = 0;  // samples in the array; the table's only described member

 private:
  float* mpSamples = nullptr;  // mSampleCount samples, or null
};

template <> struct MetaTypeName<ParticlePropertySamples> {
  static constexpr MetaName kName{"ParticlePropertySamples"};
};

// One member, mSampleCount; the serialiser above. New and Construct make an
// empty table, Delete and Destroy release its array; there is no copy.
template <> struct MetaBuilder<ParticlePropertySamples> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
