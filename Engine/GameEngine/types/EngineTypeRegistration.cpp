// The start-up type registration (EngineTypeRegistration.h).
#include "types/EngineTypeRegistration.h"

#include "animation/playback/Animation.h"
#include "animation/playback/MixerFactories.h"
#include "animation/playback/ResourceGroupInfo.h"
#include "animation/playback/TransitionMap.h"
#include "animation/skeleton/CompressedSkeletonPoseKeys.h"
#include "animation/skeleton/Skeleton.h"
#include "animation/skeleton/SkeletonPoseValue.h"
#include "animation/vertex/CompressedVertexKeys.h"
#include "animation/vertex/VertexSampleMixer.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "animation/values/ComputedValues.h"
#include "animation/values/CompressedKeyDescriptions.h"
#include "animation/values/CompressedKeys.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"
#include "animation/values/EnumeTangentModes.h"
#include "animation/values/SingleVector3Value.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/FootSteps.h"
#include "chore/IdleInstance.h"
#include "chore/InverseKinematics.h"
#include "chore/InverseKinematicsAttach.h"
#include "chore/LocomotionDB.h"
#include "chore/MovieCaptureInfo.h"
#include "chore/Footsteps2.h"
#include "chore/PhonemeTable.h"
#include "chore/ProceduralEyes.h"
#include "chore/Procedural_LookAt.h"
#include "chore/ActingOverridablePropOwner.h"
#include "chore/ResourceGroups.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideRef.h"
#include "types/ContainerCatalogue.h"
#include "containers/ContainerDescriptions.h"
#include "core/TRange.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgConditionInput.h"
#include "dialog/dlg/DlgConditionRule.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgConditionalCase.h"
#include "dialog/dlg/DlgFolderChild.h"
#include "dialog/dlg/DlgNodeCancelChoices.h"
#include "dialog/dlg/DlgNodeChoices.h"
#include "dialog/dlg/DlgNodeChore.h"
#include "dialog/dlg/DlgNodeConditional.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeExit.h"
#include "dialog/dlg/DlgNodeIdle.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeLogic.h"
#include "dialog/dlg/DlgNodeMarker.h"
#include "dialog/dlg/DlgNodeNotes.h"
#include "dialog/dlg/DlgNodeParallel.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgNodeSequence.h"
#include "dialog/dlg/DlgNodeStart.h"
#include "dialog/dlg/DlgNodeStoryBoard.h"
#include "dialog/dlg/DlgNodeText.h"
#include "dialog/dlg/DlgNodeWait.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "dialog/legacy/DialogItem.h"
#include "dialog/legacy/DialogResource.h"
#include "gamelogic/LogicGroup.h"
#include "gamelogic/EventStorage.h"
#include "gamelogic/Rule.h"
#include "gamelogic/Rules.h"
#include "gamelogic/SaveGame.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/DlgObjID.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaCrc.h"
#include "meta/MetaSerialize.h"
#include "meta/TextAlignmentType.h"
#include "navigation/NavCam.h"
#include "navigation/WalkBoxes.h"
#include "navigation/paths/HermiteCurvePathSegment.h"
#include "navigation/paths/PathSegment.h"
#include "navigation/paths/WalkPath.h"
#include "render/device/EnumPlatformType.h"
#include "render/device/EnumRenderMask.h"
#include "render/device/Font.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectPreloadPackage.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/R7Texture.h"
#include "render/device/R7ToonGradientRegion.h"
#include "render/device/Rect.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/CameraFacingTypes.h"
#include "render/scene/EnumDepthOfFieldType.h"
#include "render/scene/ZTestFunction.h"
#include "render/scene/BlendMode.h"
#include "resources/ResourceBundle.h"
#include "scene/ActorAgentMapper.h"
#include "scene/AgentMap.h"
#include "scene/EnumTonemapType.h"
#include "scene/LightProbeData.h"
#include "scene/LightType.h"
#include "scene/Scene.h"
#include "simulation/ParticleEnumerations.h"
#include "simulation/ParticleResources.h"
#include "sound/SoundEventData.h"
#include "text/EnumTextOrientationType.h"
#include "text/FilterArea.h"
#include "text/StringFilter.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageLookupMap.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResProxy.h"
#include "text/language/LanguageResource.h"
#include "types/DialogTypeDescriptions.h"
#include "types/PreloadPackageTypeDescriptions.h"
#include "types/SceneTypeDescriptions.h"
#include "types/SoundTypeDescriptions.h"

