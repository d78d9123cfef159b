// Container type descriptions: names, flags, members and registered ids per
// family, object operations through the description, and the meta-operations
// other than serialisation (equivalence, checksum, text, handles, versions).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ContainerMetaTestSupport.h"
#include "containers/Deque.h"
#include "core/Crc.h"
#include "meta/MetaResource.h"
#include "meta/SerializedVersionInfo.h"

namespace {

// Two answers are kept apart: the operation must succeed whether or not the values match, and the
// verdict is in mbEqual. It starts false, so an operation that leaves it untouched counts as
// unequal. The const_cast is needed because Apply takes a mutable reference.
template <class T>
bool Equivalent(const T& a, const T& b) {
  EquivalenceInfo info{false, &b};
  EXPECT_EQ(Apply(const_cast<T&>(a), eMetaOp_Equivalence, &info), 1);
  return info.mbEqual;
}

// Returns the checksum after folding value into start, and hands out the operation's answer
// through result if asked. A start other than 0 shows that a fold adds nothing: the same number
// must come back.
template <class T>
uint32_t Fold(T& value, int32_t* result = nullptr, uint32_t start = 0) {
  CRC32Info info;
  info.mCrc = start;
  const int32_t r = Apply(value, eMetaOp_AddToCRC32, &info);
  if (result) *result = r;
  return info.mCrc;
}

}  // namespace

using ContainerReflectionTest = ContainerMetaTest;

// The names contain no spaces ("unsignedshort") and include the default comparison of a Set or Map
// ("less<int>"). They are hashed to find a type, so a change of one character makes it a different
// type to the registry.
TEST_F(ContainerReflectionTest, RegistryNamesFromTheNameTraits) {
  struct Row {
    MetaClassDescription* d;
    const char* name;
  } rows[] = {
      {GetTypeDescription<DCArray<String>>(), "DCArray<String>"},
      {GetTypeDescription<DCArray<uint16_t>>(), "DCArray<unsignedshort>"},
      {GetTypeDescription<DCArray<DCArray<uint8_t>>>(), "DCArray<DCArray<unsignedchar>>"},
      {GetTypeDescription<Set<int32_t>>(), "Set<int,less<int>>"},
      {GetTypeDescription<List<Vector3>>(), "List<Vector3>"},
      {GetTypeDescription<SArray<int32_t, 14>>(), "SArray<int,14>"},
      {GetTypeDescription<SArray<uint32_t, 2>>(), "SArray<unsignedint,2>"},
      {GetTypeDescription<DArray<bool>>(), "DArray<bool>"},
      {GetTypeDescription<Map<Symbol, String>>(), "Map<Symbol,String,less<Symbol>>"},
      {GetTypeDescription<Map<uint32_t, String>>(), "Map<unsignedint,String,less<unsignedint>>"},
      {GetTypeDescription<Map<ULong32, String>>(), "Map<unsignedlong,String,less<unsignedlong>>"},
  };
  for (const Row& row : rows) {
    EXPECT_STREQ(row.d->GetTypeName().c_str(), row.name);
    // Three links are checked per row: the text of the name, the stored hash against the hash of
    // that text, and the lookup by hash, which must lead back to the same description object.
    EXPECT_EQ(row.d->mHash.GetCRC(), Symbol(row.name).GetCRC()) << row.name;
    EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol(row.name)), row.d) << row.name;
  }
  // A literal on purpose. The loop computes both sides with the same hash function and would still
  // pass if that function changed; this number would not.
  EXPECT_EQ(GetTypeDescription<DCArray<String>>()->mHash.GetCRC(), 2622267307375660852ull);
  // The unsigned int and unsigned long maps are two types.
  EXPECT_NE((GetTypeDescription<Map<uint32_t, String>>()), (GetTypeDescription<Map<ULong32, String>>()));
  // No deque is described, and none is found by name.
  static_assert(!MetaDescribed<Deque<int32_t>>);
  // A name nobody registered gives null, not an empty description.
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("Deque<int>")), nullptr);
}

