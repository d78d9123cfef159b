// The HTTP client and its front ends against the loopback server, over
// plain HTTP and over HTTPS verified against the authority the test makes.
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OnlineTestText.h"
#include "LoopbackServer.h"
#include "RawAnswerServer.h"
#include "TrustedClient.h"
#include "online/HttpRequest.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"

namespace HttpClientTest {

using onlinetest::Md5Of;
using onlinetest::Text;

TEST(HttpClient, ConnectTimeoutsAndMethodNames) {
  // The connect time-out is half of the whole one, rounded down, but at least 1 second for a
  // positive value: 30 gives 15, 3 gives 1, and 1 stays 1 instead of becoming 0. Zero and negative
  // values give 0.
  const struct {
    int32_t mTimeout;
    int32_t mConnect;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {30, 15}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(HttpConnectTimeout(c.mTimeout), c.mConnect) << c.mTimeout;
  EXPECT_STREQ(HttpMethodName(eHttpMethod_Put), "PUT");
  EXPECT_STREQ(HttpMethodName(0), "NONE");
  // Method 0 has a name of its own, "NONE", while a number past the last method gives a null
  // pointer. A caller that prints the name has to allow for that.
  EXPECT_EQ(HttpMethodName(4), nullptr);
}

TEST(HttpClient, ETagsAreQuotedValues) {
  const struct {
    const char* mName;
    const char* mValue;
    const char* mTag;
  } cases[] = {{"ETag", "  \"abc\" \r\n", "abc"}, {"ETag", "abc", ""},     {"ETag", "\"", ""},
               {"ETag", "\"\"", ""},               {"Etag", "\"abc\"", ""}, {"ETag", "\"a b\"", "a b"}};
  for (const auto& c : cases) {
    HttpResponse response;
    response.mHeaders[String(c.mName)] = String(c.mValue);
    // Starts with an old value to show that a missing or malformed tag empties the string. Spaces
    // and line ends around the quotes are dropped, those inside are kept, and a lone quote counts
    // as no tag. The header name is matched by exact case, so "Etag" is not found.
    String tag("stale");
    HttpGetETag(tag, response);
    EXPECT_EQ(Text(tag), c.mTag) << c.mName << ": " << c.mValue;
  }
}

// Each test gets its own HTTPS server, a client that trusts the authority made for it, and the
// location "<HttpTest>/" over the scratch folder's files/. Tests check a transfer from both ends:
// the response and stored files on the client's side, the recorded requests on the server's.
class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    // The certificates come first: the server needs the leaf and its key to be built, and the
    // client is later told to trust the same set. Routes are added before Start, so no request can
    // meet a server without them.
    mCertificates = std::make_unique<loopback::Certificates>(mFolder.Path());
    mServer = std::make_unique<loopback::Server>(mCertificates->mLeafFile, mCertificates->mLeafKeyFile);
    AddRoutes(*mServer);
    ASSERT_TRUE(mServer->Start());
    onlinetest::StartClientTrusting(*mCertificates);
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<HttpTest>/"), String(mFolder.MakeFolder("files").c_str()), false);
    ASSERT_TRUE(mLocation);
  }
  void TearDown() override {
    // The client is shut down while the server still exists, then its configuration goes back to
    // the default, so that neither the test's authority nor an allowance for plain HTTP reaches
    // the next test. The location is released before the locations and directories are torn down.
    // After the shutdown test this is a second HttpShutdown.
    HttpShutdown();
    HttpSetConfiguration(HttpConfiguration());
    mServer.reset();
    mLocation = nullptr;
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }

