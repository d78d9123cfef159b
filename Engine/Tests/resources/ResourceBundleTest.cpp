// Resource bundles: entries written into one file and served back through the
// bundle location, the entry operations, the attach naming, and bundle files
// that are damaged or of the old form without a header.
#include <dirent.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "core/MainHeap.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/HandleTestSupport.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/SerializedVersionInfo.h"
#include "platform/base/JobMemory.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"
#include "resources/ResourceBundle.h"
#include "resources/ResourceConcreteLocation_Bundle.h"
#include "support/HandDescription.h"
#include "types/EngineTypeRegistration.h"
#include "StreamTestSupport.h"

namespace {

struct BundleNote {
  int32_t mValue = 0;
  String mText;
};

}  // namespace

template <> struct MetaTypeName<BundleNote> { static constexpr MetaName kName{"BndTestNote"}; };
template <> struct MetaBuilder<BundleNote> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "bndnote";
    static MetaMemberDescription sMembers[2];
    MetaMemberList<BundleNote> members(d, sMembers);
    members.Add("mValue", &BundleNote::mValue);
    members.Add("mText", &BundleNote::mText);
  }
};

namespace {

MetaClassDescription* NoteType() { return GetTypeDescription<BundleNote>(); }
MetaClassDescription* BundleType() { return GetTypeDescription<ResourceBundle>(); }

class ResourceBundleTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
    JobMemory::Create();
    AsyncStreamManager::Create();
    BundleType();
    NoteType();
    ASSERT_FALSE(mFolder.Path().empty());
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<BndData>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Master()->AddChild(Symbol("BndData"), 0, Ptr<ResourceLogicalLocation>(mLocation));
  }
  void TearDown() override {
    SaveLoadManager::Shutdown();
    mLocation = nullptr;
    HandleFixture::TearDown();
    AsyncStreamManager::Destroy();
    ResourceDirectory::DeleteAll();
    JobMemory::Destroy();
  }

  static Ptr<ResourceLogicalLocation> Master() {
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    return master;
  }

  // An empty bundle file in the folder with a new bundle object attached to it.
  Handle<ResourceBundle> NewBundle(const char* name) {
    mLocation->CreateResource(String(name), eResourceAccess_Write);
    return Handle<ResourceBundle>(
        Cache().AddObject(mLocation->GetAddress().CreateChildAddress(Symbol(name)), new ResourceBundle, BundleType()));
  }

  static BundleNote* AddNote(ResourceBundle* bundle, const char* name, int32_t value, const char* text) {
    HandleBase h = bundle->CreateResource(String(name), NoteType());
    BundleNote* note = static_cast<BundleNote*>(h.GetHandleObjectPointer());
    if (note) {
      note->mValue = value;
      note->mText = text;
    }
    return note;
  }

  static bool SaveAndWait(Handle<ResourceBundle>& h) {
    const bool saved = h.SaveObject();
    if (ResourceBundle* bundle = h.Get()) bundle->WaitForPendingRequest();
    return saved;
  }

  // Unloads the bundle (and with it, in a later frame, the entries it made).
  static void UnloadBundle(Handle<ResourceBundle>& h) {
    AdvanceFrames(1);
    FrameCounters::AdvanceRenderFrame();
    ASSERT_TRUE(h.GetHandleObjectInfo()->Unload());
  }

  static const BundleNote* NoteOf(ResourceBundle* bundle, const char* name) {
    return static_cast<const BundleNote*>(bundle->GetResourceHandle(Symbol(name)).GetHandleObjectPointer());
  }

  std::string FileBytes(const char* name) const { return mFolder.Read(name); }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
};

// --- Writing and reading back -------------------------------------------------------------------