// The table fixes what sets the families apart. DCArray, Map, List and Set carry the interface
// base and flags 0x100. SArray and DArray have neither: an SArray shows no members at all, a
// DArray just its size and capacity. The last column lists the operation ids each type registers
// itself.
TEST_F(ContainerReflectionTest, FlagsMembersAndIdsPerFamily) {
  using typetest::DescriptionRow;
  const typetest::MemberRow base = {"Baseclass_ContainerInterface", 0x10, "ContainerInterface"};
  const typetest::MemberRow size = {"mSize", 0, "int32"};
  const typetest::MemberRow capacity = {"mCapacity", 0, "int32"};
  // Lists and sets also compare element by element (9), so a property value
  // holding one is seen to change when its elements do.
  const DescriptionRow rows[] = {
      {GetTypeDescription<DCArray<String>>(), "DCArray<String>", nullptr, 0x100, {base, size, capacity},
       {74, 75, 15, 9, 10, 23, 54}},
      {GetTypeDescription<Map<String, int32_t>>(), "Map<String,int,less<String>>", nullptr, 0x100, {base},
       {74, 75, 15, 9}},
      {GetTypeDescription<List<String>>(), "List<String>", nullptr, 0x100, {base}, {74, 75, 15, 9}},
      {GetTypeDescription<Set<Symbol>>(), "Set<Symbol,less<Symbol>>", nullptr, 0x100, {base}, {74, 75, 9}},
      {GetTypeDescription<SArray<float, 9>>(), "SArray<float,9>", nullptr, 0, {}, {74, 75, 21}},
      {GetTypeDescription<SArray<int32_t, 4>>(), "SArray<int,4>", nullptr, 0, {}, {74, 75, 21}},
      {GetTypeDescription<DArray<uint32_t>>(), "DArray<unsignedint>", nullptr, 0, {size, capacity}, {74, 75, 15}},
      {GetTypeDescription<DArray<int32_t>>(), "DArray<int>", nullptr, 0, {size, capacity}, {74, 75, 15}},
  };
  for (const DescriptionRow& row : rows) {
    typetest::ExpectDescriptionRow(row);
    // The members form a chain that ends in null, so an SArray, having none, skips the loop.
    for (MetaMemberDescription* m = row.mpType->mpFirstMember; m; m = m->mpNextMember) {
      // Each container type has member entries of its own, even for the shared interface base; an
      // entry used by two types could name just one host.
      EXPECT_EQ(m->mpHostClass, row.mpType);
      if (m->mFlags & eMetaMemberFlag_BaseClass) {
        // The interface sits at the very start of the container, so a pointer to the container
        // serves as a ContainerInterface pointer without adjustment.
        EXPECT_EQ(m->mOffset, 0);
      }
    }
  }
  // Repeated calls return one object, which lets the tests here compare descriptions by address.
  EXPECT_EQ(GetTypeDescription<DCArray<String>>(), GetTypeDescription<DCArray<String>>());
  // An SArray is its elements and nothing more: nine floats, 36 bytes, with no room for a count.
  EXPECT_EQ((GetTypeDescription<SArray<float, 9>>()->mClassSize), 9 * sizeof(float));
  // Elements and keys reach their descriptions through the interface.
  DCArray<uint16_t> shorts;
  Map<Symbol, String> names;
  EXPECT_EQ(shorts.GetElementDescription(), GetTypeDescription<uint16_t>());
  EXPECT_EQ(names.GetKeyDescription(), GetTypeDescription<Symbol>());
  EXPECT_EQ(names.GetElementDescription(), GetTypeDescription<String>());
}