  void AddRoutes(loopback::Server& server) {
    server.Get("/t/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("ETag", "\"e1\"");
      res.set_content("hello", "application/json");
    });
    server.Post("/t/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    server.Get("/t/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.Get("/t/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("x", "text/plain");
    });
    server.Get("/t/redirect-away", [this](const httplib::Request&, httplib::Response& res) {
      // The same server under another host name: "localhost" instead of 127.0.0.1. To the client
      // that is another origin, yet the request still lands in this server's list, where a test
      // can read which headers came along.
      res.set_redirect(mServer->Url("/t/text", "localhost"));
    });
    server.Get("/t/redirect-here", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(mServer->Url("/t/text"));
    });
    server.Get("/t/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/t/loop"); });
    server.Get("/t/slow", [](const httplib::Request&, httplib::Response& res) {
      // Longer than the 2 seconds the shutdown test allows, so a shutdown that waited for this
      // answer would be noticed.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      res.set_content("late", "text/plain");
    });
    server.Get("/content/file", [this](const httplib::Request& req, httplib::Response& res) {
      // httplib answers a Range request with 206 and the part asked for.
      (void)req;
      res.set_content(mContent, "application/octet-stream");
    });
    server.Get("/content/dropped", [this](const httplib::Request& req, httplib::Response& res) {
      // The first answer announces the whole content and ends after 30000
      // bytes; later ones are whole (or the range asked for).
      if (mDrops++ > 0 || req.has_header("Range")) {
        res.set_content(mContent, "application/octet-stream");
        return;
      }
      // The provider is called with offset 0 and writes 30000 bytes, then with offset 30000 and
      // returns false, which ends the connection. As the header announced 100003 bytes, the client
      // sees a transfer cut short, not a short but complete answer.
      res.set_content_provider(mContent.size(), "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= 30000) return false;
                                 sink.write(mContent.data(), 30000);
                                 return true;
                               });
    });
    // A redirect of the status in the path to the same path on another
    // origin ("away") or this one ("here").
    server.Post(R"(/t/post-(away|here)/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      // The first group of the path picks the host, the second the status: /t/post-away/307
      // answers 307 with a Location on localhost. One route thus serves the whole table of
      // redirect cases.
      res.set_redirect(mServer->Url("/t/landing", req.matches[1] == "away" ? "localhost" : "127.0.0.1"),
                       std::stoi(req.matches[2]));
    });
    server.Post("/t/landing", [](const httplib::Request& req, httplib::Response& res) {
      // The prefix shows which method arrived after a redirect, "posted:" here and "got:" in the
      // GET route below, and the echoed body shows whether the form data came with it.
      res.set_content("posted:" + req.body, "text/plain");
    });
    server.Get("/t/landing", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("got:" + req.body, "text/plain");
    });
    // Answers whose bodies are not the content: a redirect with a body of its
    // own and an error page of the content's size.
    server.Get("/t/redirect-with-body", [this](const httplib::Request&, httplib::Response& res) {
      // Built by hand rather than with set_redirect, as the answer needs a header and a body of
      // its own. The body is as long as the real content, so a check of the size alone would take
      // it for the file.
      res.status = 302;
      res.set_header("Location", mServer->Url("/content/file"));
      res.set_header("X-Hop", "first");
      res.set_content(std::string(mContent.size(), 'R'), "text/html");
    });
    server.Get("/t/error-page", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content(std::string(mContent.size(), 'E'), "text/html");
    });
    server.Put("/blob/up", [this](const httplib::Request& req, httplib::Response& res) {
      mUploaded = req.body;
      res.set_content("{}", "application/json");
    });
  }

  std::string Url(const char* path) { return mServer->Url(path); }
  // Writes a resource through the location, so that it knows of it.
  void Store(const char* name, const std::string& bytes) {
    Ptr<DataStream> stream = mLocation->CreateResource(String(name), eResourceAccess_Write);
    // A failed ASSERT leaves only this helper, not the test that called it. The test runs on and
    // then fails at its own expectations.
    ASSERT_TRUE(stream) << name;
    EXPECT_TRUE(DataStreamCursor(stream).WriteExact(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  // Declared first and so destroyed last: the certificates and the location's files live in this
  // folder, and the members below may use it until they are gone.
  loctest::ScratchFolder mFolder;
  std::unique_ptr<loopback::Certificates> mCertificates;
  std::unique_ptr<loopback::Server> mServer;
  Ptr<ResourceConcreteLocation> mLocation;
  // 100003 bytes, more than three times what a dropped answer delivers. The different tail makes a
  // lost or misplaced end show in the digest and in the comparison of the file.
  std::string mContent = std::string(100000, 'q') + "end";
  std::string mUploaded;
  int mDrops = 0;
};

TEST_F(HttpClientTest, FetchStringAnswersAndErrors) {
  // A text request fails on an empty answer even with status 200, and an error status carries the
  // answer's body after a semicolon, as in "Http Status: 404; x". 47 is libcurl's code for too
  // many redirects.
  const struct {
    const char* mPath;
    bool mOk;
    const char* mResult;
    const char* mError;
    int32_t mCode;
  } cases[] = {
      {"/t/text", true, "hello", "", 200},
      {"/t/missing", false, "", "Http Status: 404; x", 404},
      {"/t/empty", false, "", "FetchString Empty Result", 200},
      {"/t/redirect-here", true, "hello", "", 200},
      {"/t/loop", false, "", "FetchString Curl Error Code: 47", 302},
  };
  for (const auto& c : cases) {
    HttpHeaders headers;
    HttpResponse response;
    EXPECT_EQ(HttpFetchString(String(Url(c.mPath).c_str()), eHttpMethod_Get, String(), 10, headers, response), c.mOk)
        << c.mPath;
    EXPECT_EQ(Text(response.mResult), c.mResult) << c.mPath;
    EXPECT_EQ(Text(response.mError), c.mError) << c.mPath;
    // The redirect loop is the one row that fails with 302, so its response code is not compared;
    // the other four rows are.
    if (c.mOk || c.mCode != 302) {
      EXPECT_EQ(response.mResponseCode, c.mCode) << c.mPath;
    }
  }
}

TEST_F(HttpClientTest, ASuccessfulRequestLeavesItsHandleForTheNext) {
  Http_Curl* client = HttpGetClient();
  ASSERT_NE(client, nullptr);
  HttpHeaders headers;
  HttpResponse response;
  ASSERT_TRUE(HttpFetchString(String(Url("/t/text").c_str()), eHttpMethod_Get, String(), 10, headers, response));
  // The finished request has put its handle back. The second request takes that one and returns
  // it, so the pool stays at 1 instead of growing to 2. The 404 then takes it as well and does not
  // give it back, which leaves 0, and the request after that needs a new handle.
  EXPECT_EQ(client->GetPoolSize(), 1);
  ASSERT_TRUE(HttpFetchString(String(Url("/t/text").c_str()), eHttpMethod_Get, String(), 10, headers, response));
  EXPECT_EQ(client->GetPoolSize(), 1) << "reused";
  EXPECT_FALSE(HttpFetchString(String(Url("/t/missing").c_str()), eHttpMethod_Get, String(), 10, headers, response));
  EXPECT_EQ(client->GetPoolSize(), 0) << "a failed request's handle is destroyed";
  String tag;
  HttpResponse tagged;
  ASSERT_TRUE(HttpFetchString(String(Url("/t/text").c_str()), eHttpMethod_Get, String(), 10, headers, tagged));
  HttpGetETag(tag, tagged);
  EXPECT_EQ(Text(tag), "e1");
  // Counted before it is read, because operator[] would insert an empty entry for a missing
  // header. The value must be exactly "5", the length of "hello", without the carriage return that
  // ends the header line.
  EXPECT_EQ(tagged.mHeaders.count(String("Content-Length")), 1u);
  EXPECT_EQ(Text(tagged.mHeaders[String("Content-Length")]), "5") << "no line end kept";
}

TEST_F(HttpClientTest, FrontEndsSettleContentTypeAndAccept) {
  HttpHeaders headers;
  // The text request keeps a Content-Type its caller set, while Accept is settled by the front
  // end: the file request replaces the caller's "text/html". The file request is given no
  // Content-Type and fills in its own.
  headers[String("Content-Type")] = String("text/plain");
  HttpResponse response;
  ASSERT_TRUE(HttpFetchString(String(Url("/t/echo").c_str()), eHttpMethod_Post, String("{\"a\":1}"), 10, headers, response));
  EXPECT_EQ(Text(response.mResult), "{\"a\":1}");
  HttpHeaders fileHeaders;
  fileHeaders[String("Accept")] = String("text/html");
  HttpResponse fileResponse;
  ASSERT_TRUE(HttpFetchFile(String(Url("/content/file").c_str()), mLocation, String("a.bin"), 0, fileHeaders, fileResponse));
  const std::vector<loopback::Request> requests = mServer->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(requests[1].Header("Accept"), "application/octet-stream");
  EXPECT_EQ(Text(fileHeaders[String("Accept")]), "application/octet-stream") << "the caller sees the headers sent";
}

TEST_F(HttpClientTest, ServiceHeadersStayWithTheirHost) {
  for (const char* path : {"/t/redirect-here", "/t/redirect-away"}) {
    HttpHeaders headers;
    headers[String("X-KVX-token")] = String("secret");
    HttpResponse response;
    ASSERT_TRUE(HttpFetchString(String(Url(path).c_str()), eHttpMethod_Get, String(), 10, headers, response)) << path;
  }
  const std::vector<loopback::Request> requests = mServer->Requests();
  // Two requests per path, in order: 0 and 1 belong to redirect-here, 2 and 3 to redirect-away.
  // The Host check on the last one proves that the redirect really went to the other name, so the
  // missing token is not just the result of a request that stayed at home.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].Header("X-KVX-token"), "secret") << "same host";
  EXPECT_EQ(requests[2].Header("X-KVX-token"), "secret") << "the first request";
  EXPECT_EQ(requests[3].Header("X-KVX-token"), "<none>") << "another host gets no token";
  EXPECT_EQ(requests[3].Header("Host").rfind("localhost", 0), 0u);
}

// A request with a body (a login's user name and password) goes on to
// another origin only by a 303, which asks again with a GET and no body; no
// redirect takes the service headers there. The same origin gets all again.
TEST_F(HttpClientTest, ARedirectToAnotherOriginCarriesNoBodyAndNoServiceHeaders) {
  // On the way to another origin 301, 302, 307 and 308 end the request with the redirect's own
  // status as the response code. 303 is followed and lands as a GET, hence "got:" with nothing
  // after it. At the same origin 307 and 308 repeat the POST with its body.
  const struct {
    const char* mPath;
    bool mOk;
    const char* mResult;
    int32_t mCode;
  } cases[] = {
      {"/t/post-away/301", false, "", 301},           {"/t/post-away/302", false, "", 302},
      {"/t/post-away/307", false, "", 307},           {"/t/post-away/308", false, "", 308},
      {"/t/post-away/303", true, "got:", 200},        {"/t/post-here/307", true, "posted:user=u&password=p", 200},
      {"/t/post-here/308", true, "posted:user=u&password=p", 200},
  };
  for (const auto& c : cases) {
    const size_t before = mServer->RequestCount();
    HttpHeaders headers;
    headers[String("X-KVX-token")] = String("secret");
    HttpResponse response;
    EXPECT_EQ(HttpFetchString(String(Url(c.mPath).c_str()), eHttpMethod_Post, String("user=u&password=p"), 10, headers,
                              response),
              c.mOk)
        << c.mPath;
    EXPECT_EQ(Text(response.mResult), c.mResult) << c.mPath;
    EXPECT_EQ(response.mResponseCode, c.mCode) << c.mPath;
    const std::vector<loopback::Request> requests = mServer->Requests();
    for (size_t i = before + 1; i < requests.size(); ++i) {
      if (requests[i].Header("Host").rfind("localhost", 0) != 0) continue;
      EXPECT_EQ(requests[i].mBody, "") << c.mPath << ": no body to another origin";
      EXPECT_EQ(requests[i].Header("X-KVX-token"), "<none>") << c.mPath;
    }
    // A refused redirect leaves one request, so the client stopped before it contacted the other
    // origin. A followed one makes two.
    EXPECT_EQ(requests.size() - before, c.mOk ? 2u : 1u) << c.mPath;
  }
}

// Each answer of a request starts its headers afresh, and a download with a
// known size stores only the body of a successful answer: never a
// redirect's body or an error page (though of the right size), neither
// under its name nor into the part kept for resuming.
TEST_F(HttpClientTest, OnlyTheFinalAnswerCountsAndOnlyASuccessfulBodyIsStored) {
  HttpHeaders headers;
  HttpResponse text;
  ASSERT_TRUE(HttpFetchString(String(Url("/t/redirect-with-body").c_str()), eHttpMethod_Get, String(), 10, headers, text));
  EXPECT_EQ(Text(text.mResult), mContent);
  EXPECT_EQ(text.mHeaders.count(String("X-Hop")), 0u) << "a redirect's headers are not the answer's";
  EXPECT_EQ(text.mHeaders.count(String("Location")), 0u);

  // Passing the true size is what gives this test its point: the redirect's body of 100003 'R' and
  // the error page of 100003 'E' both match it, so the status has to decide what is stored.
  const int64_t size = static_cast<int64_t>(mContent.size());
  HttpResponse followed;
  ASSERT_TRUE(HttpFetchFile(String(Url("/t/redirect-with-body").c_str()), mLocation, String("r.bin"), size, headers,
                            followed))
      << followed.mError.c_str();
  EXPECT_EQ(Text(followed.mResult), Md5Of(mContent));
  EXPECT_EQ(mFolder.Read("files/r.bin"), mContent);
  EXPECT_EQ(followed.mHeaders.count(String("X-Hop")), 0u);

  HttpResponse refused;
  EXPECT_FALSE(HttpFetchFile(String(Url("/t/error-page").c_str()), mLocation, String("e.bin"), size, headers, refused));
  // For a file the error holds the status alone. A text request would add the answer's body after
  // it.
  EXPECT_EQ(Text(refused.mError), "Http Status: 503");
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "files/e.bin"));
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "files/e.bin.part"));

  // A part kept for resuming is left as it was by an error answer, and the
  // next download continues it.
  Store("k.bin.part", mContent.substr(0, 20000));
  HttpResponse busy;
  EXPECT_FALSE(HttpFetchFile(String(Url("/t/error-page").c_str()), mLocation, String("k.bin"), size, headers, busy));
  EXPECT_EQ(mFolder.Read("files/k.bin.part"), mContent.substr(0, 20000));
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "files/k.bin"));
  HttpResponse resumed;
  ASSERT_TRUE(HttpFetchFile(String(Url("/content/file").c_str()), mLocation, String("k.bin"), size, headers, resumed))
      << resumed.mError.c_str();
  EXPECT_EQ(mServer->Requests().back().Header("Range"), "bytes=20000-");
  EXPECT_EQ(mFolder.Read("files/k.bin"), mContent);
}

