#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/MainHeap.h"
#include "core/PerfCounter.h"
#include "types/PerfCounterTypeDescriptions.h"

TEST(PerfCounter, RootIsAloneOnTheActiveStackAfterStartUp) {
  const PerfCounter::ActiveStack& stack = PerfCounter::GetActiveStack();
  EXPECT_EQ(stack.GetCount(), 1);
  EXPECT_EQ(stack.GetCapacity(), 8);
  EXPECT_EQ(stack.Get(0), &PerfCounter::GetRoot());
  EXPECT_EQ(stack.Get(1), nullptr);
  EXPECT_EQ(stack.Get(-1), nullptr);
  EXPECT_STREQ(PerfCounter::GetRoot().GetName().c_str(), "top");
}

TEST(PerfCounter, ActiveStackGrowsByItsCapacityFromEight) {
  std::vector<PerfCounter*> fakes(40);
  for (size_t i = 0; i < fakes.size(); ++i) fakes[i] = reinterpret_cast<PerfCounter*>(0x1000 + 8 * i);
  const struct {
    int32_t pushes;
    int32_t capacity;
  } cases[] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}};
  for (const auto& c : cases) {
    PerfCounter::ActiveStack stack;
    for (int32_t i = 0; i < c.pushes; ++i) ASSERT_TRUE(stack.Push(fakes[i]));
    EXPECT_EQ(stack.GetCount(), c.pushes);
    EXPECT_EQ(stack.GetCapacity(), c.capacity) << c.pushes;
    for (int32_t i = 0; i < c.pushes; ++i) EXPECT_EQ(stack.Get(i), fakes[i]);
  }
}

TEST(PerfCounter, CountersJoinAndLeaveTheGlobalListInOrder) {
  auto names = [] {
    std::vector<std::string> out;
    for (PerfCounter* c = PerfCounter::GetFirst(); c != nullptr; c = c->GetNext())
      out.push_back(c->GetName().c_str());
    return out;
  };
  const std::vector<std::string> before = names();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(static_cast<int32_t>(before.size()), PerfCounter::GetCount());

  std::vector<std::string> expected = before;
  {
    PerfCounter rendering("Rendering");
    auto* loop = new PerfCounter("GameEngine::Loop");
    PerfCounter third("third");
    expected.insert(expected.end(), {"Rendering", "GameEngine::Loop", "third"});
    EXPECT_EQ(names(), expected);

    delete loop;  // from the middle
    expected.erase(expected.end() - 2);
    EXPECT_EQ(names(), expected);
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(static_cast<int32_t>(before.size()), PerfCounter::GetCount());
  EXPECT_EQ(PerfCounter::GetActiveStack().GetCount(), 1);  // named counters are not pushed
}

TEST(PerfCounter, ReportWalksTheTreeAndRestoresTheIndentation) {
  PerfCounter parent("parent");
  PerfCounter child("child");
  PerfCounter grandchild("grandchild");
  parent.GetChildren()[&child].mShare = 0.5f;
  child.GetChildren()[&grandchild].mShare = 0.25f;
  EXPECT_EQ(PerfCounter::GetReportIndent(), 0);
  parent.Print(1.0f);
  EXPECT_EQ(PerfCounter::GetReportIndent(), 0);
  PerfCounter::GetRoot().Print(0.0f);
  EXPECT_EQ(PerfCounter::GetReportIndent(), 0);
}

TEST(PerfCounter, ChildCallInfoIsStampedAtCreation) {
  PerfCounter::ChildCallInfo first;
  PerfCounter::ChildCallInfo second;
  EXPECT_EQ(first.mCount, 0);
  EXPECT_EQ(first.mShare, 0.0f);
  EXPECT_LE(first.mStamp, second.mStamp);

  void* made = PerfCounter::ChildCallInfo::MetaNew();
  ASSERT_NE(made, nullptr);
  auto* info = static_cast<PerfCounter::ChildCallInfo*>(made);
  EXPECT_GE(info->mStamp, second.mStamp);
  info->mCount = 3;
  info->mShare = 0.75f;
  alignas(PerfCounter::ChildCallInfo) unsigned char place[sizeof(PerfCounter::ChildCallInfo)];
  PerfCounter::ChildCallInfo::MetaCopyConstruct(place, info);
  auto* copy = reinterpret_cast<PerfCounter::ChildCallInfo*>(place);
  EXPECT_EQ(copy->mStamp, info->mStamp);
  EXPECT_EQ(copy->mCount, 3);
  EXPECT_EQ(copy->mShare, 0.75f);
  PerfCounter::ChildCallInfo::MetaDelete(made);

  // A child entry made without a value is stamped too.
  PerfCounter parent("parent");
  PerfCounter child("child");
  EXPECT_GE(parent.GetChildren()[&child].mStamp, second.mStamp);
}

TEST(PerfCounter, MetaDeleteUnlinksAndFreesToTheMainHeap) {
  const int32_t count = PerfCounter::GetCount();
  void* memory = MainHeap::Alloc(sizeof(PerfCounter), alignof(PerfCounter));
  ASSERT_NE(memory, nullptr);
  new (memory) PerfCounter("made by reflection");
  EXPECT_EQ(PerfCounter::GetCount(), count + 1);
  PerfCounter::MetaDelete(memory);
  EXPECT_EQ(PerfCounter::GetCount(), count);
}

// The counters' descriptions: no members; a counter is never made by the
// reflection system, while its child record is made stamped and copied whole.
TEST(PerfCounter, DescriptionsNameTheCounterItsChildRecordAndItsPointer) {
  MetaClassDescription* counter = GetTypeDescription<PerfCounter>();
  MetaClassDescription* child = GetTypeDescription<PerfCounter::ChildCallInfo>();
  MetaClassDescription* pointer = GetTypeDescription<PerfCounter*>();
  EXPECT_STREQ(counter->GetTypeName().c_str(), "PerfCounter");
  EXPECT_STREQ(child->GetTypeName().c_str(), "PerfCounter::ChildCallInfo");
  EXPECT_STREQ(pointer->GetTypeName().c_str(), "PerfCounter*");
  for (MetaClassDescription* d : {counter, child, pointer}) {
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(d->GetTypeName())), d);
    EXPECT_EQ(d->mpFirstMember, nullptr) << d->GetTypeName().c_str();
  }
  EXPECT_EQ(counter->New(), nullptr);
  EXPECT_EQ(pointer->New(), nullptr);

  void* record = child->New();
  ASSERT_NE(record, nullptr);
  auto* info = static_cast<PerfCounter::ChildCallInfo*>(record);
  EXPECT_EQ(info->mCount, 0);
  EXPECT_EQ(info->mShare, 0.0f);
  info->mCount = 3;
  info->mShare = 0.5f;
  alignas(PerfCounter::ChildCallInfo) unsigned char copy[sizeof(PerfCounter::ChildCallInfo)];
  child->CopyConstruct(copy, record);
  auto* copied = reinterpret_cast<PerfCounter::ChildCallInfo*>(copy);
  EXPECT_EQ(copied->mStamp, info->mStamp);
  EXPECT_EQ(copied->mCount, 3);
  EXPECT_EQ(copied->mShare, 0.5f);
  child->Delete(record);

  PerfCounter* named = static_cast<PerfCounter*>(MainHeap::Alloc(sizeof(PerfCounter), alignof(PerfCounter)));
  ASSERT_NE(named, nullptr);
  new (named) PerfCounter("described");
  const int32_t before = PerfCounter::GetCount();
  counter->Delete(named);
  EXPECT_EQ(PerfCounter::GetCount(), before - 1) << "deleted through its description, out of the list";
}
