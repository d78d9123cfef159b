// Asynchronous object loads: resources written to a scratch folder are read on
// the "Load" pool (one worker, so reads happen one at a time in the order the
// heap hands them out) and completed by calling Update, as the engine loop
// will. A gate lets a test hold a read half-way, to fix the order of events.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "handles/HandleTestSupport.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/Thread.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncLoadManager.h"
#include "sound/SoundData.h"
#include "sound/SoundPreload.h"
#include "sound/SoundSystemTestSupport.h"
#include "support/AssertCapture.h"
#include "support/ConsoleLineRecorder.h"
#include "support/RunOnEngineThread.h"
#include "support/WaitUntil.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Exercises background loading end to end: a test writes small objects to disk, queues loads, lets
// the worker read them and calls the frame step to attach the results. The serialise functions of
// AsyncThing stop at gGate and log to gJournal, so a test can freeze a read, inspect the half-done
// state and later check what was read, in which order and on which thread. Gate and journal are
// globals that outlive a test, so the fixture resets both in SetUp. This counter follows the live
// AsyncThing objects, and TearDown expects it back at zero, after the handles, the manager and the
// pools are gone.
std::atomic<int32_t> gThingsAlive{0};

// A resource that may refer to another one of its kind.
struct AsyncThing {
  AsyncThing() { ++gThingsAlive; }
  // Written by hand so that a copy is counted too. The implicit copy constructor would skip the
  // increment while the destructor still decrements, and the leak check would drift below zero. A
  // new member has to be copied here as well.
  AsyncThing(const AsyncThing& other) : mValue(other.mValue), mhNext(other.mhNext) { ++gThingsAlive; }
  ~AsyncThing() { --gThingsAlive; }
  int32_t mValue = 0;
  // May name the object itself or form a ring with others. When it holds a name, ThingSerialize
  // queues that object as a dependency of the read in progress.
  Handle<AsyncThing> mhNext;
};

// A resource whose type cannot make objects.
struct UnmakeableThing {
  // One ordinary member, so that WriteObject can save a real file of this type. The load then
  // fails for want of an object and not for want of data.
  int32_t mValue = 0;
};

// Holds reads of chosen names until released.
class Gate {
 public:
  // Call this before queueing the load; otherwise the worker may already be past the gate. Names
  // are kept in a set, so holding one twice still needs a single Release.
  void Hold(const Symbol& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld.insert(name.GetCRC());
  }
  void Release(const Symbol& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld.erase(name.GetCRC());
    // Wakes all waiters, because reads of different names share this one condition variable. Each
    // waiter rechecks its own name and goes back to sleep if it is still held.
    mChanged.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld.clear();
    mChanged.notify_all();
  }
  // True from the moment a read enters Pass until it leaves. For a held name it therefore stays
  // true until Release, which makes it a dependable sign that the worker has reached that read and
  // is stopped there. For a name not held it can be true for an instant only.
  bool IsWaiting(const Symbol& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWaiting.count(name.GetCRC()) > 0;
  }
  void Pass(const Symbol& name) {
    std::unique_lock<std::mutex> lock(mMutex);
    // Entered under the same lock as the wait, and even when the name is not held; in that case
    // the predicate is already satisfied and the wait returns at once.
    mWaiting.insert(name.GetCRC());
    mChanged.wait(lock, [&] { return mHeld.count(name.GetCRC()) == 0; });
    mWaiting.erase(name.GetCRC());
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::set<uint64_t> mHeld;
  std::set<uint64_t> mWaiting;
};

// One entry per reading serialise: the CRC of the stream's name, and the thread kind, which tells
// a background read from one made on the spot.
struct Read {
  uint64_t mName;
  bool mbOnMainThread;
};

// What the test types' operations saw.
struct Journal {
  // Guards the containers and mbTouchNextAfterRead, which the worker uses while a test may be
  // looking at them. The two atomics below are used without it. It is not recursive, so no
  // function may call back into the type's operations while holding it.
  std::mutex mMutex;
  // Filled after the gate has been passed, so a read that is still held does not show up here yet.
  std::vector<Read> mReads;                 // serialise, reading
  std::vector<uint64_t> mPostSerialized;    // post-serialise, reading
  std::set<uint64_t> mFailPostSerialize;    // names whose post-serialise answers 0
  std::set<uint64_t> mNothingRead;          // names whose serialise answers 2
  std::set<uint64_t> mNothingPostRead;      // names whose post-serialise answers 2
  bool mbTouchNextAfterRead = false;        // post-serialise reaches mhNext's object
  std::atomic<bool> mbEvictDuringRead{false};  // a read off the main thread runs the eviction passes
  std::atomic<int32_t> mEvictionsOnWorker{0};

  // Drops the failure sets along with the logs. Several tests reuse names such as "a.asyncthing",
  // so a name left in one of the sets would make a later test's load fail. Switches have to be set
  // after this call, not before.
  void Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mReads.clear();
    mPostSerialized.clear();
    mFailPostSerialize.clear();
    mNothingRead.clear();
    mNothingPostRead.clear();
    mbTouchNextAfterRead = false;
    mbEvictDuringRead = false;
    mEvictionsOnWorker = 0;
  }
  // Hands out a copy in the order of reading, so a test can compare it without keeping the worker
  // off the mutex.
  std::vector<uint64_t> ReadNames() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint64_t> names;
    for (const Read& r : mReads) names.push_back(r.mName);
    return names;
  }
};

Gate gGate;
Journal gJournal;

