// R7EffectBinaryData and its kinds: one variant of an effect binary, compiled
// for one platform and one variance. R7EffectBinaryDataCg holds the passes
// (shader programs, where each parameter sits in them, render states, vertex
// layout), the sampler states and the set of parameters any pass reads;
// R7EffectBinaryDataHlsl_D3D is the kind this engine draws with.
//
// A binary stores each data object as the Symbol of its type's name followed
// by the object through that type's description, so the registered names
// ("R7EffectBinaryDataHlsl_D3D") are part of the file format.
//
// CreateEffect turns the data into an effect object; every parameter id and
// sampler register read from the file is checked there, and data that would
// index past the effect's tables makes no effect (the load then fails).
//
// Ownership: data objects belong to their binary's data list.
// Threads: made and read on the main thread.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/DArray.h"
#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "core/BinaryBuffer.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/PlatformType.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/R7VertexDeclaration.h"

class R7Effect;
class R7EffectBinary;

class R7EffectBinaryData : public ListNode<R7EffectBinaryData, 0> {
 public:
  R7EffectBinaryData() = default;
  virtual ~R7EffectBinaryData() = default;

  // A new effect object for this data (no shaders yet), or null.
  virtual R7Effect* CreateEffect(R7EffectBinary* binary);
  // Makes the effect's shaders; false when any pass fails.
  virtual bool CreateShaders(R7Effect* effect, R7EffectBinary* binary);
  // Bytes the data adds to the binary's memory count.
  virtual uint32_t GetSize() const;
  // The description of the object's own class.
  virtual MetaClassDescription* GetMetaClassDescription() const;
  // The complete object.
  virtual void* GetObject() { return this; }

  int32_t mPlatform = 0;    // ePlatform_PC for data this engine can draw
  uint32_t mVariance = 0;   // the R7EffectVariance the passes implement
};

class R7EffectBinaryDataCg : public R7EffectBinaryData {
 public:
  struct ParameterLocation {
    int16_t mParameter = 0;  // R7EffectParameterType
    int16_t mLocation = 0;   // first register; the sampler number of a sampler parameter
    int16_t mOffset = 0;
    int16_t mSize = 0;       // register count
  };
  struct VertexStreamIndex {
    int32_t mVertexStream = 0;
    int32_t mResourceIndex = 0;
  };
  struct ParameterOffsets {
    int32_t mParameter = 0;
    int32_t mArrayIndex = 0;
    int32_t mOffsetCount = 0;
    int32_t mFirstOffset = 0;
  };
  struct SamplerState {
    int32_t mParameter = 0;  // a sampler parameter, 14..58
    R7SamplerStateBlock mStateBlock;
    R7SamplerStateBlock mStateMask;
  };
  // One pass; copies are deep (programs and every array element).
  struct Pass {
    BinaryBuffer mVertexProgram;              // empty: no vertex shader
    BinaryBuffer mFragmentProgram;            // empty: no pixel shader
    R7VertexDeclaration mVertexDecl;
    DCArray<ParameterLocation> mVertexParameters;
    DCArray<VertexStreamIndex> mVertexStreamIndices;
    DCArray<ParameterLocation> mFragmentParameters;
    DCArray<ParameterOffsets> mFragmentParameterOffsets;
    R7RenderStateBlock mStateBlock;           // the default block
    R7RenderStateBlock mStateMask;            // the default block
    DArray<unsigned int> mFragmentOffsets;
    EffectParameterMask mNeededParameters;
    int32_t mRenderTargetCount = 0;
    uint32_t mVertexExtensions = 0;
    uint32_t mFragmentExtensions = 0;
  };

  MetaClassDescription* GetMetaClassDescription() const override;

  DCArray<Pass> mPasses;
  DCArray<SamplerState> mSamplerState;
  EffectParameterMask mNeededParameters;    // what any pass reads
};

