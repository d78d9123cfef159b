// The cloud sync records' wire texts, the request and response documents,
// the manifest files in "<User>/" and the local file state, including what
// a hostile service might answer.
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestText.h"
#include "meta/MetaClassDescription.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceMD5.h"

namespace CloudSyncDocumentsTest {

using onlinetest::Text;

// Follows CloudLocation records through the sync exchange, mostly in memory and at the end against
// real files. BuildSyncRequest turns a location and its file map into JSON, and ParseSyncResponse
// writes the service's answer back into the same record, setting the pending flag that later
// decides which manifest name WriteManifest uses. RefreshFileState works on a single file record
// and compares the stored file with the hash kept from the previous refresh. Because the records
// carry state from call to call, the order of the steps inside a test matters.
TEST(CloudSyncDocuments, WireTexts) {
  const char* types[] = {"userdatasync", "userdatastore", "contentpatch", "contentdlc"};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(CloudSyncTypeText(i), types[i]);
    // Starts outside the range 0 to 3, so a lookup that succeeds without writing its result is
    // noticed.
    int32_t type = -1;
    EXPECT_TRUE(CloudSyncTypeFromText(types[i], type));
    EXPECT_EQ(type, i);
  }
  // The lookup is case-sensitive, and a failed one leaves the output alone: 7 goes in and 7 comes
  // out.
  int32_t type = 7;
  EXPECT_FALSE(CloudSyncTypeFromText("UserDataSync", type));
  EXPECT_EQ(type, 7);
  const char* states[] = {"new", "changed", "deleted", "unchanged"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(CloudFileStateText(i), states[i]);
  // Matching is exact: a capital letter, a trailing space or an empty text gives the error action.
  // It does not fall back to "noaction", which would make a garbled answer look like nothing to
  // do.
  const struct {
    const char* mText;
    int32_t mAction;
  } actions[] = {{"upload", eCloudActionUpload},     {"download", eCloudActionDownload},
                 {"noaction", eCloudActionNone},      {"delete", eCloudActionDelete},
                 {"conflict", eCloudActionConflict},  {"deleted", eCloudActionDeleted},
                 {"error", eCloudActionError},        {"Upload", eCloudActionError},
                 {"", eCloudActionError},             {"upload ", eCloudActionError}};
  for (const auto& a : actions) EXPECT_EQ(CloudFileActionFromText(a.mText), a.mAction) << a.mText;
  EXPECT_STREQ(CloudFileActionText(eCloudActionNone), "noaction");
  // A value outside the known actions still yields a text, so the result can be used without a
  // range check.
  EXPECT_STREQ(CloudFileActionText(99), "error");
}

TEST(CloudSyncDocuments, RecordsAreEngineTypesAndMapsAreContainers) {
  MetaClassDescription* file = GetTypeDescription<CloudFileInfo>();
  MetaClassDescription* location = GetTypeDescription<CloudLocation>();
  // Both descriptions are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(file && location);
  // The registered name includes the enclosing class, although the code uses the short name
  // CloudFileInfo.
  EXPECT_EQ(Text(file->GetTypeName()), "NetworkCloudSyncFileManager::CloudFileInfo");
  EXPECT_EQ(Text(location->GetTypeName()), "CloudLocation");
  EXPECT_EQ(file->mClassSize, sizeof(CloudFileInfo));
  // Setting an element without a value stores a default record.
  Map<String, CloudFileInfo> files;
  const String key("a.save");
  // The null third argument is the value: the container builds the record itself, with the
  // defaults checked below.
  files.SetElement(0, &key, nullptr, file);
  ASSERT_EQ(files.GetNumElements(), 1);
  EXPECT_EQ(Text(files.GetElementName(0)), "a.save");
  EXPECT_EQ(files[key].mAction, eCloudActionNone);
  EXPECT_EQ(files[key].mState, eCloudStateNew);
  // A fresh location must have no flag set and nothing pending, since later code adds to these
  // fields instead of setting them up.
  CloudLocation fresh;
  EXPECT_EQ(fresh.mFlags, 0u);
  EXPECT_EQ(fresh.mPendingTransfers, 0);
  EXPECT_EQ(fresh.mCompletionCallback, nullptr);
}

TEST(CloudSyncDocuments, RequestDocuments) {
  CloudLocation location;
  location.mName = String("L");
  location.mType = eCloudTypeUserDataStore;
  String out;
  NetworkCloudSyncFileManager::BuildSyncRequest(location, out);
  // With no files the array is still written, as an empty one.
  EXPECT_EQ(Text(out), R"({"action":"Sync","request":{"type":"userdatastore","location":"L","files":[]}})");

  // Files in byte order of their names; texts escaped; 64-bit sizes.
  location.mName = String("save\"s");
  // Added first but written second: "B" is 0x42 and "b" is 0x62, so byte order puts "B.save" in
  // front. A case-insensitive or insertion order would give a different document.
  CloudFileInfo& b = location.mFiles[String("b.save")];
  b.mName = String("b.save");
  b.mHash = String("0123456789abcdef0123456789abcdef");
  // Equals 5 * 2^30, beyond 32 bits; cut to 32 bits it would be written as 1073741824.
  b.mSize = 5368709120LL;
  b.mState = eCloudStateChanged;
  b.mPrevHash = String("ffffffffffffffffffffffffffffffff");
  CloudFileInfo& a = location.mFiles[String("B.save")];
  a.mName = String("B.save");
  a.mState = eCloudStateDeleted;
  // The output still holds the first document, so this call also shows that the text is replaced
  // and not appended to.
  NetworkCloudSyncFileManager::BuildSyncRequest(location, out);
  EXPECT_EQ(Text(out),
            R"({"action":"Sync","request":{"type":"userdatastore","location":"save\"s","files":[)"
            R"({"filename":"B.save","hash":"","size":0,"filetime":0,"prevfiletime":0,"prevhash":"","state":"deleted"},)"
            R"({"filename":"b.save","hash":"0123456789abcdef0123456789abcdef","size":5368709120,"filetime":0,)"
            R"("prevfiletime":0,"prevhash":"ffffffffffffffffffffffffffffffff","state":"changed"}]}})");
}

// A well-formed hash: 32 hexadecimal digits, the length that ComputeResourceMD5 returns.
const char* kHash = "0123456789abcdef0123456789abcdef";

// Builds an answer by plain concatenation, without escaping. The announced count is separate from
// the file list so that the two can disagree, and the errors value is inserted raw so that a
// caller can pass a quoted string or an oversized number. Conflicts are fixed at 2 and the type at
// "contentpatch".
std::string Response(const std::string& files, int numfiles, const char* location = "L", const char* status = "success",
                     const char* errors = "1") {
  return std::string(R"({"location":")") + location + R"(","status":")" + status + R"(","errors":)" + errors +
         R"(,"conflicts":2,"numfiles":)" + std::to_string(numfiles) + R"(,"type":"contentpatch","files":[)" + files +
         "]}";
}

// Each row gets a fresh location whose type differs from the "contentpatch" of the answers, and
// most answers carry an error count of 1. A parser that stored fields before finishing its checks
// would show up in one of the two. The value 4294967296 is 2^32, whose low 32 bits are 0, so there
// the false result is what reveals a silent cut. The 10,000 open brackets must come back as a
// refusal and not exhaust the stack.
TEST(CloudSyncDocuments, ResponsesThatAreRefusedChangeNothing) {
  const std::string refused[] = {
      Response("", 0, "l"),                          // the location's name differs in case
      Response("", 0, "L", "failure"),               // not a success
      Response("", 0, "L", "success", "\"1\""),      // errors as a string
      R"({"location":"L","status":"success","conflicts":0,"numfiles":0,"type":"contentpatch"})",  // errors missing
      Response("", 0, "L", "success", "4294967296"),  // errors beyond 32 bits
      "[1,2]",                                        // not an object
      "{\"location\":",                               // not JSON
      std::string(10000, '['),                        // nested arrays
      "",
  };
  for (const std::string& text : refused) {
    CloudLocation location;
    location.mName = String("L");
    location.mType = eCloudTypeUserDataStore;
    // The message is cut to 80 characters to keep the nested row from flooding the log.
    EXPECT_FALSE(NetworkCloudSyncFileManager::ParseSyncResponse(location, String(text.c_str()))) << text.substr(0, 80);
    EXPECT_EQ(location.mErrorCount, 0);
    EXPECT_EQ(location.mType, eCloudTypeUserDataStore);
    EXPECT_EQ(location.mFlags, 0u);
    EXPECT_TRUE(location.mFiles.empty());
  }
}

// One location passes through three answers in turn, so each step starts from what the previous
// one stored.
TEST(CloudSyncDocuments, ResponsesApplyTheirFiles) {
  CloudLocation location;
  location.mName = String("L");
  // Three announced, two given: counts and type are stored, the answer is false.
  EXPECT_FALSE(NetworkCloudSyncFileManager::ParseSyncResponse(
      location, String(Response(R"({"filename":"a","action":"noaction"},{"filename":"b","action":"noaction"})", 3).c_str())));
  // Unlike the refused answers above, a wrong file count is noticed after the header fields are
  // stored: false does not always mean an untouched location.
  EXPECT_EQ(location.mErrorCount, 1);
  EXPECT_EQ(location.mConflictCount, 2);
  EXPECT_EQ(location.mType, eCloudTypeContentPatch);

  // Only "noaction": applied, the pending bit stays as it was.
  CloudFileInfo& kept = location.mFiles[String("kept")];
  kept.mName = String("kept");
  kept.mHash = String(kHash);
  EXPECT_TRUE(NetworkCloudSyncFileManager::ParseSyncResponse(
      location, String(Response(R"({"filename":"a","action":"noaction","serversize":12})", 1).c_str())));
  EXPECT_EQ(location.mFlags, 0u);
  EXPECT_EQ(location.mFiles[String("a")].mServerSize, 12);

  // Four entries, each with one point to prove: an action in the wrong case, a size beyond 32 bits
  // with a handler id that is a number, a server hash that is not a hash, and a missing size.
  const std::string files = std::string(R"({"filename":"up","action":"Upload","uploadurl":"u"},)") +
                            R"({"filename":"big","action":"download","serverhash":")" + kHash +
                            R"(","serversize":5368709120,"downloadurl":"d","handlerid":7},)" +
                            R"({"filename":"forged","action":"download","serverhash":"../../x","serversize":1},)" +
                            R"({"filename":"nosize","action":"deleted"})";
  // The announced 4 matches the list, so the answer is accepted. A bad action or hash spoils only
  // its own entry, which gets the error action.
  EXPECT_TRUE(NetworkCloudSyncFileManager::ParseSyncResponse(location, String(Response(files, 4).c_str())));
  // Compared for equality, so no other bit may be set along with the pending one.
  EXPECT_EQ(location.mFlags, uint32_t(eCloudPendingActions));
  EXPECT_EQ(location.mFiles[String("up")].mAction, eCloudActionError) << "wrong case";
  const CloudFileInfo& big = location.mFiles[String("big")];
  EXPECT_EQ(big.mAction, eCloudActionDownload);
  EXPECT_EQ(big.mServerSize, 5368709120LL);
  EXPECT_EQ(Text(big.mDownloadURL), "d");
  EXPECT_EQ(Text(big.mHandlerID), "") << "not a string";
  EXPECT_EQ(location.mFiles[String("forged")].mAction, eCloudActionError) << "a hash that is no hash";
  EXPECT_EQ(location.mFiles[String("nosize")].mServerSize, 0);
  EXPECT_EQ(Text(location.mFiles[String("kept")].mHash), kHash) << "files not listed keep their records";
}

