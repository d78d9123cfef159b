// MixerFactories: the start-up registrations of the create-mixer operation.
#include "animation/playback/MixerFactories.h"

#include "animation/playback/SkeletonPoseMixer.h"
#include "animation/values/ScriptEnum.h"
#include "chore/AnimOrChore.h"
#include "core/Color.h"
#include "core/PhonemeKey.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "sound/SoundEventName.h"

namespace {

// T is known only here at compile time. Binding it into the installed function pointer lets
// CreateMixerForType reach AnimationMixer<T> later from a bare description.
template <class T>
void InstallValueMixer() {
  InstallMetaOperation<T, eMetaOp_CreateAnimMixer>(&CreateAnimMixer<AnimationMixer<T>>);
}

}  // namespace

AnimationMixerBase* CreateMixerForType(MetaClassDescription* valueType) {
  if (!valueType) return nullptr;
  CreateAnimMixerInfo info;
  // The operation works on the type alone, so no object or member is passed; CreateAnimMixer reads
  // only the request.
  if (Meta::PerformOperation(nullptr, valueType, nullptr, eMetaOp_CreateAnimMixer, &info) != eMetaOpResult_Succeeded) {
    return nullptr;
  }
  // Success does not promise a mixer: an exhausted pool also lands here with null, so callers must
  // test the result.
  return info.mpMixer;
}

void RegisterValueMixerFactories() {
  InstallValueMixer<Vector3>();
  InstallValueMixer<Quaternion>();
  InstallValueMixer<Transform>();
  InstallValueMixer<float>();
  InstallValueMixer<int32_t>();
  InstallValueMixer<bool>();
  InstallValueMixer<String>();
  InstallValueMixer<Symbol>();
  InstallValueMixer<Color>();
  InstallValueMixer<AnimOrChore>();
  InstallValueMixer<PhonemeKey>();
  InstallValueMixer<Polar>();
  InstallValueMixer<SkeletonPose>();
  // Each template argument makes a distinct type, so each kind needs its own registration.
  InstallValueMixer<SoundEventName<0>>();
  InstallValueMixer<SoundEventName<2>>();
  InstallValueMixer<SoundEventName<1>>();
}
