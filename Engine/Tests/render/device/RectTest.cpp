// Rect's description: four int32 edges without a block of their own, in the
// order left, right, top, bottom, whatever order the record keeps them in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "handles/PropertySetTestSupport.h"
#include "meta/Meta.h"
#include "meta/MetaSerialize.h"
#include "render/device/Rect.h"
#include "support/RecordingMetaStream.h"
#include "types/EngineTypeRegistration.h"

namespace {

TEST(Rect, DescribedWithoutABlockAsLeftRightTopBottom) {
  // Registration runs first, so that the description fetched on the next line is filled in with
  // its name, flags and members.
  RegisterEngineTypes();
  MetaClassDescription* d = GetTypeDescription<Rect>();
  EXPECT_STREQ(d->GetTypeName().c_str(), "Rect");
  EXPECT_TRUE(d->HasFlags(eMetaClassFlag_NoBlock));
  Rect rect{1, 2, 3, 4};  // left 1, top 2, right 3, bottom 4
  RecordingMetaStream stream;
  ASSERT_EQ(Meta::SerializeObject(&rect, d, nullptr, &stream), eMetaOpResult_Succeeded);
  // The whole stream is compared, so extra bytes from a block would fail here. Each edge takes
  // four bytes, low byte first: 1, 3, 2, 4 is left, right, top, bottom, while the initializer
  // gives top second.
  EXPECT_EQ(stream.bytes, (std::vector<uint8_t>{1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}));
}

}  // namespace

namespace {

class RectKeyTest : public proptest::PropertySetFixture {};

TEST_F(RectKeyTest, AnOwnKeyAnswersForItselfAndOnlyMissingKeysAskLoadedParents) {
  Handle<PropertySet> hFirst, hSecond;
  PropertySet& first = MakeNamed("first.prop", &hFirst);
  PropertySet& second = MakeNamed("second.prop", &hSecond);
  PropertySet& child = MakeNamed("child.prop");
  const Handle<PropertySet> missing(ResourceAddress("missing.prop"));  // names nothing: never loads
  // The parent that never loads is added first, so every search through the parents has to pass
  // over it to reach first.prop.
  ASSERT_TRUE(child.AddParent(missing, false, false, false, false));
  ASSERT_TRUE(child.AddParent(hFirst, false, false, false, false));
  ASSERT_TRUE(child.AddParent(hSecond, false, false, false, false));
  // Both loaded parents hold "Window" with different values, so the result shows that the order of
  // adding decides.
  Put<Rect>(first, "Window", Rect{1, 2, 3, 4});
  Put<Rect>(second, "Window", Rect{5, 6, 7, 8});
  Put<Rect>(second, "Other", Rect{9, 9, 9, 9});
  // The child's int32 "Other" stands in front of second's Rect of nines. The search ends at the
  // child's own key, and the wrong type gives null.
  Put<int32_t>(child, "Other", 7);
  Put<Rect>(child, "Own", Rect{-1, -2, -3, -4});

  const Symbol window("Window"), other("Other"), own("Own");
  EXPECT_EQ(child.GetKeyValuePtr<Rect>(window, true), first.GetKeyValuePtr<Rect>(window, false))
      << "the first loaded parent, in place";
  EXPECT_EQ(*child.GetKeyValuePtr<Rect>(window, true), (Rect{1, 2, 3, 4}));
  // With false the parents are not asked, so a key that only they hold gives null.
  EXPECT_EQ(child.GetKeyValuePtr<Rect>(window, false), nullptr);
  EXPECT_EQ(child.GetKeyValuePtr<Rect>(other, true), nullptr) << "an own key of another type hides the parents";
  EXPECT_EQ(*child.GetKeyValuePtr<Rect>(own, false), (Rect{-1, -2, -3, -4}));
  EXPECT_EQ(child.GetKeyValuePtr<Rect>(Symbol("Nowhere"), true), nullptr);
}

}  // namespace
