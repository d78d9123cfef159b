// The synchronised file system: its manifest reader, and file sets that
// install, stay up to date, switch and roll back against the loopback
// server, driven from C++ and from Lua, with what a hostile server might
// answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "LoopbackServicesFixture.h"
#include "online/SyncFs.h"
#include "support/WaitUntil.h"

namespace SyncFsTest {

using onlinetest::Md5Of;
using onlinetest::Text;

// Returns the parser's verdict; the manifest's own mbValid is checked separately where it matters.
bool Parse(SyncFs::Manifest& manifest, const std::string& text) {
  return SyncFs::ManifestParser::ParseText(manifest, text.data(), text.size());
}

// A well-formed digest for manifests that are parsed but not downloaded. Entries that share it end
// up in one same-md5 chain.
const std::string kMd5 = Md5Of("x");

TEST(SyncFsManifest, Members) {
  SyncFs::Manifest manifest;
  // Mixes what is read with what is passed over: a comment, an "objects" array inside another
  // member, array elements that are not objects, and unknown members. Both top-level "objects"
  // arrays count, so a, b and c are found in text order.
  const std::string text = R"({"fsk":"k1", "other":{"objects":[{"name":"no"}]}, /* comment */
    "objects":[{"name":"a.txt","md5":")" + kMd5 + R"(","url":"u1","content-length":5,"extra":[1,{"name":"x"}]},
               "skipped", [{"name":"nested"}],
               {"name":"b.txt","md5":")" + kMd5 + R"(","content-length":12.0}],
    "objects":[{"md5":")" + kMd5 + R"(","name":"c.txt","content-length":7}]})";
  ASSERT_TRUE(Parse(manifest, text));
  EXPECT_EQ(Text(manifest.mFsk), "k1");
  ASSERT_EQ(manifest.mFiles.size(), 3u);
  auto it = manifest.mFiles.begin();
  const SyncFs::FileInfo* a = *it++;
  const SyncFs::FileInfo* b = *it++;
  const SyncFs::FileInfo* c = *it;
  EXPECT_EQ(Text(a->mUrl), "u1");
  EXPECT_EQ(a->mContentLength, 5);
  EXPECT_EQ(b->mContentLength, 0) << "a length with a fraction is skipped";
  // 5 + 0 + 7. Had b's 12.0 been taken as a length, the total would be 24.
  EXPECT_EQ(manifest.mTotal, 12u);
  // The md5 index leads to the newest entry, and through it to the older ones.
  EXPECT_EQ(manifest.FindMd5(String(kMd5.c_str())), c);
  EXPECT_EQ(c->mpNextSameMd5, b);
  EXPECT_EQ(b->mpNextSameMd5, a);
  EXPECT_EQ(a->mpNextSameMd5, nullptr);

  // A copy needs entries and chain links of its own. The walk c, b, a, null shows that the chain
  // was neither cut nor doubled, and changing the copy's last URL makes the two unequal, so the
  // entries are not shared.
  SyncFs::Manifest copy;
  copy = manifest;
  EXPECT_TRUE(copy == manifest);
  EXPECT_EQ(copy.mTotal, 12u);
  EXPECT_EQ(copy.FindMd5(String(kMd5.c_str()))->mpNextSameMd5->mpNextSameMd5->mpNextSameMd5, nullptr);
  copy.mFiles.back()->mUrl = String("elsewhere");
  EXPECT_FALSE(copy == manifest);

  // An empty list is still a valid manifest and must differ from one that was never parsed.
  SyncFs::Manifest empty;
  ASSERT_TRUE(Parse(empty, R"({"objects":[]})"));
  EXPECT_EQ(empty.mTotal, 0u);
  SyncFs::Manifest invalid1, invalid2;
  EXPECT_TRUE(invalid1 == invalid2) << "two invalid manifests are equal";
  EXPECT_FALSE(empty == invalid1);
}

