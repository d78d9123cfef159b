// Archives: parsing both versions inside every container form, lookups and
// names, damaged files, and archives mounted in the location tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "LocationTestSupport.h"
#include "core/Blowfish.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ContainerWriter.h"
#include "resources/DataStreamFile.h"
#include "resources/DataStreamNull.h"
#include "resources/KVArchive2.h"
#include "resources/ResourceLocation_KVArchive.h"
#include "support/ConsoleCapture.h"

using namespace arctest;

namespace {

template <class T>
Set<T> SetOf(std::initializer_list<T> values) {
  Set<T> set;
  for (const T& v : values) set.insert(v);
  return set;
}

// Starts the job services, the stream manager and the shared cipher for each test, since the tests
// open files and enciphered containers. TearDown runs the base class's teardown first, while the
// services made here still exist, and then stops the job and stream services in the reverse order
// of their start.
class KVArchive2Test : public loctest::LocationTest {
 protected:
  void SetUp() override {
    JobMemory::Create();
    ThreadPool::CreateDefaultPools(2);
    JobRequestProcessor::Create();
    AsyncStreamManager::Create();
    Blowfish::InitSharedInstance();
  }
  void TearDown() override {
    loctest::LocationTest::TearDown();
    AsyncStreamManager::Destroy();
    JobRequestProcessor::Destroy();
    ThreadPool::DestroyDefaultPools();
    JobMemory::Destroy();
    Blowfish::ReleaseInstance();
  }

  // Loads an archive from bytes the test keeps alive; the bytes are wrapped
  // in a plain container unless they already are a container.
  static KVArchive2* LoadBytes(Bytes& bytes, const char** pWhy = nullptr) {
    // The bytes go to Load as they stand, without a container being added: callers wrap an archive
    // with MakePlain or MakeChunked first, and a bare one is refused. A successful result belongs
    // to the caller, which deletes it.
    return KVArchive2::Load(CreateBufferStream(Symbol("Pack.arc"), bytes.data(), bytes.size()), pWhy);
  }

  // Covers the edge cases of size and name: no bytes at all, exactly 65536 bytes, two files too
  // long for a single 65536-byte chunk, upper case in an extension and a folder inside a name. The
  // loop adds 40 small files of 50 to 50 + 37 * 39 = 1493 bytes, which makes 46 in all.
  static std::vector<ArchiveFile> SampleFiles() {
    std::vector<ArchiveFile> files = {
        {"Harbour_Scene.scene", TextLike(150000, 11)},
        {"_boot.lua", TextLike(900, 12)},
        {"Menu.LUA", TextLike(3000, 13)},
        {"empty.prop", {}},
        {"noise.bin", Noise(70001, 14)},
        {"Chapter One/notes.txt", TextLike(65536, 15)},
    };
    for (int i = 0; i < 40; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "prop_%02d.prop", i);
      files.push_back({name, TextLike(50 + 37 * i, 100 + i)});
    }
    return files;
  }
};

}  // namespace

