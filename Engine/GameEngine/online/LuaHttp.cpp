// The 18 HTTP script functions: plain requests that answer later through a
// named Lua function or make the calling script thread wait, JSON
// conversion, and the network resource manager's uploads and downloaded
// documents. None raises a script error; failures answer nil, false, an empty
// text or nothing.
//
// Threads: main thread; the requests run on the "HTTP" pool (answered
// through queued script calls) or the "IO" pool (the waiting thread resumes).
#include <new>

#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/MetaOperation.h"
#include "online/HttpRequest.h"
#include "online/HttpRequestJob.h"
#include "online/LuaJsonReader.h"
#include "online/LuaJsonWriter.h"
#include "online/NetworkResourceMgr.h"
#include "resources/ResourceConcreteLocation.h"
#include "script/Lua.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptSleepHandler.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Http = true;

namespace {

using namespace ScriptArguments;
using ScriptFunctionGroups::gHttp;

constexpr int32_t kDefaultTimeout = 30;

// A waiting request: its record is written by the "IO" worker before the
// done event, and read by the main thread after it.
class HttpGetSleepHandler : public ScriptSleepHandlerThreaded {
 public:
  HttpGetSleepHandler(const String& url, int32_t method, const String& body, int32_t timeout, const HttpHeaders* headers)
      : mRecord(url, method, body, timeout, headers) {}
  void Start() override {
    HttpRequestBegin();
    ScriptSleepHandlerThreaded::Start();
  }
  void DoWork() override {
    HttpFetchString(mRecord.mUrl, mRecord.mMethod, mRecord.mBody, mRecord.mTimeout, mRecord.mHeaders, mRecord.mResponse);
    HttpRequestEnd();
  }
  void PushResults(lua_State* L) override {
    const HttpResponse& response = mRecord.mResponse;
    if (!response.mResult.empty()) {
      lua_pushlstring(L, response.mResult.c_str(), response.mResult.length());
      return;
    }
    lua_pushnil(L);
    lua_pushnumber(L, static_cast<lua_Number>(response.mResponseCode));
    lua_pushlstring(L, response.mError.c_str(), response.mError.length());
  }

 private:
  HttpRequestJob mRecord;
};

// Where each request function finds its arguments (0: not taken).
struct RequestForm {
  int32_t mMethod;
  bool mbAsync;
  int mCallback, mTimeout, mBody, mHeaders;
};

void ReadHeaders(lua_State* L, int index, HttpHeaders& headers) {
  if (index == 0 || lua_gettop(L) < index || !lua_istable(L, index)) return;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // Copies, so lua_next never sees a key converted in place.
    lua_pushvalue(L, -2);
    const String name = TextArg(L, -1);
    const String value = TextArg(L, -2);
    lua_pop(L, 2);
    if (!name.empty()) headers[name] = value;
  }
}

int Request(lua_State* L, const RequestForm& form) {
  const int count = lua_gettop(L);
  if (count == 0) {
    if (form.mbAsync) return 0;
    lua_pushnil(L);
    return 1;
  }
  const String url = TextArg(L, 1);
  const String callback = form.mCallback && count >= form.mCallback ? TextArg(L, form.mCallback) : String();
  const int32_t timeout = form.mTimeout && count >= form.mTimeout ? IntArg(L, form.mTimeout) : kDefaultTimeout;
  const String body = form.mBody && count >= form.mBody ? TextArg(L, form.mBody) : String();
  HttpHeaders headers;
  ReadHeaders(L, form.mHeaders, headers);
  lua_settop(L, 0);
  if (form.mbAsync) {
    HttpRequestJob::Queue(new (std::nothrow) HttpRequestJob(url, callback, nullptr, nullptr, form.mMethod, body, timeout, &headers));
    return 0;
  }
  auto* handler = new (std::nothrow) HttpGetSleepHandler(url, form.mMethod, body, timeout, &headers);
  if (!handler) {
    lua_pushnil(L);
    return 1;
  }
  ScriptObject* thread = ScriptManager::GetCurrentThread();
  if (!thread || ScriptManager::GetCurrentThreadState() != L) {
    // Outside a script thread nothing can wait: the request is made here.
    HttpRequestBegin();
    handler->DoWork();
    handler->PushResults(L);
    delete handler;
    return lua_gettop(L);
  }
  handler->Start();
  ScriptManager::SleepThreadOn(thread, handler);
  if (!thread->IsSleeping()) return 0;
  return lua_yieldk(L, 0, 0, nullptr);
}