TEST_F(HttpClientTest, UntrustedCertificatesAndPlainHttpAreRefused) {
  // Its certificate is self-signed and not from the authority the client trusts, so verification
  // fails with libcurl's code 60. Code 1 means a scheme that is not allowed, which covers both
  // plain http and file addresses.
  loopback::Server untrusted(mCertificates->mSelfFile, mCertificates->mSelfKeyFile);
  untrusted.Get("/t/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("no", "text/plain"); });
  ASSERT_TRUE(untrusted.Start());
  loopback::Server plain;
  plain.Get("/t/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
  ASSERT_TRUE(plain.Start());
  const struct {
    std::string mUrl;
    const char* mError;
  } cases[] = {
      {untrusted.Url("/t/text"), "FetchString Curl Error Code: 60"},
      {plain.Url("/t/text"), "FetchString Curl Error Code: 1"},
      {"file:///etc/hostname", "FetchString Curl Error Code: 1"},
  };
  for (const auto& c : cases) {
    HttpHeaders headers;
    HttpResponse response;
    EXPECT_FALSE(HttpFetchString(String(c.mUrl.c_str()), eHttpMethod_Get, String(), 10, headers, response)) << c.mUrl;
    EXPECT_EQ(Text(response.mError), c.mError) << c.mUrl;
  }
  // Neither server saw a request: the refusal comes before the request, and any headers in it,
  // would be sent.
  EXPECT_EQ(untrusted.RequestCount(), 0u);
  EXPECT_EQ(plain.RequestCount(), 0u);
  // Takes effect on the running client: the address refused a moment ago now works without a
  // restart. TearDown restores the default configuration.
  onlinetest::AllowPlainHttp();
  HttpHeaders headers;
  HttpResponse response;
  EXPECT_TRUE(HttpFetchString(String(plain.Url("/t/text").c_str()), eHttpMethod_Get, String(), 10, headers, response));
  EXPECT_EQ(Text(response.mResult), "plain") << "http where the configuration allows it";
}

TEST_F(HttpClientTest, FetchFileDownloadsResumesAndSkipsWhatIsComplete) {
  const String url(Url("/content/file").c_str());
  const int64_t size = static_cast<int64_t>(mContent.size());
  HttpHeaders headers;
  HttpResponse response;
  // On success mResult of a file transfer holds the MD5 of the content, not the content itself.
  // The known size lets the next two calls tell a complete file from a partial one.
  ASSERT_TRUE(HttpFetchFile(url, mLocation, String("f.bin"), size, headers, response)) << response.mError.c_str();
  EXPECT_EQ(Text(response.mResult), Md5Of(mContent));
  EXPECT_EQ(mFolder.Read("files/f.bin"), mContent);

  // Complete: no request, the digest of what is stored.
  const size_t before = mServer->RequestCount();
  HttpResponse again;
  ASSERT_TRUE(HttpFetchFile(url, mLocation, String("f.bin"), size, headers, again));
  EXPECT_EQ(Text(again.mResult), Md5Of(mContent));
  EXPECT_EQ(mServer->RequestCount(), before);

  // Partial: resumed with a range after the stored bytes.
  Store("f.bin", mContent.substr(0, 4000));
  HttpResponse resumed;
  // Here the partial content lies under the final name rather than in a ".part" file. Its 4000
  // bytes are fewer than the expected 100003, so they are kept and the rest is asked for. The
  // digest covers the whole file, the old bytes included.
  ASSERT_TRUE(HttpFetchFile(url, mLocation, String("f.bin"), size, headers, resumed)) << resumed.mError.c_str();
  EXPECT_EQ(mServer->Requests().back().Header("Range"), "bytes=4000-");
  EXPECT_EQ(Text(resumed.mResult), Md5Of(mContent));
  EXPECT_EQ(mFolder.Read("files/f.bin"), mContent);

  // An error answer never reaches the file.
  HttpResponse failed;
  // Size 0 means the size is not known, so the stored file cannot be taken for complete and a
  // request is sent. Its 404 must leave both the file and the folder as they were.
  EXPECT_FALSE(HttpFetchFile(String(Url("/t/missing").c_str()), mLocation, String("f.bin"), 0, headers, failed));
  EXPECT_EQ(Text(failed.mError), "Http Status: 404");
  EXPECT_EQ(mFolder.Read("files/f.bin"), mContent);
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "files/f.bin.part"));

  HttpResponse unnamed;
  EXPECT_FALSE(HttpFetchFile(url, mLocation, String(), size, headers, unnamed));
  EXPECT_EQ(Text(unnamed.mError), "ErrorFile");
}

