// The fourteen network script functions: the online account's credentials,
// cloud file synchronisation and a JSON upload through the network
// resources. Each takes its arguments, empties
// the stack, calls into the engine and returns what it pushed
// (NetworkAPICloudGetPatchPath alone keeps its arguments and returns them
// before its answer).
//
// Work that ends on the "HTTP" pool reaches scripts as queued calls of a Lua
// function named by the script; the adapters below own a heap copy of that
// name and free it when they are done with it. A waiting
// NetworkResourceUploadJSON resumes on the main thread.
//
// Threads: the functions run on the main thread. The credential upload's
// adapter is called on an "HTTP" worker and only posts. The cloud adapters are
// called on the main thread (where the cloud answers are handled) or, for
// progress, on the transfer thread; the upload's on an "HTTP" worker. They
// only post.
#include <atomic>
#include <mutex>
#include <vector>

#include "containers/Periodic.h"
#include "handles/WeakPointer.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "online/NetworkResourceMgr.h"
#include "online/OnlineAccount.h"
#include "online/ServiceHeaders.h"
#include "resources/DataStreamMemory.h"
#include "script/Lua.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Network = true;

namespace {

using namespace ScriptArguments;
using ScriptFunctionGroups::gNetwork;

// Set by NetworkAPICloudCancelAll, cleared when a synchronisation starts;
// content synchronisations answer it from their progress reports.
std::atomic<bool> gCloudSyncCancelFlag{false};

String* CopyName(const String& name) { return new String(name); }

void ScriptCredentialUploadDone(const Set<String>&, const String& error, void* user) {
  String* name = static_cast<String*>(user);
  if (name && !name->empty()) {
    auto* call = new QueuedScriptCall(*name);
    if (!error.empty()) {
      call->AddArgument(false);
      call->AddArgument(error);
    } else {
      const int32_t zero = 0;
      call->AddArgument(true);
      call->AddArgument(&zero, GetTypeDescription<int32_t>());
    }
    ScriptManager::PostScriptCall(call);
  }
  delete name;
}


void ScriptCloudSyncDone(const String&, const String& error, bool flag, void* user) {
  String* name = static_cast<String*>(user);
  if (name && !name->empty()) {
    auto* call = new QueuedScriptCall(*name);
    call->AddArgument(error.empty() ? flag : false);
    call->AddArgument(error);
    ScriptManager::PostScriptCall(call);
  }
  delete name;
}

bool ScriptCloudSyncProgress(const String&, bool finished, int64_t done, int64_t total, void* user) {
  String* name = static_cast<String*>(user);
  if (name && !name->empty()) {
    auto* call = new QueuedScriptCall(*name);
    // Nothing to move counts as all done.
    const float fraction = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 1.0f;
    // The byte counts reach scripts as numbers (32-bit floats).
    call->AddArgument(fraction);
    call->AddArgument(static_cast<float>(done > 0 ? done : 0));
    call->AddArgument(static_cast<float>(total > 0 ? total : 0));
    ScriptManager::PostScriptCall(call);
  }
  if (finished) delete name;
  return gCloudSyncCancelFlag.load(std::memory_order_relaxed);
}

// The pairs of the table at `index` (string keys and values), a later equal key replacing an earlier one.
Map<String, String> TablePairs(lua_State* L, int index) {
  Map<String, String> pairs;
  if (!lua_istable(L, index)) return pairs;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // Converting a number key in place would confuse lua_next: copy it first.
    lua_pushvalue(L, -2);
    const String key = TextArg(L, lua_gettop(L));
    const String value = TextArg(L, lua_gettop(L) - 1);
    lua_pop(L, 2);
    pairs[key] = value;
  }
  return pairs;
}

Set<String> TableValues(lua_State* L, int index) {
  Set<String> values;
  if (!lua_istable(L, index)) return values;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    values.insert(TextArg(L, lua_gettop(L)));
    lua_pop(L, 1);
  }
  return values;
}

int luaNetworkAPILoadCredentials(lua_State* L) {
  lua_settop(L, 0);
  if (OnlineAccount* account = OnlineAccount::Get()) account->LoadCredentials();
  return 0;
}

int luaNetworkAPIAddCredential(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  const Map<String, String> pairs = TablePairs(L, 2);
  // Argument 3 does not reach the credential's pairs: it is read and left.
  const bool upload = count >= 4 && lua_toboolean(L, 4);
  const String completion = count > 4 ? TextArg(L, 5) : String();
  const bool withCompletion = count > 4 && upload;
  lua_settop(L, 0);
  OnlineAccount* account = OnlineAccount::Get();
  if (!account) return 0;
  // Without a store no completion ever comes: no name is copied for one.
  String* copy = withCompletion && account->GetCredentialStore() ? CopyName(completion) : nullptr;
  account->AddCredential(name, pairs, upload, withCompletion ? &ScriptCredentialUploadDone : nullptr, copy);
  return 0;
}