// A folder packed into an archive (both versions, every container form) is
// mounted as a location; every file reads back identical through the tree.
TEST_F(KVArchive2Test, PackedFolderReadsBackThroughTheLocationTree) {
  const std::vector<ArchiveFile> files = SampleFiles();
  struct Form {
    const char* mLabel;
    bool mbCompress, mbEncipher;
  };
  const Form forms[] = {{"KVCN", false, false}, {"KVCZ", true, false}, {"KVCE", true, true}};
  // Runs parallel to `forms`: the check below takes the index from the address of `form`, so the
  // loop has to bind by reference and both arrays must keep the same order.
  const uint32_t magics[] = {kContainerMagicPlain, kContainerMagicCompressed, kContainerMagicEnciphered};
  // Numbers the locations of the six rounds. Both kinds are looked up by name before being made,
  // so a repeated name could bring back an earlier round's location with its old archive.
  int round = 0;
  for (int version : {2, 3}) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.mLabel) + (version == 2 ? " v2" : " v3"));
      loctest::ScratchFolder folder;
      Bytes archive = MakeArchive(version, files, 7);
      {
        // Written to disk through the engine's container writer.
        Ptr<DataStream> out = DataStreamFile_Posix::Open(folder.Sub("Pack.arc"), 3, 0);
        ASSERT_TRUE(out);
        // Holds a second reference to the output. Both go at the end of this block, before the
        // directory location opens the same file for reading.
        ContainerWriteParams params;
        params.mpDestination = out;
        params.mpSource = CreateBufferStream(Symbol("archive"), archive.data(), archive.size());
        params.mbCompress = form.mbCompress;
        params.mbEncipher = form.mbEncipher;
        ASSERT_NE(WriteContainer(params), 0u);
      }
      ResourceLogicalLocation::CreateMaster();
      const std::string folderName = "<Disk" + std::to_string(round) + ">/";
      const std::string packName = "<Pack" + std::to_string(round++) + ">/";
      Ptr<ResourceConcreteLocation> disk =
          ResourceConcreteLocation_Directory::FindOrCreate(Symbol(folderName.c_str()), folder.Sub(""), false);
      ASSERT_TRUE(disk);
      Ptr<DataStream> file = disk->OpenStream(Symbol("Pack.arc"), eResourceAccess_Read, 0);
      ASSERT_TRUE(file);
      uint32_t magic = 0;
      ASSERT_TRUE(DataStreamCursor(file).ReadExact(&magic, 4));
      EXPECT_EQ(magic, magics[&form - forms]);
      Ptr<ResourceConcreteLocation> pack = CreateArchiveLocation(Symbol(packName.c_str()), file, true);
      ASSERT_TRUE(pack);
      EXPECT_EQ(CreateArchiveLocation(Symbol(packName.c_str()), nullptr, false), pack);  // found, not made again
      // Only the pack is hung under the master, not the disk folder, so the listings below see the
      // archive's names and not Pack.arc.
      Master()->AddChild(Symbol("Pack"), 100, Ptr<ResourceLogicalLocation>(pack));
      EXPECT_EQ(pack->GetAddress(), file->GetResourceAddress().CreateContainerAddress(eResourceAddressScheme_KVArch));
      KVArchive2* loaded = static_cast<ResourceLocation_KVArchive*>(pack.get())->GetArchive();
      EXPECT_EQ(loaded->GetFormatOption(), 7u);
      EXPECT_EQ(loaded->IsVersion3(), version == 3);
      EXPECT_EQ(IsContainerEnciphered(loaded->GetDataStream()), form.mbEncipher);

      // The first pass reads from the file, the second after LoadIntoMemory. Content is compared
      // in both; name, access and info are checked once.
      for (bool inMemory : {false, true}) {
        if (inMemory) Master()->LoadIntoMemory();
        for (const ArchiveFile& f : files) {
          SCOPED_TRACE(f.mName);
          const Symbol name(f.mName.c_str());
          Ptr<ResourceConcreteLocation> found = Locate(f.mName.c_str());
          ASSERT_EQ(found, pack);
          Ptr<DataStream> stream = found->OpenStream(name, eResourceAccess_Read, 0);
          ASSERT_TRUE(stream);
          EXPECT_EQ(stream->GetSize(), f.mData.size());
          Bytes read;
          ASSERT_TRUE(ReadBytes(*stream, 0, static_cast<uint32_t>(f.mData.size()), read));
          EXPECT_TRUE(read == f.mData);
          if (!inMemory) {
            EXPECT_EQ(found->GetResourceNameString(name), String(f.mName.c_str()));
            EXPECT_EQ(found->GetResourceAccess(name), uint32_t(eResourceAccess_Read));
            ResourceInfo info;
            ASSERT_TRUE(found->GetResourceInfo(name, info));
            EXPECT_EQ(info.mSize, f.mData.size());
            EXPECT_FALSE(found->OpenStream(name, eResourceAccess_Read | eResourceAccess_Write, 0));
            // An empty file opens as a null stream, as EntriesAndListing shows, so the address is
            // checked just for files with data.
            if (!f.mData.empty()) {
              EXPECT_EQ(stream->GetResourceAddress(), pack->GetAddress().CreateChildAddress(name));
            }
          }
        }
        if (inMemory) Master()->ReleaseMemory();
      }
      EXPECT_FALSE(pack->HasResource(Symbol("missing.prop")));
      EXPECT_EQ(pack->GetResourceAccess(Symbol("missing.prop")), 0u);
      EXPECT_FALSE(pack->CreateStream(String("new.prop"), eResourceAccess_Write));

      Set<String> lua;
      ResourceLogicalLocation::GetAllResourceNameStrings(lua, String("*.lua"));
      // The pattern matches without regard to case, and the names come back in the spelling stored
      // in the archive.
      EXPECT_EQ(lua, SetOf({String("_boot.lua"), String("Menu.LUA")}));
      Set<Symbol> all;
      ResourceLogicalLocation::GetAllResourceNames(all, String("*"));
      EXPECT_EQ(all.size(), files.size());
      // Each round packs the same names, so a pack left attached could answer the next round's
      // Locate.
      Master()->RemoveChild(Symbol("Pack"), Ptr<ResourceLogicalLocation>(pack));
    }
  }
}

