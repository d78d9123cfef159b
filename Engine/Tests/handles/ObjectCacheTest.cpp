// The object cache: the per-frame sweep, eviction under a simulated memory
// budget (least recently used first, locked and non-purgeable objects kept),
// the low-memory handler, unloading groups, embedded objects and the loading
// call.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HandleTestSupport.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "resources/DataStreamMemory.h"
#include "script/ScriptManager.h"
#include "support/ConsoleLineRecorder.h"

using namespace hndtest;

namespace {
// Deleting one of these asks the cache for memory again, as a load started
// during an eviction would.
struct ReentrantResource : TestResource {};
int32_t gNestedCalls = 0;
int32_t DeleteReentrant(void* object, MetaClassDescription* type, MetaMemberDescription*, void*) {
  ++gNestedCalls;
  ObjectCacheManager::Get()->OnLowMemory(100);
  type->Delete(object);
  return 1;
}
}  // namespace

template <> struct MetaTypeName<ReentrantResource> { static constexpr MetaName kName{"HndReentrantResource"}; };
template <> struct MetaBuilder<ReentrantResource> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOps[2];
    MetaOperationList ops(d, sOps);
    ops.Add(eMetaOp_Load, &LoadFromFakeTree<ReentrantResource>);
    ops.Add(eMetaOp_DeleteObject, &DeleteReentrant);
  }
};

namespace {
// An object that holds video memory: 1000 bytes of it.
struct VideoResource : TestResource {};
int32_t VideoBytes(void*, MetaClassDescription*, MetaMemberDescription*, void* userData) {
  *static_cast<uint32_t*>(userData) = 1000;
  return 1;
}
}  // namespace

template <> struct MetaTypeName<VideoResource> { static constexpr MetaName kName{"HndVideoResource"}; };
template <> struct MetaBuilder<VideoResource> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "hndvideo";
    d.AddFlags(eMetaClassFlag_VideoMemory);
    static MetaOperationDescription sOps[2];
    MetaOperationList ops(d, sOps);
    ops.Add(eMetaOp_Load, &LoadFromFakeTree<VideoResource>);
    ops.Add(eMetaOp_GetVideoMemorySize, &VideoBytes);
  }
};

namespace {

// A folder that holds every name it is asked about.
class EverythingFolder : public loctest::FakeLocation {
 public:
  EverythingFolder() : FakeLocation("everything", {}) {}
  bool HasResource(const Symbol&) override { return true; }
};

class CacheFixture : public HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    master->AddChild(Symbol("everything"), 0, Ptr<ResourceLogicalLocation>(new EverythingFolder()));
    FrameCounters::AdvanceRenderFrame();
  }
  // n loaded objects, each used one frame after the previous one.
  std::vector<Handle<TestResource>> Load(int n, const char* prefix = "o") {
    std::vector<Handle<TestResource>> handles;
    for (int i = 0; i < n; ++i) {
      handles.emplace_back(ResourceAddress(String(prefix) + String(i) + ".hndres"));
      EXPECT_NE(handles.back().GetHandleObjectPointer(), nullptr);
      AdvanceFrames(1);
    }
    return handles;
  }
  static void SetBudgetFreeFraction(double freeFraction) {
    const double used = static_cast<double>(gMemory.mUsed.load());
    gMemory.mBudget = static_cast<uint32_t>(used / (1.0 - freeFraction));
  }
};

using ObjectCacheFixture = CacheFixture;

TEST_F(ObjectCacheFixture, EvictionUnderPressureUnloadsTheLeastRecentlyUsedFirst) {
  auto handles = Load(10);
  handles[0].GetHandleObjectInfo()->ModifyLockCount(1);       // oldest, but locked
  handles[1].GetHandleObjectInfo()->SetNonPurgable(true);     // next oldest, but pinned
  AdvanceFrames(5);
  EXPECT_FALSE(Cache().EvictForSpace(3 * kObjectBytes, -1, false));
  EXPECT_EQ(gLive.load(), 7);
  const bool expectedLoaded[10] = {true, true, false, false, false, true, true, true, true, true};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(handles[i].IsLoadedFlag(), expectedLoaded[i]) << "object " << i;
  }
  handles[0].GetHandleObjectInfo()->ModifyLockCount(-1);
  handles[1].GetHandleObjectInfo()->SetNonPurgable(false);
}