// Replaces the default serialise of AsyncThing. Writing goes straight to the members; reading
// first passes the gate, is logged, optionally runs evictions, reads the members and then queues
// the object that mhNext names. The journal may finally turn a success into "nothing done".
int32_t ThingSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  const bool reading = stream->GetMode() == MetaStream::eMode_Read;
  if (reading) {
    // Must come before the journal's lock is taken: a read stopped here while holding that mutex
    // would block ReadNames on the test's thread as well.
    gGate.Pass(stream->GetName());
    {
      // The extra scope frees the mutex before the evictions and the member read. The same mutex
      // is locked again further down, so holding it to the end of the function would deadlock this
      // thread with itself.
      std::lock_guard<std::mutex> lock(gJournal.mMutex);
      gJournal.mReads.push_back({stream->GetName().GetCRC(), Thread::IsMainThread()});
    }
    if (gJournal.mbEvictDuringRead && !Thread::IsMainThread()) {
      // What a load made on a load thread would do (HandleObjectInfo::Load
      // runs the low-memory handler first), and a direct eviction.
      ObjectCacheManager::Get()->OnLowMemory(5);
      ObjectCacheManager::Get()->EvictForSpace(0xFFFFFFFFu, -1, true);
      // Counted after both calls have returned, so a value of 1 shows that the worker came back
      // from the eviction passes and did not hang in them.
      ++gJournal.mEvictionsOnWorker;
    }
  }
  const int32_t r = Meta::SerializeMembers(pObj, d, m, pStream);
  AsyncThing* thing = static_cast<AsyncThing*>(pObj);
  // Has to follow SerializeMembers, since mhNext has no name before the members are read. An
  // object without a successor queues nothing, and neither does a read made on the main thread.
  if (reading && r == eMetaOpResult_Succeeded && !Thread::IsMainThread() && thing->mhNext.HasObjectName()) {
    // The stream of the running read goes along with the record; while the named object is
    // outstanding, the tests see the reader's mPendingDependencies at 1.
    AsyncLoadManager::QueueDependantLoad(stream, thing->mhNext.GetHandleObjectInfo());
  }
  // Overrides the answer only after a real, successful read, so the caller receives a filled
  // object together with "nothing done" and must go by the answer.
  if (reading && r == eMetaOpResult_Succeeded) {
    std::lock_guard<std::mutex> lock(gJournal.mMutex);
    if (gJournal.mNothingRead.count(stream->GetName().GetCRC()) > 0) return eMetaOpResult_NotHandled;
  }
  return r;
}

// Its log gives the order in which loads are completed, which can differ from the order of reading
// in mReads. Writing bypasses the journal, so a name put in a failure set does not disturb saving
// the file.
int32_t ThingPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  if (stream->GetMode() != MetaStream::eMode_Read) return Meta::PostSerializeMembers(pObj, d, m, pStream);
  // The choices are copied out under the lock and acted on after it is released. Reaching the next
  // object below may complete another AsyncThing, whose own post-serialise enters this function
  // again and takes the same mutex.
  bool fail;
  bool nothing;
  bool touch;
  {
    std::lock_guard<std::mutex> lock(gJournal.mMutex);
    gJournal.mPostSerialized.push_back(stream->GetName().GetCRC());
    fail = gJournal.mFailPostSerialize.count(stream->GetName().GetCRC()) > 0;
    nothing = gJournal.mNothingPostRead.count(stream->GetName().GetCRC()) > 0;
    touch = gJournal.mbTouchNextAfterRead;
  }
  // The returned pointer is dropped on purpose; the call matters for its effect. In a ring of
  // references the object reached may itself be in the middle of loading.
  if (touch) static_cast<AsyncThing*>(pObj)->mhNext.GetHandleObjectPointer();
  // Failure is tested first, so a name present in both sets answers 0 and not 2.
  if (fail) return eMetaOpResult_Failed;
  if (nothing) return eMetaOpResult_NotHandled;
  return Meta::PostSerializeMembers(pObj, d, m, pStream);
}

// Only the delete entry is filled in; the others keep their defaults, so the type offers no way to
// construct an object. Saving still works, because the test supplies an object of its own.
constexpr MetaObjectOperations kUnmakeableOps = [] {
  MetaObjectOperations ops;
  ops.mpDelete = &MetaObjectOps<UnmakeableThing>::Delete;
  return ops;
}();

}  // namespace

// The unnamed namespace is closed around these specialisations because a template has to be
// specialised in a namespace that encloses it. They also have to precede the first
// GetTypeDescription call for either type.
template <> struct MetaTypeName<AsyncThing> { static constexpr MetaName kName{"AsyncLoadTestThing"}; };
template <> struct MetaTypeName<UnmakeableThing> { static constexpr MetaName kName{"AsyncLoadTestUnmakeable"}; };
template <> struct MetaBuilder<AsyncThing> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "asyncthing";
    // Static, so the array still exists after this function returns. Its size matches the two Add
    // calls below; a third member needs a larger array. The operations array further down follows
    // the same pattern.
    static MetaMemberDescription sMembers[2];
    MetaMemberList<AsyncThing> members(d, sMembers);
    members.Add("mValue", &AsyncThing::mValue);
    members.Add("mhNext", &AsyncThing::mhNext);
    static MetaOperationDescription sOps[2];
    MetaOperationList ops(d, sOps);
    // Puts the gated and logged functions in place of the defaults for these two operations. Both
    // still hand the actual work to the Meta functions for members.
    ops.Add(eMetaOp_Serialize, &ThingSerialize);
    ops.Add(eMetaOp_PostSerialize, &ThingPostSerialize);
  }
};
template <> struct MetaBuilder<UnmakeableThing> {
  // Points the type at the operations table above, which has a delete entry but none for
  // construction.
  static constexpr const MetaObjectOperations* kObjectOperations = &kUnmakeableOps;
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "asyncunmakeable";
    static MetaMemberDescription sMembers[1];
    MetaMemberList<UnmakeableThing>(d, sMembers).Add("mValue", &UnmakeableThing::mValue);
  }
};

namespace {

using hndtest::HandleFixture;

// Builds a complete loading environment for each test and takes it down again. The helpers write
// files, keep handles alive, park the load pool and step the manager; a typical test writes,
// optionally suspends, queues, resumes and then calls UpdateUntilSettled.
class AsyncLoadTest : public HandleFixture {
 protected:
  void SetUp() override {
    // The tests tell background reads from their own by IsMainThread, so they mean something only
    // when the body runs on the main thread. A fatal failure here also keeps the test body from
    // running.
    ASSERT_TRUE(Thread::IsMainThread());
    HandleFixture::SetUp();
    RegisterEngineTypes();
    gJournal.Clear();
    gGate.ReleaseAll();
    ThreadPool::CreateDefaultPools(2);  // one "Load" worker
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<AsyncData>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    // Hangs the scratch folder under the master location, so that an address made of a bare file
    // name is found there.
    master->AddChild(Symbol("AsyncData"), 0, Ptr<ResourceLogicalLocation>(mLocation));
    AsyncLoadManager::Initialize();
  }