int luaHttpGetAsync(lua_State* L) { return Request(L, {eHttpMethod_Get, true, 2, 3, 0, 4}); }
int luaHttpPostAsync(lua_State* L) { return Request(L, {eHttpMethod_Post, true, 2, 3, 4, 5}); }
int luaHttpSignedGetAsync(lua_State* L) { return Request(L, {eHttpMethod_Get, true, 2, 3, 0, 0}); }
int luaHttpSignedPostAsync(lua_State* L) { return Request(L, {eHttpMethod_Post, true, 2, 3, 4, 0}); }
int luaHttpGetAndWait(lua_State* L) { return Request(L, {eHttpMethod_Get, false, 0, 2, 0, 3}); }
int luaHttpPostAndWait(lua_State* L) { return Request(L, {eHttpMethod_Post, false, 0, 3, 2, 4}); }
int luaHttpSignedGetAndWait(lua_State* L) { return Request(L, {eHttpMethod_Get, false, 0, 2, 0, 0}); }
int luaHttpSignedPostAndWait(lua_State* L) { return Request(L, {eHttpMethod_Post, false, 0, 3, 2, 0}); }

int AnswerEmptyText(lua_State* L) {
  lua_settop(L, 0);
  lua_pushstring(L, "");
  return 1;
}
int luaHttpGetLastError(lua_State* L) { return AnswerEmptyText(L); }
int luaGetKestroveApplicationID(lua_State* L) { return AnswerEmptyText(L); }

int luaHttpToJson(lua_State* L) {
  String json;
  if (lua_gettop(L) >= 1) {
    LuaJsonWriter writer;
    json = writer.ToJson(L, 1);
  }
  lua_settop(L, 0);
  lua_pushlstring(L, json.c_str(), json.length());
  return 1;
}

int luaHttpParseJson(lua_State* L) {
  const String text = lua_gettop(L) >= 1 ? TextArg(L, 1) : String();
  lua_settop(L, 0);
  if (text.empty()) {
    lua_pushnil(L);
    return 1;
  }
  LuaJsonReader reader(L);
  if (!reader.Parse(text)) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
  }
  lua_settop(L, 1);
  return 1;
}

int luaUploadCachedObjectToServer(lua_State* L) {
  HandleBase handle;
  GetHandleFromScriptArg(handle, L, 1);
  const String name = TextArg(L, 2);
  const bool deferred = lua_gettop(L) >= 3 && BoolArg(L, 3);
  lua_settop(L, 0);
  NetworkResourceMgr* manager = NetworkResourceMgr::Get();
  if (manager && handle.IsLoaded()) manager->UploadObject(handle, name, deferred, nullptr, nullptr);
  return 0;
}

int luaUploadPendingObjectsToServer(lua_State* L) {
  lua_settop(L, 0);
  if (NetworkResourceMgr* manager = NetworkResourceMgr::Get()) manager->UploadPending(nullptr, nullptr);
  return 0;
}

int luaSerializeDownloadedObject(lua_State* L) {
  HandleBase handle;
  GetHandleFromScriptArg(handle, L, 1);
  const String name = TextArg(L, 2);
  lua_settop(L, 0);
  if (NetworkResourceMgr* manager = NetworkResourceMgr::Get()) manager->SerializeDownloadedObject(handle, name, true);
  return 0;
}

int luaSaveDownloadedDocumentAsPropertySet(lua_State* L) {
  const String name = TextArg(L, 1);
  const ResourceAddress address(TextArg(L, 2), eResourceAddressScheme_KVCache);
  lua_settop(L, 0);
  NetworkResourceMgr* manager = NetworkResourceMgr::Get();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  const int32_t scheme = address.GetScheme();
  bool saved = false;
  if (manager && cache && scheme != eResourceAddressScheme_None && scheme != eResourceAddressScheme_Locator &&
      manager->HasResource(name, false)) {
    // A document that does not parse saves nothing over the target.
    auto* set = new PropertySet;
    if (set) {
      String objectName = address.GetName().AsString();
      Meta::PerformOperation(set, GetTypeDescription<PropertySet>(), nullptr, eMetaOp_SetObjectName, &objectName);
    }
    if (set && manager->LoadPropertySet(*set, name, true)) {
      HandleBase old = cache->FindHandleObjectInfo(address);
      if (old.GetHandleObjectInfo()) cache->ReleaseIfUnused(old);
      Ptr<ResourceConcreteLocation> location;
      if (scheme != eResourceAddressScheme_KVCache) {
        const ResourceAddress* root = address.GetRootAddress();
        location = root ? ResourceConcreteLocation::FindByAddress(*root) : nullptr;
      }
      if (scheme == eResourceAddressScheme_KVCache || location) {
        HandleBase handle = cache->AddObject(address, set, GetTypeDescription<PropertySet>());
        set = nullptr;
        HandleObjectInfo* record = handle.GetHandleObjectInfo();
        if (scheme == eResourceAddressScheme_KVCache) {
          // Marked changed (the non-purgeable flag is the changed mark): the
          // cache keeps it until its owner saves it.
          if (record) record->SetNonPurgable(true);
          saved = record != nullptr;
        } else if (record) {
          if (!record->GetLocation()) record->SetLocation(location);
          const String file = location->GetResourceNameString(address.GetName());
          if (location->CreateResource(file.empty() ? address.GetName().AsString() : file, eResourceAccess_Write))
            handle.SaveObject();
          saved = true;
        }
      }
    }
    delete set;
  }
  lua_pushboolean(L, saved);
  return 1;
}

