// A small engine for the event-log tests: thread data, the event-frame
// manager, the handle table and object cache, the stream workers, and the
// locations "<User>/" and "<Temp>/" over folders of a fresh temporary
// directory; the event-log services on top.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gamelogic/EventLogFileMgr.h"
#include "gamelogic/EventLogMgr.h"
#include "gamelogic/EventLogStore.h"
#include "gamelogic/EventLogUploadMgr.h"
#include "gamelogic/EventStorage.h"
#include "gamelogic/SessionEventLog.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/MetaSerialize.h"
#include "online/NetworkResourceMgr.h"
#include "platform/base/Thread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"

namespace eventlogtest {

// SetUp passes this to SessionEventLog as the boot time, and the "estore" round trip expects it
// back as the mSessionID of a storage.
constexpr int64_t kBootTime = 1699999999;

class EventLogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Thread::GetThreadLocalData()) Thread::InitializeThreadData();
    Meta::RegisterIntrinsicSerializeOps();
    Meta::RegisterCoreTypeStreamOps();
    // A manager left by an earlier test goes first, so that Create makes a new one for this test.
    EventLogMgr::Destroy();
    EventLogMgr::Create();
    SessionEventLog::SetBootTime(kBootTime);
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    AsyncStreamManager::Create();
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/eventlogXXXXXX";
    mDir = mkdtemp(pattern);
    std::filesystem::create_directories(mDir + "/user");
    std::filesystem::create_directories(mDir + "/temp");
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), String((mDir + "/user/").c_str()), false);
    mTemp = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Temp>/"), String((mDir + "/temp/").c_str()), false);
    // A failure here leaves SetUp at once. The test body is then skipped, but TearDown still runs,
    // without the services created below.
    ASSERT_TRUE(mUser);
    ASSERT_TRUE(mTemp);
    EventLogFileMgr::Create();
    EventLogUploadMgr::Create();
    EventLogStoreMgr::Create();
    NetworkResourceMgr::Create();
  }

  // The event-log services go first, then Settle runs the completions still waiting while the
  // stream manager, cache and handle table exist. The directory goes last, after the locations
  // over it are shut down.
  void TearDown() override {
    EventLogStoreMgr::Destroy();
    EventLogFileMgr::Destroy();
    EventLogUploadMgr::Destroy();
    EventLogUploadMgr::SetConnectionTest(nullptr);
    NetworkResourceMgr::Destroy();
    Settle();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    AsyncStreamManager::Destroy();
    HandleTable::DestroyHandleTable();
    // The fixture's own references are dropped before the locations are deleted and shut down.
    mUser = nullptr;
    mTemp = nullptr;
    ResourceDirectory::DeleteAll();
    ResourceLogicalLocation::ShutdownAll();
    EventLogMgr::Destroy();
    std::filesystem::remove_all(mDir);
  }

  // Finished writes reach their files and their completions run.
  static void Settle() {
    if (AsyncStreamManager* m = AsyncStreamManager::Get()) {
      for (int i = 0; i < 200; ++i) {
        m->ProcessCompletions(0);
        if (i > 2) break;
      }
    }
  }

  // Looks at the disk and not at the location's listing, so a test waits for pending writes before
  // it asks for a page or storage file.
  bool UserFileExists(const std::string& name) const { return std::filesystem::exists(mDir + "/user/" + name); }
  // Written through the location, which lists what it wrote.
  void WriteUserFile(const std::string& name, size_t bytes) const {
    // A failed assertion returns from this helper only; the calling test carries on.
    Ptr<DataStream> stream = mUser->CreateResource(String(name.c_str()), eResourceAccess_Write);
    ASSERT_TRUE(stream);
    const std::string content(bytes, 'x');
    ASSERT_TRUE(DataStreamCursor(stream).WriteExact(content.data(), static_cast<uint32_t>(content.size())));
  }

  // A storage registered with the cache in "<User>/" under the name.
  Handle<EventStorage> MakeStorage(const char* name, EventLogFileMgr* files = nullptr) {
    auto* storage = new EventStorage(files);
    storage->mName = name;
    // The returned stream is dropped at once: the call just makes the resource exist under this
    // name before the storage is registered at its address.
    mUser->CreateResource(String(name), eResourceAccess_Write);
    const ResourceAddress address = mUser->GetAddress().CreateChildAddress(Symbol(name));
    Handle<EventStorage> handle(ObjectCacheManager::Get()->AddObject(address, storage, GetTypeDescription<EventStorage>()));
    HandleObjectInfo* record = handle.GetHandleObjectInfo();
    // A location the record already has is kept; otherwise it gets the user location, because a
    // storage without one trims its events instead of flushing pages.
    if (record && !record->GetLocation()) record->SetLocation(mUser);
    return handle;
  }

  // One event with an integer under the key, level 10.
  static void Record(const char* key, int64_t value) {
    // File and line are those of this helper, so events recorded through it do not show which test
    // line made them.
    EventLogMgr::BeginEvent(__FILE__, __LINE__);
    EventLogMgr::AddEventDatumInt(Symbol(key), value, 10, 0);
    EventLogMgr::EndEvent();
  }

  std::string mDir;
  Ptr<ResourceConcreteLocation> mUser;
  Ptr<ResourceConcreteLocation> mTemp;
};

}  // namespace eventlogtest