TEST(SyncFsManifest, HostileManifestsAreRefused) {
  // Pastes its arguments into the JSON unescaped, so a case can carry JSON escapes: the C++ text
  // "a\\\\b" is a\\b in the JSON and names the file a\b.
  auto entry = [](const std::string& name, const std::string& md5, const std::string& length) {
    return R"({"objects":[{"name":")" + name + R"(","md5":")" + md5 + R"(","url":"u","content-length":)" + length + "}]}";
  };
  // A whole manifest with a member nested `depth` deep beside its objects.
  auto nested = [](size_t depth) {
    return R"({"objects":[],"extra":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The accepted counterpart to the nested cases below: 200 levels pass and 256 are refused, so
  // the depth limit lies between them. The million-level case would exhaust the stack of a
  // recursive parser without such a limit.
  SyncFs::Manifest shallow;
  EXPECT_TRUE(Parse(shallow, nested(200))) << "deep enough for any manifest";
  // The names cover parent folders, separators, a drive-like colon, a control character and no
  // name at all. The second bad digest has the right 32 characters but ends in "g", so checking
  // the length alone would let it through. "[1]x" is a complete value followed by stray text.
  const std::string cases[] = {
      entry("..", kMd5, "1"),
      entry("../escape", kMd5, "1"),
      entry("a/b", kMd5, "1"),
      entry("a\\\\b", kMd5, "1"),
      entry("c:d", kMd5, "1"),
      entry("x\\u0001y", kMd5, "1"),
      entry("", kMd5, "1"),
      entry("a.txt", "../../etc/passwd", "1"),
      entry("a.txt", "0123456789abcdef0123456789abcdeg", "1"),
      entry("a.txt", kMd5, "5368709120"),   // 5 GB: beyond 32 bits
      entry("a.txt", kMd5, "-1"),
      R"({"objects":[{"name":5,"md5":")" + kMd5 + R"("}]})",  // no name
      R"({"objects":[)",
      std::string(10000, '['),
      "[1]x",
      nested(256),
      nested(1000000),
  };
  for (const std::string& text : cases) {
    SyncFs::Manifest manifest;
    EXPECT_FALSE(Parse(manifest, text)) << text.substr(0, 60);
    EXPECT_FALSE(manifest.mbValid);
  }
  // Capital hex digits are accepted and folded to lower case rather than refused like the
  // malformed digests above.
  SyncFs::Manifest upper;
  std::string shouting = kMd5;
  for (char& ch : shouting) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ASSERT_TRUE(Parse(upper, entry("a.txt", shouting, "1")));
  EXPECT_EQ(Text(upper.mFiles.front()->mMd5), kMd5) << "md5s name temp files in lower case";
}

TEST(SyncFsManifest, TheCancelFlagIsSeenByTheDownloadThread) {
  // The flag is shared by the whole process, so an earlier test may have left it set; the thread
  // below would then end without having waited for Cancel.
  SyncFs::SetCancelRequested(false);
  // Spins until it sees the flag. If Cancel did not reach other threads, the join below would
  // hang.
  std::thread download([] {
    while (!SyncFs::Manager::IsCancelled()) std::this_thread::yield();
  });
  SyncFs::Manager::Get().Cancel();
  download.join();
  EXPECT_TRUE(SyncFs::IsCancelRequested());
  SyncFs::Manager::Get().QueueRequest(String("no/such"), String(), String());
  EXPECT_FALSE(SyncFs::IsCancelRequested()) << "a queued request clears it";
  SyncFs::Manager::Destroy();
}

// One served file set: its manifest text, ETag and contents.
struct Served {
  std::string mManifest;
  // Held without quotes; the manifest route adds them, as the header's syntax requires.
  std::string mETag;
};

// Serves manifests and contents from maps that a test fills, and drives the syncs from Lua. Serve
// registers a set, Do starts the work, Pump runs frames until the callbacks have added to the Lua
// table "results", and Count tells what was really requested. The route handlers run on the
// server's threads and take mLock before they read the maps.
class SyncFsServerTest : public onlinetest::LoopbackServicesFixture {
 protected:
  SyncFsServerTest() : LoopbackServicesFixture("user/") {}

  void AddRoutes(loopback::Server& server) override {
    // Answers in a fixed order: a stalled name is held open, an unknown one gets 404, a matching
    // If-None-Match gets 304, and anything else the whole manifest.
    server.Get(R"(/syncfs/1/syncfs/([^/]+)\.json)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      if (mStalled.count(req.matches[1])) {
        // Held open until released (a minute at most), a space every 100 ms
        // so that the client's low-speed limit does not end it.
        const std::string name = req.matches[1];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The provider runs after this handler has returned and released its lock. It therefore
        // captures the name by value and locks again by itself.
        res.set_chunked_content_provider("application/json", [this, name, until](size_t, httplib::DataSink& sink) {
          bool held = false;
          {
            // Locked for the lookup alone. Sleeping with the lock held would block the test that
            // wants to take the name out, as well as the other requests.
            std::lock_guard<std::mutex> hold(mLock);
            held = mStalled.count(name) != 0;
          }
          if (held && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sink.write(" ", 1);
          } else {
            // Ends the answer with nothing but blanks in its body, so a released job receives no
            // manifest to install.
            sink.done();
          }
          return true;
        });
        return;
      }
      const auto found = mServed.find(req.matches[1]);
      if (found == mServed.end()) {
        res.status = 404;
        return;
      }
      const std::string tag = "\"" + found->second.mETag + "\"";
      res.set_header("ETag", tag);
      // Compares the whole quoted tag, so a client that sends the bare ETag would get the full
      // manifest again.
      if (req.get_header_value("If-None-Match") == tag) {
        res.status = 304;
        return;
      }
      res.set_content(found->second.mManifest, "application/json");
    });
    // Returns whatever bytes are stored under the digest without checking them, which lets a test
    // serve content that does not match.
    server.Get(R"(/content/([0-9a-f]+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mLock);
      const auto found = mContents.find(req.matches[1]);
      if (found == mContents.end()) {
        res.status = 404;
        return;
      }
      res.set_content(found->second, "application/octet-stream");
    });
  }
  void DestroyManagers() override { SyncFs::Manager::Destroy(); }

  // Runs Lua for its effect; 0 means that it neither failed to compile nor raised an error.
  int Do(const char* code) { return luaL_dostring(L, code); }

  // Serves a set under an ETag; each file's content is served by its md5.
  std::string Serve(const char* name, const char* etag, const std::vector<std::pair<std::string, std::string>>& files) {
    std::string text = R"({"fsk":"k","objects":[)";
    // Held until the manifest is stored too, so a request sees either the old set or the new one
    // complete with its contents. Contents of earlier sets stay available.
    std::lock_guard<std::mutex> lock(mLock);
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string md5 = Md5Of(files[i].second);
      // Files with equal contents share one entry and one URL, which is what makes "one download
      // per md5" observable.
      mContents[md5] = files[i].second;
      text += std::string(i ? "," : "") + R"({"name":")" + files[i].first + R"(","md5":")" + md5 + R"(","url":")" +
              mServer->Url("/content/" + md5) + R"(","content-length":)" + std::to_string(files[i].second.size()) + "}";
    }
    text += "]}";
    mServed[name] = Served{text, etag};
    return text;
  }

  // Runs frames until the completion arrived; the results seen by Lua.
  std::string Pump(size_t expected = 1) {
    // Update advances the manager and the queued script calls then deliver its callbacks to Lua.
    // "results" keeps growing through a test, so the expected count is the total so far: 2 for a
    // second sync, not 1. A timeout is not reported here; the caller sees it as a text that does
    // not match.
    WaitUntil([&] {
      SyncFs::Manager::Get().Update();
      ScriptManager::RunQueuedScriptCalls(L);
      return Run("#results") == luatest::Number(static_cast<float>(expected));
    }, 20000);
    return Run("table.concat(results, ',')");
  }
  // Counts repeated requests separately, so a retry of the same URL shows up as 2.
  size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (const loopback::Request& request : mServer->Requests())
      if (request.mPath.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  std::map<std::string, Served> mServed;
  std::map<std::string, std::string> mContents;
  std::set<std::string> mStalled;  // manifests held open until taken out
};

