// R7RenderStateBlock, R7SamplerStateBlock and the blend presets.
#include "render/device/R7RenderStateBlock.h"

#include <array>

#include "meta/MetaMemberDescription.h"

namespace {

// Fields are laid out in order; a field that would cross a word boundary
// starts the next word.
constexpr std::array<RenderStateField, R7RenderStateBlock::kFieldCount> BuildFieldTable() {
  std::array<RenderStateField, R7RenderStateBlock::kFieldCount> table{};
  uint32_t word = 0, offset = 0;
  for (int32_t i = 0; i < R7RenderStateBlock::kFieldCount; ++i) {
    const uint32_t width = R7RenderStateBlock::kFieldWidths[i];
    // A field that ends exactly on the boundary still fits: offset 28 with width 4 gives 32 and
    // stays. Offset 30 with width 4 gives 34, so the field starts the next word at bit 0 and the
    // two bits left over stay unused.
    if (offset + width > 32) {
      ++word;
      offset = 0;
    }
    // Shifting a 32-bit value by 32 is undefined in C++, so a full-word field gets its mask
    // directly. A width of 4 gives 15.
    const uint32_t bits = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    // The mask is stored already shifted into place: width 4 at offset 4 gives 0xF0. SetField and
    // GetField rely on this.
    table[i] = RenderStateField{word, offset, bits << offset};
    offset += width;
  }
  return table;
}

constexpr std::array<RenderStateField, R7RenderStateBlock::kFieldCount> kFieldTable = BuildFieldTable();
// Checked at compile time, so a change of widths that moves field 28 out of the third word stops
// the build.
static_assert(kFieldTable[28].mWord == 2, "the layout fills exactly three words");

// Each entry is {word, shift, mask}. The widths are 4, 4, 1, 4 and 1, packed without gaps into
// bits 0 to 13, so changing one width means shifting every entry after it.
constexpr RenderStateField kSamplerFields[R7SamplerStateBlock::kFieldCount] = {
    {0, 0, 0xF}, {0, 4, 0xF0}, {0, 8, 0x100}, {0, 9, 0x1E00}, {0, 13, 0x2000}};

// The default block: depth test less-or-equal (3), clockwise culling (1),
// source factor one (1), all colour channels written (15), all else 0.
constexpr std::array<uint32_t, 3> BuildDefaultWords() {
  std::array<uint32_t, 3> words{};
  const struct {
    int32_t mField;
    uint32_t mValue;
  } values[] = {{R7RenderStateBlock::eZFunc, 3}, {R7RenderStateBlock::eCullMode, 1},
                {R7RenderStateBlock::eSrcBlend, 1}, {R7RenderStateBlock::eColorWriteEnable, 15}};
  // A plain OR is enough because the words start at 0 and no two fields share bits.
  for (const auto& v : values) words[kFieldTable[v.mField].mWord] |= v.mValue << kFieldTable[v.mField].mShift;
  return words;
}
constexpr std::array<uint32_t, 3> kDefaultWords = BuildDefaultWords();

// One preset: alpha test {on, function, reference} and blending {on, op, src, dst}.
struct BlendPreset {
  // SetBlendMode reads the function and reference only when mTest is set, and the operation and
  // factors only when mBlend is set. Zeros behind a false flag are therefore never written to a
  // block.
  bool mTest;
  uint8_t mFunc, mRef;
  bool mBlend;
  uint8_t mOp, mSrc, mDst;
};
// The comparison, operation and factor values here are one less than the Direct3D 9 constants of
// the same meaning: D3DCMP_GREATER is 5 and is stored as 4.
constexpr uint8_t kGreater = 4, kLessEqual = 3;
constexpr uint8_t kAdd = 0, kRevSubtract = 2;
constexpr uint8_t kZero = 0, kOne = 1, kInvSrcColor = 3, kSrcAlpha = 4, kInvSrcAlpha = 5, kDestAlpha = 6,
                  kDestColor = 8;
// Indexed by blend mode. With reference 127, Greater passes alpha 128 and up while LessEqual
// passes 127 and below, so a mode and its inverse split the pixels with no overlap. Rows 5 and 8
// write the same state; the two modes differ only in BlendModeToAlphaFlags.
constexpr BlendPreset kPresets[15] = {
    {false, 0, 0, false, 0, 0, 0},                                      // 0 Normal
    {false, 0, 0, true, kAdd, kSrcAlpha, kInvSrcAlpha},                 // 1 Alpha
    {true, kGreater, 127, true, kAdd, kSrcAlpha, kInvSrcAlpha},         // 2 Alpha Alpha Test
    {true, kGreater, 127, false, 0, 0, 0},                              // 3 Alpha Test
    {true, kLessEqual, 127, false, 0, 0, 0},                            // 4 Inverse Alpha Test
    {false, 0, 0, true, kAdd, kSrcAlpha, kOne},                         // 5 Add
    {false, 0, 0, true, kAdd, kDestColor, kZero},                       // 6 Multiply
    {false, 0, 0, true, kAdd, kZero, kInvSrcColor},                     // 7 Inverse Multiply
    {false, 0, 0, true, kAdd, kSrcAlpha, kOne},                         // 8 Alpha Add
    {false, 0, 0, true, kRevSubtract, kDestAlpha, kOne},                // 9 Alpha Subtract
    {true, kLessEqual, 127, true, kAdd, kSrcAlpha, kInvSrcAlpha},       // 10 Alpha Inverse Alpha Test
    {true, kGreater, 127, true, kAdd, kSrcAlpha, kOne},                 // 11 Add Alpha Test
    {true, kLessEqual, 127, true, kAdd, kSrcAlpha, kOne},               // 12 Add Inverse Alpha Test
    {true, kGreater, 127, true, kAdd, kDestColor, kZero},               // 13 Multiply Alpha Test
    {true, kLessEqual, 127, true, kAdd, kDestColor, kZero},             // 14 Multiply Inverse Alpha Test
};

// Shifted by one against the preset table: entry 0 is mode -1, so mode n is found at n + 1.
const char* const kBlendModeNames[16] = {"Default",
                                         "Normal",
                                         "Alpha",
                                         "Alpha Alpha Test",
                                         "Alpha Test",
                                         "Inverse Alpha Test",
                                         "Add",
                                         "Multiply",
                                         "Inverse Multiply",
                                         "Alpha Add",
                                         "Alpha Subtract",
                                         "Alpha Inverse Alpha Test",
                                         "Add Alpha Test",
                                         "Add Inverse Alpha Test",
                                         "Multiply Alpha Test",
                                         "Multiply Inverse Alpha Test"};

}  // namespace

