// CompressedPhonemeKeys: loading, decoding, evaluation and description.
#include "animation/values/CompressedPhonemeKeys.h"

#include "animation/values/AnimationValueArena.h"
#include "animation/values/CompressedKeyDescriptions.h"
#include "animation/values/KeyInterpolation.h"
#include "containers/DCArray.h"

// Decodes a packed stream of mouth-shape keys into the one key in force at a given time. Loading
// walks every key once to prove the stream can be decoded, then rewinds; a value that fails
// reports zero keys, which turns evaluation and listing into empty answers. Evaluation gets a key
// index from the key times and steps the value decoder forward to it, rewinding first when time
// has gone back. Evaluation and key listing move the same mutable cursor, so neither may assume
// where the other left it.
const Symbol& CompressedPhonemeKeys::PhonemeName(uint32_t index) {
  static const Symbol kNames[kPhonemeCount] = {Symbol("AA"), Symbol("EE"), Symbol("I"),  Symbol("O"),       Symbol("U"),
                                               Symbol("MM"), Symbol("FV"), Symbol("TH"), Symbol("LL"),      Symbol("NN"),
                                               Symbol("SH"), Symbol("Default"), Symbol("Neutral")};
  // An index past the table (the format allows up to 127) is the rest shape.
  return kNames[index < kPhonemeCount ? index : kPhonemeCount - 1];
}

MetaClassDescription* CompressedPhonemeKeys::GetValueType() const { return ::GetTypeDescription<PhonemeKey>(); }

MetaClassDescription* CompressedPhonemeKeys::GetTypeDescription() const {
  return ::GetTypeDescription<CompressedPhonemeKeys>();
}

int32_t CompressedPhonemeKeys::GetKeyCount() const { return mbMalformed ? 0 : static_cast<int32_t>(mStream.ReadBits(0, 14)); }

int32_t CompressedPhonemeKeys::Serialize(AnimationValueArena* arena, int32_t) {
  if (!arena || !arena->mpStream) return 0;
  const bool writing = arena->IsWriting();
  int32_t r = SerializePackedBytes(arena, mStream, "CompressedPhonemeKeys");
  if (r == 1) r = mKeyTimes.Load(arena);
  if (writing) return r;
  // Set before any result is looked at, so each early return below leaves the value without keys;
  // only a passed check clears it.
  mbMalformed = true;
  if (r != 1) return 0;
  if (!Check()) {
    arena->mpStream->AddError(0, "CompressedPhonemeKeys: a packed key stream is malformed");
    return 0;
  }
  mbMalformed = false;
  return 1;
}

bool CompressedPhonemeKeys::Check() {
  mStream.ReadBits(0, kFirstBlockBit);  // the header must be there
  const int32_t count = static_cast<int32_t>(mStream.ReadBits(0, 14));
  if (mStream.HasFault() || !mKeyTimes.Check(count)) return false;
  ResetDecoder();
  // A trial decode of every key, as bad widths or a short stream show up only while reading. The
  // loop ends at the first fault.
  for (int32_t i = 0; i < count && !mStream.HasFault(); ++i) DecodeNext();
  const bool ok = !mStream.HasFault();
  ResetDecoder();
  return ok;
}

void CompressedPhonemeKeys::ResetDecoder() const {
  mDecodedIndex = -1;
  mStream.SetPosition(kFirstBlockBit);
  mKeysInBlock = 0;
  // Length 1 with count 0 makes the first DecodeNext count to 1, reach the block length and so
  // read the block header at bit 32.
  mBlockLength = 1;
}

void CompressedPhonemeKeys::ReadBlockHeader() const {
  const uint32_t header = mStream.ReadBits(0, kFirstBlockBit);
  for (int i = 0; i < 4; ++i) {
    // The stream header holds four 3-bit numbers from bit 14 on, each telling how many bits a
    // field width takes in the block header. A 4 there means that the width itself is read from 4
    // bits.
    uint32_t w = mStream.Read((header >> (14 + 3 * i)) & 7u);
    if (w > kMaxQuantizedBits) {
      mStream.MarkFault();
      w = 0;
    }
    mFieldWidths[i] = static_cast<uint8_t>(w);
  }
  mBlockLength = mStream.Read(((header >> 26) & 7u) + 1u);
  mBlockTimeScale = mStream.ReadFloat();
  // The key being decoded counts as number 0 of its block. With length 3, keys 0, 1 and 2 belong
  // to it, and the step to 3 reads the next header.
  mKeysInBlock = 0;
}

