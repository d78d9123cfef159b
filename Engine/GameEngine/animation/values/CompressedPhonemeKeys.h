// CompressedPhonemeKeys: the bit-packed lip-sync track of an animation: one
// PhonemeKey per mouth shape, never interpolated (the value at a time is the
// key at or before it). A key-time stream beside a value stream of plain
// blocks: no deltas, no tangent codes.
//
// Value stream header: key count (14 bits), the widths of the fade-in,
// hold, fade-out and target-contribution width fields (3 bits each), Wn - 1
// (3), Wp, the bits of a phoneme index (3); the first block header at bit
// 32. Block header: the four field widths, the block length (Wn bits) and a
// raw float time scale T. A key: its phoneme index (Wp bits; an index past
// the 13 phonemes is "Neutral"), then fade-in, hold and fade-out as T q / m
// and the target contribution as q / m (width 0: T, 0, T and 1).
//
// The stream bytes live in the animation's key data (not owned). A stream
// that fails its check at load evaluates as a value without keys.
// Threads: evaluation moves the decoder: one thread (the main thread).
#pragma once

#include "animation/values/AnimationValueInterfaceBase.h"
#include "animation/values/CompressedKeyTimes.h"
#include "core/PhonemeKey.h"

class CompressedPhonemeKeys : public AnimationValueInterfaceBase {
 public:
  static constexpr uint32_t kFirstBlockBit = 32;
  static constexpr int32_t kPhonemeCount = 13;
  // "AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default", "Neutral".
  static const Symbol& PhonemeName(uint32_t index);  // "Neutral" past the table

  MetaClassDescription* GetValueType() const override;
  // Reads the value stream and the key times from the arena (or writes them).
  int32_t Serialize(AnimationValueArena* arena, int32_t perTypeValue) override;
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;
  // Times (each raised by 0.000001), modes (all eTangentFlat) and values
  // (a DCArray<PhonemeKey>) of every key; answers the key count. Listing
  // the times or values decodes them with this value's own cursors, which
  // are left after the last key (a later evaluation goes back to key 0).
  int32_t GetKeys(DCArray<float>* pTimes, DCArray<int32_t>* pModes, void* pValues) const override;
  MetaClassDescription* GetTypeDescription() const override;

  // The decoder is cursor state, not the value: the key export, which
  // answers about the value, moves it as evaluation does.
  void ResetDecoder() const;
  void DecodeNext() const;                          // the next key into mCurrentKey
  int32_t GetKeyCount() const;

  mutable CompressedKeyTimes mKeyTimes;
  mutable BitBuffer mStream;                        // arena memory, not owned
  mutable int32_t mDecodedIndex = -1;               // the current key; -1 before the first
  mutable uint32_t mKeysInBlock = 0;
  mutable PhonemeKey mCurrentKey;                   // the key at mDecodedIndex
  mutable float mBlockTimeScale = 0.0f;
  mutable uint8_t mFieldWidths[4] = {};             // fade-in, hold, fade-out, contribution
  mutable uint32_t mBlockLength = 1;
  bool mbMalformed = false;                         // refused at load: evaluates without keys

 private:
  void ReadBlockHeader() const;
  bool Check();
};

template <> struct MetaTypeName<CompressedPhonemeKeys> { static constexpr MetaName kName{"CompressedPhonemeKeys"}; };
template <> struct MetaBuilder<CompressedPhonemeKeys> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
