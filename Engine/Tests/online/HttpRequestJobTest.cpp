// Request jobs on the "HTTP" pool: the completion on the worker, then the
// named Lua function on the main thread; shutdown waits for queued jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "OnlineTestSupport.h"
#include "online/HttpRequestJob.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "online/NetworkResourceMgr.h"
#include "online/OnlineAccount.h"

namespace HttpRequestJobTest {

using onlinetest::Text;

// Filled on the worker and read by the test thread. Only the call count is atomic, so the plain
// fields may be read only once the completion is known to have run. A job holds a bare pointer to
// this object, which therefore has to outlive the completion.
struct Seen {
  std::atomic<int> mCalls{0};
  std::string mResult, mError;
  int32_t mCode = 0;
  bool mbBeforeEnd = false;      // the job still counted as in flight in its completion
};

// Copies the response out of the job, so the checks never need to touch the job afterwards. The
// count is raised last: a thread that loads the new count also sees the fields written before it.
void Record(HttpRequestJob* job, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->mResult = Text(job->mResponse.mResult);
  seen->mError = Text(job->mResponse.mError);
  seen->mCode = job->mResponse.mResponseCode;
  seen->mbBeforeEnd = HttpGetRequestsInFlight() > 0;
  seen->mCalls.fetch_add(1);
}

class HttpRequestJobTest : public onlinetest::OnlineFixture {};

// The time-out in seconds each service's request jobs carry.
TEST(HttpRequestJobs, TimeOutsPerService) {
  const struct {
    const char* mService;
    int32_t mTimeout;
    int32_t mExpected;
  } cases[] = {{"bulkresource", NetworkResourceMgr::kTimeoutSeconds, 600},
               {"auth", OnlineAccount::kTimeoutSeconds, 2000},
               {"cloudsync", NetworkCloudSyncFileManager::kRequestTimeout, 600}};
  // The service name is streamed so a failure tells which row broke.
  for (const auto& c : cases) EXPECT_EQ(c.mTimeout, c.mExpected) << c.mService;
}

TEST_F(HttpRequestJobTest, AnswersReachTheCompletionAndTheNamedLuaFunction) {
  Do("answers = {} function OnAnswer(body) answers[#answers + 1] = body end");
  const struct {
    const char* mPath;
    const char* mResult;
    const char* mError;
    const char* mLuaArgument;
  } cases[] = {
      {"/t/text", "hello", "", "hello"},
      {"/t/missing", "", "Http Status: 404; x", ""},
  };
  // Number of Lua answers collected so far; it goes up only after a row's answer has arrived.
  int expected = 0;
  for (const auto& c : cases) {
    Seen seen;
    HttpRequestJob::Queue(new HttpRequestJob(String(Url(c.mPath).c_str()), String("OnAnswer"), &Record, &seen,
                                             eHttpMethod_Get, String(), 10, nullptr));
    // Eval yields text, hence the string comparison: the first row waits for "1", the second for
    // "2". The Lua call follows the completion, so once it shows up the fields of seen are
    // complete.
    ASSERT_TRUE(Pump([&] { return Eval("#answers") == std::to_string(expected + 1); })) << c.mPath;
    ++expected;
    EXPECT_EQ(seen.mCalls.load(), 1) << c.mPath;
    EXPECT_EQ(seen.mResult, c.mResult) << c.mPath;
    EXPECT_EQ(seen.mError, c.mError) << c.mPath;
    EXPECT_TRUE(seen.mbBeforeEnd) << "the completion runs before the job ends";
    // For the 404 row Lua is still called, with an empty body; the error text is checked only
    // through the completion.
    EXPECT_EQ(Eval("answers[#answers]"), c.mLuaArgument) << c.mPath;
  }
  EXPECT_TRUE(Settle());
  EXPECT_EQ(HttpGetRequestsInFlight(), 0);
}

TEST_F(HttpRequestJobTest, HeadersAreCopiedOnlyForAUrlAndDefaultsAdded) {
  HttpHeaders headers;
  headers[String("X-Extra")] = String("1");
  HttpRequestJob plain(String(Url("/t/echo").c_str()), eHttpMethod_Post, String("{}"), 5, &headers);
  EXPECT_EQ(plain.mHeaders.size(), 1u);
  // Same arguments except for the empty URL, which alone makes the constructor leave the headers
  // out.
  HttpRequestJob empty(String(), eHttpMethod_Post, String("{}"), 5, &headers);
  EXPECT_TRUE(empty.mHeaders.empty());

  Seen seen;
  // With no Lua function named there is no answer to pump for, so the test waits with Settle
  // instead.
  HttpRequestJob::Queue(new HttpRequestJob(String(Url("/t/echo").c_str()), String(), &Record, &seen, eHttpMethod_Post,
                                           String("{\"a\":1}"), 10, &headers));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(seen.mResult, "{\"a\":1}");
  // The two jobs built above were never queued, so the last request the server saw is this one.
  const loopback::Request sent = mServer->Requests().back();
  EXPECT_EQ(sent.Header("X-Extra"), "1");
  // The caller's map holds only X-Extra, so this header and Accept must have been added on the way
  // out.
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.Header("Accept"), "application/json");
}

TEST_F(HttpRequestJobTest, ShutdownWaitsForQueuedJobsWhichAnswerEmpty) {
  // The brackets make an empty body visible: it is stored as "[]" rather than as a blank.
  Do("answers = {} function OnAnswer(body) answers[#answers + 1] = '[' .. body .. ']' end");
  // Both workers busy with slow requests, so the third job is still queued.
  Seen slow1, slow2, queued;
  for (Seen* seen : {&slow1, &slow2})
    HttpRequestJob::Queue(new HttpRequestJob(String(Url("/t/slow").c_str()), String("OnAnswer"), &Record, seen,
                                             eHttpMethod_Get, String(), 0, nullptr));
  // Queuing alone does not prove a worker has started. Two requests seen by the server do, and the
  // deadline keeps a failed start from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (mServer->RequestCount() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  HttpRequestJob::Queue(new HttpRequestJob(String(Url("/t/text").c_str()), String("OnAnswer"), &Record, &queued,
                                           eHttpMethod_Get, String(), 10, nullptr));
  // Two running plus one waiting: a job counts from the moment it is queued, not from when a
  // worker picks it up.
  EXPECT_EQ(HttpGetRequestsInFlight(), 3);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(HttpShutdown(10.0));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5)
      << "running transfers are aborted, the queued job makes no request";
  EXPECT_EQ(HttpGetRequestsInFlight(), 0);
  EXPECT_EQ(queued.mCalls.load(), 1);
  EXPECT_EQ(queued.mResult, "");
  EXPECT_EQ(queued.mError, "") << "a refused request leaves the response untouched";
  // Only the two slow requests reached the server, although the third job's completion ran as
  // well.
  EXPECT_EQ(mServer->RequestCount(), 2u);
  // The Lua calls are still pending after shutdown; this one update on the main thread delivers
  // all three.
  ScriptManager::Update(0.01f);
  EXPECT_EQ(Eval("table.concat(answers, ',')"), "[],[],[]");
}

}  // namespace HttpRequestJobTest
