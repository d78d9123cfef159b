// Bit-packed vertex position and normal keys (CompressedVertexKeys.h).
#include "animation/vertex/CompressedVertexKeys.h"

#include <cmath>
#include <utility>

#include "animation/values/AnimationValueArena.h"
#include "animation/values/CompressedKeyDescriptions.h"
#include "core/String.h"
#include "meta/MetaStream.h"

namespace {

// Decodes vertex streams packed as bit sections, one per key, and blends the two keys around a
// time into a fresh sample block. Serialize takes the bytes from the animation's arena and decodes
// the first keys at once; ComputeValue then moves the decoded pair forward section by section. A
// change section can be read only while the stream stands at its start and the previous key is at
// hand, so stream position, decoded index and both blocks move together, and ResetDecoder is the
// way back.
struct Vec {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

}  // namespace

template <class V>
int32_t CompressedVertexKeys<V>::Serialize(AnimationValueArena* arena, int32_t) {
  MetaStream* s = arena ? arena->mpStream : nullptr;
  if (!s) return 0;
  if (arena->IsWriting()) {
    uint32_t bytes = mValueStream.GetSizeInBytes();
    // The stored size has 16 bits: 70000 bytes would be kept as 4464, so a longer stream is
    // refused before anything is written.
    if (bytes > 0xFFFFu) return 0;
    uint16_t stored = static_cast<uint16_t>(bytes);
    s->SerializeUInt16(&stored);
    if (bytes > 0) s->Serialize(const_cast<uint8_t*>(mValueStream.GetData()), bytes);
    arena->Count(bytes);
    s->SerializeUInt16(&mKeyCount);
    s->SerializeUInt16(&mVertexCount);
    return mKeyTimes.Load(arena);
  }
  // Stays set until the load has succeeded, so each early return below leaves GetKeyCount at 0 and
  // ComputeValue answers no samples.
  mbMalformed = true;
  uint16_t bytes = 0;
  s->SerializeUInt16(&bytes);
  void* data = arena->Allocate(bytes);
  if (s->HasReadFault() || (!data && bytes > 0)) {
    s->AddError(0, "compressed vertex keys: the value stream runs past the animation's key data");
    return 0;
  }
  if (bytes > 0) s->Serialize(data, bytes);
  mValueStream.Attach(data, bytes);
  s->SerializeUInt16(&mKeyCount);
  s->SerializeUInt16(&mVertexCount);
  if (s->HasReadFault()) return 0;
  const int32_t r = mKeyTimes.Load(arena);
  if (r != 1) return r;
  mbMalformed = false;
  // ResetDecoder validates the first two sections and leaves those keys ready; later sections are
  // first read during playback.
  if (!mKeyTimes.Check(mKeyCount) || !ResetDecoder()) {
    mbMalformed = true;
    s->AddError(0, "compressed vertex keys: a packed key stream is malformed");
    return 0;
  }
  return r;
}

// Reads a header of field widths and a scale range, then runs that each bring a scale, component
// widths and a length. Reads must keep this order, since nothing marks where a field begins. After
// a fault, the vertices already decoded stay in target.
template <class V>
bool CompressedVertexKeys<V>::DecodeSection(R7VertexSampleDataBase& target, const R7VertexSampleDataBase* source) {
  const int32_t count = mVertexCount;
  if (!target.Resize(count)) return false;
  const bool key0 = source == nullptr;
  const bool angles = kNormals && key0;  // the normal key-0 section codes two angles
  BitBuffer& b = mValueStream;
  const uint32_t ws = b.Read(4);
  const uint32_t wx = b.Read(3);
  const uint32_t wy = b.Read(3);
  const uint32_t wz = angles ? 0 : b.Read(3);
  const uint32_t wr = b.Read(4);
  const float lo = b.ReadFloat();
  const float hi = b.ReadFloat();
  if (ws > kMaxQuantizedBits) b.MarkFault();
  Vec previous, lastSource, lastOutput;
  float a = 0.0f, c = 0.0f;
  int32_t v = 0;
  // A run of length 0 advances no vertex, yet each pass takes at least the flag bit, so the loop
  // still ends once the stream runs out.
  while (v < count && !b.HasFault()) {
    const float scale = b.Read(1) ? DequantizeRange(b.Read(ws), ws, lo, hi) : b.ReadFloat();
    const uint32_t bx = b.Read(wx), by = b.Read(wy), bz = angles ? 0 : b.Read(wz);
    // The widths are data too: with wx = 6, bx can reach 63, more than one component may have.
    if (bx > kMaxQuantizedBits || by > kMaxQuantizedBits || bz > kMaxQuantizedBits) b.MarkFault();
    const uint32_t run = b.Read(wr);
    // A run past the vertex count is read whole (the next section starts
    // after it) but only its vertices within the block are written.
    for (uint32_t k = 0; k < run && !b.HasFault(); ++k, ++v) {
      const bool inside = v < count;
      Vec out;
      if (kNormals && key0) {
        // Both angles accumulate across vertices and runs. They start at 0, which is the normal
        // (0, 0, 1).
        a += DequantizeSymmetric(b.Read(bx), bx, scale);
        c += DequantizeSymmetric(b.Read(by), by, scale);
        out = {std::cos(a) * std::sin(c), std::sin(a) * std::sin(c), std::cos(c)};
      } else if (key0) {
        if (b.Read(1)) {
          out = previous;
        } else {
          // Braces evaluate left to right, which keeps the x, y, z order of the bits; function
          // arguments would not guarantee it.
          out = {previous.x + DequantizeSymmetric(b.Read(bx), bx, scale),
                 previous.y + DequantizeSymmetric(b.Read(by), by, scale),
                 previous.z + DequantizeSymmetric(b.Read(bz), bz, scale)};
        }
        previous = out;
      } else {
        const float* s = inside ? source->GetSample(v) : nullptr;
        const Vec src = s ? Vec{s[0], s[1], s[2]} : Vec{};
        const float dx = src.x - lastSource.x, dy = src.y - lastSource.y, dz = src.z - lastSource.z;
        // No flag is stored for this case: a source within 1e-4 of the last coded one takes that
        // vertex's result and no bits. An offset of 0.00005 repeats, 0.0002 reads. The limit is
        // therefore part of the format, and changing it would shift every later read.
        if (!kNormals && dx * dx + dy * dy + dz * dz < 1e-8f) {
          out = lastOutput;
        } else {
          out = {src.x + DequantizeSymmetric(b.Read(bx), bx, scale), src.y + DequantizeSymmetric(b.Read(by), by, scale),
                 src.z + DequantizeSymmetric(b.Read(bz), bz, scale)};
          if constexpr (kNormals) {
            const float q = out.x * out.x + out.y * out.y + out.z * out.z;
            if (q - 1e-20f >= 0.0f) {
              const float inv = 1.0f / std::sqrt(q);
              out = {out.x * inv, out.y * inv, out.z * inv};
            }
          } else {
            lastSource = src;
            lastOutput = out;
          }
        }
      }
      if (inside) {
        float* t = target.GetSample(v);
        t[0] = out.x;
        t[1] = out.y;
        t[2] = out.z;
      }
    }
  }
  return !b.HasFault();
}

// MakeUnique comes first because copies of this value share both blocks, and decoding in place
// would change their keys.
template <class V>
bool CompressedVertexKeys<V>::ResetDecoder() {
  mDecodedIndex = 0;
  R7VertexSampleDataBase* earlier = R7VertexSampleDataBase::MakeUnique(mpEarlier);
  R7VertexSampleDataBase* later = R7VertexSampleDataBase::MakeUnique(mpLater);
  if (!earlier || !later) return false;
  mValueStream.SetPosition(0);
  if (mKeyCount == 0) return true;
  if (!DecodeSection(*earlier, nullptr)) return false;
  if (mKeyCount < 2) {
    // One key: the later block repeats it.
    if (!later->Resize(earlier->mNumVerts)) return false;
    // ComputeValue answers the last key from the later block, so a single key has to be there as
    // well.
    for (int32_t i = 0; i < earlier->mNumVerts; ++i) later->SetSample(i, earlier->GetSample(i));
    return true;
  }
  return DecodeSection(*later, earlier);
}

template <class V>
void CompressedVertexKeys<V>::ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) {
  auto& out = *static_cast<ComputedValue<V>*>(pRecord);
  const int32_t count = GetKeyCount();
  if (count == 0) {
    out.mValue.mpSamples = nullptr;
    out.mContribution = 0.0f;
    return;
  }
  float t0 = 0.0f, t1 = 0.0f;
  const int32_t b = mKeyTimes.Seek(time, count, &t0, &t1);
  if (b < mDecodedIndex || !mpEarlier || !mpLater) ResetDecoder();
  // The later block holds key mDecodedIndex + 1, so a step needs key mDecodedIndex + 2 to exist.
  // With 4 keys and b = 3 the index stops at 2, and key 3 is already in the later block.
  while (mDecodedIndex < b && mDecodedIndex + 2 < count && !mValueStream.HasFault()) {
    // The old later key becomes the source, and the block of the key no longer needed is reused as
    // the target.
    std::swap(mpEarlier, mpLater);
    R7VertexSampleDataBase* earlier = R7VertexSampleDataBase::Get(mpEarlier);
    R7VertexSampleDataBase* later = R7VertexSampleDataBase::MakeUnique(mpLater);
    if (!earlier || !later) break;
    DecodeSection(*later, earlier);
    ++mDecodedIndex;
  }
  if (!mpEarlier || !mpLater) return;
  // Dropping the old block makes CopySamples start a new one, so whoever still holds the last
  // result keeps it unchanged.
  out.mValue.mpSamples = nullptr;
  if (b + 1 < count) {
    V earlier(mpEarlier.get());
    out.mValue.CopySamples(earlier);
    if (out.mValue.mpSamples) {
      if constexpr (kNormals) {
        // Blended per component without renormalising: halfway between (1, 0, 0) and (0, 1, 0)
        // lies (0.5, 0.5, 0).
        out.mValue.mpSamples->LerpNormals(*mpLater, SegmentFraction(time, t0, t1), 0);
      } else {
        out.mValue.mpSamples->LerpPositions(*mpLater, SegmentFraction(time, t0, t1), 0);
      }
    }
  } else {
    V later(mpLater.get());
    out.mValue.CopySamples(later);
  }
  out.mContribution = contribution ? *contribution : 1.0f;
}

