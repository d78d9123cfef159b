// Container serialisation: the bytes and naming calls of every family, reading
// that appends or merges, failures mid-way, and stored counts that cannot be
// trusted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ContainerMetaTestSupport.h"
#include "containers/ContainerMemory.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamTestSupport.h"
#include "resources/DataStream.h"

using Calls = std::vector<std::string>;

namespace {

const std::string kArrayKeys[] = {"BeginKey(DCArray,0)", "MarkAsArray", "EndKey(DCArray)"};

}  // namespace

using ContainerSerializeTest = ContainerMetaTest;

TEST_F(ContainerSerializeTest, WritesCountThenElements) {
  {
    DCArray<int32_t> a;
    a.Add(1);
    a.Add(2);
    RecordingMetaStream s;
    EXPECT_EQ(Write(a, s), 1);
    EXPECT_EQ(s.bytes, Bytes({2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
    // Fixed-width numbers go to a binary stream as one block of bytes.
    EXPECT_EQ(s.calls, (Calls{"BeginKey(DCArray,0)", "MarkAsArray", "EndKey(DCArray)"}));
  }
  {
    DCArray<bool> a;
    a.Add(true);
    a.Add(false);
    RecordingMetaStream s;
    EXPECT_EQ(Write(a, s), 1);
    EXPECT_EQ(s.bytes, Bytes({2, 0, 0, 0, 0x31, 0x30}));
  }
  {
    DCArray<String> empty;
    RecordingMetaStream s;
    EXPECT_EQ(Write(empty, s), 1);
    EXPECT_EQ(s.bytes, Bytes({0, 0, 0, 0}));
    EXPECT_EQ(s.calls, (Calls{"BeginKey(DCArray,0)", "MarkAsArray", "EndKey(DCArray)"}));
  }
  {
    Map<String, String> empty;
    RecordingMetaStream s;
    EXPECT_EQ(Write(empty, s), 1);
    EXPECT_EQ(s.bytes, Bytes({0, 0, 0, 0}));
    EXPECT_TRUE(s.calls.empty());
  }
  {
    Map<String, String> m;
    m[String("a")] = String("x");
    RecordingMetaStream s;
    EXPECT_EQ(Write(m, s), 1);
    EXPECT_EQ(s.bytes, Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0x61, 1, 0, 0, 0, 0x78}));
    EXPECT_EQ(s.calls, (Calls{"BeginKey(a,0)", "EndKey(a)"}));
  }
  {
    SArray<uint32_t, 3> three;
    SArray<uint16_t, 4> four;
    RecordingMetaStream s3, s4;
    EXPECT_EQ(Write(three, s3), 1);
    EXPECT_EQ(Write(four, s4), 1);
    EXPECT_EQ(s3.bytes.size(), 12u);
    EXPECT_EQ(s4.bytes.size(), 8u);
    EXPECT_EQ(s3.calls, (Calls{"BeginKey(SArray,0)", "MarkAsArray", "BeginAnon", "EndAnon", "BeginAnon", "EndAnon",
                               "BeginAnon", "EndAnon", "EndKey(SArray)"}));
  }
}

// The naming calls of the other families: List and Set keys, Symbol-keyed and
// anonymous map values; DArray makes none.
TEST_F(ContainerSerializeTest, NamingCallsPerFamily) {
  List<int32_t> list;
  list.push_back(4);
  Set<int32_t> set;
  set.insert(5);
  Map<Symbol, int32_t> bySymbol;
  bySymbol[Symbol("a")] = 1;
  Map<int32_t, int32_t> byInt;
  byInt[3] = 1;
  DArray<int32_t> darray;
  darray.Add(6);
  const std::string a = std::to_string(Symbol("a").GetCRC());
  struct Row {
    const char* name;
    ContainerInterface* container;
    MetaClassDescription* type;
    void* object;
    Calls calls;
    size_t bytes;
  } rows[] = {
      {"List", &list, GetTypeDescription<List<int32_t>>(), &list,
       {"BeginKey(List,0)", "MarkAsArray", "BeginAnon", "EndAnon", "EndKey(List)"}, 8},
      {"Set", &set, GetTypeDescription<Set<int32_t>>(), &set,
       {"BeginKey(Set,0)", "MarkAsArray", "BeginAnon", "EndAnon", "EndKey(Set)"}, 8},
      {"Map<Symbol>", &bySymbol, GetTypeDescription<Map<Symbol, int32_t>>(), &bySymbol,
       {"BeginKeySymbol(" + a + ",0)", "EndKeySymbol(" + a + ")"}, 16},
      {"Map<int>", &byInt, GetTypeDescription<Map<int32_t, int32_t>>(), &byInt, {"BeginAnon", "EndAnon"}, 12},
      {"DArray", nullptr, GetTypeDescription<DArray<int32_t>>(), &darray, {}, 8},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingMetaStream s;
    EXPECT_EQ(Meta::PerformOperation(row.object, row.type, nullptr, eMetaOp_Serialize, &s), 1);
    EXPECT_EQ(s.calls, row.calls);
    EXPECT_EQ(s.bytes.size(), row.bytes);
  }
}

// Reading adds to what the container holds: arrays and lists append, a set
// inserts, a map merges.
TEST_F(ContainerSerializeTest, ReadingAppendsAndMerges) {
  {
    DCArray<int32_t> a;
    a.Reserve(4);
    a.Add(7);
    RecordingMetaStream s(Bytes({2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}));
    EXPECT_EQ(Read(a, s), 1);
    ASSERT_EQ(a.mSize, 3);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 5);
    EXPECT_EQ(a[2], 6);
    EXPECT_EQ(a.mCapacity, 6);
  }
  {
    Set<int32_t> set;
    RecordingMetaStream s(Bytes({3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(Read(set, s), 1);
    EXPECT_EQ(std::vector<int32_t>(set.begin(), set.end()), (std::vector<int32_t>{3, 4}));
  }
  {
    Map<String, int32_t> m;
    m[String("a")] = 1;
    m[String("b")] = 9;
    RecordingMetaStream s(Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0, 0, 0}));
    EXPECT_EQ(Read(m, s), 1);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m[String("a")], 2);
    EXPECT_EQ(m[String("b")], 9);
  }
  {
    List<String> list;
    list.push_back(String("held"));
    RecordingMetaStream s(Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'z'}));
    EXPECT_EQ(Read(list, s), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list.back().c_str(), "z");
  }
  {
    DArray<uint32_t> d;
    d.Add(1);
    RecordingMetaStream s(Bytes({2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(Read(d, s), 1);
    ASSERT_EQ(d.mSize, 3);
    EXPECT_EQ(d[2], 3u);
  }
}

// Nested containers read into empty inner containers that fill in place.
TEST_F(ContainerSerializeTest, NestedContainersRoundTrip) {
  Map<String, Map<String, DCArray<String>>> m;
  m[String("outer")][String("inner")].Add(String("v1"));
  m[String("outer")][String("inner")].Add(String("v2"));
  m[String("other")];
  RecordingMetaStream w;
  ASSERT_EQ(Write(m, w), 1);

  Map<String, Map<String, DCArray<String>>> back;
  RecordingMetaStream r(w.bytes);
  EXPECT_EQ(Read(back, r), 1);
  EXPECT_EQ(r.pos, w.bytes.size());
  EquivalenceInfo info{false, &m};
  EXPECT_EQ(Apply(back, eMetaOp_Equivalence, &info), 1);
  EXPECT_TRUE(info.mbEqual);
  EXPECT_EQ(w.calls, r.calls);  // reading names the values as writing did
}

TEST_F(ContainerSerializeTest, AFailingElementStopsAnArrayButNotAList) {
  const std::vector<uint8_t> stored = Bytes({3, 0, 0, 0, 1, 0, 0, 0, 99, 0, 0, 0, 3, 0, 0, 0});
  {
    List<Probe> list;
    RecordingMetaStream s(stored);
    EXPECT_EQ(Read(list, s), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back().v, 3);
  }
  {
    DCArray<Probe> array;
    RecordingMetaStream s(stored);
    EXPECT_EQ(Read(array, s), 0);
    ASSERT_EQ(array.mSize, 2);  // the failed element stays
    EXPECT_EQ(array[1].v, 99);
    EXPECT_EQ(s.pos, 12u);      // the third element is not consumed
  }
  {
    Set<Probe> set;
    RecordingMetaStream s(stored);
    EXPECT_EQ(Read(set, s), 0);
    EXPECT_EQ(set.size(), 3u);  // inserted whatever its read answered
  }
}

TEST_F(ContainerSerializeTest, PostSerializeVisitsEveryElementInOrder) {
  Map<Probe, Probe> m;
  m[Probe{2}] = Probe{20};
  m[Probe{1}] = Probe{99};
  Probe::sPostSerialized.clear();
  EXPECT_EQ(Apply(m, eMetaOp_PostSerialize, nullptr), 0);
  EXPECT_EQ(Probe::sPostSerialized, (std::vector<int32_t>{1, 99, 2, 20}));

  DCArray<Probe> emptyArray;
  List<Probe> emptyList;
  Map<Probe, Probe> emptyMap;
  Set<Probe> emptySet;
  DArray<int32_t> emptyDArray;
  EXPECT_EQ(Apply(emptyArray, eMetaOp_PostSerialize, nullptr), 1);
  EXPECT_EQ(Apply(emptyList, eMetaOp_PostSerialize, nullptr), 1);
  EXPECT_EQ(Apply(emptyMap, eMetaOp_PostSerialize, nullptr), 1);
  EXPECT_EQ(Apply(emptySet, eMetaOp_PostSerialize, nullptr), 1);
  EXPECT_EQ(Apply(emptyDArray, eMetaOp_PostSerialize, nullptr), 1);
}

// A count with the top bit set reads as no elements; a count above the bytes
// left is refused before anything is allocated or read; a growth that fails
// keeps the elements held.
TEST_F(ContainerSerializeTest, UntrustedCounts) {
  const std::vector<uint8_t> negative = Bytes({0, 0, 0, 0x80, 1, 2, 3, 4});
  const std::vector<uint8_t> huge = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0});
  struct Row {
    const char* name;
    const std::vector<uint8_t>* input;
    int32_t dcarray, list, set, map, darray;
    bool keyCalls;
  } rows[] = {
      {"negative", &negative, 1, 1, 1, 1, 1, true},
      {"above the bytes left", &huge, 0, 0, 0, 0, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DCArray<int32_t> a;
    a.Reserve(4);
    a.Add(7);
    RecordingMetaStream sa(*row.input);
    EXPECT_EQ(Read(a, sa), row.dcarray);
    EXPECT_EQ(a.mSize, 1);
    EXPECT_EQ(a.mCapacity, 4);
    EXPECT_EQ(sa.pos, 4u);
    EXPECT_EQ(sa.calls, (Calls{kArrayKeys[0], kArrayKeys[1], kArrayKeys[2]}));

    List<int32_t> l;
    RecordingMetaStream sl(*row.input);
    EXPECT_EQ(Read(l, sl), row.list);
    EXPECT_TRUE(l.empty());
    Set<int32_t> st;
    RecordingMetaStream ss(*row.input);
    EXPECT_EQ(Read(st, ss), row.set);
    EXPECT_TRUE(st.empty());
    Map<int32_t, int32_t> m;
    RecordingMetaStream sm(*row.input);
    EXPECT_EQ(Read(m, sm), row.map);
    EXPECT_TRUE(m.empty());
    DArray<int32_t> d;
    RecordingMetaStream sd(*row.input);
    EXPECT_EQ(Read(d, sd), row.darray);
    EXPECT_EQ(d.mSize, 0);
    EXPECT_EQ(sd.pos, 4u);
  }

  // Growth that cannot be had: 3, the held element intact, nothing consumed.
  DCArray<int32_t> a;
  a.Reserve(4);
  a.Add(7);
  RecordingMetaStream s(Bytes({2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}));
  ContainerMemory::FailNextAllocations(1);
  EXPECT_EQ(Read(a, s), 3);
  ContainerMemory::FailNextAllocations(0);
  ASSERT_EQ(a.mSize, 1);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(a.mCapacity, 4);
  EXPECT_EQ(s.pos, 4u);
}

// A stored count equal to the bytes left is accepted (each element could be
// one byte); one more is refused before anything is allocated or read. Both
// DCArray paths: the one-block copy of plain numbers and the element loop.
TEST_F(ContainerSerializeTest, StoredCountBoundaryIsTheBytesLeft) {
  struct Row {
    const char* name;
    uint8_t count;
    int32_t answer;
  } rows[] = {{"count equals the bytes left", 3, 1}, {"one more", 4, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<uint8_t> stored = Bytes({row.count, 0, 0, 0, '1', '0', '1'});
    DCArray<uint8_t> bytes;
    RecordingMetaStream sb(stored);
    EXPECT_EQ(Read(bytes, sb), row.answer);
    DCArray<bool> flags;
    RecordingMetaStream sf(stored);
    EXPECT_EQ(Read(flags, sf), row.answer);
    List<bool> list;
    RecordingMetaStream sl(stored);
    EXPECT_EQ(Read(list, sl), row.answer);
    if (row.answer == 1) {
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), (std::vector<uint8_t>{'1', '0', '1'}));
      EXPECT_EQ(std::vector<bool>(flags.begin(), flags.end()), (std::vector<bool>{true, false, true}));
      EXPECT_EQ(list.size(), 3u);
      EXPECT_FALSE(sb.ReadFault());
    } else {
      EXPECT_EQ(bytes.mCapacity, 0) << "nothing allocated for the refused count";
      EXPECT_EQ(flags.mCapacity, 0);
      EXPECT_TRUE(list.empty());
      EXPECT_EQ(sb.pos, 4u) << "nothing read after the count";
      EXPECT_EQ(sf.pos, 4u);
    }
  }
}

