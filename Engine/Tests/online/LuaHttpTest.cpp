// The HTTP script functions against the loopback server: waiting and
// answering requests from Lua, JSON conversion and the downloaded documents.
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestSupport.h"
#include "online/NetworkResourceMgr.h"

namespace LuaHttpTest {

// Adds the document manager to the online fixture and a way to run code that waits, which needs a
// script thread while the test pumps frames.
class LuaHttpTest : public onlinetest::OnlineFixture {
 protected:
  void SetUp() override {
    onlinetest::OnlineFixture::SetUp();
    NetworkResourceMgr::Create();
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp. Settle comes while the manager and the base
    // fixture still exist, so whatever finishes during it can still reach them.
    Settle();
    NetworkResourceMgr::Destroy();
    onlinetest::OnlineFixture::TearDown();
  }
  // Runs a script thread that stores its answer in the global "out" and
  // pumps the frames until it has.
  std::string RunThread(const std::string& body) {
    // Clearing out first keeps an answer from an earlier call from ending the pump at once. For
    // the same reason body must store something other than nil, which is why the tests turn
    // failures into text.
    Do("out = nil");
    Do(("ThreadStart(function() " + body + " end)").c_str());
    EXPECT_TRUE(Pump([&] { return Eval("out ~= nil") == "true"; })) << body;
    return Eval("out");
  }
};

TEST_F(LuaHttpTest, WaitingRequestsAnswerTheBodyOrNilCodeAndError) {
  // The server's address becomes a Lua global because its port is known only at run time, while
  // the calls in the table are fixed strings.
  Do(("base = '" + Url("") + "'").c_str());
  const struct {
    const char* mCall;
    const char* mAnswer;
  } cases[] = {
      {"HttpGetAndWait(base .. '/t/text')", "hello"},
      {"HttpPostAndWait(base .. '/t/echo', 'posted')", "posted"},
      {"HttpSignedPostAndWait(base .. '/t/echo', 'signed', 5)", "signed"},
      {"HttpGetAndWait(base .. '/t/missing')", "nil|404|Http Status: 404; x"},
      {"HttpSignedGetAndWait(base .. '/t/missing', 5)", "nil|404|Http Status: 404; x"},
  };
  for (const auto& c : cases) {
    // A body is passed on as it is. A failure joins its three results: nil, 404 and the error text
    // become "nil|404|Http Status: 404; x".
    const std::string body = std::string("local a, b, c = ") + c.mCall +
                             " if a then out = a else out = tostring(a) .. '|' .. tostring(b) .. '|' .. tostring(c) end";
    EXPECT_EQ(RunThread(body), c.mAnswer) << c.mCall;
  }
  // This call runs outside RunThread and without an address, so it must answer nil directly
  // instead of waiting.
  EXPECT_EQ(Eval("HttpGetAndWait()"), "nil");
  EXPECT_EQ(RunThread("out = HttpGetAndWait(base .. '/t/text', 10, {['X-Script'] = 'yes'})"), "hello");
  // The server records a request before answering it, so after the answer "hello" the last entry
  // is surely this one.
  EXPECT_EQ(mServer->Requests().back().Header("X-Script"), "yes");
}

TEST_F(LuaHttpTest, AsyncRequestsCallTheirFunctionWithTheBody) {
  Do(("base = '" + Url("") + "'").c_str());
  // The brackets make an empty body visible: the failed third request shows up as "[]".
  Do("got = {} function OnBody(b) got[#got + 1] = '[' .. b .. ']' end");
  Do("HttpGetAsync(base .. '/t/text', 'OnBody', 10, {['X-A'] = '1'})");
  // Each request is awaited before the next is sent, so the order of the answers in got is fixed.
  ASSERT_TRUE(Pump([&] { return Eval("#got") == "1"; }));
  EXPECT_EQ(mServer->Requests().back().Header("X-A"), "1");
  Do("HttpPostAsync(base .. '/t/echo', 'OnBody', 10, 'b')");
  ASSERT_TRUE(Pump([&] { return Eval("#got") == "2"; }));
  Do("HttpSignedGetAsync(base .. '/t/missing', 'OnBody')");
  ASSERT_TRUE(Pump([&] { return Eval("#got") == "3"; }));
  EXPECT_EQ(Eval("table.concat(got, ',')"), "[hello],[b],[]") << "a failure answers an empty text";
  // No function is named, so there is no answer to wait for; the request must still come to an
  // end, which Settle reports.
  Do("HttpGetAsync(base .. '/t/text')");
  EXPECT_TRUE(Settle());
  // Joining with .. raises an error on nil, so the empty result shows that both functions return a
  // text.
  EXPECT_EQ(Eval("HttpGetLastError() .. GetKestroveApplicationID()"), "");
}

// Scripts reach only servers the client trusts: an untrusted certificate
// and plain HTTP are refused, plain HTTP answers where the configuration
// allows it.
TEST_F(LuaHttpTest, ScriptsReachOnlyServersTheClientTrusts) {
  loopback::Server untrusted(mCertificates->mSelfFile, mCertificates->mSelfKeyFile);
  loopback::Server plain;
  // Both servers get working routes, so a missing answer can only come from the client's refusal.
  for (loopback::Server* server : {&untrusted, &plain}) {
    server->Get("/t/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain", "text/plain"); });
    server->Post("/t/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    ASSERT_TRUE(server->Start());
  }
  Do(("untrusted = '" + untrusted.Url("") + "' plain = '" + plain.Url("") + "'").c_str());
  const std::string answer = " if a then out = a else out = tostring(a) .. '|' .. tostring(c) end";
  // libcurl's code 60 is a failed check of the peer's certificate; code 1, in the next call, is a
  // protocol that is not supported or not allowed.
  EXPECT_EQ(RunThread("local a, b, c = HttpGetAndWait(untrusted .. '/t/text', 5)" + answer),
            "nil|FetchString Curl Error Code: 60");
  EXPECT_EQ(RunThread("local a, b, c = HttpGetAndWait(plain .. '/t/text', 5)" + answer),
            "nil|FetchString Curl Error Code: 1");
  // Nothing was recorded on either server: both refusals came before a request reached a route.
  EXPECT_EQ(untrusted.RequestCount() + plain.RequestCount(), 0u);
  // Comes after the refusals because it changes the client's configuration for the calls that
  // follow.
  onlinetest::AllowPlainHttp();
  EXPECT_EQ(RunThread("local a, b, c = HttpGetAndWait(plain .. '/t/text', 5)" + answer), "plain");
  EXPECT_EQ(RunThread("local a, b, c = HttpPostAndWait(plain .. '/t/echo', 'sent', 5)" + answer), "sent");
}