TEST_F(ContainerReflectionTest, ObjectOperationsThroughTheDescription) {
  MetaClassDescription* d = GetTypeDescription<DCArray<int32_t>>();
  // New returns an untyped pointer, so the cast must name exactly the type the description belongs
  // to.
  auto* made = static_cast<DCArray<int32_t>*>(d->New());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mSize, 0);
  EXPECT_EQ(made->mCapacity, 0);
  EXPECT_EQ(made->mpStorage, nullptr);
  // Makes the capacity (8) differ from the size (3), so the copy below shows that it takes over
  // both.
  made->Reserve(8);
  for (int32_t v : {1, 2, 3}) made->Add(v);
  // Raw memory for CopyConstruct to build in. The alignas matters because a plain byte array need
  // not be aligned for the container.
  alignas(DCArray<int32_t>) unsigned char place[sizeof(DCArray<int32_t>)];
  d->CopyConstruct(place, made);
  auto* copy = reinterpret_cast<DCArray<int32_t>*>(place);
  EXPECT_EQ(copy->mSize, 3);
  EXPECT_EQ(copy->mCapacity, 8);
  // The copy needs a block of its own: with a shared one, destroying the copy would take the
  // elements away from the original.
  EXPECT_NE(copy->mpStorage, made->mpStorage);
  EXPECT_EQ((*copy)[2], 3);
  // Destroy ends the object but leaves its memory, which here is on the stack. Delete is for what
  // New returned; the two must not be swapped.
  d->Destroy(copy);
  d->Delete(made);

  MetaClassDescription* s = GetTypeDescription<SArray<int32_t, 3>>();
  auto* fixed = static_cast<SArray<int32_t, 3>*>(s->New());
  ASSERT_NE(fixed, nullptr);
  // The bitwise OR is 0 only if all three elements are 0.
  EXPECT_EQ((*fixed)[0] | (*fixed)[1] | (*fixed)[2], 0);
  (*fixed)[1] = 5;
  // Destroy followed by Construct reuses the allocation from New. The 5 written before must be
  // gone, which shows that Construct sets the elements to zero instead of leaving old memory.
  s->Destroy(fixed);
  s->Construct(fixed);
  EXPECT_EQ((*fixed)[1], 0);
  s->Delete(fixed);

  // Copies of an SArray of arrays are independent.
  MetaClassDescription* nested = GetTypeDescription<SArray<DCArray<String>, 14>>();
  SArray<DCArray<String>, 14> source;
  // The last of the 14 slots is used, so a copy that stops short of the end would show.
  source[13].Add(String("t"));
  alignas(SArray<DCArray<String>, 14>) unsigned char room[sizeof(SArray<DCArray<String>, 14>)];
  nested->CopyConstruct(room, &source);
  auto* nestedCopy = reinterpret_cast<SArray<DCArray<String>, 14>*>(room);
  // Changing the source after the copy shows whether the inner arrays share storage; the copy must
  // still read "t".
  source[13][0] = String("changed");
  EXPECT_STREQ((*nestedCopy)[13][0].c_str(), "t");
  nested->Destroy(nestedCopy);
}

// Lists and sets compare their elements, as arrays and maps do.
TEST_F(ContainerReflectionTest, EquivalenceComparesElements) {
  // Here two is a prefix of three, so a comparison that looked just at the shared elements would
  // wrongly call them equal; the sizes have to count. Two empty arrays are equal.
  DCArray<int32_t> two, three, emptyA, emptyB;
  two.Add(1);
  two.Add(2);
  for (int32_t v : {1, 2, 3}) three.Add(v);
  EXPECT_FALSE(Equivalent(two, three));
  EXPECT_TRUE(Equivalent(emptyA, emptyB));
  DCArray<int32_t> twoAgain(two);
  EXPECT_TRUE(Equivalent(two, twoAgain));
  // Same size, one element different: now the elements alone decide.
  twoAgain[1] = 5;
  EXPECT_FALSE(Equivalent(two, twoAgain));

  List<int32_t> l12, l3, l12b;
  l12.push_back(1);
  l12.push_back(2);
  l3.push_back(3);
  l12b = l12;
  EXPECT_FALSE(Equivalent(l12, l3));
  EXPECT_TRUE(Equivalent(l12, l12b));

  Set<Symbol> a, b;
  a.insert(Symbol("x"));
  b.insert(Symbol("y"));
  EXPECT_FALSE(Equivalent(a, b));
  // Assigning replaces the "y" that b held; had it been merged instead, b would hold two symbols
  // and differ from a.
  b = a;
  EXPECT_TRUE(Equivalent(a, b));

  Map<String, float> m1, m2;
  m1[String("k")] = 0.0f;
  // An ordinary float comparison calls 0.0 and -0.0 equal, but their sign bits differ, so the maps
  // count as different.
  m2[String("k")] = -0.0f;  // floats compare by bit pattern
  EXPECT_FALSE(Equivalent(m1, m2));
  m2[String("k")] = 0.0f;
  EXPECT_TRUE(Equivalent(m1, m2));
}

