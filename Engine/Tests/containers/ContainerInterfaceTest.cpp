// Every ContainerInterface operation on every container kind, driven only
// through the interface: the same table of scenarios runs on DCArray, Set,
// List, Deque and Map, each filled with the values 10, 20, 30 (the Map under
// the keys 1, 2, 3).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/ContainerInterface.h"
#include "containers/DCArray.h"
#include "containers/Deque.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Set.h"

namespace {

using Values = std::vector<int32_t>;

// The numeric values double as column numbers: they index kKindNames and Scenario::expected, and
// kKindCount sizes both and bounds the loops over k. A new kind therefore goes before kKindCount
// and needs a name, a case in MakeEmpty and one more expected column in each scenario, in the same
// order.
enum Kind { kDCArray, kSet, kList, kDeque, kMap, kKindCount };
const char* const kKindNames[kKindCount] = {"DCArray", "Set", "List", "Deque", "Map"};

std::unique_ptr<ContainerInterface> MakeEmpty(Kind kind) {
  switch (kind) {
    case kDCArray: return std::make_unique<DCArray<int32_t>>();
    case kSet: return std::make_unique<Set<int32_t>>();
    case kList: return std::make_unique<List<int32_t>>();
    case kDeque: return std::make_unique<Deque<int32_t>>();
    // Anything without a case of its own ends up here, so a kind added to the enum alone would be
    // tested as a Map.
    default: return std::make_unique<Map<int32_t, int32_t>>();
  }
}

// 10, 20, 30 appended the way a script does it: AddElement(count, key, value).
std::unique_ptr<ContainerInterface> MakeFilled(Kind kind) {
  std::unique_ptr<ContainerInterface> c = MakeEmpty(kind);
  for (int32_t i = 1; i <= 3; ++i) {
    // A Map stores 10 under key 1, 20 under 2 and 30 under 3; the other kinds have no use for the
    // key. Keys start at 1, so a test that mixes up key and index gives a wrong answer.
    int32_t key = i, value = 10 * i;
    // Passing the current count as index makes this an append for the kinds that insert by
    // position: indexes 0, 1 and 2 in turn.
    c->AddElement(c->GetNumElements(), &key, &value, nullptr);
  }
  return c;
}

// The generic walk: count check, CreateIterator, read, IteratorNext, destroy.
// Also checks that the walk and the index operations agree.
Values Walk(ContainerInterface& c) {
  Values values;
  // The loop below reads an element before it first advances, so it needs at least one. An empty
  // container returns here before any iterator state exists that would have to be released.
  if (c.GetNumElements() <= 0) return values;
  ContainerInterface::Iterator it;
  c.CreateIterator(it);
  int32_t index = 0;
  // IteratorNext answers false on the step off the last element. With 10, 20, 30 it answers true,
  // true, false, so the body runs three times and index ends at 3.
  do {
    EXPECT_FALSE(c.IteratorAtEnd(it));
    void* element = c.IteratorGetElement(it);
    // Addresses are compared, not values: the walk must hand out the stored element itself, the
    // same one the index operation finds.
    EXPECT_EQ(element, c.GetElement(index));
    EXPECT_STREQ(c.IteratorGetElementName(it).c_str(), c.GetElementName(index).c_str());
    // For kinds without keys both sides are null, so this line holds for them too.
    EXPECT_EQ(c.IteratorGetKey(it), c.GetKey(index));
    values.push_back(*static_cast<int32_t*>(element));
    ++index;
  } while (c.IteratorNext(it));
  EXPECT_TRUE(c.IteratorAtEnd(it));
  // Catches a walk that stops early or visits an element twice even if the values look plausible.
  EXPECT_EQ(index, c.GetNumElements());
  // The iterator does not release its own state; whoever called CreateIterator does it through
  // this hook. The hook may be null, in which case nothing is called.
  if (it.mDestroy != nullptr) it.mDestroy(it.mState);
  return values;
}

// One change to a freshly filled container, with the contents it must leave for each kind. The
// expected values are in walk order: ascending for a Set, by key for a Map, by position for the
// rest.
struct Scenario {
  const char* name;
  std::function<void(ContainerInterface&)> apply;
  Values expected[kKindCount];  // by Kind
};

// Key and value are passed as addresses of the parameters, which live just for this call.
void AddAt(ContainerInterface& c, int32_t index, int32_t key, int32_t value) { c.AddElement(index, &key, &value, nullptr); }
// Same calling convention as AddAt. A Map picks the entry by key and ignores the index, while a
// DCArray or List does the reverse.
void SetAt(ContainerInterface& c, int32_t index, int32_t key, int32_t value) { c.SetElement(index, &key, &value, nullptr); }

// Serves as the check on MakeFilled and as the expected result wherever a kind ignores a change.
const Values kStart = {10, 20, 30};

}  // namespace