class R7EffectBinaryDataHlsl_D3D : public R7EffectBinaryDataCg {
 public:
  // An R7HlslEffect_D3D with one effect pass per pass and the sampler words
  // set; null when a parameter id is outside 0..58, a sampler register
  // outside 0..15 (pixel) or 0..3 (vertex), a sampler-state id outside
  // 14..58, or memory is refused.
  R7Effect* CreateEffect(R7EffectBinary* binary) override;
  // Makes each pass's shaders on the device (a thread that may use it). A
  // program newer than the device's shader version, or one the device
  // refuses, fails: every pass's shaders are released, the effect keeps no
  // passes and the answer is false.
  bool CreateShaders(R7Effect* effect, R7EffectBinary* binary) override;
  // The byte sizes of every pass's two programs.
  uint32_t GetSize() const override;
  MetaClassDescription* GetMetaClassDescription() const override;
};

template <> struct MetaTypeName<R7EffectBinaryData> { static constexpr MetaName kName{"R7EffectBinaryData"}; };
template <> struct MetaTypeName<R7EffectBinaryDataCg> { static constexpr MetaName kName{"R7EffectBinaryDataCg"}; };
template <> struct MetaTypeName<R7EffectBinaryDataHlsl_D3D> {
  static constexpr MetaName kName{"R7EffectBinaryDataHlsl_D3D"};
};
template <> struct MetaTypeName<R7EffectBinaryDataCg::ParameterLocation> {
  static constexpr MetaName kName{"R7EffectBinaryDataCg::ParameterLocation"};
};
template <> struct MetaTypeName<R7EffectBinaryDataCg::VertexStreamIndex> {
  static constexpr MetaName kName{"R7EffectBinaryDataCg::VertexStreamIndex"};
};
template <> struct MetaTypeName<R7EffectBinaryDataCg::ParameterOffsets> {
  static constexpr MetaName kName{"R7EffectBinaryDataCg::ParameterOffsets"};
};
template <> struct MetaTypeName<R7EffectBinaryDataCg::SamplerState> {
  static constexpr MetaName kName{"R7EffectBinaryDataCg::SamplerState"};
};
template <> struct MetaTypeName<R7EffectBinaryDataCg::Pass> {
  static constexpr MetaName kName{"R7EffectBinaryDataCg::Pass"};
};

// Builders in types/EffectBinaryTypeDescriptions.cpp.
// Members mPlatform, mVariance; New answers null; delete and destroy through
// the virtual destructor; the cast asks the object for its own class.
template <> struct MetaBuilder<R7EffectBinaryData> {
  static const MetaObjectOperations kObjectOperationsTable;
  static constexpr const MetaObjectOperations* kObjectOperations = &kObjectOperationsTable;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members Baseclass_R7EffectBinaryData (0x10), mPasses, mSamplerState,
// mNeededParameters; New answers null, so stored Cg data cannot be read back.
template <> struct MetaBuilder<R7EffectBinaryDataCg> {
  static const MetaObjectOperations kObjectOperationsTable;
  static constexpr const MetaObjectOperations* kObjectOperations = &kObjectOperationsTable;
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Member Baseclass_R7EffectBinaryDataCg (0x10); all object operations.
template <> struct MetaBuilder<R7EffectBinaryDataHlsl_D3D> {
  static const MetaObjectOperations kObjectOperationsTable;
  static constexpr const MetaObjectOperations* kObjectOperations = &kObjectOperationsTable;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectBinaryDataCg::ParameterLocation> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectBinaryDataCg::VertexStreamIndex> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectBinaryDataCg::ParameterOffsets> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectBinaryDataCg::SamplerState> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectBinaryDataCg::Pass> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The sanitizer builds compile an effect binary's arrays once, in
// R7EffectBinaryData.cpp (see the end of containers/DCArray.h).
#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_EXTERN_DCARRAY(R7EffectBinaryDataCg::ParameterLocation)
ENGINE_EXTERN_DCARRAY(R7EffectBinaryDataCg::VertexStreamIndex)
ENGINE_EXTERN_DCARRAY(R7EffectBinaryDataCg::ParameterOffsets)
ENGINE_EXTERN_DCARRAY(R7EffectBinaryDataCg::SamplerState)
ENGINE_EXTERN_DCARRAY(R7EffectBinaryDataCg::Pass)
#endif
