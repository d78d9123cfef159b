// The network script functions that reach the services through the network
// resources and the account: a script's JSON upload against the loopback
// "bulkresource" service, with and without waiting for its answer, and the
// credential functions without a store.
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestSupport.h"
#include "containers/Periodic.h"
#include "online/NetworkResourceMgr.h"
#include "online/OnlineAccount.h"
#include "script/ScriptTestSupport.h"

namespace LuaNetworkAPITest {

using onlinetest::MemberNames;

class LuaNetworkAPITest : public onlinetest::OnlineFixture {
 protected:
  void SetUp() override {
    onlinetest::OnlineFixture::SetUp();
    NetworkResourceMgr::Create();
  }
  void TearDown() override {
    Settle();
    NetworkResourceMgr::Destroy();
    onlinetest::OnlineFixture::TearDown();
  }
  // One frame of what resumes waiting scripts: queued calls and threads,
  // then the per-frame objects (the upload answers among them).
  static void Frame() {
    ScriptManager::Update(0.01f);
    Periodic::UpdateAll();
  }
  // Runs a script thread that stores its answer in the global "out" and
  // runs frames until it has.
  std::string RunThread(const std::string& body) {
    Do("out = nil");
    Do(("ThreadStart(function() " + body + " end)").c_str());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Eval("out ~= nil") != "true" && std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Eval("out");
  }
};

// Without waiting the text is staged and goes with the next pending upload.
TEST_F(LuaNetworkAPITest, AScriptsJsonUploadIsSent) {
  ASSERT_EQ(luaL_dostring(L, "NetworkResourceUploadJSON('scriptdoc', '{\"score\":12}')"), 0);
  ASSERT_TRUE(NetworkResourceMgr::Get()->UploadPending(nullptr, nullptr));
  ASSERT_TRUE(Settle());
  ASSERT_GE(mServer->RequestCount(), 1u);
  const loopback::Request sent = mServer->Requests().back();
  EXPECT_EQ(sent.mPath, "/api/1/bulkresource/");
  EXPECT_EQ(MemberNames(sent.mBody), std::vector<std::string>{"scriptdoc"});
  EXPECT_NE(sent.mBody.find("\"scriptdoc\":{\"score\":12}"), std::string::npos) << sent.mBody;
}

// A waiting upload resumes its thread with (true, nil) once the service took
// the document, and with (false, the reason) when it refused it.
TEST_F(LuaNetworkAPITest, AWaitingJsonUploadResumesItsThreadWithTheAnswer) {
  const std::string body = "local ok, error = NetworkResourceUploadJSON('waited', '{\"n\":1}', true) "
                           "out = tostring(ok) .. ':' .. tostring(error)";
  EXPECT_EQ(RunThread(body), "true:nil");
  EXPECT_EQ(MemberNames(mServer->Requests().back().mBody), std::vector<std::string>{"waited"});
  mStatuses["waited"] = "failed";
  const std::string refused = RunThread(body);
  EXPECT_EQ(refused.substr(0, 6), "false:") << refused;
  EXPECT_GT(refused.size(), 6u) << "with the reason";
  EXPECT_EQ(lua_gettop(L), 0);
}

// A load or a new game deletes every script thread, the waiting one too:
// the answer that comes afterwards resumes nothing and leaves nothing on the
// new state's stack.
TEST_F(LuaNetworkAPITest, AnUploadAnsweredAfterItsThreadWentResumesNothing) {
  {
    std::unique_lock<std::mutex> hold(mAnswerLock);  // the service answers once released
    Do("ThreadStart(function() NetworkResourceUploadJSON('late', '{}', true) resumed = true end)");
    Frame();
    ScriptManager::Shutdown();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
    L = ScriptManager::GetLuaState();
  }
  ASSERT_TRUE(Settle());  // the answer is posted before its request stops counting
  Frame();
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(Eval("resumed"), "nil");
  EXPECT_EQ(MemberNames(mServer->Requests().back().mBody), std::vector<std::string>{"late"});
}

// A late answer wakes only a thread that still sleeps until woken, and is
// never left on the main stack: a thread a script also put to sleep
// (ThreadSleep) takes the answer's wake and still sleeps until its own, and
// a thread woken early that now sleeps for a time sleeps on.
TEST_F(LuaNetworkAPITest, ALateUploadAnswerWakesOnlyAThreadStillWaitingForIt) {
  {
    std::unique_lock<std::mutex> hold(mAnswerLock);  // the service answers once released
    Do("slept = ThreadStart(function() answers = select('#', NetworkResourceUploadJSON('slept', '{}', true)) end)\n"
       "ThreadSleep(slept)\n"
       "early = ThreadStart(function() NetworkResourceUploadJSON('early', '{}', true) woke = true "
       "Sleep(100) out = 'too soon' end)\n"
       "ThreadWake(early)");
    EXPECT_EQ(Eval("woke"), "true");
  }
  ASSERT_TRUE(Settle());
  Frame();
  Frame();
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(Eval("answers"), "nil") << "still asleep";
  EXPECT_EQ(Eval("out"), "nil") << "the timed sleep goes on";
  Do("ThreadWake(slept)");
  EXPECT_EQ(Eval("answers"), "0");
  EXPECT_EQ(lua_gettop(L), 0);
}

// Called from a thread, runs the named global function on the main state, as
// an engine callback does; true when it ran without error.
int CallOnMainState(lua_State* co) {
  lua_State* main = ScriptManager::GetLuaState();
  lua_getglobal(main, lua_tostring(co, 1));
  const int status = lua_pcall(main, 0, 0, 0);
  if (status != LUA_OK) lua_pop(main, 1);
  lua_settop(co, 0);
  lua_pushboolean(co, status == LUA_OK);
  return 1;
}

// A call on the main state while a thread runs cannot make that thread wait:
// it answers at once, and the thread runs on.
TEST_F(LuaNetworkAPITest, AWaitOutsideTheRunningThreadsStateAnswersAtOnce) {
  lua_register(L, "CallOnMainState", &CallOnMainState);
  Do("function UploadFromMain() local ok, error = NetworkResourceUploadJSON('main', '{}', true) "
     "answer = tostring(ok) .. ':' .. tostring(error) end");
  EXPECT_EQ(RunThread("local ran = CallOnMainState('UploadFromMain') out = tostring(ran) .. ' ' .. answer"),
            "true false:NoThread");
}

// An account without a store (no "<User>/") sends nothing and never calls
// the named function; the name's copy is not left behind (the leak check
// of the sanitizer build sees it).
class NoStoreTest : public scripttest::ScriptFixture {};

TEST_F(NoStoreTest, CredentialUploadsWithoutAStoreLeaveNothingBehind) {
  OnlineAccount::Create();
  ASSERT_EQ(luaL_dostring(L, "NetworkAPIUploadCredentials('Done') "
                             "NetworkAPIAddCredential('kvxaccount', {username = 'u'}, {}, true, 'Done')"),
            0);
  EXPECT_EQ(OnlineAccount::Get()->GetCredentialStore(), nullptr);
  OnlineAccount::Destroy();
}

}  // namespace LuaNetworkAPITest