TEST_F(LuaHttpTest, JsonBothWays) {
  // An empty table becomes an array, and an object key made of digits comes back as a number, so
  // "10" is found at [10]. Text that is empty, cut short or a bare number gives nil.
  const struct {
    const char* mExpression;
    const char* mAnswer;
  } cases[] = {
      {"HttpToJson({1, 2, 3})", "[1,2,3]"},
      {"HttpToJson({})", "[]"},
      {"HttpParseJson('{\"a\":[1,2]}').a[2]", "2"},
      {"HttpParseJson('{\"10\":true}')[10]", "true"},
      {"tostring(HttpParseJson(''))", "nil"},
      {"tostring(HttpParseJson('{'))", "nil"},
      {"tostring(HttpParseJson('5'))", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.mExpression), c.mAnswer) << c.mExpression;
  // The 10000 nested arrays are properly closed, so only their depth can make the parse fail.
  std::string deep(10000, '[');
  deep += std::string(10000, ']');
  Do(("deep = '" + deep + "'").c_str());
  EXPECT_EQ(Eval("tostring(HttpParseJson(deep))"), "nil") << "too deep to read";
}

TEST_F(LuaHttpTest, DownloadedDocumentsReachScripts) {
  // One document is an object, one a bare string and one is not JSON. The download as a whole
  // still succeeds, and the broken one fails only when it is saved as a property set.
  mDocuments = {{"quest", "{\"Stage\":4}"}, {"note", "\"hi\""}, {"broken", "{nope"}};
  Do("answers = {} function OnDocs(ok, err) answers[#answers + 1] = tostring(ok) .. ':' .. tostring(err) end");
  Do("DownloadDocumentsFromServer('OnDocs', {'quest', 'note', 'broken'})");
  ASSERT_TRUE(Pump([&] { return Eval("#answers") == "1"; }));
  EXPECT_EQ(Eval("answers[1]"), "true:nil");
  // The names were asked for as quest, note, broken, but the header lists them in sorted order.
  EXPECT_EQ(mServer->Requests().back().Header("X-KVX-includeOnly"), "broken,note,quest");
  // The text comes back as it was served, with its JSON quotes.
  EXPECT_EQ(Eval("DownloadDocumentRetrieve('note')"), "\"hi\"");
  EXPECT_EQ(Eval("tostring(DownloadDocumentRetrieve('note'))"), "nil") << "retrieved once";
  EXPECT_EQ(Eval("SaveDownloadedDocumentAsPropertySet('quest', 'quest_state.prop')"), "true");
  EXPECT_EQ(Eval("SaveDownloadedDocumentAsPropertySet('never', 'x.prop')"), "false");
  EXPECT_EQ(Eval("SaveDownloadedDocumentAsPropertySet('broken', 'b.prop')"), "false") << "nothing saved from bad JSON";
  // The saved set is looked up in the object cache under the KVCache scheme, which shows where the
  // save put it.
  HandleBase saved = ObjectCacheManager::Get()->FindHandleObjectInfo(ResourceAddress("quest_state.prop", eResourceAddressScheme_KVCache));
  ASSERT_NE(saved.GetHandleObjectInfo(), nullptr);
  EXPECT_TRUE(saved.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable)) << "marked changed";
  auto* set = static_cast<PropertySet*>(saved.GetHandleObjectInfo()->mpObject);
  ASSERT_NE(set, nullptr);
  // Starts at 0, so the 4 expected below can only come from the document.
  int32_t stage = 0;
  EXPECT_TRUE(set->GetKeyValue<int32_t>(Symbol("Stage"), &stage, 1));
  EXPECT_EQ(stage, 4);

  // The changed preference takes effect on the next download. This call also leaves out the list
  // of names, and its failure reaches the same function as false with an error text.
  SetPreference("Kestrove API URL", Url("/nowhere"));
  Do("DownloadDocumentsFromServer('OnDocs')");
  ASSERT_TRUE(Pump([&] { return Eval("#answers") == "2"; }));
  EXPECT_EQ(Eval("answers[2]"), "false:FetchString Empty Result");
}

}  // namespace LuaHttpTest