TEST_F(SyncFsServerTest, FoldersNamesAndRequestHeaders) {
  SyncFs::Manager& manager = SyncFs::Manager::Get();
  EXPECT_EQ(Text(manager.GetManifestURL(String("pack"))), mServer->Url("/syncfs/1/syncfs/pack.json"));
  ASSERT_TRUE(manager.EnsureInitialized());
  EXPECT_EQ(Text(manager.GetDataPath()), sUserFolder + "SyncFs/Data/");
  for (const char* folder : {"Data", "Temp", "Meta"})
    EXPECT_TRUE(mFolder.Exists((std::string("user/SyncFs/") + folder).c_str())) << folder;
  EXPECT_TRUE(ResourceConcreteLocation::Find(Symbol("<SyncFs>/Meta/")));
  EXPECT_EQ(manager.GetManifestHeaders(String("pack")).count(String("If-None-Match")), 0u) << "no ETag yet";
  // Stored bare and sent quoted: e1 becomes "e1" with its quotes in the header.
  manager.SetETag(String("pack"), String("e1"));
  EXPECT_EQ(Text(manager.GetManifestHeaders(String("pack"))[String("If-None-Match")]), "\"e1\"");
  EXPECT_EQ(manager.GetOrCreateFileSystem(String("../up")), nullptr) << "a name that would leave the data folder";
  ASSERT_NE(manager.GetOrCreateFileSystem(String("pack")), nullptr);
  EXPECT_TRUE(ResourceConcreteLocation::Find(Symbol("<SyncFs>/pack/")));

  // "Kestrove SyncFs URL" names the endpoint when set.
  PropertySet* prefs = mPrefs.GetHandleObjectPointer();
  // The setting replaces the server's base together with its /syncfs part; /1/syncfs/pack.json is
  // appended in both cases. It takes effect on the existing manager.
  Put<String>(*prefs, "Kestrove SyncFs URL", String("https://127.0.0.1:1/files"));
  EXPECT_EQ(Text(manager.GetManifestURL(String("pack"))), "https://127.0.0.1:1/files/1/syncfs/pack.json");
}

