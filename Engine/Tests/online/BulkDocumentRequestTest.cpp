// Bulk document bodies and answers: the body's framing, the answer cut into
// documents stored in "<Temp>/" and the manifest's statuses, and hostile
// answers refused without a file outside that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OnlineTestSupport.h"
#include "online/BulkDocumentRequest.h"

namespace BulkDocumentRequestTest {

using onlinetest::BulkAnswer;
using onlinetest::Text;

// Runs a BulkDocumentRequest against a scratch folder, from the body it builds to the files it
// leaves behind. AddDocument appends members to an open body that CloseBody ends. ParseResponse
// takes the answer and an item key, finds members whose names begin with that key, stores
// documents as "IN_" files in the temp location and returns an error text that is empty on
// success. ReadDocument then fetches the content by the plain name. The fixture registers that
// location before each test and takes it down afterwards, so the tests share no registered state.
class BulkDocumentRequestTest : public testing::Test {
 protected:
  // The master location is created first, then "<Temp>/" is registered on a real subfolder. A
  // failed ASSERT here makes gtest skip the test body, so the tests can use mTemp without a check.
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    mTempPath = mFolder.MakeFolder("temp");
    mTemp = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Temp>/"), String(mTempPath.c_str()), false);
    ASSERT_TRUE(mTemp);
  }
  // The fixture's own reference goes first, so it no longer holds the location when the registries
  // are emptied.
  void TearDown() override {
    mTemp = nullptr;
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }
  std::string TempFile(const std::string& name) const { return mFolder.Read(("temp/" + name).c_str()); }
  // Counts entries of the whole scratch folder, subfolders included, not just "temp/". A name such
  // as "../escape" would land beside "temp/" and still raise the count.
  size_t FilesInFolder() const {
    size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(mFolder.Path()); it != std::filesystem::recursive_directory_iterator(); ++it)
      ++count;
    return count;
  }

  // Declared before mTemp and so destroyed after it: the folder on disk outlives the reference to
  // the location.
  loctest::ScratchFolder mFolder;
  std::string mTempPath;
  Ptr<ResourceConcreteLocation> mTemp;
};

// Needs no fixture, since neither names nor bodies touch a location. One dot inside a name passes,
// two in a row do not. A double quote is accepted, which is why the body has to escape names.
TEST(BulkDocumentNames, RefusedCharactersAndEscapedBodies) {
  const struct {
    const char* mName;
    bool mValid;
  } cases[] = {{"a", true},       {"elog_session", true}, {"a.b", true},  {"", false},     {"a!", false},
               {"a*", false},     {"a/b", false},         {"a<", false},  {"a>", false},   {"a?", false},
               {"a\\b", false},   {"..", false},          {"a..b", false}, {"c:", false},  {"a\nb", false},
               {"a\x7f", false},  {"a\"b", true}};
  for (const auto& c : cases) EXPECT_EQ(IsValidDocumentName(String(c.mName)), c.mValid) << c.mName;

  BulkDocumentRequest request;
  EXPECT_TRUE(request.AddDocument(String("a"), String("{\"x\":1}")));
  EXPECT_FALSE(request.AddDocument(String("a/b"), String("{}")));
  EXPECT_EQ(Text(request.GetBody()), "{\"a\":{\"x\":1}") << "a refused name leaves the body unchanged";
  EXPECT_TRUE(request.AddDocument(String("q\"b"), String("[]")));
  request.CloseBody();
  EXPECT_EQ(Text(request.GetBody()), "{\"a\":{\"x\":1},\"q\\\"b\":[]}") << "comma before the second; the name escaped";
  EXPECT_EQ(onlinetest::MemberNames(Text(request.GetBody())), (std::vector<std::string>{"a", "q\"b"}));
}