  // The order matters. Held reads are let go and the pool is resumed first, as Shutdown could
  // otherwise wait for a worker that cannot move. The manager goes before the pools it uses, and
  // the handles before the base fixture takes its part down.
  void TearDown() override {
    gGate.ReleaseAll();
    // A fatal assertion between Suspend and Resume leaves the test early with the pool still
    // parked. Suspension is counted, so Resume is called only when one is owed.
    if (mbSuspended) LoadPool()->Resume();
    // The shutdown test has already made this call itself, so it has to be harmless a second time.
    AsyncLoadManager::Shutdown();
    ThreadPool::DestroyDefaultPools();
    SoundSystem::Destroy();
    mHandles.clear();
    mLocation = nullptr;
    HandleFixture::TearDown();
    ResourceDirectory::DeleteAll();
    // Checked last, once whatever could still own an object has been torn down.
    EXPECT_EQ(gThingsAlive.load(), 0) << "objects leaked";
  }

  static AsyncLoadManager& Manager() { return *AsyncLoadManager::Get(); }
  static ThreadPool_Default* LoadPool() {
    return static_cast<ThreadPool_Default*>(ThreadPool::GetDefaultPool(ThreadPool::eLoad));
  }
  // Lets a test queue several loads before the worker takes the first, so that their priorities
  // alone decide the order and the queue counts stay still while they are checked.
  void Suspend() {
    LoadPool()->Suspend();
    mbSuspended = true;
  }
  void Resume() {
    LoadPool()->Resume();
    mbSuspended = false;
  }

  // Creates the resource in the scratch folder, then saves the object into it by name and
  // location. Only a full success counts as true; an answer of "nothing done" is a failure here
  // too.
  template <class T>
  bool WriteObject(const char* name, T& object) {
    mLocation->CreateResource(String(name), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol(name);
    request.mpLocation = mLocation;
    return Meta::SaveToResource(&object, GetTypeDescription<T>(), nullptr, &request) == eMetaOpResult_Succeeded;
  }
  bool Write(const char* name, int32_t value, const char* next = nullptr) {
    AsyncThing thing;
    thing.mValue = value;
    // Stores just the address, so the named object need not exist yet. The tests make use of this
    // by writing a reader before the object it needs.
    if (next) thing.mhNext = Handle<AsyncThing>(ResourceAddress(next));
    return WriteObject(name, thing);
  }

  // A handle kept until the end of the test, and its record.
  HandleObjectInfo* Info(const char* name) {
    // Each call adds another handle, even for a name seen before, so a test that compares handle
    // counts has to take its baseline after its last call. Repeated calls for one name give the
    // same record.
    mHandles.emplace_back(ResourceAddress(name));
    return mHandles.back().GetHandleObjectInfo();
  }

  // Runs the frame step until the record has no pending load (or time runs out).
  static bool UpdateUntilSettled(HandleObjectInfo* info) {
    // Settled means that no load is pending, not that it succeeded: a failed load settles too, so
    // callers check the flags afterwards. Update runs before the condition is looked at, hence at
    // least once, and a record that was never queued settles on the first round.
    return WaitUntil([&] {
      AsyncLoadManager::Update();
      return info->mpPendingAsyncLoad.load() == nullptr;
    });
  }
  static AsyncThing* ObjectOf(HandleObjectInfo* info) { return static_cast<AsyncThing*>(info->mpObject); }
  static bool IsDone(HandleObjectInfo* info) {
    // The pointer is fetched once, so the null test and the use see the same record. The answer is
    // true only between the end of the read and the Update that completes the load; afterwards the
    // pointer is null and the answer is false again.
    AsyncLoadInfo* record = info->mpPendingAsyncLoad.load();
    return record && record->mbDone.load();
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mLocation;
  // In the order of the Info calls; some tests pick a handle by that position or take the last
  // one.
  std::vector<Handle<AsyncThing>> mHandles;
  bool mbSuspended = false;
};

uint64_t Name(const char* text) { return Symbol(text).GetCRC(); }

TEST_F(AsyncLoadTest, QueueingSkipsRecordsThatNeedNoLoad) {
  ASSERT_TRUE(Write("failed.asyncthing", 1));
  HandleObjectInfo* failed = Info("failed.asyncthing");
  // The file exists and could be read, so it is this flag alone that keeps the record out of the
  // queue.
  failed->mFlags |= HandleObjectInfo::eFlag_LoadFailed;
  HandleBase loaded = Cache().AddObject(ResourceAddress("made.asyncthing"), new AsyncThing(),
                                        GetTypeDescription<AsyncThing>());
  HandleBase cacheName = Cache().GetHandleObjectInfo(
      ResourceAddress(Symbol("cached.asyncthing"), eResourceAddressScheme_KVCache), GetTypeDescription<AsyncThing>());
  ASSERT_TRUE(cacheName.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_CacheName));
  HandleBase sound = Cache().GetHandleObjectInfo(ResourceAddress("voice.wav"), GetTypeDescription<SoundData>());

  // With the pool parked, a job submitted by mistake would stay in the queue and show up in the
  // final count, where a running worker might already have taken it.
  Suspend();
  const struct {
    const char* mpWhat;
    HandleObjectInfo* mpInfo;
  } cases[] = {
      {"failed", failed},
      {"loaded", loaded.GetHandleObjectInfo()},
      {"cache name", cacheName.GetHandleObjectInfo()},
      {"shared empty record", EmptyRecord()},
      {"no record", nullptr},
      {"sound data (never read here)", sound.GetHandleObjectInfo()},
  };
  for (const auto& c : cases) {
    AsyncLoadManager::QueueHandleLoad(c.mpInfo, 0.0f);
    // The second entry point has to skip the same records; it is also given no reading stream, and
    // for one case no record either.
    AsyncLoadManager::QueueDependantLoad(nullptr, c.mpInfo);
    if (c.mpInfo) {
      EXPECT_EQ(c.mpInfo->mpPendingAsyncLoad.load(), nullptr) << c.mpWhat;
    }
  }
  AsyncLoadManager::QueueLoadByAddress(ResourceAddress("voice.wav"), GetTypeDescription<SoundData>(), 0.0f);
  // An address without a type description cannot be loaded and has to be ignored as well.
  AsyncLoadManager::QueueLoadByAddress(ResourceAddress("x.asyncthing"), nullptr, 0.0f);
  EXPECT_EQ(Manager().GetWaitingCount(), 0);
  EXPECT_EQ(LoadPool()->GetQueuedCount(), 0) << "no job was submitted";
}

TEST_F(AsyncLoadTest, TheMostUrgentWaitingLoadIsReadFirst) {
  const char* names[] = {"p7.asyncthing", "p3.asyncthing", "p9.asyncthing", "p1.asyncthing",
                         "p5.asyncthing", "p8.asyncthing", "late.asyncthing"};
  for (const char* n : names) ASSERT_TRUE(Write(n, 1));
  Suspend();
  // A smaller number is more urgent. These belong to the names by position, so "late" starts at 6
  // and is moved to 2 below.
  const float priorities[] = {7, 3, 9, 1, 5, 8, 6};
  std::vector<HandleObjectInfo*> infos;
  for (int i = 0; i < 7; ++i) {
    infos.push_back(Info(names[i]));
    AsyncLoadManager::QueueLoad(nullptr, infos[i], priorities[i]);
  }
  // Queueing again: a sooner priority moves the load up, a later one changes nothing.
  AsyncLoadManager::QueueLoad(nullptr, infos[6], 2.0f);   // "late": 6 -> 2
  AsyncLoadManager::QueueLoad(nullptr, infos[1], 4.0f);   // "p3" stays 3
  EXPECT_EQ(Manager().GetPriority(infos[6]), 2.0f);
  EXPECT_EQ(Manager().GetPriority(infos[1]), 3.0f);
  EXPECT_EQ(Manager().GetWaitingCount(), 7) << "one record per object";
  EXPECT_EQ(LoadPool()->GetQueuedCount(), 7) << "one job per record";
  // infos[3] is "p1" with priority 1, still ahead of "late", which has just moved up to 2.
  EXPECT_EQ(Manager().GetMostUrgent(), infos[3]->mpPendingAsyncLoad.load());

  // From another thread a request queues the object at +infinity.
  ASSERT_TRUE(Write("other.asyncthing", 1));
  HandleObjectInfo* other = Info("other.asyncthing");
  ASSERT_TRUE(RunOnEngineThread(0, [&] { other->RequestLoad(); }));
  // Infinity sorts behind any finite priority, so this object is expected at the very end of the
  // reading order.
  EXPECT_EQ(Manager().GetPriority(other), std::numeric_limits<float>::infinity());

  Resume();
  for (HandleObjectInfo* info : infos) ASSERT_TRUE(UpdateUntilSettled(info));
  ASSERT_TRUE(UpdateUntilSettled(other));
  // By final priority: p1 at 1, late at 2, p3 at 3, p5, p7, p8, p9, then the one at infinity.
  // Without the second queueing, "late" at 6 would have come between p5 and p7.
  const std::vector<uint64_t> expected = {Name("p1.asyncthing"), Name("late.asyncthing"), Name("p3.asyncthing"),
                                          Name("p5.asyncthing"), Name("p7.asyncthing"),   Name("p8.asyncthing"),
                                          Name("p9.asyncthing"), Name("other.asyncthing")};
  EXPECT_EQ(gJournal.ReadNames(), expected);
  for (HandleObjectInfo* info : infos) EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
}

TEST_F(AsyncLoadTest, AReadObjectIsAttachedByTheFrameStep) {
  ASSERT_TRUE(Write("a.asyncthing", 42));
  HandleObjectInfo* info = Info("a.asyncthing");
  const int32_t handles = info->GetHandleCount();
  AsyncLoadManager::QueueHandleLoad(info, 0.5f);
  EXPECT_EQ(info->GetHandleCount(), handles + 1) << "the record holds a reference";
  // Waits without calling Update, so the read is finished while its result is still unattached;
  // the next two checks look at exactly that state.
  ASSERT_TRUE(WaitUntil([&] { return IsDone(info); }));
  EXPECT_EQ(info->mpObject, nullptr) << "nothing is attached on the load thread";
  EXPECT_FALSE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));