// The member templates are defined in this source file, so another sample type needs its own line
// here to link.
template class CompressedVertexKeys<R7PositionSample>;
template class CompressedVertexKeys<R7NormalSample>;

MetaClassDescription* CompressedVertexPositionKeys::GetTypeDescription() const {
  // The leading :: is needed: the member of the same name would otherwise hide the free template.
  return ::GetTypeDescription<CompressedVertexPositionKeys>();
}

MetaClassDescription* CompressedVertexNormalKeys::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedVertexNormalKeys>();
}

const MetaObjectOperations MetaBuilder<CompressedVertexPositionKeys>::kOperations =
    AnimatedValueMeta::WithCast<CompressedVertexPositionKeys>(&ObjectOpCastToConcreteAnimationValue);
const MetaObjectOperations MetaBuilder<CompressedVertexNormalKeys>::kOperations =
    AnimatedValueMeta::WithCast<CompressedVertexNormalKeys>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<CompressedVertexPositionKeys>::BuildTypeDescription(MetaClassDescription& d) {
  CompressedKeyMeta::BuildBaseOnly<CompressedVertexPositionKeys>(d);
}

void MetaBuilder<CompressedVertexNormalKeys>::BuildTypeDescription(MetaClassDescription& d) {
  CompressedKeyMeta::BuildBaseOnly<CompressedVertexNormalKeys>(d);
}
