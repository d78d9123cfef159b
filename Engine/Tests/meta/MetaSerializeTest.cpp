// The member-wise serialiser: byte layout, round trips, flags, the
// accelerator, and the remapping of older layouts through version files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "SerializeTestTypes.h"
#include "core/MainHeap.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"
#include "support/HandDescription.h"

namespace metasertest {
namespace {

using namespace sertest;
// Before the file-scope Widget a neighbour may declare in a unity batch.
using sertest::Widget;

// Covers both framings a member can have: an int32 written bare and a String wrapped in a sized
// block. The byte layout test and the missing version entry test both depend on this member order.
struct Pair {
  int32_t a = 0;
  String b;
};

struct Empty {
  int32_t mHidden = 0;  // not serialised
};

struct Skipped {
  int32_t mValue = 0;
};

// Only used by the accelerator test, so its array is built there.
struct AccelOnly {
  int32_t mA = 0;
  int32_t mHidden = 0;
  String mB;
};

}  // namespace
}  // namespace metasertest

template <> struct MetaTypeName<metasertest::Pair> { static constexpr MetaName kName{"SerTestPair"}; };
template <> struct MetaTypeName<metasertest::Empty> { static constexpr MetaName kName{"SerTestEmpty"}; };
template <> struct MetaTypeName<metasertest::Skipped> { static constexpr MetaName kName{"SerTestSkipped"}; };
template <> struct MetaTypeName<metasertest::AccelOnly> { static constexpr MetaName kName{"SerTestAccelOnly"}; };

template <> struct MetaBuilder<metasertest::Pair> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // The array is static because the class description keeps using these entries after the
    // builder has returned; the accelerator test reads mpMember->mpName long afterwards. Its size
    // matches the number of Add calls, so a new member needs a larger array too.
    static MetaMemberDescription sMembers[2];
    MetaMemberList<metasertest::Pair> list(d, sMembers);
    list.Add("a", &metasertest::Pair::a);
    list.Add("b", &metasertest::Pair::b);
  }
};
template <> struct MetaBuilder<metasertest::Empty> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // The member is described but flagged, so the type has a member list and still nothing to
    // serialise. That differs from Skipped, where the class itself carries the flag.
    static MetaMemberDescription sMembers[1];
    MetaMemberList<metasertest::Empty>(d, sMembers)
        .Add("mHidden", &metasertest::Empty::mHidden, eMetaMemberFlag_NotSerialized);
  }
};
template <> struct MetaBuilder<metasertest::Skipped> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // The flag sits on the class while mValue stays an ordinary serialisable member, so a
    // NotHandled answer can come from the class flag alone.
    d.AddFlags(eMetaClassFlag_NotSerialized);
    static MetaMemberDescription sMembers[1];
    MetaMemberList<metasertest::Skipped>(d, sMembers).Add("mValue", &metasertest::Skipped::mValue);
  }
};
template <> struct MetaBuilder<metasertest::AccelOnly> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[3];
    MetaMemberList<metasertest::AccelOnly> list(d, sMembers);
    list.Add("mA", &metasertest::AccelOnly::mA);
    // Placed between the two serialised members on purpose: the accelerator has to leave it out
    // and close the gap, which puts mB at index 1 rather than 2.
    list.Add("mHidden", &metasertest::AccelOnly::mHidden, eMetaMemberFlag_NotSerialized);
    list.Add("mB", &metasertest::AccelOnly::mB);
  }
};