  AsyncLoadManager::Update();
  EXPECT_EQ(info->mpPendingAsyncLoad.load(), nullptr);
  EXPECT_EQ(info->GetHandleCount(), handles);
  ASSERT_NE(ObjectOf(info), nullptr);
  EXPECT_EQ(ObjectOf(info)->mValue, 42);
  EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
  EXPECT_EQ(info->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
  EXPECT_EQ(mHandles.back().GetHandleObjectPointer(), ObjectOf(info)) << "no second read";
  ASSERT_EQ(gJournal.ReadNames().size(), 1u);
  EXPECT_FALSE(gJournal.mReads[0].mbOnMainThread);

  // An object that arrived by another road keeps its place; the copy read is deleted.
  ASSERT_TRUE(Write("b.asyncthing", 1));
  HandleObjectInfo* b = Info("b.asyncthing");
  AsyncLoadManager::QueueHandleLoad(b, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return IsDone(b); }));
  AsyncThing* first = new AsyncThing();
  b->SetObject(first);
  ASSERT_TRUE(UpdateUntilSettled(b));
  EXPECT_EQ(b->mpObject, first);
  // The two are the object of "a" and the one set by hand for "b". The copy read for "b" would
  // have been a third.
  EXPECT_EQ(gThingsAlive.load(), 2) << "the copy read was deleted";
}

TEST_F(AsyncLoadTest, FailedLoadsMarkTheRecordExceptWhenNoObjectCouldBeMade) {
  char garbage[] = "not a meta stream";
  Ptr<DataStream> corrupt = mLocation->CreateResource(String("corrupt.asyncthing"), eResourceAccess_Write);
  ASSERT_TRUE(corrupt);
  DataStreamOp op;
  op.mpBuffer = garbage;
  // The terminating zero is written too, 18 bytes in all; the content only has to be something
  // that does not parse.
  op.mSize = sizeof garbage;
  ASSERT_TRUE(corrupt->Write(op));
  // Lets go of the writing stream before the load opens the same resource.
  corrupt = nullptr;
  ASSERT_TRUE(Write("refused.asyncthing", 1));
  gJournal.mFailPostSerialize.insert(Name("refused.asyncthing"));
  UnmakeableThing unmakeable;
  ASSERT_TRUE(WriteObject("nomake.asyncunmakeable", unmakeable));
  HandleBase nomake = Cache().GetHandleObjectInfo(ResourceAddress("nomake.asyncunmakeable"),
                                                  GetTypeDescription<UnmakeableThing>());

  const struct {
    const char* mpWhat;
    HandleObjectInfo* mpInfo;
    bool mbFailed;
  } cases[] = {
      {"no location holds it", Info("missing.asyncthing"), true},
      {"unreadable stream", Info("corrupt.asyncthing"), true},
      {"post-serialisation refused", Info("refused.asyncthing"), true},
      {"no object could be made", nomake.GetHandleObjectInfo(), false},
  };
  for (const auto& c : cases) AsyncLoadManager::QueueHandleLoad(c.mpInfo, 0.0f);
  for (const auto& c : cases) {
    ASSERT_TRUE(UpdateUntilSettled(c.mpInfo)) << c.mpWhat;
    EXPECT_EQ(c.mpInfo->mpObject, nullptr) << c.mpWhat;
    EXPECT_FALSE(c.mpInfo->HasFlags(HandleObjectInfo::eFlag_Loaded)) << c.mpWhat;
    // Queueing skips a record marked as failed, as the first test shows. Leaving the mark off when
    // no object could be made keeps the record open to a later load.
    EXPECT_EQ(c.mpInfo->HasFlags(HandleObjectInfo::eFlag_LoadFailed), c.mbFailed) << c.mpWhat;
    EXPECT_FALSE(c.mpInfo->HasFlags(HandleObjectInfo::eFlag_Loading)) << c.mpWhat;
  }
}