int luaNetworkAPIUploadCredentials(lua_State* L) {
  const bool withCompletion = lua_gettop(L) >= 1;
  const String completion = TextArg(L, 1);
  lua_settop(L, 0);
  OnlineAccount* account = OnlineAccount::Get();
  if (!account || !account->GetCredentialStore()) return 0;
  account->UploadCredentials(withCompletion ? &ScriptCredentialUploadDone : nullptr,
                             withCompletion ? CopyName(completion) : nullptr);
  return 0;
}

int luaNetworkAPIWriteCredentials(lua_State* L) {
  if (OnlineAccount* account = OnlineAccount::Get()) account->WriteCredentials();
  lua_settop(L, 0);
  return 0;
}

int luaNetworkAPIGetCredentialList(lua_State* L) {
  lua_settop(L, 0);
  Set<String> names;
  if (OnlineAccount* account = OnlineAccount::Get()) account->GetCredentialList(names);
  lua_newtable(L);
  int index = 1;
  for (const String& name : names) {
    PushText(L, name);
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

int luaNetworkAPIGetCredential(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  Map<String, String> pairs;
  String error;
  if (OnlineAccount* account = OnlineAccount::Get()) account->GetCredential(name, pairs, error);
  if (!error.empty()) {
    lua_pushnil(L);
    return 1;
  }
  lua_newtable(L);
  for (const auto& [key, value] : pairs) {
    PushText(L, key);
    PushText(L, value);
    lua_settable(L, -3);
  }
  return 1;
}

int luaNetworkAPIClearCredential(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  if (OnlineAccount* account = OnlineAccount::Get()) account->ClearCredential(name);
  return 0;
}

int luaNetworkAPICloudSyncUserData(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  const Set<String> files = TableValues(L, 2);
  const String completion = count > 2 ? TextArg(L, 3) : String();
  lua_settop(L, 0);
  NetworkCloudSyncFileManager* manager = NetworkCloudSyncFileManager::Get();
  bool started = false;
  if (manager) {
    if (!manager->HasLocation(name)) manager->AddLocation(name, eCloudTypeUserDataStore, files);
    gCloudSyncCancelFlag.store(false, std::memory_order_relaxed);
    String* copy = CopyName(completion);
    started = manager->Sync(name, true, &ScriptCloudSyncDone, copy, nullptr, nullptr);
    if (!started) delete copy;
  }
  lua_pushboolean(L, started);
  return 1;
}

int luaNetworkAPICloudGetPatchPath(lua_State* L) {
  NetworkCloudSyncFileManager* manager = NetworkCloudSyncFileManager::Get();
  const String path = manager ? manager->GetPatchPath() : String();
  if (path.empty()) lua_pushnil(L);
  else PushText(L, path);
  return lua_gettop(L);
}

int luaNetworkAPICloudCancelAll(lua_State* L) {
  lua_settop(L, 0);
  gCloudSyncCancelFlag.store(true, std::memory_order_relaxed);
  return 0;
}

int luaNetworkAPICloudCheckLocalSize(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  NetworkCloudSyncFileManager* manager = NetworkCloudSyncFileManager::Get();
  const int64_t size = manager ? manager->GetLocalSize(name) : 0;
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint64_t>(size)));
  return 1;
}

int luaNetworkCloudErase(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  if (NetworkCloudSyncFileManager* manager = NetworkCloudSyncFileManager::Get()) manager->Erase(name);
  return 0;
}

int luaNetworkAPICloudSyncContent(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  const bool patch = lua_toboolean(L, 2);
  const String completion = TextArg(L, 3);
  const String progress = count > 3 ? TextArg(L, 4) : String();
  lua_settop(L, 0);
  NetworkCloudSyncFileManager* manager = NetworkCloudSyncFileManager::Get();
  bool started = false;
  if (manager) {
    if (!manager->HasLocation(name))
      manager->AddLocation(name, patch ? eCloudTypeContentPatch : eCloudTypeContentDLC, Set<String>());
    gCloudSyncCancelFlag.store(false, std::memory_order_relaxed);
    String* completionCopy = CopyName(completion);
    String* progressCopy = CopyName(progress);
    started = manager->Sync(name, true, &ScriptCloudSyncDone, completionCopy, &ScriptCloudSyncProgress, progressCopy);
    if (!started) {
      delete completionCopy;
      delete progressCopy;
    }
  }
  lua_pushboolean(L, started);
  return 1;
}

// A script thread waiting in NetworkResourceUploadJSON. The upload's answer
// comes on an "HTTP" worker; the thread resumes on the main thread, at the
// next frame, with (true, nil) or (false, error text). The wait does not
// keep the thread: a load or a new game deletes every script thread, and the
// weak pointer then reads null. Only the main thread touches it.
struct UploadWait {
  WeakPtr<ScriptObject> mpThread;
  String mError;
};

