// The online account: the credential store on disk, the launcher import,
// the upload to the loopback "auth" service and the token on later requests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "Registry/Registry.h"
#include "online/NetworkResourceMgr.h"
#include "online/OnlineAccount.h"
#include "platform/program/KVPlatform.h"

namespace OnlineAccountTest {

using onlinetest::MemberNames;
using onlinetest::Text;

// Takes the account through import, storage, upload and the token that later requests carry.
// OnUploaded notes the outcome of an upload in an Uploaded object, and the fixture's Upload wraps
// one whole round: call, wait, return the error. Tests choose the service's reply through
// mTokenDocument or SetRawAnswer, then read the resulting token from the headers
// ServiceHeaders::Add fills in. Checks on the store look at kvcd.prop in the user folder, its
// permission bits included.
struct Uploaded {
  std::mutex mLock;
  int mCalls = 0;
  std::string mNames, mError;
};

// Names and error are overwritten, so they describe the latest upload, while the call count keeps
// growing. Each name is followed by a semicolon in the set's order, as in "bad/name;mine;".
void OnUploaded(const Set<String>& names, const String& error, void* user) {
  auto* uploaded = static_cast<Uploaded*>(user);
  std::lock_guard<std::mutex> lock(uploaded->mLock);
  ++uploaded->mCalls;
  uploaded->mNames.clear();
  for (const String& name : names) uploaded->mNames += Text(name) + ";";
  uploaded->mError = Text(error);
}

class OnlineAccountTest : public onlinetest::OnlineFixture {
 protected:
  // The registry folder is set before the platform and the account are created, so whatever they
  // read or write there stays inside the test's own folder.
  void SetUp() override {
    onlinetest::OnlineFixture::SetUp();
    RegistrySetFolder(mFolder.MakeFolder("registry"));
    KVPlatform::Create();
    OnlineAccount::Create();
    mpAccount = OnlineAccount::Get();
    ASSERT_NE(mpAccount, nullptr);
  }
  // Running requests end first, since an upload still holds a pointer to the test's Uploaded
  // object. Then things go in the reverse order of SetUp.
  void TearDown() override {
    Settle();
    OnlineAccount::Destroy();
    KVPlatform::Destroy();
    RegistrySetFolder(std::string());
    onlinetest::OnlineFixture::TearDown();
  }
  // Runs one upload and returns its error. The callback must come exactly once, also when the
  // upload fails or is offline; comparing with the earlier count lets one Uploaded serve many
  // uploads.
  std::string Upload(Uploaded& uploaded) {
    const int before = uploaded.mCalls;
    mpAccount->UploadCredentials(&OnUploaded, &uploaded);
    EXPECT_TRUE(Settle());
    std::lock_guard<std::mutex> lock(uploaded.mLock);
    EXPECT_EQ(uploaded.mCalls, before + 1);
    return uploaded.mError;
  }
  // Copies a credential into a standard map, which compares and prints easily. An error goes in
  // under "<error>", so one comparison covers both: an unknown name gives just {"<error>",
  // "Missing"}.
  std::map<std::string, std::string> Data(const char* name) {
    Map<String, String> data;
    String error;
    mpAccount->GetCredential(String(name), data, error);
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : data) out[Text(key)] = Text(value);
    if (!error.empty()) out["<error>"] = Text(error);
    return out;
  }

  // A test that destroys the account must create it again and set this anew, as later helpers and
  // TearDown count on one.
  OnlineAccount* mpAccount = nullptr;
};

