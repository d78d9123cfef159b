// The service headers and URLs (ServiceHeaders.h).
#include "online/ServiceHeaders.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "containers/ContainerDescriptions.h"
#include "core/TextUtils.h"
#include "platform/base/ProgramServices.h"

namespace ServiceHeadersDetail {

std::mutex gLock;
HttpHeaders gCache;
String gServiceOrigin;                          // of the base URL BuildServiceURL last read
ServiceHeaders::IdentityQueries gIdentity;

String Lower(const String& text) {
  String out = text;
  for (uint32_t i = 0; i < out.length(); ++i) {
    char& c = out[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

String Query(String (*query)()) { return query ? query() : String(); }

String ProjectName() {
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.GetHandleObjectPointer();
  String name;
  if (set) set->GetKeyValue<String>(Symbol("Project Name"), &name, 1);
  return name;
}

void CacheIfMissing(const char* name, String (*compute)()) {
  if (gCache.find(String(name)) == gCache.end()) gCache[String(name)] = compute();
}

}  // namespace ServiceHeadersDetail

using namespace ServiceHeadersDetail;

const char* ServiceRequestKindName(int32_t kind) {
  static const char* const kNames[] = {"auth", "bulkresource", "tool", "cloudsync", "synchfs"};
  return kind >= 0 && kind <= 4 ? kNames[kind] : "unknown";
}

const char* GetApplicationVersion() { return "1.0.0.1"; }

namespace ServiceHeaders {

void SetIdentityQueries(const IdentityQueries& queries) {
  std::lock_guard<std::mutex> lock(gLock);
  gIdentity = queries;
}

void Add(HttpHeaders& headers) {
  std::lock_guard<std::mutex> lock(gLock);
  CacheIfMissing("X-KVX-game", [] { return Lower(ProjectName()); });
  CacheIfMissing("X-KVX-platform",
                 [] { return Lower(Query(gIdentity.mGetPlatformName)); });
  CacheIfMissing("X-KVX-applicationVersion", [] { return String(GetApplicationVersion()); });
  CacheIfMissing("X-KVX-requestTime", [] {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(std::time(nullptr)));
    return String(text);
  });
  if (gCache.find(String("X-KVX-token")) == gCache.end()) {
    CacheIfMissing("X-KVX-machineId", [] { return Query(gIdentity.mGetMachineID); });
    CacheIfMissing("X-KVX-machineUser", [] { return Query(gIdentity.mGetUserID); });
  }
  for (const auto& [name, value] : gCache) {
    if (headers.find(name) == headers.end()) headers[name] = value;
  }
}

void AddForURL(const String& url, HttpHeaders& headers) {
  String origin;
  {
    std::lock_guard<std::mutex> lock(gLock);
    origin = gServiceOrigin;
  }
  if (!origin.empty() && HttpOriginOf(url) == origin) Add(headers);
}

void SetToken(const String& token) {
  std::lock_guard<std::mutex> lock(gLock);
  if (token.empty()) {
    gCache.erase(String("X-KVX-token"));
  } else {
    gCache[String("X-KVX-token")] = token;
  }
}

void Clear() {
  std::lock_guard<std::mutex> lock(gLock);
  gCache.clear();
}

String GetItemKey(const HttpHeaders& responseHeaders) {
  auto found = responseHeaders.find(String("X-KVX-itemKey"));
  return found == responseHeaders.end() ? String() : found->second;
}

}  // namespace ServiceHeaders

bool BuildServiceURL(int32_t kind, String& url) {
  url = String();
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.GetHandleObjectPointer();
  if (!set) return false;
  String base;
  const bool configured = set->GetKeyValue<String>(Symbol("Kestrove API URL"), &base, 1) && !base.empty();
  {
    std::lock_guard<std::mutex> lock(gLock);
    gServiceOrigin = configured ? HttpOriginOf(base) : String();
  }
  if (!configured) return false;
  int32_t version = 1;
  if (const Map<String, int32_t>* versions = set->GetKeyValuePtr<Map<String, int32_t>>(Symbol("Kestrove Resource API Version"), true)) {
    auto found = versions->find(String(ServiceRequestKindName(kind)));
    if (found != versions->end()) version = found->second;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", version);
  url = base + "/" + text + "/" + ServiceRequestKindName(kind) + "/";
  return true;
}