TEST_F(ObjectCacheFixture, EvictionKeepsRecentAndOwnerLockedObjectsUnlessAskedToIncludeThem) {
  auto handles = Load(3);
  handles[0].GetHandleObjectInfo()->SetLocked(true);
  // handles[2] was used in the last frame: recent.
  EXPECT_FALSE(Cache().EvictForSpace(3 * kObjectBytes, -1, false));
  EXPECT_TRUE(handles[0].IsLoadedFlag());
  EXPECT_FALSE(handles[1].IsLoadedFlag());
  EXPECT_TRUE(handles[2].IsLoadedFlag());
  Cache().EvictForSpace(3 * kObjectBytes, -1, true);
  EXPECT_EQ(gLive.load(), 0);
}

// Video memory has no budget: each pass unloads one video-memory object, the
// least recently used of those not used in the last two frames, and answers false.
TEST_F(ObjectCacheFixture, VideoMemoryPassUnloadsOneOldVideoObject) {
  auto plain = Load(1, "plain");
  std::vector<Handle<VideoResource>> video;
  for (int i = 0; i < 3; ++i) {
    video.emplace_back(ResourceAddress(String("v") + String(i) + ".hndvideo"));
    ASSERT_NE(video.back().GetHandleObjectPointer(), nullptr);
    AdvanceFrames(1);
  }
  AdvanceFrames(3);
  ASSERT_NE(video[2].GetHandleObjectPointer(), nullptr);  // used now: recent
  EXPECT_FALSE(Cache().EvictToBudget(64 * 1024 * 1024, true));
  EXPECT_FALSE(video[0].IsLoadedFlag()) << "the oldest goes first";
  EXPECT_TRUE(video[1].IsLoadedFlag());
  EXPECT_TRUE(video[2].IsLoadedFlag());
  EXPECT_FALSE(Cache().EvictToBudget(0, false));
  EXPECT_FALSE(video[1].IsLoadedFlag());
  EXPECT_TRUE(video[2].IsLoadedFlag());
  EXPECT_TRUE(plain[0].IsLoadedFlag());  // no video memory: never a candidate
  EXPECT_FALSE(Cache().EvictToBudget(0, false));
  EXPECT_TRUE(video[2].IsLoadedFlag());
}

TEST_F(ObjectCacheFixture, EvictingNothingStillDropsUnusedRecords) {
  auto handles = Load(2);
  { Handle<TestResource> passing(ResourceAddress("never-loaded.hndres")); }
  EXPECT_EQ(Table().GetCount(), 3);
  AdvanceFrames(5);
  Cache().EvictForSpace(0, -1, true);
  EXPECT_EQ(gLive.load(), 2);
  EXPECT_EQ(Table().GetCount(), 2);
}

TEST_F(ObjectCacheFixture, LowMemoryHandlerFreesUpToTheTargetUnderASimulatedBudget) {
  auto handles = Load(20);
  HandleLock<TestResource> pinned(handles[0]);  // the oldest object is locked
  AdvanceFrames(5);
  SetBudgetFreeFraction(0.05);  // 5 % free: below the 10 % threshold
  Cache().OnLowMemory(1);       // extra pressure allows eviction at once; factor 2
  // With pressure 1 the target is 40 % free of the budget.
  EXPECT_GE(Cache().GetFreeMainBytes(), static_cast<uint32_t>(gMemory.mBudget * 0.4) - kObjectBytes);
  EXPECT_TRUE(handles[0].IsLoadedFlag()) << "a locked object is never evicted";
  EXPECT_TRUE(handles[19].IsLoadedFlag()) << "the most recently used stays";
  EXPECT_FALSE(handles[1].IsLoadedFlag()) << "the least recently used unlocked object goes first";
  // Touching an evicted object reloads it.
  EXPECT_NE(handles[1].GetHandleObjectPointer(), nullptr);
}

