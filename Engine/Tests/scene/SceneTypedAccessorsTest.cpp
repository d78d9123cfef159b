// The typed property-set accessors of the scene code: reads that answer only
// for their own type, the parent search, the "always" switch of the
// quaternion store, and switches read in place.
#include <gtest/gtest.h>

#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "handles/PropertySetTestSupport.h"
#include "scene/SceneTypedAccessors.h"

namespace {

// Links a child property set to one parent and drives the typed read, write and in-place pointer
// calls through the child. Each test puts values straight into one of the two sets and then asks
// the child, with the parent search on or off, so the answer tells which set it came from. The
// parent has to exist before the link, since AddParent takes its handle.
class SceneTypedAccessorsTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    mpParent = &MakeNamed("parent.prop", &mhParent);
    mpChild = &MakeNamed("child.prop");
    ASSERT_TRUE(mpChild->AddParent(mhParent, false, false, false, false));
  }
  Handle<PropertySet> mhParent;
  PropertySet* mpParent = nullptr;
  PropertySet* mpChild = nullptr;
};

TEST_F(SceneTypedAccessorsTest, QuaternionAndSymbolReadsAnswerOnlyForTheirOwnType) {
  Put<Quaternion>(*mpParent, "Turn", Quaternion(0, 1, 0, 0));
  Put<Vector3>(*mpParent, "Where", Vector3(1, 2, 3));
  Put<Symbol>(*mpChild, "Name", Symbol("door"));
  // Differs from the stored (0, 1, 0, 0) and from zero and identity, so a failed read that wrote
  // any of these would show.
  const Quaternion untouched(0.5f, 0.5f, 0.5f, 0.5f);
  struct Case {
    const char* mKey;
    int32_t mSearchParents;
    bool mFound;
  };
  const Case quaternions[] = {
      {"Turn", 1, true},    // a parent's key, with the parents
      {"Turn", 0, false},   // without them
      {"Where", 1, false},  // a Vector3 is no quaternion
      {"Name", 1, false},
      {"Missing", 1, false},
  };
  // The output starts afresh for each case. Otherwise the first case would leave (0, 1, 0, 0)
  // behind and the second, which finds nothing, would seem to have written it.
  for (const Case& c : quaternions) {
    Quaternion out = untouched;
    EXPECT_EQ(mpChild->GetKeyValue<Quaternion>(Symbol(c.mKey), &out, c.mSearchParents), c.mFound) << c.mKey;
    EXPECT_EQ(out, c.mFound ? Quaternion(0, 1, 0, 0) : untouched) << c.mKey << ": a failed read leaves the output";
  }
  Symbol name("untouched");
  // The key is found in the parent but holds a Quaternion, so the read fails on the type, not on a
  // missing name.
  EXPECT_FALSE(mpChild->GetKeyValue<Symbol>(Symbol("Turn"), &name, 1));
  EXPECT_EQ(name, Symbol("untouched"));
  EXPECT_TRUE(mpChild->GetKeyValue<Symbol>(Symbol("Name"), &name, 0));
  EXPECT_EQ(name, Symbol("door"));
}

TEST_F(SceneTypedAccessorsTest, AQuaternionStoredWithoutAlwaysNeverShadowsAKeyAParentDefines) {
  Put<Quaternion>(*mpParent, "Turn", Quaternion(0, 1, 0, 0));
  const Quaternion half(0, 0.5f, 0, 0.5f);
  // The store reports success although it writes nothing here, so the return value does not tell
  // whether the child got a key; ExistKey without the parents does.
  ASSERT_TRUE(mpChild->SetKeyValue<Quaternion>(Symbol("Turn"), &half, false));
  EXPECT_FALSE(mpChild->ExistKey(Symbol("Turn"), false)) << "the child gets no key of its own";
  EXPECT_EQ(Get<Quaternion>(*mpParent, "Turn"), Quaternion(0, 1, 0, 0)) << "and the parent keeps its value";

  ASSERT_TRUE(mpChild->SetKeyValue<Quaternion>(Symbol("Fresh"), &half, false));
  EXPECT_TRUE(mpChild->ExistKey(Symbol("Fresh"), false)) << "a key nobody defines is stored";
  ASSERT_TRUE(mpChild->SetKeyValue<Quaternion>(Symbol("Turn"), &half, true));
  EXPECT_EQ(Get<Quaternion>(*mpChild, "Turn"), half) << "always: the child's own key";
  EXPECT_EQ(Get<Quaternion>(*mpParent, "Turn"), Quaternion(0, 1, 0, 0));
}

TEST_F(SceneTypedAccessorsTest, SwitchesAreReadInPlaceAndAnOwnKeyAnswersForItself) {
  Put<bool>(*mpParent, "Inherited", true);
  Put<bool>(*mpParent, "Shadowed", true);
  Put<int32_t>(*mpChild, "Shadowed", 1);  // the child's own key, of another type
  Put<bool>(*mpChild, "Own", false);

  bool* own = mpChild->GetKeyValuePtr<bool>(Symbol("Own"), true);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(*own);
  *own = true;
  EXPECT_TRUE(Get<bool>(*mpChild, "Own")) << "the pointer is the stored value";

  bool* inherited = mpChild->GetKeyValuePtr<bool>(Symbol("Inherited"), true);
  // Compares addresses, not values: a copy of the parent's true would be equal in value but could
  // not be written through to the parent.
  EXPECT_EQ(inherited, mpParent->GetKeyValuePtr<bool>(Symbol("Inherited"), false)) << "the parent's own value";
  EXPECT_EQ(mpChild->GetKeyValuePtr<bool>(Symbol("Inherited"), false), nullptr);
  // The search ends at the first set that has the name. The child's int32_t key stops it, and the
  // parent's bool of the same name is never reached.
  EXPECT_EQ(mpChild->GetKeyValuePtr<bool>(Symbol("Shadowed"), true), nullptr)
      << "an own key of another type hides the parent's switch";
  EXPECT_EQ(mpChild->GetKeyValuePtr<bool>(Symbol("Missing"), true), nullptr);
}

}  // namespace