void CompressedPhonemeKeys::DecodeNext() const {
  ++mDecodedIndex;
  ++mKeysInBlock;
  const uint32_t header = mStream.ReadBits(0, kFirstBlockBit);
  // Past the last key the index still advances, but nothing is read and the current key stays.
  if (mDecodedIndex >= static_cast<int32_t>(header & 0x3FFFu)) return;
  if (mKeysInBlock >= mBlockLength) ReadBlockHeader();
  const float t = mBlockTimeScale;
  mCurrentKey.mPhoneme = PhonemeName(mStream.Read((header >> 29) & 7u));
  float* fields[4] = {&mCurrentKey.mFadeInTime, &mCurrentKey.mHoldTime, &mCurrentKey.mFadeOutTime,
                      &mCurrentKey.mTargetContribution};
  const float whenZero[4] = {t, 0.0f, t, 1.0f};
  for (int i = 0; i < 4; ++i) {
    const uint32_t w = mFieldWidths[i];
    if (w == 0) {
      *fields[i] = whenZero[i];
      continue;
    }
    // The raw number is divided by the largest its width can hold. With 4 bits and a raw 5 this
    // gives 5 / 15, a third; a time scale of 0.6 makes that 0.2 for the times, while the
    // contribution stays a third.
    const float f = static_cast<float>(mStream.Read(w)) / static_cast<float>((1u << w) - 1u);
    *fields[i] = i == 3 ? f : t * f;
  }
}

void CompressedPhonemeKeys::ComputeValue(void* pRecord, PlaybackController*, float time, const float* contribution) {
  auto& out = *static_cast<ComputedValue<PhonemeKey>*>(pRecord);
  const int32_t count = GetKeyCount();
  if (count == 0) {
    WriteEmptyResult(out, IsAdditive());
    return;
  }
  const int32_t b = mKeyTimes.Seek(time, count, nullptr, nullptr);
  // The decoder only runs forward. Going from key 5 back to key 3 restarts at -1 and decodes four
  // keys.
  if (mDecodedIndex > b) ResetDecoder();
  while (mDecodedIndex < b) DecodeNext();
  WriteAnimatedResult(out, mCurrentKey, IsAdditive(), contribution ? *contribution : 1.0f);
}

int32_t CompressedPhonemeKeys::GetKeys(DCArray<float>* pTimes, DCArray<int32_t>* pModes, void* pValues) const {
  const int32_t count = GetKeyCount();
  if (pTimes && count > 0) {
    const int32_t first = pTimes->GetSize();
    if (pTimes->Reserve(static_cast<int64_t>(first) + count)) {
      for (int32_t i = 0; i < count; ++i) pTimes->AddDefault();
      // Written from the old end of the array, so times already in it are kept.
      mKeyTimes.DecodeAll(pTimes->begin() + first, count);
    }
  }
  if (pModes) {
    for (int32_t i = 0; i < count; ++i) pModes->Add(eTangentFlat);
  }
  if (auto* values = static_cast<DCArray<PhonemeKey>*>(pValues)) {
    ResetDecoder();
    for (int32_t i = 0; i < count; ++i) {
      DecodeNext();
      values->Add(mCurrentKey);
    }
  }
  return count;
}

const MetaObjectOperations MetaBuilder<CompressedPhonemeKeys>::kOperations =
    AnimatedValueMeta::WithCast<CompressedPhonemeKeys>(&ObjectOpCastToConcreteAnimationValue);

void MetaBuilder<CompressedPhonemeKeys>::BuildTypeDescription(MetaClassDescription& d) {
  CompressedKeyMeta::BuildBaseOnly<CompressedPhonemeKeys>(d);
}