// The report is delivered as soon as it is made, with its own level; the
// memory streams' free pages are given back before any object goes.
TEST_F(ObjectCacheFixture, LowMemoryReportIsDeliveredAtOnceAndFreeStreamPagesGoFirst) {
  ConsoleLineRecorder console;
  MemoryStreamPagePool::ReleaseAll();
  void* pages[3];
  for (void*& page : pages) page = MemoryStreamPagePool::Alloc();
  for (void* page : pages) MemoryStreamPagePool::Free(page);
  ASSERT_EQ(MemoryStreamPagePool::GetFreePageCount(), 3u);

  auto handles = Load(10);
  AdvanceFrames(5);
  SetBudgetFreeFraction(0.05);
  console.GetConsole().SetLevel(3);  // whatever level the thread used before
  Cache().OnLowMemory(1);
  const std::vector<ConsoleLineRecorder::Line> lines = console.GetLines();
  ASSERT_EQ(lines.size(), 1u) << "the report waits in the stream buffer";
  EXPECT_EQ(lines[0].mText, "Recieved 0 low memory warnings this frame, current memory pressure is 1");
  EXPECT_EQ(lines[0].mLevel, 0);
  EXPECT_EQ(MemoryStreamPagePool::GetFreePageCount(), 0u);
  EXPECT_FALSE(handles[0].IsLoadedFlag());
}

// Garbage Lua no longer reaches is collected before anything is evicted:
// its script objects may be what keeps records in use.
TEST_F(ObjectCacheFixture, LowMemoryCollectsTheScriptsGarbageFirst) {
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  ScriptManager::DoString(String("collectgarbage('stop') collected = false "
                                 "setmetatable({}, {__gc = function() collected = true end})"));
  auto collected = [] { return ScriptManager::DoString(String("return tostring(collected)")); };
  auto handles = Load(4);
  AdvanceFrames(5);
  ASSERT_EQ(collected().GetSize(), 1);
  ASSERT_STREQ(collected()[0].c_str(), "false");
  SetBudgetFreeFraction(0.05);
  Cache().OnLowMemory(1);
  EXPECT_STREQ(collected()[0].c_str(), "true");
  ScriptManager::Shutdown();
}

TEST_F(ObjectCacheFixture, ALowMemoryCallDuringAnEvictionReturnsAtOnce) {
  std::vector<Handle<ReentrantResource>> handles;
  for (int i = 0; i < 4; ++i) {
    handles.emplace_back(ResourceAddress(String("re") + String(i) + ".bin"));
    ASSERT_NE(handles.back().GetHandleObjectPointer(), nullptr);
    AdvanceFrames(1);
  }
  AdvanceFrames(5);
  gMemory.mBudget = 4 * kObjectBytes + kObjectBytes / 2;  // 0.5 MiB free of 4.5
  gNestedCalls = 0;
  Cache().OnLowMemory(1);  // target: 40 % free, so two of the four objects go
  EXPECT_EQ(gNestedCalls, 2);
  EXPECT_EQ(gLive.load(), 2) << "the nested call (pressure 100) would have taken every object";
  EXPECT_FALSE(handles[0].IsLoadedFlag());
  EXPECT_FALSE(handles[1].IsLoadedFlag());
  EXPECT_TRUE(handles[3].IsLoadedFlag());
}

