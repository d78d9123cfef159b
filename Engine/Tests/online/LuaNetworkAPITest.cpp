// The network script functions that reach the services through the network
// resources and the account: a script's JSON upload against the loopback
// "bulkresource" service, and the credential functions without a store.
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestSupport.h"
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