// Plain numbers go in one block: a count that passes the byte check (3 <= 9
// bytes left) but whose elements run past the end of the section fails the
// read and keeps the array's size and elements, on the test stream and on
// the engine's binary stream.
TEST_F(ContainerSerializeTest, OneBlockReadPastTheSectionEndFailsAndKeepsTheArray) {
  const std::vector<uint8_t> stored = Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9});
  auto held = [] {
    DCArray<int32_t> a;
    a.Add(7);
    a.Add(8);
    return a;
  };
  DCArray<int32_t> a = held();
  RecordingMetaStream s(stored);
  EXPECT_EQ(Read(a, s), 0);
  EXPECT_TRUE(s.ReadFault());
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{7, 8}));

  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(), 0));
  std::vector<uint8_t> body = stored;
  writer.Serialize(body.data(), static_cast<uint32_t>(body.size()));
  Ptr<DataStream> data = writer.CloseToDataStream();
  ASSERT_TRUE(data);
  MetaStream reader;
  ASSERT_TRUE(reader.Open(data, MetaStream::eMode_Read, 0));
  DCArray<int32_t> b = held();
  EXPECT_EQ(Meta::PerformOperation(&b, GetTypeDescription<DCArray<int32_t>>(), nullptr, eMetaOp_Serialize, &reader), 0);
  EXPECT_TRUE(reader.HasReadFault());
  EXPECT_EQ(std::vector<int32_t>(b.begin(), b.end()), (std::vector<int32_t>{7, 8}));
}