// A download reaches its name only whole: a dropped one keeps its bytes
// aside for the next attempt, which resumes after them; an answer longer
// than expected, or a resume the server cannot serve, leaves nothing behind
// and the stored content as it was.
TEST_F(HttpClientTest, ADownloadReachesItsNameOnlyWhole) {
  const String url(Url("/content/dropped").c_str());
  const int64_t size = static_cast<int64_t>(mContent.size());
  const std::string target = mFolder.Path() + "files/d.bin";
  HttpHeaders headers;
  HttpResponse dropped;
  // First request for this path: 30000 of 100003 bytes arrive and the connection ends, which is
  // libcurl's code 18. The bytes go to d.bin.part, so nobody can find a half file under d.bin.
  EXPECT_FALSE(HttpFetchFile(url, mLocation, String("d.bin"), size, headers, dropped));
  EXPECT_EQ(Text(dropped.mError), "Curl Error Code: 18");
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(mFolder.Read("files/d.bin.part"), mContent.substr(0, 30000));

  HttpResponse resumed;
  // Continues from the part: the range starts at 30000 and brings the remaining 70003 bytes. Once
  // whole, the content takes its name and the part is gone.
  ASSERT_TRUE(HttpFetchFile(url, mLocation, String("d.bin"), size, headers, resumed)) << resumed.mError.c_str();
  EXPECT_EQ(mServer->Requests().back().Header("Range"), "bytes=30000-");
  EXPECT_EQ(Text(resumed.mResult), Md5Of(mContent));
  EXPECT_EQ(mFolder.Read("files/d.bin"), mContent);
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));

  // d.bin now holds all 100003 bytes. With 99993 expected, the answer runs over the size and the
  // write is refused, code 23. With 100013 expected, the stored file looks 10 bytes short, so a
  // resume asks for bytes from 100003 on, where the server has none, and gets 416.
  const struct {
    int64_t mExpected;
    const char* mError;
  } cases[] = {{size - 10, "Curl Error Code: 23"}, {size + 10, "Http Status: 416"}};
  for (const auto& c : cases) {
    HttpResponse response;
    EXPECT_FALSE(HttpFetchFile(String(Url("/content/file").c_str()), mLocation, String("d.bin"), c.mExpected, headers,
                               response))
        << c.mExpected;
    EXPECT_EQ(Text(response.mError), c.mError) << c.mExpected;
    EXPECT_EQ(mFolder.Read("files/d.bin"), mContent) << "the stored content stays";
    EXPECT_FALSE(std::filesystem::exists(target + ".part")) << c.mExpected;
  }
  HttpResponse shorter;
  // The same wrong size as in the second case above, but with nothing stored: there is no range to
  // ask for, and the full answer ends 10 bytes early. The code is 18 as for a dropped transfer,
  // yet here no part is kept.
  EXPECT_FALSE(HttpFetchFile(String(Url("/content/file").c_str()), mLocation, String("e.bin"), size + 10, headers,
                             shorter));
  EXPECT_EQ(Text(shorter.mError), "Curl Error Code: 18") << "a whole answer shorter than expected";
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "files/e.bin"));
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() + "files/e.bin.part"));
}