class UploadWaits : public Periodic {
 public:
  void Post(UploadWait* wait) {
    std::lock_guard<std::mutex> lock(mLock);
    mAnswered.push_back(wait);
  }
  void Update() override {
    std::vector<UploadWait*> answered;
    {
      std::lock_guard<std::mutex> lock(mLock);
      answered.swap(mAnswered);
    }
    for (UploadWait* wait : answered) Resume(wait);
  }
  // Only a thread that still exists and still sleeps until woken takes the
  // answer (one woken early that now waits for time or a controller is left
  // alone). The wake may not take the two values: a thread that a script
  // also put to sleep (ThreadSleep) needs one more wake. The stack is put
  // back either way, so nothing is left on the main stack; without room for
  // the answer the thread still wakes, with none.
  static void Resume(UploadWait* wait) {
    ScriptObject* thread = wait->mpThread.Get();
    lua_State* L = ScriptManager::GetLuaState();
    if (L && thread && thread->IsSleeping() && (thread->mpThreadData->mFlags & eThreadWait_UntilWoken)) {
      const int top = lua_gettop(L);
      int values = 0;
      if (lua_checkstack(L, 2)) {
        lua_pushboolean(L, wait->mError.empty());
        if (wait->mError.empty()) lua_pushnil(L);
        else PushText(L, wait->mError);
        values = 2;
      }
      ScriptManager::WakeThread(thread, values);
      lua_settop(L, top);
    }
    delete wait;
  }

 private:
  std::mutex mLock;
  std::vector<UploadWait*> mAnswered;
};

UploadWaits& GetUploadWaits() {
  static UploadWaits* sWaits = new UploadWaits;  // lives as long as the program
  return *sWaits;
}

void ScriptUploadJSONDone(NetworkResourceInfo*, const String& error, void* user) {
  auto* wait = static_cast<UploadWait*>(user);
  wait->mError = error;
  GetUploadWaits().Post(wait);
}

int luaNetworkResourceUploadJSON(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  const String text = TextArg(L, 2);
  const bool wait = count >= 3 && lua_toboolean(L, 3);
  lua_settop(L, 0);
  NetworkResourceMgr* manager = NetworkResourceMgr::Get();
  if (text.empty() || !manager) return 0;
  Ptr<DataStream> stream = CreateMemoryStream(Symbol(name), 65536, eMemoryStreamAlloc_MainHeap);
  DataStreamOp op;
  op.mpBuffer = const_cast<char*>(text.c_str());
  op.mSize = text.size();
  if (!stream || !stream->Write(op) || op.mProcessed != text.size()) return 0;
  if (!wait) {
    manager->UploadStream(stream, name, true, nullptr, nullptr);
    return 0;
  }
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  String url;
  // A wait always ends: without a service, a thread or a staged upload the
  // answer is given at once. Only the running thread's own Lua state can
  // yield: a call from a Lua callback run on the main state cannot wait.
  String error;
  if (!BuildServiceURL(eServiceRequest_BulkResource, url)) error = String("Offline");
  else if (!thread || ScriptManager::GetCurrentThreadState() != L) error = String("NoThread");
  if (error.empty()) {
    GetUploadWaits();  // made here, on the main thread, before any answer
    auto* waiting = new UploadWait{WeakPtr<ScriptObject>(thread), String()};
    if (manager->UploadStream(stream, name, false, &ScriptUploadJSONDone, waiting)) {
      ScriptManager::BeginSleep(thread);
      if (thread->IsSleeping()) return lua_yield(L, 0);
      // A thread that cannot sleep does not wait: the answer finds it awake and is dropped.
      error = String("NoThread");
    } else {
      delete waiting;
      error = String("Upload Failed");
    }
  }
  lua_pushboolean(L, false);
  PushText(L, error);
  return 2;
}

}  // namespace

SCRIPT_FUNCTION(gNetwork, "NetworkAPILoadCredentials", luaNetworkAPILoadCredentials);
SCRIPT_FUNCTION(gNetwork, "NetworkAPIAddCredential", luaNetworkAPIAddCredential);
SCRIPT_FUNCTION(gNetwork, "NetworkAPIUploadCredentials", luaNetworkAPIUploadCredentials);
SCRIPT_FUNCTION(gNetwork, "NetworkAPIWriteCredentials", luaNetworkAPIWriteCredentials);
SCRIPT_FUNCTION(gNetwork, "NetworkAPIGetCredentialList", luaNetworkAPIGetCredentialList);
SCRIPT_FUNCTION(gNetwork, "NetworkAPIGetCredential", luaNetworkAPIGetCredential);
SCRIPT_FUNCTION(gNetwork, "NetworkAPIClearCredential", luaNetworkAPIClearCredential);
SCRIPT_FUNCTION(gNetwork, "NetworkAPICloudSyncUserData", luaNetworkAPICloudSyncUserData);
SCRIPT_FUNCTION(gNetwork, "NetworkAPICloudGetPatchPath", luaNetworkAPICloudGetPatchPath);
SCRIPT_FUNCTION(gNetwork, "NetworkAPICloudCancelAll", luaNetworkAPICloudCancelAll);
SCRIPT_FUNCTION(gNetwork, "NetworkAPICloudCheckLocalSize", luaNetworkAPICloudCheckLocalSize);
SCRIPT_FUNCTION(gNetwork, "NetworkCloudErase", luaNetworkCloudErase);
SCRIPT_FUNCTION(gNetwork, "NetworkAPICloudSyncContent", luaNetworkAPICloudSyncContent);
SCRIPT_FUNCTION(gNetwork, "NetworkResourceUploadJSON", luaNetworkResourceUploadJSON);