TEST_F(ResourceBundleTest, SavedEntriesReloadThroughTheBundleLocation) {
  Handle<ResourceBundle> h = NewBundle("slot1.bundle");
  ResourceBundle* bundle = h.Get();
  ASSERT_NE(bundle, nullptr);
  ASSERT_TRUE(bundle->mpLocation);
  ASSERT_NE(AddNote(bundle, "alpha.bndnote", 11, "first"), nullptr);
  ASSERT_NE(AddNote(bundle, "a_rather_long_entry_name.bndnote", 22, "second"), nullptr);
  EXPECT_EQ(bundle->mResourceInfo[0].mState, ResourceBundle::eEntry_Created);

  ASSERT_TRUE(SaveAndWait(h));
  EXPECT_EQ(ResourceBundle::GetPendingWriteCount(), 0);
  EXPECT_EQ(bundle->mVersion, 1);
  for (const ResourceBundle::ResourceInfo& entry : bundle->mResourceInfo) {
    EXPECT_EQ(entry.mState, ResourceBundle::eEntry_Stored);
    EXPECT_GT(entry.mStreamSize, 0u);
    EXPECT_FALSE(entry.mHandle.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable))
        << "a saved entry may be evicted again";
  }
  EXPECT_GT(FileBytes("slot1.bundle").size(), 40u);

  UnloadBundle(h);
  Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(Symbol("<BndData>/slot1.bundle/"));
  ASSERT_TRUE(location) << "the bundle location outlives the bundle object";

  // Every location operation reloads the bundle from its file on demand.
  EXPECT_TRUE(location->HasResource(Symbol("alpha.bndnote")));
  ResourceBundle* reloaded = h.Get();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->mpLocation, location);
  const BundleNote* alpha = NoteOf(reloaded, "alpha.bndnote");
  const BundleNote* second = NoteOf(reloaded, "A_RATHER_LONG_ENTRY_NAME.BNDNOTE");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(alpha->mValue, 11);
  EXPECT_STREQ(alpha->mText.c_str(), "first");
  EXPECT_EQ(second->mValue, 22);

  // Names: the full Symbol is kept, the stored text is cut to 15 characters.
  EXPECT_STREQ(location->GetResourceNameString(Symbol("a_rather_long_entry_name.bndnote")).c_str(), "a_rather_long_e");
  EXPECT_STREQ(location->GetResourceNameString(Symbol("alpha.bndnote")).c_str(), "alpha.bndnote");
  EXPECT_EQ(location->GetResourceAccess(Symbol("alpha.bndnote")), 3u);
  EXPECT_EQ(location->GetResourceAccess(Symbol("missing.bndnote")), 0u);
  EXPECT_FALSE(location->OpenStream(Symbol("alpha.bndnote"), eResourceAccess_Write, 0));
  EXPECT_TRUE(location->OpenStream(Symbol("alpha.bndnote"), eResourceAccess_Read, 0));

  ResourceInfo info;
  ASSERT_TRUE(location->GetResourceInfo(Symbol("alpha.bndnote"), info));
  EXPECT_EQ(info.mSize, reloaded->FindEntry(Symbol("alpha.bndnote"))->mStreamSize);

  struct Case {
    const char* mask;  // null: no mask
    size_t names;
  };
  for (const Case& c : {Case{nullptr, 2}, Case{"*.bndnote", 2}, Case{"*.bundle", 0}, Case{"*.nosuchtype", 0},
                        Case{"alpha*", 0}}) {
    Set<Symbol> names;
    const String mask(c.mask ? c.mask : "");
    EXPECT_TRUE(location->GetResourceNames(names, c.mask ? &mask : nullptr));
    EXPECT_EQ(names.size(), c.names) << (c.mask ? c.mask : "(none)");
  }
}

TEST_F(ResourceBundleTest, AttachNamesTheLocationAfterItsFileOrItsIdentity) {
  Handle<ResourceBundle> located = NewBundle("Named.bundle");
  ASSERT_NE(located.Get(), nullptr);
  EXPECT_STREQ(located->mName.c_str(), "Named.bundle");
  EXPECT_EQ(located->mpLocation->GetName(), Symbol("<BndData>/Named.bundle/"));
  EXPECT_TRUE(located.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LockedByOwner));

  // A bundle made in memory is served under "<Cache>/" and its identity.
  ResourceBundle* loose = new ResourceBundle;
  Handle<ResourceBundle> cached(HandleTable::Get()->CreateHandleForObject(loose, BundleType(), true, Symbol("mem.bundle")));
  ASSERT_EQ(cached.Get(), loose);
  const std::string expected = "<Cache>/" + std::to_string(loose->GetIdentity()) + "/";
  EXPECT_STREQ(loose->mName.c_str(), std::to_string(loose->GetIdentity()).c_str());
  EXPECT_EQ(loose->mpLocation->GetName(), Symbol(expected.c_str()));
  HandleBase entry = loose->CreateResource(String("memo.bndnote"), NoteType());
  ASSERT_NE(entry.GetHandleObjectPointer(), nullptr);
  EXPECT_TRUE(loose->mpLocation->HasResource(Symbol("memo.bndnote"))) << "the location finds its bundle in memory";
  EXPECT_EQ(entry.GetLocation(), loose->mpLocation);
  EXPECT_FALSE(loose->mpLocation->OpenStream(Symbol("memo.bndnote"), eResourceAccess_Read, 0))
      << "an entry never saved has no bytes to open";
}