// Plain HTTP, where the configuration allows it, fetches, pushes and resumes
// as HTTPS does.
TEST_F(HttpClientTest, PlainHttpFetchesPushesAndResumesWhereAllowed) {
  loopback::Server plain;
  // The handlers share this fixture's content, drop counter and upload buffer with the HTTPS
  // server, and their redirects still lead to that one. The counter is at 0 here because this test
  // has not asked either server for the dropped file yet.
  AddRoutes(plain);
  ASSERT_TRUE(plain.Start());
  onlinetest::AllowPlainHttp();
  HttpHeaders headers;
  HttpResponse text;
  ASSERT_TRUE(HttpFetchString(String(plain.Url("/t/text").c_str()), eHttpMethod_Get, String(), 10, headers, text));
  EXPECT_EQ(Text(text.mResult), "hello");

  Store("up.bin", "plain bytes");
  HttpResponse pushed;
  ASSERT_TRUE(HttpPushFile(String(plain.Url("/blob/up").c_str()), mLocation, String("up.bin"), 11, headers, pushed));
  EXPECT_EQ(mUploaded, "plain bytes");
  EXPECT_EQ(Text(pushed.mResult), Md5Of("plain bytes"));

  const String url(plain.Url("/content/dropped").c_str());
  const int64_t size = static_cast<int64_t>(mContent.size());
  HttpResponse dropped;
  EXPECT_FALSE(HttpFetchFile(url, mLocation, String("p.bin"), size, headers, dropped));
  EXPECT_EQ(Text(dropped.mError), "Curl Error Code: 18");
  HttpResponse resumed;
  ASSERT_TRUE(HttpFetchFile(url, mLocation, String("p.bin"), size, headers, resumed)) << resumed.mError.c_str();
  EXPECT_EQ(plain.Requests().back().Header("Range"), "bytes=30000-");
  EXPECT_EQ(Text(resumed.mResult), Md5Of(mContent));
  EXPECT_EQ(mFolder.Read("files/p.bin"), mContent);
}

