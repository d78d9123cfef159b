// Version records: the CRC of a type's serialised layout, the version file
// names, and writing and reading version files under "<Tool>/Meta/".
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "MetaStreamTestSupport.h"
#include "core/Crc.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/SerializedVersionInfo.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"

using namespace metastreamtest;

// --- Test types -----------------------------------------------------------------------------

namespace versiontest {
// One member of a bare type and one of a blocked type, so both values of the per-member flag show
// up in a record.
struct Pair {
  int32_t a = 0;
  String b;
};
// Its field is not described at all; the flag on the type alone decides that it is left out.
struct Hidden {
  int32_t x = 0;
};
// Of the four members only kept and bare leave a record. The other two are dropped for different
// reasons, one by a flag on the member and one by a flag on the member's type.
struct WithSkipped {
  int32_t kept = 0;
  int32_t skipped = 0;   // member flagged not serialised
  Hidden hidden;         // type flagged not serialised
  int32_t bare = 0;      // member flagged without block
};
struct Empty {};
struct Continued {
  int32_t v = 0;
};
struct Template {};
// Counts runs of Continued's own operation. The test compares a difference, so the starting value
// does not matter.
int gContinuedCalls = 0;
}  // namespace versiontest

using versiontest::Continued;
using versiontest::Empty;
using versiontest::Hidden;
using versiontest::Pair;
using versiontest::Template;
using versiontest::WithSkipped;

// The format zero test writes this name as text into a file and expects the type to be found by
// it, so the two spellings have to agree.
template <> struct MetaTypeName<Pair> { static constexpr MetaName kName{"VersionTestPair"}; };
template <> struct MetaBuilder<Pair> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // One slot for each Add below; another member needs a larger array.
    static MetaMemberDescription sMembers[2];
    MetaMemberList<Pair> members(d, sMembers);
    // The order of the Add calls is the order of the records, and it enters the CRC: swapping
    // these two lines would give the type another version.
    members.Add("a", &Pair::a);
    members.Add("b", &Pair::b);
  }
};
template <> struct MetaTypeName<Hidden> { static constexpr MetaName kName{"VersionTestHidden"}; };
template <> struct MetaBuilder<Hidden> {
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NotSerialized); }
};
template <> struct MetaTypeName<WithSkipped> { static constexpr MetaName kName{"VersionTestWithSkipped"}; };
template <> struct MetaBuilder<WithSkipped> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaMemberDescription sMembers[4];
    MetaMemberList<WithSkipped> members(d, sMembers);
    members.Add("kept", &WithSkipped::kept);
    members.Add("skipped", &WithSkipped::skipped, eMetaMemberFlag_NotSerialized);
    members.Add("hidden", &WithSkipped::hidden);
    // An int32 is bare even without this flag, so the byte hashed for this member is 0, the same
    // as for kept.
    members.Add("bare", &WithSkipped::bare, eMetaMemberFlag_NoBlock);
  }
};
template <> struct MetaTypeName<Empty> { static constexpr MetaName kName{"VersionTestEmpty"}; };
template <> struct MetaBuilder<Empty> {
  // NoBlock makes the type bare, so its CRC starts from the zero word instead of the word of FF
  // bytes.
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NoBlock); }
};
// A type whose own version operation continues the default's CRC over one byte 1.
template <> struct MetaTypeName<Continued> { static constexpr MetaName kName{"VersionTestContinued"}; };
template <> struct MetaBuilder<Continued> {
  static int32_t GetVersionInfo(void* obj, MetaClassDescription* d, MetaMemberDescription* m, void* info) {
    ++versiontest::gContinuedCalls;
    // The default has to run first: it fills the record, and the extra byte below carries on from
    // the CRC it leaves there.
    const int32_t r = Meta::ComputeVersionInfo(obj, d, m, info);
    SerializedVersionInfo* record = static_cast<SerializedVersionInfo*>(info);
    const uint8_t one = 1;
    record->mVersionCrc = CRC32(record->mVersionCrc, &one, 1);
    // The default's result is passed on unchanged, so a failure there is not hidden.
    return r;
  }
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOps[1];
    // Once registered, this function is what the version lookup runs for the type, which is why it
    // has to call the default itself.
    MetaOperationList(d, sOps).Add(eMetaOp_GetVersionInfo, &GetVersionInfo);
  }
};
template <> struct MetaTypeName<Template> { static constexpr MetaName kName{"Map<int,class Thing::Part>"}; };
template <> struct MetaBuilder<Template> {
  // Holds what the file name test wants cleaned: two "class" prefixes, a blank before the star,
  // and the characters <, :, * and >. The name in MetaTypeName above has no star, so the expected
  // file names can only come from this one.
  static constexpr const char* kRegisteredName = "class Map<int,class Thing::Part *>";
  static void BuildTypeDescription(MetaClassDescription&) {}
};

