// The preference that decides whether texts lose their director's comments:
// read from the game preferences and their parents, on when it is missing.
#include <gtest/gtest.h>

#include "handles/PropertySetTestSupport.h"
#include "text/language/DirectorsComments.h"

namespace {

using DirectorsCommentsTest = proptest::PropertySetFixture;

TEST_F(DirectorsCommentsTest, WithoutPreferencesTextsAreStripped) {
  EXPECT_STREQ(kStripDirectorsCommentsKey.c_str(), "Strip director's comments");
  EXPECT_TRUE(ShouldStripDirectorsComments());
}

TEST_F(DirectorsCommentsTest, TheKeyDecidesAndAMissingKeyMeansStrip) {
  PropertySet& preferences = MakeNamed("prefs.prop");
  EXPECT_TRUE(ShouldStripDirectorsComments()) << "no key";

  Handle<PropertySet> project;
  Put<bool>(MakeNamed("project.prop", &project), "Strip director's comments", false);
  ASSERT_TRUE(preferences.AddParent(project, false, true, false, false));
  EXPECT_FALSE(ShouldStripDirectorsComments()) << "from a parent";

  Put<bool>(preferences, "Strip director's comments", true);
  EXPECT_TRUE(ShouldStripDirectorsComments()) << "the own key comes first";
}

}  // namespace
