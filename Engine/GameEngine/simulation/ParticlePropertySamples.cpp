/*
 * Keeps a heap table of float samples, reads it with linear interpolation and streams it as a
 * count followed by the raw sample bytes. Allocate and Clear change pointer and count together, so
 * a positive count goes with a held block. Reading a stream replaces the old table through
 * Allocate, and a failed read of the samples ends in Clear.
 */
#include "simulation/ParticlePropertySamples.h"

#include <cmath>
#include <cstring>

#include "core/MainHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

void ParticlePropertySamples::Clear() {
  if (mpSamples) {
    MainHeap::Free(mpSamples);
    mpSamples = nullptr;
  }
  mSampleCount = 0;
}

bool ParticlePropertySamples::Allocate(int32_t count) {
  Clear();
  // A damaged stream can carry any count: a table never claims samples it
  // does not hold.
  if (count < 0) return false;
  // The product is formed in 64 bits so that a large count cannot wrap before the limit is tested.
  const uint64_t bytes = static_cast<uint64_t>(count) * kSampleSize;
  if (bytes > 0xFFFFFFFFull) return false;
  if (count == 0) return true;
  void* block = MainHeap::AllocTagged(eErrorAlloc, static_cast<size_t>(bytes), 32);
  if (!block) return false;
  std::memset(block, 0, static_cast<size_t>(bytes));
  mpSamples = static_cast<float*>(block);
  mSampleCount = count;
  return true;
}

void ParticlePropertySamples::Sample(float* out, float x) const {
  const int32_t count = mpSamples ? mSampleCount : 0;
  if (count <= 0) {
    for (int32_t k = 0; k < kValuesPerSample; ++k) out[k] = 0.0f;
    return;
  }
  const float t = x >= 0.0f ? x : 0.0f;  // negative and NaN read from the start
  const float whole = std::floor(t);
  int32_t i = count - 1;
  float f = 0.0f;
  // At or beyond the last sample (infinity included) the last one is held.
  if (whole < static_cast<float>(count - 1)) {
    i = static_cast<int32_t>(whole);
    f = t - whole;
  }
  // Clamping the neighbour keeps the read inside the table. With 4 samples, x = 1.25 blends
  // samples 1 and 2 with f = 0.25, while x = 3 or more gives i = j = 3 and f = 0.
  const int32_t j = i + 1 < count - 1 ? i + 1 : count - 1;
  const float* a = mpSamples + static_cast<size_t>(i) * kValuesPerSample;
  const float* b = mpSamples + static_cast<size_t>(j) * kValuesPerSample;
  for (int32_t k = 0; k < kValuesPerSample; ++k) out[k] = a[k] + (b[k] - a[k]) * f;
}

int32_t ParticlePropertySamples::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                             void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* table = static_cast<ParticlePropertySamples*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (stream->GetMode() == MetaStream::eMode_Read) {
    // The member pass has already overwritten the count while the old block is still held. The
    // local copy is needed because Allocate starts with Clear, which zeroes the member.
    const int32_t count = table->mSampleCount;
    // A count the rest of the stream cannot hold is damage: the table stays
    // empty and the read fails, so no sample bytes go into missing storage.
    const uint64_t size = stream->GetSize(), pos = stream->GetPos();
    const uint64_t left = size > pos ? size - pos : 0;
    // Dividing the bytes left avoids an overflowing product, and testing before Allocate keeps a
    // false count from reserving memory.
    if (count < 0 || static_cast<uint64_t>(count) > left / kSampleSize || !table->Allocate(count)) {
      table->Clear();
      return eMetaOpResult_Failed;
    }
  }
  if (table->mSampleCount > 0) {
    const uint32_t bytes = static_cast<uint32_t>(table->mSampleCount) * kSampleSize;
    const uint32_t moved = stream->GetMode() == MetaStream::eMode_Read ? stream->ReadData(table->mpSamples, bytes)
                                                                      : stream->WriteData(table->mpSamples, bytes);
    if (moved != bytes) {
      // A short read drops the partly filled table; a short write leaves the source table as it
      // was.
      if (stream->GetMode() == MetaStream::eMode_Read) table->Clear();
      return eMetaOpResult_Failed;
    }
  }
  return result;
}

void MetaBuilder<ParticlePropertySamples>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &ParticlePropertySamples::OnSerialize);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ParticlePropertySamples> members(d, sMembers);
  // Only the count is a described member; OnSerialize moves the samples themselves.
  members.Add("mSampleCount", &ParticlePropertySamples::mSampleCount);
}