// The containers do not fold alike: a DCArray adds to the element checksum, a Set folds just its
// members, and an SArray folds nothing. The answer is checked next to the checksum because a fold
// can fail or succeed independently of the number.
TEST_F(ContainerReflectionTest, ChecksumFolds) {
  DCArray<int32_t> empty;
  int32_t r = 0;
  // With no elements the start value 1234 must come back unchanged, and the answer is still
  // success.
  EXPECT_EQ(Fold(empty, &r, 1234u), 1234u);
  EXPECT_EQ(r, 1);

  DCArray<int32_t> one;
  one.Add(0x01020304);
  const int32_t value = 0x01020304;
  // The expected value is the checksum of the element's four bytes plus 1, so a one-element array
  // does not fold to the same number as the bare element.
  EXPECT_EQ(Fold(one, &r), CRC32(0, &value, 4) + 1);
  EXPECT_EQ(r, 1);

  // An element answering 2 fails the array's fold, not the map's or the list's.
  DCArray<Probe> probes;
  probes.Add(Probe{1});
  Fold(probes, &r);
  EXPECT_EQ(r, 0);
  Map<int32_t, Probe> probeMap;
  probeMap[1] = Probe{1};
  Fold(probeMap, &r);
  EXPECT_EQ(r, 1);
  List<Probe> probeList;
  probeList.push_back(Probe{1});
  Fold(probeList, &r);
  EXPECT_EQ(r, 1);

  // A set folds each member through its own operation, in ascending order.
  Set<int32_t> ints;
  // Inserted as 7, 3 but folded as 3, 7, so the order of insertion has no effect. Folding the two
  // in turn equals one checksum over their eight bytes, with nothing added as there is for the
  // array.
  ints.insert(7);
  ints.insert(3);
  const int32_t ordered[] = {3, 7};
  EXPECT_EQ(Fold(ints), CRC32(0, ordered, 8));
  Set<int32_t> none;
  EXPECT_EQ(Fold(none, nullptr, 99u), 99u);
  Set<String> texts;
  texts.insert(String("abc"));
  EXPECT_EQ(Fold(texts), CRC32(0, "abc", 3));  // the text, not the String's storage

  // An SArray has no members to fold.
  SArray<int32_t, 3> fixed;
  fixed[0] = 9;
  // The element 9 leaves no trace: 55 goes in and 55 comes out, and the answer is success all the
  // same.
  EXPECT_EQ(Fold(fixed, &r, 55u), 55u);
  EXPECT_EQ(r, 1);
}

TEST_F(ContainerReflectionTest, TextHandlesAndScriptNotifications) {
  DCArray<int32_t> a;
  a.Add(4);
  String out("kept");
  // Success here does not mean that text was produced: the output string keeps what it held
  // before.
  EXPECT_EQ(Apply(a, eMetaOp_ToString, &out), 1);
  EXPECT_STREQ(out.c_str(), "kept");

  // An array read from any text is emptied and the answer is success; a map
  // has no text operation of its own and keeps its elements.
  for (const char* source : {"", "1,2,3", ",,", "x"}) {
    // Filled anew for each text, since the read before it has left its array empty.
    DCArray<int32_t> filled;
    filled.Add(7);
    filled.Add(8);
    String text(source);
    EXPECT_EQ(Apply(filled, eMetaOp_FromString, &text), eMetaOpResult_Succeeded) << '"' << source << '"';
    EXPECT_EQ(filled.mSize, 0) << '"' << source << '"';
  }
  String text("1,2,3");
  Map<int32_t, int32_t> keyed;
  keyed[1] = 2;
  // Compared with "not success" rather than one exact answer; what matters is that the map still
  // holds its element afterwards.
  EXPECT_NE(Apply(keyed, eMetaOp_FromString, &text), eMetaOpResult_Succeeded);
  EXPECT_EQ(keyed.GetNumElements(), 1);

  float touch = 1.0f;
  EXPECT_EQ(Apply(a, eMetaOp_TouchHandles, &touch), 1);
  // Unlike the handle operation above, both script notifications answer 2, and the array keeps its
  // element.
  EXPECT_EQ(Apply(a, eMetaOp_ScriptObjectCreated, nullptr), 2);
  EXPECT_EQ(Apply(a, eMetaOp_ScriptObjectReleased, nullptr), 2);
  EXPECT_EQ(a.mSize, 1);

  Map<int32_t, int32_t> m;
  m[1] = 2;
  EXPECT_STREQ(m.GetElementName(0).c_str(), "1");
  // Past the last entry a map has no key to print, so the name is empty.
  EXPECT_STREQ(m.GetElementName(7).c_str(), "");
}

