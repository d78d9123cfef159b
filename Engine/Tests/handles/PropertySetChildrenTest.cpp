// A set's children: in the order they were added, whatever was taken out,
// also across the closing of holes.
#include <gtest/gtest.h>

#include <vector>

#include "handles/PropertySetChildren.h"

namespace {

std::vector<PropertySet*> Listed(const PropertySetChildren& children) {
  return std::vector<PropertySet*>(children.begin(), children.end());
}

PropertySet* Fake(uintptr_t n) { return reinterpret_cast<PropertySet*>(n * 16); }

TEST(PropertySetChildren, KeepTheirOrderThroughRemovalsFromAnyPlace) {
  PropertySetChildren children;
  EXPECT_TRUE(children.empty());
  EXPECT_FALSE(children.erase(Fake(1)));
  std::vector<PropertySet*> expected;
  for (uintptr_t i = 1; i <= 100; ++i) {
    children.push_back(Fake(i));
    expected.push_back(Fake(i));
  }
  // Oldest first (the front moves), then from the middle and the back, with
  // enough holes that they are closed on the way.
  for (uintptr_t i = 1; i <= 40; ++i) EXPECT_TRUE(children.erase(Fake(i)));
  for (uintptr_t i = 60; i <= 100; i += 3) EXPECT_TRUE(children.erase(Fake(i)));
  EXPECT_FALSE(children.erase(Fake(1))) << "taken out already";
  std::erase_if(expected, [](PropertySet* p) {
    uintptr_t i = reinterpret_cast<uintptr_t>(p) / 16;
    return i <= 40 || (i >= 60 && (i - 60) % 3 == 0);
  });
  EXPECT_EQ(Listed(children), expected);
  EXPECT_EQ(children.size(), expected.size());
  EXPECT_EQ(children.front(), Fake(41));

  children.push_back(Fake(500));  // after every hole, at the end
  expected.push_back(Fake(500));
  EXPECT_EQ(Listed(children), expected);
  for (PropertySet* p : expected) EXPECT_TRUE(children.erase(p));
  EXPECT_TRUE(children.empty());
  EXPECT_EQ(children.begin(), children.end());
  children.push_back(Fake(7));
  EXPECT_EQ(Listed(children), std::vector<PropertySet*>{Fake(7)});
}

TEST(PropertySetChildren, AWalkKeepsSlotsInPlaceUntilItEnds) {
  PropertySetChildren children;
  for (uintptr_t i = 1; i <= 60; ++i) children.push_back(Fake(i));
  {
    PropertySetChildren::Walk outer(children);
    const size_t end = outer.End();
    {
      PropertySetChildren::Walk inner(children);
      // Enough removals that the holes would be closed without a walk.
      for (uintptr_t i = 1; i <= 50; ++i) EXPECT_TRUE(children.erase(Fake(i)));
      children.push_back(Fake(99));
    }
    // The outer walk is still open: every remaining child is at its slot.
    EXPECT_EQ(outer.End(), end);
    std::vector<PropertySet*> seen;
    for (size_t i = outer.Begin(); i < outer.End(); ++i) {
      if (PropertySet* c = outer.At(i)) seen.push_back(c);
    }
    std::vector<PropertySet*> expected;
    for (uintptr_t i = 51; i <= 60; ++i) expected.push_back(Fake(i));
    EXPECT_EQ(seen, expected) << "the child added during the walk is past its end";
  }
  std::vector<PropertySet*> expected;
  for (uintptr_t i = 51; i <= 60; ++i) expected.push_back(Fake(i));
  expected.push_back(Fake(99));
  EXPECT_EQ(Listed(children), expected);
  EXPECT_EQ(children.size(), expected.size());
  // Closed after the walk, so later removals behave as before.
  for (PropertySet* p : expected) EXPECT_TRUE(children.erase(p));
  EXPECT_TRUE(children.empty());
}

}  // namespace
