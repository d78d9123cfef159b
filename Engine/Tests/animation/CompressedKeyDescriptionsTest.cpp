// Descriptions of the compressed-key family and the packed stream classes:
// registered under their names, one base member, object operations that
// make empty values, and the value and class descriptions they answer.
#include <gtest/gtest.h>

#include <string>

#include "AnimationTestSupport.h"
#include "animation/values/CompressedKeys.h"
#include "animation/values/CompressedPhonemeKeys.h"
#include "animation/values/CompressedQuaternionKeys2.h"
#include "animation/values/CompressedTransformKeys.h"
#include "animation/values/CompressedVector3Keys2.h"
#include "render/device/Font.h"
#include "support/TypeTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Looks up the compressed-key classes by name and checks the description, the empty object and the
// value type each one gives. The value type names here are wrapped into CompressedKeys names, the
// packed classes are added under their own names, and one loop puts them all through the same
// checks. Registration comes before the lookups, which find a class only by its full name. The
// second test asks default-built objects directly, without going through a lookup.
const char* const kValueTypes[] = {
    "AnimOrChore",       "bool",
    "Color",             "float",
    "Handle<D3DMesh>",   "Handle<Font>",
    "Handle<PhonemeTable>", "Handle<PropertySet>",
    "Handle<SoundData>", "Handle<SoundEventData>",
    "Handle<SoundEventSnapshotData>", "Handle<SoundAmbience::AmbienceDefinition>",
    "Handle<R7Texture>", "Handle<WalkBoxes>",
    "int",               "PhonemeKey",
    "Quaternion",        "ScriptEnum",
    "SoundEventName<0>", "SoundEventName<2>",
    "SoundEventName<1>", "String",
    "Symbol",            "Transform",
    "Vector3",           "Polar",
    "CompressedPathBlockingValue::CompressedPathInfoKey",
};

}  // namespace

TEST(CompressedKeyDescriptionsTest, EveryFamilyIsRegisteredWithItsBaseOnly) {
  RegisterAnimatedValueTypes();  // each value type's families, then the packed classes
  std::vector<std::string> names;
  // The spelling has to match the registered name, nested brackets included: Handle<Font> gives
  // CompressedKeys<Handle<Font>>.
  for (const char* value : kValueTypes) names.push_back(std::string("CompressedKeys<") + value + ">");
  for (const char* packed : {"CompressedVector3Keys2", "CompressedQuaternionKeys2", "CompressedTransformKeys",
                             "CompressedPhonemeKeys"}) {
    names.emplace_back(packed);
  }
  for (const std::string& name : names) {
    MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(name.c_str()));
    // Stops the test on a missing name, because the description is dereferenced below.
    ASSERT_NE(d, nullptr) << name;
    // The base class is the sole member expected, so key arrays such as mpValues are not reachable
    // as described members.
    typetest::ExpectDescriptionRow(
        {d, name.c_str(), nullptr, 0, {{"Baseclass_AnimationValueInterfaceBase", 0x10, "AnimationValueInterfaceBase"}}, {}});
    // New makes an empty value that names this description; the cast finds it again.
    void* object = d->New();
    ASSERT_NE(object, nullptr) << name;
    // Reading the untyped pointer directly as the base works only while the base part sits at the
    // very start of the object.
    auto* value = static_cast<AnimationValueInterfaceBase*>(object);
    EXPECT_EQ(value->GetTypeDescription(), d) << name;
    EXPECT_EQ(value->mFlags, 0u);
    // Clone gives null for these classes, so code that needs a copy has to use the copy
    // constructor or the description's copy operation.
    EXPECT_EQ(value->Clone(), nullptr);
    // The cast gets its own pointer because it may rewrite it, while object must stay as New
    // returned it for Delete. The null concrete makes a cast that sets nothing fail the check.
    void* cast = object;
    MetaClassDescription* concrete = nullptr;
    GetTypeDescription<AnimationValueInterfaceBase>()->CastToConcrete(&cast, &concrete);
    EXPECT_EQ(concrete, d) << name;
    d->Delete(object);
  }
  // Handle<Chore> has no compressed family.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("CompressedKeys<Handle<Chore>>")), nullptr);
}

TEST(CompressedKeyDescriptionsTest, ValueTypesAnswered) {
  // These temporaries hold no keys, so the answer has to come from the class and not from stored
  // values.
  EXPECT_EQ(CompressedKeys<Handle<Font>>().GetValueType(), GetTypeDescription<Handle<Font>>());
  EXPECT_EQ(CompressedKeys<SoundEventName<2>>().GetValueType(), GetTypeDescription<SoundEventName<2>>());
  EXPECT_EQ(CompressedVector3Keys2().GetValueType(), GetTypeDescription<Vector3>());
  EXPECT_EQ(CompressedQuaternionKeys2().GetValueType(), GetTypeDescription<Quaternion>());
  EXPECT_EQ(CompressedTransformKeys().GetValueType(), GetTypeDescription<Transform>());
  EXPECT_EQ(CompressedPhonemeKeys().GetValueType(), GetTypeDescription<PhonemeKey>());
  // With no arrays and ownership 0 there is nothing for the destructor to free; a copy that owns
  // its values, times and codes has 7 instead.
  const CompressedKeys<Color> empty;
  EXPECT_EQ(empty.mpValues, nullptr);
  EXPECT_EQ(empty.mKeyCount, 0);
  EXPECT_EQ(empty.mOwnership, 0);
}
