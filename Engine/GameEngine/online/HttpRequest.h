// The front ends every HTTP request of the engine goes through. Each settles
// the request's "Content-Type" and "Accept" headers (in the caller's map,
// which sees them afterwards), then hands the request to the client; with no
// client, or while it shuts down, it answers false without a request and
// leaves the response untouched.
//
//   front end         Content-Type                Accept
//   HttpFetchString   application/json (unset)    application/json (unset)
//   HttpFetchFile     application/octet-stream    application/octet-stream
//   HttpPushFile      application/octet-stream    application/json (unset)
//
// Threads: any; they touch only the caller's headers and response.
#pragma once

#include "online/Http_Curl.h"

void HttpAddDefaultHeaders(HttpHeaders& headers);   // JSON for whichever of the two is missing
bool HttpFetchString(const String& url, int32_t method, const String& body, int32_t timeoutSeconds,
                     HttpHeaders& headers, HttpResponse& response);
bool HttpFetchFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                   int64_t expectedSize, HttpHeaders& headers, HttpResponse& response,
                   HttpProgressFunction progress = nullptr, void* progressUser = nullptr);
bool HttpPushFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name, int64_t size,
                  HttpHeaders& headers, HttpResponse& response, HttpProgressFunction progress = nullptr,
                  void* progressUser = nullptr);
// The response's entity tag without its quotes; empty when there is none or
// it is not quoted.
void HttpGetETag(String& out, const HttpResponse& response);