TEST(CloudSyncDocuments, NamesThatWouldLeaveTheLocationAreRefused) {
  const char* names[] = {"..", ".", "../x", "a/b", "a\\\\b", "c:d", "x\\u0001y", "", "x\\ny"};
  for (const char* name : names) {
    CloudLocation location;
    location.mName = String("L");
    const std::string text = Response(std::string(R"({"filename":")") + name + R"(","action":"delete"})", 1);
    EXPECT_FALSE(NetworkCloudSyncFileManager::ParseSyncResponse(location, String(text.c_str()))) << name;
    EXPECT_TRUE(location.mFiles.empty()) << name;
    EXPECT_EQ(location.mFlags, 0u) << name;
  }
}

// Case is ignored, as "KVCD.PROP" shows, but "prefs.prop" must be the whole name:
// "game_prefs.prop" is an ordinary file. The ".mft" and ".mft.updated" rows have the endings that
// WriteManifest gives its files.
TEST(CloudSyncDocuments, EnginePrivateFiles) {
  const struct {
    const char* mName;
    bool mPrivate;
  } cases[] = {{"kvcd.prop", true},    {"KVCD.PROP", true},         {"prefs.prop", true},
               {"slot.mft", true},     {"slot.mft.updated", true},  {"session_1.estore", true},
               {"x_Page1.epage", true}, {"slot1.bundle", false},     {"game_prefs.prop", false}};
  for (const auto& c : cases) EXPECT_EQ(IsEnginePrivateFile(String(c.mName)), c.mPrivate) << c.mName;
}

// Adds a "<User>/" location on a scratch subfolder to the shared location fixture. The code under
// test finds that location by its name, so the manifest calls take no location argument.
class CloudSyncFilesTest : public loctest::LocationTest {
 protected:
  void SetUp() override {
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mFolder.Sub("user/"), true);
    ASSERT_TRUE(mUser);
  }
  // The reference is dropped before the base class takes its own state down, so this fixture does
  // not hold the location through that step.
  void TearDown() override {
    mUser = nullptr;
    loctest::LocationTest::TearDown();
  }
  // An ASSERT in a helper ends only the helper. After a failed store the calling test goes on,
  // with the failure recorded.
  void Store(const char* name, const char* content) {
    ASSERT_TRUE(loctest::WriteAll(mUser->CreateResource(String(name), eResourceAccess_Write), content));
  }

  loctest::ScratchFolder mFolder;
  Ptr<ResourceConcreteLocation> mUser;
};