namespace metasertest {
namespace {

// Pins the exact bytes of the main section. The block size word 0x0A is 10: 4 for the size word
// itself, 4 for the text length and 2 for "hi". With the leading int32 that makes 4 + 10 = 14
// bytes. The length is passed to std::string explicitly because the literal contains zero bytes
// and would otherwise end after the first 0x07.
TEST_F(SerializeTest, IntAndTextMembersHaveTheDocumentedBytes) {
  Pair p;
  p.a = 7;
  p.b = "hi";
  int32_t result = 0;
  Ptr<DataStream> bytes = WriteToMemory(p, &result);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(result, eMetaOpResult_Succeeded);
  // int32 carries the no-block flag; the String stands in a block whose size
  // counts its own four bytes.
  const std::string expected("\x07\x00\x00\x00"
                             "\x0A\x00\x00\x00"
                             "\x02\x00\x00\x00"
                             "hi",
                             14);
  EXPECT_EQ(MainSection(bytes), expected);
}

TEST_F(SerializeTest, WidgetRoundTripsThroughTheBinaryStream) {
  for (int32_t seed : {1, 2, 250}) {
    Widget original = MakeWidget(seed);
    int32_t result = 0;
    Ptr<DataStream> bytes = WriteToMemory(original, &result);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(result, eMetaOpResult_Succeeded);
    // A fresh object is read into, so a member the reader misses keeps its default and shows up in
    // the comparison with the original.
    Widget copy;
    uint32_t flags = 0;
    EXPECT_EQ(ReadFromMemory(bytes, copy, &flags), eMetaOpResult_Succeeded) << seed;
    EXPECT_TRUE(flags & MetaStream::eStreamFlag_VersionsMatch);
    EXPECT_FALSE(flags & MetaStream::eStreamFlag_MembersConverted);
    ExpectSameWidget(original, copy);
    EXPECT_EQ(copy.mTransient, 0) << "a member flagged not serialised is neither written nor read";
  }
}

// Looks at the version table of the writing stream itself, so it drives SerializeObject directly
// and queries the entries before Close. Serialising one Widget must also enter the types reached
// through it, each with the CRC of its running layout, since that is what a reader compares
// against.
TEST_F(SerializeTest, VersionTableNamesEveryMemberWiseType) {
  Widget w = MakeWidget(3);
  MetaStream stream;
  ASSERT_TRUE(stream.BeginWriteToMemory(ResourceAddress(Symbol("table")), 0));
  ASSERT_EQ(Meta::SerializeObject(&w, GetTypeDescription<Widget>(), nullptr, &stream), eMetaOpResult_Succeeded);
  for (MetaClassDescription* d : {GetTypeDescription<Widget>(), GetTypeDescription<Base>(),
                                  GetTypeDescription<Inner>(), GetTypeDescription<Symbol>()}) {
    const MetaVersionInfo* entry = stream.GetVersionInfo(d);
    ASSERT_NE(entry, nullptr) << d->GetTypeName().c_str();
    EXPECT_EQ(entry->mVersionCrc, GetSerializedVersionInfo(d)->mVersionCrc);
  }
  stream.Close();
}

TEST_F(SerializeTest, TypesWithNothingToSerialise) {
  // No serialisable members: nothing but the key scope, answer 1 both ways.
  Empty e;
  // A value other than the default, so that finding 0 in the object read back proves the 5 was not
  // carried across.
  e.mHidden = 5;
  int32_t result = 0;
  Ptr<DataStream> bytes = WriteToMemory(e, &result);
  EXPECT_EQ(result, eMetaOpResult_Succeeded);
  EXPECT_EQ(MainSection(bytes), std::string());
  Empty back;
  EXPECT_EQ(ReadFromMemory(bytes, back), eMetaOpResult_Succeeded);
  EXPECT_EQ(back.mHidden, 0);

  // A type flagged not serialised answers 2 and writes nothing.
  Skipped s;
  MetaStream stream;
  ASSERT_TRUE(stream.BeginWriteToMemory(ResourceAddress(Symbol("skip")), 0));
  EXPECT_EQ(Meta::SerializeMembers(&s, GetTypeDescription<Skipped>(), nullptr, &stream), eMetaOpResult_NotHandled);
  EXPECT_EQ(stream.GetPos(), 0u);
  // Having no table entry matters as much as having no bytes: the class flag must be honoured
  // before the type is entered in the version table.
  EXPECT_EQ(stream.GetVersionInfo(GetTypeDescription<Skipped>()), nullptr);
  stream.Close();
}

// Runs one write for each result a member can return and checks what the whole object reports.
TEST_F(SerializeTest, FailingMemberStopsTheWalkAndKeepsItsResult) {
  struct Case {
    int32_t memberResult;
    int32_t expected;
  };
  // 2 (nothing to do) counts as success; 0 and 3 are passed on unchanged.
  for (const Case& c : {Case{eMetaOpResult_NotHandled, eMetaOpResult_Succeeded},
                        Case{eMetaOpResult_Failed, eMetaOpResult_Failed},
                        Case{eMetaOpResult_OutOfMemory, eMetaOpResult_OutOfMemory}}) {
    // Must be set before the write, because the member returns this value from inside
    // WriteToMemory.
    gFailResultOnWrite = c.memberResult;
    Fragile f;
    // -1 equals none of the expected results, so a call that never stores its answer cannot pass.
    int32_t result = -1;
    WriteToMemory(f, &result);
    EXPECT_EQ(result, c.expected) << c.memberResult;
  }
}

TEST_F(SerializeTest, AcceleratorIsBuiltOnceAndSharedByThreads) {
  MetaClassDescription* d = GetTypeDescription<AccelOnly>();
  // Holds only while nothing earlier in the process has serialised AccelOnly. Using the type in
  // another test would build the array first and break this check, and the race below would no
  // longer be exercised.
  ASSERT_EQ(d->mpSerializeAccel, nullptr);
  // Sized up front: each thread stores into its own element, so the vector needs no lock and must
  // not grow while the threads run.
  std::vector<MetaSerializeAccel*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop variable changes while the threads run; the
  // rest is captured by reference and stays alive until the joins below.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = BuildSerializeAccel(d); });
  // Reading the results is only valid after the joins, which make the writes of the other threads
  // visible here.
  for (std::thread& t : threads) t.join();
  for (MetaSerializeAccel* a : seen) EXPECT_EQ(a, seen[0]);
  ASSERT_EQ(d->mpSerializeAccel, seen[0]);

  // Serialisable members in order, then the all-null entry.
  const MetaSerializeAccel* a = seen[0];
  ASSERT_NE(a[0].mpMember, nullptr);
  EXPECT_STREQ(a[0].mpMember->mpName, "mA");
  // The entry holds the functions already resolved for the member's type: the int32 specialisation
  // for serialising, and the general PostSerializeMembers for the step after it.
  EXPECT_EQ(a[0].mpSerialize, GetTypeDescription<int32_t>()->GetOperationSpecialization(eMetaOp_Serialize));
  EXPECT_EQ(a[0].mpPostSerialize, &Meta::PostSerializeMembers);
  ASSERT_NE(a[1].mpMember, nullptr);
  EXPECT_STREQ(a[1].mpMember->mpName, "mB");
  EXPECT_EQ(a[2].mpMember, nullptr);
  EXPECT_EQ(a[2].mpSerialize, nullptr);
  EXPECT_EQ(a[2].mpPostSerialize, nullptr);

  // A type without serialisable members gets no array and nothing is cached. A null
  // mpSerializeAccel can therefore mean either "not built yet" or "nothing to build".
  EXPECT_EQ(BuildSerializeAccel(GetTypeDescription<Empty>()), nullptr);
  EXPECT_EQ(GetTypeDescription<Empty>()->mpSerializeAccel, nullptr);
}

// --- Remapping ----------------------------------------------------------------------------------

// The layout an older build wrote under the name "SerTestRemapped", described
// by hand and never registered: the running type of that name is Remapped.
struct OldOpaque {
  uint32_t mWord = 0;
};

// Compared with Remapped, mNarrowed is wider here, the three mGone members have no counterpart,
// and mAdded is absent. mTail comes last, so any miscounted byte before it corrupts its value.
struct OldRemapped {
  int32_t mKept = 0;
  String mText;
  int32_t mNarrowed = 0;
  String mGoneText;
  int32_t mGoneInt = 0;
  OldOpaque mGoneOpaque;
  int32_t mTail = 0;
};

// The defaults differ from the values the old object is given, so a member that was never read is
// told apart from one that was.
struct Remapped {
  int32_t mKept = -1;
  String mText;
  int16_t mNarrowed = -1;
  String mAdded = "default";
  int32_t mTail = -1;
};

struct OldNoConversion {
  int32_t mValue = 0;
  int32_t mTail = 0;
};

// mValue has the same name as in OldNoConversion but another type. Its default 2.5 is neither the
// old number 9 nor 0, so a wrongly converted or cleared value is noticed.
struct NoConversion {
  float mValue = 2.5f;
  int32_t mTail = -1;
};

struct NoVersionFile {
  String mOnly;
};

}  // namespace
}  // namespace metasertest

