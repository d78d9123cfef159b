// The resource, file and bundle script functions, driven from Lua over a
// real folder with a handle table and object cache: main paths, answers for
// missing resources and locations, and names that must not leave the folder.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "chore/Chore.h"
#include "handles/FrameCounters.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/JobMemory.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ResourceBundle.h"
#include "script/ScriptTestSupport.h"
#include "support/HandDescription.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Runs Lua calls that create, load, save, copy, revert and delete resources, and checks the
// answers against the files on disk, the records in the object cache and the access reported by
// locations. A small type with one integer and its own extension lets objects make the whole trip
// without a real asset. Tests call FlushAll between steps so that what follows starts from the
// files and not from objects left in memory. The fixture builds the handle table, cache and stream
// manager before the script state, and takes them down in an order that respects what each still
// holds.
struct LrtNote {
  int32_t mValue = 0;
};

}  // namespace

// These specializations stand outside the unnamed namespace because C++ requires them in a
// namespace that encloses the primary template.
template <> struct MetaTypeName<LrtNote> { static constexpr MetaName kName{"LrtTestNote"}; };
template <> struct MetaBuilder<LrtNote> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    // Ties names ending in ".lrtnote" to this type. Create and Load pick the type by extension, so
    // 'thing.nosuchtype' fails for want of such an entry.
    d.mpExt = "lrtnote";
    // Static, so the member record is still there after this function returns. The array needs one
    // slot for each Add call.
    static MetaMemberDescription sMembers[1];
    MetaMemberList<LrtNote> members(d, sMembers);
    members.Add("mValue", &LrtNote::mValue);
  }
};

namespace {

class LuaResourcesTest : public scripttest::ScriptFixture {
 protected:
  // The managers come first, then the type descriptions, then the base fixture with the script
  // state and folder that rely on them.
  void SetUp() override {
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();
    JobMemory::Create();
    AsyncStreamManager::Create();
    // Asking for the description is what makes this type known; the engine's own registration
    // cannot include a type that exists only in this test.
    GetTypeDescription<LrtNote>();
    GetTypeDescription<ResourceBundle>();
    scripttest::ScriptFixture::SetUp();
    mPath = mFolder.Path();
    WriteBytes("file.txt", {'h', 'i'});
    WriteBytes("other.txt", {'o'});
  }
  // The script state first, then the cache (its records hold locations),
  // then the locations.
  void TearDown() override {
    // The base TearDown is not called. The shutdown is spelled out here because the cache has to
    // go between the script state and the locations.
    ScriptManager::Shutdown();
    ScriptManager::SetRunAsThread(true);
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    // Drops the fixture's own reference before the locations are shut down, so that it does not
    // outlast them.
    mLocation = nullptr;
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
    AsyncStreamManager::Destroy();
    JobMemory::Destroy();
  }
  struct Case {
    std::string mExpression;
    std::string mExpected;
  };
  // Rows share one live engine and often build on each other: the second Create('cached.lrtnote')
  // is false only because the row above it succeeded.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Eval(c.mExpression), c.mExpected) << c.mExpression;
  }
  // Asks the file system directly, past locations and cache, so an object that exists only in
  // memory is not taken for a file.
  bool OnDisk(const std::string& name) const { return access((mPath + name).c_str(), F_OK) == 0; }
  // Lua text of the folder path, quoted.
  std::string Q(const std::string& name = "") const { return "'" + mPath + name + "'"; }

  // The scratch folder's path with its closing slash; file names are appended to it as they are.
  std::string mPath;
};