namespace {

ProgramTypeGetters gProgramTypes;

MetaClassDescription* InputMapperEventMapping() {
  return gProgramTypes.mpInputMapperEventMapping ? gProgramTypes.mpInputMapperEventMapping() : nullptr;
}

MetaClassDescription* InputMapperHandle() {
  return gProgramTypes.mpInputMapperHandle ? gProgramTypes.mpInputMapperHandle() : nullptr;
}

// The handle types that animation can drive register through
// RegisterHandleMixerFactory<T>: target type, handle type, then its mixer.

const EngineTypeListEntry kStartupTypes[] = {
    {"ActingOverridablePropOwner", &GetTypeDescription<ActingOverridablePropOwner>, nullptr},
    {"CameraFacingTypes", &GetTypeDescription<CameraFacingTypes>, nullptr},
    {"Chore::EnumExtentsMode", &GetTypeDescription<Chore::EnumExtentsMode>, nullptr},
    {"Color", &GetTypeDescription<Color>, nullptr},
    {"ColorHDR", &GetTypeDescription<ColorHDR>, nullptr},
    {"CompressedPhonemeKeys", &GetTypeDescription<CompressedPhonemeKeys>, nullptr},
    {"CompressedQuaternionKeys2", &GetTypeDescription<CompressedQuaternionKeys2>, nullptr},
    {"CompressedSkeletonPoseKeys", &GetTypeDescription<CompressedSkeletonPoseKeys>, nullptr},
    {"CompressedTransformKeys", &GetTypeDescription<CompressedTransformKeys>, nullptr},
    {"CompressedVector3Keys2", &GetTypeDescription<CompressedVector3Keys2>, nullptr},
    {"CompressedVertexNormalKeys", &GetTypeDescription<CompressedVertexNormalKeys>, nullptr},
    {"CompressedVertexPositionKeys", &GetTypeDescription<CompressedVertexPositionKeys>, nullptr},
    {"CompressedPathBlockingValue", &GetTypeDescription<CompressedPathBlockingValue>, nullptr},
    {"DateStamp", &GetTypeDescription<DateStamp>, nullptr},
    {"DialogItem::EnumPlaybackMode", &GetTypeDescription<DialogItem::EnumPlaybackMode>, nullptr},
    {"DlgChoice", &GetTypeDescription<DlgChoice>, nullptr},
    {"DlgChoicesChildPre", &GetTypeDescription<DlgChoicesChildPre>, nullptr},
    {"DlgChoicesChildPost", &GetTypeDescription<DlgChoicesChildPost>, nullptr},
    {"DlgConditionalCase", &GetTypeDescription<DlgConditionalCase>, nullptr},
    {"DlgConditionInput", &GetTypeDescription<DlgConditionInput>, nullptr},
    {"DlgConditionRule", &GetTypeDescription<DlgConditionRule>, nullptr},
    {"DlgConditionTime", &GetTypeDescription<DlgConditionTime>, nullptr},
    {"DlgFolderChild", &GetTypeDescription<DlgFolderChild>, nullptr},
    {"DlgNodeChoices", &GetTypeDescription<DlgNodeChoices>, nullptr},
    {"DlgNodeConditional", &GetTypeDescription<DlgNodeConditional>, nullptr},
    {"DlgNodeChore", &GetTypeDescription<DlgNodeChore>, nullptr},
    {"DlgNodeExchange", &GetTypeDescription<DlgNodeExchange>, nullptr},
    {"DlgNodeExit", &GetTypeDescription<DlgNodeExit>, nullptr},
    {"DlgNodeIdle", &GetTypeDescription<DlgNodeIdle>, nullptr},
    {"DlgNodeJump", &GetTypeDescription<DlgNodeJump>, nullptr},
    {"DlgNodeLogic", &GetTypeDescription<DlgNodeLogic>, nullptr},
    {"DlgNodeNotes", &GetTypeDescription<DlgNodeNotes>, nullptr},
    {"DlgObjectProps", &GetTypeDescription<DlgObjectProps>, nullptr},
    {"DlgNodeScript", &GetTypeDescription<DlgNodeScript>, nullptr},
    {"DlgNodeSequence", &GetTypeDescription<DlgNodeSequence>, nullptr},
    {"DlgNodeSequence::Element", &GetTypeDescription<DlgNodeSequence::Element>, nullptr},
    {"DlgNodeParallel", &GetTypeDescription<DlgNodeParallel>, nullptr},
    {"DlgNodeParallel::PElement", &GetTypeDescription<DlgNodeParallel::PElement>, nullptr},
    {"DlgNodeStart", &GetTypeDescription<DlgNodeStart>, nullptr},
    {"DlgNodeText", &GetTypeDescription<DlgNodeText>, nullptr},
    {"DlgNodeWait", &GetTypeDescription<DlgNodeWait>, nullptr},
    {"DlgNodeMarker", &GetTypeDescription<DlgNodeMarker>, nullptr},
    {"DlgNodeStoryBoard", &GetTypeDescription<DlgNodeStoryBoard>, nullptr},
    {"DlgNodeCancelChoices", &GetTypeDescription<DlgNodeCancelChoices>, nullptr},
    {"DlgObjID", &GetTypeDescription<DlgObjID>, nullptr},
    {"LanguageRes", &GetTypeDescription<LanguageRes>, nullptr},
    {"LanguageResProxy", &GetTypeDescription<LanguageResProxy>, nullptr},
    {"LanguageLookupMap", &GetTypeDescription<LanguageLookupMap>, nullptr},
    {"DlgNodeInstanceSequence::ElemInstanceData", &GetTypeDescription<DlgNodeInstanceSequence::ElemInstanceData>, nullptr},
    {"DlgNodeInstanceParallel::ElemInstanceData", &GetTypeDescription<DlgNodeInstanceParallel::ElemInstanceData>, nullptr},
    {"EnumDepthOfFieldType", &GetTypeDescription<EnumDepthOfFieldType>, nullptr},
    {"EnumEmitterSpawnShape", &GetTypeDescription<EnumEmitterSpawnShape>, nullptr},
    {"EnumeTangentModes", &GetTypeDescription<EnumeTangentModes>, nullptr},
    {"EnumParticleAffectorType", &GetTypeDescription<EnumParticleAffectorType>, nullptr},
    {"EnumPlatformType", &GetTypeDescription<EnumPlatformType>, nullptr},
    {"EnumRenderMaskTest", &GetTypeDescription<EnumRenderMaskTest>, nullptr},
    {"EnumRenderMaskWrite", &GetTypeDescription<EnumRenderMaskWrite>, nullptr},
    {"EnumHTextAlignmentType", &GetTypeDescription<EnumHTextAlignmentType>, nullptr},
    {"EnumVTextAlignmentType", &GetTypeDescription<EnumVTextAlignmentType>, nullptr},
    {"EnumTextOrientationType", &GetTypeDescription<EnumTextOrientationType>, nullptr},
    {"EnumTonemapType", &GetTypeDescription<EnumTonemapType>, nullptr},
    {"EventStorage", &GetTypeDescription<EventStorage>, nullptr},
    {"FileName<SoundEventBankDummy>", &GetTypeDescription<FileName<SoundEventBankDummy>>, nullptr},
    {"FilterArea", &GetTypeDescription<FilterArea>, nullptr},
    {"FootSteps::FootstepBank", &GetTypeDescription<FootSteps::FootstepBank>, nullptr},
    {"Footsteps2::FootstepBank", &GetTypeDescription<Footsteps2::FootstepBank>, nullptr},
    {"HermiteCurvePathSegment", &GetTypeDescription<HermiteCurvePathSegment>, nullptr},
    {"IdleSlotDefaults", &GetTypeDescription<IdleSlotDefaults>, nullptr},
    {"InputMapper::EventMapping", &InputMapperEventMapping, nullptr},
    {"InverseKinematics", &GetTypeDescription<InverseKinematics>, nullptr},
    {"InverseKinematicsAttach", &GetTypeDescription<InverseKinematicsAttach>, nullptr},
    {"KeyframedValue<R7VertexBufferSample<R7NormalSampleData,R7HeapAllocator>>", &GetTypeDescription<KeyframedValue<R7NormalSample>>, nullptr},
    {"KeyframedValue<Handle<Chore>>", &GetTypeDescription<KeyframedValue<Handle<Chore>>>, nullptr},
    {"LightType", &GetTypeDescription<LightType>, nullptr},
    {"LogicGroup", &GetTypeDescription<LogicGroup>, nullptr},
    {"Matrix4", &GetTypeDescription<Matrix4>, nullptr},
    {"MovieCaptureInfo", &GetTypeDescription<MovieCaptureInfo>, nullptr},
    {"NavCam::EnumMode", &GetTypeDescription<NavCam::EnumMode>, nullptr},
    {"PathSegment", &GetTypeDescription<PathSegment>, nullptr},
    {"PhonemeKey", &GetTypeDescription<PhonemeKey>, nullptr},
    {"PhonemeTable", &GetTypeDescription<PhonemeTable>, nullptr},
    {"Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>", &GetTypeDescription<Map<Symbol, PhonemeTable::PhonemeEntry>>, nullptr},
    {"Polar", &GetTypeDescription<Polar>, nullptr},
    {"PreloadPackage::Definition", &GetTypeDescription<PreloadPackage::Definition>, nullptr},
    {"PreloadPackage::RuntimeDataDialog", &GetTypeDescription<PreloadPackage::RuntimeDataDialog>, nullptr},
    {"PreloadPackage::RuntimeDataScene", &GetTypeDescription<PreloadPackage::RuntimeDataScene>, nullptr},
    {"Procedural_LookAt", &GetTypeDescription<Procedural_LookAt>, nullptr},
    {"Procedural_LookAt::Constraint", &GetTypeDescription<Procedural_LookAt::Constraint>, nullptr},
    {"DCArray<Procedural_LookAt::Constraint>", &GetTypeDescription<DCArray<Procedural_LookAt::Constraint>>, nullptr},
    {"Procedural_LookAt_Value", &GetTypeDescription<Procedural_LookAt_Value>, nullptr},
    {"ProceduralEyes", &GetTypeDescription<ProceduralEyes>, nullptr},
    {"Rect", &GetTypeDescription<Rect>, nullptr},
    {"Map<Symbol,Symbol,less<Symbol>>", &GetTypeDescription<Map<Symbol, Symbol>>, nullptr},
    {"ResourceGroups", &GetTypeDescription<ResourceGroups>, nullptr},
    {"SingleQuaternionValue", &GetTypeDescription<SingleQuaternionValue>, nullptr},
    {"SingleVector3Value", &GetTypeDescription<SingleVector3Value>, nullptr},
    {"SkeletonPoseValue", &GetTypeDescription<SkeletonPoseValue>, nullptr},
    {"SoundAmbience::AmbienceDefinition", &GetTypeDescription<SoundAmbience::AmbienceDefinition>, nullptr},
    {"SoundReverbPreset", &GetTypeDescription<SoundReverbPreset>, nullptr},
    {"SoundBusSystem::BusDescription", &GetTypeDescription<SoundBusSystem::BusDescription>, nullptr},
    {"SoundBusSystem::BusHolder", &GetTypeDescription<SoundBusSystem::BusHolder>, nullptr},
    {"SoundReverbDefinition", &GetTypeDescription<SoundReverbDefinition>, nullptr},
    {"SoundBusSnapshot::Snapshot", &GetTypeDescription<SoundBusSnapshot::Snapshot>, nullptr},
    {"SoundBusSnapshot::SnapshotSuite", &GetTypeDescription<SoundBusSnapshot::SnapshotSuite>, nullptr},
    {"SoundBankWaveMap", &GetTypeDescription<SoundBankWaveMap>, nullptr},
    {"SoundEventBankMap", &GetTypeDescription<SoundEventBankMap>, nullptr},
    {"SoundEventName<2>", &GetTypeDescription<SoundEventName<2>>, nullptr},
    {"StringFilter", &GetTypeDescription<StringFilter>, nullptr},
    {"Symbol", &GetTypeDescription<Symbol>, nullptr},
    {"Scene::AgentInfo", &GetTypeDescription<Scene::AgentInfo>, nullptr},
    {"TRange<float>", &GetTypeDescription<TRange<float>>, nullptr},
    {"UID::Generator", &GetTypeDescription<UID::Generator>, nullptr},
    {"UID::Owner", &GetTypeDescription<UID::Owner>, nullptr},
    {"Vector2", &GetTypeDescription<Vector2>, nullptr},
    {"Vector3", &GetTypeDescription<Vector3>, nullptr},
    {"WalkPath", &GetTypeDescription<WalkPath>, nullptr},
    {"R7RenderStateBlock", &GetTypeDescription<R7RenderStateBlock>, nullptr},
    {"R7SamplerStateBlock", &GetTypeDescription<R7SamplerStateBlock>, nullptr},
    {"R7ToonGradientRegion", &GetTypeDescription<R7ToonGradientRegion>, nullptr},
    {"TextAlignmentType", &GetTypeDescription<TextAlignmentType>, nullptr},
    {"ZTestFunction", &GetTypeDescription<ZTestFunction>, nullptr},
    {"R7EffectBinaryDataHlsl_D3D", &GetTypeDescription<R7EffectBinaryDataHlsl_D3D>, nullptr},
};

const EngineTypeListEntry kAnimatedHandleTypes[] = {
    {"Handle<ActorAgentMapper>", &RegisterHandleMixerFactory<ActorAgentMapper>, nullptr},
    {"Handle<AgentMap>", &RegisterHandleMixerFactory<AgentMap>, nullptr},
    {"Handle<Animation>", &RegisterHandleMixerFactory<Animation>, nullptr},
    {"Handle<AnimOrChore>", &RegisterHandleMixerFactory<AnimOrChore>, nullptr},
    {"Handle<AudioData>", &RegisterHandleMixerFactory<AudioData>, nullptr},
    {"Handle<BlendMode>", &RegisterHandleMixerFactory<BlendMode>, nullptr},
    {"Handle<SoundData>", &RegisterHandleMixerFactory<SoundData>, nullptr},
    {"Handle<SoundEventData>", &RegisterHandleMixerFactory<SoundEventData>, nullptr},
    {"Handle<SoundEventSnapshotData>", &RegisterHandleMixerFactory<SoundEventSnapshotData>, nullptr},
    {"Handle<Chore>", &RegisterHandleMixerFactory<Chore>, nullptr},
    {"Handle<D3DMesh>", &RegisterHandleMixerFactory<D3DMesh>, nullptr},
    {"Handle<DialogResource>", &RegisterHandleMixerFactory<DialogResource>, nullptr},
    {"Handle<Dlg>", &RegisterHandleMixerFactory<Dlg>, nullptr},
    {"Handle<EventStorage>", &RegisterHandleMixerFactory<EventStorage>, nullptr},
    {"Handle<Font>", &RegisterHandleMixerFactory<Font>, nullptr},
    {"Handle<InputMapper>", &InputMapperHandle, nullptr},
    {"Handle<LanguageDatabase>", &RegisterHandleMixerFactory<LanguageDatabase>, nullptr},
    {"Handle<LanguageResource>", &RegisterHandleMixerFactory<LanguageResource>, nullptr},
    {"Handle<LightProbeData>", &RegisterHandleMixerFactory<LightProbeData>, nullptr},
    {"Handle<LocomotionDB>", &RegisterHandleMixerFactory<LocomotionDB>, nullptr},
    {"Handle<ParticleProperties>", &RegisterHandleMixerFactory<ParticleProperties>, nullptr},
    {"Handle<ParticleSprite>", &RegisterHandleMixerFactory<ParticleSprite>, nullptr},
    {"Handle<PhonemeTable>", &RegisterHandleMixerFactory<PhonemeTable>, nullptr},
    {"Handle<PreloadPackage::Definition>", &RegisterHandleMixerFactory<PreloadPackage::Definition>, nullptr},
    {"Handle<PreloadPackage::RuntimeDataDialog>", &RegisterHandleMixerFactory<PreloadPackage::RuntimeDataDialog>, nullptr},
    {"Handle<PreloadPackage::RuntimeDataScene>", &RegisterHandleMixerFactory<PreloadPackage::RuntimeDataScene>, nullptr},
    {"Handle<PropertySet>", &RegisterHandleMixerFactory<PropertySet>, nullptr},
    {"Handle<ResourceBundle>", &RegisterHandleMixerFactory<ResourceBundle>, nullptr},
    {"Handle<ResourceGroupInfo>", &RegisterHandleMixerFactory<ResourceGroupInfo>, nullptr},
    {"Handle<Rule>", &RegisterHandleMixerFactory<Rule>, nullptr},
    {"Handle<Rules>", &RegisterHandleMixerFactory<Rules>, nullptr},
    {"Handle<SaveGame>", &RegisterHandleMixerFactory<SaveGame>, nullptr},
    {"Handle<Scene>", &RegisterHandleMixerFactory<Scene>, nullptr},
    {"Handle<Skeleton>", &RegisterHandleMixerFactory<Skeleton>, nullptr},
    {"Handle<SoundAmbience::AmbienceDefinition>", &RegisterHandleMixerFactory<SoundAmbience::AmbienceDefinition>, nullptr},
    {"Handle<SoundReverbDefinition>", &RegisterHandleMixerFactory<SoundReverbDefinition>, nullptr},
    {"Handle<SoundBusSnapshot::Snapshot>", &RegisterHandleMixerFactory<SoundBusSnapshot::Snapshot>, nullptr},
    {"Handle<SoundBusSnapshot::SnapshotSuite>", &RegisterHandleMixerFactory<SoundBusSnapshot::SnapshotSuite>, nullptr},
    {"Handle<SoundEventBankDummy>", &RegisterHandleMixerFactory<SoundEventBankDummy>, nullptr},
    {"Handle<StyleGuide>", &RegisterHandleMixerFactory<StyleGuide>, nullptr},
    {"Handle<StyleGuideRef>", &RegisterHandleMixerFactory<StyleGuideRef>, nullptr},
    {"Handle<R7EffectBinary>", &RegisterHandleMixerFactory<R7EffectBinary>, nullptr},
    {"Handle<R7EffectPreloadPackage>", &RegisterHandleMixerFactory<R7EffectPreloadPackage>, nullptr},
    {"Handle<R7Texture>", &RegisterHandleMixerFactory<R7Texture>, nullptr},
    {"Handle<TransitionMap>", &RegisterHandleMixerFactory<TransitionMap>, nullptr},
    {"Handle<VoiceData>", &RegisterHandleMixerFactory<VoiceData>, nullptr},
    {"Handle<WalkBoxes>", &RegisterHandleMixerFactory<WalkBoxes>, nullptr},
};

const EngineTypeListEntry kAnimatedValueTypes[] = {
    {"AnimOrChore", &RegisterAnimatedValueType<AnimOrChore>, nullptr},
    {"bool", &RegisterAnimatedValueType<bool>, nullptr},
    {"Color", &RegisterAnimatedValueType<Color>, nullptr},
    {"float", &RegisterAnimatedValueType<float>, nullptr},
    {"Handle<D3DMesh>", &RegisterAnimatedValueType<Handle<D3DMesh>>, nullptr},
    {"Handle<Dlg>", &RegisterAnimatedValueType<Handle<Dlg>>, nullptr},
    {"Handle<Font>", &RegisterAnimatedValueType<Handle<Font>>, nullptr},
    {"Handle<PhonemeTable>", &RegisterAnimatedValueType<Handle<PhonemeTable>>, nullptr},
    {"Handle<PropertySet>", &RegisterAnimatedValueType<Handle<PropertySet>>, nullptr},
    {"Handle<SoundData>", &RegisterAnimatedValueType<Handle<SoundData>>, nullptr},
    {"Handle<SoundEventData>", &RegisterAnimatedValueType<Handle<SoundEventData>>, nullptr},
    {"Handle<SoundEventSnapshotData>", &RegisterAnimatedValueType<Handle<SoundEventSnapshotData>>, nullptr},
    {"Handle<SoundReverbDefinition>", &RegisterAnimatedValueType<Handle<SoundReverbDefinition>>, nullptr},
    {"Handle<SoundBusSnapshot::Snapshot>", &RegisterAnimatedValueType<Handle<SoundBusSnapshot::Snapshot>>, nullptr},
    {"Handle<SoundBusSnapshot::SnapshotSuite>", &RegisterAnimatedValueType<Handle<SoundBusSnapshot::SnapshotSuite>>, nullptr},
    {"Handle<SoundAmbience::AmbienceDefinition>", &RegisterAnimatedValueType<Handle<SoundAmbience::AmbienceDefinition>>, nullptr},
    {"Handle<R7Texture>", &RegisterAnimatedValueType<Handle<R7Texture>>, nullptr},
    {"Handle<WalkBoxes>", &RegisterAnimatedValueType<Handle<WalkBoxes>>, nullptr},
    {"int", &RegisterAnimatedValueType<int32_t>, nullptr},
    {"PhonemeKey", &RegisterAnimatedValueType<PhonemeKey>, nullptr},
    {"Quaternion", &RegisterAnimatedValueType<Quaternion>, nullptr},
    {"ScriptEnum", &RegisterAnimatedValueType<ScriptEnum>, nullptr},
    {"SoundEventName<0>", &RegisterAnimatedValueType<SoundEventName<0>>, nullptr},
    {"SoundEventName<2>", &RegisterAnimatedValueType<SoundEventName<2>>, nullptr},
    {"SoundEventName<1>", &RegisterAnimatedValueType<SoundEventName<1>>, nullptr},
    {"String", &RegisterAnimatedValueType<String>, nullptr},
    {"Symbol", &RegisterAnimatedValueType<Symbol>, nullptr},
    {"R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>", &RegisterAnimatedValueType<R7PositionSample>, nullptr},
    {"R7VertexBufferSample<R7NormalSampleData,R7HeapAllocator>", &RegisterAnimatedValueType<R7NormalSample>, nullptr},
    {"Transform", &RegisterAnimatedValueType<Transform>, nullptr},
    {"Vector3", &RegisterAnimatedValueType<Vector3>, nullptr},
    {"Polar", &RegisterAnimatedValueType<Polar>, nullptr},
    {"CompressedPathBlockingValue::CompressedPathInfoKey", &RegisterAnimatedValueType<CompressedPathBlockingValue::CompressedPathInfoKey>, nullptr},
};

template <size_t N>
const EngineTypeListEntry* Answer(const EngineTypeListEntry (&list)[N], int32_t* count) {
  if (count) *count = static_cast<int32_t>(N);
  return list;
}

void ForceAll(const EngineTypeListEntry* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].mpGetter) list[i].mpGetter();
  }
}