TEST_F(ResourceBundleTest, EntryOperations) {
  Handle<ResourceBundle> h = NewBundle("ops.bundle");
  ResourceBundle* bundle = h.Get();
  ASSERT_NE(bundle, nullptr);
  for (const char* name : {"a.bndnote", "b.bndnote", "c.bndnote"}) ASSERT_NE(AddNote(bundle, name, 1, ""), nullptr);

  // Creating an existing name answers its handle; no second entry.
  HandleBase again = bundle->CreateResource(String("b.bndnote"), NoteType());
  EXPECT_EQ(again, bundle->GetResourceHandle(Symbol("b.bndnote")));
  EXPECT_EQ(bundle->mResourceInfo.GetSize(), 3);

  // Removing from the middle moves the last entry into its place.
  EXPECT_TRUE(bundle->RemoveResource(Symbol("a.bndnote")));
  EXPECT_FALSE(bundle->RemoveResource(Symbol("a.bndnote")));
  ASSERT_EQ(bundle->mResourceInfo.GetSize(), 2);
  EXPECT_EQ(bundle->mResourceInfo[0].mResNameSymbol, Symbol("c.bndnote"));
  EXPECT_EQ(bundle->mResourceInfo[1].mResNameSymbol, Symbol("b.bndnote"));
  EXPECT_TRUE(bundle->mpLocation->DeleteResource(Symbol("c.bndnote")));
  EXPECT_EQ(bundle->mResourceInfo.GetSize(), 1);

  Set<Symbol> names;
  bundle->CollectNames(names, BundleType());
  EXPECT_TRUE(names.empty());
  bundle->CollectNames(names, nullptr);
  EXPECT_EQ(names.size(), 1u);

  // A removed entry whose object someone still locks is not created again over
  // that object; once the lock is gone the old object makes way for a new one.
  HandleLock<BundleNote> held(bundle->GetResourceHandle(Symbol("b.bndnote")));
  BundleNote* old = held.Get();
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(bundle->RemoveResource(Symbol("b.bndnote")));
  EXPECT_FALSE(bundle->CreateResource(String("b.bndnote"), NoteType()).HasObjectName());
  EXPECT_EQ(bundle->FindEntry(Symbol("b.bndnote")), nullptr);
  EXPECT_EQ(held.Get(), old);
  held = HandleBase::kNullHandle;
  HandleBase renewed = bundle->CreateResource(String("b.bndnote"), NoteType());
  ASSERT_TRUE(renewed.HasObjectName());
  EXPECT_NE(renewed.GetHandleObjectInfo()->mpObject, nullptr);

  // Without a location nothing can be created.
  ResourceBundle unattached;
  EXPECT_FALSE(unattached.CreateResource(String("x.bndnote"), NoteType()).HasObjectName());
  EXPECT_EQ(unattached.mResourceInfo.GetSize(), 0);
}

// The three lookups by name: the first entry of a name wins, a name that
// differs only in its high 32 bits does not match, and a bundle without
// entries finds nothing. Over a plain data stream the stored size is the
// entry's size.
TEST_F(ResourceBundleTest, LookupsByNameTakeTheFirstEntryOfTheName) {
  ResourceBundle empty;
  for (const Symbol& name : {Symbol("a.bndnote"), Symbol()}) {
    EXPECT_EQ(empty.FindResourceInfo(name), nullptr);
    EXPECT_EQ(empty.GetResourceStoredSize(name), 0u);
    EXPECT_EQ(empty.GetResourceDescription(name), nullptr);
  }

  ResourceBundle bundle;
  std::vector<uint8_t> data(64);
  bundle.mpDataStream = streamtest::StreamOver(data);
  const Symbol twin("twin.bndnote");
  const Symbol high(twin.GetCRC() ^ 0xFFFFFFFF00000000ull);
  struct Entry {
    Symbol mName;
    uint32_t mOffset, mSize;
    MetaClassDescription* mpType;
  };
  const Entry entries[] = {{Symbol("empty.bndnote"), 0, 0, NoteType()},
                           {twin, 4, 20, NoteType()},
                           {twin, 30, 9, BundleType()},
                           {Symbol("untyped.bndnote"), 40, 7, nullptr}};
  for (const Entry& e : entries) {
    ResourceBundle::ResourceInfo info;
    info.mState = ResourceBundle::eEntry_Stored;
    info.mResNameSymbol = e.mName;
    info.mStreamOffset = e.mOffset;
    info.mStreamSize = e.mSize;
    info.mpType = e.mpType;
    ASSERT_NE(bundle.mResourceInfo.Add(info), nullptr);
  }
  struct Case {
    Symbol mName;
    int32_t mIndex;  // the entry found, or -1
    uint32_t mStoredSize;
    MetaClassDescription* mpType;
  };
  const Case cases[] = {{twin, 1, 20, NoteType()},
                        {high, -1, 0, nullptr},
                        {Symbol("empty.bndnote"), 0, 0, NoteType()},
                        {Symbol("untyped.bndnote"), 3, 7, nullptr},
                        {Symbol("missing.bndnote"), -1, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName.AsString().c_str());
    EXPECT_EQ(bundle.FindResourceInfo(c.mName), c.mIndex < 0 ? nullptr : &bundle.mResourceInfo[c.mIndex]);
    EXPECT_EQ(bundle.GetResourceStoredSize(c.mName), c.mStoredSize);
    EXPECT_EQ(bundle.GetResourceDescription(c.mName), c.mpType);
  }

  // Naming a bundle answers done and changes nothing.
  bundle.mName = String("kept.bundle");
  String name("other.bundle");
  EXPECT_EQ(Meta::PerformOperation(&bundle, BundleType(), nullptr, eMetaOp_SetObjectName, &name), 1);
  EXPECT_EQ(bundle.mName, String("kept.bundle"));
}