// The search for objects of a type goes into every element (and, in an
// element, into its members), but into a map's values only; an array's own
// count and capacity are members like any other.
TEST_F(ContainerReflectionTest, ObjectSearchLooksInsideElementsAndMapValues) {
  DCArray<Vector3> points;
  points.Add(Vector3(1.0f, 2.0f, 3.0f));
  points.Add(Vector3(4.0f, 5.0f, 6.0f));
  DCArray<Vector3> none;
  Map<String, Symbol> names;
  names[String("b")] = Symbol("two");
  names[String("a")] = Symbol("one");
  // The references are taken after both keys exist, so these lookups find entries and insert
  // nothing. The keys went in as b, a, yet the expected order is a, b: the search follows key
  // order.
  Symbol& one = names[String("a")];
  Symbol& two = names[String("b")];
  MetaClassDescription* array = GetTypeDescription<DCArray<Vector3>>();
  MetaClassDescription* map = GetTypeDescription<Map<String, Symbol>>();
  // The expected entries are addresses, so a hit must be the stored object itself and not a copy.
  // Searching two points for floats gives six hits, x, y, z of the first before those of the
  // second.
  struct Case {
    const char* name;
    void* object;
    MetaClassDescription* type;
    MetaClassDescription* wanted;
    std::vector<void*> expected;
  } cases[] = {
      {"elements", &points, array, GetTypeDescription<Vector3>(), {&points[0], &points[1]}},
      {"inside elements", &points, array, GetTypeDescription<float>(),
       {&points[0].x, &points[0].y, &points[0].z, &points[1].x, &points[1].y, &points[1].z}},
      {"array members", &points, array, GetTypeDescription<int32_t>(), {&points.mSize, &points.mCapacity}},
      {"empty array", &none, array, GetTypeDescription<Vector3>(), {}},
      {"map values in key order", &names, map, GetTypeDescription<Symbol>(), {&one, &two}},
      {"never map keys", &names, map, GetTypeDescription<String>(), {}},
  };
  for (const Case& c : cases) {
    // The wanted type goes into the info, which also collects the hits; a new one per case keeps
    // hits from piling up.
    GetObjectsOfTypeInfo info(c.wanted);
    EXPECT_EQ(Meta::PerformResourceOperation(c.object, c.type, nullptr, eMetaOp_GetObjectsOfType, &info),
              eMetaOpResult_Succeeded)
        << c.name;
    // mCount bounds the hits, so a search that finds nothing compares as an empty list.
    EXPECT_EQ(std::vector<void*>(info.mpObjects, info.mpObjects + info.mCount), c.expected) << c.name;
  }
}

TEST_F(ContainerReflectionTest, SArrayVersionInfoComesFromItsName) {
  MetaClassDescription* d = GetTypeDescription<SArray<uint16_t, 4>>();
  SerializedVersionInfo info;
  // A start value other than 0 shows that the type's checksum continues from what is already there
  // instead of starting over.
  info.mVersionCrc = 17;
  // No object is passed: the answer comes from the description alone, its name and its size of
  // four 2-byte elements, 8 bytes.
  EXPECT_EQ(Meta::PerformOperation(nullptr, d, nullptr, eMetaOp_GetVersionInfo, &info), 1);
  EXPECT_EQ(info.mTypeSymbolCrc, Symbol("SArray<unsignedshort,4>").GetCRC());
  EXPECT_EQ(info.mSize, 8);
  EXPECT_TRUE(info.mbBlocked);
  // 23 is the length of the name without its terminating zero and must change along with the text.
  EXPECT_EQ(info.mVersionCrc, CRC32(17, "SArray<unsignedshort,4>", 23));

  MetaMemberDescription skipped;
  skipped.mFlags = eMetaMemberFlag_NotSerialized;
  SerializedVersionInfo untouched;
  // For a member flagged as not serialised the operation answers 2 and leaves the info untouched,
  // so such a member has no influence on the version.
  EXPECT_EQ(Meta::PerformOperation(nullptr, d, &skipped, eMetaOp_GetVersionInfo, &untouched), 2);
  EXPECT_EQ(untouched.mTypeSymbolCrc, 0u);
}