TEST_F(SyncFsServerTest, ASetInstallsStaysUpToDateAndSwitches) {
  // b and c have the same contents, so three files need two downloads.
  Serve("pack", "e1", {{"a.txt", "alpha"}, {"b.txt", "shared"}, {"c.txt", "shared"}});
  EXPECT_EQ(Do("SyncFsAsync('pack', 'Done', 'Progress')"), 0);
  EXPECT_EQ(Pump(), "'true:'");
  const std::string data = "user/SyncFs/Data/pack/";
  EXPECT_EQ(mFolder.Read((data + "a.txt").c_str()), "alpha");
  EXPECT_EQ(mFolder.Read((data + "b.txt").c_str()), "shared");
  EXPECT_EQ(mFolder.Read((data + "c.txt").c_str()), "shared");
  EXPECT_EQ(Count("/content/"), 2u) << "one download per md5";
  EXPECT_TRUE(loctest::ListFolder(mFolder.Path() + "user/SyncFs/Temp").empty()) << "contents moved into place";
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + "user/SyncFs/Meta"), std::vector<std::string>{"pack.json"});
  // 5 bytes of "alpha" plus 6 + 6 for "shared" twice: the size counts files, although just 11
  // bytes are fetched.
  EXPECT_EQ(Run("SyncFsSize('pack')"), "17.00");
  // In the last progress report the first value is a fraction above 0 and up to 1, and the third
  // is the set's total, again 17.
  ASSERT_EQ(Do("last = progress[#progress]"), 0);
  EXPECT_EQ(Run("last[1] > 0 and last[1] <= 1, last[3]"), "true,17.00");
  SyncFs::FileSystem* fs = SyncFs::Manager::Get().GetOrCreateFileSystem(String("pack"));
  ASSERT_NE(fs, nullptr);
  EXPECT_TRUE(fs->IsReady());
  EXPECT_EQ(Text(fs->GetCurrent().mETag), "e1");

  // The same ETag again: 304, up to date, reported as success.
  EXPECT_EQ(Do("SyncFsRefreshAsync('pack', 'Done')"), 0);
  EXPECT_EQ(Pump(2), "'true:,true:'");
  EXPECT_EQ(mServer->Requests().back().Header("If-None-Match"), "\"e1\"");
  EXPECT_EQ(Count("/content/"), 2u) << "nothing fetched";

  // A new manifest: a changed, c gone, d new.
  Serve("pack", "e2", {{"a.txt", "alpha 2"}, {"b.txt", "shared"}, {"d.txt", "delta"}});
  EXPECT_EQ(Do("SyncFsAsync('pack', 'Done')"), 0);
  EXPECT_EQ(Pump(3), "'true:,true:,true:'");
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + data), (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
  EXPECT_EQ(mFolder.Read((data + "a.txt").c_str()), "alpha 2");
  // The count rises from 2 to 4 for "alpha 2" and "delta"; b's contents are already in place and
  // are not fetched again.
  EXPECT_EQ(Count("/content/"), 4u) << "only the new contents";
  EXPECT_EQ(Text(SyncFs::Manager::Get().GetETag(String("pack"))), "e2");
  EXPECT_EQ(loctest::ListFolder(mFolder.Path() + "user/SyncFs/Meta"), std::vector<std::string>{"pack.json"});

  // A fresh manager (the next run) finds the set complete from its files.
  SyncFs::Manager::Destroy();
  SyncFs::FileSystem* again = SyncFs::Manager::Get().GetOrCreateFileSystem(String("pack"));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsReady());

  // Removes the stored manifest along with the files; a manifest left behind would describe files
  // that are gone.
  SyncFs::Manager::Get().Erase(String("pack"));
  EXPECT_TRUE(loctest::ListFolder(mFolder.Path() + data).empty());
  EXPECT_TRUE(loctest::ListFolder(mFolder.Path() + "user/SyncFs/Meta").empty());
}