// The manifest's file name is the location's name plus ".mft", with ".updated" added while the
// pending flag is set.
TEST_F(CloudSyncFilesTest, ManifestsAreWrittenWholeAndReadBack) {
  CloudLocation location;
  location.mName = String("saves");
  String text;
  EXPECT_FALSE(NetworkCloudSyncFileManager::ReadManifest(location, text)) << "none yet";
  ASSERT_TRUE(NetworkCloudSyncFileManager::WriteManifest(location, String("{\"a\":1}")));
  EXPECT_EQ(mFolder.Read("user/saves.mft"), "{\"a\":1}");
  // The second write has to replace the first; the folder listing then shows that only the final
  // file remains.
  ASSERT_TRUE(NetworkCloudSyncFileManager::WriteManifest(location, String("{\"b\":2}")));
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + "user"), std::vector<std::string>{"saves.mft"}) << "no temporary left";
  ASSERT_TRUE(NetworkCloudSyncFileManager::ReadManifest(location, text));
  EXPECT_EQ(Text(text), "{\"b\":2}");

  // With the flag set the text goes to a second file and not over "saves.mft".
  location.mFlags = eCloudPendingActions;
  ASSERT_TRUE(NetworkCloudSyncFileManager::WriteManifest(location, String("{}")));
  EXPECT_TRUE(mFolder.Exists("user/saves.mft.updated"));

  // An empty manifest is deleted when read.
  Store("empty.mft", "");
  location.mName = String("empty");
  EXPECT_FALSE(NetworkCloudSyncFileManager::ReadManifest(location, text));
  EXPECT_FALSE(mFolder.Exists("user/empty.mft"));

  // A location name that would leave "<User>/" writes nothing.
  location.mName = String("../out");
  // The flag is still set from above. Without clearing it the attempted name would end in
  // ".mft.updated", and the check for "out.mft" below would prove nothing.
  location.mFlags = 0;
  EXPECT_FALSE(NetworkCloudSyncFileManager::WriteManifest(location, String("{}")));
  EXPECT_FALSE(mFolder.Exists("out.mft"));
}

