// The JSON meta stream: the key texts and value forms it writes, objects that
// go through it and come back equal (full and plain documents), large texts,
// and untrusted text that must fail with a report and never crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "MetaStreamTestSupport.h"
#include "SerializeTestTypes.h"
#include "containers/ContainerDescriptions.h"
#include "core/Base64.h"
#include "core/MainHeap.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream_JSON.h"
#include "meta/SerializedVersionInfo.h"

namespace jsontest {

// Small enough that a test can spell out its whole document. Both members start at zero, so a
// value that a read did not deliver stays visible as 0.
struct Pair {
  int32_t a = 0;
  int32_t b = 0;
};

// Every value form the stream has, in one object.
struct Mixed {
  int64_t mMin = 0;
  int64_t mMax = 0;
  uint64_t mAll = 0;
  uint32_t mHigh = 0;
  int8_t mTiny = 0;
  uint16_t mShort = 0;
  float mFloat = 0.0f;
  double mDouble = 0.0;
  bool mFlag = false;
  String mText;
  DCArray<int32_t> mList;
  DCArray<sertest::Inner> mInners;
};

// One 64-bit and one 32-bit member, for checking what a number does when it fits the first and not
// the second.
struct Wide {
  int64_t mValue = 0;
  int32_t mNarrow = 0;
};

// A type whose reader tells an old form, whose block held nothing, from the
// members by asking what is left in its block.
struct Evolving {
  int32_t mValue = 0;
  // Set by the reader below and left out of the type's member list, so it is not part of the
  // document. It tells a test which branch the read took.
  bool mbOldForm = false;
};

// mAfter stands behind the evolving member on purpose of position: if the reader of mEvolving left
// the stream inside the wrong key, mAfter would come back with something other than its written
// value.
struct Holder {
  Evolving mEvolving;
  int32_t mAfter = 0;
};

}  // namespace jsontest

// These specialisations must be seen before the first use that would instantiate the template for
// the type, so they precede the tests. They are written at global scope, outside jsontest, where
// the primary template is found without qualification.
template <> struct MetaTypeName<jsontest::Pair> { static constexpr MetaName kName{"JsonTestPair"}; };
template <> struct MetaTypeName<jsontest::Mixed> { static constexpr MetaName kName{"JsonTestMixed"}; };
template <> struct MetaTypeName<jsontest::Wide> { static constexpr MetaName kName{"JsonTestWide"}; };
template <> struct MetaTypeName<jsontest::Evolving> { static constexpr MetaName kName{"JsonTestEvolving"}; };
template <> struct MetaTypeName<jsontest::Holder> { static constexpr MetaName kName{"JsonTestHolder"}; };

template <> struct MetaBuilder<jsontest::Pair> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // Static, so the entries live on after this function returns. The array has one slot for each
    // Add below, so a new member needs a larger array as well as another Add.
    static MetaMemberDescription sMembers[2];
    MetaMemberList<jsontest::Pair> list(d, sMembers);
    list.Add("a", &jsontest::Pair::a);
    list.Add("b", &jsontest::Pair::b);
  }
};
template <> struct MetaBuilder<jsontest::Mixed> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    using M = jsontest::Mixed;
    // Twelve slots for twelve Adds. The order of the Adds is the order of the keys in the
    // document, and the number test relies on it: it looks for a comma after mFloat and mDouble,
    // so neither may become the last member.
    static MetaMemberDescription sMembers[12];
    MetaMemberList<M> list(d, sMembers);
    list.Add("mMin", &M::mMin);
    list.Add("mMax", &M::mMax);
    list.Add("mAll", &M::mAll);
    list.Add("mHigh", &M::mHigh);
    list.Add("mTiny", &M::mTiny);
    list.Add("mShort", &M::mShort);
    list.Add("mFloat", &M::mFloat);
    list.Add("mDouble", &M::mDouble);
    list.Add("mFlag", &M::mFlag);
    list.Add("mText", &M::mText);
    list.Add("mList", &M::mList);
    list.Add("mInners", &M::mInners);
  }
};
template <> struct MetaBuilder<jsontest::Wide> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<jsontest::Wide> list(d, sMembers);
    // The registered name, not the C++ field name, makes the JSON key. Hand-written documents for
    // this type must therefore use Key("value") and Key("narrow"), not Key("mValue").
    list.Add("value", &jsontest::Wide::mValue);
    list.Add("narrow", &jsontest::Wide::mNarrow);
  }
};