// A short read ends the element loop instead of running the stored count out
// on zeros.
TEST_F(ContainerSerializeTest, TruncatedDataEndsTheLoop) {
  // Three stored strings claimed, the second one's bytes cut short.
  const std::vector<uint8_t> cut = Bytes({3, 0, 0, 0, 1, 0, 0, 0, 'a', 9, 0, 0, 0, 'b', 'c', 'd', 'e'});
  List<String> list;
  RecordingMetaStream s(cut);
  EXPECT_EQ(Read(list, s), 0);
  EXPECT_TRUE(s.ReadFault());
  EXPECT_LE(list.size(), 2u);
}

// Through the engine's binary stream: written to memory, read back.
TEST_F(ContainerSerializeTest, RoundTripThroughTheBinaryStream) {
  DCArray<String> names;
  names.Add(String("alpha"));
  names.Add(String(""));
  names.Add(String("gamma"));
  Map<Symbol, DCArray<int32_t>> table;
  table[Symbol("x")].Add(-5);
  table[Symbol("y")];

  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(), 0));
  ASSERT_EQ(Meta::PerformOperation(&names, GetTypeDescription<DCArray<String>>(), nullptr, eMetaOp_Serialize, &writer), 1);
  ASSERT_EQ(Meta::PerformOperation(&table, GetTypeDescription<Map<Symbol, DCArray<int32_t>>>(), nullptr,
                                   eMetaOp_Serialize, &writer), 1);
  Ptr<DataStream> data = writer.CloseToDataStream();
  ASSERT_TRUE(data);

  MetaStream reader;
  ASSERT_TRUE(reader.Open(data, MetaStream::eMode_Read, 0));
  DCArray<String> namesBack;
  Map<Symbol, DCArray<int32_t>> tableBack;
  EXPECT_EQ(Meta::PerformOperation(&namesBack, GetTypeDescription<DCArray<String>>(), nullptr, eMetaOp_Serialize, &reader), 1);
  EXPECT_EQ(Meta::PerformOperation(&tableBack, GetTypeDescription<Map<Symbol, DCArray<int32_t>>>(), nullptr,
                                   eMetaOp_Serialize, &reader), 1);
  ASSERT_EQ(namesBack.mSize, 3);
  EXPECT_STREQ(namesBack[2].c_str(), "gamma");
  ASSERT_EQ(tableBack.size(), 2u);
  ASSERT_EQ(tableBack[Symbol("x")].mSize, 1);
  EXPECT_EQ(tableBack[Symbol("x")][0], -5);
  EXPECT_FALSE(reader.HasReadFault());
}