namespace {

uint32_t Crc(uint32_t crc, const void* bytes, uint32_t n) { return CRC32(crc, bytes, n); }

// The CRC step of one member record.
uint32_t MemberStep(uint32_t crc, const char* name, uint64_t typeSymbol, bool blocked, uint32_t typeCrc) {
  // The name goes in without its terminating zero. For the one-letter name "a" the whole step
  // covers 1 + 8 + 1 + 4 = 14 bytes: name, type Symbol, flag and the CRC of the member's type. The
  // integers are hashed as they lie in memory.
  crc = Crc(crc, name, static_cast<uint32_t>(std::strlen(name)));
  crc = Crc(crc, &typeSymbol, 8);
  // A byte of fixed size and value, since the size of bool is left to the compiler.
  const uint8_t b = blocked ? 1 : 0;
  crc = Crc(crc, &b, 1);
  return Crc(crc, &typeCrc, 4);
}

// A type's CRC starts from one of these two words: FF bytes for a blocked type, zeros for a bare
// one.
const uint8_t kBlockWord[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kBareWord[4] = {0, 0, 0, 0};

}  // namespace

TEST(SerializedVersionInfo, Int32CrcCoversItsBareWordAndSymbol) {
  const SerializedVersionInfo* info = GetSerializedVersionInfo(GetTypeDescription<int32_t>());
  ASSERT_NE(info, nullptr);
  // These are literals on purpose of comparison: values computed here with the same hash functions
  // would change along with them and hide a change in the hashing.
  EXPECT_EQ(info->mTypeSymbolCrc, 0x7CACEEBCD26D075Cull);
  EXPECT_EQ(info->mVersionCrc, 0x547DECAFu);
  EXPECT_FALSE(info->mbBlocked);
  EXPECT_EQ(info->mSize, 4);
  EXPECT_TRUE(info->mMembers.empty());
  // A record computed from the description has no file behind it; a loaded record carries its
  // file's name, as the save test checks.
  EXPECT_TRUE(info->mFileName.empty());
}

TEST(SerializedVersionInfo, SymbolRecordIsFixedAndNamesItsFile) {
  const SerializedVersionInfo* info = GetSerializedVersionInfo(GetTypeDescription<Symbol>());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->mTypeSymbolCrc, 0x004F023463D89FB0ull);
  EXPECT_EQ(info->mVersionCrc, 0x8472F3D3u);
  // The text in brackets is the CRC in base 36 with the digits 0-9 and a-z: 0x8472F3D3 is
  // 2222126035, which gives 10qzvf7.
  EXPECT_EQ(MakeVersionFileName(info->mTypeSymbolCrc, info->mVersionCrc, false), "Symbol(10qzvf7).vers");
}

TEST(SerializedVersionInfo, MemberRecordsAndTheirCrc) {
  const uint32_t intCrc = GetSerializedVersionInfo(GetTypeDescription<int32_t>())->mVersionCrc;
  const SerializedVersionInfo* stringInfo = GetSerializedVersionInfo(GetTypeDescription<String>());
  const uint64_t stringSymbol = Symbol("String").GetCRC();
  // Without member records the CRC covers just the start word and the type's own Symbol, 4 + 8 =
  // 12 bytes.
  EXPECT_EQ(stringInfo->mVersionCrc, Crc(Crc(0, kBlockWord, 4), &stringSymbol, 8));

  const SerializedVersionInfo* info = GetSerializedVersionInfo(GetTypeDescription<Pair>());
  ASSERT_NE(info, nullptr);
  // With members, the type's own Symbol stays out of the CRC: the start word is followed directly
  // by one step per member. The same members under another type name would therefore give the same
  // CRC.
  uint32_t expected = Crc(0, kBlockWord, 4);
  expected = MemberStep(expected, "a", 0x7CACEEBCD26D075Cull, false, intCrc);
  // The CRC of the member's type is part of the step, so a new version of String also gives Pair a
  // new version.
  expected = MemberStep(expected, "b", stringSymbol, true, stringInfo->mVersionCrc);
  EXPECT_EQ(info->mVersionCrc, expected);
  EXPECT_TRUE(info->mbBlocked);
  ASSERT_EQ(info->mMembers.size(), 2u);
  EXPECT_EQ(info->mMembers[0].mName, "a");
  EXPECT_EQ(info->mMembers[0].mTypeName, "int32");
  EXPECT_FALSE(info->mMembers[0].mbBlocked);
  EXPECT_EQ(info->mMembers[0].mSize, 4);
  EXPECT_EQ(info->mMembers[0].mVersionCrc, intCrc);
  EXPECT_EQ(info->mMembers[1].mTypeName, "String");
  EXPECT_TRUE(info->mMembers[1].mbBlocked);
}