// Version 2 entries stored out of order are found after loading; names are
// rebuilt into pages, a name that cannot share a page starting a new one.
TEST_F(KVArchive2Test, Version2NamesAndOrder) {
  // The long name is 65535 characters, which with its terminator fills one 65536-byte page
  // exactly. The names before it share page 0, it takes page 1 from offset 0, and mid.prop has to
  // start page 2.
  std::vector<ArchiveFile> files = {{"zeta.prop", Bytes{1}}, {"alpha.prop", Bytes{2, 2}},
                                    {std::string(65535, 'n'), Bytes{3}}, {"mid.prop", Bytes{4}}};
  Bytes bytes = MakePlain(MakeArchive(2, files));
  KVArchive2* archive = LoadBytes(bytes);
  ASSERT_NE(archive, nullptr);
  for (const ArchiveFile& f : files) {
    SCOPED_TRACE(f.mName.substr(0, 12));
    const KVArchive2::ResourceEntry* entry = archive->FindEntry(Symbol(f.mName.c_str()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(archive->GetName(Symbol(f.mName.c_str())), String(f.mName.c_str()));
    Bytes read;
    // Asks for 10 bytes although the files hold 1 or 2, so a stream that ran on into the next
    // entry would give a different result.
    ASSERT_TRUE(ReadBytes(*archive->OpenEntry(Symbol(f.mName.c_str())), 0, 10, read));
    EXPECT_TRUE(read == f.mData);
  }
  const KVArchive2::ResourceEntry* longName = archive->FindEntry(Symbol(files[2].mName.c_str()));
  EXPECT_EQ(longName->mNamePageIndex, 1u);
  EXPECT_EQ(longName->mNamePageOffset, 0u);
  EXPECT_EQ(archive->FindEntry(Symbol("mid.prop"))->mNamePageIndex, 2u);
  EXPECT_EQ(archive->GetNamePageCount(), 3u);
  // Strictly rising CRCs show that the entries were put in order on load and that no CRC occurs
  // twice.
  for (int32_t i = 1; i < archive->GetEntries().GetSize(); ++i)
    EXPECT_LT(archive->GetEntries()[i - 1].mNameCRC, archive->GetEntries()[i].mNameCRC);
  delete archive;

  // One byte longer and the name and its terminator no longer fit one page.
  files[2].mName = std::string(65536, 'n');
  // 65536 characters and the terminator make 65537 bytes, and the whole archive is refused, not
  // just this name.
  Bytes tooLong = MakePlain(MakeArchive(2, files));
  EXPECT_EQ(LoadBytes(tooLong), nullptr);
}

TEST_F(KVArchive2Test, EntriesAndListing) {
  Bytes bytes = MakeChunked(MakeArchive(3, SampleFiles()), 65536, false);
  KVArchive2* archive = LoadBytes(bytes);
  ASSERT_NE(archive, nullptr);
  // An empty entry opens as a null stream.
  Ptr<DataStream> empty = archive->OpenEntry(Symbol("empty.prop"));
  ASSERT_TRUE(empty);
  EXPECT_NE(dynamic_cast<DataStreamNull*>(empty.get()), nullptr);
  EXPECT_EQ(empty->GetSize(), 0u);
  EXPECT_FALSE(archive->OpenEntry(Symbol("missing")));
  EXPECT_EQ(archive->GetName(Symbol("missing")), String());

  Set<Symbol> symbols;
  Set<String> strings;
  const String pattern("*.LUA");
  ASSERT_TRUE(archive->ListNames(&symbols, &strings, &pattern));
  EXPECT_EQ(strings, SetOf({String("_boot.lua"), String("Menu.LUA")}));
  // Symbols ignore case, so the stored Menu.LUA equals the lower-case symbol here, while the
  // string set keeps the stored spelling.
  EXPECT_EQ(symbols, SetOf({Symbol("_boot.lua"), Symbol("menu.lua")}));
  Set<Symbol> crcs;
  ASSERT_TRUE(archive->ListCRCs(crcs, nullptr));
  EXPECT_EQ(crcs.size(), SampleFiles().size());
  delete archive;
}

// The types add up to 8 + 8 + 4 + 4 + 2 + 2 = 28 bytes, the entry size that the damage offsets in
// LoadRejectsBadArchives are built on.
TEST(KVArchive2Entry, DescribedMembersInOrder) {
  MetaClassDescription* d = GetTypeDescription<KVArchive2::ResourceEntry>();
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("KVArchive2::ResourceEntry")), d);
  const char* expected[][2] = {{"mNameCRC", "uint64"},     {"mOffset", "uint64"},
                               {"mSize", "uint32"},        {"mPreloadSize", "uint32"},
                               {"mNamePageIndex", "uint16"}, {"mNamePageOffset", "uint16"}};
  MetaMemberDescription* m = d->mpFirstMember;
  for (const auto& e : expected) {
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->mpName, e[0]);
    EXPECT_STREQ(m->mpMemberDesc->mpTypeInfoName, e[1]);
    m = m->mpNextMember;
  }
  EXPECT_EQ(m, nullptr);
}