// --- Render-state block --------------------------------------------------------------------------

R7RenderStateBlock::R7RenderStateBlock() {
  for (int32_t w = 0; w < 3; ++w) mData[w] = kDefaultWords[w];
}

R7RenderStateBlock R7RenderStateBlock::Zero() {
  // The constructor fills in the default words, so they have to be cleared explicitly.
  R7RenderStateBlock block;
  block.mData[0] = block.mData[1] = block.mData[2] = 0;
  return block;
}

R7RenderStateBlock R7RenderStateBlock::AllOnes() {
  R7RenderStateBlock block;
  block.mData[0] = block.mData[1] = block.mData[2] = 0xFFFFFFFFu;
  return block;
}

const R7RenderStateBlock& R7RenderStateBlock::GetDefault() {
  // Built on the first call, which C++ makes safe between threads, and kept until the program
  // ends, so callers may hold the reference.
  static const R7RenderStateBlock sDefault;
  return sDefault;
}

// The index is not checked: field must lie between 0 and kFieldCount - 1, here and in SetField,
// GetField and FieldMask.
const RenderStateField& R7RenderStateBlock::GetFieldInfo(int32_t field) { return kFieldTable[field]; }

uint32_t R7RenderStateBlock::HashFieldWidths(uint32_t seed) {
  uint32_t hash = seed;
  for (uint8_t width : kFieldWidths) {
    const uint32_t word = width;
    // FNV-1 style hashing, multiply first and then XOR. Each width is fed as four bytes, highest
    // first, so width 4 goes in as 0, 0, 0, 4. The zero bytes still multiply the hash, so leaving
    // them out would change the result.
    for (int32_t shift = 24; shift >= 0; shift -= 8) {
      hash *= 16777619u;
      hash ^= (word >> shift) & 0xFFu;
    }
  }
  return hash;
}

void R7RenderStateBlock::SetField(int32_t field, uint32_t value) {
  const RenderStateField& f = kFieldTable[field];
  // Clears the field's old bits, then puts in the new ones. The value is not masked, so it must
  // fit the field's width: at most 15 for four bits.
  mData[f.mWord] = (mData[f.mWord] & ~f.mMask) | (value << f.mShift);
}

uint32_t R7RenderStateBlock::GetField(int32_t field) const {
  const RenderStateField& f = kFieldTable[field];
  return (mData[f.mWord] & f.mMask) >> f.mShift;
}

R7RenderStateBlock R7RenderStateBlock::Merge(const R7RenderStateBlock& base, const R7RenderStateBlock& over,
                                             const R7RenderStateBlock& mask) {
  R7RenderStateBlock out = base;
  // Works bit by bit: 1 in the mask takes over, 0 keeps base. With base 1100, over 1010 and mask
  // 0110, the result is 1000 | 0010 = 1010.
  for (int32_t w = 0; w < 3; ++w) out.mData[w] = (base.mData[w] & ~mask.mData[w]) | (over.mData[w] & mask.mData[w]);
  return out;
}