// A sync on the calling thread: it installs at once and asks with the ETag
// of the manifest it committed. A file system without a manifest asks
// without one, whatever ETag is known, since "not modified" would leave it
// nothing to install.
TEST_F(SyncFsServerTest, SyncNowCommitsAtOnceAndAsksWithTheCommittedETag) {
  SyncFs::Manager& manager = SyncFs::Manager::Get();
  ASSERT_TRUE(manager.EnsureInitialized());
  Serve("pack", "e1", {{"a.txt", "alpha"}});
  SyncFs::FileSystem* fs = manager.GetOrCreateFileSystem(String("pack"));
  ASSERT_NE(fs, nullptr);
  // Plants the very tag the server holds. If the first sync sent it, the answer would be 304 and
  // a.txt would never arrive.
  manager.SetETag(String("pack"), String("e1"));
  auto manifestAsk = [&] {
    std::string header = "none";
    for (const loopback::Request& request : mServer->Requests())
      if (request.mPath.rfind("/syncfs/", 0) == 0) header = request.Header("If-None-Match");
    return header;
  };
  EXPECT_TRUE(fs->SyncNow()) << Text(fs->GetLastError());
  EXPECT_EQ(manifestAsk(), "<none>");
  EXPECT_EQ(mFolder.Read("user/SyncFs/Data/pack/a.txt"), "alpha");
  EXPECT_EQ(Text(manager.GetETag(String("pack"))), "e1");

  // A 304 is false here because nothing was committed, whereas the refresh started from Lua
  // reports the same answer as success.
  EXPECT_FALSE(fs->SyncNow()) << "not modified: nothing new to commit";
  EXPECT_EQ(manifestAsk(), "\"e1\"");
  EXPECT_EQ(mFolder.Read("user/SyncFs/Data/pack/a.txt"), "alpha");

  Serve("pack", "e2", {{"a.txt", "alpha 2"}});
  EXPECT_TRUE(fs->SyncNow());
  EXPECT_EQ(mFolder.Read("user/SyncFs/Data/pack/a.txt"), "alpha 2");
  EXPECT_EQ(Text(manager.GetETag(String("pack"))), "e2");
}