TEST(SerializedVersionInfo, SkippedMembersLeaveNoRecordAndNoCrc) {
  const uint32_t intCrc = GetSerializedVersionInfo(GetTypeDescription<int32_t>())->mVersionCrc;
  const SerializedVersionInfo* info = GetSerializedVersionInfo(GetTypeDescription<WithSkipped>());
  ASSERT_EQ(info->mMembers.size(), 2u);
  EXPECT_EQ(info->mMembers[0].mName, "kept");
  EXPECT_EQ(info->mMembers[1].mName, "bare");
  // There is no step for skipped or hidden, so adding a member that is not serialised leaves the
  // version as it was.
  uint32_t expected = Crc(0, kBlockWord, 4);
  expected = MemberStep(expected, "kept", 0x7CACEEBCD26D075Cull, false, intCrc);
  expected = MemberStep(expected, "bare", 0x7CACEEBCD26D075Cull, false, intCrc);
  EXPECT_EQ(info->mVersionCrc, expected);

  // A type flagged not serialised has an empty record.
  const SerializedVersionInfo* hidden = GetSerializedVersionInfo(GetTypeDescription<Hidden>());
  // Even the Symbol is zero here, so such a record cannot be matched to its type by looking at it.
  EXPECT_EQ(hidden->mVersionCrc, 0u);
  EXPECT_EQ(hidden->mTypeSymbolCrc, 0u);
  EXPECT_TRUE(hidden->mMembers.empty());

  // A bare type without members hashes its zero word and its Symbol.
  const uint64_t emptySymbol = Symbol("VersionTestEmpty").GetCRC();
  EXPECT_EQ(GetSerializedVersionInfo(GetTypeDescription<Empty>())->mVersionCrc,
            Crc(Crc(0, kBareWord, 4), &emptySymbol, 8));
}

TEST(SerializedVersionInfo, ComputedOnceThroughTheTypesOwnOperation) {
  MetaClassDescription* d = GetTypeDescription<Continued>();
  // The count rises by one only if nothing has asked for this record before, because a stored
  // record skips the operation. No other test may therefore request Continued's version.
  const int before = versiontest::gContinuedCalls;
  const SerializedVersionInfo* first = GetSerializedVersionInfo(d);
  const SerializedVersionInfo* second = GetSerializedVersionInfo(d);
  // The pointers are compared, not the contents: callers share one record per description, and the
  // description keeps it in mpVersionInfo.
  EXPECT_EQ(first, second);
  EXPECT_EQ(versiontest::gContinuedCalls, before + 1);
  EXPECT_EQ(d->mpVersionInfo, first);
  // The default's CRC of a member-less blocked type, continued over one byte 1.
  const uint64_t symbol = d->mHash.GetCRC();
  const uint8_t one = 1;
  EXPECT_EQ(first->mVersionCrc, Crc(Crc(Crc(0, kBlockWord, 4), &symbol, 8), &one, 1));
  EXPECT_EQ(GetSerializedVersionInfo(nullptr), nullptr);
}

TEST(SerializedVersionInfo, FileNamesAreCleanedForTheFileSystem) {
  MetaClassDescription* d = GetTypeDescription<Template>();
  const uint64_t symbol = d->mHash.GetCRC();
  // The cleaned name "Map<int,Thing::Part*>"; the raw name keeps its blanks.
  EXPECT_EQ(MakeVersionFileName(symbol, 36, false), "Map_int,Thing__Part__(10).vers");
  // Both names lose the word class and get underscores for <, :, * and >. With true, the blank
  // before the star is kept and replaced as well, which gives three underscores before the bracket
  // instead of two. The CRC 36 above reads 10 in base 36.
  EXPECT_EQ(MakeVersionFileName(symbol, 0, true), "Map_int,Thing__Part___(0).vers");
  // The largest CRC takes seven base-36 digits. Shorter ones are not padded: 35 gives z and 0
  // gives 0.
  EXPECT_EQ(MakeVersionFileName(GetTypeDescription<int32_t>()->mHash.GetCRC(), 0xFFFFFFFFu, false), "int32(1z141z3).vers");
  // An unregistered type is named by its Symbol's decimal text.
  EXPECT_EQ(MakeVersionFileName(12345, 35, false), "12345(z).vers");
}