template <> struct MetaBuilder<jsontest::Evolving> {
  // Replaces the plain member walk for this type; pUserData carries the stream. A read that finds
  // nothing left in its block marks the old form and succeeds with mValue untouched. Every other
  // case goes on to the ordinary member serialisation.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    // The mode test is needed because a stream that is writing also answers 0 for what is left in
    // its block. Without it a write would take the old-form branch and put no members into the
    // document.
    if (stream->GetMode() == MetaStream::eMode_Read && stream->GetBytesLeftInBlock() == 0) {
      static_cast<jsontest::Evolving*>(pObj)->mbOldForm = true;
      return eMetaOpResult_Succeeded;
    }
    return Meta::SerializeMembers(pObj, d, m, pUserData);
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    static MetaOperationDescription sOps[1];
    MetaMemberList<jsontest::Evolving>(d, sMembers).Add("mValue", &jsontest::Evolving::mValue);
    // Registering the function under eMetaOp_Serialize is what makes Meta::SerializeObject reach
    // it, also when the type is a member of Holder.
    MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &Serialize);
  }
};
template <> struct MetaBuilder<jsontest::Holder> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<jsontest::Holder> list(d, sMembers);
    list.Add("mEvolving", &jsontest::Holder::mEvolving);
    list.Add("mAfter", &jsontest::Holder::mAfter);
  }
};

