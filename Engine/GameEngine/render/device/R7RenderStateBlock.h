// R7RenderStateBlock: the fixed-function state of one draw packed into three
// 32-bit words (29 fields), so that it is compared, hashed and copied as a
// value; R7SamplerStateBlock: a texture's sampling state in one word;
// BlendMode: the presets that write the blending and alpha-test fields.
//
// Field values are stored without masking: a value must fit its field.
// The field tables are compile-time constants, so blocks may be made before
// render-system start-up (static defaults of effect records included).
//
// Threads: plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/SArray.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

struct RenderStateField {
  uint32_t mWord;
  uint32_t mShift;
  uint32_t mMask;
};

struct R7RenderStateBlock {
  enum Field : int32_t {
    eSlopeScaleDepthBias = 0, eZEnable, eZWriteEnable, eZFunc, eCullMode, eCullFlip, eAlphaTestEnable,
    eAlphaFunc, eAlphaRef, eAlphaBlendEnable, eBlendOp, eSrcBlend, eDestBlend, eColorWriteEnable,
    eSeparateAlphaBlendEnable, eBlendOpAlpha, eSrcBlendAlpha, eDestBlendAlpha, eStencilEnable,
    eStencilFail, eStencilZFail, eStencilPass, eStencilFunc, eStencilRef, eStencilMask,
    eStencilWriteMask, eFillMode, eDepthBounds, eSmallDepthBias,
  };
  static constexpr int32_t kFieldCount = 29;
  static constexpr uint8_t kFieldWidths[kFieldCount] = {1, 1, 1, 3, 2, 1, 1, 3, 8, 1, 3, 4, 4, 4, 1,
                                                         3, 4, 4, 1, 3, 3, 3, 3, 8, 8, 8, 2, 1, 1};

  SArray<uint32_t, 3> mData;                                 // a new block is the default block

  R7RenderStateBlock();                                      // GetDefault
  static R7RenderStateBlock Zero();                          // all three words 0
  static R7RenderStateBlock AllOnes();                       // the device cache's "unknown" value
  static const R7RenderStateBlock& GetDefault();
  static const RenderStateField& GetFieldInfo(int32_t field);  // word, shift, mask
  static uint32_t HashFieldWidths(uint32_t seed);            // FNV-1 over the widths, big-endian words

  void SetField(int32_t field, uint32_t value);
  uint32_t GetField(int32_t field) const;
  void SetBlendMode(int32_t blendMode);
  static R7RenderStateBlock Merge(const R7RenderStateBlock& base, const R7RenderStateBlock& over,
                                  const R7RenderStateBlock& mask);
  static R7RenderStateBlock FieldMask(int32_t field);        // every bit of one field set

  bool operator==(const R7RenderStateBlock& o) const {
    return mData[0] == o.mData[0] && mData[1] == o.mData[1] && mData[2] == o.mData[2];
  }
  bool operator!=(const R7RenderStateBlock& o) const { return !(*this == o); }
};

struct R7SamplerStateBlock {
  enum Field : int32_t { eAddressU = 0, eAddressV, eFilter, eBorderColor, eKeep };
  static constexpr int32_t kFieldCount = 5;
  static constexpr uint32_t kDefault = 0x111;              // wrap, wrap, filtering on, border 0

  uint32_t mData;                                           // a new block holds the default word

  R7SamplerStateBlock() : mData(kDefault) {}
  explicit R7SamplerStateBlock(uint32_t word) : mData(word) {}
  static R7SamplerStateBlock GetDefault() { return R7SamplerStateBlock(); }
  static const RenderStateField& GetFieldInfo(int32_t field);
  void SetField(int32_t field, uint32_t value);
  uint32_t GetField(int32_t field) const;
  static R7SamplerStateBlock Merge(R7SamplerStateBlock base, R7SamplerStateBlock over, R7SamplerStateBlock mask);
};

// Blend presets (the reflected enumeration BlendMode).
enum eBlendMode : int32_t {
  eBlendMode_Default = -1, eBlendMode_Normal = 0, eBlendMode_Alpha = 1, eBlendMode_AlphaAlphaTest = 2,
  eBlendMode_AlphaTest = 3, eBlendMode_InverseAlphaTest = 4, eBlendMode_Add = 5, eBlendMode_Multiply = 6,
  eBlendMode_InverseMultiply = 7, eBlendMode_AlphaAdd = 8, eBlendMode_AlphaSubtract = 9,
  eBlendMode_AlphaInverseAlphaTest = 10, eBlendMode_AddAlphaTest = 11, eBlendMode_AddInverseAlphaTest = 12,
  eBlendMode_MultiplyAlphaTest = 13, eBlendMode_MultiplyInverseAlphaTest = 14,
};
uint32_t BlendModeToAlphaFlags(int32_t blendMode);          // 128 for modes that blend or test alpha
int32_t ResolveBlendMode(int32_t mode, bool alpha1, bool alpha2);
const char* GetBlendModeName(int32_t blendMode);            // null outside -1..14

template <> struct MetaTypeName<R7RenderStateBlock> { static constexpr MetaName kName{"R7RenderStateBlock"}; };
template <> struct MetaTypeName<R7SamplerStateBlock> { static constexpr MetaName kName{"R7SamplerStateBlock"}; };

// Member mData (SArray<unsigned int,3>); construction copies the default block.
template <> struct MetaBuilder<R7RenderStateBlock> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Member mData (uint32); construction gives the default sampler word.
template <> struct MetaBuilder<R7SamplerStateBlock> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