TEST_F(LuaResourcesTest, CreateLoadSaveRevertAndDelete) {
  Check({
      {"Create(" + Q("made.lrtnote") + ")", "true"},      // written into the folder
      {"Create('cached.lrtnote')", "true"},                // a bare name is a "kvcache" address
      {"Create('cached.lrtnote')", "false"},               // held already
      {"Create('thing.nosuchtype')", "false"},             // no type for the extension
      {"Create('locator:x.lrtnote')", "false"},            // locator addresses are refused
      {"Create('/nowhere/at/all/x.lrtnote')", "false"},    // no location over that folder
  });
  EXPECT_TRUE(OnDisk("made.lrtnote"));
  // A bare name went to the "kvcache" address, so the lookup has to use that prefix. No file backs
  // such an object and purging would lose it, hence the flag checked below.
  const HandleBase cached = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress("kvcache:cached.lrtnote"));
  ASSERT_TRUE(cached.GetHandleObjectInfo());
  EXPECT_TRUE(cached.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  // Drops made.lrtnote from memory, so the first ResourceIsLoaded below starts from an unloaded
  // resource.
  ObjectCacheManager::Get()->FlushAll();

  // The order carries the test: nothing is loaded until the first Load, after which the same
  // question answers true. Two loads compare equal, so both give the same Lua value. A revert with
  // a URL that leads nowhere answers false, and the plain revert after it still works.
  Check({
      {"ResourceIsLoaded('made.lrtnote')", "false"},
      {"ResourceIsLoaded('made.lrtnote')", "false"},  // asking never loads
      {"PreLoad('made.lrtnote', 3)", "true"},
      {"PreloadAsync('anything.lrtnote')", "true"},
      {"PreLoad({})", "false"},
      {"ResourceIsLoaded('made.lrtnote')", "false"},  // preloading loads nothing here
      {"type(Load('made.lrtnote'))", "table"},
      {"Load('made.lrtnote') == Load('made.lrtnote')", "true"},
      {"ResourceIsLoaded('made.lrtnote')", "true"},
      {"ResourceExists(Load('made.lrtnote'))", "true"},
      {"Load('missing.lrtnote')", "nil"},
      {"Load('file.txt')", "nil"},  // no type: the empty handle
      {"ResourceGetName('made.lrtnote')", "made.lrtnote"},
      {"ResourceGetName('missing.lrtnote')", "nil"},
      {"ResourceGetURL('missing.lrtnote')", "nil"},
      {"type(ResourceGetURL('made.lrtnote'))", "string"},
      {"Save('made.lrtnote')", "true"},
      {"Save({})", "false"},
      {"Revert('made.lrtnote', 'file:///no/such/folder/')", "false"},
      {"Revert('made.lrtnote')", "true"},
      {"Revert({})", "false"},
      {"type(LoadWithEncryptionKey('made.lrtnote', 'a key'))", "table"},
      {"LoadWithEncryptionKey('missing.lrtnote')", "nil"},
  });
  Do("ResourceSetNonPurgable('made.lrtnote', true)");
  HandleBase made = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress(Symbol("made.lrtnote")));
  ASSERT_TRUE(made.GetHandleObjectInfo());
  EXPECT_TRUE(made.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  // The flag is cleared before the unload. The handle in made refers to the record without locking
  // the object, so the flag and the load state can still be read once the object is gone.
  Do("ResourceSetNonPurgable('made.lrtnote', false)\nUnload('made.lrtnote')");
  EXPECT_FALSE(made.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_FALSE(made.IsLoadedFlag());
  // Nothing is compared here; the asynchronous load and the unload of everything only have to run
  // through without a script error.
  Do("_LoadAsync('made.lrtnote')\nUnloadAll()");
  // Lets go of the record, so this test holds no handle on it when the file is deleted.
  made.Clear();

  // The first call removes the file, so the second finds nothing and answers false, as does an
  // argument that is no name.
  Check({{"ResourceDelete('made.lrtnote')", "true"}, {"ResourceDelete('made.lrtnote')", "false"},
         {"ResourceDelete({})", "false"}});
  EXPECT_FALSE(OnDisk("made.lrtnote"));
}

// A revert never frees what something holds: a locked resource (a running
// dialog's, a playing chore's) is kept and the answer is false; once the lock
// goes, the resource is read again.
TEST_F(LuaResourcesTest, RevertKeepsAResourceInUse) {
  Check({{"Create(" + Q("held.lrtnote") + ")", "true"}});
  ObjectCacheManager::Get()->FlushAll();
  // The lock is what sets this apart from the plain handle in the previous test: while it exists,
  // the object may not be unloaded. After the flush, Get has to bring the object in from the file.
  HandleLock<LrtNote> lock(ObjectCacheManager::Get()->GetHandleObjectInfo(ResourceAddress(Symbol("held.lrtnote")),
                                                                          GetTypeDescription<LrtNote>()));
  LrtNote* note = lock.Get();
  ASSERT_NE(note, nullptr);
  // 5 is never saved, so an object read again from the file would not show it. Together with the
  // unchanged pointer this proves that the refused revert left the object alone.
  note->mValue = 5;
  Check({{"Revert('held.lrtnote')", "false"}});
  EXPECT_EQ(lock.Get(), note);
  EXPECT_EQ(note->mValue, 5) << "the holder's object is still alive";
  // Assigning an empty handle releases the lock. The revert then succeeds, and the resource is
  // loaded straight afterwards, so reverting reads it again instead of only dropping it.
  lock = HandleBase();
  Check({{"Revert('held.lrtnote')", "true"}, {"ResourceIsLoaded('held.lrtnote')", "true"}});
}

TEST_F(LuaResourcesTest, AddressesNamesListingsAndKnobs) {
  // The resolve function answers with a Symbol, not a string, and Eval prints one as symbol:
  // "text".
  const std::string here = "symbol: \"" + std::string(Symbol("<ScriptData>/").AsString().c_str()) + "\"";
  // The counter lives outside the fixture and may already have been advanced, so the checks below
  // are relative to this value.
  const int32_t batch = FrameCounters::GetPreloadBatchNumber();
  // select('#') separates an explicit nil, counted as 1, from no result at all, counted as 0. The
  // wrapped function lets a statement run before the value is returned within one expression, and
  // the extra parentheses around SavePrefs cut its two results down to the first.
  Check({
      {"ResourceExists(" + Q("file.txt") + ")", "true"},
      {"ResourceExists(" + Q("absent.txt") + ")", "false"},
      {"ResourceExists('file.txt')", "true"},  // a bare name: the folder that holds it
      {"ResourceExists('kvcache:nothing.lrtnote')", "false"},
      {"ResourceExists(42)", "false"},
      {"ResourceExists({})", "false"},
      {"ResourceResolveAddressToConcreteLocationID('file.txt')", here},
      {"ResourceResolveAddressToConcreteLocationID('absent.txt')", "nil"},
      {"ResourceAddressGetResourceName('kvcache:abc.lrtnote')", "abc.lrtnote"},
      {"ResourceAddressGetResourceName('')", "nil"},
      {"type(ResourceResolveURLToConcrete('file.txt'))", "string"},
      {"ResourceResolveURLToConcrete('')", "nil"},
      {"select('#', ResourceGetURLAsLocal('x'))", "1"},
      {"ResourceGetURLAsLocal('x')", "nil"},
      {"select('#', ResourceSaveManifest('m'))", "0"},
      {"select('#', ResourceLoadManifest('m'))", "0"},
      {"select(2, ResourceOpenUser(1, 'two'))", "two"},
      {"table.concat(ResourceGetNames('*.txt'), ',')", "file.txt,other.txt"},
      {"#ResourceGetNames('*.none')", "0"},
      {"#ResourceGetSymbols('*.txt')", "2"},
      {"table.concat(ResourceLocationGetNames('<ScriptData>/', 'f*'), ',')", "file.txt"},
      {"#ResourceLocationGetNames('<ScriptData>/', '*.none')", "0"},
      {"ResourceLocationGetNames('<Nowhere>', '*')", "nil"},
      {"#ResourceLocationGetSymbols('<ScriptData>/', '*.txt')", "2"},
      {"ResourceLocationGetSymbols('<Nowhere>', '*')", "nil"},
      {"(function() ResourceSetLoadingCall('Loading()') return ResourceGetLoadingCall() end)()", "Loading()"},
      {"select('#', SavePrefs('x'))", "2"},
      {"(SavePrefs('x'))", "x"},  // the argument first, then the answer
  });
  // Without an argument the batch moves by 1, with 5 it moves by 5, giving batch + 6, and text
  // that is no number leaves it there.
  Do("ResourceAdvancePreloadBatch()");
  EXPECT_EQ(FrameCounters::GetPreloadBatchNumber(), batch + 1);
  Do("ResourceAdvancePreloadBatch(5)");
  EXPECT_EQ(FrameCounters::GetPreloadBatchNumber(), batch + 6);
  Do("ResourceAdvancePreloadBatch('five')");
  EXPECT_EQ(FrameCounters::GetPreloadBatchNumber(), batch + 6);
}

// A location that, while it is asked for its names, sees whether another
// thread could take the resource-system lock now (a bundle's location takes
// handle-table bucket locks there, which a load worker may hold while it
// waits for that lock).
class LockWatchingLocation : public loctest::FakeLocation {
 public:
  // Its single name is the only one matching 'watched*', so the listings below can get it from
  // nowhere else.
  LockWatchingLocation() : FakeLocation("watching", {"watched.txt"}) {}
  // Probes the lock from a second thread, because a lock that its owner may enter again would look
  // free from this one. The probe comes before the base call, while the caller still holds
  // whatever it held on entry.
  bool GetResourceNames(Set<Symbol>& out, const String* mask) override {
    bool free = false;
    std::thread other([&free] {
      CriticalSection& lock = ResourceLogicalLocation::GetSystemLock();
      // TryEnter does not wait. A blocking enter would hang the test if the caller held the lock,
      // since the caller is waiting in join.
      free = lock.TryEnter();
      if (free) lock.Leave();
    });
    // The join comes before free is read, so the plain bool needs no further synchronization.
    other.join();
    ++mWalks;
    if (!free) ++mWalksUnderLock;
    return FakeLocation::GetResourceNames(out, mask);
  }
  // Counts every request for names. Without it, a zero in mWalksUnderLock could just mean that the
  // location was never asked.
  int32_t mWalks = 0;
  int32_t mWalksUnderLock = 0;
};

TEST_F(LuaResourcesTest, NameListingsAskTheLocationsWithoutTheSystemLock) {
  auto* watching = new LockWatchingLocation();  // locations live until shutdown
  // The pointer wrapper takes over the new location, while the test keeps the raw pointer to read
  // its counters afterwards.
  loctest::MasterLocation()->AddChild(Symbol("watching"), 0, Ptr<ResourceLogicalLocation>(watching));
  EXPECT_EQ(Eval("table.concat(ResourceGetNames('watched*'), ',')"), "watched.txt");
  EXPECT_EQ(Eval("#ResourceGetSymbols('watched*')"), "1");
  // One walk for the listing of names and one for the listing of symbols.
  EXPECT_EQ(watching->mWalks, 2);
  EXPECT_EQ(watching->mWalksUnderLock, 0);
}

TEST_F(LuaResourcesTest, CopiesStayInsideTheirFolders) {
  // file.txt has no known type, and copying it to a "kvcache" address is refused, unlike the typed
  // copies in the next test.
  Check({
      {"ResourceCopy(" + Q("file.txt") + ", " + Q("copy.txt") + ")", "true"},
      {"ResourceCopy(" + Q("file.txt") + ", " + Q("file.txt") + ")", "true"},  // onto itself: nothing to do
      {"ResourceCopy(" + Q("absent.txt") + ", " + Q("copy2.txt") + ")", "false"},
      {"ResourceCopy(" + Q("file.txt") + ", 'kvcache:copy.txt')", "false"},
  });
  EXPECT_EQ(mFolder.Read("copy.txt"), "hi");
  EXPECT_FALSE(OnDisk("copy2.txt"));

  // FileCopy copies within the location that holds the source; a target or
  // source that is not a single name is refused and nothing is written.
  const std::string outside = mFolder.MakeFolder("outside");
  Do("FileCopy('file.txt', 'copy3.txt')");
  EXPECT_EQ(mFolder.Read("copy3.txt"), "hi");
  // The targets climb out, name a subfolder, give an absolute path, name the parent itself, and
  // use a colon. The folder outside exists, so a write into it would succeed if the name were let
  // through; the refusal comes from the name alone.
  for (const std::string& target : {std::string("../escape.txt"), std::string("outside/in.txt"),
                                    outside + "abs.txt", std::string(".."), std::string("c:x.txt")}) {
    // No answer is compared, so the absence of the files on disk is the evidence.
    Do(("FileCopy('file.txt', '" + target + "')").c_str());
  }
  EXPECT_FALSE(OnDisk("outside/in.txt"));
  EXPECT_FALSE(OnDisk("outside/abs.txt"));
  EXPECT_FALSE(OnDisk("c:x.txt"));
  EXPECT_EQ(access((mPath + "../escape.txt").c_str(), F_OK), -1);
}

// A resource of a known type is copied as an object: the copy is read from
// the source, takes the destination's name, and is kept under the
// destination's address (in memory for a "kvcache" one, never purged).
TEST_F(LuaResourcesTest, TypedCopiesAreRenamedObjectsUnderTheDestination) {
  GetTypeDescription<Chore>();
  ASSERT_EQ(Eval("Create(" + Q("made.chore") + ")"), "true");
  // Makes the copies below start from the file and not from the object Create left in memory.
  ObjectCacheManager::Get()->FlushAll();
  Check({
      {"ResourceCopy(" + Q("made.chore") + ", " + Q("copy.chore") + ")", "true"},
      {"ResourceCopy(" + Q("made.chore") + ", 'kvcache:mem.chore')", "true"},
      {"ResourceCopy(" + Q("made.chore") + ", " + Q("made.chore") + ")", "true"},  // onto itself
      {"ResourceCopy(" + Q("absent.chore") + ", " + Q("copy2.chore") + ")", "false"},
      {"ResourceCopy(" + Q("made.chore") + ", '/no/such/folder/x.chore')", "false"},
      {"ResourceExists('kvcache:mem.chore')", "true"},
  });
  EXPECT_TRUE(OnDisk("copy.chore"));
  EXPECT_FALSE(OnDisk("copy2.chore"));
  EXPECT_FALSE(OnDisk("mem.chore"));
  // Where the copy should be found, the name it should carry, and whether it must stay in memory.
  struct Expect {
    ResourceAddress mAddress;
    const char* mName;
    bool mbNonPurgable;
  };
  for (const Expect& e : {Expect{ResourceAddress((mPath + "copy.chore").c_str()), "copy.chore", false},
                          Expect{ResourceAddress("kvcache:mem.chore"), "mem.chore", true}}) {
    // The lookup uses the destination's address, so it finds the copy and not the source.
    const HandleBase copy = ObjectCacheManager::Get()->FindHandleObjectInfo(e.mAddress);
    HandleObjectInfo* record = copy.GetHandleObjectInfo();
    // The object has to be present before the cast below reads its name, so a missing one stops
    // the test.
    ASSERT_TRUE(record && record->mpObject) << e.mName;
    EXPECT_EQ(std::string(static_cast<Chore*>(record->mpObject)->mName.c_str()), e.mName);
    EXPECT_EQ(record->HasFlags(HandleObjectInfo::eFlag_NonPurgable), e.mbNonPurgable) << e.mName;
  }
  // A destination whose object stays in memory is not replaced; one that can
  // be unloaded is.
  EXPECT_EQ(Eval("ResourceCopy(" + Q("made.chore") + ", 'kvcache:mem.chore')"), "false");
  // copy.chore is already loaded from the earlier copy but may be unloaded, so it gives way.
  // mem.chore carries the non-purgable flag, so its replacement was refused just above.
  EXPECT_EQ(Eval("ResourceCopy(" + Q("made.chore") + ", " + Q("copy.chore") + ")"), "true");
}

TEST_F(LuaResourcesTest, FileFunctionsFindTestDeleteAndShapeNames) {
  // FileFindFirst and FileFindNext share one running search, so these rows must stay in order.
  // With two text files the sequence is file.txt, other.txt, nil, and it stays nil. Asking with
  // '*.TXT' ends the search, after which '*.txt' gives nil too. FileExists looks only at the last
  // part of a path, which is why 'some/folder/file.txt' is found. Extensions may be given with or
  // without the dot, and stripping takes only the last one: a.b.c becomes a.b.
  Check({
      {"FileFindFirst('*.txt', " + Q() + ")", "file.txt"},
      {"FileFindNext('*.txt')", "other.txt"},
      {"FileFindNext('*.txt')", "nil"},
      {"FileFindNext('*.txt')", "nil"},
      {"FileFindFirst('*.txt', " + Q() + ")", "file.txt"},
      {"FileFindNext('*.TXT')", "nil"},  // another mask ends the search
      {"FileFindNext('*.txt')", "nil"},
      {"FileFindFirst('*.none', " + Q() + ")", "nil"},
      {"FileFindFirst('*', '/no/such/folder/')", "nil"},
      {"FileExists('file.txt')", "true"},
      {"FileExists('some/folder/file.txt')", "true"},
      {"FileExists('absent.txt')", "false"},
      {"FileExistsGlobal(" + Q("file.txt") + ")", "true"},
      {"FileExistsGlobal(" + Q("F*.TXT") + ")", "true"},
      {"FileExistsGlobal(" + Q("absent*") + ")", "false"},
      {"FileExistsGlobal('')", "false"},
      {"FileIsLastErrorCorruptSaveFile()", "false"},
      {"select('#', FileClearLastErrorCorruptSaveFile())", "0"},
      {"FileGetFileName('a/b\\\\c.txt')", "c.txt"},
      {"FileSetExtension('a.txt', '.lua') .. FileSetExtention('a.txt', 'lua')", "a.luaa.lua"},
      {"FileSetExtension('noext', 'lua')", "noext.lua"},
      {"FileStripExtension('a.b.c') .. '|' .. FileStripExtention('plain')", "a.b|plain"},
      {"FileGetHomeDirectory()", ""},
      {"select('#', FileSetCWD('/'))", "0"},
  });
  // FileDelete takes one name: a name with folder parts is refused.
  Do("FileDelete('sub/file.txt')\nFileDelete('../file.txt')\nFileDelete('absent.txt')");
  // Both refused names end in file.txt, so its survival shows that FileDelete does not fall back
  // to the last part as FileExists does.
  EXPECT_TRUE(OnDisk("file.txt"));
  Do("FileDelete('other.txt')");
  EXPECT_FALSE(OnDisk("other.txt"));
}

TEST_F(LuaResourcesTest, AccessOfAResourceFollowsFileMakeReadOnlyAndWriteable) {
  ASSERT_EQ(Eval("Create(" + Q("note.lrtnote") + ")"), "true");
  ObjectCacheManager::Get()->FlushAll();
  ASSERT_EQ(Eval("type(Load('note.lrtnote'))"), "table");
  Do("FileMakeReadOnly('note.lrtnote')");
  // The location is asked directly, and the whole access value is compared: read must be there and
  // write must be gone.
  EXPECT_EQ(mLocation->GetResourceAccess(Symbol("note.lrtnote")), uint32_t(eResourceAccess_Read));
  // The last two calls get a table and a missing resource. They must neither raise an error nor
  // disturb the access just restored.
  Do("FileMakeWriteable('note.lrtnote')\nFileMakeReadOnly({})\nFileMakeWriteable('missing.lrtnote')");
  EXPECT_EQ(mLocation->GetResourceAccess(Symbol("note.lrtnote")), uint32_t(eResourceAccess_Read | eResourceAccess_Write));
}

TEST_F(LuaResourcesTest, BundlesCreateListFetchAndRemoveEntries) {
  // Makes a slot.bundle entry in the folder; the stream it returns is not kept and no content is
  // written.
  mLocation->CreateResource(String("slot.bundle"), eResourceAccess_Write);
  // Puts a ready object into the cache under the entry's address, so the script functions work on
  // it without having to read the file that was left without content.
  HandleBase bundle = ObjectCacheManager::Get()->AddObject(mLocation->GetAddress().CreateChildAddress(Symbol("slot.bundle")),
                                                           new ResourceBundle, GetTypeDescription<ResourceBundle>());
  ASSERT_TRUE(bundle.GetHandleObjectInfo());
  const std::string entry = "symbol: \"" + std::string(Symbol("note.lrtnote").AsString().c_str()) + "\"";
  // Failures differ by function: creating and fetching give nil, listing gives an empty table,
  // removing gives false. The second argument of BundleGetResources filters by extension; 'bundle'
  // is a known type with no entry here and 'nosuchtype' is unknown, yet both count 0. The entry is
  // removed last, so the second removal is false and the final listing is empty.
  Check({
      {"type(BundleCreateResource('slot', 'note.lrtnote'))", "table"},  // "slot" gets the bundle extension
      {"BundleCreateResource('slot', 'x.nosuchtype')", "nil"},
      {"BundleCreateResource('missing.bundle', 'note.lrtnote')", "nil"},
      {"#BundleGetResources('slot.bundle')", "1"},
      {"BundleGetResources('slot')[1]", entry},
      {"#BundleGetResources('slot', 'lrtnote')", "1"},
      {"#BundleGetResources('slot', 'bundle')", "0"},
      {"#BundleGetResources('slot', 'nosuchtype')", "0"},
      {"#BundleGetResources('missing.bundle')", "0"},
      {"type(BundleGetResource('slot', 'note.lrtnote'))", "table"},
      {"BundleGetResource('slot', 'absent.lrtnote')", "nil"},
      {"BundleRemoveResource('slot', 'note.lrtnote')", "true"},
      {"BundleRemoveResource('slot', 'note.lrtnote')", "false"},
      {"BundleRemoveResource({}, 'note.lrtnote')", "false"},
      {"#BundleGetResources('slot')", "0"},
  });
}

}  // namespace