// One record goes through new, unchanged, changed and deleted. Each refresh judges the file
// against the hash left by the one before, so the steps cannot be reordered.
TEST_F(CloudSyncFilesTest, LocalFileStates) {
  CloudFileInfo file;
  file.mName = String("slot.save");
  // A deliberately stale value: the first refresh has to overwrite it with 0.
  file.mFileTime = 9;
  Store("slot.save", "one");
  ResourceUserSpace::RefreshFileState(file, mUser);
  // Computed independently of the record, and kept as the expected previous hash once the content
  // changes.
  const String first = ComputeResourceMD5(mUser, String("slot.save"));
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(file.mState, eCloudStateNew);
  EXPECT_EQ(Text(file.mHash), Text(first));
  EXPECT_EQ(Text(file.mPrevHash), "");
  EXPECT_EQ(file.mSize, 3);
  EXPECT_EQ(file.mFileTime, 0);

  // Nothing was stored in between: the new hash equals the recorded one, so "new" becomes
  // "unchanged".
  ResourceUserSpace::RefreshFileState(file, mUser);
  EXPECT_EQ(file.mState, eCloudStateUnchanged);

  Store("slot.save", "second");
  ResourceUserSpace::RefreshFileState(file, mUser);
  EXPECT_EQ(file.mState, eCloudStateChanged);
  // On a change the old hash moves to mPrevHash and the new one takes its place in mHash.
  EXPECT_EQ(Text(file.mPrevHash), Text(first));
  EXPECT_EQ(file.mSize, 6);

  // Copied before the file is deleted, because the next refresh empties mHash.
  const String second = file.mHash;
  mUser->DeleteResource(Symbol("slot.save"));
  ResourceUserSpace::RefreshFileState(file, mUser);
  EXPECT_EQ(file.mState, eCloudStateDeleted);
  // A deleted file keeps its last known hash as the previous one, while the current hash and size
  // are cleared.
  EXPECT_EQ(Text(file.mPrevHash), Text(second));
  EXPECT_EQ(Text(file.mHash), "");
  EXPECT_EQ(file.mSize, 0);
  // The MD5 of a known text, digested in 1,024-byte blocks.
  Store("abc", "abc");
  // The published MD5 test value for "abc". Three bytes fill only part of a block, so this checks
  // that a short read is digested at its true length.
  EXPECT_EQ(Text(ComputeResourceMD5(mUser, String("abc"))), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace CloudSyncDocumentsTest