TEST_F(ResourceBundleTest, LockedNamesLockTheirRecords) {
  Handle<ResourceBundle> h = NewBundle("locks.bundle");
  ResourceBundle* bundle = h.Get();
  ASSERT_NE(bundle, nullptr);
  HandleBase locked = bundle->CreateResource(String("choicestats.prop"), NoteType());
  HandleBase plain = bundle->CreateResource(String("plain.bndnote"), NoteType());
  EXPECT_TRUE(locked.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LockedByOwner));
  EXPECT_FALSE(plain.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LockedByOwner));
  ASSERT_TRUE(SaveAndWait(h));
  locked = HandleBase();
  plain = HandleBase();
  UnloadBundle(h);

  // After a reload the entries have no handles until something asks; touching
  // the handles makes those of locked names, and locks them.
  ResourceBundle* reloaded = h.Get();
  ASSERT_NE(reloaded, nullptr);
  for (const ResourceBundle::ResourceInfo& entry : reloaded->mResourceInfo) EXPECT_TRUE(entry.mHandle.IsNull());
  EXPECT_EQ(Meta::PerformOperation(reloaded, BundleType(), nullptr, eMetaOp_TouchHandles, nullptr), 1);
  const ResourceBundle::ResourceInfo* touched = reloaded->FindEntry(Symbol("choicestats.prop"));
  ASSERT_FALSE(touched->mHandle.IsNull());
  EXPECT_TRUE(touched->mHandle.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LockedByOwner));
  EXPECT_TRUE(reloaded->FindEntry(Symbol("plain.bndnote"))->mHandle.IsNull());
}

TEST_F(ResourceBundleTest, LinkedAndCarriedOverEntriesAreWrittenAtTheNextSave) {
  // A standalone resource linked into a bundle, and a source bundle to carry from.
  mLocation->CreateResource(String("loose.bndnote"), eResourceAccess_Write);
  BundleNote looseNote;
  looseNote.mValue = 5;
  {
    SaveRequest save;
    save.mName = Symbol("loose.bndnote");
    save.mpLocation = mLocation;
    ASSERT_EQ(Meta::SaveToResource(&looseNote, NoteType(), nullptr, &save), 1);
  }
  Handle<ResourceBundle> source = NewBundle("source.bundle");
  ASSERT_NE(AddNote(source.Get(), "carried.bndnote", 77, "from the source"), nullptr);
  ASSERT_TRUE(SaveAndWait(source));
  SaveLoadManager::SetSourceBundle(source);

  Handle<ResourceBundle> target = NewBundle("target.bundle");
  ResourceBundle* bundle = target.Get();
  Handle<BundleNote> loose(ResourceAddress("loose.bndnote"));
  bundle->LinkResource(loose);
  Handle<BundleNote> carriedName(source->GetResourceHandle(Symbol("carried.bndnote")));
  bundle->CarryOverResource(carriedName);
  ASSERT_EQ(bundle->mResourceInfo.GetSize(), 2);
  EXPECT_EQ(bundle->mResourceInfo[0].mState, ResourceBundle::eEntry_Linked);
  EXPECT_EQ(bundle->mResourceInfo[1].mState, ResourceBundle::eEntry_CarriedOver);
  EXPECT_STREQ(bundle->mResourceInfo[0].GetNameText().c_str(), "loose.bndnote");

  ASSERT_TRUE(SaveAndWait(target));
  for (const ResourceBundle::ResourceInfo& entry : bundle->mResourceInfo) {
    EXPECT_EQ(entry.mState, ResourceBundle::eEntry_Stored);
    EXPECT_EQ(entry.mHandle.GetLocation(), bundle->mpLocation) << "the entry now names its own address";
  }
  UnloadBundle(target);
  ResourceBundle* reloaded = target.Get();
  ASSERT_NE(reloaded, nullptr);
  const BundleNote* linked = NoteOf(reloaded, "loose.bndnote");
  const BundleNote* carried = NoteOf(reloaded, "carried.bndnote");
  ASSERT_NE(linked, nullptr);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(linked->mValue, 5);
  EXPECT_EQ(carried->mValue, 77);
  EXPECT_STREQ(carried->mText.c_str(), "from the source");
}

