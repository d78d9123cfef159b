// Converting other handles into animation handles: a handle of another
// resource type never makes a Handle<Animation> refer to a record of that
// type; the conversion fails and leaves the empty handle.
#include <gtest/gtest.h>

#include "AnimationTestSupport.h"
#include "animation/playback/Animation.h"
#include "chore/Chore.h"
#include "meta/Meta.h"

namespace {

class AnimationHandleTest : public animtest::HandleWorld {
 protected:
  template <class From>
  static int32_t Convert(Handle<Animation>& target, const From& source) {
    ConvertFromInfo info;
    info.mpFromObject = &source;
    info.mpFromObjDescription = GetTypeDescription<From>();
    return Meta::PerformOperation(&target, GetTypeDescription<Handle<Animation>>(), nullptr, eMetaOp_ConvertFrom,
                                  &info);
  }
};

TEST_F(AnimationHandleTest, AChoreHandleDoesNotBecomeAnAnimationHandleOfItsName) {
  const Handle<Chore> chore = Named<Chore>("walk.anm");
  ASSERT_NE(chore.GetHandleObjectInfo(), nullptr);
  Handle<Animation> target;
  EXPECT_EQ(Convert(target, chore), eMetaOpResult_Failed);
  EXPECT_EQ(target.GetObjectName(), Symbol()) << "left empty, not bound to the chore's record";
  EXPECT_EQ(target.GetHandleObjectPointer(), nullptr);

  // The same name from an animation handle or a text converts.
  const Handle<Animation> other = Named<Animation>("run.anm");
  EXPECT_EQ(Convert(target, other), eMetaOpResult_Succeeded);
  EXPECT_EQ(target.GetObjectName(), Symbol("run.anm"));
  EXPECT_EQ(Convert(target, String("jump.anm")), eMetaOpResult_Succeeded);
  EXPECT_EQ(target.GetObjectName(), Symbol("jump.anm"));
}

}  // namespace
