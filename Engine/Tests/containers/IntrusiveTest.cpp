// The intrusive containers: LinkedList with ListNode, the Periodic list, and
// IntrusiveSet with self-unlinking hooks. None of them allocates or frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "containers/IntrusiveSet.h"
#include "containers/LinkedList.h"
#include "containers/Periodic.h"

namespace {

// An element of two list families at once, as an agent is.
struct Item : ListNode<Item, 0>, ListNode<Item, 1> {
  explicit Item(char n) : name(n) {}
  char name;
};

template <int N>
std::string Forward(const LinkedList<Item, N>& list) {
  std::string out;
  for (Item* i = list.GetHead(); i != nullptr; i = LinkedList<Item, N>::Next(i)) out += i->name;
  return out;
}

template <int N>
std::string Backward(const LinkedList<Item, N>& list) {
  std::string out;
  for (Item* i = list.GetTail(); i != nullptr; i = LinkedList<Item, N>::Prev(i)) out.insert(out.begin(), i->name);
  return out;
}

}  // namespace

TEST(LinkedListTest, InsertBeforeAndRemove) {
  Item a('A'), b('B'), c('C'), x('X'), y('Y');
  LinkedList<Item, 0> list;
  EXPECT_EQ(list.InsertBefore(nullptr, &x), &x);  // empty list: head and tail
  EXPECT_EQ(list.GetHead(), &x);
  EXPECT_EQ(list.GetTail(), &x);
  EXPECT_TRUE(list.Remove(&x));  // the only element
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  EXPECT_EQ((x.ListNode<Item, 0>::mpNext), nullptr);

  list.InsertBefore(nullptr, &a);
  list.InsertBefore(nullptr, &b);
  list.InsertBefore(&a, &x);  // before the head
  list.InsertBefore(&b, &c);  // in the middle
  list.InsertBefore(nullptr, &y);  // append
  EXPECT_EQ(Forward(list), "XACBY");
  EXPECT_EQ(Backward(list), "XACBY");
  EXPECT_EQ(list.GetCount(), 5);

  struct Step {
    Item* remove;
    bool removed;
    const char* after;
  };
  Item stray('S');
  const Step steps[] = {
      {&x, true, "ACBY"},  // the head: A becomes head with no previous
      {&y, true, "ACB"},   // the tail: B becomes tail with no next
      {&c, true, "AB"},    // the middle
      {&stray, false, "AB"},  // linked nowhere: false, no change
      {&c, false, "AB"},   // already removed
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.remove->name);
    EXPECT_EQ(list.Remove(step.remove), step.removed);
    EXPECT_EQ(Forward(list), step.after);
    EXPECT_EQ(Backward(list), step.after);
    EXPECT_EQ(list.GetCount(), static_cast<int32_t>(std::string(step.after).size()));
  }
  EXPECT_EQ((LinkedList<Item, 0>::Prev(list.GetHead())), nullptr);
  EXPECT_EQ((LinkedList<Item, 0>::Next(list.GetTail())), nullptr);
}

TEST(LinkedListTest, OneObjectInTwoLists) {
  Item a('A'), b('B');
  LinkedList<Item, 0> first;
  LinkedList<Item, 1> second;
  first.InsertBefore(nullptr, &a);
  first.InsertBefore(nullptr, &b);
  second.InsertBefore(nullptr, &b);
  second.InsertBefore(nullptr, &a);
  EXPECT_EQ(Forward(first), "AB");
  EXPECT_EQ(Forward(second), "BA");
  EXPECT_TRUE(first.Remove(&a));
  EXPECT_EQ(Forward(second), "BA");

  Item copy(b);  // a copy starts unlinked
  EXPECT_EQ((copy.ListNode<Item, 1>::mpPrev), nullptr);
  EXPECT_FALSE(second.Remove(&copy));
}

namespace {

struct Ticker : Periodic {
  explicit Ticker(std::vector<Ticker*>* log) : log(log) {}
  void Update() override { log->push_back(this); }
  std::vector<Ticker*>* log;
};

// Deletes itself during its own update.
struct OneShot : Periodic {
  explicit OneShot(int* updates) : updates(updates) {}
  void Update() override {
    ++*updates;
    delete this;
  }
  int* updates;
};

}  // namespace

TEST(PeriodicTest, NewestFirstAndUnlinkedOnDestruction) {
  const int32_t before = Periodic::GetList().GetCount();
  std::vector<Ticker*> log;
  int oneShotUpdates = 0;
  {
    Ticker first(&log);
    new OneShot(&oneShotUpdates);
    Ticker last(&log);
    EXPECT_EQ(Periodic::GetList().GetHead(), &last);
    EXPECT_EQ(Periodic::GetList().GetCount(), before + 3);
    Periodic::UpdateAll();
    EXPECT_EQ(oneShotUpdates, 1);
    EXPECT_EQ(Periodic::GetList().GetCount(), before + 2);
    Periodic::UpdateAll();
    EXPECT_EQ(oneShotUpdates, 1);
    EXPECT_EQ(log, (std::vector<Ticker*>{&last, &first, &last, &first}));
  }
  EXPECT_EQ(Periodic::GetList().GetCount(), before);
}