TEST_F(ResourceBundleTest, NestedBundlesAndCopyAndDelete) {
  Handle<ResourceBundle> outer = NewBundle("outer.bundle");
  ResourceBundle* bundle = outer.Get();
  HandleBase innerHandle = bundle->CreateResource(String("inner.bundle"), BundleType());
  ResourceBundle* inner = static_cast<ResourceBundle*>(innerHandle.GetHandleObjectPointer());
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(inner->mpLocation) << "a created nested bundle attaches too";
  EXPECT_STREQ(inner->mName.c_str(), "inner.bundle");
  EXPECT_EQ(inner->mpLocation->GetName(), Symbol("<BndData>/outer.bundle/inner.bundle/"));
  ASSERT_NE(AddNote(inner, "deep.bndnote", 3, "deep"), nullptr);
  ASSERT_TRUE(SaveAndWait(outer));
  EXPECT_TRUE(inner->mpDataStream) << "the nested bundle reads its entries from the bytes just written";
  innerHandle = HandleBase();

  // Copy the whole bundle to a new file; the copy is saved once its bytes are read.
  CopyRequest copy;
  copy.mpHandleObjectInfo = outer.GetHandleObjectInfo();
  copy.mSourceName = Symbol("outer.bundle");
  copy.mDestinationName = "copy.bundle";
  copy.mpSourceLocation = mLocation;
  copy.mpDestinationLocation = mLocation;
  ASSERT_EQ(Meta::PerformResourceOperation(bundle, BundleType(), nullptr, eMetaOp_CopyResource, &copy), 1);
  ResourceBundle* copied = static_cast<ResourceBundle*>(copy.mpObject);
  ASSERT_NE(copied, nullptr);
  copied->WaitForPendingRequest();
  delete copied;

  UnloadBundle(outer);
  Handle<ResourceBundle> fromCopy(ResourceAddress("copy.bundle"));
  ASSERT_NE(fromCopy.Get(), nullptr);
  ResourceBundle* nested = static_cast<ResourceBundle*>(fromCopy->GetResourceHandle(Symbol("inner.bundle")).GetHandleObjectPointer());
  ASSERT_NE(nested, nullptr);
  const BundleNote* deep = NoteOf(nested, "deep.bndnote");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->mValue, 3);

  // Deleting the bundle resource removes its file.
  ASSERT_TRUE(mFolder.Exists("outer.bundle"));
  EXPECT_TRUE(Cache().DeleteResource(outer));
  EXPECT_FALSE(mFolder.Exists("outer.bundle"));
}

// A stream every write to fails.
class FailingStream : public DataStream {
 public:
  FailingStream() : DataStream(ResourceAddress(Symbol("failing"), eResourceAddressScheme_Memory)) {}
  bool Read(DataStreamOp&) override { return false; }
  bool Write(DataStreamOp&) override { return false; }
  void GetInfo(DataStreamInfo& info) override { info.mDeviceClass = eDataStreamDevice_Memory; }
};

// A location whose first `failures` opens for writing hand out failing streams.
class FlakyLocation : public loctest::FakeLocation {
 public:
  FlakyLocation(int32_t failures) : FakeLocation("flaky", {"flaky.bundle"}), mFailures(failures) {}
  Ptr<DataStream> OpenStream(const Symbol&, uint32_t mode, uint32_t) override {
    if (!(mode & eResourceAccess_Write)) return nullptr;
    if (++mOpens <= mFailures) return new FailingStream;
    mWritten = CreateMemoryStream(Symbol("written"), 4096, eMemoryStreamAlloc_MainHeap);
    return mWritten;
  }
  int32_t mFailures;
  int32_t mOpens = 0;
  Ptr<DataStream> mWritten;
};

TEST_F(ResourceBundleTest, FailedWritesAreTriedAgainALimitedNumberOfTimes) {
  struct Case {
    int32_t failures;
    int32_t opens;
    bool written;
  };
  for (const Case& c : {Case{0, 1, true}, Case{1, 2, true}, Case{100, ResourceBundle::kMaxWriteAttempts, false}}) {
    FlakyLocation* flaky = new FlakyLocation(c.failures);  // deleted with every location at teardown
    ResourceBundle bundle;
    SaveRequest save;
    save.mName = Symbol("flaky.bundle");
    save.mpLocation = flaky;
    ASSERT_EQ(ResourceBundle::Save(&bundle, BundleType(), nullptr, &save), 1) << c.failures;
    EXPECT_NE(bundle.GetPendingRequest(), 0u);
    EXPECT_EQ(ResourceBundle::GetPendingWriteCount(), 1);
    bundle.WaitForPendingRequest();
    EXPECT_EQ(ResourceBundle::GetPendingWriteCount(), 0);
    EXPECT_EQ(flaky->mOpens, c.opens) << c.failures;
    EXPECT_EQ(flaky->mWritten && flaky->mWritten->GetSize() > 0, c.written) << c.failures;
  }
}

// The header a saved bundle carries in its main section, byte for byte, from
// the header table of the bundle format: the entry count, then per entry its
// offset and size in the data section, its name text in 16 bytes, its name
// Symbol and its type's name Symbol (each an 8-byte CRC; their texts go to
// the debug section).
TEST_F(ResourceBundleTest, TheSavedHeaderIsTheDocumentedTable) {
  Handle<ResourceBundle> h = NewBundle("table.bundle");
  ASSERT_NE(AddNote(h.Get(), "entry.bndnote", 9, "x"), nullptr);
  ASSERT_TRUE(SaveAndWait(h));
  const std::string file = FileBytes("table.bundle");
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file.substr(0, 4), std::string("5VSM"));  // "MSV5" stored as a little-endian word
  const uint32_t size = h.Get()->mResourceInfo[0].mStreamSize;
  ASSERT_GT(size, 0u);

  std::vector<uint8_t> expected = {1, 0, 0, 0,  // one entry
                                   0, 0, 0, 0,  // at the start of the data section
                                   static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                   static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  const char text[16] = "entry.bndnote";  // zero-filled to 16 bytes
  expected.insert(expected.end(), text, text + 16);
  for (uint64_t crc : {Symbol("entry.bndnote").GetCRC(), Symbol("BndTestNote").GetCRC()})
    for (int i = 0; i < 8; ++i) expected.push_back(static_cast<uint8_t>(crc >> (8 * i)));

  const size_t at = file.find(std::string(text, 16));
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 12u);
  ASSERT_LE(at - 12 + expected.size(), file.size());
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + (at - 12), file.begin() + (at - 12 + expected.size())), expected);
}