// --- Version files ----------------------------------------------------------------------------

namespace {

// A scratch folder registered as the concrete location "<Tool>/Meta/" under
// the master location, for the whole suite.
class VersionFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/versionfilesXXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so pattern has to be a writable
    // array and not a string literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    sFolder = pattern;
    // The master has to exist before the folder's location can be attached to it below.
    ResourceLogicalLocation::CreateMaster();
    sTool = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Tool>/Meta/"), String((sFolder + "/").c_str()), false);
    ASSERT_TRUE(sTool);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("Tool"), 0, Ptr<ResourceLogicalLocation>(sTool));
  }
  static void TearDownTestSuite() {
    // No location outlives the suite (another suite may register its own "<Tool>/Meta/").
    sTool = nullptr;
    // The order runs from users to used: the static pointer is dropped first, then the locations,
    // then the directories, and the folder on disk goes last.
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
    // The quotes keep the path one word for the shell; the fixed pattern puts no quote of its own
    // into it.
    std::string command = "rm -rf '" + sFolder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  // Writes a file into the folder through the location, so it is listed.
  static void WriteFile(const String& name, const Bytes& bytes) {
    Ptr<DataStream> out = sTool->CreateResource(name, eResourceAccess_Write);
    // A failed ASSERT leaves only this helper, and the calling test carries on with its next line.
    ASSERT_TRUE(out);
    DataStreamOp op;
    // The same struct serves reads, so its buffer pointer is not const and the cast is needed to
    // write from constant bytes.
    op.mpBuffer = const_cast<uint8_t*>(bytes.data());
    op.mSize = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(out->Write(op));
  }
  static Bytes ReadFile(const String& name) {
    return StreamBytes(sTool->OpenStream(Symbol(name), eResourceAccess_Read, 0));
  }

  static std::string sFolder;
  static Ptr<ResourceConcreteLocation> sTool;
};

std::string VersionFiles::sFolder;
Ptr<ResourceConcreteLocation> VersionFiles::sTool;

}  // namespace

TEST_F(VersionFiles, SaveWritesFormatOneOnceAndLoadReadsItBack) {
  const SerializedVersionInfo* current = GetSerializedVersionInfo(GetTypeDescription<Pair>());
  // Symbol and CRC together make the name, so several versions of one type can lie side by side in
  // the folder.
  const String name = MakeVersionFileName(current->mTypeSymbolCrc, current->mVersionCrc, false);
  EXPECT_TRUE(SaveSerializedVersionInfo(*current));
  EXPECT_FALSE(SaveSerializedVersionInfo(*current));  // never overwritten

  const uint32_t intCrc = GetSerializedVersionInfo(GetTypeDescription<int32_t>())->mVersionCrc;
  const uint32_t stringCrc = GetSerializedVersionInfo(GetTypeDescription<String>())->mVersionCrc;
  // The expected body in file order: marker, format 1, type Symbol, version CRC, size, blocked
  // flag and member count. Then each member gives name, type Symbol, size, flag and type CRC. The
  // type names follow at the end, in member order. Flags are stored as the characters '0' and '1',
  // not as the bytes 0 and 1.
  const Bytes main = ByteWriter()
                         .U32(0xFFFFFFFFu).U32(1).U64(current->mTypeSymbolCrc).U32(current->mVersionCrc)
                         .U32(sizeof(Pair)).U8('1').U32(2)
                         .Text("a").U64(0x7CACEEBCD26D075Cull).U32(4).U8('0').U32(intCrc)
                         .Text("b").U64(Symbol("String").GetCRC()).U32(sizeof(String)).U8('1').U32(stringCrc)
                         .Text("int32").Text("String")
                         .mBytes;
  const Bytes file = ReadFile(name);
  // Five 32-bit words, 20 bytes in all, stand in front of the body. The second is the body's size,
  // so any change to the layout above has to show up there too.
  EXPECT_EQ(file, ByteWriter().U32(0x4D535635).U32(static_cast<uint32_t>(main.size())).U32(0).U32(0).U32(0).Raw(main).mBytes);

  const SerializedVersionInfo* loaded = LoadSerializedVersionInfo(current->mTypeSymbolCrc, current->mVersionCrc);
  ASSERT_NE(loaded, nullptr);
  // Loading builds a separate record from the file, even though the type's current record has the
  // same Symbol and CRC.
  EXPECT_NE(loaded, current);
  EXPECT_EQ(loaded->mFileName, name);
  EXPECT_EQ(loaded->mSize, current->mSize);
  EXPECT_TRUE(loaded->mbBlocked);
  ASSERT_EQ(loaded->mMembers.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(loaded->mMembers[i].mName, current->mMembers[i].mName);
    EXPECT_EQ(loaded->mMembers[i].mTypeName, current->mMembers[i].mTypeName);
    EXPECT_EQ(loaded->mMembers[i].mTypeSymbolCrc, current->mMembers[i].mTypeSymbolCrc);
    EXPECT_EQ(loaded->mMembers[i].mbBlocked, current->mMembers[i].mbBlocked);
    EXPECT_EQ(loaded->mMembers[i].mSize, current->mMembers[i].mSize);
    EXPECT_EQ(loaded->mMembers[i].mVersionCrc, current->mMembers[i].mVersionCrc);
  }
  EXPECT_EQ(LoadSerializedVersionInfo(current->mTypeSymbolCrc, current->mVersionCrc), loaded);  // cached
}