TEST_F(ObjectCacheFixture, SweepQueuesOldObjectsAndUnloadsOnlyWhenMemoryIsShort) {
  auto handles = Load(8);
  AdvanceFrames(31);
  Handle<TestResource> fresh(ResourceAddress("fresh.hndres"));
  ASSERT_NE(fresh.GetHandleObjectPointer(), nullptr);
  handles[3].GetHandleObjectInfo()->SetNonPurgable(true);
  handles[4].GetHandleObjectInfo()->SetLocked(true);
  gMemory.mBudget = 1000 * kObjectBytes;  // plenty free
  Cache().Update();
  EXPECT_EQ(Cache().GetUnloadListLength(), 6) << "old, unpinned objects are queued";
  EXPECT_FALSE(Cache().IsQueued(fresh.GetHandleObjectInfo()));
  EXPECT_FALSE(Cache().IsQueued(handles[3].GetHandleObjectInfo()));
  EXPECT_FALSE(Cache().IsQueued(handles[4].GetHandleObjectInfo()));
  EXPECT_EQ(gLive.load(), 9) << "nothing unloads while 18 % or more is free";

  // A queued object used again is skipped when it reaches the head.
  const int32_t oldest = [&] {
    for (int i = 0; i < 8; ++i)
      if (Cache().IsQueued(handles[i].GetHandleObjectInfo())) return i;
    return -1;
  }();
  ASSERT_GE(oldest, 0);
  handles[0].GetHandleObjectPointer();
  SetBudgetFreeFraction(0.10);
  Cache().Update();
  EXPECT_TRUE(handles[0].IsLoadedFlag()) << "used again: not unloaded";
  EXPECT_EQ(gLive.load(), 9 - 4) << "at most four unloads in one frame";
  for (int i = 0; i < 40; ++i) Cache().Update();
  EXPECT_TRUE(handles[3].IsLoadedFlag());
  EXPECT_TRUE(handles[4].IsLoadedFlag());
  EXPECT_TRUE(fresh.IsLoadedFlag());
  handles[3].GetHandleObjectInfo()->SetNonPurgable(false);
  handles[4].GetHandleObjectInfo()->SetLocked(false);
}

TEST_F(ObjectCacheFixture, UnloadGroupsAndFlush) {
  auto handles = Load(4);
  Handle<OtherResource> other(ResourceAddress("x.hndother"));
  ASSERT_NE(other.GetHandleObjectPointer(), nullptr);
  handles[0].GetHandleObjectInfo()->ModifyLockCount(1);
  EXPECT_EQ(Cache().UnloadAllOfType(GetTypeDescription<OtherResource>()), 1);
  EXPECT_EQ(Cache().UnloadAll(), 3);
  EXPECT_TRUE(handles[0].IsLoadedFlag());
  handles[0].GetHandleObjectInfo()->ModifyLockCount(-1);
  AdvanceFrames(2);
  handles[0].GetHandleObjectPointer();
  EXPECT_EQ(Cache().UnloadOlderThan(1, false), 0) << "used in this frame";
  AdvanceFrames(1);
  EXPECT_EQ(Cache().UnloadOlderThan(1, false), 1);
  ASSERT_NE(handles[1].GetHandleObjectPointer(), nullptr);
  handles.erase(handles.begin() + 2, handles.end());
  other.Clear();
  Cache().FlushAll();
  EXPECT_EQ(gLive.load(), 0) << "flushing unloads every candidate";
  EXPECT_EQ(Table().GetCount(), 2) << "records nobody holds are dropped";
  handles.clear();
  Cache().FlushAll();
  EXPECT_EQ(Table().GetCount(), 0);
}