// These names must equal the ones given to the hand-built descriptions in the tests below. The
// same type name with a different layout CRC is what sends the reader to a version file.
template <> struct MetaTypeName<metasertest::Remapped> { static constexpr MetaName kName{"SerTestRemapped"}; };
template <> struct MetaTypeName<metasertest::NoConversion> { static constexpr MetaName kName{"SerTestNoConversion"}; };
template <> struct MetaTypeName<metasertest::NoVersionFile> { static constexpr MetaName kName{"SerTestNoVersionFile"}; };

template <> struct MetaBuilder<metasertest::Remapped> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[5];
    MetaMemberList<metasertest::Remapped> list(d, sMembers);
    list.Add("mKept", &metasertest::Remapped::mKept);
    list.Add("mText", &metasertest::Remapped::mText);
    list.Add("mNarrowed", &metasertest::Remapped::mNarrowed);
    list.Add("mAdded", &metasertest::Remapped::mAdded);
    list.Add("mTail", &metasertest::Remapped::mTail);
  }
};
template <> struct MetaBuilder<metasertest::NoConversion> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[2];
    MetaMemberList<metasertest::NoConversion> list(d, sMembers);
    list.Add("mValue", &metasertest::NoConversion::mValue);
    list.Add("mTail", &metasertest::NoConversion::mTail);
  }
};
template <> struct MetaBuilder<metasertest::NoVersionFile> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[1];
    MetaMemberList<metasertest::NoVersionFile>(d, sMembers).Add("mOnly", &metasertest::NoVersionFile::mOnly);
  }
};