// Every family written as a whole stream, binary and JSON, read back into a
// new container and written again gives the same bytes and the same text.
template <class C>
void ExpectStableRoundTrips(C& value, const char* name) {
  SCOPED_TRACE(name);
  std::vector<uint8_t> first = metastreamtest::StreamBytes(typetest::WriteBinary(value));
  ASSERT_FALSE(first.empty());
  C back;
  ASSERT_EQ(typetest::ReadBinary(metastreamtest::Over(first), back), 1);
  EXPECT_EQ(metastreamtest::StreamBytes(typetest::WriteBinary(back)), first);
  const std::string json = typetest::WriteJson(value);
  ASSERT_FALSE(json.empty());
  C fromJson;
  ASSERT_EQ(typetest::ReadJson(json, fromJson), 1);
  EXPECT_EQ(typetest::WriteJson(fromJson), json);
}

TEST_F(ContainerSerializeTest, EveryFamilyRoundTripsByteExactInBinaryAndJson) {
  DCArray<int32_t> ints;
  for (int32_t v : {1, -2, 300000}) ints.Add(v);
  DCArray<DCArray<String>> nested;
  nested.Add(DCArray<String>());
  nested[0].Add(String("inner"));
  nested.Add(DCArray<String>());
  Map<String, float> byName;
  byName[String("alpha")] = 0.5f;
  byName[String("beta")] = -1.0f;
  Map<Symbol, String> bySymbol;
  bySymbol[Symbol("one")] = String("1");
  Map<int32_t, Symbol> byInt;
  byInt[-7] = Symbol("minus seven");
  byInt[9] = Symbol("nine");
  Map<String, DCArray<String>> lists;
  lists[String("k")].Add(String("v"));
  Set<int32_t> numbers;
  for (int32_t v : {5, -5, 50}) numbers.insert(v);
  Set<String> words;
  words.insert(String("b"));
  words.insert(String("a"));
  List<String> line;
  line.push_back(String("x"));
  line.push_back(String(""));
  SArray<int32_t, 4> fixed;
  for (int32_t i = 0; i < 4; ++i) fixed[i] = i * 11 - 3;
  DArray<int32_t> plain;
  plain.Add(8);
  plain.Add(-8);
  DCArray<String> none;

  ExpectStableRoundTrips(ints, "DCArray<int>");
  ExpectStableRoundTrips(nested, "DCArray<DCArray<String>>");
  ExpectStableRoundTrips(byName, "Map<String,float>");
  ExpectStableRoundTrips(bySymbol, "Map<Symbol,String>");
  ExpectStableRoundTrips(byInt, "Map<int,Symbol>");
  ExpectStableRoundTrips(lists, "Map<String,DCArray<String>>");
  ExpectStableRoundTrips(numbers, "Set<int>");
  ExpectStableRoundTrips(words, "Set<String>");
  ExpectStableRoundTrips(line, "List<String>");
  ExpectStableRoundTrips(fixed, "SArray<int,4>");
  ExpectStableRoundTrips(plain, "DArray<int>");
  ExpectStableRoundTrips(none, "empty DCArray<String>");

  // A map with String keys names each value by its key's text in JSON.
  const std::string json = typetest::WriteJson(byName);
  EXPECT_NE(json.find("\"alpha\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"beta\""), std::string::npos) << json;
}