// Every road that unloads follows one rule: an object held by a lock (a
// HandleLock, or a count its holder added directly) or still being loaded is
// not freed, while the same road frees its unheld neighbour. The hold is
// taken after a road's first step (the sweep queues its records before it
// unloads them). The held object is read after each road: a freed one is a
// read of freed memory.
TEST_F(ObjectCacheFixture, EveryUnloadRoadKeepsHeldAndLoadingObjects) {
  enum Hold { eHandleLock, eCountedHold, eLoading };
  using Step = void (*)(ObjectCacheManager& cache, const HandleBase& held, const HandleBase& neighbour);
  struct Road {
    const char* mpName;
    Step mPrepare;
    Step mRun;
  };
  const Step nothing = [](ObjectCacheManager&, const HandleBase&, const HandleBase&) {};
  const Road roads[] = {
      {"FlushAll", nothing, [](ObjectCacheManager& cache, const HandleBase&, const HandleBase&) { cache.FlushAll(); }},
      {"Unload by name", nothing,
       [](ObjectCacheManager& cache, const HandleBase& held, const HandleBase& neighbour) {
         cache.UnloadObject(neighbour);
         cache.UnloadObject(held);
       }},
      {"the sweep under memory pressure",
       [](ObjectCacheManager& cache, const HandleBase&, const HandleBase&) {
         AdvanceFrames(31);
         gMemory.mBudget = 1000 * kObjectBytes;
         cache.Update();  // queues both
       },
       [](ObjectCacheManager& cache, const HandleBase&, const HandleBase&) {
         SetBudgetFreeFraction(0.05);
         cache.Update();  // unloads from the head
       }},
      {"the low-memory handler", nothing,
       [](ObjectCacheManager& cache, const HandleBase&, const HandleBase&) {
         AdvanceFrames(5);
         SetBudgetFreeFraction(0.05);
         cache.OnLowMemory(8);  // a target above everything held
       }},
  };
  for (const Road& road : roads) {
    for (Hold hold : {eHandleLock, eCountedHold, eLoading}) {
      SCOPED_TRACE(std::string(road.mpName) + ", hold " + std::to_string(hold));
      Handle<TestResource> held(ResourceAddress("held.hndres"));
      Handle<TestResource> neighbour(ResourceAddress("neighbour.hndres"));
      TestResource* object = held.GetHandleObjectPointer();
      ASSERT_NE(object, nullptr);
      ASSERT_NE(neighbour.GetHandleObjectPointer(), nullptr);
      HandleObjectInfo* record = held.GetHandleObjectInfo();
      road.mPrepare(Cache(), held, neighbour);
      {
        HandleLock<TestResource> lock;
        if (hold == eHandleLock) lock = held;
        if (hold == eCountedHold) record->ModifyLockCount(1);
        if (hold == eLoading) record->SetFlags(HandleObjectInfo::eFlag_Loading);
        road.mRun(Cache(), held, neighbour);
        EXPECT_FALSE(neighbour.IsLoadedFlag()) << "the road ran";
        // How a debug session tells what a road freed in this frame.
        EXPECT_TRUE(neighbour.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_Unloaded));
        EXPECT_EQ(neighbour.GetHandleObjectInfo()->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
        EXPECT_TRUE(held.IsLoadedFlag());
        EXPECT_EQ(record->mpObject, object);
        EXPECT_EQ(object->mValue, 7);
        if (hold == eCountedHold) record->ModifyLockCount(-1);
        if (hold == eLoading) record->ClearFlags(HandleObjectInfo::eFlag_Loading);
      }
      gMemory.mBudget = 100 * kObjectBytes;
      held.Clear();
      neighbour.Clear();
      Cache().FlushAll();
      ASSERT_EQ(gLive.load(), 0);
    }
  }
}

// The render layer stands above the cache and answers through the hooks it
// installs: its memory counts as used, eviction first asks it for its pooled
// buffers, and a flush lets it finish the frames that delete what was unloaded.
namespace {
struct RenderJournal {
  uint32_t mLastReleaseAsk = 0;
  int32_t mFinishes = 0;
};
RenderJournal gRender;
constexpr uint32_t kRenderBytes = 0x80000000u;
constexpr ObjectCacheManager::RenderHooks kRecordingRender = {
    [] { return kRenderBytes; },
    [](uint32_t bytes) {
      gRender.mLastReleaseAsk = bytes;
      return 0u;
    },
    [] { ++gRender.mFinishes; },
};
}  // namespace

TEST_F(ObjectCacheFixture, TheRenderLayerIsAskedThroughItsHooks) {
  gRender = RenderJournal();
  ObjectCacheManager::SetRenderHooks(&kRecordingRender);
  auto handles = Load(2);
  AdvanceFrames(5);
  Cache().EvictForSpace(kObjectBytes, -1, false);
  EXPECT_EQ(gRender.mLastReleaseAsk, kObjectBytes);
  handles.clear();
  Cache().FlushAll();
  EXPECT_EQ(gRender.mFinishes, 1);
  Cache().SetMemorySource(ObjectCacheManager::MemorySource());  // the main heap's figures
  EXPECT_GE(Cache().GetMainUsed(), kRenderBytes);
  ObjectCacheManager::SetRenderHooks(nullptr);
  EXPECT_LT(Cache().GetMainUsed(), kRenderBytes) << "without a render layer there is no render memory";
}