namespace metasertest {
namespace {

// Writes the single word of an OldOpaque. The stream arrives through pUserData, and the word goes
// out with no block around it because the type's description carries the no-block flag.
int32_t SerializeOpaque(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  static_cast<MetaStream*>(pUserData)->SerializeUInt32(&static_cast<OldOpaque*>(pObj)->mWord);
  return eMetaOpResult_Succeeded;
}

class RemapTest : public SerializeTest {
 protected:
  // Builds the resource tree that version files are saved to and loaded from. The master location
  // has to exist before the scratch folder can be attached to it as a child. A fatal failure here
  // skips the test body but TearDown still runs, possibly with mTool unset.
  void SetUp() override {
    SerializeTest::SetUp();
    ASSERT_FALSE(mFolder.Path().empty());
    ResourceLogicalLocation::CreateMaster();
    mTool = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Tool>/Meta/"), String(mFolder.Path().c_str()),
                                                            true);
    ASSERT_TRUE(mTool);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("Tool"), 0, Ptr<ResourceLogicalLocation>(mTool.get()));
  }
  // Drops the fixture's own reference before the locations and then the directories are shut down,
  // the reverse of how SetUp acquired them. mFolder is destroyed later, with the fixture, so the
  // folder outlives the locations that map onto it.
  void TearDown() override {
    mTool = nullptr;
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mTool;
};

// Member text offered to the handler, and the value it read for the one it claims.
struct HandlerLog {
  std::vector<std::string> offered;
  String claimedValue;
};

// Returning false leaves the stream untouched, and the reader then skips the member itself.
// Returning true means the value has been consumed here.
bool ClaimGoneText(MetaStream* stream, MetaMemberDescription* member, void* pUserData) {
  HandlerLog* log = static_cast<HandlerLog*>(pUserData);
  log->offered.emplace_back(member->mpName);
  if (std::strcmp(member->mpName, "mGoneText") != 0) return false;
  // Reads the text without a BeginBlock, although a String member is stored in a block: the size
  // word has already been consumed when the handler is called.
  stream->SerializeString(&log->claimedValue);
  return true;
}

TEST_F(RemapTest, OlderLayoutIsReadMemberByMemberThroughItsVersionFile) {
  // The old layout: kept, converted, removed (blocked, unblocked registered,
  // unblocked unregistered) members, and a tail that must land exactly.
  HandDescription opaque("SerTestOpaqueGone", sizeof(OldOpaque));
  opaque.get()->AddFlags(eMetaClassFlag_NoBlock);
  static MetaOperationDescription sOpaqueOps[1];
  MetaOperationList(*opaque.get(), sOpaqueOps).Add(eMetaOp_Serialize, &SerializeOpaque);

  HandDescription old("SerTestRemapped", sizeof(OldRemapped));
  // Static, like the arrays in the builders, so the entries outlive the local description that
  // refers to them. The order of the Add calls below is the order of the members in the written
  // bytes.
  static MetaMemberDescription sOld[7];
  MetaMemberList<OldRemapped> list(*old.get(), sOld);
  list.Add("mKept", &OldRemapped::mKept);
  list.Add("mText", &OldRemapped::mText);
  list.Add("mNarrowed", &OldRemapped::mNarrowed);
  list.Add("mGoneText", &OldRemapped::mGoneText);
  list.Add("mGoneInt", &OldRemapped::mGoneInt);
  static OldRemapped sProbe;
  // AddAt takes a plain byte offset, measured here as the distance between a real object and its
  // member. The member's description is passed in by hand because OldOpaque has no MetaBuilder to
  // supply one.
  const int32_t opaqueOffset = static_cast<int32_t>(reinterpret_cast<char*>(&sProbe.mGoneOpaque) -
                                                   reinterpret_cast<char*>(&sProbe));
  list.AddAt("mGoneOpaque", opaqueOffset, opaque.get(), 0);
  list.Add("mTail", &OldRemapped::mTail);

  OldRemapped before;
  before.mKept = 41;
  before.mText = "kept text";
  // The low half 0x2345 is positive as an int16, so the expected value involves no sign change.
  before.mNarrowed = 0x12345;  // narrows to its low 16 bits
  before.mGoneText = "gone text";
  before.mGoneInt = 77;
  before.mGoneOpaque.mWord = 0xDEADBEEF;
  before.mTail = 1234567;
  int32_t result = 0;
  Ptr<DataStream> bytes = WriteToMemory(&before, old.get(), &result);
  ASSERT_EQ(result, eMetaOpResult_Succeeded);

  MetaClassDescription* current = GetTypeDescription<Remapped>();
  const SerializedVersionInfo* oldInfo = GetSerializedVersionInfo(old.get());
  // If the CRCs were equal the reader would take the stream for the running layout, and the
  // remapping would not be tested.
  ASSERT_NE(oldInfo->mVersionCrc, GetSerializedVersionInfo(current)->mVersionCrc);
  // Has to happen before the reads below: the stream carries just the type and version CRCs, and
  // the old member list comes from this file, whose name is built from those two numbers.
  ASSERT_TRUE(SaveSerializedVersionInfo(*oldInfo));
  ASSERT_TRUE(mFolder.Exists(MakeVersionFileName(oldInfo->mTypeSymbolCrc, oldInfo->mVersionCrc, false).c_str()));

  // The same bytes are read twice, first with the reader skipping the dropped members alone, then
  // with the handler taking one of them. Both passes must reach mTail at the same position.
  for (bool withHandler : {false, true}) {
    Remapped after;
    // Declared before the stream, so it is still alive for as long as the stream holds a pointer
    // to it.
    HandlerLog log;
    MetaStream stream;
    ASSERT_TRUE(stream.Open(bytes, MetaStream::eMode_Read, 0));
    EXPECT_FALSE(stream.GetFlags() & MetaStream::eStreamFlag_VersionsMatch);
    if (withHandler) stream.PushMemberHandler(&ClaimGoneText, &log);
    EXPECT_EQ(Meta::SerializeObject(&after, current, nullptr, &stream), eMetaOpResult_Succeeded);
    EXPECT_TRUE(stream.GetFlags() & MetaStream::eStreamFlag_MembersConverted);
    EXPECT_FALSE(stream.HasReadFault());
    stream.Close();

    EXPECT_EQ(after.mKept, 41);
    EXPECT_STREQ(after.mText.c_str(), "kept text");
    EXPECT_EQ(after.mNarrowed, 0x2345);
    EXPECT_STREQ(after.mAdded.c_str(), "default") << "a member the old layout lacks keeps its value";
    EXPECT_EQ(after.mTail, 1234567) << "every dropped member was skipped by exactly its bytes";
    if (withHandler) {
      // The handler sees the dropped members alone, in stream order. mNarrowed is converted, not
      // dropped, and so is not offered.
      EXPECT_EQ(log.offered, (std::vector<std::string>{"mGoneText", "mGoneInt", "mGoneOpaque"}));
      EXPECT_STREQ(log.claimedValue.c_str(), "gone text");
    }
  }
}

TEST_F(RemapTest, UnconvertibleTypeChangeAndMissingLayoutsFail) {
  HandDescription old("SerTestNoConversion", sizeof(OldNoConversion));
  static MetaMemberDescription sOld[2];
  MetaMemberList<OldNoConversion> list(*old.get(), sOld);
  list.Add("mValue", &OldNoConversion::mValue);
  list.Add("mTail", &OldNoConversion::mTail);
  OldNoConversion before{9, 42};
  GetTypeDescription<NoConversion>();  // the version file is named after the registered type
  Ptr<DataStream> bytes = WriteToMemory(&before, old.get());
  ASSERT_TRUE(SaveSerializedVersionInfo(*GetSerializedVersionInfo(old.get())));

  // int32 to float has no conversion: the old value is read and dropped, the
  // member keeps its value, the rest is still read, and the answer is 0.
  NoConversion after;
  EXPECT_EQ(ReadFromMemory(bytes, after), eMetaOpResult_Failed);
  EXPECT_EQ(after.mValue, 2.5f);
  // The old main section is the int32 9 followed by the int32 42. Reading 42 here shows that the
  // four bytes of the unusable 9 were consumed before the walk went on.
  EXPECT_EQ(after.mTail, 42);

  // A changed layout whose version file does not exist cannot be read.
  HandDescription oldNoFile("SerTestNoVersionFile", sizeof(OldNoConversion));
  static MetaMemberDescription sNoFile[1];
  // Describes just the first member of OldNoConversion, so the stream holds the 9 and not the 42.
  // No version info is saved for this description, which leaves its CRC without a file.
  MetaMemberList<OldNoConversion>(*oldNoFile.get(), sNoFile).Add("mValue", &OldNoConversion::mValue);
  Ptr<DataStream> orphan = WriteToMemory(&before, oldNoFile.get());
  NoVersionFile target;
  EXPECT_EQ(ReadFromMemory(orphan, target), eMetaOpResult_Failed);
}

TEST_F(SerializeTest, ReadingATypeMissingFromTheVersionTableFails) {
  // A stream whose table lacks the type (versions do not all match because a
  // listed type differs) answers 0 without reading.
  Pair p;
  p.a = 3;
  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("partial")), 0));
  SerializedVersionInfo bogus;
  bogus.mTypeSymbolCrc = GetTypeDescription<Widget>()->mHash.GetCRC();
  bogus.mVersionCrc = 0x1234;  // not the running CRC
  // Widget is a known type, so its wrong CRC keeps the stream from counting as fully matching. The
  // reader then has to look Pair up in the table, where it has no entry.
  writer.AddVersionInfo(bogus);
  // Written as a bare int32 instead of through SerializeObject, which would have entered Pair in
  // the table. The value 3 is there to be read, so back.a staying 0 shows that the reader stopped
  // before touching it.
  writer.SerializeInt32(&p.a);
  Ptr<DataStream> bytes = writer.CloseToDataStream();
  Pair back;
  EXPECT_EQ(ReadFromMemory(bytes, back), eMetaOpResult_Failed);
  EXPECT_EQ(back.a, 0);
}

}  // namespace
}  // namespace metasertest
