/*
 * Runs DataStreamFile_Posix against real files in a fresh folder under /tmp. Input files are
 * written, and results read back, with plain stdio, so a fault in the stream class cannot hide
 * itself by being on both sides of a comparison. Streams opened with OpenAlways change the file in
 * place, while those opened with CreateAlways fill a new file that takes over the name when the
 * last stream on it is released. That is why the replacement tests hold their streams in an inner
 * block and look at the folder after it: moving a check inside the block changes what it proves.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "resources/DataStreamCached.h"
#include "resources/DataStreamFile.h"
#include "resources/DataStreamMemory.h"
#include "ArchiveTestSupport.h"
#include "LocationTestSupport.h"
#include "StreamTestSupport.h"

using namespace streamtest;

namespace {

// Google Test builds a new fixture object for each test, so the folder starts empty and a test may
// compare the whole listing with the names it expects.
class DataStreamFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/strmtestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mFolder = pattern;
  }
  // Runs even when SetUp failed; mFolder is then empty, and RemoveTree("") neither opens nor
  // removes anything.
  void TearDown() override { RemoveTree(mFolder); }

  // Works depth first because rmdir takes only empty folders. Errors are ignored, so a leftover
  // does not fail the test.
  static void RemoveTree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Following "." would recurse without end, and ".." would climb out of the test's folder
        // and delete its siblings.
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st;
        // lstat looks at the entry itself: a symbolic link to a folder is unlinked, not entered,
        // so nothing outside the tree is deleted through it.
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          RemoveTree(child);
        else
          unlink(child.c_str());
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  }

  std::string PathOf(const std::string& name) const { return mFolder + "/" + name; }

  // Replaces any earlier content, which lets loops reset the same name on each round. A failed
  // ASSERT here leaves only this helper, and the calling test goes on.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    FILE* f = fopen(PathOf(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
  }

  // A missing file and an empty one both give an empty vector, so use FolderEntries or access()
  // where the difference matters.
  std::vector<uint8_t> ReadFile(const std::string& name) const {
    std::vector<uint8_t> bytes;
    FILE* f = fopen(PathOf(name).c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
  }

  std::vector<std::string> FolderEntries() const { return loctest::ListFolder(mFolder); }

  Ptr<DataStream> Open(const std::string& name, uint32_t access, uint32_t disposition) const {
    return DataStreamFile_Posix::Open(String(PathOf(name).c_str()), access, disposition);
  }

  std::string mFolder;
};

constexpr uint32_t kRead = DataStreamFile_Posix::eAccess_Read;
constexpr uint32_t kWrite = DataStreamFile_Posix::eAccess_Write;

}  // namespace

TEST_F(DataStreamFileTest, ReadsAreCutAtTheEndOfTheFile) {
  WriteFile("f.bin", Pattern(120));
  Ptr<DataStream> stream = Open("f.bin", kRead, DataStreamFile_Posix::eDisposition_OpenExisting);
  ASSERT_TRUE(stream);
  struct Case {
    uint64_t offset;
    uint32_t size, processed;
  } cases[] = {{0, 120, 120}, {90, 100, 30}, {120, 10, 0}, {500, 10, 0}, {UINT64_MAX - 2, 10, 0}};
  // At 90, only 120 - 90 = 30 of the 100 bytes exist. The last case guards the range arithmetic:
  // UINT64_MAX - 2 + 10 wraps round to 7, which would look like an end inside the file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const ReadResult r = ReadAt(*stream, c.offset, c.size);
    // Running out of file is not an error: the read succeeds and the count tells how much arrived,
    // down to 0.
    EXPECT_TRUE(r.mbResult);
    ASSERT_EQ(r.mProcessed, c.processed);
    EXPECT_EQ(std::vector<uint8_t>(r.mBytes.begin(), r.mBytes.begin() + r.mProcessed), Pattern(c.processed, c.offset));
  }
  DataStreamInfo info;
  stream->GetInfo(info);
  EXPECT_EQ(info.mSize, 120u);
  EXPECT_EQ(info.mDeviceClass, eDataStreamDevice_File);
  // A stream opened for reading only cannot write.
  EXPECT_FALSE(WriteAt(*stream, 0, "x", 1));
}

TEST_F(DataStreamFileTest, WindowsAreFileStreamsOfTheirOwn) {
  WriteFile("f.bin", Pattern(100));
  Ptr<DataStream> stream = Open("f.bin", kRead, DataStreamFile_Posix::eDisposition_OpenExisting);
  struct Case {
    uint64_t offset, size, reportedSize;
  } cases[] = {{16, 8, 8}, {200, 0, 0}, {90, 50, 10}, {0, 0, 100}};
  // A size of 0 asks for everything up to the end, hence 100 for {0, 0}. A window of 50 at 90
  // reports the 10 bytes that exist, and one starting past the end reports 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Ptr<DataStream> window = stream->GetWindow(c.offset, c.size);
    // The window has to be a file stream itself, not a generic DataStreamSubStream wrapped around
    // one.
    ASSERT_NE(dynamic_cast<DataStreamFile_Posix*>(window.get()), nullptr);
    EXPECT_EQ(window->GetSize(), c.reportedSize);
  }

  Ptr<DataStream> outer = stream->GetWindow(10, 50);
  // The outer window covers file bytes 10 to 60, so this one starts at 10 + 40 = 50 and has 10
  // bytes left, although the file goes on to 100.
  Ptr<DataStream> inner = outer->GetWindow(40, 0);  // the rest of the outer window only
  stream = nullptr;
  outer = nullptr;  // a window outlives what it was cut from
  EXPECT_EQ(inner->GetSize(), 10u);
  const ReadResult r = ReadAt(*inner, 0, 100);
  EXPECT_EQ(r.mProcessed, 10u);
  EXPECT_EQ(std::vector<uint8_t>(r.mBytes.begin(), r.mBytes.begin() + 10), Pattern(10, 50));
  // Here "the rest" is nothing; the 0 left over must not be taken as a request for an unlimited
  // window.
  EXPECT_EQ(inner->GetWindow(10, 0)->GetSize(), 0u);  // at the outer end: empty
}

// Four windows of 256 KiB split one 1 MiB file. Reads that moved a shared file position would hand
// one thread another's bytes, which the comparison with Pattern at the absolute offset reveals.
TEST_F(DataStreamFileTest, WindowsReadInParallel) {
  const std::vector<uint8_t> bytes = Pattern(1 << 20);
  WriteFile("f.bin", bytes);
  Ptr<DataStream> stream = Open("f.bin", kRead, DataStreamFile_Posix::eDisposition_OpenExisting);
  std::vector<std::thread> threads;
  // Sized before the threads start; each thread touches only its own element, so no lock is
  // needed, and the counts are read after the joins.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    Ptr<DataStream> window = stream->GetWindow(t * (1 << 18), 1 << 18);
    // The window is captured by value so that the thread holds its own reference after the loop's
    // variable is gone.
    threads.emplace_back([window, t, &ok] {
      for (int i = 0; i < 16; ++i) {
        const ReadResult r = ReadAt(*window, i * 16384, 16384);
        if (r.mProcessed == 16384 && r.mBytes == Pattern(16384, t * (1 << 18) + i * 16384)) ++ok[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(ok[t], 16) << t;
}

TEST_F(DataStreamFileTest, OpenDispositionsAndAccess) {
  struct Case {
    const char* name;
    bool exists;
    uint32_t access, disposition;
    bool opens;
    bool existsAfter;
  } cases[] = {
      {"missing2", false, kRead, DataStreamFile_Posix::eDisposition_OpenExisting, false, false},
      {"missing1", false, kRead | kWrite, DataStreamFile_Posix::eDisposition_OpenAlways, true, true},
      {"missing0", false, kWrite, DataStreamFile_Posix::eDisposition_CreateAlways, true, true},
      {"present2", true, kRead, DataStreamFile_Posix::eDisposition_OpenExisting, true, true},
      {"badDisposition", true, kRead, 3, false, true},
      {"noAccess", true, 0, DataStreamFile_Posix::eDisposition_OpenExisting, false, true},
  };
  // Opening and existing are checked separately: a refused open must neither create a missing file
  // nor remove a present one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) WriteFile(c.name, Pattern(5));
    {
      // The stream is released before the existence check, because a file made with CreateAlways
      // gets its name only then.
      Ptr<DataStream> stream = Open(c.name, c.access, c.disposition);
      EXPECT_EQ(static_cast<bool>(stream), c.opens);
    }
    EXPECT_EQ(access(PathOf(c.name).c_str(), F_OK) == 0, c.existsAfter);
  }
  EXPECT_EQ(DataStreamFile_Posix::Open(String(), kRead, 2), nullptr);
  // A folder is not a file, whatever the disposition.
  mkdir(PathOf("folder").c_str(), 0755);
  EXPECT_EQ(Open("folder", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways), nullptr);
}

TEST_F(DataStreamFileTest, WritesTruncateAndBackslashPaths) {
  mkdir(PathOf("sub").c_str(), 0755);
  // A backslash is an ordinary name character on POSIX. Without conversion this would name a file
  // "...\sub\w.bin" in /tmp, and the read of "sub/w.bin" below would find nothing.
  const std::string windowsStyle = mFolder + "\\sub\\w.bin";
  Ptr<DataStream> stream = DataStreamFile_Posix::Open(String(windowsStyle.c_str()), kRead | kWrite,
                                                      DataStreamFile_Posix::eDisposition_OpenAlways);
  ASSERT_TRUE(stream);
  const std::vector<uint8_t> data = Pattern(64);
  uint32_t processed = 0;
  EXPECT_TRUE(WriteAt(*stream, 0, data.data(), 64, &processed));
  EXPECT_EQ(processed, 64u);
  // OpenAlways writes in place, so the bytes show under the name while the stream is still open.
  EXPECT_EQ(ReadFile("sub/w.bin"), data);

  // A window writes only inside itself.
  Ptr<DataStream> window = stream->GetWindow(60, 8);
  // Offset 2 in an 8-byte window leaves room for 6 of the 20 bytes. The call still succeeds, so a
  // caller has to look at the count.
  EXPECT_TRUE(WriteAt(*window, 2, data.data(), 20, &processed));
  EXPECT_EQ(processed, 6u);
  // The window keeps its 8 bytes although only 4 existed when it was cut, so the write extends the
  // file from 64 to 60 + 8 = 68.
  EXPECT_EQ(stream->GetSize(), 68u);

  EXPECT_TRUE(stream->Truncate(10));
  EXPECT_EQ(stream->GetSize(), 10u);
  EXPECT_TRUE(window->Truncate(0));  // counted from the file's start, not the window's
  EXPECT_EQ(stream->GetSize(), 0u);
  EXPECT_EQ(window->GetSize(), 0u);
  // Cut to 32 bits, this size would come back as 705,032,704.
  EXPECT_TRUE(stream->Truncate(5000000000ull));  // sizes beyond 32 bits
  EXPECT_EQ(stream->GetSize(), 5000000000ull);
  EXPECT_TRUE(stream->Truncate(0));
}

TEST_F(DataStreamFileTest, LongNamesWork) {
  // A folder chain well past the old 260-character limit and a file name of
  // the longest length a folder entry may have.
  std::string relative;
  // mkdir makes only the last part of a path, so each level is created before the next is added.
  // Six levels of 61 characters and the 255 of the file name give 621.
  for (int i = 0; i < 6; ++i) {
    relative += std::string(60, static_cast<char>('a' + i));
    ASSERT_EQ(mkdir(PathOf(relative).c_str(), 0755), 0);
    relative += "/";
  }
  relative += std::string(255, 'z');
  ASSERT_GT(PathOf(relative).size(), 600u);
  const std::vector<uint8_t> data = Pattern(100);
  {
    // With the name already at the limit, the new file cannot be called after its target plus a
    // suffix; it needs a short name of its own.
    Ptr<DataStream> stream = Open(relative, kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(WriteAt(*stream, 0, data.data(), 100));
  }
  Ptr<DataStream> stream = Open(relative, kRead, DataStreamFile_Posix::eDisposition_OpenExisting);
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAt(*stream, 0, 100).mBytes, data);
}

TEST_F(DataStreamFileTest, ReplacingAFileShowsTheNewBytesOnlyWhenComplete) {
  WriteFile("save.bin", std::vector<uint8_t>(1000, 'O'));
  // Set explicitly so that the mode checked below does not depend on the umask: the replacement
  // has to take over the old file's permissions.
  chmod(PathOf("save.bin").c_str(), 0640);
  const std::vector<uint8_t> data = Pattern(300);
  {
    Ptr<DataStream> stream = Open("save.bin", kRead | kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 0u);  // a new empty file
    // The file is still empty, yet a window may start at 200 and be written later.
    Ptr<DataStream> window = stream->GetWindow(200, 0);
    EXPECT_TRUE(WriteAt(*stream, 0, data.data(), 200));
    // The window now holds the new file alone, so the replacement has to wait for it too.
    stream = nullptr;
    EXPECT_EQ(ReadFile("save.bin"), std::vector<uint8_t>(1000, 'O'));  // still the old file
    // Offset 0 of the window is byte 200 of the file, which completes the 300 bytes.
    EXPECT_TRUE(WriteAt(*window, 0, data.data() + 200, 100));
  }
  EXPECT_EQ(ReadFile("save.bin"), data);
  struct stat st;
  ASSERT_EQ(stat(PathOf("save.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"save.bin"});  // no temporary left behind

  // Through a link, the file it names is replaced and the link stays.
  ASSERT_EQ(symlink(PathOf("save.bin").c_str(), PathOf("link").c_str()), 0);
  {
    Ptr<DataStream> stream = Open("link", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(WriteAt(*stream, 0, "new", 3));
  }
  EXPECT_EQ(ReadFile("save.bin"), std::vector<uint8_t>({'n', 'e', 'w'}));
  struct stat lst;
  // stat would follow the link and describe save.bin; lstat shows whether the link itself
  // survived.
  ASSERT_EQ(lstat(PathOf("link").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
}

TEST_F(DataStreamFileTest, AFailedWriteLeavesTheOldFile) {
  WriteFile("save.bin", std::vector<uint8_t>(100, 'O'));
  // Writes past 4 KiB fail (EFBIG) for this process.
  bool writeResult = true;
  uint32_t processed = 0;
  ASSERT_TRUE(WithFileSizeLimit(4096, [&] {
    // If the open fails, writeResult stays true and the check after the lambda fails, so a null
    // stream cannot pass unnoticed.
    Ptr<DataStream> stream = Open("save.bin", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    if (stream) {
      const std::vector<uint8_t> data = Pattern(10000);
      writeResult = WriteAt(*stream, 0, data.data(), 10000, &processed);
    }
  }));
  EXPECT_FALSE(writeResult);
  // The part that fitted under the limit is reported even though the write as a whole failed.
  EXPECT_EQ(processed, 4096u);
  // Nobody called AbandonWrite: a failed write alone is enough to keep the release from replacing
  // the old file.
  EXPECT_EQ(ReadFile("save.bin"), std::vector<uint8_t>(100, 'O'));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"save.bin"});
}

// A writer abandons through whatever stream it holds: the file itself, or a
// window or cached stream wrapped around it.
TEST_F(DataStreamFileTest, AnAbandonedReplacementLeavesTheOldFileThroughEveryWrapper) {
  const struct {
    const char* name;
    Ptr<DataStream> (*wrap)(const Ptr<DataStream>& file);
  } cases[] = {
      {"file", [](const Ptr<DataStream>& file) { return file; }},
      {"window", [](const Ptr<DataStream>& file) {
         return DataStreamSubStream::Create(file, file->mResourceAddress, DataStreamWindow{0, 0});
       }},
      {"cached", [](const Ptr<DataStream>& file) {
         Ptr<DataStream> cache = CreateMemoryStream(Symbol("cache"), 4096, eMemoryStreamAlloc_MainHeap);
         return CreateCachedStream(WeakPtr<DataStream>(cache.get()), file);
       }},
  };
  for (const auto& c : cases) {
    WriteFile("save.bin", std::vector<uint8_t>(100, 'O'));
    {
      // The test keeps only the wrapper, so AbandonWrite has to be passed on to the file stream
      // beneath it.
      Ptr<DataStream> stream = c.wrap(Open("save.bin", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways));
      ASSERT_NE(stream, nullptr) << c.name;
      const std::vector<uint8_t> data = Pattern(50);
      // The write must succeed first; otherwise the old file would survive because of the failure
      // and the abandon would prove nothing.
      ASSERT_TRUE(WriteAt(*stream, 0, data.data(), 50)) << c.name;
      stream->AbandonWrite();
    }
    EXPECT_EQ(ReadFile("save.bin"), std::vector<uint8_t>(100, 'O')) << c.name;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"save.bin"}) << c.name;
  }
}

// The shared whole copy abandons a short copy by itself, and an empty source
// copies nothing and succeeds.
TEST_F(DataStreamFileTest, AShortWholeCopyKeepsTheOldFile) {
  WriteFile("save.bin", std::vector<uint8_t>(100, 'O'));
  std::vector<uint8_t> source = Pattern(5000);
  {
    Ptr<DataStream> target = Open("save.bin", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    ASSERT_NE(target, nullptr);
    // A source that fails reads past byte 4000.
    Ptr<DataStream> failing(new arctest::CountingStream(source));
    // mFailFrom belongs to CountingStream and is out of reach through Ptr<DataStream>; the cast
    // holds because the object was created just above.
    static_cast<arctest::CountingStream*>(failing.get())->mFailFrom = 4000;
    EXPECT_FALSE(failing->CopyAllTo(target));
  }
  EXPECT_EQ(ReadFile("save.bin"), std::vector<uint8_t>(100, 'O'));
  {
    Ptr<DataStream> target = Open("save.bin", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    // The same copy from a source that does not fail replaces the file, so the result above comes
    // from the short read.
    EXPECT_TRUE(StreamOver(source)->CopyAllTo(target));
  }
  EXPECT_EQ(ReadFile("save.bin"), source);
}

TEST_F(DataStreamFileTest, TemporaryFilesVanishWhenClosed) {
  const char* oldTmp = getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer from getenv. oldTmp is still tested at the
  // end to tell an unset variable from an empty one.
  const std::string saved = oldTmp ? oldTmp : "";
  // Sends the temporary file to the folder this test can list. The variable belongs to the whole
  // process, so it is put back for later tests.
  setenv("TMPDIR", mFolder.c_str(), 1);
  {
    Ptr<DataStream> temp = DataStreamFile_Posix::CreateTemp(ResourceAddress(Symbol("scratch")));
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->mResourceAddress, ResourceAddress(Symbol("scratch")));
    const std::vector<uint8_t> data = Pattern(5000);
    EXPECT_TRUE(WriteAt(*temp, 0, data.data(), 5000));
    EXPECT_EQ(ReadAt(*temp, 0, 5000).mBytes, data);
    EXPECT_TRUE(FolderEntries().empty());  // never visible in the folder
  }
  EXPECT_TRUE(FolderEntries().empty());
  if (oldTmp)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

// A save killed before its rename leaves its new file behind. The sweep
// removes those whose writer is gone, and this process's own unless it is
// writing them now; another running process's files and every other name stay.
TEST_F(DataStreamFileTest, StaleReplacementsOfGoneWritersAreRemoved) {
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
  // otherwise run and flush twice.
  if (gone == 0) _exit(0);
  int status = 0;
  // Until it is reaped, an exited child still occupies its process id and would count as existing.
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  // Builds the name of a replacement's new file: ".tmp", the writer's process id in hex, then two
  // parts separated by dots.
  auto tempName = [](pid_t pid, const char* rest) {
    char name[64];
    snprintf(name, sizeof(name), ".tmp%x.%s", static_cast<unsigned>(pid), rest);
    return std::string(name);
  };
  const std::string goneName = tempName(gone, "0.5f3a");
  const std::string ownName = tempName(getpid(), "7.1");
  // The parent process is certainly another one, and it is alive while the test runs.
  const std::string runningName = tempName(getppid(), "0.1");
  // Near misses of the pattern: no id, an id that is not hex, one part or three instead of two,
  // and extra characters before or after.
  const std::vector<std::string> others = {"save.bin", ".tmp", ".tmpzz.1.2", tempName(gone, "1"),
                                           tempName(gone, "1.2.3"), "x" + goneName, goneName + "~"};
  for (const std::string& name : others) WriteFile(name, {1});
  for (const std::string& name : {goneName, ownName, runningName}) WriteFile(name, {2});
  ASSERT_EQ(mkdir(PathOf(tempName(gone, "2.2")).c_str(), 0700), 0);  // a folder is never removed

  {
    // A replacement under way in this process keeps its new file.
    Ptr<DataStream> writing = Open("save.bin", kWrite, DataStreamFile_Posix::eDisposition_CreateAlways);
    ASSERT_TRUE(writing);
    // The 5 are the gone, own and running names, the folder, and the new file of the stream just
    // opened.
    ASSERT_EQ(FolderEntries().size(), others.size() + 5);
    // Removes goneName and ownName. The latter carries this process's id, but no open stream is
    // writing it, unlike the file behind "writing".
    EXPECT_EQ(DataStreamFile_Posix::RemoveStaleReplacements(String(mFolder.c_str())), 2);
    std::vector<std::string> left = FolderEntries();
    EXPECT_EQ(left.size(), others.size() + 3);
    for (const std::string& name : others) EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
    EXPECT_NE(std::find(left.begin(), left.end(), runningName), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), goneName), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), ownName), left.end());
    EXPECT_TRUE(WriteAt(*writing, 0, "new", 3));
  }
  // The replacement completes after the sweep, which shows that its new file was left alone.
  EXPECT_EQ(ReadFile("save.bin"), std::vector<uint8_t>({'n', 'e', 'w'}));
  // A folder that cannot be listed counts as nothing removed.
  EXPECT_EQ(DataStreamFile_Posix::RemoveStaleReplacements(String((mFolder + "/missing").c_str())), 0);
}