TEST_F(BulkDocumentRequestTest, AnswersAreCutIntoStoredDocumentsAndStatuses) {
  const std::string kKey = "K9";
  // In these rows bit 2 of the flags goes with a stored file, and bit 4 is added when the status
  // is not "success" or the manifest is missing. In "manifest of another form" the document is cut
  // out before the manifest fails, so the call reports "Parse Error" while "IN_a" exists and stays
  // readable.
  const struct {
    const char* mCase;
    std::string mAnswer;
    const char* mError;
    uint32_t mFlagsA;
    const char* mStatusA;
    const char* mStoredA;      // "IN_a" content; null when none
  } cases[] = {
      {"success", BulkAnswer(kKey, {{"a", "{\"v\":1}"}}, {{"a", "success"}}), "", 2, "", "{\"v\":1}"},
      {"failed status", BulkAnswer(kKey, {{"a", "[1]"}}, {{"a", "quota"}}), "", 6, "quota", "[1]"},
      {"no manifest", "{\"" + kKey + "a\":7}", "Missing Manifest", 6, "", "7"},
      {"no body", "[\"x\"]", "Missing Body", 0, "", nullptr},
      {"empty value", "{\"" + kKey + "a\":}", "Parse Error", 0, "", nullptr},
      {"empty name", "{\"" + kKey + "\":1}", "Parse Error", 0, "", nullptr},
      {"manifest of another form", "{\"" + kKey + "a\":1,\"" + kKey + "manifest\":{\"list\":[]}}", "Parse Error", 2, "", "1"},
      {"manifest without statuses", "{\"" + kKey + "manifest\":{\"doclist\":[{\"doc\":\"a", "Parse Error", 0, "", nullptr},
      {"manifest without an entry", "{\"" + kKey + "manifest\":{\"doclist\":[]}", "Parse Error", 0, "", nullptr},
  };
  for (const auto& c : cases) {
    // The rows share one folder, so a file left by the previous row would otherwise still be there
    // for this one.
    mTemp->DeleteResource(Symbol("IN_a"));
    BulkDocumentRequest request;
    ASSERT_TRUE(request.AddDocument(String("a"), String("{}")));
    request.AddDocument(String("b"), String("{}"));
    // The returned text judges the answer as a whole: the "quota" row returns an empty text, and
    // the refusal shows only in that document's flags and status.
    EXPECT_EQ(Text(request.ParseResponse(String(c.mAnswer.c_str()), String(kKey.c_str()))), c.mError) << c.mCase;
    const Ptr<NetworkDocument> a = request.GetDocuments()[String("a")];
    EXPECT_EQ(a->mFlags, c.mFlagsA) << c.mCase;
    EXPECT_EQ(Text(a->mStatus), c.mStatusA) << c.mCase;
    // A marker value: a failed read must leave the caller's text untouched.
    String text("unchanged");
    if (c.mStoredA) {
      EXPECT_EQ(TempFile("IN_a"), c.mStoredA) << c.mCase;
      EXPECT_EQ(Text(request.ReadDocument(String("a"), text)), "") << c.mCase;
      EXPECT_EQ(Text(text), c.mStoredA) << c.mCase;
    } else {
      EXPECT_EQ(Text(request.ReadDocument(String("a"), text)), "Missing") << c.mCase;
      EXPECT_EQ(Text(text), "unchanged");
    }
    // "b" was requested but no answer carries it, and "zz" was never added; both read as
    // "Missing".
    EXPECT_EQ(Text(request.ReadDocument(String("b"), text)), "Missing") << "never received";
    EXPECT_EQ(Text(request.ReadDocument(String("zz"), text)), "Missing");
  }
  // An answer without an item key cannot be cut into its members.
  BulkDocumentRequest keyless;
  ASSERT_TRUE(keyless.AddDocument(String("a"), String("{}")));
  const std::string answer = BulkAnswer("", {{"a", "1"}}, {{"a", "success"}});
  EXPECT_EQ(Text(keyless.ParseResponse(String(answer.c_str()), String())), "Parse Error");
}

TEST_F(BulkDocumentRequestTest, HostileNamesAreRefusedAndNothingLeavesTheFolder) {
  // Taken after SetUp, so the "temp" folder itself is already counted.
  const size_t before = FilesInFolder();
  for (const char* name : {"../escape", "..", "sub/file", "sub\\file", "c:file", "bell\x07", "line\nfeed", "/abs"}) {
    BulkDocumentRequest request;
    const std::string answer = BulkAnswer("K", {{name, "{}"}}, {{name, "success"}});
    EXPECT_EQ(Text(request.ParseResponse(String(answer.c_str()), String("K"))), "Parse Error") << name;
    // No document was added beforehand, so an entry here could only come from the refused answer.
    EXPECT_TRUE(request.GetDocuments().empty()) << name;
  }
  EXPECT_EQ(FilesInFolder(), before) << "no file written anywhere";
}

TEST_F(BulkDocumentRequestTest, ResetKeepsReceivedDocumentsAndDropsOthers) {
  BulkDocumentRequest request;
  request.AddDocument(String("kept"), String("{}"));
  const std::string answer = BulkAnswer("K", {{"kept", "1"}}, {{"kept", "success"}});
  ASSERT_EQ(Text(request.ParseResponse(String(answer.c_str()), String("K"))), "");
  request.Reset();
  EXPECT_TRUE(request.GetDocuments().empty());
  // Reset returns the body to its opening brace, ready for AddDocument again.
  EXPECT_EQ(Text(request.GetBody()), "{");
  EXPECT_EQ(TempFile("IN_kept"), "1") << "a received document outlives its request";
}

}  // namespace BulkDocumentRequestTest