// A read whose serialise or post-serialise answers 2 (nothing done) has not
// made the object: the load fails the same way in the background and on the
// spot.
TEST_F(AsyncLoadTest, AReadThatDidNothingFailsBothInTheBackgroundAndOnTheSpot) {
  const struct {
    const char* mpName;
    bool mbPost;   // post-serialise answers 2, else serialise
    bool mbAsync;
  } cases[] = {
      {"nothing.asyncthing", false, false},
      {"nothing_bg.asyncthing", false, true},
      {"nothingpost.asyncthing", true, false},
      {"nothingpost_bg.asyncthing", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mpName);
    ASSERT_TRUE(Write(c.mpName, 3));
    (c.mbPost ? gJournal.mNothingPostRead : gJournal.mNothingRead).insert(Name(c.mpName));
    HandleObjectInfo* info = Info(c.mpName);
    if (c.mbAsync) {
      AsyncLoadManager::QueueHandleLoad(info, 0.0f);
      ASSERT_TRUE(UpdateUntilSettled(info));
    } else {
      // Reads on the main thread, through the same two operations, and has to reach the same
      // verdict as the queued load.
      EXPECT_FALSE(info->Load());
    }
    EXPECT_EQ(info->mpObject, nullptr);
    EXPECT_FALSE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
    EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_LoadFailed));
  }
}

TEST_F(AsyncLoadTest, ADependencyIsCompletedBeforeItsReader) {
  ASSERT_TRUE(Write("reader.asyncthing", 1, "needed.asyncthing"));
  ASSERT_TRUE(Write("needed.asyncthing", 2));
  HandleObjectInfo* reader = Info("reader.asyncthing");
  HandleObjectInfo* needed = Info("needed.asyncthing");
  // Held before the reader is queued, because the worker goes on to the dependency by itself as
  // soon as the reader has been read.
  gGate.Hold(Symbol("needed.asyncthing"));
  AsyncLoadManager::QueueHandleLoad(reader, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return IsDone(reader) && gGate.IsWaiting(Symbol("needed.asyncthing")); }));
  EXPECT_EQ(reader->mpPendingAsyncLoad.load()->mPendingDependencies.load(), 1);

  AsyncLoadManager::Update();  // returns although the reader is stuck behind its dependency
  EXPECT_FALSE(reader->HasFlags(HandleObjectInfo::eFlag_Loaded)) << "read first, but not completed first";
  gGate.Release(Symbol("needed.asyncthing"));
  ASSERT_TRUE(UpdateUntilSettled(reader));
  EXPECT_TRUE(needed->HasFlags(HandleObjectInfo::eFlag_Loaded));
  ASSERT_NE(ObjectOf(reader), nullptr);
  EXPECT_EQ(ObjectOf(reader)->mhNext.GetHandleObjectInfo(), needed);
  // The reverse of the reading order: the reader was read first, but its post-serialise had to
  // wait for the object it refers to.
  const std::vector<uint64_t> completed = {Name("needed.asyncthing"), Name("reader.asyncthing")};
  EXPECT_EQ(gJournal.mPostSerialized, completed);
}

TEST_F(AsyncLoadTest, LoadsThatReferToEachOtherStillComplete) {
  ASSERT_TRUE(Write("self.asyncthing", 1, "self.asyncthing"));
  ASSERT_TRUE(Write("ping.asyncthing", 2, "pong.asyncthing"));
  ASSERT_TRUE(Write("pong.asyncthing", 3, "ping.asyncthing"));
  ASSERT_TRUE(Write("one.asyncthing", 4, "two.asyncthing"));
  ASSERT_TRUE(Write("two.asyncthing", 5, "three.asyncthing"));
  ASSERT_TRUE(Write("three.asyncthing", 6, "one.asyncthing"));
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "post-serialisation reaches the other object" : "plain");
    for (const char* n : {"self.asyncthing", "ping.asyncthing", "pong.asyncthing", "one.asyncthing",
                          "two.asyncthing", "three.asyncthing"}) {
      // Starts both rounds with none of the six in memory; otherwise the second round would find
      // them loaded and read nothing.
      Info(n)->Unload();
    }
    gJournal.Clear();
    // Set after Clear, which resets it.
    gJournal.mbTouchNextAfterRead = touch;
    const int32_t alive = gThingsAlive.load();
    // One start per ring: a ring of one, of two and of three. The other three objects are reached
    // only as dependencies.
    for (const char* start : {"self.asyncthing", "ping.asyncthing", "one.asyncthing"}) {
      AsyncLoadManager::QueueHandleLoad(Info(start), 0.0f);
    }
    for (const char* n : {"self.asyncthing", "ping.asyncthing", "pong.asyncthing", "one.asyncthing",
                          "two.asyncthing", "three.asyncthing"}) {
      ASSERT_TRUE(UpdateUntilSettled(Info(n))) << n;
      EXPECT_TRUE(Info(n)->HasFlags(HandleObjectInfo::eFlag_Loaded)) << n;
    }
    EXPECT_EQ(Manager().GetStartedCount(), 0);
    // Six records, six objects: 1 + 2 + 3 from the three rings. A ring that read a member twice
    // and kept both copies would push the count above that.
    EXPECT_EQ(gThingsAlive.load(), alive + 6) << "one object per record; extra copies deleted";
  }
}