TEST_F(SyncFsServerTest, AFailedSwitchPutsThePreviousFilesBack) {
  Serve("pack", "e1", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
  Do("SyncFsAsync('pack', 'Done')");
  ASSERT_EQ(Pump(), "'true:'");
  // b.txt stays the same and a.txt changes, so the switch has an unchanged file to preserve as
  // well as one to restore.
  const std::string manifest = Serve("pack", "e2", {{"a.txt", "alpha 2"}, {"b.txt", "beta"}});
  SyncFs::FileSystem* fs = SyncFs::Manager::Get().GetOrCreateFileSystem(String("pack"));
  SyncFs::Manifest target;
  ASSERT_TRUE(SyncFs::ManifestParser::ParseText(target, manifest.data(), manifest.size()));
  // Fetches the new contents into the temp folder and leaves the installed files alone until
  // Commit, which gives the test a gap in which to take one away.
  ASSERT_TRUE(fs->DownloadFiles(target, String()));
  // The new content vanishes before the switch.
  ASSERT_TRUE(SyncFs::Manager::Get().GetTemp()->DeleteResource(Symbol(Md5Of("alpha 2").c_str())));
  // The switch cannot find the contents for a.txt, so it has to undo itself: old files, old ETag
  // and a set that is still ready.
  EXPECT_FALSE(fs->Commit(&target));
  EXPECT_EQ(Text(fs->GetLastError()), "SyncFS: SwitchTo");
  const std::string data = "user/SyncFs/Data/pack/";
  EXPECT_EQ(mFolder.Read((data + "a.txt").c_str()), "alpha");
  EXPECT_EQ(mFolder.Read((data + "b.txt").c_str()), "beta");
  EXPECT_EQ(Text(fs->GetCurrent().mETag), "e1") << "the previous manifest stays current";
  EXPECT_TRUE(fs->IsReady());
}

TEST_F(SyncFsServerTest, HostileAndFailedAnswers) {
  // Names that would leave the folder: refused, nothing written outside.
  const std::string md5 = Md5Of("evil");
  // The content is really on offer, so the zero downloads below come from refusing the name and
  // not from a 404.
  mContents[md5] = "evil";
  mServed["bad"] = Served{R"({"objects":[{"name":"../../escape.txt","md5":")" + md5 + R"(","url":")" +
                              mServer->Url("/content/" + md5) + R"(","content-length":4}]})",
                          "e1"};
  Do("SyncFsAsync('bad', 'Done')");
  EXPECT_EQ(Pump(), "'false:SyncFS: Manifest'");
  EXPECT_EQ(Count("/content/"), 0u);
  // From user/SyncFs/Data/bad/ the name "../../escape.txt" leads to user/SyncFs/escape.txt; the
  // next check looks one folder higher as well.
  EXPECT_FALSE(mFolder.Exists("user/SyncFs/escape.txt"));
  EXPECT_FALSE(mFolder.Exists("user/escape.txt"));

  // Content that is not what its md5 says: fetched twice, then refused.
  Serve("corrupt", "e1", {{"a.txt", "right"}});
  // "wrong" is as long as "right", 5 bytes, so the announced length fits and the digest alone
  // gives it away.
  mContents[Md5Of("right")] = "wrong";
  Do("SyncFsAsync('corrupt', 'Done')");
  EXPECT_EQ(Pump(2), "'false:SyncFS: Manifest,false:SyncFS: Digest'");
  // The refused set before this one fetched nothing, so both requests are attempts at this
  // content.
  EXPECT_EQ(Count("/content/"), 2u);
  EXPECT_TRUE(loctest::ListFolder(mFolder.Path() + "user/SyncFs/Temp").empty()) << "no wrong content under an md5";

  // Unknown to the server.
  Do("SyncFsAsync('missing', 'Done')");
  // When the manifest request itself fails, the HTTP status becomes the error text.
  EXPECT_EQ(Pump(3), "'false:SyncFS: Manifest,false:SyncFS: Digest,false:Http Status: 404'");

  // Cancelled downloads abort until the next request is queued.
  Serve("cancel", "e1", {{"a.txt", "alpha"}});
  SyncFs::FileSystem* fs = SyncFs::Manager::Get().GetOrCreateFileSystem(String("cancel"));
  SyncFs::Manifest manifest;
  const std::string text = mServed["cancel"].mManifest;
  ASSERT_TRUE(SyncFs::ManifestParser::ParseText(manifest, text.data(), text.size()));
  EXPECT_EQ(Do("SyncFsCancel()"), 0);
  // Called directly because a queued request would clear the cancel flag first. The content is
  // being served, so the failure comes from the flag.
  EXPECT_FALSE(fs->DownloadFiles(manifest, String()));

  // Offline: no base URL configured.
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  Do("SyncFsAsync('pack', 'Done')");
  EXPECT_EQ(Pump(4), "'false:SyncFS: Manifest,false:SyncFS: Digest,false:Http Status: 404,false:SyncFS: Offline'");
}

