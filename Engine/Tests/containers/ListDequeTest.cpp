// List and Deque: what differs from the generic table: in-place replacement
// of a list element and the positions that iterators name.
#include <gtest/gtest.h>

#include "containers/Deque.h"
#include "containers/List.h"

namespace {

// Counts how elements are made and unmade.
struct Counted {
  static inline int constructions = 0, assignments = 0, destructions = 0;
  Counted() { ++constructions; }
  Counted(const Counted& other) : value(other.value) { ++constructions; }
  Counted& operator=(const Counted& other) {
    value = other.value;
    ++assignments;
    return *this;
  }
  ~Counted() { ++destructions; }
  int value = 0;
};

}  // namespace

// Replacing an element assigns into its node: no element is destroyed and no
// node is made, so a shortage of memory cannot lose the element.
TEST(ListTest, SetElementAssignsInPlace) {
  List<Counted> l;
  for (int i = 0; i < 3; ++i) l.emplace_back().value = i;
  Counted* node = static_cast<Counted*>(l.GetElement(1));
  Counted x;
  x.value = 7;
  Counted::constructions = Counted::assignments = Counted::destructions = 0;
  l.SetElement(1, nullptr, &x, nullptr);
  EXPECT_EQ(Counted::assignments, 1);
  EXPECT_EQ(Counted::destructions, 0);
  EXPECT_EQ(l.GetElement(1), node);
  EXPECT_EQ(node->value, 7);
  l.SetElement(1, nullptr, l.GetElement(0), nullptr);  // a value from the list itself
  EXPECT_EQ(node->value, 0);
  l.SetElement(2, nullptr, nullptr, nullptr);  // null: a default element
  EXPECT_EQ(static_cast<Counted*>(l.GetElement(2))->value, 0);
  EXPECT_EQ(l.GetNumElements(), 3);
}

TEST(ListTest, IteratorNamesCountFromTheFirstNode) {
  List<int32_t> l;
  for (int32_t i = 0; i < 4; ++i) l.push_front(i);
  ContainerInterface::Iterator it;
  l.CreateIterator(it);
  l.IteratorNext(it);
  l.IteratorNext(it);
  EXPECT_STREQ(l.IteratorGetElementName(it).c_str(), "2");
  EXPECT_EQ(*static_cast<int32_t*>(l.IteratorGetElement(it)), 1);
  EXPECT_STREQ(l.GetElementName(2).c_str(), "2");
  if (it.mDestroy != nullptr) it.mDestroy(it.mState);

  List<int32_t> copy(l);
  copy.RemoveElement(0);
  EXPECT_EQ(l.size(), 4u);
  EXPECT_EQ(copy.front(), 2);
}

TEST(DequeTest, EngineEndsAndInterfaceAppends) {
  Deque<String> d;
  d.push_front(String("front"));
  d.push_back(String("back"));
  String x("x");
  d.AddElement(0, nullptr, &x, nullptr);
  EXPECT_STREQ(d.back().c_str(), "x");
  d.RemoveElement(1);
  EXPECT_EQ(d.GetNumElements(), 2);
  EXPECT_STREQ(static_cast<String*>(d.GetElement(1))->c_str(), "x");
  Deque<String> copy(d);
  copy.pop_front();
  EXPECT_EQ(d.size(), 2u);
}