TEST_F(VersionFiles, FilesThatCannotBeReadAnswerNoneEveryTime) {
  const uint64_t intSymbol = GetTypeDescription<int32_t>()->mHash.GetCRC();
  // Builds only the fixed head of a format 1 file, 4 + 4 + 8 + 4 + 4 + 1 + 4 = 29 bytes, and
  // writes no member records whatever the count says. Marker, format, CRC and count can then be
  // made wrong one at a time.
  auto versionFile = [](uint32_t marker, uint32_t format, uint64_t symbol, uint32_t crc, int32_t count) {
    return WriteStream([=](MetaStream& s) {
      // The Serialize calls take pointers to variables, while values captured by copy are constant
      // inside the lambda, so each is copied once more.
      uint32_t m = marker, f = format;
      uint64_t sym = symbol;
      uint32_t c = crc;
      int32_t size = 4, n = count;
      bool blocked = false;
      s.SerializeUInt32(&m);
      s.SerializeUInt32(&f);
      s.SerializeUInt64(&sym);
      s.SerializeUInt32(&c);
      s.SerializeInt32(&size);
      s.SerializeBool(&blocked);
      s.SerializeInt32(&n);
    });
  };
  // Each case has its own CRC and so its own file name; a number used twice would meet the file or
  // the remembered result of an earlier case.
  struct Case {
    const char* what;
    uint32_t crc;
    Bytes bytes;  // empty: no file at all
  } cases[] = {
      {"missing", 101, {}},
      {"format 2", 102, versionFile(0xFFFFFFFFu, 2, intSymbol, 102, 0)},
      {"another CRC inside", 103, versionFile(0xFFFFFFFFu, 1, intSymbol, 999, 0)},
      {"member count beyond the file", 104, versionFile(0xFFFFFFFFu, 1, intSymbol, 104, 0x40000000)},
      {"negative member count", 105, versionFile(0xFFFFFFFFu, 1, intSymbol, 105, -1)},
      {"not a meta stream", 106, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (Case& c : cases) {
    // The name is made from c.crc, whatever the contents say. The case with another CRC inside is
    // thus looked up as 103 and holds 999, and the one with the large count claims 1073741824
    // members and holds none.
    if (!c.bytes.empty()) WriteFile(MakeVersionFileName(intSymbol, c.crc, false), c.bytes);
    ConsoleCapture console;  // a corrupt file may report while it is read
    EXPECT_EQ(LoadSerializedVersionInfo(intSymbol, c.crc), nullptr) << c.what;
    EXPECT_EQ(LoadSerializedVersionInfo(intSymbol, c.crc), nullptr) << c.what;  // and stays so
  }
  // A well-formed file of format 1 with no members loads.
  WriteFile(MakeVersionFileName(intSymbol, 107, false), versionFile(0xFFFFFFFFu, 1, intSymbol, 107, 0));
  // The control case: the same builder with nothing wrong loads, so the refusals above come from
  // the altered field and not from the builder.
  const SerializedVersionInfo* ok = LoadSerializedVersionInfo(intSymbol, 107);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->mSize, 4);
  EXPECT_TRUE(ok->mMembers.empty());
}

TEST_F(VersionFiles, FormatZeroNamesTypesByText) {
  GetTypeDescription<String>();
  const uint64_t pairSymbol = GetTypeDescription<Pair>()->mHash.GetCRC();
  // Builds a format zero file. It has no 0xFFFFFFFF marker in front, stores no Symbols, and keeps
  // each member's type name right beside the member's own name instead of at the end. The member
  // count of 2 has to match the two groups of five fields that follow.
  auto formatZero = [](const char* typeName, uint32_t crc) {
    return WriteStream([=](MetaStream& s) {
      String unused("old header text"), type(typeName), m1("a"), t1("int32"), m2("gone"), t2("NoLongerAType");
      uint32_t c = crc, mc1 = 11, mc2 = 22;
      int32_t size = 24, count = 2, s1 = 4, s2 = 8;
      bool blocked = true, b1 = false, b2 = true;
      s.SerializeString(&unused);
      s.SerializeString(&type);
      s.SerializeUInt32(&c);
      s.SerializeInt32(&size);
      s.SerializeBool(&blocked);
      s.SerializeInt32(&count);
      s.SerializeString(&m1);
      s.SerializeString(&t1);
      s.SerializeInt32(&s1);
      s.SerializeBool(&b1);
      s.SerializeUInt32(&mc1);
      s.SerializeString(&m2);
      s.SerializeString(&t2);
      s.SerializeInt32(&s2);
      s.SerializeBool(&b2);
      s.SerializeUInt32(&mc2);
    });
  };
  // The CRC appears both in the file name and in the contents, and the two have to agree for the
  // load to accept the file.
  WriteFile(MakeVersionFileName(pairSymbol, 201, false), formatZero("VersionTestPair", 201));
  const SerializedVersionInfo* info = LoadSerializedVersionInfo(pairSymbol, 201);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->mTypeSymbolCrc, pairSymbol);
  // The size 24 and the member CRC 11 are the file's own values. They are not replaced by those of
  // the present Pair and int32, so the record describes the layout that was written.
  EXPECT_EQ(info->mSize, 24);
  EXPECT_TRUE(info->mbBlocked);
  ASSERT_EQ(info->mMembers.size(), 2u);
  EXPECT_EQ(info->mMembers[0].mName, "a");
  // The file holds only the text "int32"; the Symbol was found by looking that name up.
  EXPECT_EQ(info->mMembers[0].mTypeSymbolCrc, 0x7CACEEBCD26D075Cull);
  EXPECT_EQ(info->mMembers[0].mVersionCrc, 11u);
  EXPECT_EQ(info->mMembers[1].mTypeName, "NoLongerAType");
  EXPECT_EQ(info->mMembers[1].mTypeSymbolCrc, 0u);  // unregistered member type

  // A file naming a type that is registered under neither its name nor its
  // legacy translation is refused.
  WriteFile(MakeVersionFileName(pairSymbol, 202, false), formatZero("D3DTexture", 202));
  // An unknown member type was accepted above with Symbol 0, but an unknown type for the record
  // itself makes the whole load fail.
  EXPECT_EQ(LoadSerializedVersionInfo(pairSymbol, 202), nullptr);
}

TEST_F(VersionFiles, SaveWritesIntoTheLocationNamedToolMeta) {
  SerializedVersionInfo record;
  record.mTypeSymbolCrc = GetTypeDescription<int32_t>()->mHash.GetCRC();
  // Files stay in the suite's folder until teardown, so this CRC must differ from those the other
  // tests use for int32.
  record.mVersionCrc = 301;
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  // Named "<Tool>/Meta/" is what counts, not being attached to the tree.
  master->RemoveChild(Symbol("Tool"), Ptr<ResourceLogicalLocation>(sTool));
  EXPECT_TRUE(SaveSerializedVersionInfo(record));
  // Put back for the load below and for other tests, since the whole suite shares this tree.
  master->AddChild(Symbol("Tool"), 0, Ptr<ResourceLogicalLocation>(sTool));
  // The refusal shows that the save made while detached went into this same folder.
  EXPECT_FALSE(SaveSerializedVersionInfo(record));  // now it exists
  EXPECT_NE(LoadSerializedVersionInfo(record.mTypeSymbolCrc, 301), nullptr);
}