// Answers no well-behaved server sends end in their errors within their
// time-outs: a text request within its own, a file transfer when it has moved
// under 5 bytes a second for 10 seconds. Nothing reaches the file's name.
TEST_F(HttpClientTest, HostileAndStalledAnswersEndInTheirErrorsWithinTheirTimeOuts) {
  using Connection = loopback::RawAnswerServer::Connection;
  using std::chrono::milliseconds;
  // 5 times 2^30 bytes, a length that does not fit in 32 bits.
  const std::string fiveGigabytes = "HTTP/1.1 200 OK\r\nContent-Length: 5368709120\r\n\r\n";
  const std::string hundred = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
  const auto trickle = [hundred](const Connection& c) {  // 1 byte every 300 ms: about 3 a second
    if (!c.Send(hundred)) return;
    // Up to 60 bytes over 18 seconds: longer than the 10 seconds a slow file is given, and short
    // of the 100 bytes announced, so the client has to give up by itself. The loop ends early when
    // a send or a wait returns false.
    for (int i = 0; i < 60 && c.Send("t") && c.Wait(milliseconds(300)); ++i) {
    }
  };
  // With hold set, the connection stays open after the body, so the client must end the request
  // from the length or the size alone. Without it the answer is cut off at once.
  const auto fiveGigabyteAnswer = [fiveGigabytes](const std::string& body, bool hold) {
    return [fiveGigabytes, body, hold](const Connection& c) {
      if (c.Send(fiveGigabytes + body) && hold) c.Wait(milliseconds(20000));
    };
  };
  const auto stall = [hundred](const Connection& c) {
    if (c.Send(hundred + "abc")) c.Wait(milliseconds(20000));
  };
  const auto endlessHeader = [](const Connection& c) {
    if (!c.Send("HTTP/1.1 200 OK\r\nX-Long: ")) return;
    // 64 blocks of 4096 bytes make 256 KB of one header line with no line end. The loop stops when
    // a send fails, as it does once the client has hung up.
    for (int i = 0; i < 64 && c.Send(std::string(4096, 'h')); ++i) {
    }
    c.Wait(milliseconds(20000));
  };
  const struct Case {
    const char* mName;
    loopback::RawAnswerServer::Answer mAnswer;
    bool mFile;
    int64_t mExpected;  // a file's expected size; a text request's time-out
    const char* mError;
    double mSeconds;    // it ends by then (a few seconds' grace for loaded machines)
  } cases[] = {
      {"text announced as 5 GB", fiveGigabyteAnswer("abc", true), false, 30, "FetchString Curl Error Code: 63", 5},
      {"text dropped mid-way", [&](const Connection& c) { c.Send(hundred + "only ten.."); }, false, 30,
       "FetchString Curl Error Code: 18", 5},
      {"slow text", trickle, false, 2, "FetchString Curl Error Code: 28", 6},
      {"stalled text", stall, false, 2, "FetchString Curl Error Code: 28", 6},
      // libcurl refuses a header line past its limit as out of memory (27).
      {"text header line without end", endlessHeader, false, 30, "FetchString Curl Error Code: 27", 5},
      {"text header line cut off", [](const Connection& c) { c.Send("HTTP/1.1 200 OK\r\nX-Cut: abc"); }, false, 30,
       "FetchString Empty Result", 5},
      {"file announced as 5 GB", fiveGigabyteAnswer(std::string(200, 'f'), true), true, 100, "Curl Error Code: 23", 5},
      {"file of unknown size dropped", fiveGigabyteAnswer(std::string(200, 'f'), false), true, 0, "Curl Error Code: 18", 5},
      {"slow file", trickle, true, 100, "Curl Error Code: 28", 14},
      {"stalled file", stall, true, 100, "Curl Error Code: 28", 14},
      {"file header line without end", endlessHeader, true, 100, "Curl Error Code: 27", 5},
      {"file header line cut off", [](const Connection& c) { c.Send("HTTP/1.1 200 OK\r\nX-Cut: abc"); }, true, 100,
       "Http Status: 200", 5},
  };
  // The raw servers speak plain HTTP. It is set here, before any thread starts, as the requests of
  // all cases share the one client configuration.
  onlinetest::AllowPlainHttp();
  // Every case at once, each with a server of its own: the slowest sets the
  // test's length.
  struct Outcome {
    // Starts as true, so a case whose thread never stored a result fails the check below instead
    // of passing as an expected error.
    bool mOk = true;
    std::string mError;
    double mSeconds = 0;
  };
  std::vector<std::unique_ptr<loopback::RawAnswerServer>> servers;
  // Sized in full before the threads start. Each thread writes its own element and the vector
  // never grows, so no lock is needed; the join makes the results visible to the test.
  std::vector<Outcome> outcomes(std::size(cases));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(cases); ++i) {
    servers.push_back(std::make_unique<loopback::RawAnswerServer>(cases[i].mAnswer));
    ASSERT_TRUE(servers.back()->Start()) << cases[i].mName;
  }
  // A second loop, after all servers have started: growing the vector while threads read from it
  // would be a race, and a failed ASSERT above would return with running threads still unjoined,
  // which ends the whole program.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The index is captured by value, since the loop variable moves on while the thread runs. It
    // also names the file, so no two cases write to the same one.
    threads.emplace_back([&, i] {
      const Case& c = cases[i];
      const String url(servers[i]->Url("/x").c_str());
      const String name(("f" + std::to_string(i) + ".bin").c_str());
      HttpHeaders headers;
      HttpResponse response;
      const auto start = std::chrono::steady_clock::now();
      outcomes[i].mOk = c.mFile ? HttpFetchFile(url, mLocation, name, c.mExpected, headers, response)
                                : HttpFetchString(url, eHttpMethod_Get, String(), static_cast<int32_t>(c.mExpected),
                                                  headers, response);
      outcomes[i].mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      outcomes[i].mError = Text(response.mError);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_FALSE(outcomes[i].mOk) << c.mName;
    EXPECT_EQ(outcomes[i].mError, c.mError) << c.mName;
    EXPECT_LT(outcomes[i].mSeconds, c.mSeconds) << c.mName;
    if (c.mFile) {
      EXPECT_FALSE(mFolder.Exists(("files/f" + std::to_string(i) + ".bin").c_str())) << c.mName;
    }
  }
  // Of the files only the parts a later attempt resumes are left; a part of
  // another content or of no known size goes.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path() + "files"))
    left.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before the comparison.
  std::sort(left.begin(), left.end());
  // The numbers are positions in the table: 8 is the slow file and 9 the stalled one, both of
  // known size and with some bytes received. A row added before them shifts the names. 6 ran past
  // its 100 bytes, 7 had no known size, and 10 and 11 brought no body.
  EXPECT_EQ(left, (std::vector<std::string>{"f8.bin.part", "f9.bin.part"}));
}