TEST_F(OnlineAccountTest, TheStoreIsOwnerOnlyAndImportsTheLauncherLogin) {
  ASSERT_TRUE(RegistryWrite("Launcher", "login", "player1"));
  // The quote and the backslash check that a password passes through the registry and the store
  // unchanged.
  ASSERT_TRUE(RegistryWrite("Launcher", "pwd", "c2VjcmV0\"\\"));
  mpAccount->LoadCredentials();
  struct stat info {};
  ASSERT_EQ(stat((mUserPath + "kvcd.prop").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The import renames the launcher's login and pwd to username and password and adds encrypted
  // with the value true.
  EXPECT_EQ(Data("kvxaccount"),
            (std::map<std::string, std::string>{{"encrypted", "true"}, {"password", "c2VjcmV0\"\\"}, {"username", "player1"}}));
  EXPECT_EQ(Data("other"), (std::map<std::string, std::string>{{"<error>", "Missing"}}));
  PropertySet* store = mpAccount->GetCredentialStore();
  ASSERT_NE(store, nullptr);
  const auto* identifiers = store->GetKeyValuePtr<Map<String, String>>(Symbol("machineidentifiers"), true);
  ASSERT_NE(identifiers, nullptr);
  // An exact count: whoever adds or drops a machine identifier has to change it here.
  EXPECT_EQ(identifiers->size(), 15u);
  EXPECT_EQ(Text(identifiers->at(String("non_shipping"))), "false");
  EXPECT_EQ(Text(identifiers->at(String("platform"))), "PC");

  // A launcher account the services call new (or failed) is dropped.
  const struct {
    const char* mKey;
    const char* mValue;
    bool mKept;
  } cases[] = {{"type", "New", false}, {"status", "ERROR", false}, {"type", "old", true}};
  for (const auto& c : cases) {
    Map<String, String> data;
    data[String(c.mKey)] = String(c.mValue);
    mpAccount->ClearCredential(String("kvxaccount"));
    // With the login emptied, loading cannot import player1 again; otherwise the account would be
    // back even after being dropped.
    RegistryWrite("Launcher", "login", "");
    mpAccount->AddCredential(String("kvxaccount"), data, false, nullptr, nullptr);
    mpAccount->LoadCredentials();
    Set<String> names;
    mpAccount->GetCredentialList(names);
    EXPECT_EQ(names.count(String("kvxaccount")), c.mKept ? 1u : 0u) << c.mKey << "=" << c.mValue;
  }
}

TEST_F(OnlineAccountTest, ADamagedStoreIsKeptAside) {
  WriteFile(mUser, "kvcd.prop", "not a property set");
  // Asking for the store is what reads the file. The unreadable one moves to kvcd.prop.bad with
  // its bytes unchanged, and an empty store takes its place.
  ASSERT_NE(mpAccount->GetCredentialStore(), nullptr);
  EXPECT_EQ(mFolder.Read("user/kvcd.prop.bad"), "not a property set");
  // The file set aside may hold credentials too, so it has to be as private as the new one.
  for (const char* name : {"kvcd.prop", "kvcd.prop.bad"}) {
    struct stat info {};
    ASSERT_EQ(stat((mUserPath + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
  Set<String> names;
  mpAccount->GetCredentialList(names);
  EXPECT_TRUE(names.empty());
}

TEST_F(OnlineAccountTest, LoginThenTheTokenOnLaterRequestsAndNeverToAnotherHost) {
  Map<String, String> data;
  // The quote has to be escaped in the request: quote"d becomes quote\"d inside the JSON body
  // checked below.
  data[String("username")] = String("quote\"d");
  mpAccount->AddCredential(String("mine"), data, false, nullptr, nullptr);
  mpAccount->AddCredential(String("bad/name"), data, false, nullptr, nullptr);
  Uploaded uploaded;
  EXPECT_EQ(Upload(uploaded), "");
  // The callback names both credentials, although the request body holds just the one with an
  // acceptable name.
  EXPECT_EQ(uploaded.mNames, "bad/name;mine;");
  const loopback::Request login = mServer->Requests().back();
  EXPECT_EQ(login.mPath, "/api/1/auth/");
  EXPECT_EQ(MemberNames(login.mBody), (std::vector<std::string>{"machineidentifiers", "mine"}))
      << "a name the bulk request refuses is left out";
  EXPECT_NE(login.mBody.find("\"mine\":{\"username\":\"quote\\\"d\"}"), std::string::npos) << login.mBody;
  EXPECT_NE(login.Header("X-KVX-machineId"), "<none>") << "identified by machine before login";
  EXPECT_EQ(login.Header("X-KVX-token"), "<none>");

  // Later service requests carry the token; a redirect to another host does not.
  NetworkResourceMgr::Create();
  NetworkResourceMgr::Get()->DownloadDocuments(nullptr, nullptr, nullptr);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(mServer->Requests().back().Header("X-KVX-token"), "tok-1");
  NetworkResourceMgr::Destroy();
  HttpHeaders headers;
  ServiceHeaders::Add(headers);
  HttpResponse response;
  // The route redirects to the same loopback server under the host name localhost. Both requests
  // are therefore recorded: the one before last is the original, the last is the followed
  // redirect.
  ASSERT_TRUE(HttpFetchString(String(Url("/t/redirect-away").c_str()), eHttpMethod_Get, String(), 10, headers, response));
  const std::vector<loopback::Request> requests = mServer->Requests();
  EXPECT_EQ(requests[requests.size() - 2].Header("X-KVX-token"), "tok-1");
  EXPECT_EQ(requests.back().Header("X-KVX-token"), "<none>");
  EXPECT_EQ(requests.back().Header("X-KVX-game"), "<none>");

  // Tokens: whole text when not an object with a string "account"; one that
  // could end a header line is refused and the old token stays.
  const struct {
    const char* mDocument;
    const char* mError;
    const char* mToken;
  } cases[] = {
      {"[\"x\"]", "", "[\"x\"]"},
      {"{\"account\":5}", "", "{\"account\":5}"},
      {"{\"account\":\"a\\r\\nX-Evil: 1\"}", "Parse Error", "{\"account\":5}"},
      {"{\"account\":\"tok-2\"}", "", "tok-2"},
  };
  // The cases build on each other: the third document is refused, so the token expected after it
  // is the second one's text, {"account":5}.
  for (const auto& c : cases) {
    mTokenDocument = c.mDocument;
    EXPECT_EQ(Upload(uploaded), c.mError) << c.mDocument;
    HttpHeaders after;
    ServiceHeaders::Add(after);
    EXPECT_EQ(Text(after[String("X-KVX-token")]), c.mToken) << c.mDocument;
  }

  // The answer stops right after the token's member name, so the whole reply fails to parse, not
  // just the token.
  SetRawAnswer("{\"" + std::string(kItemKey) + "token\":");
  EXPECT_EQ(Upload(uploaded), "Parse Error");
  SetPreference("Kestrove API URL", Url("/nowhere"));
  EXPECT_EQ(Upload(uploaded), "FetchString Empty Result");
  EXPECT_EQ(uploaded.mNames, "") << "a failed request names no credentials";
  SetPreference("Kestrove API URL", "");
  // Counted before the upload, so that an equal count afterwards proves that nothing was sent.
  const size_t sent = mServer->RequestCount();
  EXPECT_EQ(Upload(uploaded), "Offline");
  EXPECT_EQ(mServer->RequestCount(), sent);
  OnlineAccount::Destroy();
  HttpHeaders cleared;
  ServiceHeaders::Add(cleared);
  EXPECT_EQ(cleared.count(String("X-KVX-token")), 0u) << "the account's end clears the token";
  // The fixture's TearDown destroys the account again, so a new one takes its place.
  OnlineAccount::Create();
  mpAccount = OnlineAccount::Get();
}

// Every file the account's work leaves, with its text, but the launcher's
// registry (which the test writes itself).
struct LeftFile {
  std::string mPath, mText;
  // Permission bits only, such as 0600.
  unsigned mMode = 0;
};
// Reads each file whole and as raw bytes, so a secret is found wherever it stands, in binary data
// too.
std::vector<LeftFile> EveryFile(const std::string& folder) {
  std::vector<LeftFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().string().find("/registry/") != std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    struct stat info {};
    stat(entry.path().c_str(), &info);
    files.push_back({entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {}), info.st_mode & 0777u});
  }
  return files;
}

// The token and the password are secrets: the token's copy on disk goes once
// it is read, the files that held either are the owner's only, and the
// password is in no file but the store and in no output.
TEST_F(OnlineAccountTest, SecretsStayInTheStoreAndTheHeaderOnly) {
  mTokenDocument = "{\"account\":\"tok-secret-5\"}";
  // Capturing starts before any secret is handed over and ends after the last save, so output from
  // import, upload and saving is all searched.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(RegistryWrite("Launcher", "login", "player1"));
  ASSERT_TRUE(RegistryWrite("Launcher", "pwd", "pw-Launch-3391"));
  mpAccount->LoadCredentials();
  Map<String, String> data;
  data[String("password")] = String("pw-Secret-8271");
  mpAccount->AddCredential(String("mine"), data, false, nullptr, nullptr);
  Uploaded uploaded;
  const std::string error = Upload(uploaded);
  mpAccount->WriteCredentials();
  const std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  // Checked only once capturing has ended; a failure message before that would land in the
  // captured text.
  EXPECT_EQ(error, "");
  HttpHeaders headers;
  ServiceHeaders::Add(headers);
  EXPECT_EQ(Text(headers[String("X-KVX-token")]), "tok-secret-5");
  EXPECT_FALSE(TempFileExists("IN_token")) << "read, then removed";
  struct stat info {};
  ASSERT_EQ(stat((mUserPath + "kvcd.prop").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Only the store holds the passwords (and its new content while a save
  // writes it beside it), owner-only; no file holds the token.
  for (const LeftFile& file : EveryFile(mFolder.Path())) {
    const std::string name = file.mPath.substr(file.mPath.rfind('/') + 1);
    // rfind with start 0 matches only at the beginning, so the second test accepts names that
    // begin with ".tmp". Either name counts as the store only inside the user folder.
    const bool store = file.mPath.find("/user/") != std::string::npos && (name == "kvcd.prop" || name.rfind(".tmp", 0) == 0);
    for (const char* secret : {"pw-Secret-8271", "pw-Launch-3391", "tok-secret-5"}) {
      if (file.mText.find(secret) == std::string::npos) continue;
      // The passwords may be in the store, the token in no file at all, not even there.
      EXPECT_TRUE(store && std::string(secret) != "tok-secret-5") << secret << " in " << file.mPath;
      EXPECT_EQ(file.mMode, 0600u) << file.mPath;
    }
  }
  for (const char* secret : {"pw-Secret-8271", "pw-Launch-3391", "tok-secret-5"})
    EXPECT_EQ(output.find(secret), std::string::npos) << secret << " printed";
  EXPECT_NE(mFolder.Read("user/kvcd.prop").find("pw-Secret-8271"), std::string::npos) << "kept where it belongs";
  // Any other document the service answers is stored owner-only.
  mTokenDocument = "{\"account\":\"tok-6\"}";
  // The raw answer replaces the scripted token reply, because a second document, "profile", is
  // needed beside the token.
  SetRawAnswer(onlinetest::BulkAnswer(kItemKey, {{"token", "\"tok-6\""}, {"profile", "{\"k\":1}"}},
                                      {{"token", "success"}, {"profile", "success"}}));
  EXPECT_EQ(Upload(uploaded), "");
  ASSERT_EQ(stat((mTempPath + "IN_profile").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A token document nested 100,000 deep is refused as a parse error (the old
// token stays), on the worker's stack as anywhere.
TEST_F(OnlineAccountTest, ATooDeepTokenDocumentIsAParseError) {
  Uploaded uploaded;
  // A normal upload first, so that the refused documents have an earlier token, tok-1, to leave in
  // place.
  EXPECT_EQ(Upload(uploaded), "");
  const struct {
    size_t mDepth;
    const char* mError;
    const char* mToken;
  } cases[] = {{100000, "Parse Error", "tok-1"}, {300, "Parse Error", "tok-1"}, {200, "", ""}};
  for (const auto& c : cases) {
    // The object is the first level, so depth 200 means 199 arrays inside it.
    mTokenDocument = "{\"account\":" + std::string(c.mDepth - 1, '[') + std::string(c.mDepth - 1, ']') + "}";
    EXPECT_EQ(Upload(uploaded), c.mError) << c.mDepth;
    HttpHeaders headers;
    ServiceHeaders::Add(headers);
    const std::string token = Text(headers[String("X-KVX-token")]);
    // An empty expected token marks the accepted document, whose token is its full text.
    if (*c.mToken) {
      EXPECT_EQ(token, c.mToken) << c.mDepth;
    } else {
      EXPECT_EQ(token, mTokenDocument) << "not an account string: the whole text";
    }
  }
}

}  // namespace OnlineAccountTest