// The columns show how each kind reads an index. A DCArray inserts at 0 to count and ignores the
// rest, so Add(50) and Add(-1) change nothing. A List clamps: 50 appends, -1 prepends. A Deque
// appends whatever the index. A Set sorts by value and drops duplicates; a Map sorts by key.
// SetElement leaves Set and Deque alone, and on a Map adds a missing key. A null value stores 0.
// ClearElements empties just the DCArray, which is why generic clearing removes element 0 until
// the count is 0.
TEST(ContainerInterfaceTest, ChangesThroughTheInterfaceOnEveryKind) {
  //                                                       DCArray            Set                List               Deque              Map
  const Scenario scenarios[] = {
      {"nothing", [](ContainerInterface&) {}, {kStart, kStart, kStart, kStart, kStart}},
      {"Add(0) key 0", [](ContainerInterface& c) { AddAt(c, 0, 0, 5); },
       {{5, 10, 20, 30}, {5, 10, 20, 30}, {5, 10, 20, 30}, {10, 20, 30, 5}, {5, 10, 20, 30}}},
      {"Add(1) key 9", [](ContainerInterface& c) { AddAt(c, 1, 9, 15); },
       {{10, 15, 20, 30}, {10, 15, 20, 30}, {10, 15, 20, 30}, {10, 20, 30, 15}, {10, 20, 30, 15}}},
      {"Add(count) key 4", [](ContainerInterface& c) { AddAt(c, 3, 4, 40); },
       {{10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}}},
      {"Add(count + 47) key 4", [](ContainerInterface& c) { AddAt(c, 50, 4, 40); },
       {kStart, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20, 30, 40}}},
      {"Add(-1) key 0", [](ContainerInterface& c) { AddAt(c, -1, 0, 5); },
       {kStart, {5, 10, 20, 30}, {5, 10, 20, 30}, {10, 20, 30, 5}, {5, 10, 20, 30}}},
      {"Add(INT32_MIN) key 0", [](ContainerInterface& c) { AddAt(c, INT32_MIN, 0, 5); },
       {kStart, {5, 10, 20, 30}, {5, 10, 20, 30}, {10, 20, 30, 5}, {5, 10, 20, 30}}},
      {"Add(0) null value, key 0", [](ContainerInterface& c) { c.AddElement(0, nullptr, nullptr, nullptr); int32_t k = 0; c.AddElement(0, &k, nullptr, nullptr); },
       {{0, 0, 10, 20, 30}, {0, 10, 20, 30}, {0, 0, 10, 20, 30}, {10, 20, 30, 0, 0}, {0, 10, 20, 30}}},
      {"Add of a present element or key", [](ContainerInterface& c) { AddAt(c, 0, 2, 20); },
       {{20, 10, 20, 30}, kStart, {20, 10, 20, 30}, {10, 20, 30, 20}, kStart}},
      {"Set(1) key 2", [](ContainerInterface& c) { SetAt(c, 1, 2, 99); },
       {{10, 99, 30}, kStart, {10, 99, 30}, kStart, {10, 99, 30}}},
      {"Set(1) new key 7", [](ContainerInterface& c) { SetAt(c, 1, 7, 99); },
       {{10, 99, 30}, kStart, {10, 99, 30}, kStart, {10, 20, 30, 99}}},
      {"Set(1) null value, key 2", [](ContainerInterface& c) { int32_t k = 2; c.SetElement(1, &k, nullptr, nullptr); },
       {{10, 0, 30}, kStart, {10, 0, 30}, kStart, {10, 0, 30}}},
      {"Set(count) key 3", [](ContainerInterface& c) { SetAt(c, 3, 3, 99); },
       {kStart, kStart, kStart, kStart, {10, 20, 99}}},
      {"Set(-1) key 1", [](ContainerInterface& c) { SetAt(c, -1, 1, 99); },
       {kStart, kStart, kStart, kStart, {99, 20, 30}}},
      {"Set(INT32_MIN) null key", [](ContainerInterface& c) { int32_t v = 99; c.SetElement(INT32_MIN, nullptr, &v, nullptr); },
       {kStart, kStart, kStart, kStart, kStart}},
      {"Remove(0)", [](ContainerInterface& c) { c.RemoveElement(0); },
       {{20, 30}, {20, 30}, {20, 30}, {20, 30}, {20, 30}}},
      {"Remove(1)", [](ContainerInterface& c) { c.RemoveElement(1); },
       {{10, 30}, {10, 30}, {10, 30}, {10, 30}, {10, 30}}},
      {"Remove(2)", [](ContainerInterface& c) { c.RemoveElement(2); },
       {{10, 20}, {10, 20}, {10, 20}, {10, 20}, {10, 20}}},
      {"Remove(count), Remove(-1), Remove(INT32_MAX)", [](ContainerInterface& c) { c.RemoveElement(3); c.RemoveElement(-1); c.RemoveElement(INT32_MAX); },
       {kStart, kStart, kStart, kStart, kStart}},
      {"ClearElements", [](ContainerInterface& c) { c.ClearElements(); },
       {{}, kStart, kStart, kStart, kStart}},
      {"ContainerClear: Remove(0) while not empty", [](ContainerInterface& c) { while (c.GetNumElements() != 0) c.RemoveElement(0); },
       {{}, {}, {}, {}, {}}},
      {"Write through GetElement(1)", [](ContainerInterface& c) { *static_cast<int32_t*>(c.GetElement(1)) = 21; },
       {{10, 21, 30}, {10, 21, 30}, {10, 21, 30}, {10, 21, 30}, {10, 21, 30}}},
  };
  for (const Scenario& scenario : scenarios) {
    for (int k = 0; k < kKindCount; ++k) {
      // The same assertions run for each pair of scenario and kind, so a failure can be told apart
      // only by this trace.
      SCOPED_TRACE(std::string(kKindNames[k]) + ": " + scenario.name);
      // A new container for each pair keeps one scenario's change from reaching the next.
      std::unique_ptr<ContainerInterface> c = MakeFilled(static_cast<Kind>(k));
      // ASSERT, since the expected columns mean nothing from another start. A failure here ends
      // the whole test, not just this pair.
      ASSERT_EQ(Walk(*c), kStart);
      scenario.apply(*c);
      // Walk repeats its own checks on the changed container, so index operations and iterator
      // must still agree after the change.
      EXPECT_EQ(Walk(*c), scenario.expected[k]);
      // Not redundant for empty results: Walk returns no values for a count of -1 as well as 0,
      // and this comparison tells them apart.
      EXPECT_EQ(c->GetNumElements(), static_cast<int32_t>(scenario.expected[k].size()));
    }
  }
}