TEST_F(ObjectCacheFixture, FailedLoadsResetAndReleaseIfUnused) {
  Handle<BrokenResource> broken(ResourceAddress("b.bin"));
  EXPECT_EQ(broken.GetHandleObjectPointer(), nullptr);
  Cache().ResetFailedLoads();
  EXPECT_TRUE(broken.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_Loadable));
  EXPECT_FALSE(broken.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LoadFailed));
  HandleBase copy = broken;
  EXPECT_FALSE(Cache().ReleaseIfUnused(copy)) << "another handle still refers to it";
  EXPECT_TRUE(copy.IsNull());
  EXPECT_TRUE(Cache().ReleaseIfUnused(broken));
  EXPECT_EQ(Table().GetCount(), 0);
}

TEST_F(ObjectCacheFixture, EmbeddedObjectsAreLockedAndPinnedWhileRegistered) {
  TestResource member;
  const Symbol name = HandleObjectInfo::MakeEmbeddedObjectName(Symbol("owner"), "mPart");
  HandleBase h = Cache().RegisterEmbeddedObject(name, &member, GetTypeDescription<TestResource>());
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  ASSERT_NE(r, EmptyRecord());
  EXPECT_EQ(h.GetHandleObjectPointer(), &member);
  EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_EQ(r->GetLockCount(), 1);
  EXPECT_EQ(Cache().UnloadAll(), 0);
  Cache().UnregisterEmbeddedObject(name);
  EXPECT_EQ(r->GetLockCount(), 0);
  EXPECT_EQ(r->mpObject, nullptr);
  EXPECT_FALSE(r->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_TRUE(r->HasFlags(HandleObjectInfo::eFlag_Unloaded));
}

TEST_F(ObjectCacheFixture, LoadingCallClearsOnlyAfterTheNextRenderedFrame) {
  EXPECT_FALSE(Cache().HasLoadingCall());
  Cache().SetLoadingCall("Loading scene");
  EXPECT_EQ(Cache().GetLoadingCall(), "Loading scene");
  Cache().SetLoadingCall("");
  EXPECT_TRUE(Cache().HasLoadingCall()) << "the clearing waits for a rendered frame";
  Cache().SetLoadingCall("Next");
  EXPECT_EQ(Cache().GetLoadingCall(), "Loading scene");
  Cache().ApplyPendingLoadingCall();
  EXPECT_EQ(Cache().GetLoadingCall(), "Next");
  Cache().SetLoadingCall("");
  Cache().ApplyPendingLoadingCall();
  EXPECT_FALSE(Cache().HasLoadingCall());
  Cache().SetLoadingCall("x");
  Cache().ClearLoadingCall();
  EXPECT_FALSE(Cache().HasLoadingCall());
}

TEST_F(ObjectCacheFixture, AddressTextFindsItsTypeByExtension) {
  EXPECT_EQ(Cache().GetHandleForAddressText("t.hndres").GetTypeDescription(), GetTypeDescription<TestResource>());
  EXPECT_EQ(Cache().GetHandleForAddressText("t.unknownext").GetHandleObjectInfo(), EmptyRecord());
  HandleBase bound = Table().CreateForAddress(ResourceAddress("u.hndother"), GetTypeDescription<TestResource>());
  EXPECT_EQ(Cache().GetHandleForAddressText("u.hndother").GetHandleObjectInfo(), EmptyRecord())
      << "the name is already bound to another type";
}

// A set made in memory (the preferences) is registered by its address and
// answered as a property-set handle; the cache then owns it.
TEST_F(ObjectCacheFixture, AddPropertySetRegistersTheSetUnderItsAddress) {
  const ResourceAddress address(Symbol("prefs.prop"), eResourceAddressScheme_KVCache);
  PropertySet* set = new PropertySet();
  Handle<PropertySet> handle = Cache().AddPropertySet(address, set);
  EXPECT_EQ(handle.GetHandleObjectPointer(), set);
  EXPECT_EQ(handle.GetTypeDescription(), GetTypeDescription<PropertySet>());
  EXPECT_TRUE(Cache().HasObject(address));
  EXPECT_EQ(Cache().FindHandleObjectInfo(address).GetHandleObjectInfo(), handle.GetHandleObjectInfo());
}

// --- Keeping the program responsive during loads ------------------------------------------

struct ResponsiveJournal {
  int32_t mIdleFrames = 0;
  int32_t mPumps = 0;
  int32_t mCallbacks = 0;
};
ResponsiveJournal gResponsiveJournal;
int64_t gResponsiveNow = 0;  // the fake performance counter, in nanoseconds
void (*gOnResponsiveCallback)() = nullptr;

void AdvanceResponsiveClock(double seconds) { gResponsiveNow += static_cast<int64_t>(seconds * 1e9); }
void CountResponsiveCallback(int32_t value) {
  EXPECT_EQ(value, 0);
  ++gResponsiveJournal.mCallbacks;
  if (gOnResponsiveCallback) gOnResponsiveCallback();
}
constexpr ObjectCacheManager::RenderHooks kResponsiveIdleRender = {
    [] { return 0u; }, [](uint32_t) { return 0u; }, [] {}, [] { ++gResponsiveJournal.mIdleFrames; }};

class ResponsivenessFixture : public ObjectCacheFixture {
 protected:
  void SetUp() override {
    ObjectCacheFixture::SetUp();
    gOnResponsiveCallback = nullptr;
    gResponsiveNow = 1000000000000;
    ObjectCacheManager::SetResponsivenessClock([] { return gResponsiveNow; });
    ObjectCacheManager::SetRenderHooks(&kResponsiveIdleRender);
    ProgramServices::PlatformQueries queries;
    queries.mPumpMessages = [] { ++gResponsiveJournal.mPumps; };
    ProgramServices::SetPlatformQueries(queries);
    ObjectCacheManager::SetKeepResponsiveEnabled(true);
    Cache().GetKeepResponsiveCallbacks().AddCallback(new FunctionImpl<void (*)(int32_t)>(&CountResponsiveCallback));
    // A fresh run: a later frame, long after any call an earlier test made.
    ObjectCacheManager::ResetResponsivenessTimers();
    AdvanceResponsiveClock(1.0);
    FrameTimer::Get().Update();
    ObjectCacheManager::KeepResponsiveDuringLoad(false);
    gResponsiveJournal = ResponsiveJournal();
  }
  void TearDown() override {
    ObjectCacheManager::SetKeepResponsiveEnabled(false);
    ObjectCacheManager::SetResponsivenessClock(nullptr);
    ObjectCacheManager::SetRenderHooks(nullptr);
    ProgramServices::SetPlatformQueries({});
    gOnResponsiveCallback = nullptr;
    ObjectCacheFixture::TearDown();
  }
  static void Call(bool serviceNow = false) { ObjectCacheManager::KeepResponsiveDuringLoad(serviceNow); }
};

// A run presents an idle frame once more than 0.15 s passed since the last
// service; from 3.0 s on each call also runs the callbacks, and a service
// pumps the messages first.
TEST_F(ResponsivenessFixture, ALongRunPresentsIdleFramesThenAlsoPumpsMessages) {
  struct Step {
    double mAdvance;
    int32_t mIdleFrames, mPumps, mCallbacks;
  };
  const Step kSteps[] = {
      {0.10, 0, 0, 0},  // 0.10 s since the service that began the run
      {0.10, 1, 0, 0},  // 0.20 s
      {0.14, 1, 0, 0},  // 0.14 s: not yet
      {0.02, 2, 0, 0},  // 0.16 s
      {2.65, 3, 1, 1},  // the run is over 3.0 s old: callbacks, pump and idle frame
      {0.05, 3, 1, 2},  // callbacks on every call, services at the interval
      {0.20, 4, 2, 3},
  };
  double age = 0.0;
  for (const Step& step : kSteps) {
    AdvanceResponsiveClock(step.mAdvance);
    age += step.mAdvance;
    Call();
    SCOPED_TRACE(testing::Message() << "at " << age << " s");
    EXPECT_EQ(gResponsiveJournal.mIdleFrames, step.mIdleFrames);
    EXPECT_EQ(gResponsiveJournal.mPumps, step.mPumps);
    EXPECT_EQ(gResponsiveJournal.mCallbacks, step.mCallbacks);
  }
}

// Asking for service sets full rate at once; it lasts until a new run, which
// needs both a later frame and a pause of more than 0.5 s between calls.
TEST_F(ResponsivenessFixture, FullRateLastsUntilANewRunInALaterFrame) {
  AdvanceResponsiveClock(0.2);
  Call(true);
  EXPECT_EQ(gResponsiveJournal.mCallbacks, 1);
  EXPECT_EQ(gResponsiveJournal.mPumps, 1);
  EXPECT_EQ(gResponsiveJournal.mIdleFrames, 1);

  FrameTimer::Get().Update();
  AdvanceResponsiveClock(0.3);  // a later frame, but the load goes on
  Call();
  EXPECT_EQ(gResponsiveJournal.mCallbacks, 2);
  EXPECT_EQ(gResponsiveJournal.mPumps, 2);

  AdvanceResponsiveClock(0.6);  // the same frame: still the same run
  Call();
  EXPECT_EQ(gResponsiveJournal.mCallbacks, 3);
  EXPECT_EQ(gResponsiveJournal.mPumps, 3);

  FrameTimer::Get().Update();
  AdvanceResponsiveClock(0.6);
  Call();
  EXPECT_EQ(gResponsiveJournal.mCallbacks, 3) << "a new run starts at normal rate";
  EXPECT_EQ(gResponsiveJournal.mPumps, 3);
  EXPECT_EQ(gResponsiveJournal.mIdleFrames, 4);

  // Resuming from a pause restarts the timers: the paused time is no load time.
  AdvanceResponsiveClock(5.0);
  ObjectCacheManager::ResetResponsivenessTimers();
  AdvanceResponsiveClock(0.1);
  Call();
  EXPECT_EQ(gResponsiveJournal.mCallbacks, 3);
  EXPECT_EQ(gResponsiveJournal.mIdleFrames, 4);
}

// Nothing happens without a render device, off the main thread, from inside
// a service, or within an interval of setting a loading call; a load made
// from a callback still loads.
TEST_F(ResponsivenessFixture, QuietWhenDisabledOffTheMainThreadAndInsideAService) {
  ObjectCacheManager::SetKeepResponsiveEnabled(false);
  AdvanceResponsiveClock(10.0);
  Call(true);
  ObjectCacheManager::SetKeepResponsiveEnabled(true);
  std::thread([] { ObjectCacheManager::KeepResponsiveDuringLoad(true); }).join();
  EXPECT_EQ(gResponsiveJournal.mCallbacks + gResponsiveJournal.mPumps + gResponsiveJournal.mIdleFrames, 0);

  static Handle<TestResource>* sLoaded;
  Handle<TestResource> loaded(ResourceAddress("inside.hndres"));
  sLoaded = &loaded;
  gOnResponsiveCallback = [] {
    ObjectCacheManager::KeepResponsiveDuringLoad(true);
    EXPECT_NE(sLoaded->GetHandleObjectPointer(), nullptr);
  };
  Call(true);
  EXPECT_EQ(gResponsiveJournal.mCallbacks, 1) << "the nested calls did nothing";
  EXPECT_EQ(gResponsiveJournal.mPumps, 1);
  EXPECT_EQ(gResponsiveJournal.mIdleFrames, 1);
  gOnResponsiveCallback = nullptr;

  AdvanceResponsiveClock(1.0);
  Cache().SetLoadingCall("Loading");
  AdvanceResponsiveClock(0.1);
  Call();
  EXPECT_EQ(gResponsiveJournal.mPumps, 1) << "the loading call counts as a service";
  AdvanceResponsiveClock(0.1);
  Call();
  EXPECT_EQ(gResponsiveJournal.mPumps, 2);
  Cache().ClearLoadingCall();
}

// Handle loads and unloads keep the service going.
TEST_F(ResponsivenessFixture, LoadsAndUnloadsCallTheService) {
  Call(true);
  const int32_t before = gResponsiveJournal.mCallbacks;
  Handle<TestResource> a(ResourceAddress("a.hndres"));
  ASSERT_NE(a.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(gResponsiveJournal.mCallbacks, before + 1);
  FrameCounters::AdvanceRenderFrame();
  EXPECT_TRUE(Cache().UnloadObject(a));
  EXPECT_EQ(gResponsiveJournal.mCallbacks, before + 2);
}

}  // namespace