TEST_F(AsyncLoadTest, APropertySetReadInTheBackgroundWaitsForItsParent) {
  auto save = [&](PropertySet& set, const char* name) {
    mLocation->CreateResource(String(name), eResourceAccess_Write);
    SaveRequest request;
    request.mName = Symbol(name);
    request.mpLocation = mLocation;
    const int32_t r =
        Meta::PerformResourceOperation(&set, GetTypeDescription<PropertySet>(), nullptr, eMetaOp_Save, &request);
    // The set is a local of the caller, so a save still under way has to finish before the set
    // goes out of scope and before the file is read back.
    set.WaitForPendingSave();
    return r == eMetaOpResult_Succeeded;
  };
  Handle<PropertySet> parent;
  parent.SetObject(Symbol("parent.prop"));
  Handle<PropertySet> child;
  child.SetObject(Symbol("child.prop"));
  {
    PropertySet p;
    const int32_t inherited = 17;
    p.SetKeyValue<int32_t>(Symbol("inherited"), &inherited, true);
    ASSERT_TRUE(save(p, "parent.prop"));
    PropertySet c;
    c.mParentList.push_back(parent);
    ASSERT_TRUE(save(c, "child.prop"));
  }
  // Writing the child reached its parent; start with neither in memory.
  if (parent.IsLoadedFlag()) {
    ASSERT_TRUE(parent.GetHandleObjectInfo()->Unload());
  }
  ASSERT_FALSE(child.IsLoadedFlag());
  ASSERT_TRUE(Write("blocker.asyncthing", 1));
  HandleObjectInfo* blocker = Info("blocker.asyncthing");
  gGate.Hold(Symbol("blocker.asyncthing"));

  // The one worker reads the child, then takes the blocker before the parent
  // (queued as the child's dependency, at +infinity).
  Suspend();
  // Priority 0 against 1 makes the child the first read. The blocker then beats the parent at
  // infinity, so the worker is stopped at the gate with the parent still unread.
  AsyncLoadManager::QueueLoad(nullptr, child.GetHandleObjectInfo(), 0.0f);
  AsyncLoadManager::QueueLoad(nullptr, blocker, 1.0f);
  Resume();
  ASSERT_TRUE(WaitUntil(
      [&] { return IsDone(child.GetHandleObjectInfo()) && gGate.IsWaiting(Symbol("blocker.asyncthing")); }));
  EXPECT_EQ(child.GetHandleObjectInfo()->mpPendingAsyncLoad.load()->mPendingDependencies.load(), 1);
  EXPECT_NE(parent.GetHandleObjectInfo()->mpPendingAsyncLoad.load(), nullptr);
  AsyncLoadManager::Update();
  EXPECT_FALSE(child.IsLoadedFlag()) << "not completed before its parent";

  gGate.Release(Symbol("blocker.asyncthing"));
  ASSERT_TRUE(UpdateUntilSettled(child.GetHandleObjectInfo()));
  EXPECT_TRUE(parent.IsLoadedFlag());
  ASSERT_TRUE(child.IsLoadedFlag());
  // Starts at a value the file does not hold, so 17 can only come from the parent; the child
  // itself was saved without this key.
  int32_t value = 0;
  EXPECT_TRUE(child.GetHandleObjectPointer()->GetKeyValue<int32_t>(Symbol("inherited"), &value, 1));
  EXPECT_EQ(value, 17);
  ASSERT_TRUE(UpdateUntilSettled(blocker));
}

TEST_F(AsyncLoadTest, LoadingAQueuedObjectHastensAndCompletesItsLoad) {
  ASSERT_TRUE(Write("busy.asyncthing", 1));
  ASSERT_TRUE(Write("wanted.asyncthing", 2, "part.asyncthing"));
  ASSERT_TRUE(Write("part.asyncthing", 3));
  ASSERT_TRUE(Write("other.asyncthing", 4));
  HandleObjectInfo* busy = Info("busy.asyncthing");
  HandleObjectInfo* wanted = Info("wanted.asyncthing");
  HandleObjectInfo* part = Info("part.asyncthing");
  HandleObjectInfo* other = Info("other.asyncthing");

  // Keeps the only worker occupied, so that the next two loads are both still waiting when one of
  // them is asked for.
  gGate.Hold(Symbol("busy.asyncthing"));
  AsyncLoadManager::QueueLoad(nullptr, busy, 1.0f);
  ASSERT_TRUE(WaitUntil([&] { return gGate.IsWaiting(Symbol("busy.asyncthing")); }));
  // At 10 this load is behind "other" at 3. It is read first only if asking for its object raises
  // its urgency.
  AsyncLoadManager::QueueLoad(nullptr, wanted, 10.0f);
  AsyncLoadManager::QueueLoad(nullptr, other, 3.0f);
  // Fetched before the object is requested, since completing the load clears the pointer while the
  // other thread still needs the value to compare with.
  AsyncLoadInfo* wantedRecord = wanted->mpPendingAsyncLoad.load();
  // The worker goes on once the wanted load has become the most urgent one.
  std::thread releaser([&] {
    WaitUntil([&] { return Manager().GetMostUrgent() == wantedRecord; });
    gGate.Release(Symbol("busy.asyncthing"));
  });
  // Index 1 is the handle of "wanted", the second Info call. The call blocks until the load is
  // complete, which is why a separate thread has to open the gate.
  AsyncThing* object = mHandles[1].GetHandleObjectPointer();
  releaser.join();

  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->mValue, 2);
  EXPECT_EQ(wanted->mpPendingAsyncLoad.load(), nullptr);
  EXPECT_TRUE(part->HasFlags(HandleObjectInfo::eFlag_Loaded)) << "its dependency was completed as well";
  EXPECT_TRUE(busy->HasFlags(HandleObjectInfo::eFlag_Loaded)) << "started earlier, completed earlier";
  const std::vector<uint64_t> reads = gJournal.ReadNames();
  // "busy", "wanted" and "part" must have been read by now; whether "other" has been too depends
  // on timing, so only a minimum is checked.
  ASSERT_GE(reads.size(), 3u);
  EXPECT_EQ(reads[1], Name("wanted.asyncthing")) << "taken before the load queued sooner";
  for (const Read& r : gJournal.mReads) EXPECT_FALSE(r.mbOnMainThread) << "nothing was read twice";
  ASSERT_TRUE(UpdateUntilSettled(other));
}

