// The object operations of the engine types that generic code makes, copies
// and destroys knowing only their descriptions (stream reads, property
// values, container elements): every such type is registered under its
// exact name, makes a default object and builds one in place, copies where
// its values are copied, and a polymorphic one answers its own complete
// object and description through the cast entry, so that a value held
// through a base pointer is handled as what it is.
#include <gtest/gtest.h>

#include <cstring>

#include "animation/playback/ToolProps.h"
#include "animation/skeleton/CompressedSkeletonPoseKeys.h"
#include "animation/skeleton/SkeletonPoseValue.h"
#include "animation/values/CompressedPathInfoKey.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"
#include "animation/values/KeyframedValue.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/vertex/CompressedVertexKeys.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/IdleInstance.h"
#include "chore/InverseKinematics.h"
#include "chore/InverseKinematicsAttach.h"
#include "chore/MovieCaptureInfo.h"
#include "chore/PhonemeTable.h"
#include "chore/ProceduralEyes.h"
#include "chore/Procedural_LookAt.h"
#include "containers/ContainerDescriptions.h"
#include "core/BinaryBuffer.h"
#include "core/DateStamp.h"
#include "core/PhonemeKey.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/TextBuffer.h"
#include "navigation/paths/WalkPath.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7ToonGradientRegion.h"
#include "render/device/Rect.h"
#include "render/device/TRect.h"
#include "sound/SoundEventName.h"
#include "support/TypeTestSupport.h"
#include "text/FilterArea.h"
#include "text/language/RecordingUtils.h"

