// Http_Curl: the engine's only HTTP and HTTPS client, over libcurl's easy
// interface. Three blocking request kinds: a URL into text (FetchString), a
// URL into a named resource of a concrete location (FetchFile: resumable,
// with the MD5 of the stored content) and a named resource up (PushFile: a
// PUT, with the MD5 of the bytes sent). Every request records its URL, time
// and outcome as data of an event.
//
// What every request holds to: certificates are always verified (the system
// authorities, or the configured authority file); only https is spoken (and
// http when the configuration allows it); redirects are followed by the
// client itself, at most kMaxRedirects, and the service headers ("X-KVX-*")
// are dropped once a redirect leaves the first origin (scheme, host, port);
// a request with a body is not sent on to another origin, except by a 303,
// which asks again with a GET and no body; a download writes only
// the body of a 2xx answer, never an error page, under the name + ".part"
// and moves it to its name once it is whole (of the expected size, when one
// is given), so the name never holds part of a content; an unfinished part
// is where the next download of that expected size resumes. Every transfer
// checks the shutting-down flag from its progress callback, so shutdown ends
// them.
//
// One instance exists between HttpInitialize and HttpShutdown. Requests run
// on any thread, several at a time: the handle pool is guarded by its lock,
// which no transfer holds. Errors are returned as texts (HttpResponse).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "containers/Map.h"
#include "core/String.h"
#include "handles/Ptr.h"

class ResourceConcreteLocation;
void PtrRefCountHook(ResourceConcreteLocation* location, int delta);

enum HttpMethod : int32_t { eHttpMethod_None = 0, eHttpMethod_Get = 1, eHttpMethod_Post = 2, eHttpMethod_Put = 3 };
const char* HttpMethodName(int32_t method);     // "NONE", "GET", "POST", "PUT"; null above 3

using HttpHeaders = Map<String, String>;

struct HttpResponse {
  String mResult;               // the body (FetchString) or the MD5 digest (file kinds)
  String mError;                // empty on success
  int32_t mResponseCode = 0;    // the HTTP status; -1 when libcurl reported none
  HttpHeaders mHeaders;         // the last answer's headers, as received
};

// Called with the bytes moved so far and the bytes expected; true aborts. A
// resumed download counts the whole content: the bytes already stored are
// part of both figures.
using HttpProgressFunction = bool (*)(void* user, int64_t now, int64_t total);

// Where certificates come from and which schemes are spoken. The defaults
// (system authorities, https only) are what a player's engine uses; the
// online tests point the authority file at their own and allow http.
struct HttpConfiguration {
  String mAuthorityFile;        // PEM file of trusted authorities; empty: the system's
  bool mbAllowPlainHttp = false;
};
void HttpSetConfiguration(const HttpConfiguration& configuration);
HttpConfiguration HttpGetConfiguration();

class Http_Curl {
 public:
  static constexpr int32_t kMaxRedirects = 5;
  // The largest text answer kept in memory; a longer one (announced or sent)
  // fails with libcurl's size error (63) or write error (23).
  static constexpr int64_t kMaxTextBytes = 64ll * 1024 * 1024;

  Http_Curl();                  // global libcurl start-up
  ~Http_Curl();                 // every pooled handle, then libcurl's clean-up
  Http_Curl(const Http_Curl&) = delete;
  Http_Curl& operator=(const Http_Curl&) = delete;

  void* AcquireHandle(bool forceNew);           // an idle pooled handle (reset) or a new one
  void ReleaseHandle(void* handle, bool discard);  // idle again, or destroyed
  int32_t GetPoolSize();                        // handles pooled, in use or not

  bool FetchString(const String& url, int32_t method, const String& body, int32_t timeoutSeconds,
                   const HttpHeaders& headers, HttpResponse& response);
  bool FetchFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name,
                 int64_t expectedSize, const HttpHeaders& headers, HttpResponse& response,
                 HttpProgressFunction progress, void* progressUser);
  bool PushFile(const String& url, const Ptr<ResourceConcreteLocation>& location, const String& name, int64_t size,
                const HttpHeaders& headers, HttpResponse& response, HttpProgressFunction progress, void* progressUser);

 private:
  std::mutex mPoolLock;
  Map<void*, bool> mPool;                       // handle -> in use
};

void HttpInitialize();                          // makes the client; clears the shutting-down flag
// Sets the shutting-down flag (running transfers abort), waits in 100 ms
// steps while requests are in flight, at most maxWaitSeconds, then destroys
// the client. Answers whether every request had ended.
bool HttpShutdown(double maxWaitSeconds = 10.0);
void HttpRequestBegin();                        // one more request in flight
void HttpRequestEnd();                          // one fewer
int32_t HttpGetRequestsInFlight();
bool HttpIsShuttingDown();
Http_Curl* HttpGetClient();                     // null before HttpInitialize and after HttpShutdown

// "scheme://host:port" of a URL (the scheme's port when none is named), lower
// case; empty when it does not parse.
String HttpOriginOf(const String& url);

// The connect limit a request timeout gives: none for 0, else half, at least 1.
int32_t HttpConnectTimeout(int32_t timeoutSeconds);
