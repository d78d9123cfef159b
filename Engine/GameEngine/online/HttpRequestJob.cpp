// HttpRequestJob: the queued text request and its two answers.
#include "online/HttpRequestJob.h"

#include <new>

#include "online/HttpRequest.h"
#include "platform/base/ThreadPool.h"
#include "script/QueuedScriptCall.h"
#include "script/ScriptManager.h"

// Carries one text request from creation to its answers. The longer constructor delegates to the
// plain one, then adds the answers and the in-flight count that the destructor gives back. Queue
// passes the job to Run, which fetches, answers and deletes it, so a queued job must come from new
// and must not be touched after Queue.
HttpRequestJob::HttpRequestJob(const String& url, int32_t method, const String& body, int32_t timeoutSeconds,
                               const HttpHeaders* headers)
    : mUrl(url), mMethod(method), mBody(body), mTimeout(timeoutSeconds) {
  if (!mUrl.empty() && headers) {
    for (const auto& header : *headers) mHeaders[header.first] = header.second;
  }
}

HttpRequestJob::HttpRequestJob(const String& url, const String& scriptCallback, Completion completion, void* userData,
                               int32_t method, const String& body, int32_t timeoutSeconds, const HttpHeaders* headers)
    : HttpRequestJob(url, method, body, timeoutSeconds, headers) {
  mpCompletion = completion;
  mScriptCallback = scriptCallback;
  mpUserData = userData;
  mbCounted = true;
  HttpRequestBegin();
}

HttpRequestJob::~HttpRequestJob() {
  if (mbCounted) HttpRequestEnd();
}

void HttpRequestJob::Run(void* argument) {
  auto* job = static_cast<HttpRequestJob*>(argument);
  if (!job) return;
  // Success or failure is read from the response; a refusal leaves it untouched.
  HttpFetchString(job->mUrl, job->mMethod, job->mBody, job->mTimeout, job->mHeaders, job->mResponse);
  // The completion may read the response but must not delete the job, which is still used below.
  if (job->mpCompletion) job->mpCompletion(job, job->mpUserData);
  if (!job->mScriptCallback.empty()) {
    if (auto* call = new (std::nothrow) QueuedScriptCall(job->mScriptCallback)) {
      call->AddArgument(job->mResponse.mResult);
      ScriptManager::PostScriptCall(call);
    }
  }
  delete job;
}

void HttpRequestJob::Queue(HttpRequestJob* job) {
  if (!job) return;
  ThreadPool* pool = ThreadPool::GetDefaultPool(kPool);
  // When Run is called here, the completion runs on the calling thread, before Queue returns.
  if (!pool || !pool->Submit(&HttpRequestJob::Run, job)) Run(job);
}