TEST_F(SyncFsServerTest, TheNewestRequestRunsFirst) {
  Serve("one", "e1", {{"a.txt", "one"}});
  Serve("two", "e1", {{"a.txt", "two"}});
  // Both are queued in one script before any Update, so neither has started when the manager
  // picks. Their results read the same, so the order is taken from the request paths.
  Do("SyncFsAsync('one', 'Done') SyncFsAsync('two', 'Done')");
  EXPECT_EQ(Pump(2), "'true:,true:'");
  std::vector<std::string> manifests;
  for (const loopback::Request& request : mServer->Requests())
    if (request.mPath.rfind("/syncfs/", 0) == 0) manifests.push_back(request.mPath);
  EXPECT_EQ(manifests, (std::vector<std::string>{"/syncfs/1/syncfs/two.json", "/syncfs/1/syncfs/one.json"}));
}

// Two restarts in one process, each leaving behind a job still fetching its
// manifest: the folders must stay while either job runs, not only the newer
// one. Takes two resets' waits (some 20 s).
TEST_F(SyncFsServerTest, EveryJobLeftBehindIsWatched) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStalled = {"old", "new"};
  }
  // Starts a job and waits until its manifest request has reached the server, so that it is
  // certainly in flight when the manager is destroyed. A failed ASSERT here leaves just the
  // lambda, not the test.
  auto leaveBehind = [&](const char* name) {
    SyncFs::Manager& manager = SyncFs::Manager::Get();
    manager.QueueRequest(String(name), String(), String());
    manager.Update();
    ASSERT_TRUE(WaitUntil([&] { return Count(std::string("/syncfs/1/syncfs/") + name) == 1; }, 20000));
    SyncFs::Manager::Destroy();  // its reset's wait ends with the job still running
  };
  leaveBehind("old");
  EXPECT_TRUE(SyncFs::Manager::IsJobLeftRunning());
  // The requests in flight with just the old job stalled. When the count falls back to this value,
  // the new job's request has ended.
  const int32_t oldOnly = HttpGetRequestsInFlight();
  leaveBehind("new");
  EXPECT_TRUE(SyncFs::Manager::IsJobLeftRunning());

  {
    std::lock_guard<std::mutex> lock(mLock);
    // The newer job is released first: tracking that kept just the latest job would now report
    // that none is left.
    mStalled.erase("new");
  }
  ASSERT_TRUE(WaitUntil([&] { return HttpGetRequestsInFlight() == oldOnly; }, 20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the job's last write follows its request's end
  EXPECT_TRUE(SyncFs::Manager::IsJobLeftRunning()) << "the older job still runs";
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStalled.erase("old");
  }
  // Turns false once the older job has ended too. Waiting for it also keeps the test from
  // finishing while that job is still at work.
  EXPECT_TRUE(WaitUntil([] { return !SyncFs::Manager::IsJobLeftRunning(); }, 20000));
}

TEST_F(SyncFsServerTest, WithoutAUserDataFolderNothingIsMade) {
  // Copies the current queries and empties one, so the other services keep working and the missing
  // folder is the sole difference.
  ProgramServices::ScriptQueries queries = ProgramServices::GetScriptQueries();
  queries.mGetUserDataPath = nullptr;
  ProgramServices::SetScriptQueries(queries);
  EXPECT_EQ(Run("SyncFsSize('pack')"), "0.00");
  // Erasing and loading without a folder must do nothing quietly; a Lua error would make this
  // nonzero.
  EXPECT_EQ(Do("SyncFsErase('pack') SyncFsLoad('pack')"), 0);
  Do("SyncFsAsync('pack', 'Done')");
  // The failure arrives through the callback like any other result, so a script needs no special
  // case for it.
  EXPECT_EQ(Pump(), "'false:SyncFS: Unavailable'");
  EXPECT_FALSE(mFolder.Exists("user"));
}

}  // namespace SyncFsTest