namespace {

enum RowKind : uint32_t {
  eMakes = 0,        // New and Construct
  eCopies = 0x1,     // and CopyConstruct
  eCasts = 0x2,      // polymorphic: the cast entry answers the complete object
};

struct Row {
  MetaClassDescription* (*mpGetter)();
  const char* mpName;
  uint32_t mKind;
};

template <class T>
Row R(const char* name, uint32_t kind = eMakes) {
  return {&GetTypeDescription<T>, name, kind};
}

TEST(EngineTypeObjectOperations, EveryTypeMakesBuildsAndCopiesItsObjects) {
  RegisterEngineTypes();
  const Row rows[] = {
      // Small records whose default state their entries set.
      R<Rect>("Rect", eCopies),
      R<Procedural_LookAt::Constraint>("Procedural_LookAt::Constraint", eCopies),
      R<CompressedPathInfoKey>("CompressedPathBlockingValue::CompressedPathInfoKey"),
      R<DateStamp>("DateStamp", eCopies),
      R<SkeletonPoseValue::BoneEntry>("SkeletonPoseValue::BoneEntry"),
      R<R7EffectBinaryDataCg::ParameterLocation>("R7EffectBinaryDataCg::ParameterLocation"),
      R<TRect<float>>("TRect<float>"),
      R<SArray<unsigned short, 4>>("SArray<unsignedshort,4>"),
      R<KeyframedValueInterface>("KeyframedValueInterface", eCasts),
      R<RecordingUtils::EnumRecordingStatus>("RecordingUtils::EnumRecordingStatus"),
      R<ToolProps>("ToolProps"),
      R<PhonemeKey>("PhonemeKey", eCopies),
      R<BinaryBuffer>("BinaryBuffer", eCopies),
      R<TextBuffer::Line>("TextBuffer::Line", eCopies),
      R<R7ToonGradientRegion>("R7ToonGradientRegion", eCopies),
      // Types made by their own default constructors.
      R<Procedural_LookAt_Value>("Procedural_LookAt_Value", eCasts),
      R<Procedural_LookAt>("Procedural_LookAt"),
      R<SoundEventNameBase>("SoundEventNameBase"),
      R<CompressedVector3Keys2>("CompressedVector3Keys2", eCasts),
      R<CompressedQuaternionKeys2>("CompressedQuaternionKeys2", eCasts),
      R<CompressedTransformKeys>("CompressedTransformKeys", eCasts),
      R<CompressedPhonemeKeys>("CompressedPhonemeKeys", eCasts),
      R<CompressedVertexPositionKeys>("CompressedVertexPositionKeys", eCasts),
      R<CompressedVertexNormalKeys>("CompressedVertexNormalKeys", eCasts),
      R<CompressedSkeletonPoseKeys>("CompressedSkeletonPoseKeys", eCasts),
      R<PhonemeTable::PhonemeEntry>("PhonemeTable::PhonemeEntry"),
      R<PhonemeTable>("PhonemeTable"),
      R<ProceduralEyes>("ProceduralEyes"),
      R<MovieCaptureInfo>("MovieCaptureInfo"),
      R<FilterArea>("FilterArea"),
      R<InverseKinematics>("InverseKinematics", eCasts),
      R<InverseKinematicsAttach>("InverseKinematicsAttach", eCasts),
      R<IdleTransitionSettings>("IdleTransitionSettings", eCopies),
      R<IdleSlotDefaults>("IdleSlotDefaults", eCopies),
      R<SkeletonPoseValue>("SkeletonPoseValue", eCasts),
      R<R7EffectBinaryDataCg::Pass>("R7EffectBinaryDataCg::Pass"),
      R<R7EffectBinary>("R7EffectBinary"),
      // Resources and values copied whole: chores with their walk paths,
      // animation-or-chore values, name lists.
      R<WalkPath>("WalkPath", eCopies),
      R<Chore>("Chore", eCopies),
      R<AnimOrChore>("AnimOrChore", eCopies),
      R<Polar>("Polar", eCopies),
      R<DCArray<String>>("DCArray<String>", eCopies),
      R<Map<Symbol, WalkPath>>("Map<Symbol,WalkPath,less<Symbol>>", eCopies),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mpName);
    MetaClassDescription* d = row.mpGetter();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetTypeName().c_str(), row.mpName);
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(row.mpName)), d);
    const MetaObjectOperations* ops = d->mpObjectOperations;
    ASSERT_NE(ops, nullptr);
    ASSERT_NE(ops->mpNew, nullptr);
    ASSERT_NE(ops->mpConstruct, nullptr);
    ASSERT_NE(ops->mpDelete, nullptr);
    ASSERT_NE(ops->mpDestroy, nullptr);

    void* made = d->New();
    ASSERT_NE(made, nullptr);
    if (row.mKind & eCasts) {
      void* object = made;
      MetaClassDescription* concrete = nullptr;
      d->CastToConcrete(&object, &concrete);
      EXPECT_EQ(object, made);
      EXPECT_EQ(concrete, d);
    }

    alignas(64) unsigned char storage[2][1024];
    ASSERT_LE(d->mClassSize, sizeof storage[0]);
    std::memset(storage, 0xCD, sizeof storage);
    d->Construct(storage[0]);
    d->Destroy(storage[0]);
    if (row.mKind & eCopies) {
      ASSERT_NE(ops->mpCopyConstruct, nullptr);
      d->CopyConstruct(storage[1], made);
      d->Destroy(storage[1]);
    }
    d->Delete(made);
  }
}

// The casts of the effect-data kinds reach the complete object through the
// data itself: a null object is left as it is, as every other cast leaves it.
TEST(EngineTypeObjectOperations, EffectDataCastsLeaveANullObjectAlone) {
  R7EffectBinaryDataHlsl_D3D data;
  for (MetaClassDescription* d : {GetTypeDescription<R7EffectBinaryData>(), GetTypeDescription<R7EffectBinaryDataCg>(),
                                  GetTypeDescription<R7EffectBinaryDataHlsl_D3D>()}) {
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(d->GetTypeName().c_str());
    void* object = nullptr;
    MetaClassDescription* type = d;
    d->CastToConcrete(&object, &type);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(type, d);
  }
  void* object = static_cast<R7EffectBinaryData*>(&data);
  MetaClassDescription* type = GetTypeDescription<R7EffectBinaryData>();
  type->CastToConcrete(&object, &type);
  EXPECT_EQ(object, static_cast<void*>(&data));
  EXPECT_EQ(type, GetTypeDescription<R7EffectBinaryDataHlsl_D3D>());
}

}  // namespace