TEST_F(AsyncLoadTest, APreloadBatchQueuesEachNewRecordOnce) {
  ASSERT_TRUE(Write("a.asyncthing", 1));
  ASSERT_TRUE(Write("b.asyncthing", 2));
  ASSERT_TRUE(Write("queued.asyncthing", 3));
  ASSERT_TRUE(Write("loaded.asyncthing", 4));
  // An empty resource is enough: the preload of a sound only needs a location that holds the name.
  // "silent.wav" is left out to show the opposite case.
  mLocation->CreateResource(String("voice.wav"), eResourceAccess_Write);
  soundtest::DetachedSoundSystem sound;  // takes the batches' sounds while it exists
  HandleObjectInfo* loaded = Info("loaded.asyncthing");
  ASSERT_NE(mHandles.back().GetHandleObjectPointer(), nullptr);
  HandleObjectInfo* queued = Info("queued.asyncthing");
  Suspend();
  // An absolute time, whereas the batch below takes delays from now. The batch's 5 seconds
  // therefore have to be compared as now + 5 against this 50.
  AsyncLoadManager::QueueLoad(nullptr, queued, 50.0f);
  FrameCounters::AdvanceEngineFrame();
  FrameCounters::AdvancePreloadBatch(1);
  const int32_t batchNumber = FrameCounters::GetPreloadBatchNumber();
  const float now = FrameTimer::Get().GetTotalTime();

  AsyncLoadManager::PreloadBatch batch;
  MetaClassDescription* thing = GetTypeDescription<AsyncThing>();
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("a.asyncthing"), thing, 2.0f, 3);
  // The second entry for the same name has the sooner time but the smaller batch distance. The two
  // merge separately: the record ends up at now + 1 from this entry and at batch + 3 from the one
  // before.
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("a.asyncthing"), thing, 1.0f, 1);
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("b.asyncthing"), thing, 4.0f, 1);
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("queued.asyncthing"), thing, 5.0f, 1);
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("loaded.asyncthing"), thing, 0.0f, 2);
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("voice.wav"), GetTypeDescription<SoundData>(), 1.5f, 1);
  AsyncLoadManager::AddToPreloadBatch(batch, ResourceAddress("silent.wav"), GetTypeDescription<SoundData>(), 1.5f, 1);
  EXPECT_EQ(batch.GetSize(), 4) << "a twice, b, queued; nothing for the loaded object or the sounds";
  EXPECT_EQ(Manager().GetWaitingCount(), 1) << "nothing queued before the batch is submitted";
  EXPECT_EQ(loaded->mLastUsedFrame, FrameCounters::GetEngineFrameNumber());
  EXPECT_EQ(loaded->mPreloadBatch, batchNumber + 2);
  const std::vector<soundtest::Message> messages = sound.Pending();
  ASSERT_EQ(messages.size(), 1u) << "only a sound that a location holds is preloaded";
  EXPECT_EQ(messages[0].mKind, SoundMessageKind::kQueueSoundDataForPreload);
  const auto preload = messages[0].As<SoundMsgQueueSoundDataForPreload>();
  EXPECT_EQ(preload.mName, Symbol("voice.wav"));
  EXPECT_EQ(preload.mLocation, Symbol("<AsyncData>/"));
  EXPECT_EQ(preload.mDelay, 1.5f);

  AsyncLoadManager::SubmitPreloadBatch(batch);
  EXPECT_EQ(batch.GetSize(), 0);
  HandleObjectInfo* a = Info("a.asyncthing");
  HandleObjectInfo* b = Info("b.asyncthing");
  EXPECT_EQ(Manager().GetWaitingCount(), 3);
  EXPECT_EQ(LoadPool()->GetQueuedCount(), 3) << "one job per distinct new record";
  EXPECT_EQ(Manager().GetPriority(a), now + 1.0f) << "one record per name, at the sooner time";
  EXPECT_EQ(Manager().GetPriority(queued), now + 5.0f) << "the batch's sooner time";
  EXPECT_EQ(a->mPreloadBatch, batchNumber + 3) << "never lowered by the second entry";
  // Adding this distance to the current batch number would overflow an int32_t, so the result is
  // expected to stop at the maximum and not wrap to a negative number.
  a->ExtendPreloadBatch(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(a->mPreloadBatch, std::numeric_limits<int32_t>::max());

  Resume();
  for (HandleObjectInfo* info : {a, b, queued}) {
    ASSERT_TRUE(UpdateUntilSettled(info));
    EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_Loaded));
  }
}

TEST_F(AsyncLoadTest, ShutdownDiscardsEveryLoadNotYetCompleted) {
  ASSERT_TRUE(Write("reading.asyncthing", 1));
  ASSERT_TRUE(Write("a.asyncthing", 2));
  ASSERT_TRUE(Write("b.asyncthing", 3));
  HandleObjectInfo* infos[] = {Info("reading.asyncthing"), Info("a.asyncthing"), Info("b.asyncthing")};
  int32_t handles[3];
  // Taken after the handles exist and before queueing, so that the references held by the load
  // records show up as a difference if shutdown fails to give them back.
  for (int i = 0; i < 3; ++i) handles[i] = infos[i]->GetHandleCount();
  gGate.Hold(Symbol("reading.asyncthing"));
  for (HandleObjectInfo* info : infos) AsyncLoadManager::QueueHandleLoad(info, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return gGate.IsWaiting(Symbol("reading.asyncthing")); }));

  // Shutdown occupies the main thread while a read is in progress, so the gate has to be opened
  // from elsewhere. The delay gives Shutdown time to begin while the read is still stopped.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gGate.Release(Symbol("reading.asyncthing"));
  });
  AsyncLoadManager::Shutdown();
  releaser.join();

  EXPECT_EQ(AsyncLoadManager::Get(), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(infos[i]->mpPendingAsyncLoad.load(), nullptr);
    EXPECT_EQ(infos[i]->GetHandleCount(), handles[i]);
    EXPECT_EQ(infos[i]->mpObject, nullptr);
  }
  // The held read had begun and was allowed to finish, so it is logged although its object is
  // thrown away.
  EXPECT_EQ(gJournal.ReadNames(), std::vector<uint64_t>{Name("reading.asyncthing")}) << "the others were not read";
  EXPECT_EQ(gThingsAlive.load(), 0);
  AsyncLoadManager::QueueHandleLoad(infos[1], 0.0f);
  EXPECT_EQ(infos[1]->mpPendingAsyncLoad.load(), nullptr) << "nothing is queued without the service";
}

// --- Eviction, suspension and bounded waits ------------------------------------------------------