// Damaged or hostile headers and tables are refused at load.
TEST_F(KVArchive2Test, LoadRejectsBadArchives) {
  const std::vector<ArchiveFile> files = {{"a.prop", Bytes(10, 1)}, {"b.prop", Bytes(20, 2)}};
  const Bytes v2 = MakeArchive(2, files);
  const Bytes v3 = MakeArchive(3, files);
  // Takes the archive by value, so the damage goes into a copy and `v2` and `v3` stay whole for
  // the other cases and the final check.
  auto with = [](Bytes b, size_t at, uint32_t value) {
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  auto withU16 = [](Bytes b, size_t at, uint16_t value) {
    std::memcpy(b.data() + at, &value, 2);
    return b;
  };
  const uint32_t nameTable = GetU32(v2, 8);
  // The cases write at fixed offsets: format option at 4, name table size at 8, entry count at 12,
  // then 28-byte entries from 16. Within an entry the version 2 name offset sits at 16, the
  // version 3 page index and page offset at 24 and 26. The version 2 name table follows the two
  // entries, at 16 + 2 * 28 = 72, and starts with a name length.
  struct Case {
    const char* mLabel;
    Bytes mBytes;
    const char* mWhy;  // the reason Load gives
  };
  const char* kTables = "its entry or name tables cannot be read (corrupt, or out of memory)";
  // The two table values above their limit would also run past the end of this small file, yet the
  // limit is the reason given, so limits are tested before sizes. 1000 entries pass the limit, but
  // their 28000 bytes do not fit.
  const std::vector<Case> cases = {
      {"other magic", with(v3, 0, 0x4B564134u), "not an archive (unknown magic)"},
      {"format option 13", with(v3, 4, 13), "a header value is above its limit"},
      {"name table above its limit", with(v3, 8, 0x10000001), "a header value is above its limit"},
      {"entry count 0x100000", with(v3, 12, 0x100000), "a header value is above its limit"},
      {"entry table past the end", with(v3, 12, 1000), "its tables run past the end of the file"},
      {"name table past the end", with(v3, 8, 100000), "its tables run past the end of the file"},
      {"truncated header", Bytes(v3.begin(), v3.begin() + 10), "the header is cut short"},
      {"v2 name offset outside the table", with(v2, 16 + 16, nameTable), kTables},
      {"v2 name length past the table", with(v2, 16 + 2 * 28, 1000), kTables},
      {"v3 name page outside the table", withU16(v3, 16 + 24, 1), kTables},
      {"v3 name offset outside the table", withU16(v3, 16 + 26, static_cast<uint16_t>(GetU32(v3, 8))), kTables},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mLabel);
    Bytes wrapped = MakePlain(c.mBytes);
    const char* why = nullptr;
    KVArchive2* archive = LoadBytes(wrapped, &why);
    EXPECT_EQ(archive, nullptr);
    EXPECT_STREQ(why, c.mWhy);
    delete archive;
  }
  // Not a container at all; a location is not made of it, and the console says why.
  Bytes bare = v3;
  const char* why = nullptr;
  EXPECT_EQ(LoadBytes(bare, &why), nullptr);
  EXPECT_STREQ(why, "not a container file");
  // Capture starts after the direct Load, so the one line counted below comes from
  // CreateArchiveLocation.
  ConsoleCapture console;
  EXPECT_EQ(CreateArchiveLocation(Symbol("Bare.arc"),
                                  CreateBufferStream(Symbol("Bare.arc"), bare.data(), bare.size()), false),
            nullptr);
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].mText,
            std::string("Archive \"") + Symbol("Bare.arc").AsCString() + "\" cannot be read: not a container file");
  // The untouched archives load.
  for (const Bytes* good : {&v2, &v3}) {
    // Shows that the refusals above come from the damage and not from how the archives were built.
    Bytes wrapped = MakePlain(*good);
    KVArchive2* archive = LoadBytes(wrapped);
    EXPECT_NE(archive, nullptr);
    delete archive;
  }
}

// A version 3 name that runs to the end of the table without its terminator
// reads as no name.
TEST_F(KVArchive2Test, UnterminatedNameReadsEmpty) {
  Bytes v3 = MakeArchive(3, {{"only.prop", Bytes(4, 4)}});
  // The 16-byte header and one 28-byte entry put the name table at 44. The name's 9 characters
  // take 44 to 52, so its terminator is at 53.
  const size_t names = 16 + 28;
  v3[names + 9] = 'X';  // overwrite the terminator; the table ends right after
  Bytes wrapped = MakePlain(v3);
  KVArchive2* archive = LoadBytes(wrapped);
  // Loading still succeeds: the name starts inside the table, and the missing end matters only
  // when the name is read.
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->GetName(Symbol("only.prop")), String());
  Set<String> strings;
  archive->ListNames(nullptr, &strings, nullptr);
  // A name that reads as empty is left out of the string listing.
  EXPECT_TRUE(strings.empty());
  delete archive;
}
