// AnimationValueInterfaceBase: the counted base of animated values and mixers.
#include "animation/values/AnimationValueInterfaceBase.h"

#include "animation/playback/AnimationMixerBase.h"
#include "animation/values/AnimationValueArena.h"
#include "animation/values/AnimatedValueDescriptions.h"
#include "containers/Set.h"
#include "core/Assert.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

// Looks after the lifetime, serialisation and run-time typing of animated values. Counting goes
// through the hook, while Serialize and the cast operation both pair GetTypeDescription with
// GetMetaObject, so a derived class has to keep those two overrides in step.
void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta) {
  if (!value) return;
  value->mRefCount += delta;
  ENGINE_ASSERT(value->mRefCount >= 0, "value released more often than taken");
  // A new value counts 0, so the first reference makes 1 and its release deletes. A delta of 0 on
  // an uncounted value would delete it as well.
  if (value->mRefCount == 0) delete value;
}

void AnimationValueInterfaceBase::CollectNames(Set<Symbol, std::less<Symbol>>* names) const {
  if (!names || (mFlags & eAnimValue_NameHidden)) return;
  names->insert(mName);
}

int32_t AnimationValueInterfaceBase::Serialize(AnimationValueArena* arena, int32_t /*perTypeValue*/) {
  MetaClassDescription* type = GetTypeDescription();
  if (!arena || !arena->mpStream || !type) return eMetaOpResult_Failed;
  // Member offsets in the description count from the object GetMetaObject answers, which need not
  // be this base's address.
  return Meta::PerformSerialize(GetMetaObject(), type, nullptr, arena->mpStream);
}

MetaClassDescription* AnimationValueInterfaceBase::GetTypeDescription() const {
  return ::GetTypeDescription<AnimationValueInterfaceBase>();
}

bool AnimationValueInterfaceBase::IsAdditive() {
  if (mFlags & eAnimValue_MixerDirty) {
    // Sorting may change the additive bit, so mFlags is read again afterwards.
    if (AnimationMixerBase* mixer = GetMixer()) mixer->Sort();
  }
  return (mFlags & eAnimValue_Additive) != 0;
}

void ObjectOpCastToConcreteAnimationValue(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj || !ppObjDescription) return;
  // A void pointer gets no base adjustment here: *ppObj must be the address of the
  // AnimationValueInterfaceBase part itself.
  auto* value = static_cast<AnimationValueInterfaceBase*>(*ppObj);
  *ppObjDescription = value->GetTypeDescription();
  *ppObj = value->GetMetaObject();
}

const MetaObjectOperations MetaBuilder<AnimationValueInterfaceBase>::kOperations = {
    nullptr,
    &ObjectOpDeleteVirtual<AnimationValueInterfaceBase>,
    &ObjectOpConstructNothing,
    &ObjectOpCopyConstructNothing,
    &ObjectOpDestroyVirtual<AnimationValueInterfaceBase>,
    &ObjectOpCastToConcreteAnimationValue};

void MetaBuilder<AnimationValueInterfaceBase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<AnimationValueInterfaceBase> members(d, sMembers);
  members.Add("mName", &AnimationValueInterfaceBase::mName);
  // The unsigned word is described as int32, so a kind of 0x80 or more shows as a negative number.
  members.AddAs<int32_t>("mFlags", &AnimationValueInterfaceBase::mFlags);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<AnimationValueInterfaceBase>())