// A save into a real folder that fails half way (the disk refuses writes past
// 4 KiB) leaves the old file as it was, and no temporary file behind.
TEST_F(ResourceBundleTest, ASaveThatFailsHalfWayKeepsTheOldFile) {
  Handle<ResourceBundle> h = NewBundle("keep.bundle");
  ASSERT_NE(AddNote(h.Get(), "small.bndnote", 1, "small"), nullptr);
  ASSERT_TRUE(SaveAndWait(h));
  const std::string old = FileBytes("keep.bundle");
  ASSERT_LT(old.size(), 4096u);

  ASSERT_NE(AddNote(h.Get(), "large.bndnote", 2, std::string(20000, 'L').c_str()), nullptr);
  ASSERT_TRUE(streamtest::WithFileSizeLimit(4096, [&] { SaveAndWait(h); }));

  EXPECT_EQ(FileBytes("keep.bundle"), old);
  std::vector<std::string> names;
  if (DIR* dir = opendir(mFolder.Path().c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(dir);
  }
  EXPECT_EQ(names, std::vector<std::string>{"keep.bundle"});
}

// --- Damaged and old files ----------------------------------------------------------------------

// Reads a bundle from bytes the way a load does; the answer and the bundle.
int32_t ReadBundle(const std::string& bytes, ResourceBundle& bundle) {
  std::string copy = bytes;
  Ptr<DataStream> stream = CreateBufferStream(Symbol("damaged.bundle"), copy.data(), copy.size());
  MetaStream reader;
  if (!reader.Open(stream, MetaStream::eMode_Read, 0)) return -1;
  const int32_t result = Meta::SerializeObject(&bundle, BundleType(), nullptr, &reader);
  reader.Close();
  return result;
}

TEST_F(ResourceBundleTest, DamagedHeadersFailCleanly) {
  Handle<ResourceBundle> h = NewBundle("good.bundle");
  ASSERT_NE(AddNote(h.Get(), "entry.bndnote", 9, "x"), nullptr);
  ASSERT_TRUE(SaveAndWait(h));
  const std::string good = FileBytes("good.bundle");
  const char kText[16] = "entry.bndnote";
  const size_t text = good.find(std::string(kText, 16));
  ASSERT_NE(text, std::string::npos);
  const size_t count = text - 12, offset = text - 8, size = text - 4;
  {
    ResourceBundle intact;
    ASSERT_EQ(ReadBundle(good, intact), 1);
    ASSERT_EQ(intact.mResourceInfo.GetSize(), 1);
  }

  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int32_t expected;
  };
  for (const Case& c : {Case{"negative count", count, 0xFFFFFFFFu, 0}, Case{"huge count", count, 0x7FFFFFFFu, 0},
                        Case{"count past the header", count, 2u, 0}, Case{"offset past the data", offset, 0xFFFFFFF0u, 0},
                        Case{"size past the data", size, 0x10000000u, 0}, Case{"empty entry", size, 0u, 1}}) {
    std::string bad = good;
    std::memcpy(&bad[c.at], &c.value, 4);
    ResourceBundle bundle;
    EXPECT_EQ(ReadBundle(bad, bundle), c.expected) << c.what;
  }

  // A name text that fills all 16 bytes is cut at 15 characters.
  std::string full = good;
  std::memcpy(&full[text], "ABCDEFGHIJKLMNOP", 16);
  ResourceBundle named;
  ASSERT_EQ(ReadBundle(full, named), 1);
  EXPECT_STREQ(named.mResourceInfo[0].GetNameText().c_str(), "ABCDEFGHIJKLMNO");

  // Every shorter file fails or reads, never past its bytes.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    ResourceBundle bundle;
    ReadBundle(good.substr(0, cut), bundle);
  }
}


// The form of bundles before the header existed, described by hand under the
// running types' names and never registered: the bundle's only member was its
// entry array, whose elements carried name and type Symbols of their own.
struct OldInfo {
  Symbol mResName;
  Symbol mDescSymbol;
  uint32_t mOffset = 0;
  uint32_t mSize = 0;
};
struct OldBundle {
  std::vector<OldInfo> mResourceInfo;
};

MetaClassDescription* gOldInfoType = nullptr;