namespace {

// Notes its name when updated; the one named `killer` deletes the objects
// named in `victims` (and itself when it is one of them) from its update,
// as a callback that removes every scene deletes other periodic objects.
struct Named : Periodic {
  Named(char n, std::string* log, std::vector<Named*>* all) : name(n), log(log), all(all) {}
  void Update() override {
    *log += name;
    if (victims.empty()) return;
    const std::string doomed = victims;
    victims.clear();
    for (Named*& other : *all) {
      if (other && doomed.find(other->name) != std::string::npos) {
        Named* gone = other;
        other = nullptr;
        delete gone;  // may be this very object
      }
    }
  }
  char name;
  std::string victims;
  std::string* log;
  std::vector<Named*>* all;
};

}  // namespace

TEST(PeriodicTest, AnUpdateMayDestroyAnyObjectOfTheWalk) {
  // The list runs e..a (newest first); c's update deletes the victims.
  const struct {
    const char* mpVictims;
    const char* mpFirstWalk;
  } cases[] = {
      {"b", "edca"},     // the object the walk visits next
      {"ba", "edc"},     // every later object
      {"edcba", "edc"},  // every object, itself included
      {"ec", "edcba"},   // an earlier one and itself: the later ones still run
  };
  for (const auto& c : cases) {
    const int32_t before = Periodic::GetList().GetCount();
    std::string log;
    std::vector<Named*> all;
    for (char n : std::string("abcde")) all.push_back(new Named(n, &log, &all));
    all[2]->victims = c.mpVictims;
    Periodic::UpdateAll();
    EXPECT_EQ(log, c.mpFirstWalk) << c.mpVictims;
    log.clear();
    Periodic::UpdateAll();  // the survivors, once each
    std::string survivors;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (*it) survivors += (*it)->name;
    EXPECT_EQ(log, survivors) << c.mpVictims;
    for (Named* n : all) delete n;
    EXPECT_EQ(Periodic::GetList().GetCount(), before);
  }
}

namespace {

struct TagTestSet {};

struct Keyed : IntrusiveSetHook<TagTestSet> {
  explicit Keyed(uint64_t k) : key(k) {}
  const uint64_t& GetIntrusiveSetKey() const { return key; }
  uint64_t key;
};

using KeyedSet = IntrusiveSet<uint64_t, Keyed, TagTestSet>;

std::vector<uint64_t> Keys(const KeyedSet& set) {
  std::vector<uint64_t> keys;
  for (const Keyed& k : set) keys.push_back(k.key);
  return keys;
}

}  // namespace

TEST(IntrusiveSetTest, OrderedByKeyAndUnlinkedByDestruction) {
  static_assert(sizeof(IntrusiveSetHook<TagTestSet>) == 3 * sizeof(void*));
  KeyedSet set;
  Keyed a(30), b(0xFFFFFFFFFFFFFFF0ull), c(10), duplicate(10);
  EXPECT_TRUE(set.insert(a).second);
  EXPECT_TRUE(set.insert(b).second);
  EXPECT_TRUE(set.insert(c).second);
  EXPECT_FALSE(set.insert(duplicate).second);  // keys are unique
  EXPECT_FALSE(duplicate.is_linked());
  EXPECT_EQ(Keys(set), (std::vector<uint64_t>{10, 30, 0xFFFFFFFFFFFFFFF0ull}));  // unsigned order
  EXPECT_EQ(&*set.find(30), &a);
  EXPECT_EQ(set.find(31), set.end());
  {
    Keyed temporary(20);
    set.insert(temporary);
    EXPECT_EQ(Keys(set), (std::vector<uint64_t>{10, 20, 30, 0xFFFFFFFFFFFFFFF0ull}));
  }  // its hook unlinks it
  EXPECT_EQ(Keys(set), (std::vector<uint64_t>{10, 30, 0xFFFFFFFFFFFFFFF0ull}));

  set.Clear();  // every former element unlinked and still alive
  EXPECT_TRUE(set.empty());
  for (Keyed* k : {&a, &b, &c}) EXPECT_FALSE(k->is_linked());
  EXPECT_TRUE(set.insert(a).second);  // and free to join again
}

// Many elements destroyed in an order unrelated to the keys leave a valid,
// ordered tree behind every time (the self-unlinking rebalances).
TEST(IntrusiveSetTest, DestructionKeepsTheTreeOrdered) {
  KeyedSet set;
  std::vector<Keyed*> items;
  for (uint64_t i = 0; i < 200; ++i) items.push_back(new Keyed((i * 7919) % 1000));
  for (Keyed* k : items) set.insert(*k);
  for (size_t i = 0; i < items.size(); i += 3) {
    delete items[i];
    items[i] = nullptr;
  }
  std::vector<uint64_t> expected;
  for (Keyed* k : items)
    if (k != nullptr) expected.push_back(k->key);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Keys(set), expected);
  for (Keyed* k : items) delete k;
  EXPECT_TRUE(set.empty());
}