int luaDownloadDocumentRetrieve(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  String text;
  NetworkResourceMgr* manager = NetworkResourceMgr::Get();
  if (manager && manager->RetrieveText(text, name, true)) {
    lua_pushlstring(L, text.c_str(), text.length());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

void OnDocumentsDownloaded(const NetworkResourceSet&, const String& error, void* userData) {
  auto* callback = static_cast<String*>(userData);
  if (auto* call = new (std::nothrow) QueuedScriptCall(*callback)) {
    if (error.empty()) {
      call->AddArgument(true);
    } else {
      call->AddArgument(false);
      call->AddArgument(error);
    }
    ScriptManager::PostScriptCall(call);
  }
  delete callback;
}

int luaDownloadDocumentsFromServer(lua_State* L) {
  const String callback = TextArg(L, 1);
  Set<String> names;
  if (lua_gettop(L) >= 2 && lua_istable(L, 2)) {
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
      lua_pushvalue(L, -1);
      names.insert(TextArg(L, -1));
      lua_pop(L, 2);
    }
  }
  lua_settop(L, 0);
  NetworkResourceMgr* manager = NetworkResourceMgr::Get();
  if (!manager) return 0;
  String* name = callback.empty() ? nullptr : new (std::nothrow) String(callback);
  if (!manager->DownloadDocuments(&names, name ? &OnDocumentsDownloaded : nullptr, name)) delete name;
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gHttp, "HttpGetAsync", luaHttpGetAsync);
SCRIPT_FUNCTION(gHttp, "HttpPostAsync", luaHttpPostAsync);
SCRIPT_FUNCTION(gHttp, "HttpSignedGetAsync", luaHttpSignedGetAsync);
SCRIPT_FUNCTION(gHttp, "HttpSignedPostAsync", luaHttpSignedPostAsync);
SCRIPT_FUNCTION(gHttp, "HttpGetAndWait", luaHttpGetAndWait);
SCRIPT_FUNCTION(gHttp, "HttpPostAndWait", luaHttpPostAndWait);
SCRIPT_FUNCTION(gHttp, "HttpSignedGetAndWait", luaHttpSignedGetAndWait);
SCRIPT_FUNCTION(gHttp, "HttpSignedPostAndWait", luaHttpSignedPostAndWait);
SCRIPT_FUNCTION(gHttp, "HttpGetLastError", luaHttpGetLastError);
SCRIPT_FUNCTION(gHttp, "GetKestroveApplicationID", luaGetKestroveApplicationID);
SCRIPT_FUNCTION(gHttp, "HttpToJson", luaHttpToJson);
SCRIPT_FUNCTION(gHttp, "HttpParseJson", luaHttpParseJson);
SCRIPT_FUNCTION(gHttp, "UploadCachedObjectToServer", luaUploadCachedObjectToServer);
SCRIPT_FUNCTION(gHttp, "UploadPendingObjectsToServer", luaUploadPendingObjectsToServer);
SCRIPT_FUNCTION(gHttp, "SerializeDownloadedObject", luaSerializeDownloadedObject);
SCRIPT_FUNCTION(gHttp, "SaveDownloadedDocumentAsPropertySet", luaSaveDownloadedDocumentAsPropertySet);
SCRIPT_FUNCTION(gHttp, "DownloadDocumentRetrieve", luaDownloadDocumentRetrieve);
SCRIPT_FUNCTION(gHttp, "DownloadDocumentsFromServer", luaDownloadDocumentsFromServer);
