/*
 * Tests the small platform helpers against real processes, signals and files rather than mocks.
 * Tests that need files put them in a temporary folder and hand its path to the helper, so the
 * machine's own files play no part. Tests that need a second process or a fatal signal fork, and
 * the child answers through its exit code or its death, because a failed expectation in the child
 * would not reach the parent's results. The lock, the message box record, the forced probe answer
 * and the registry folder outlive a single call, so the tests that set them also put them back.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "CrashHandler/CrashHandler.h"
#include "GraphicsProbe/GraphicsProbe.h"
#include "MachineId/MachineId.h"
#include "MessageBox/MessageBox.h"
#include "Registry/Registry.h"
#include "SingleInstance/SingleInstance.h"
#include "SystemInfo/SystemInfo.h"

namespace {

// A fresh folder under the temporary folder; files written by the tests are
// removed with it.
class Scratch {
 public:
  // mkdtemp overwrites the X's in place, so the pattern must be a writable array. The stored path
  // ends in '/', which lets callers append a bare file name; it stays empty if no folder could be
  // made.
  Scratch() {
    char pattern[] = "/tmp/shimtestXXXXXX";
    mPath = mkdtemp(pattern) != nullptr ? std::string(pattern) + "/" : std::string();
  }
  ~Scratch() {
    if (!mPath.empty()) std::system(("rm -rf '" + mPath + "'").c_str());
  }
  const std::string& Path() const { return mPath; }
  // Replaces a file that already exists. The unnamed stream closes at the end of the statement, so
  // the text can be read back as soon as this returns.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(mPath + name, std::ios::binary) << text;
  }
  // A file that is missing reads as an empty string.
  std::string Read(const std::string& name) const {
    std::ifstream in(mPath + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string mPath;
};

// Runs `body` in a child process and answers its wait status.
template <class Body>
int RunInChild(Body body) {
  // The body may leave early with its own _exit code; returning normally counts as 0. _exit rather
  // than return keeps the child from running the destructors of the test it was forked from, which
  // would delete the parent's scratch folder.
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

}  // namespace

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  Scratch folder;
  ASSERT_TRUE(SingleInstanceAcquireIn(folder.Path().c_str(), "GameEngine"));
  EXPECT_TRUE(SingleInstanceAcquireIn(folder.Path().c_str(), "GameEngine"));  // this process already holds it
  // Another process finds it held; another program name is free. A child
  // first drops its inherited copy, so it asks as a separate program would.
  // The refused one learns which process holds which lock file.
  const long holderId = static_cast<long>(getpid());
  // The exit code names the outcome: 0 the lock was wrongly granted, 4 the wrong process was
  // reported, 5 the wrong lock file, 3 refused with both right. The holder's id is taken before
  // the fork, as getpid in the child would give the child's.
  int status = RunInChild([&] {
    SingleInstanceRelease();
    SingleInstanceHolder holder;
    if (SingleInstanceAcquireIn(folder.Path().c_str(), "GameEngine", &holder)) _exit(0);
    if (holder.mProcessId != holderId) _exit(4);
    _exit(holder.mLockPath == folder.Path() + "GameEngine.lock" ? 3 : 5);  // the folder's path ends in '/'
  });
  EXPECT_EQ(WEXITSTATUS(status), 3);
  status = RunInChild([&] {
    SingleInstanceRelease();
    _exit(SingleInstanceAcquireIn(folder.Path().c_str(), "../Other") ? 0 : 3);
  });
  EXPECT_EQ(WEXITSTATUS(status), 0);
  SingleInstanceRelease();
  // No release in the child this time: the parent let go before the fork, so there is no held copy
  // to inherit.
  status = RunInChild([&] { _exit(SingleInstanceAcquireIn(folder.Path().c_str(), "GameEngine") ? 0 : 3); });
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CrashHandler, FullDumpSetting) {
  // "10" counts as on and " 1" as off, so neither an exact match with "1" nor skipping leading
  // blanks would pass. Null stands for a variable that is not set.
  const struct {
    const char* value;
    bool full;
  } kCases[] = {{"1", true}, {"10", true}, {"0", false}, {"", false}, {" 1", false}, {"yes", false},
                {nullptr, false}};
  for (const auto& c : kCases) EXPECT_EQ(CrashHandlerWantsFullDump(c.value), c.full) << (c.value ? c.value : "(none)");
}

// Whether the signal has a handler of its own (a sanitizer's) right now.
static bool HasHandler(int signal) {
  // With a null new action, sigaction only reports the current one and changes nothing.
  struct sigaction current = {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

TEST(CrashHandler, SanitizerBuildsKeepTheSanitizersHandlers) {
  // The position in this list is the bit in the child's exit code: if only SIGSEGV (0) and SIGILL
  // (2) changed, the code is 1 + 4 = 5. Five bits fit the eight that an exit status carries.
  const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction before[5];
    for (int i = 0; i < 5; ++i) sigaction(signals[i], nullptr, &before[i]);
    CrashHandlerInstall({"GameEngine", ""});
    int changed = 0;
    for (int i = 0; i < 5; ++i) {
      struct sigaction after = {};
      sigaction(signals[i], nullptr, &after);
      if (after.sa_handler != before[i].sa_handler) changed |= 1 << i;
    }
    _exit(changed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  for (int i = 0; i < 5; ++i) {
    // The parent never installs the crash handler here, so HasHandler still sees what the child
    // started with. A clear bit means the handler was kept, which is expected only where a
    // sanitizer had one; every other signal must have changed.
    const bool kept = kCrashHandlerKeepsSanitizerHandlers && HasHandler(signals[i]);
    EXPECT_EQ((WEXITSTATUS(status) >> i & 1) == 0, kept) << signals[i];
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(HasHandler(SIGSEGV));  // the address sanitizer reports faults itself
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0);
#endif
}

TEST(CrashHandler, FaultWritesReportAndStillEndsWithTheSignal) {
  Scratch folder;
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE}) {
    if (kCrashHandlerKeepsSanitizerHandlers && HasHandler(signal)) continue;  // the sanitizer reports it
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The report is looked up in the scratch folder under the child's process id, so the child
      // moves there before the fault.
      if (chdir(folder.Path().c_str()) != 0) _exit(2);
      // Set before the install and only in the child, leaving the test runner's environment alone.
      // SIGABRT is the one case that asks for a full dump.
      setenv("KESTROVE_ENABLE_FULLDUMP", signal == SIGABRT ? "1" : "0", 1);
      CrashHandlerInstall({"GameEngine", "default - Autobuild - 0123"});
      raise(signal);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A handler that wrote its report and then exited normally would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    const std::string report = folder.Read("crash-" + std::to_string(child) + ".txt");
    EXPECT_NE(report.find("Program: GameEngine\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Signal: " + std::string(signal == SIGSEGV ? "SIGSEGV" : signal == SIGABRT ? "SIGABRT"
                                                                                                      : "SIGFPE") +
                          " (" + std::to_string(signal) + ")\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(signal == SIGABRT ? "Dump: full\n" : "Dump: normal\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Comment: default - Autobuild - 0123\n"), std::string::npos) << report;
  }
}

TEST(MessageBox, ShownBoxesAreRecordedInOrder) {
  MessageBoxClearRecord();
  MessageBoxShow("Please install Direct3D.\n", "Kestrove Games");
  MessageBoxShow(nullptr, nullptr);
  const std::vector<MessageBoxRecord> record = MessageBoxGetRecord();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0].mText, "Please install Direct3D.\n");
  EXPECT_EQ(record[0].mCaption, "Kestrove Games");
  EXPECT_EQ(record[1].mText, "");
  MessageBoxClearRecord();
  EXPECT_TRUE(MessageBoxGetRecord().empty());
}

TEST(GraphicsProbe, PresentUnlessForced) {
  EXPECT_TRUE(GraphicsProbeAvailable());
  // 0 makes the probe answer no and 1 yes; ending on -1 leaves no forced "no" behind for later
  // tests.
  GraphicsProbeForce(0);
  EXPECT_FALSE(GraphicsProbeAvailable());
  GraphicsProbeForce(1);
  EXPECT_TRUE(GraphicsProbeAvailable());
  GraphicsProbeForce(-1);
  EXPECT_TRUE(GraphicsProbeAvailable());
}

TEST(MachineId, SerialsThatCanBeRead) {
  Scratch folder;
  EXPECT_TRUE(MachineIdReadSerials(folder.Path()).empty());
  folder.Write("product_serial", "PROD-2\n");
  folder.Write("board_serial", "\n");  // empty: no serial
  EXPECT_EQ(MachineIdReadSerials(folder.Path()), std::vector<std::string>{"PROD-2"});
  // The line ending goes, "\r" included, but the inner blank stays. The board serial comes first
  // although its file was written last.
  folder.Write("board_serial", "BOARD 1\r\n");
  EXPECT_EQ(MachineIdReadSerials(folder.Path()), (std::vector<std::string>{"BOARD 1", "PROD-2"}));
}

TEST(SystemInfo, ReadsDistributionAndProcessor) {
  Scratch folder;
  folder.Write("os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
  // Two processors are listed, and the first model name is the one expected.
  folder.Write("cpuinfo", "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7 CPU\nflags\t: fpu\n"
                          "processor\t: 1\nmodel name\t: second\n");
  const SystemInfoRecord record = SystemInfoRead(folder.Path() + "os-release", folder.Path() + "cpuinfo");
  EXPECT_EQ(record.mPrettyName, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(record.mCpuModel, "Intel(R) Core(TM) i7 CPU");
  // Neither file supplies these two; the kernel release differs between machines, so it is only
  // checked for being present.
  EXPECT_EQ(record.mSystemName, "Linux");
  EXPECT_FALSE(record.mKernelRelease.empty());

  const SystemInfoRecord missing = SystemInfoRead(folder.Path() + "none", folder.Path() + "none");
  EXPECT_TRUE(missing.mPrettyName.empty());
  EXPECT_TRUE(missing.mCpuModel.empty());
}

// A writer killed between its temporary file and the rename leaves the file
// behind: the folder's first use removes those of processes that are gone
// (and this process's own, none of which is under way then); a running
// process's and every other file stay.
TEST(Registry, TheFirstUseRemovesTemporaryFilesOfGoneWriters) {
  Scratch scratch;
  ASSERT_FALSE(scratch.Path().empty());
  // The child is waited for, so its id no longer belongs to even a zombie when the registry looks.
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  const std::string killed = "launcher.ini.tmp" + std::to_string(gone);
  const std::string own = "game.ini.tmp" + std::to_string(getpid());
  // The parent of the test process serves as a writer that is still running.
  const std::string running = "launcher.ini.tmp" + std::to_string(getppid());
  // Near misses that must stay: the real file, a name without ".ini", one with no process id, and
  // one whose id ends in a letter.
  const std::string others[] = {"launcher.ini", "notes.tmp" + std::to_string(gone), "launcher.ini.tmp",
                                "launcher.ini.tmp12x"};
  for (const std::string& name : {killed, own, running}) scratch.Write(name, "half");
  for (const std::string& name : others) scratch.Write(name, "login=player1\n");

  // The leftovers must be in place before this, since the clean-up happens once, at the folder's
  // first use by the read below.
  RegistrySetFolder(scratch.Path());
  std::string value;
  EXPECT_TRUE(RegistryRead("Launcher", "login", value));
  EXPECT_EQ(value, "player1");
  auto exists = [&](const std::string& name) { return access((scratch.Path() + name).c_str(), F_OK) == 0; };
  EXPECT_FALSE(exists(killed));
  EXPECT_FALSE(exists(own));
  EXPECT_TRUE(exists(running));
  for (const std::string& name : others) EXPECT_TRUE(exists(name)) << name;
  EXPECT_TRUE(RegistryWrite("Launcher", "login", "player2"));
  EXPECT_EQ(scratch.Read("launcher.ini"), "login=player2\n");
  // The scratch folder is about to be deleted, so the registry must not keep pointing at it.
  RegistrySetFolder(std::string());
}
