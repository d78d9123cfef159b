// Map and Set: key order, element names, interface changes by key, and value
// semantics of the trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/Symbol.h"

namespace {

// Reads the names by position through the interface, so one comparison with a list checks both the
// order of the entries and their text.
std::vector<std::string> Names(ContainerInterface& c) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < c.GetNumElements(); ++i) names.push_back(c.GetElementName(i).c_str());
  return names;
}

}  // namespace

TEST(MapTest, KeysInByteOrderAndNamedByTheirText) {
  Map<String, String> m;
  for (const char* key : {"b", "a", "B"}) {
    String k(key), v = String(key) + "-value";
    m.AddElement(0, &k, &v, nullptr);
  }
  // Bytes are compared, not letters of the alphabet: 'B' is 0x42, 'a' 0x61 and 'b' 0x62, so the
  // capital comes first although it was added last.
  EXPECT_EQ(Names(m), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_STREQ(m.GetElementName(1).c_str(), "a");
  EXPECT_STREQ(static_cast<String*>(m.GetElement(1))->c_str(), "a-value");
  EXPECT_STREQ(static_cast<String*>(m.GetKey(2))->c_str(), "b");
  // The two ends differ: with three entries, index 3 names nothing and gives an empty text, while
  // a negative index is taken as the first entry.
  EXPECT_STREQ(m.GetElementName(3).c_str(), "");
  EXPECT_STREQ(m.GetElementName(-5).c_str(), "B");

  // A prefix comes before its extensions.
  Map<String, int32_t> prefixes;
  prefixes[String("ab")] = 1;
  prefixes[String("a")] = 2;
  prefixes[String("abc")] = 3;
  EXPECT_EQ(Names(prefixes), (std::vector<std::string>{"a", "ab", "abc"}));
}

// The name of an entry is what its key type's to-string operation writes; a
// Symbol writes an empty text.
TEST(MapTest, ElementNamesByKeyType) {
  Map<int32_t, int32_t> ints;
  ints[-42] = 0;
  ints[7] = 0;
  // Keys compare as signed numbers. Taken as unsigned, -42 would be 4294967254 and would follow 7.
  EXPECT_EQ(Names(ints), (std::vector<std::string>{"-42", "7"}));

  Map<uint32_t, int32_t> unsigneds;
  // The key is above 2147483647, so writing its name through a signed type would give -294967296.
  unsigneds[4000000000u] = 0;
  EXPECT_EQ(Names(unsigneds), (std::vector<std::string>{"4000000000"}));

  Map<bool, int32_t> bools;
  bools[true] = 0;
  bools[false] = 0;
  EXPECT_EQ(Names(bools), (std::vector<std::string>{"False", "True"}));

  Map<float, int32_t> floats;
  floats[1.5f] = 0;
  EXPECT_EQ(Names(floats), (std::vector<std::string>{"1.500000"}));

  Map<Symbol, int32_t> symbols;
  symbols[Symbol("a")] = 0;
  EXPECT_EQ(Names(symbols), (std::vector<std::string>{""}));
}

TEST(MapTest, SetAndAddByKey) {
  Map<String, String> m;
  String k("k"), v("value"), w("other value");
  m.AddElement(99, &k, &v, nullptr);  // the index is ignored
  ASSERT_EQ(m.GetNumElements(), 1);
  // This pointer is kept across the calls below. Reading the new texts through it shows that the
  // value is overwritten in its node and that the node is not replaced.
  String* slot = static_cast<String*>(m.GetElement(0));
  EXPECT_STREQ(slot->c_str(), "value");

  m.SetElement(5, &k, &w, nullptr);  // a present key keeps its node
  EXPECT_EQ(m.GetNumElements(), 1);
  EXPECT_EQ(m.GetElement(0), slot);
  EXPECT_STREQ(slot->c_str(), "other value");

  m.SetElement(0, &k, nullptr, nullptr);  // null value stores the default
  EXPECT_STREQ(slot->c_str(), "");

  String j("j");
  m.SetElement(0, &j, &v, nullptr);  // a new key is inserted in order
  EXPECT_EQ(Names(m), (std::vector<std::string>{"j", "k"}));
}

TEST(MapTest, CopiesAreDeepAndIndependent) {
  Map<String, String> a;
  a[String("one")] = String("a value long enough for the string heap");
  a[String("two")] = String("2");
  Map<String, String> b(a);
  // If the copy shared nodes or text with its source, this write would show up in a.
  b[String("one")] = String("changed");
  // Index 1 is "two" in key order, so b keeps only "one" for the assignment below.
  b.RemoveElement(1);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_STREQ(a[String("one")].c_str(), "a value long enough for the string heap");
  EXPECT_EQ(b.size(), 1u);
  // Assignment replaces the content and does not merge it: "two" must disappear from a.
  a = b;
  EXPECT_EQ(Names(a), (std::vector<std::string>{"one"}));
  EXPECT_STREQ(a[String("one")].c_str(), "changed");
  // An assignment that cleared its target before copying would lose the entry here.
  a = a;
  EXPECT_EQ(a.GetNumElements(), 1);
}

TEST(SetTest, OrderedUniqueAndNamedByPosition) {
  Set<String> s;
  for (const char* text : {"x", "b", "x", "a"}) {
    String t(text);
    // A set takes its element from the value argument, and the key stays null. The second "x" adds
    // nothing, so four calls leave three elements.
    s.AddElement(0, nullptr, &t, nullptr);
  }
  EXPECT_EQ(s.GetNumElements(), 3);
  EXPECT_STREQ(static_cast<String*>(s.GetElement(0))->c_str(), "a");
  EXPECT_STREQ(static_cast<String*>(s.GetElement(2))->c_str(), "x");
  // Unlike a map entry, a set element is named by its position: "x" is third and is called "2".
  EXPECT_STREQ(s.GetElementName(2).c_str(), "2");

  String y("y");
  s.SetElement(0, nullptr, &y, nullptr);  // a set is never changed in place
  EXPECT_STREQ(static_cast<String*>(s.GetElement(0))->c_str(), "a");
  EXPECT_EQ(s.GetNumElements(), 3);

  Set<String> copy(s);
  copy.RemoveElement(0);
  EXPECT_EQ(s.GetNumElements(), 3);
  EXPECT_EQ(copy.GetNumElements(), 2);
}