// The array's stored form: the count, then each element member-wise.
int32_t SerializeOldArray(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto& array = *static_cast<std::vector<OldInfo>*>(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  uint32_t count = static_cast<uint32_t>(array.size());
  stream->SerializeUInt32(&count);
  for (OldInfo& info : array) {
    const int32_t r = Meta::PerformSerialize(&info, gOldInfoType, nullptr, stream);
    if (r != 1) return r;
  }
  return 1;
}

class ResourceBundleOldFormTest : public ResourceBundleTest {
 protected:
  void SetUp() override {
    ResourceBundleTest::SetUp();
    mTool = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Tool>/Meta/"), mToolFolder.Sub(""), false);
    ASSERT_TRUE(mTool);
    Master()->AddChild(Symbol("Tool"), 0, Ptr<ResourceLogicalLocation>(mTool));
  }
  void TearDown() override {
    mTool = nullptr;
    ResourceBundleTest::TearDown();
  }
  loctest::ScratchFolder mToolFolder;
  Ptr<ResourceConcreteLocation> mTool;
};

TEST_F(ResourceBundleOldFormTest, OldBundleIsReadAndWrittenBackWithItsHeader) {
  GetTypeDescription<DCArray<ResourceBundle::ResourceInfo>>();
  HandDescription oldInfo("ResourceBundle::ResourceInfo", sizeof(OldInfo));
  static MetaMemberDescription sInfoMembers[4];
  MetaMemberList<OldInfo> infoMembers(*oldInfo.get(), sInfoMembers);
  infoMembers.Add("mResName", &OldInfo::mResName);
  infoMembers.Add("mDescSymbol", &OldInfo::mDescSymbol);
  infoMembers.Add("mOffset", &OldInfo::mOffset);
  infoMembers.Add("mSize", &OldInfo::mSize);
  gOldInfoType = oldInfo.get();
  HandDescription oldArray("DCArray<ResourceBundle::ResourceInfo>", sizeof(std::vector<OldInfo>));
  static MetaOperationDescription sArrayOps[1];
  MetaOperationList(*oldArray.get(), sArrayOps).Add(eMetaOp_Serialize, &SerializeOldArray);
  HandDescription oldBundle("ResourceBundle", sizeof(OldBundle));
  static MetaMemberDescription sBundleMembers[1];
  MetaMemberList<OldBundle>(*oldBundle.get(), sBundleMembers).AddAt("mResourceInfo", 0, oldArray.get(), 0);
  ASSERT_TRUE(SaveSerializedVersionInfo(*GetSerializedVersionInfo(oldBundle.get())));
  ASSERT_TRUE(SaveSerializedVersionInfo(*GetSerializedVersionInfo(oldInfo.get())));

  // Two notes in the data section, listed by the old members.
  OldBundle before;
  MetaStream writer;
  ASSERT_TRUE(writer.BeginWriteToMemory(ResourceAddress(Symbol("old.bundle")), 0));
  ASSERT_TRUE(writer.BeginDataSection());
  for (int32_t value : {31, 32}) {
    BundleNote note;
    note.mValue = value;
    OldInfo info;
    info.mResName = Symbol(value == 31 ? "one.bndnote" : "two.bndnote");
    info.mDescSymbol = NoteType()->mHash;
    info.mOffset = static_cast<uint32_t>(writer.GetPos());
    ASSERT_TRUE(writer.BeginNestedStream());
    ASSERT_EQ(Meta::PerformSerialize(&note, NoteType(), nullptr, &writer), 1);
    writer.EndNestedStream();
    info.mSize = static_cast<uint32_t>(writer.GetPos()) - info.mOffset;
    before.mResourceInfo.push_back(info);
  }
  writer.EndDataSection();
  ASSERT_EQ(Meta::SerializeMembers(&before, oldBundle.get(), nullptr, &writer), 1);
  Ptr<DataStream> bytes = writer.CloseToDataStream();
  ASSERT_TRUE(bytes);
  Ptr<DataStream> file = mLocation->CreateResource(String("old.bundle"), eResourceAccess_Write);
  ASSERT_EQ(bytes->Copy(file, 0, 0, 0), bytes->GetSize());
  file = nullptr;

  Handle<ResourceBundle> h(ResourceAddress("old.bundle"));
  ResourceBundle* bundle = h.Get();
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->mVersion, 0);
  ASSERT_EQ(bundle->mResourceInfo.GetSize(), 2);
  EXPECT_EQ(bundle->mResourceInfo[1].mResNameSymbol, Symbol("two.bndnote"));
  EXPECT_EQ(bundle->mResourceInfo[1].mpType, NoteType());
  ASSERT_NE(NoteOf(bundle, "two.bndnote"), nullptr);
  EXPECT_EQ(NoteOf(bundle, "two.bndnote")->mValue, 32);

  ASSERT_TRUE(SaveAndWait(h));
  EXPECT_EQ(bundle->mVersion, 1);
  UnloadBundle(h);
  ResourceBundle* rewritten = h.Get();
  ASSERT_NE(rewritten, nullptr);
  EXPECT_EQ(rewritten->mVersion, 1) << "read back through the header";
  ASSERT_EQ(rewritten->mResourceInfo.GetSize(), 2);
  ASSERT_NE(NoteOf(rewritten, "one.bndnote"), nullptr);
  EXPECT_EQ(NoteOf(rewritten, "one.bndnote")->mValue, 31);
  EXPECT_EQ(NoteOf(rewritten, "two.bndnote")->mValue, 32);
}