// Index-named kinds print the index without a range check, so -1 gives "-1" and 7 gives "7" with
// three elements held. A Map prints the key found there: index 2 holds key 3 and gives "3", -1
// falls back to the first key and gives "1", and 3 or 7 gives an empty name.
TEST(ContainerInterfaceTest, ReadsAndNamesOnEveryKind) {
  struct Row {
    Kind kind;
    bool keyed;
    const char* names[5];  // GetElementName of -1, 0, 2, 3, 7
    bool negativeReadsFirst;  // GetElement(-1) and GetKey(-1) answer element 0
  };
  const Row rows[] = {
      {kDCArray, false, {"-1", "0", "2", "3", "7"}, false},
      {kSet, false, {"-1", "0", "2", "3", "7"}, true},
      {kList, false, {"-1", "0", "2", "3", "7"}, true},
      {kDeque, false, {"-1", "0", "2", "3", "7"}, true},
      {kMap, true, {"1", "1", "3", "", ""}, true},
  };
  // Must stay in step with Row::names, entry by entry. With three elements, 3 is the first index
  // past the end.
  const int32_t nameIndexes[5] = {-1, 0, 2, 3, 7};
  for (const Row& row : rows) {
    SCOPED_TRACE(kKindNames[row.kind]);
    std::unique_ptr<ContainerInterface> c = MakeFilled(row.kind);
    for (int n = 0; n < 5; ++n) EXPECT_STREQ(c->GetElementName(nameIndexes[n]).c_str(), row.names[n]) << nameIndexes[n];

    EXPECT_EQ(*static_cast<int32_t*>(c->GetElement(2)), 30);
    EXPECT_EQ(c->GetElement(3), nullptr);
    EXPECT_EQ(c->GetElement(INT32_MAX), nullptr);
    // A DCArray answers null to a negative index, while the others treat it as the first element.
    // INT32_MIN on the next line shows that the sign decides, not the value -1.
    EXPECT_EQ(c->GetElement(-1), row.negativeReadsFirst ? c->GetElement(0) : nullptr);
    EXPECT_EQ(c->GetElement(INT32_MIN), row.negativeReadsFirst ? c->GetElement(0) : nullptr);

    EXPECT_EQ(c->IsKeyed(), row.keyed);
    // A Map answers its key type's description; the other kinds have no key.
    EXPECT_EQ(c->GetKeyDescription(), row.keyed ? GetTypeDescription<int32_t>() : nullptr);
    EXPECT_EQ(c->GetElementDescription(), GetTypeDescription<int32_t>());
    EXPECT_TRUE(c->ReservedQuery());
    if (row.keyed) {
      EXPECT_EQ(*static_cast<int32_t*>(c->GetKey(0)), 1);
      EXPECT_EQ(*static_cast<int32_t*>(c->GetKey(2)), 3);
      EXPECT_EQ(c->GetKey(3), nullptr);
      // The same fallback as for elements: a negative index yields the very key object at index 0,
      // compared by address.
      EXPECT_EQ(c->GetKey(-1), c->GetKey(0));
    } else {
      // Valid indexes 0 and 1 are in the list on purpose: a kind without keys answers null there
      // too, not just out of range.
      for (int32_t i : {-1, 0, 1, 3}) EXPECT_EQ(c->GetKey(i), nullptr);
    }
    // Only a DCArray takes it: its block grows by 2 and it then holds 2.
    EXPECT_EQ(c->AllocateElements(2), row.kind == kDCArray);
    // The DCArray goes from three elements to two here and the others keep their three. As this
    // changes the container, it comes after the reads above.
    EXPECT_EQ(c->GetNumElements(), row.kind == kDCArray ? 2 : 3);
  }
}

