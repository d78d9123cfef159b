#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handles/Ptr.h"

namespace {

// A counted type whose hook records every call, so the order of +1 and -1
// can be checked.
struct Counted {
  int mCount = 0;
  int mId = 0;
  std::vector<std::string>* mpLog = nullptr;
};

void PtrRefCountHook(Counted* object, int delta) {
  object->mCount += delta;
  if (object->mpLog) object->mpLog->push_back((delta > 0 ? "+" : "-") + std::to_string(object->mId));
}

struct DerivedCounted : Counted {};

}  // namespace

TEST(Ptr, AssignmentRaisesTheNewTargetBeforeLoweringTheOld) {
  std::vector<std::string> log;
  Counted a{0, 1, &log};
  Counted b{0, 2, &log};
  {
    Ptr<Counted> p(&a);
    Ptr<Counted> q = p;
    EXPECT_EQ(a.mCount, 2);
    p = &b;
    p = p;  // self-assignment: +2 then -2, the object never reaches 0 in between
    q = nullptr;
    Ptr<Counted> r(static_cast<Ptr<Counted>&&>(p));  // a move calls no hook
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(r.get(), &b);
  }
  const std::vector<std::string> expected = {"+1", "+1", "+2", "-1", "+2", "-2", "-1", "-2"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(a.mCount, 0);
  EXPECT_EQ(b.mCount, 0);
}

TEST(Ptr, DerivedPointersUseTheBaseHook) {
  DerivedCounted d;
  {
    Ptr<DerivedCounted> derived(&d);
    Ptr<Counted> base = derived;
    EXPECT_EQ(d.mCount, 2);
    EXPECT_TRUE(base == &d);
  }
  EXPECT_EQ(d.mCount, 0);
}