// Used as the mask of Merge, this replaces just the one field and leaves the rest of base as it
// was.
R7RenderStateBlock R7RenderStateBlock::FieldMask(int32_t field) {
  R7RenderStateBlock mask = Zero();
  mask.mData[kFieldTable[field].mWord] = kFieldTable[field].mMask;
  return mask;
}

void R7RenderStateBlock::SetBlendMode(int32_t blendMode) {
  // Covers Default (-1) as well as unknown values. The effect equals mode 0: both enables off,
  // everything else untouched.
  if (blendMode < 0 || blendMode > 14) {
    SetField(eAlphaTestEnable, 0);
    SetField(eAlphaBlendEnable, 0);
    return;
  }
  const BlendPreset& p = kPresets[blendMode];
  // "Off" clears only the enable field; the function, reference, operation
  // and factors keep what they were.
  SetField(eAlphaTestEnable, p.mTest ? 1 : 0);
  // Going from mode 2 to mode 1 leaves function 4 and reference 127 in the block with the test
  // switched off. Two blocks set to the same mode can therefore still differ in their raw words.
  if (p.mTest) {
    SetField(eAlphaFunc, p.mFunc);
    SetField(eAlphaRef, p.mRef);
  }
  SetField(eAlphaBlendEnable, p.mBlend ? 1 : 0);
  if (p.mBlend) {
    SetField(eBlendOp, p.mOp);
    SetField(eSrcBlend, p.mSrc);
    SetField(eDestBlend, p.mDst);
  }
}

// --- Sampler-state word ----------------------------------------------------------------------------

const RenderStateField& R7SamplerStateBlock::GetFieldInfo(int32_t field) { return kSamplerFields[field]; }

void R7SamplerStateBlock::SetField(int32_t field, uint32_t value) {
  const RenderStateField& f = kSamplerFields[field];
  // The state is a single word, so the table's word index is not used. Setting field 1 to 3 in
  // 0x1FF clears 0xF0 to leave 0x10F, then ORs in 0x30 to give 0x13F. The value must fit the field
  // here too.
  mData = (mData & ~f.mMask) | (value << f.mShift);
}

uint32_t R7SamplerStateBlock::GetField(int32_t field) const {
  const RenderStateField& f = kSamplerFields[field];
  return (mData & f.mMask) >> f.mShift;
}

R7SamplerStateBlock R7SamplerStateBlock::Merge(R7SamplerStateBlock base, R7SamplerStateBlock over,
                                               R7SamplerStateBlock mask) {
  // The same bitwise rule as the render-state Merge, on one word.
  return R7SamplerStateBlock((base.mData & ~mask.mData) | (over.mData & mask.mData));
}

// --- Blend modes --------------------------------------------------------------------------------------

uint32_t BlendModeToAlphaFlags(int32_t blendMode) {
  switch (blendMode) {
    // Modes 0, 5, 6 and 7 and values out of range give 0. Add (5) gives 0 while Alpha Add (8)
    // gives 128, although their presets are equal, which is why ResolveBlendMode tells them apart.
    case 1: case 2: case 3: case 4: case 8: case 9: case 10: case 11: case 12: case 13: case 14: return 128;
    default: return 0;
  }
}

int32_t ResolveBlendMode(int32_t mode, bool alpha1, bool alpha2) {
  // Either source of alpha is enough. Default and Normal then become Alpha, and Add becomes Alpha
  // Add. Without alpha, Default becomes Normal, so Default is never returned. Other modes pass
  // through unchanged.
  const bool alpha = alpha1 || alpha2;
  if (mode == eBlendMode_Default || mode == eBlendMode_Normal) return alpha ? eBlendMode_Alpha : eBlendMode_Normal;
  if (mode == eBlendMode_Add && alpha) return eBlendMode_AlphaAdd;
  return mode;
}

const char* GetBlendModeName(int32_t blendMode) {
  // Mode -1 reads entry 0 and mode 14 reads entry 15, the last one. Anything else gives null,
  // which the caller must be ready for.
  return (blendMode >= -1 && blendMode <= 14) ? kBlendModeNames[blendMode + 1] : nullptr;
}

// --- Type descriptions ----------------------------------------------------------------------------------

void MetaBuilder<R7RenderStateBlock>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the member description outlives this call. The packed words are described as one
  // member, without naming the fields inside them, so the meaning of described data depends on the
  // field layout above.
  static MetaMemberDescription sMembers[1];
  MetaMemberList<R7RenderStateBlock>(d, sMembers).Add("mData", &R7RenderStateBlock::mData);
}

void MetaBuilder<R7SamplerStateBlock>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<R7SamplerStateBlock>(d, sMembers).Add("mData", &R7SamplerStateBlock::mData);
}