// Each kind is tried twice: an empty container, whose iterator is at the end from the start, and a
// filled one that is walked past its end and then reset.
TEST(ContainerInterfaceTest, IteratorsOnEmptyAndAfterReset) {
  for (int k = 0; k < kKindCount; ++k) {
    SCOPED_TRACE(kKindNames[k]);
    std::unique_ptr<ContainerInterface> empty = MakeEmpty(static_cast<Kind>(k));
    ContainerInterface::Iterator it;
    empty->CreateIterator(it);
    EXPECT_TRUE(empty->IteratorAtEnd(it));
    // Advancing an iterator that is already at the end answers false and leaves it there, so a
    // caller need not test IteratorAtEnd first.
    EXPECT_FALSE(empty->IteratorNext(it));
    EXPECT_TRUE(empty->IteratorAtEnd(it));
    EXPECT_EQ(empty->IteratorGetElement(it), nullptr);
    EXPECT_EQ(empty->IteratorGetKey(it), nullptr);
    EXPECT_EQ(empty->GetElement(0), nullptr);
    // A Map has no key at index 0 to print, while the other kinds print the index itself.
    EXPECT_STREQ(empty->GetElementName(0).c_str(), k == kMap ? "" : "0");
    // Removing from an empty container must be ignored; the count stays 0 and does not drop to -1.
    empty->RemoveElement(0);
    EXPECT_EQ(empty->GetNumElements(), 0);
    if (it.mDestroy != nullptr) it.mDestroy(it.mState);
    EXPECT_EQ(empty->AllocateElements(2), k == kDCArray);
    // A DCArray gains two elements from nothing; the kinds that refuse the request stay empty.
    EXPECT_EQ(empty->GetNumElements(), k == kDCArray ? 2 : 0);

    // Walk to the end, past it, then ResetIterator re-arms on the first element.
    std::unique_ptr<ContainerInterface> c = MakeFilled(static_cast<Kind>(k));
    ContainerInterface::Iterator walk;
    c->CreateIterator(walk);
    EXPECT_TRUE(c->IteratorNext(walk));
    // One step leads to the second element: index 1 for the index-named kinds, key 2 for the Map.
    EXPECT_STREQ(c->IteratorGetElementName(walk).c_str(), k == kMap ? "2" : "1");
    EXPECT_TRUE(c->IteratorNext(walk));
    EXPECT_STREQ(c->IteratorGetElementName(walk).c_str(), k == kMap ? "3" : "2");
    EXPECT_FALSE(c->IteratorNext(walk));
    EXPECT_FALSE(c->IteratorNext(walk));  // stays at the end
    EXPECT_TRUE(c->IteratorAtEnd(walk));
    // At the end there is no element, so null comes back rather than the last element, 30.
    EXPECT_EQ(c->IteratorGetElement(walk), nullptr);
    // Works on an iterator that has run out, without a second CreateIterator; the single release
    // below still closes the walk.
    c->ResetIterator(walk);
    EXPECT_FALSE(c->IteratorAtEnd(walk));
    EXPECT_EQ(*static_cast<int32_t*>(c->IteratorGetElement(walk)), 10);
    if (walk.mDestroy != nullptr) walk.mDestroy(walk.mState);
  }
}

