// The IK resource descriptions: the "ik" resource, the attach object and
// their never-stored base; the stored form of an "ik" resource; lengths and
// the cast of a base pointer to its concrete type.
#include <gtest/gtest.h>

#include "animation/playback/Animation.h"
#include "chore/InverseKinematics.h"
#include "chore/InverseKinematicsAttach.h"
#include "handles/HandleTestSupport.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace typetest;

// SetUp overrides the handle fixture's version, so it has to call that one explicitly. The handle
// setup runs first, then the engine types are registered.
class IKTypesTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }
};

TEST_F(IKTypesTest, IKTypesAreDescribedAsRegistered) {
  // The attach type differs from the "ik" resource in three ways: it has no extension, no target
  // handle member, and no 74 in its last list.
  const DescriptionRow types[] = {
      {GetTypeDescription<InverseKinematics>(), "InverseKinematics", "ik", 0,
       {{"Baseclass_InverseKinematicsBase", 0x10, "InverseKinematicsBase"}, {"mhTargetAnimation", 0, "HandleLock<Animation>"}},
       {74, 11, 3}},
      {GetTypeDescription<InverseKinematicsAttach>(), "InverseKinematicsAttach", nullptr, 0,
       {{"Baseclass_InverseKinematicsBase", 0x10, "InverseKinematicsBase"}}, {11, 3}},
      {GetTypeDescription<InverseKinematicsBase>(), "InverseKinematicsBase", nullptr, 0x1, {}, {}},
  };
  for (const DescriptionRow& type : types) ExpectDescriptionRow(type);
  EXPECT_EQ(GetTypeDescription<InverseKinematicsBase>()->New(), nullptr) << "the base is never made alone";
}

TEST_F(IKTypesTest, AnIKResourceIsStoredAsItsTargetHandleAlone) {
  InverseKinematics ik;
  ik.mhTargetAnimation = HandleBase::CreateForAddress(ResourceAddress(Symbol("reach.anm")), GetTypeDescription<Animation>());
  // The 7 is set so that a stored chain length would show up: back must still hold 1, the value a
  // new object starts with.
  ik.mChainLength = 7;  // not stored
  InverseKinematics back;
  ExpectRoundTrip({V(ik)}, {V(back)});
  EXPECT_EQ(back.mhTargetAnimation.GetObjectName(), Symbol("reach.anm"));
  EXPECT_EQ(back.mChainLength, 1);
  // The base member is skipped: the handle is the one member written.
  const MetaSerializeAccel* written = BuildSerializeAccel(GetTypeDescription<InverseKinematics>());
  ASSERT_NE(written, nullptr);
  ASSERT_NE(written[0].mpMember, nullptr);
  EXPECT_STREQ(written[0].mpMember->mpName, "mhTargetAnimation");
  // An entry with a null mpMember ends the list, so a null second entry means that exactly one
  // member is written.
  EXPECT_EQ(written[1].mpMember, nullptr);
}

TEST_F(IKTypesTest, LengthsAndTheCastFromTheBase) {
  auto* target = new Animation();
  target->mLength = 3.25f;
  InverseKinematics ik;
  // Starting at 0 shows that the operation itself supplies the 1.0 when there is no target. With
  // lift.anm set, the answer becomes that animation's mLength, 3.25.
  float length = 0.0f;
  EXPECT_EQ(RunOp(ik, eMetaOp_GetLength, &length), 1);
  EXPECT_EQ(length, 1.0f) << "no target";
  ik.mhTargetAnimation = Cache().AddObject(ResourceAddress(Symbol("lift.anm")), target, GetTypeDescription<Animation>());
  EXPECT_EQ(RunOp(ik, eMetaOp_GetLength, &length), 1);
  EXPECT_EQ(length, 3.25f);

  InverseKinematicsAttach attach;
  for (InverseKinematicsBase* base : {static_cast<InverseKinematicsBase*>(&ik), static_cast<InverseKinematicsBase*>(&attach)}) {
    void* object = base;
    MetaClassDescription* type = GetTypeDescription<InverseKinematicsBase>();
    // Both arguments are passed by address because the cast may replace the pointer and the
    // description together. It starts from the base's description and must end with the one the
    // object reports for itself.
    type->CastToConcrete(&object, &type);
    EXPECT_EQ(type, base->GetTypeDescription());
    // The address stays the same because the base part lies at the start of both concrete types.
    EXPECT_EQ(object, static_cast<void*>(base));
  }
}

}  // namespace