TEST_F(HttpClientTest, PushFileSendsTheResourceWithItsDigest) {
  Store("up.bin", "uploaded bytes");
  HttpHeaders headers;
  HttpResponse response;
  // 14 is the length of the stored bytes. The result is the MD5 of what was sent, not the server's
  // "{}" answer.
  ASSERT_TRUE(HttpPushFile(String(Url("/blob/up").c_str()), mLocation, String("up.bin"), 14, headers, response))
      << response.mError.c_str();
  EXPECT_EQ(mUploaded, "uploaded bytes");
  EXPECT_EQ(Text(response.mResult), Md5Of("uploaded bytes"));
  const loopback::Request sent = mServer->Requests().back();
  EXPECT_EQ(sent.mMethod, "PUT");
  EXPECT_EQ(sent.Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(sent.Header("Accept"), "application/json");
  // A resource that does not exist and an empty name give the same error, so a caller cannot tell
  // the two apart from it.
  for (const char* name : {"absent.bin", ""}) {
    HttpResponse refused;
    EXPECT_FALSE(HttpPushFile(String(Url("/blob/up").c_str()), mLocation, String(name), 14, headers, refused)) << name;
    EXPECT_EQ(Text(refused.mError), "ErrorFile") << name;
  }
}

TEST_F(HttpClientTest, ShutdownEndsTransfersInFlightAndRefusesNewOnes) {
  std::atomic<bool> done{false};
  std::string error;
  std::thread worker([&] {
    HttpRequestBegin();
    HttpHeaders headers;
    HttpResponse response;
    HttpFetchString(String(Url("/t/slow").c_str()), eHttpMethod_Get, String(), 0, headers, response);
    error = Text(response.mError);
    HttpRequestEnd();
    done = true;
  });
  while (mServer->RequestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above has waited until the server saw the request, so the shutdown meets a transfer
  // that is really under way. Without that wait it could come before the worker's request, which
  // would then be refused without an error text.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(HttpShutdown());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0) << "the transfer was aborted, not waited for";
  // The error is an ordinary string written by the worker, so it may be read only after the join.
  // 42 is libcurl's code for a transfer aborted by a callback.
  worker.join();
  EXPECT_EQ(error, "FetchString Curl Error Code: 42");
  HttpHeaders headers;
  HttpResponse response;
  // The preset text shows that a request after the shutdown is turned away before anything is
  // written to its response. A caller gets false and no reason.
  response.mError = String("untouched");
  EXPECT_FALSE(HttpFetchString(String(Url("/t/text").c_str()), eHttpMethod_Get, String(), 10, headers, response));
  EXPECT_EQ(Text(response.mError), "untouched");
}

}  // namespace HttpClientTest
