// The create-mixer operation: which types answer it, with which mixer class,
// the request's refusal, and the mixer classes' descriptions and object
// operations.
#include <gtest/gtest.h>

#include <string>

#include "MixerTestSupport.h"
#include "animation/playback/MixerFactories.h"
#include "animation/values/ScriptEnum.h"
#include "chore/AnimOrChore.h"
#include "core/LocalizationRegistry.h"
#include "core/PhonemeKey.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "sound/SoundEventName.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Makes a mixer and names it by its own description, which also deletes it, since the pointer at
// hand is of the base type. A type without a mixer gives "(none)", so the callers can compare text
// in both cases. The value type is checked with EXPECT because an ASSERT cannot be used in a
// function that returns a value.
std::string MixerNameOf(MetaClassDescription* valueType) {
  AnimationMixerBase* mixer = CreateMixerForType(valueType);
  if (!mixer) return "(none)";
  EXPECT_EQ(mixer->GetValueType(), valueType);
  MetaClassDescription* own = mixer->GetTypeDescription();
  std::string name = own->GetTypeName().c_str();
  own->Delete(mixer);
  return name;
}

TEST(MixerFactories, EachValueTypeMakesItsOwnMixer) {
  struct Case {
    MetaClassDescription* type;
    const char* mixer;
  };
  // The expected text is the mixer's class name, which need not match the value type's own name:
  // int32_t is "int" here, while its description is called "int32".
  const Case cases[] = {
      {GetTypeDescription<Vector3>(), "AnimationMixer<Vector3>"},
      {GetTypeDescription<Quaternion>(), "AnimationMixer<Quaternion>"},
      {GetTypeDescription<Transform>(), "AnimationMixer<Transform>"},
      {GetTypeDescription<float>(), "AnimationMixer<float>"},
      {GetTypeDescription<int32_t>(), "AnimationMixer<int>"},
      {GetTypeDescription<bool>(), "AnimationMixer<bool>"},
      {GetTypeDescription<String>(), "AnimationMixer<String>"},
      {GetTypeDescription<Symbol>(), "AnimationMixer<Symbol>"},
      {GetTypeDescription<Color>(), "AnimationMixer<Color>"},
      {GetTypeDescription<AnimOrChore>(), "AnimationMixer<AnimOrChore>"},
      {GetTypeDescription<PhonemeKey>(), "AnimationMixer<PhonemeKey>"},
      {GetTypeDescription<Polar>(), "AnimationMixer<Polar>"},
      {GetTypeDescription<SoundEventName<0>>(), "AnimationMixer<SoundEventName<0>>"},
      {GetTypeDescription<SoundEventName<1>>(), "AnimationMixer<SoundEventName<1>>"},
      {GetTypeDescription<SoundEventName<2>>(), "AnimationMixer<SoundEventName<2>>"},
      {GetTypeDescription<ScriptEnum>(), "AnimationMixer<ScriptEnum>"},
      // No mixer: numbers other than the three, and handles outside the list.
      {GetTypeDescription<uint32_t>(), "(none)"},
      {GetTypeDescription<Handle<LocalizationRegistry>>(), "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MixerNameOf(c.type), c.mixer) << c.type->GetTypeName().c_str();
}

// Takes the expected names from the list itself, so an entry whose getter and name do not belong
// together fails. The count is fixed at 47, and adding or removing a handle type means changing it
// here.
TEST(MixerFactories, EveryDescribedHandleTypeOfTheListMakesItsOwnMixer) {
  int32_t count = 0;
  const EngineTypeListEntry* list = GetAnimatedHandleTypes(&count);
  ASSERT_EQ(count, 47);
  int32_t described = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The getter must be there for every entry; what it returns may still be null, and such an
    // entry is skipped.
    ASSERT_NE(list[i].mpGetter, nullptr) << list[i].mpName;
    MetaClassDescription* handle = list[i].mpGetter();
    if (!handle) continue;  // a program type whose getter the program has not handed over
    ++described;
    EXPECT_EQ(MixerNameOf(handle), std::string("AnimationMixer<") + list[i].mpName + ">");
  }
  // Without this the test would pass with every entry skipped.
  EXPECT_GT(described, 0);
}

TEST(MixerFactories, ARefusingRequestGetsNoMixerButSucceeds) {
  // One plain value type and one handle type, as the two kinds are registered by separate
  // functions.
  for (MetaClassDescription* type : {GetTypeDescription<float>(), GetTypeDescription<Handle<Animation>>()}) {
    CreateAnimMixerInfo info;
    info.mNoMixer = 1;
    info.mpMixer = reinterpret_cast<AnimationMixerBase*>(&info);  // must be overwritten
    EXPECT_EQ(Meta::PerformOperation(nullptr, type, nullptr, eMetaOp_CreateAnimMixer, &info), eMetaOpResult_Succeeded);
    EXPECT_EQ(info.mpMixer, nullptr);
  }
  // A type that has no mixer fails the operation, whereas a refusal succeeds; the pointer is null
  // in both cases, so the result code is what tells them apart.
  CreateAnimMixerInfo info;
  EXPECT_EQ(Meta::PerformOperation(nullptr, GetTypeDescription<uint32_t>(), nullptr, eMetaOp_CreateAnimMixer, &info),
            eMetaOpResult_Failed);
  EXPECT_EQ(info.mpMixer, nullptr);
  // Registering again changes nothing.
  RegisterValueMixerFactories();
  // Both registrations run a second time with the same types, and float must still answer with its
  // mixer.
  int32_t count = 0;
  const EngineTypeListEntry* list = GetAnimatedHandleTypes(&count);
  RegisterHandleMixerFactories(list, count);
  EXPECT_EQ(MixerNameOf(GetTypeDescription<float>()), "AnimationMixer<float>");
}

TEST(MixerFactories, AMixerDescriptionHasOneBaseClassMemberAndCopiesStartEmpty) {
  // The description should list a single member, the base class, so the next pointer after it is
  // null.
  MetaClassDescription* d = GetTypeDescription<AnimationMixer<int32_t>>();
  ASSERT_NE(d->mpFirstMember, nullptr);
  EXPECT_STREQ(d->mpFirstMember->mpName, "Baseclass_AnimationValueInterfaceBase");
  EXPECT_TRUE(d->mpFirstMember->mFlags & eMetaMemberFlag_BaseClass);
  EXPECT_EQ(d->mpFirstMember->mpMemberDesc, GetTypeDescription<AnimationValueInterfaceBase>());
  EXPECT_EQ(d->mpFirstMember->mpNextMember, nullptr);
  EXPECT_EQ(AnimationMixer<int32_t>().GetValueType()->GetTypeName(), String("int32"));

  // Made, copied and deleted through the description.
  auto* source = static_cast<AnimationMixer<int32_t>*>(d->New());
  ASSERT_NE(source, nullptr);
  // The source gets a value on a playing controller, so that it is not empty when copied and so
  // that the controller has an entry to lose at the end.
  Ptr<PlaybackController> controller = mixtest::Playing(0);
  mixtest::Add(*source, controller, new mixtest::FixedValue<int32_t>(3));
  // Raw aligned storage, because CopyConstruct builds the copy in place. It is therefore ended
  // with Destroy, which leaves the memory alone, while the source from New goes through Delete.
  alignas(AnimationMixer<int32_t>) unsigned char block[sizeof(AnimationMixer<int32_t>)];
  d->CopyConstruct(block, source);
  auto* copy = reinterpret_cast<AnimationMixer<int32_t>*>(block);
  // The source holds one value at this point, so 0 shows that a copy does not take over the
  // entries.
  EXPECT_EQ(copy->GetValueCount(), 0);
  d->Destroy(copy);
  // The cast may change both variables through their addresses. For a mixer that is already the
  // concrete type, the object must stay the same and the description must be its own.
  void* object = source;
  MetaClassDescription* concrete = nullptr;
  d->CastToConcrete(&object, &concrete);
  EXPECT_EQ(concrete, d);
  EXPECT_EQ(object, source);
  d->Delete(source);
  // Deleting the mixer must also take its entry off the controller, which lives on; otherwise the
  // controller would keep an entry of a mixer that is gone.
  EXPECT_EQ(controller->mMixerEntries.GetCount(), 0);
}

}  // namespace
