// Render-state blocks: the packed layout, the default block, blend presets,
// merging by mask, the layout hash, sampler words and their descriptions.
#include <gtest/gtest.h>

#include "meta/MetaClassDescription.h"
#include "render/device/R7RenderStateBlock.h"

namespace {

using B = R7RenderStateBlock;

// Pins down the bit layout and the rules of the render-state block, three 32-bit words of packed
// fields, and of the one-word sampler block. Expected values are written out as literals rather
// than derived from the field table, so a moved or resized field shows up as a failure. The tests
// need no device or fixture and share no state. Most build a block, change it through SetField,
// SetBlendMode or Merge, and then read back fields or whole words.
TEST(R7RenderStateBlock, TheLayoutPacksTwentyNineFieldsIntoThreeWords) {
  const struct {
    int32_t mField;
    uint32_t mWord, mShift, mMask;
  } cases[] = {
      {B::eSlopeScaleDepthBias, 0, 0, 0x1},        {B::eSrcBlend, 0, 25, 0x1E000000},
      {B::eDestBlend, 1, 0, 0xF},                  {B::eStencilZFail, 1, 24, 0x07000000},
      {B::eStencilFunc, 2, 0, 0x7},                {B::eFillMode, 2, 27, 0x18000000},
      {B::eSmallDepthBias, 2, 30, 0x40000000},
  };
  for (const auto& c : cases) {
    // The mask is stored already shifted: eSrcBlend is four bits wide at shift 25, so its mask is
    // 0xF << 25 = 0x1E000000.
    const RenderStateField& f = B::GetFieldInfo(c.mField);
    EXPECT_EQ(f.mWord, c.mWord) << c.mField;
    EXPECT_EQ(f.mShift, c.mShift) << c.mField;
    EXPECT_EQ(f.mMask, c.mMask) << c.mField;
  }
  // Fields 0 to 11 lie in word 0, 12 to 21 in word 1 and the rest in word 2. Their widths add up
  // to 29, 30 and 31 bits, so no field straddles two words.
  for (int32_t field = 0; field < B::kFieldCount; ++field)
    EXPECT_EQ(B::GetFieldInfo(field).mWord, field <= 11 ? 0u : (field <= 21 ? 1u : 2u)) << field;
}

TEST(R7RenderStateBlock, TheDefaultBlockAndNewBlocks) {
  const B block;  // a new block is the default one
  // 0x58 is eZFunc 3 at shift 3 plus eCullMode 1 at shift 6; 0x02000000 is eSrcBlend 1 at shift
  // 25.
  EXPECT_EQ(block.mData[0], 0x02000058u);
  EXPECT_EQ(block.mData[1], 0x000000F0u);
  EXPECT_EQ(block.mData[2], 0u);
  EXPECT_EQ(block.GetField(B::eZFunc), 3u);
  EXPECT_EQ(block.GetField(B::eCullMode), 1u);
  EXPECT_EQ(block.GetField(B::eZEnable), 0u);
  EXPECT_EQ(R7SamplerStateBlock().mData, 0x111u);
}

TEST(R7RenderStateBlock, SetAndGetFieldsAndMergeByMask) {
  B base;
  base.SetField(B::eStencilRef, 0xAB);
  EXPECT_EQ(base.GetField(B::eStencilRef), 0xABu);
  base.SetField(B::eStencilRef, 0x01);  // the old bits are cleared first
  EXPECT_EQ(base.GetField(B::eStencilRef), 0x01u);
  // Starting from zero leaves the stencil reference at 0 here, so the base's 0x01 survives the
  // merge only if the mask is honoured.
  B over = B::Zero();
  over.SetField(B::eCullMode, 2);
  over.SetField(B::eZEnable, 1);
  // Bits inside the mask come from the second block and all others from the first.
  const B merged = B::Merge(base, over, B::FieldMask(B::eCullMode));
  EXPECT_EQ(merged.GetField(B::eCullMode), 2u);
  EXPECT_EQ(merged.GetField(B::eZEnable), 0u);        // not in the mask: the base's value
  EXPECT_EQ(merged.GetField(B::eStencilRef), 0x01u);
}

TEST(R7RenderStateBlock, BlendPresets) {
  // {mode, test on, func, ref, blend on, op, src, dst}; -1 where the field keeps its value.
  const struct {
    int32_t mMode;
    int32_t mValues[7];
  } cases[] = {
      {0, {0, -1, -1, 0, -1, -1, -1}},     {1, {0, -1, -1, 1, 0, 4, 5}},   {2, {1, 4, 127, 1, 0, 4, 5}},
      {3, {1, 4, 127, 0, -1, -1, -1}},     {4, {1, 3, 127, 0, -1, -1, -1}}, {5, {0, -1, -1, 1, 0, 4, 1}},
      {6, {0, -1, -1, 1, 0, 8, 0}},        {7, {0, -1, -1, 1, 0, 0, 3}},   {8, {0, -1, -1, 1, 0, 4, 1}},
      {9, {0, -1, -1, 1, 2, 6, 1}},        {10, {1, 3, 127, 1, 0, 4, 5}},  {11, {1, 4, 127, 1, 0, 4, 1}},
      {12, {1, 3, 127, 1, 0, 4, 1}},       {13, {1, 4, 127, 1, 0, 8, 0}},  {14, {1, 3, 127, 1, 0, 8, 0}},
      {-1, {0, -1, -1, 0, -1, -1, -1}},    {15, {0, -1, -1, 0, -1, -1, -1}},
  };
  // The order must match the columns of mValues, since both are read with the same index.
  const int32_t fields[7] = {B::eAlphaTestEnable, B::eAlphaFunc, B::eAlphaRef, B::eAlphaBlendEnable,
                             B::eBlendOp,         B::eSrcBlend,  B::eDestBlend};
  for (const auto& c : cases) {
    B block = B::Zero();
    // Distinct starting values show which fields a preset leaves alone.
    block.SetField(B::eAlphaFunc, 6);
    block.SetField(B::eAlphaRef, 9);
    block.SetField(B::eBlendOp, 4);
    block.SetField(B::eSrcBlend, 9);
    block.SetField(B::eDestBlend, 7);
    // Keeps the starting values for the -1 columns: mode 3 turns the alpha test on and blending
    // off, but must leave op 4, source 9 and destination 7. Modes -1 and 15, outside the presets,
    // act like mode 0.
    const B before = block;
    block.SetBlendMode(c.mMode);
    for (int32_t i = 0; i < 7; ++i) {
      const uint32_t expected = c.mValues[i] < 0 ? before.GetField(fields[i]) : static_cast<uint32_t>(c.mValues[i]);
      EXPECT_EQ(block.GetField(fields[i]), expected) << "mode " << c.mMode << ", field " << fields[i];
    }
  }
  B add, alphaAdd;
  add.SetBlendMode(eBlendMode_Add);
  alphaAdd.SetBlendMode(eBlendMode_AlphaAdd);
  // Both modes give the same whole block, so the mode can't be recovered from the state
  // afterwards.
  EXPECT_EQ(add, alphaAdd);
}

TEST(R7RenderStateBlock, ResolveBlendModeAndAlphaFlags) {
  const struct {
    int32_t mMode;
    bool mA, mB;
    int32_t mExpected;
  } cases[] = {{-1, false, false, 0}, {0, false, true, 1}, {5, true, false, 8}, {7, true, true, 7},
               {-1, true, false, 1},  {5, false, false, 5}, {-2, true, true, -2}};
  // Either flag turns mode 0 into 1, and the first also turns -1 into 1 and 5 into 8. Mode 7 stays
  // 7 even with both flags, -1 without flags becomes 0, and -2 passes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(ResolveBlendMode(c.mMode, c.mA, c.mB), c.mExpected) << c.mMode;
  // Runs one step past the named modes at each end, so values out of range are shown to give no
  // flags.
  for (int32_t mode = -2; mode <= 15; ++mode) {
    const bool alphaMode = (mode >= 1 && mode <= 4) || (mode >= 8 && mode <= 14);
    EXPECT_EQ(BlendModeToAlphaFlags(mode), alphaMode ? 128u : 0u) << mode;
  }
  EXPECT_STREQ(GetBlendModeName(-1), "Default");
  EXPECT_STREQ(GetBlendModeName(14), "Multiply Inverse Alpha Test");
  // Past the last mode the name is null, not a fallback text, so a caller must check before
  // printing it.
  EXPECT_EQ(GetBlendModeName(15), nullptr);
}

TEST(R7RenderStateBlock, TheLayoutHashIsFnv1OverBigEndianWidths) {
  // Computed by hand from the 29 widths: any change of the layout changes it.
  uint32_t expected = 0x4B95F516u;
  // Widths are in field order, so they also give the shifts: the first eleven add up to 25, where
  // eSrcBlend begins.
  const uint8_t widths[29] = {1, 1, 1, 3, 2, 1, 1, 3, 8, 1, 3, 4, 4, 4, 1, 3, 4, 4, 1, 3, 3, 3, 3, 8, 8, 8, 2, 1, 1};
  for (uint8_t w : widths) {
    const uint8_t bytes[4] = {0, 0, 0, w};
    // FNV-1 multiplies first and then xors. The three leading zero bytes still count, as each one
    // multiplies the hash again.
    for (uint8_t b : bytes) expected = (expected * 16777619u) ^ b;
  }
  EXPECT_EQ(B::HashFieldWidths(0x4B95F516u), expected);
  // The seed must take part in the result, so hashes of one layout differ when their seeds do.
  EXPECT_NE(B::HashFieldWidths(0), B::HashFieldWidths(1));
}

TEST(R7SamplerStateBlock, FieldsAndMerge) {
  R7SamplerStateBlock word;
  EXPECT_EQ(word.GetField(R7SamplerStateBlock::eAddressU), 1u);
  EXPECT_EQ(word.GetField(R7SamplerStateBlock::eFilter), 1u);
  word.SetField(R7SamplerStateBlock::eAddressV, 2);
  word.SetField(R7SamplerStateBlock::eBorderColor, 1);
  word.SetField(R7SamplerStateBlock::eFilter, 0);
  // From the default 0x111, address V = 2 gives 0x121, the border bit 0x321, and clearing the
  // filter bit 0x221.
  EXPECT_EQ(word.mData, 0x221u);
  const R7SamplerStateBlock merged =
      R7SamplerStateBlock::Merge(R7SamplerStateBlock(), word, R7SamplerStateBlock(0xF0));
  // Mask 0xF0 takes only the address V bits: 0x101 from the default plus 0x20 from the word.
  EXPECT_EQ(merged.mData, 0x121u);
}

TEST(R7RenderStateBlock, TypeDescriptionsBuildDefaultValues) {
  MetaClassDescription* state = GetTypeDescription<R7RenderStateBlock>();
  ASSERT_NE(state, nullptr);
  EXPECT_STREQ(state->GetTypeName().c_str(), "R7RenderStateBlock");
  // The memory starts as zeros, which is not the default block, so the match below proves that
  // Construct wrote the values.
  alignas(B) unsigned char memory[sizeof(B)] = {};
  state->Construct(memory);
  EXPECT_EQ(*reinterpret_cast<B*>(memory), B::GetDefault());
  MetaClassDescription* sampler = GetTypeDescription<R7SamplerStateBlock>();
  ASSERT_NE(sampler, nullptr);
  alignas(R7SamplerStateBlock) unsigned char word[sizeof(R7SamplerStateBlock)] = {};
  sampler->Construct(word);
  EXPECT_EQ(reinterpret_cast<R7SamplerStateBlock*>(word)->mData, 0x111u);
}

}  // namespace
