/*
 * Checks the counter that hands out unique ids and the owners that draw from it. Asking with false
 * only peeks at the next id, while asking with true takes it and moves the counter on, so the
 * order of calls within a test decides which numbers are expected.
 */
#include <gtest/gtest.h>

#include "core/UID.h"

TEST(UIDGenerator, IssuesAscendingIdsAndPeeksWithoutAdvancing) {
  UID::Generator generator;
  EXPECT_EQ(generator.GetNextUniqueID(false), 1);
  EXPECT_EQ(generator.GetNextUniqueID(false), 1);
  EXPECT_EQ(generator.GetNextUniqueID(true), 1);
  EXPECT_EQ(generator.GetNextUniqueID(true), 2);
  EXPECT_EQ(generator.GetNextUniqueID(true), 3);
  EXPECT_EQ(generator.miNextUniqueID, 4);
  generator.Reset();
  EXPECT_EQ(generator.GetNextUniqueID(true), 1);
}

TEST(UIDGenerator, WrapsToOneAndNeverIssuesTheLargestValue) {
  // Counters as they may come back from a stream: the largest value restarts
  // the collection at 1, and so does a counter that is not positive.
  const struct {
    int32_t counter;
    int32_t expected[3];
  } cases[] = {
      {0x7FFFFFFE, {0x7FFFFFFE, 1, 2}},
      {0x7FFFFFFF, {1, 2, 3}},
      {0x7FFFFFFD, {0x7FFFFFFD, 0x7FFFFFFE, 1}},
      {0, {1, 2, 3}},
      {-1, {1, 2, 3}},
      {INT32_MIN, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    UID::Generator generator;
    generator.miNextUniqueID = c.counter;
    for (int32_t expected : c.expected) EXPECT_EQ(generator.GetNextUniqueID(true), expected) << c.counter;
  }
}

TEST(UIDOwner, HoldsNoIdOrTakesTheGeneratorsNext) {
  UID::Owner none;
  EXPECT_EQ(none.miUniqueID, -1);

  UID::Generator generator;
  // Starting one below the largest int32 puts the wrap between the two owners: first takes
  // 0x7FFFFFFE, second takes 1, and the counter is left at 2.
  generator.miNextUniqueID = 0x7FFFFFFE;
  UID::Owner first(generator);
  UID::Owner second(generator);
  EXPECT_EQ(first.miUniqueID, 0x7FFFFFFE);
  EXPECT_EQ(second.miUniqueID, 1);
  EXPECT_EQ(generator.miNextUniqueID, 2);

  UID::Owner copy(second);
  EXPECT_EQ(copy.miUniqueID, 1);
  EXPECT_EQ(copy.GetMetaObject(), &copy);
}