static_assert(sizeof(kStartupTypes) / sizeof(kStartupTypes[0]) == 122, "122 start-up types");
static_assert(sizeof(kAnimatedHandleTypes) / sizeof(kAnimatedHandleTypes[0]) == 47, "47 animated handle types");
static_assert(sizeof(kAnimatedValueTypes) / sizeof(kAnimatedValueTypes[0]) == 33, "33 animated value types");

}  // namespace

void SetProgramTypeGetters(const ProgramTypeGetters& getters) { gProgramTypes = getters; }

const EngineTypeListEntry* GetEngineStartupTypes(int32_t* count) { return Answer(kStartupTypes, count); }

const EngineTypeListEntry* GetAnimatedHandleTypes(int32_t* count) { return Answer(kAnimatedHandleTypes, count); }

const EngineTypeListEntry* GetAnimatedValueTypes(int32_t* count) { return Answer(kAnimatedValueTypes, count); }

MetaClassDescription* RegisterAnimatedValueTypes() {
  int32_t count = 0;
  const EngineTypeListEntry* list = GetAnimatedValueTypes(&count);
  MetaClassDescription* last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].mpGetter) last = list[i].mpGetter();
  }
  RegisterCompressedKeyFamilies();
  return last;
}

void RegisterEngineTypes() {
  // Intrinsic meta-operations, before any description that uses them is asked for.
  Meta::RegisterIntrinsicSerializeOps();
  Meta::RegisterCoreTypeStreamOps();  // the serialisers of Symbol and the math records
  Meta::RegisterToStringOps();
  Meta::RegisterFromStringOps();
  EventStorageTypes::RegisterIntrinsicOp14();
  Meta::RegisterCRC32Ops();
  RegisterValueMixerFactories();
  Meta::RegisterEquivalenceOps();
  RegisterInterpolateOperations();
  Meta::RegisterConvertFromOps();
  Meta::RegisterComparisonOps();
  Meta::RegisterArithmeticOps();
  RegisterComputedValueFactories();

  int32_t count = 0;
  const EngineTypeListEntry* list = GetEngineStartupTypes(&count);
  ForceAll(list, count);

  // The handle types of the mixer list, target first, with their mixer factory.
  list = GetAnimatedHandleTypes(&count);
  RegisterHandleMixerFactories(list, count);

  // The stored families of the animated value types; the value types still
  // pending in the list come with their own areas.
  RegisterAnimatedValueTypes();

  RegisterContainerTypes();

  // The value type of the animation-group file's keys, so that reading the
  // file finds it by name.
  GetTypeDescription<ResourceGroupInfo>();
}