// Member names are what meta streams match stored members by: the bundle
// lists its version, name and entries (only the version serialised member-
// wise), each entry its name and its place in the data section.
TEST_F(ResourceBundleTest, TheBundleAndItsEntryAreDescribedByTheirMembers) {
  auto members = [](MetaClassDescription* d) {
    std::vector<std::pair<std::string, bool>> out;
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
      out.emplace_back(m->mpName, !(m->mFlags & eMetaMemberFlag_NotSerialized));
    return out;
  };
  using List = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(members(BundleType()), (List{{"mVersion", true}, {"mName", false}, {"mResourceInfo", false}}));
  EXPECT_EQ(members(GetTypeDescription<ResourceBundle::ResourceInfo>()),
            (List{{"mResNameSymbol", true}, {"mStreamOffset", true}, {"mStreamSize", true}}));
}

// --- Lock order under load ------------------------------------------------------------------------

// Worker threads resolve names through the location tree, which asks the
// bundle location, which reaches its bundle through the handle table (bucket
// locks); meanwhile the main thread creates handles by name and by address,
// which locate their records, and loads them. With the tree searched under a
// bucket lock, or a bucket lock taken under the tree's lock, this deadlocks
// within moments; a watchdog turns a deadlock into a failed run.
TEST_F(ResourceBundleTest, NameLookupsOnWorkersAndHandleLoadsOnTheMainThreadEnd) {
  Handle<ResourceBundle> h = NewBundle("stress.bundle");
  ResourceBundle* bundle = h.Get();
  ASSERT_NE(bundle, nullptr);
  constexpr int kNotes = 16;
  std::vector<std::string> names;
  for (int i = 0; i < kNotes; ++i) {
    names.push_back("note" + std::to_string(i) + ".bndnote");
    ASSERT_NE(AddNote(bundle, names.back().c_str(), i, "stress"), nullptr);
  }
  ASSERT_TRUE(SaveAndWait(h));
  const Ptr<ResourceConcreteLocation> bundleLocation = bundle->mpLocation;
  ASSERT_TRUE(bundleLocation);
  Master()->AddChild(Symbol("StressBundle"), 10, Ptr<ResourceLogicalLocation>(bundleLocation));

  std::mutex watchdogMutex;
  std::condition_variable watchdogWake;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(watchdogMutex);
    if (!watchdogWake.wait_for(lock, std::chrono::seconds(120), [&] { return finished; })) {
      std::fprintf(stderr, "lock-order stress test: no progress for 120 s (deadlock)\n");
      std::abort();
    }
  });

  std::atomic<bool> stop{false};
  std::atomic<int32_t> wrongAnswers{0};
  std::atomic<int64_t> lookups{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; !stop.load(); ++round) {
        const int i = (round + w) % kNotes;
        Ptr<ResourceConcreteLocation> found;
        ResourceLogicalLocation::LocateConcreteLocation(Symbol(names[i].c_str()), found);
        if (found != bundleLocation) ++wrongAnswers;
        // A missing name asks every location, the bundle's included.
        ResourceLogicalLocation::LocateConcreteLocation(Symbol("absent.bndnote"), found);
        if (found) ++wrongAnswers;
        // A lookup by address may compare records found by name with where
        // their names lead.
        HandleBase byAddress =
            HandleTable::Get()->FindHandleObjectInfo(bundleLocation->GetAddress().CreateChildAddress(Symbol(names[i].c_str())));
        (void)byAddress;
        ++lookups;
      }
    });
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int32_t loads = 0;
  for (int round = 0; std::chrono::steady_clock::now() < deadline || round < 3; ++round) {
    for (int i = 0; i < kNotes; ++i) {
      Handle<BundleNote> byName{ResourceAddress(Symbol(names[i].c_str()), eResourceAddressScheme_Locator)};
      const BundleNote* note = byName.Get();
      ASSERT_NE(note, nullptr) << names[i];
      EXPECT_EQ(note->mValue, i);
      ++loads;
      AdvanceFrames(1);
      FrameCounters::AdvanceRenderFrame();
      byName.GetHandleObjectInfo()->Unload();
      // New records every round: each is located through the tree.
      const std::string missing = "missing" + std::to_string(round) + "_" + std::to_string(i) + ".bndnote";
      Handle<BundleNote> absent{ResourceAddress(Symbol(missing.c_str()), eResourceAddressScheme_Locator)};
      EXPECT_EQ(absent.Get(), nullptr);
      HandleBase byAddress = Cache().GetHandleObjectInfo(
          bundleLocation->GetAddress().CreateChildAddress(Symbol(missing.c_str())), NoteType());
      EXPECT_EQ(byAddress.GetHandleObjectPointer(), nullptr);
    }
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  {
    std::lock_guard<std::mutex> lock(watchdogMutex);
    finished = true;
  }
  watchdogWake.notify_all();
  watchdog.join();
  EXPECT_EQ(wrongAnswers.load(), 0);
  EXPECT_GT(lookups.load(), 0);
  EXPECT_GE(loads, 3 * kNotes);
  Master()->RemoveChild(Symbol("StressBundle"), Ptr<ResourceLogicalLocation>(bundleLocation));
}

}  // namespace
