// HttpRequestJob: one text request and its response, prepared on the main
// thread and run by a worker of the "HTTP" pool. When the request is over the
// job tells its owner in two optional ways: a completion function called on
// the worker, then a named Lua function called later on the main thread with
// the response body (an empty text after any failure). The same record, with
// neither, is embedded in the waiting script requests.
//
// Ownership: a queued job owns itself and deletes itself at the end of Run.
// A job made with a completion counts as an HTTP request in flight for its
// whole life, so HttpShutdown waits until it has run and been deleted.
// Threads: fields are written before the job is queued and afterwards only by
// the worker that runs it; the completion must hand main-thread work across.
#pragma once

#include "online/Http_Curl.h"

class HttpRequestJob {
 public:
  using Completion = void (*)(HttpRequestJob* job, void* userData);
  static constexpr int32_t kPool = 3;            // the "HTTP" default pool

  // The plain record: headers are copied only for a non-empty url.
  HttpRequestJob(const String& url, int32_t method, const String& body, int32_t timeoutSeconds,
                 const HttpHeaders* headers);
  // A job with its answers; counts as in flight until it is deleted.
  HttpRequestJob(const String& url, const String& scriptCallback, Completion completion, void* userData,
                 int32_t method, const String& body, int32_t timeoutSeconds, const HttpHeaders* headers);
  ~HttpRequestJob();
  HttpRequestJob(const HttpRequestJob&) = delete;
  HttpRequestJob& operator=(const HttpRequestJob&) = delete;

  static void Run(void* job);                    // the work item: request, completion, script call, delete
  // Queues Run on the "HTTP" pool. Without the pool (or without memory for
  // the work item) the job runs here and now, so its answers always come.
  static void Queue(HttpRequestJob* job);

  String mUrl;
  int32_t mMethod;
  String mBody;
  HttpHeaders mHeaders;
  int32_t mTimeout;
  HttpResponse mResponse;
  Completion mpCompletion = nullptr;
  String mScriptCallback;
  void* mpUserData = nullptr;

 private:
  bool mbCounted = false;                        // made with completion: ends one request in flight
};