namespace jsontest {
namespace {

using metastreamtest::ConsoleCapture;

// The document's key for a name: the 64-bit CRC of its Symbol as unsigned decimal text, without
// quotes. Key("a") gives 6093108618008534114.
std::string Key(const char* name) { return std::to_string(Symbol(name).GetCRC()); }

std::string Text(const Ptr<DataStream>& stream) { return sertest::AllBytes(stream); }

// Writes obj through a JSON stream of the given document mode; the text, and
// the close's answer in *closed.
template <class T>
std::string WriteJson(T& obj, int32_t documentMode, uint64_t* closed = nullptr) {
  Ptr<DataStream> target = CreateMemoryStream(Symbol("out.json"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream_JSON stream(documentMode);
  // A failed open comes back as a text that is no JSON, so the caller's comparison or read fails
  // and shows the reason.
  if (!stream.Open(target, MetaStream::eMode_Write, 0)) return "open failed";
  Meta::SerializeObject(&obj, GetTypeDescription<T>(), nullptr, &stream);
  // The text is fetched after Close, since values can still be replaced up to then. Close answers
  // the number of bytes in the document.
  const uint64_t n = stream.Close();
  if (closed) *closed = n;
  return Text(target);
}

// Reads obj from text; the error verdict of the stream's report in *hadError.
template <class T>
int32_t ReadJson(std::string text, T& obj, bool* hadError = nullptr, const char* name = "in.json") {
  // text is a by-value parameter, so its bytes are writable and outlive both source and stream,
  // which are locals and are destroyed first.
  Ptr<DataStream> source = CreateBufferStream(Symbol(name), text.data(), text.size());
  // Plain documents are read in this mode too, so a text without a version table must be accepted
  // by it.
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Full);
  // -1 stands for a failed open alone; it leaves *hadError as the caller set it. Callers that
  // check for a result of at least 0 thereby check that the stream did open.
  if (!stream.Open(source, MetaStream::eMode_Read, 0)) return -1;
  const int32_t r = Meta::SerializeObject(&obj, GetTypeDescription<T>(), nullptr, &stream);
  // Asked after the read, when the entries have been collected. It prints them and answers true
  // only if an error is among them; warnings alone give false.
  const bool errors = stream.ReportErrors();
  if (hadError) *hadError = errors;
  stream.Close();
  return r;
}

class MetaStreamJsonTest : public sertest::SerializeTest {};

TEST_F(MetaStreamJsonTest, PlainDocumentKeysMembersByTheirNameSymbols) {
  Pair p{1, 2};
  uint64_t closed = 0;
  const std::string text = WriteJson(p, MetaStream_JSON::eDocument_Plain, &closed);
  // The whole plain document: no version table, no spaces, the members in the order they were
  // registered, and 32-bit integers as bare JSON numbers.
  EXPECT_EQ(text, "{\"6093108618008534114\":1,\"10636992411005044695\":2}");
  EXPECT_EQ(closed, text.size());
  EXPECT_EQ(Key("a"), "6093108618008534114");
  EXPECT_EQ(Key("b"), "10636992411005044695");
}

TEST_F(MetaStreamJsonTest, FullDocumentStartsWithTheVersionTable) {
  Pair p{1, 2};
  const std::string text = WriteJson(p, MetaStream_JSON::eDocument_Full);
  const SerializedVersionInfo* info = GetSerializedVersionInfo(GetTypeDescription<Pair>());
  ASSERT_NE(info, nullptr);
  uint8_t be[8];
  // Puts the symbol into big-endian order: the shift runs from 56 down to 0, so a symbol of
  // 0x0102030405060708 gives the bytes 01, 02 and so on to 08. The expected text would otherwise
  // depend on the machine's byte order.
  for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(info->mTypeSymbolCrc >> (56 - 8 * i));
  uint32_t length = 0;
  char* b64 = Base64Encode(be, 8, &length);
  const std::string symbolText(b64, length);
  // The encoder's buffer belongs to the caller and comes from the main heap. It is copied into
  // symbolText with its explicit length before it is released.
  MainHeap::Free(b64);
  // The table's node holds its entry count, then an array with one object per type: the symbol as
  // base64 and the version CRC as a signed number. A CRC of 0xFFFFFFFF would appear as -1, hence
  // the cast to int32_t.
  const std::string expected = "{\"5103147895586703012\":{\"Stream Data\":[1],\"838020392932321549\":[{\"Stream Data\":[\"" +
                               symbolText + "\"," + std::to_string(static_cast<int32_t>(info->mVersionCrc)) +
                               "]}]},\"6093108618008534114\":1,\"10636992411005044695\":2}";
  EXPECT_EQ(text, expected);

  // The table comes back on reading, and the members with it.
  Pair back;
  Ptr<DataStream> source = CreateBufferStream(Symbol("in.json"), const_cast<char*>(text.data()), text.size());
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Full);
  ASSERT_TRUE(stream.Open(source, MetaStream::eMode_Read, 0));
  // Asked before any object is read: the version table must already be available once Open has
  // returned.
  const MetaVersionInfo* entry = stream.GetVersionInfo(GetTypeDescription<Pair>());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mVersionCrc, info->mVersionCrc);
  EXPECT_EQ(Meta::SerializeObject(&back, GetTypeDescription<Pair>(), nullptr, &stream), eMetaOpResult_Succeeded);
  EXPECT_FALSE(stream.ReportErrors());
  EXPECT_EQ(back.a, 1);
  EXPECT_EQ(back.b, 2);
}

TEST_F(MetaStreamJsonTest, NamedKeysAnonymousKeysAndSixtyFourBitText) {
  struct Row {
    const char* name;
    std::string key;
  };
  // Fixed decimal values, so a change to the symbol hash shows up here and not just as two sides
  // that change together. The names "1" and "2" are the keys that anonymous objects receive by
  // their position.
  const Row rows[] = {{"_metaVersionInfo", "5103147895586703012"},
                      {"DCArray", "838020392932321549"},
                      {"1", "16768987096479742114"},
                      {"2", "3433514057002836759"}};
  for (const Row& row : rows) EXPECT_EQ(Key(row.name), row.key) << row.name;

  // Anonymous objects in a plain (non-array) node carry their numbered keys;
  // an int64 of 1 is the base64 text of its big-endian bytes.
  Ptr<DataStream> target = CreateMemoryStream(Symbol("out.json"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(stream.Open(target, MetaStream::eMode_Write, 0));
  stream.BeginKey("x", 0);
  int32_t dummy = 5;
  // This 5 does not appear in the expected text: x comes out as an object with its two anonymous
  // children alone.
  stream.SerializeInt32(&dummy);
  for (int64_t v : {int64_t{1}, int64_t{-1}}) {
    // The token must be handed back to EndAnonObject to close this same object. The first object
    // gets the key of "1" and the second the key of "2".
    const int32_t token = stream.BeginAnonObject(nullptr);
    int64_t value = v;
    stream.SerializeInt64(&value);
    stream.EndAnonObject(token);
  }
  stream.EndKey("x");
  stream.Close();
  // Eight bytes make twelve base64 characters with one padding sign. For -1 the 64 set bits fill
  // ten groups of six, giving ten slashes; the last four bits, padded to 111100, give the 8.
  EXPECT_EQ(Text(target), "{\"" + Key("x") + "\":{\"16768987096479742114\":\"AAAAAAAAAAE=\",\"3433514057002836759\":\"//////////8=\"}}");
}

TEST_F(MetaStreamJsonTest, DescribedObjectsRoundTripInTheFullDocument) {
  Mixed m;
  m.mMin = std::numeric_limits<int64_t>::min();
  m.mMax = std::numeric_limits<int64_t>::max();
  // Above the largest int64, so the value survives only if the text and the reader treat it as
  // unsigned. mHigh does the same for 32 bits: read as signed, 0xF0000001 would be -268435455.
  m.mAll = 0xFEDCBA9876543210ull;
  m.mHigh = 0xF0000001u;
  m.mTiny = -7;
  m.mShort = 65535;
  m.mFloat = 0.1f;
  m.mDouble = 3.14159265358979;
  m.mFlag = true;
  // The quote, the backslash and the line break each need an escape in a JSON string. Written raw,
  // the quote would end the text early.
  m.mText = "quote \" slash \\ line\n end";
  for (int32_t i : {4, -5, 2147483647}) m.mList.Add(i);
  for (float x : {1.5f, -2.25f}) {
    sertest::Inner inner;
    inner.mX = x;
    inner.mTag = Symbol("tag");
    m.mInners.Add(inner);
  }
  const std::string text = WriteJson(m, MetaStream_JSON::eDocument_Full);
  Mixed back;
  // Starts as true because ReadJson leaves it alone when the open fails. The check for false below
  // can then pass only if the read really delivered a verdict.
  bool hadError = true;
  EXPECT_EQ(ReadJson(text, back, &hadError), eMetaOpResult_Succeeded) << text;
  EXPECT_FALSE(hadError);
  EXPECT_EQ(back.mMin, m.mMin);
  EXPECT_EQ(back.mMax, m.mMax);
  EXPECT_EQ(back.mAll, m.mAll);
  EXPECT_EQ(back.mHigh, m.mHigh);
  EXPECT_EQ(back.mTiny, m.mTiny);
  EXPECT_EQ(back.mShort, m.mShort);
  EXPECT_EQ(back.mFloat, m.mFloat);
  EXPECT_EQ(back.mDouble, m.mDouble);
  EXPECT_EQ(back.mFlag, m.mFlag);
  EXPECT_STREQ(back.mText.c_str(), m.mText.c_str());
  // An ASSERT rather than an EXPECT: with a shorter list the loop below would read past the stored
  // elements.
  ASSERT_EQ(back.mList.mSize, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(back.mList.mpStorage[i], m.mList.mpStorage[i]);
  ASSERT_EQ(back.mInners.mSize, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back.mInners.mpStorage[i].mX, m.mInners.mpStorage[i].mX);
    EXPECT_EQ(back.mInners.mpStorage[i].mTag, Symbol("tag"));
  }

  // The widget of the serialiser tests (base class, nested struct, Symbol, uint64) too.
  sertest::Widget w = sertest::MakeWidget(5);
  sertest::Widget wBack;
  EXPECT_EQ(ReadJson(WriteJson(w, MetaStream_JSON::eDocument_Full), wBack, &hadError), eMetaOpResult_Succeeded);
  EXPECT_FALSE(hadError);
  sertest::ExpectSameWidget(w, wBack);
}

TEST_F(MetaStreamJsonTest, RawBytesGoAsBase64AndComeBackWhole) {
  const uint8_t bytes[] = {0, 1, 2, 0xFE, 0xFF, 'J'};
  Ptr<DataStream> target = CreateMemoryStream(Symbol("out.json"), 4096, eMemoryStreamAlloc_MainHeap);
  {
    MetaStream_JSON stream(MetaStream_JSON::eDocument_Plain);
    ASSERT_TRUE(stream.Open(target, MetaStream::eMode_Write, 0));
    stream.BeginKey("raw", 0);
    // WriteData and Serialize are two ways to put raw bytes into a key, and both must give the
    // same base64 text. The cast further down is there because Serialize takes one non-const
    // pointer for both reading and writing.
    EXPECT_EQ(stream.WriteData(bytes, sizeof bytes), sizeof bytes);
    stream.EndKey("raw");
    stream.BeginKey("sub", 0);
    stream.Serialize(const_cast<uint8_t*>(bytes), sizeof bytes);
    stream.EndKey("sub");
    stream.Close();
  }
  std::string text = Text(target);
  // Six bytes make eight characters without padding: 00 01 02 becomes AAEC, and FE FF 4A becomes
  // /v9K.
  EXPECT_EQ(text, "{\"" + Key("raw") + "\":\"AAEC/v9K\",\"" + Key("sub") + "\":\"AAEC/v9K\"}");

  Ptr<DataStream> source = CreateBufferStream(Symbol("in.json"), text.data(), text.size());
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(stream.Open(source, MetaStream::eMode_Read, 0));
  uint8_t out[16] = {};
  stream.BeginKey("raw", 0);
  EXPECT_EQ(stream.ReadData(out, 4), 4u);  // bounded by the caller's count
  EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
  stream.EndKey("raw");
  stream.BeginKey("sub", 0);
  Ptr<DataStream> sub = stream.ReadSubStream(1u << 30);  // a count beyond the data allocates no more than the data
  ASSERT_TRUE(sub);
  EXPECT_EQ(Text(sub), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  stream.EndKey("sub");
  EXPECT_FALSE(stream.ReportErrors());

  // Damaged raw data gives no bytes and is reported.
  std::string damaged = "{\"" + Key("raw") + "\":\"AA!C/v9K\"}";
  Ptr<DataStream> damagedSource = CreateBufferStream(Symbol("damaged.json"), damaged.data(), damaged.size());
  MetaStream_JSON damagedStream(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(damagedStream.Open(damagedSource, MetaStream::eMode_Read, 0));
  // The first intact byte would decode to 0, so the buffer is filled with something else to show
  // whether a partial result was stored.
  std::memset(out, 0x5A, sizeof out);
  damagedStream.BeginKey("raw", 0);
  EXPECT_EQ(damagedStream.ReadData(out, sizeof out), 0u);
  damagedStream.EndKey("raw");
  EXPECT_EQ(out[0], 0x5A) << "nothing written";
  ConsoleCapture console;
  EXPECT_TRUE(damagedStream.ReportErrors());
}

TEST_F(MetaStreamJsonTest, TextsLargerThanTheOldFixedBufferAreWrittenWhole) {
  sertest::Widget w = sertest::MakeWidget(2);
  // 300 * 1024 is 307200 characters, so the document passes 262144 bytes through this one text,
  // whatever the other members add.
  std::string big(300 * 1024, 'x');
  w.mName = String(big.c_str());
  uint64_t closed = 0;
  const std::string text = WriteJson(w, MetaStream_JSON::eDocument_Full, &closed);
  EXPECT_GT(text.size(), 262144u);
  EXPECT_EQ(closed, text.size());
  sertest::Widget back;
  EXPECT_EQ(ReadJson(text, back), eMetaOpResult_Succeeded);
  EXPECT_EQ(back.mName.length(), big.size());
}

TEST_F(MetaStreamJsonTest, NumberConversionsAndAbsentValues) {
  struct Row {
    std::string json;     // members: value (int64), narrow (int32)
    int64_t value;        // expected after the read (the preset is 77)
    int32_t narrow;       // expected after the read (the preset is 88)
    bool error;           // the stream's report holds an error
    bool reported;        // "Errors/Warnings while reading" was printed
  };
  const std::string v = "\"" + Key("value") + "\"";
  const std::string n = "\"" + Key("narrow") + "\"";
  // 5000000000 needs 33 bits, so it fits value but not narrow. Fractions are cut towards zero: 2.9
  // gives 2 and -2.9 gives -2. A JSON true reads as 1. Wherever a value cannot be converted, the
  // presets 77 and 88 must still be there afterwards.
  const Row rows[] = {
      // A 64-bit JSON integer keeps all its bits in a 64-bit member.
      {"{" + v + ":5000000000," + n + ":2.9}", 5000000000, 2, false, false},
      {"{" + v + ":\"AAAAAAAAAAE=\"," + n + ":-2.9}", 1, -2, false, false},
      // A key that is absent (or null) leaves its member, with a warning but no error.
      {"{" + n + ":3}", 77, 3, false, true},
      {"{" + v + ":null," + n + ":true}", 77, 1, false, true},
      // A 64-bit number does not fit an int32: left unchanged and reported.
      {"{" + v + ":1," + n + ":5000000000}", 1, 88, true, true},
      // Numbers beyond every integer, and beyond double.
      {"{" + v + ":123456789012345678901234567890," + n + ":1e400}", 77, 88, true, true},
      // Wrong kinds.
      {"{" + v + ":[1,2]," + n + ":\"seven\"}", 77, 88, true, true},
      {"{" + v + ":\"not base64!\"," + n + ":{}}", 77, 88, true, true},
      // Base64-sized texts that are not base64 are damaged values, not bytes.
      {"{" + v + ":\"AAAAAAA!AAE=\"," + n + ":1}", 77, 1, true, true},
      {"{" + v + ":\"AAAA=AAAAAE=\"," + n + ":1}", 77, 1, true, true},
  };
  for (const Row& row : rows) {
    Wide w;
    w.mValue = 77;
    w.mNarrow = 88;
    bool error = false;
    ConsoleCapture console;
    ReadJson(row.json, w, &error);
    EXPECT_EQ(w.mValue, row.value) << row.json;
    EXPECT_EQ(w.mNarrow, row.narrow) << row.json;
    EXPECT_EQ(error, row.error) << row.json;
    // Kept apart from the error verdict: an absent or null key prints a report, because a warning
    // is listed, while the verdict stays false.
    EXPECT_EQ(console.Contains("Errors/Warnings while reading \""), row.reported) << row.json;
  }
}

TEST_F(MetaStreamJsonTest, BoolAndDoubleConversions) {
  struct Row {
    const char* json;
    bool expected;
  };
  // 0.5 must read as true, so the number is compared with zero as it is. Cutting it to an integer
  // first would give 0 and false.
  for (const Row& row : {Row{"0.0", false}, Row{"0.5", true}, Row{"0", false}, Row{"-3", true}, Row{"true", true}}) {
    sertest::Widget w;
    // Starts as the opposite of the expected answer, so a read that leaves the flag alone fails.
    w.mFlag = !row.expected;
    ReadJson("{\"" + Key("mFlag") + "\":" + row.json + "}", w);
    EXPECT_EQ(w.mFlag, row.expected) << row.json;
  }
}

TEST_F(MetaStreamJsonTest, MalformedTextFailsWithTheReportAndNeverCrashes) {
  const std::string a = "\"" + Key("a") + "\"";
  // Each text gets through Open and fails as a document. In the hex case the letter g ends the
  // escape, as it is no hex digit, so the text starts with the bytes 1 and 2.
  const std::string cases[] = {
      "{" + a + ":1",                    // cut short
      "{" + a + ":}",                    // no value
      "[[[[[[[[[[[[[[[[[[[[",           // nothing but open arrays
      std::string(5000, '['),            // nesting beyond the parser's limit
      "\x01\x02garbage",
      "{} trailing",
  };
  for (const std::string& text : cases) {
    // Cut to 40 characters so that the case of 5000 brackets does not flood a failure message.
    SCOPED_TRACE(text.substr(0, 40));
    Pair p{7, 8};
    bool error = false;
    ConsoleCapture console;
    // A damaged text is no open failure: the stream opens, and the trouble appears in its report.
    // The empty and the null stream below are the ones that Open itself refuses.
    EXPECT_GE(ReadJson(text, p, &error, "broken.json"), 0);
    EXPECT_TRUE(error);
    EXPECT_TRUE(console.Contains("Errors/Warnings while reading \""));
  }
  // An empty stream cannot be opened at all.
  std::string empty;
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Full);
  EXPECT_FALSE(stream.Open(CreateBufferStream(Symbol("e.json"), empty.data(), 0), MetaStream::eMode_Read, 0));
  EXPECT_FALSE(stream.Open(nullptr, MetaStream::eMode_Read, 0));
}

TEST_F(MetaStreamJsonTest, KeysOutOfOrderAreReportedButFound) {
  Pair p;
  ConsoleCapture console;
  bool error = true;
  // The members are read as a and then b, while the text holds b first. Finding a means going past
  // b, and then b must still be found behind the reader. That costs a warning, so the error
  // verdict is false.
  EXPECT_EQ(ReadJson("{\"" + Key("b") + "\":2,\"" + Key("a") + "\":1}", p, &error), eMetaOpResult_Succeeded);
  EXPECT_FALSE(error);
  EXPECT_EQ(p.a, 1);
  EXPECT_EQ(p.b, 2);
  EXPECT_TRUE(console.Contains("out of document order"));
}

TEST_F(MetaStreamJsonTest, KeyWithoutValueIsOneError) {
  // The node of a exists (an object) but holds no value: one error entry.
  Ptr<DataStream> source;
  std::string text = "{\"" + Key("a") + "\":{}}";
  source = CreateBufferStream(Symbol("in.json"), text.data(), text.size());
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(stream.Open(source, MetaStream::eMode_Read, 0));
  EXPECT_EQ(stream.GetStreamType(), 1);
  EXPECT_EQ(stream.GetName(), Symbol("in.json"));
  // A value that no read supplies: finding 9 afterwards proves that the missing data left the
  // variable alone.
  int32_t a = 9;
  stream.BeginKey("a", 0);
  stream.SerializeInt32(&a);
  stream.EndKey("a");
  EXPECT_EQ(a, 9);
  EXPECT_EQ(stream.GetErrorCount(), 1);
  ConsoleCapture console;
  EXPECT_TRUE(stream.ReportErrors());
  EXPECT_TRUE(console.Contains("stream data is missing. Assuming it is corrupt"));
}

// A reader that asks what is left in its block finds the members it wrote,
// and nothing in an empty object or an absent key (its old form); either way
// the reading goes on with the next member.
TEST_F(MetaStreamJsonTest, WhatIsLeftInABlockIsWhatItsKeyStillHolds) {
  Holder written;
  written.mEvolving.mValue = 7;
  written.mAfter = 3;
  const std::string members = WriteJson(written, MetaStream_JSON::eDocument_Full);
  struct Row {
    std::string mText;
    int32_t mValue;
    bool mbOldForm;
  };
  const std::string after = "\"" + Key("mAfter") + "\":3";
  // The three rows are a full block, an empty object and an absent key. The last two both leave
  // mValue at its default 0 and set the flag, and in all three mAfter must still be read as 3.
  for (const Row& row : {Row{members, 7, false}, Row{"{\"" + Key("mEvolving") + "\":{}," + after + "}", 0, true},
                         Row{"{" + after + "}", 0, true}}) {
    Holder read;
    EXPECT_EQ(ReadJson(row.mText, read), eMetaOpResult_Succeeded) << row.mText;
    EXPECT_EQ(read.mEvolving.mValue, row.mValue) << row.mText;
    EXPECT_EQ(read.mEvolving.mbOldForm, row.mbOldForm) << row.mText;
    EXPECT_EQ(read.mAfter, 3) << row.mText;
  }

  // Counted by values and nodes; nothing while writing.
  std::string text = "{\"" + Key("a") + "\":5,\"" + Key("b") + "\":{\"" + Key("c") + "\":1,\"" + Key("d") + "\":2}}";
  Ptr<DataStream> source = CreateBufferStream(Symbol("in.json"), text.data(), text.size());
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(stream.Open(source, MetaStream::eMode_Read, 0));
  // The document's root holds the two keys a and b, so 2 are left. Inside a the count is its
  // single value, which drops to 0 once read. Inside b it is the two child keys, although neither
  // has been opened.
  EXPECT_EQ(stream.GetBytesLeftInBlock(), 2u);
  stream.BeginKey("a", 0);
  EXPECT_EQ(stream.GetBytesLeftInBlock(), 1u);
  int32_t value = 0;
  stream.SerializeInt32(&value);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(stream.GetBytesLeftInBlock(), 0u);
  stream.EndKey("a");
  stream.BeginKey("b", 0);
  EXPECT_EQ(stream.GetBytesLeftInBlock(), 2u);
  stream.EndKey("b");
  Ptr<DataStream> target = CreateMemoryStream(Symbol("out.json"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream_JSON writer(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(writer.Open(target, MetaStream::eMode_Write, 0));
  writer.SerializeInt32(&value);
  // The answer is 0 even right after a value was written. This is why the reader of Evolving has
  // to test the mode first.
  EXPECT_EQ(writer.GetBytesLeftInBlock(), 0u);
}

TEST_F(MetaStreamJsonTest, RewritingAtAnEarlierPositionReplacesThatValue) {
  Ptr<DataStream> target = CreateMemoryStream(Symbol("out.json"), 4096, eMemoryStreamAlloc_MainHeap);
  MetaStream_JSON stream(MetaStream_JSON::eDocument_Plain);
  ASSERT_TRUE(stream.Open(target, MetaStream::eMode_Write, 0));
  int32_t placeholder = 0;
  stream.BeginKey("count", 0);
  // The position has to be taken inside the key and before its value, since it names the place
  // where the next value goes. Taken after SerializeInt32 it would no longer mean the placeholder.
  const uint64_t at = stream.GetPos();
  stream.SerializeInt32(&placeholder);
  stream.EndKey("count");
  stream.BeginKey("next", 0);
  int32_t next = 5;
  stream.SerializeInt32(&next);
  stream.EndKey("next");
  const uint64_t end = stream.GetPos();
  int32_t count = 42;
  stream.SetPos(at);
  stream.SerializeInt32(&count);  // lands in the first value, wherever the current node is
  stream.SetPos(end);
  EXPECT_EQ(stream.SetPos(static_cast<uint64_t>(-1)), static_cast<uint64_t>(-1));  // sign-extended
  stream.Close();
  EXPECT_EQ(Text(target), "{\"" + Key("count") + "\":42,\"" + Key("next") + "\":5}");
}

TEST_F(MetaStreamJsonTest, NumbersAreWrittenInTheShortestTextThatReadsBackTheSameValue) {
  struct Row {
    float f;
    double d;
    const char* fText;
    const char* dText;
  };
  // 0.1 + 0.2 is not the double nearest to 0.3, so its shortest faithful text needs 17 digits. The
  // float 0.1f must give 0.1 and not 0.10000000149011612, the longer text it would have as a
  // double.
  for (const Row& row : {Row{3.14159f, 3.14159265, "3.14159", "3.14159265"}, Row{0.1f, 0.1 + 0.2, "0.1", "0.30000000000000004"},
                         Row{-2.0f, 1e300, "-2.0", "1e+300"}}) {
    Mixed m;
    m.mFloat = row.f;
    m.mDouble = row.d;
    const std::string text = WriteJson(m, MetaStream_JSON::eDocument_Plain);
    // The closing comma makes the match cover the whole number. Without it, 0.1 would also be
    // found at the start of 0.10000000149011612.
    EXPECT_NE(text.find("\"" + Key("mFloat") + "\":" + row.fText + ","), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + Key("mDouble") + "\":" + row.dText + ","), std::string::npos) << text;
    Mixed back;
    EXPECT_EQ(ReadJson(text, back), eMetaOpResult_Succeeded);
    // Compares the bits, which is stricter than ==: a zero that lost its sign would pass == but
    // not this.
    EXPECT_EQ(std::memcmp(&back.mFloat, &m.mFloat, sizeof(float)), 0) << row.fText;
    EXPECT_EQ(std::memcmp(&back.mDouble, &m.mDouble, sizeof(double)), 0) << row.dText;
  }
}

TEST_F(MetaStreamJsonTest, ANumbersFormIsDecidedByItsOwnTextAlone) {
  // The buffer comes with leftovers that read as digits (or as a fraction):
  // only the characters written for the number may decide the form.
  struct Row {
    double value;
    bool single;
    const char* text;
  };
  // A text with neither fraction nor exponent gets ".0" added, so 2 becomes 2.0, while 1e+300
  // stays as it is. A scan that ran on into a leftover point would leave out the ".0".
  for (const Row& row : {Row{2.0, false, "2.0"}, Row{-2.0, true, "-2.0"}, Row{1e300, false, "1e+300"},
                         Row{0.5, true, "0.5"}, Row{12345678.0, false, "12345678.0"}}) {
    for (const char fill : {'7', '.', '\0'}) {
      char buffer[40];
      std::memset(buffer, fill, sizeof buffer);
      const int32_t n = MetaStream_JSON::FormatNumber(row.value, row.single, buffer, sizeof buffer);
      ASSERT_GT(n, 0) << row.text;
      EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), row.text) << "leftover '" << fill << "'";
      // n does not count the terminator, which must be written even where the buffer held other
      // characters.
      EXPECT_EQ(buffer[n], '\0');
    }
  }
  char tiny[4];
  // "123" and its terminator would just fill the four bytes. It is the added ".0", which makes six
  // bytes in all, that has no room.
  EXPECT_EQ(MetaStream_JSON::FormatNumber(123.0, false, tiny, sizeof tiny), -1) << "no room for the text and \".0\"";
}

TEST_F(MetaStreamJsonTest, StoredCountsBeyondWhatTheTextCanHoldAreRefused) {
  Mixed m;
  m.mList.Add(7);
  const std::string written = WriteJson(m, MetaStream_JSON::eDocument_Full);
  // The list's stored count of 1 becomes a count the text cannot hold.
  const std::string listKey = "\"" + Key("mList") + "\":{\"Stream Data\":[1]";
  const size_t at = written.find(listKey);
  ASSERT_NE(at, std::string::npos) << written;
  for (const char* count : {"20000000", "2147483647"}) {
    std::string text = written;
    // listKey ends in "[1]", so its second to last character is the count itself, and that one
    // character is replaced. The element 7 behind it stays, so the text now claims far more than
    // it holds.
    text.replace(at + listKey.size() - 2, 1, count);
    Mixed back;
    // One element is in the list beforehand. Size and capacity can then show that the refusal came
    // before the list was touched or grown.
    back.mList.Add(1);
    const int32_t capacity = back.mList.mCapacity;
    bool error = false;
    EXPECT_EQ(ReadJson(text, back, &error), eMetaOpResult_Failed) << text;
    EXPECT_EQ(back.mList.mSize, 1) << "nothing was added";
    EXPECT_EQ(back.mList.mCapacity, capacity) << "nothing was allocated for the stored count";
  }
  // A count the text can hold but that has fewer elements reads what is there.
  std::string text = written;
  text.replace(at + listKey.size() - 2, 1, "3");
  Mixed back;
  // Either result of the read is accepted here, as long as the stream opened. What is fixed is
  // that the size may not go beyond the stored count of 3.
  EXPECT_GE(ReadJson(text, back), 0);
  EXPECT_LE(back.mList.mSize, 3);
}

}  // namespace
}  // namespace jsontest
