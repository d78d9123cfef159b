// Vector3 as text and as packed bits in a box: the text forms, equivalence,
// and the three packings with values inside, outside and not a number.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Vector.h"
#include "core/Vector3Packing.h"

namespace {

TEST(Vector3Operations, TextFormsAndEquivalence) {
  EXPECT_EQ(std::string(Vector3(1, 2.5f, -3).ToString().c_str()), "1.000000,2.500000,-3.000000");
  struct Case {
    const char* mText;
    Vector3 mExpected;
  };
  for (const Case& c : {Case{"1.000000,2.500000,-3.000000", {1, 2.5f, -3}}, Case{"1,2", {1, 2, 2}},
                        Case{"2.5", {2.5f, 2.5f, 2.5f}}}) {
    Vector3 v(9, 9, 9);
    v.FromString(c.mText);
    EXPECT_EQ(v, c.mExpected) << c.mText;
  }
  EXPECT_TRUE(Vector3(0, 0, 0).IsEquivalent(Vector3(5e-5f, 0, 0)));
  EXPECT_FALSE(Vector3(0, 0, 0).IsEquivalent(Vector3(2e-4f, 0, 0)));
}

TEST(Vector3Operations, PackingInABox) {
  const BoundingBox box(Vector3(-1, 0, 10), Vector3(1, 4, 20));
  const Vector3 inside(0.5f, 1, 12);
  const Vector3 back32 = Vector3Packing::Unpack32(Vector3Packing::Pack32(inside, box), box);
  EXPECT_NEAR(back32.x, 0.5f, 2.0f / 1023);
  EXPECT_NEAR(back32.y, 1.0f, 4.0f / 2047);
  EXPECT_NEAR(back32.z, 12.0f, 10.0f / 2047);
  const Vector3 back16 = Vector3Packing::Unpack16(Vector3Packing::Pack16(inside, box), box);
  EXPECT_NEAR(back16.y, 1.0f, 4.0f / 63);
  // The fields sit where they belong: the box's maximum fills every field.
  EXPECT_EQ(Vector3Packing::Pack32(box.mMax, box), 0xffffffffu);
  EXPECT_EQ(Vector3Packing::Pack24(box.mMax, box), 0xffffffu);
  EXPECT_EQ(Vector3Packing::Pack16(box.mMax, box), 0xffffu);
  // Outside the box clamps to its faces; NaN packs as the minimum; a flat axis as 0.
  EXPECT_EQ(Vector3Packing::Pack24(Vector3(5, -3, 100), box), 0xff00ffu);
  EXPECT_EQ(Vector3Packing::Pack24(Vector3(NAN, NAN, NAN), box), 0u);
  EXPECT_EQ(Vector3Packing::Pack16(Vector3(3, 3, 3), BoundingBox(Vector3(3, 3, 3), Vector3(3, 3, 3))), 0u);
}

}  // namespace