// Eviction reached from a read on a load thread (a load made there runs the
// low-memory handler) must not suspend the pool it runs on: the suspension
// would wait for this very worker to park. Records change on the main thread
// only, so nothing is unloaded there either; the main thread's next pass does it.
TEST_F(AsyncLoadTest, EvictionOnALoadThreadNeitherSuspendsItsPoolNorUnloads) {
  AddFolder("Fake", {"old.hndres"});
  Handle<hndtest::TestResource> old{ResourceAddress("old.hndres")};
  ASSERT_NE(old.Get(), nullptr);
  // Lets the resource go unused for many frames, so that it is a candidate for eviction and its
  // survival below is due to the thread, not to its age.
  AdvanceFrames(40);
  hndtest::gMemory.mBudget = hndtest::kObjectBytes;  // far too little: every pass wants to evict
  ASSERT_TRUE(Write("evicting.asyncthing", 1));
  HandleObjectInfo* info = Info("evicting.asyncthing");
  // Switched on only now, so that just the one queued read runs the eviction passes.
  gJournal.mbEvictDuringRead = true;
  AssertCapture capture;
  AsyncLoadManager::QueueHandleLoad(info, 0.0f);
  ASSERT_TRUE(UpdateUntilSettled(info)) << "the read on the load thread hung";
  EXPECT_EQ(gJournal.mEvictionsOnWorker.load(), 1);
  EXPECT_EQ(capture.GetCount(), 0) << capture.GetLastMessage();
  EXPECT_EQ(LoadPool()->GetSuspendCount(), 0);
  EXPECT_NE(old.GetHandleObjectInfo()->mpObject, nullptr) << "nothing is unloaded off the main thread";
  ASSERT_NE(ObjectOf(info), nullptr);

  // The main thread's pass does unload it.
  gJournal.mbEvictDuringRead = false;
  Cache().OnLowMemory(1);
  EXPECT_EQ(old.GetHandleObjectInfo()->mpObject, nullptr);
}

// An eviction on the main thread while a read is held waits for the read to
// finish before it parks the pool; the object read then completes once and
// is never read a second time by the load that follows. A suspension the
// test holds around a later eviction survives it (suspension is counted).
TEST_F(AsyncLoadTest, EvictionWhileAReadIsHeldReadsNothingTwiceAndKeepsACallersSuspension) {
  AddFolder("Fake", {"old.hndres"});
  Handle<hndtest::TestResource> old{ResourceAddress("old.hndres")};
  ASSERT_NE(old.Get(), nullptr);
  AdvanceFrames(3);
  ASSERT_TRUE(Write("held.asyncthing", 1));
  ASSERT_TRUE(Write("later.asyncthing", 2));
  HandleObjectInfo* held = Info("held.asyncthing");
  HandleObjectInfo* later = Info("later.asyncthing");

  gGate.Hold(Symbol("held.asyncthing"));
  AsyncLoadManager::QueueHandleLoad(held, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return gGate.IsWaiting(Symbol("held.asyncthing")); }));
  // The eviction blocks the main thread until the held read ends, so another thread has to release
  // it, late enough for the eviction to have started waiting.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    gGate.Release(Symbol("held.asyncthing"));
  });
  Cache().EvictForSpace(hndtest::kObjectBytes, -1, false);
  releaser.join();
  EXPECT_EQ(old.GetHandleObjectInfo()->mpObject, nullptr) << "the old object was evicted";
  EXPECT_EQ(LoadPool()->GetSuspendCount(), 0);
  ASSERT_TRUE(held->Load());
  EXPECT_EQ(ObjectOf(held)->mValue, 1);
  EXPECT_EQ(gJournal.ReadNames(), std::vector<uint64_t>{Name("held.asyncthing")}) << "read exactly once";

  Suspend();
  AsyncLoadManager::QueueHandleLoad(later, 0.0f);
  Cache().EvictForSpace(hndtest::kObjectBytes, -1, true);
  // The eviction's own suspension came and went on top of the test's. A count of 0 would mean that
  // it had undone one it did not make.
  EXPECT_EQ(LoadPool()->GetSuspendCount(), 1);
  // Gives a worker that had wrongly been let go enough time to read the queued load and so be
  // noticed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(gJournal.ReadNames().size(), 1u) << "the eviction released the test's suspension";
  EXPECT_EQ(LoadPool()->GetQueuedCount(), 1);
  Resume();
  ASSERT_TRUE(UpdateUntilSettled(later));
  EXPECT_EQ(ObjectOf(later)->mValue, 2);
}

// A read that never finishes must not hang the main thread: the wait gives up
// after its limit, reports, and the load fails without reading again. The
// read, once it does finish, still attaches its object.
TEST_F(AsyncLoadTest, WaitingForAStuckReadGivesUpAfterItsLimit) {
  ConsoleLineRecorder console;
  ASSERT_TRUE(Write("stuck.asyncthing", 4));
  HandleObjectInfo* info = Info("stuck.asyncthing");
  gGate.Hold(Symbol("stuck.asyncthing"));
  AsyncLoadManager::QueueHandleLoad(info, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return gGate.IsWaiting(Symbol("stuck.asyncthing")); }));

  // Shortened so that the test need not sit out the normal limit. The setting outlives the test,
  // so it is put back right after the load, and the check in between is a non-fatal one that
  // cannot skip that step.
  AsyncLoadManager::SetWaitLimitMs(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(info->Load());
  const auto waited = std::chrono::steady_clock::now() - start;
  AsyncLoadManager::SetWaitLimitMs(AsyncLoadManager::kWaitLimitMs);
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  // A generous ceiling for slow machines; it only has to tell a bounded wait from a hang.
  EXPECT_LT(waited, std::chrono::milliseconds(5000));
  // The record is marked as failed while its read is still pending, so the late result further
  // down has to be attached in spite of the mark.
  EXPECT_TRUE(info->HasFlags(HandleObjectInfo::eFlag_LoadFailed));
  const std::vector<ConsoleLineRecorder::Line> lines = console.GetLines();
  // Giving up is reported exactly once, with the limit that was in force.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].mText.find("did not complete within 100 ms"), std::string::npos) << lines[0].mText;

  gGate.Release(Symbol("stuck.asyncthing"));
  ASSERT_TRUE(UpdateUntilSettled(info));
  ASSERT_NE(ObjectOf(info), nullptr);
  EXPECT_EQ(ObjectOf(info)->mValue, 4);
  EXPECT_EQ(gJournal.ReadNames(), std::vector<uint64_t>{Name("stuck.asyncthing")}) << "read exactly once";
}

}  // namespace