// A walk that ends early still releases its state, and deleting any container
// through the interface runs its own destructor (ASan reports a leak otherwise).
TEST(ContainerInterfaceTest, EarlyEndAndDeleteThroughTheBase) {
  // The vector holds plain pointers, so the loop must delete each one. String elements give the
  // destructors something to free that an int32_t would not.
  std::vector<ContainerInterface*> containers = {new DCArray<String>, new Set<String>, new List<String>,
                                                 new Deque<String>, new Map<String, String>};
  const String longText("a text long enough to live on the string heap");
  for (ContainerInterface* c : containers) {
    String key("key");
    // One call fits all five kinds: index 0 is valid on an empty container, and just the Map looks
    // at the key.
    c->AddElement(0, &key, &longText, nullptr);
    ContainerInterface::Iterator it;
    c->CreateIterator(it);
    // An EXPECT, so that a mismatch still reaches the release and the delete below.
    EXPECT_STREQ(static_cast<String*>(c->IteratorGetElement(it))->c_str(), longText.c_str());
    // The iterator still stands on the first element. Its state is released before the container
    // it walks is deleted.
    if (it.mDestroy != nullptr) it.mDestroy(it.mState);
    delete c;
  }
}

namespace {

// A Map or a List counts every change that frees or unlinks a node, through
// the interface or the engine-side members alike; insertions and in-place
// writes leave the count (the nodes a walk stands on stay). Index-walked
// kinds never count.
TEST(ContainerInterfaceTest, ChangeCountsFollowNodeFreeingChanges) {
  // One map and one list live through all the rows, so each row starts from what the rows before
  // it left.
  Map<int32_t, int32_t> map;
  List<int32_t> list;
  const auto fill = [&] {
    // The map gets keys 0 to 3 and the list the values 0 to 3. The list appends, so a refill gives
    // exactly these four only when it is empty.
    for (int32_t i = 0; i < 4; ++i) {
      map[i] = i;
      list.push_back(i);
    }
  };
  fill();
  // A row makes a comparable change to both containers, and mbCounts is the answer expected of
  // both. "clear" and "assignment" start from non-empty containers, so there are nodes to free,
  // and the last row needs the value 1 in the list for remove_if to unlink anything.
  const struct {
    const char* mpChange;
    std::function<void()> mMap;
    std::function<void()> mList;
    bool mbCounts;
  } rows[] = {
      {"insert", [&] { map[9] = 9; }, [&] { list.push_front(9); }, false},
      {"set in place", [&] { map.SetElement(0, &map.begin()->first, nullptr, nullptr); },
       [&] { list.SetElement(0, nullptr, nullptr, nullptr); }, false},
      {"RemoveElement", [&] { map.RemoveElement(0); }, [&] { list.RemoveElement(0); }, true},
      {"erase", [&] { map.erase(map.begin()); }, [&] { list.erase(list.begin()); }, true},
      {"erase by key / pop", [&] { map.erase(map.begin()->first); }, [&] { list.pop_back(); }, true},
      {"clear", [&] { map.clear(); }, [&] { list.clear(); }, true},
      {"assignment", [&] { map = Map<int32_t, int32_t>(); }, [&] { list = List<int32_t>(); }, true},
      {"extract / remove_if", [&] { map.extract(map.begin()); }, [&] { list.remove_if([](int32_t v) { return v == 1; }); }, true},
  };
  for (const auto& row : rows) {
    // Testing the map is enough because the rows that empty it, "clear" and "assignment", empty
    // the list too. The refill only inserts, so it does not disturb the counts.
    if (map.empty()) fill();
    const uint32_t mapBefore = map.GetChangeCount();
    const uint32_t listBefore = list.GetChangeCount();
    row.mMap();
    row.mList();
    // Whether the count moved is compared, not by how much: clearing four nodes may count once or
    // four times.
    EXPECT_EQ(map.GetChangeCount() != mapBefore, row.mbCounts) << "Map " << row.mpChange;
    EXPECT_EQ(list.GetChangeCount() != listBefore, row.mbCounts) << "List " << row.mpChange;
  }
  DCArray<int32_t> array;
  array.Add(1);
  array.RemoveElement(0);
  // The removal just above would have counted in a Map or List; here the count stays at its
  // initial 0.
  EXPECT_EQ(array.GetChangeCount(), 0u);
}

// While a destroy hook is installed it hears of each watched container
// destroyed, by its address, and of no other: not of one no longer watched,
// nor of a copy or an assignee of a watched one (the mark is not copied).
std::vector<const ContainerInterface*> gDestroyed;
// Runs while the container is being destroyed, so it notes the address and reads nothing from the
// object.
void NoteDestroyed(ContainerInterface* c) { gDestroyed.push_back(c); }

TEST(ContainerInterfaceTest, DestroyHookHearsEachWatchedDestruction) {
  // The list is a global and would keep entries if the test ran more than once in a process.
  gDestroyed.clear();
  // The hook is shared by all containers, not held by one, so it has to be taken out again before
  // the test ends.
  ContainerInterface::SetDestroyHook(&NoteDestroyed);
  // Kept outside the block because the containers themselves are gone when the addresses are
  // compared.
  const ContainerInterface* addresses[3] = {};
  {
    List<int32_t> list;
    Map<int32_t, int32_t> map;
    DCArray<int32_t> array;
    DCArray<int32_t> unwatched;
    DCArray<int32_t> left;
    ContainerInterface* watched[] = {&list, &map, &array, &left};
    for (ContainerInterface* c : watched) c->SetWatched(true);
    // Marked by the loop above and unmarked here, so its destruction must go unreported.
    left.SetWatched(false);
    DCArray<int32_t> copy(array);
    // Assignment takes over the elements of a watched array but leaves the target's own mark as it
    // was, unset.
    unwatched = array;
    EXPECT_TRUE(array.IsWatched());
    EXPECT_FALSE(copy.IsWatched() || unwatched.IsWatched() || left.IsWatched());
    addresses[0] = &list;
    addresses[1] = &map;
    addresses[2] = &array;
  }
  // Removed before the next block, so that a watched container destroyed without a hook is covered
  // as well: no call and no fourth entry.
  ContainerInterface::SetDestroyHook(nullptr);
  {
    DCArray<int32_t> unheard;
    unheard.SetWatched(true);
  }
  // Locals are destroyed in reverse order of declaration: array, then map, then list. The
  // comparison also fails on an extra entry from copy, unwatched, left or unheard.
  EXPECT_EQ(gDestroyed, (std::vector<const ContainerInterface*>{addresses[2], addresses[1], addresses[0]}));
}

}  // namespace
