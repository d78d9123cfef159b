// ServiceHeaders: the identifying headers every request to the online
// services carries, and the URLs of the request kinds.
//
// The header cache fills on first use: "X-KVX-game" (the preference
// "Project Name", lower-cased), "X-KVX-platform" (lower-cased),
// "X-KVX-applicationVersion" ("1.0.0.1") and "X-KVX-requestTime" (seconds
// since 1970 when first added, kept until Clear); then, while no token is
// cached, "X-KVX-machineId" and "X-KVX-machineUser". SetToken adds or
// removes "X-KVX-token". Add copies the cache into a request's headers in
// name order, keeping values the caller set.
//
// The services' base URL is the preference "Kestrove API URL"; there is no
// built-in one, so with no URL configured BuildServiceURL answers false and
// callers answer offline. "Kestrove Resource API Version" (a Map<String,int>)
// gives each kind's version, 1 by default.
//
// The headers, the token among them, go to the services' own origin only: a
// request to an address a service named (a cloud transfer) asks AddForURL.
//
// Threads: Add, AddForURL, SetToken and Clear take the cache's lock and run anywhere;
// BuildServiceURL reads the preferences and runs on the main thread.
#pragma once

#include <cstdint>

#include "online/Http_Curl.h"

enum ServiceRequestKind : int32_t {
  eServiceRequest_Auth = 0,
  eServiceRequest_BulkResource = 1,
  eServiceRequest_Tool = 2,
  eServiceRequest_CloudSync = 3,
  eServiceRequest_SynchFs = 4,
};
const char* ServiceRequestKindName(int32_t kind);   // "auth" ... "synchfs"; "unknown" for any other
const char* GetApplicationVersion();                // "1.0.0.1"

namespace ServiceHeaders {
// The platform's identity, filled by the platform object while it exists; a
// null member gives an empty value.
struct IdentityQueries {
  String (*mGetPlatformName)() = nullptr;           // "PC", with "-steam" under Steam
  String (*mGetMachineID)() = nullptr;              // this machine's identifier
  String (*mGetUserID)() = nullptr;                 // the player's user identifier
};
void SetIdentityQueries(const IdentityQueries& queries);

void Add(HttpHeaders& headers);                     // the cached service headers the request lacks
// Add, only when `url` has the origin (scheme, host, port) of the base URL
// BuildServiceURL last read; any other address gets none of them.
void AddForURL(const String& url, HttpHeaders& headers);
void SetToken(const String& token);                 // "X-KVX-token"; empty removes it
void Clear();                                       // every value computed again on the next Add
String GetItemKey(const HttpHeaders& responseHeaders);  // "X-KVX-itemKey", or empty
}  // namespace ServiceHeaders

// base + "/" + version + "/" + kind name + "/"; false (url empty) when no
// base URL is configured.
bool BuildServiceURL(int32_t kind, String& url);
