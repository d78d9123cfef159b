// The program sends nothing unless the player's services are configured: the
// packed demo, run with no "Kestrove API URL" in a network namespace that has
// only the loopback, under a system-call tracer, opens no internet socket and
// connects nowhere by the network (no name look-up either). Local sockets of
// the system libraries (the audio server, device events, the name-service
// cache) are not network traffic.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "resources/LocationTestSupport.h"
#include "support/ProgramRun.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(OfflineProgram, WithoutServicesTheDemoOpensNoNetworkSocket) {
  // As root (CI) a network namespace needs no user namespace.
  const std::string unshare = geteuid() == 0 ? "unshare -n" : "unshare -rn";
  if (std::system((unshare + " true >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no network namespace can be made here";
  ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "strace is installed by scripts/install-deps.sh";
  // A container may refuse the tracer its process tracing.
  if (std::system((unshare + " strace -f -qq -e trace=socket -o /dev/null true >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no process can be traced in a network namespace here";
  loctest::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string home = scratch.MakeFolder("home");
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string trace = scratch.Path() + "trace.txt";
  const std::string output = scratch.Path() + "stdout.txt";
  const std::string launcher = scratch.Path() + "run.sh";
  {
    std::ofstream script(launcher);
    // The leak checker cannot run under a tracer; the other runs of the demo check for leaks.
    script << "#!/bin/sh\nexport ASAN_OPTIONS=detect_leaks=0\nexec " << unshare << " strace -f -qq -e trace=socket,connect -o '" << trace << "' '"
           << ENGINE_PROGRAM_PATH << "'\n";
  }
  ASSERT_EQ(chmod(launcher.c_str(), 0755), 0);
  const pid_t child = programtest::StartProgram(launcher.c_str(), std::string(cwd) + "/Demo", home,
                                                {"ENGINE_CAPTURE_FILE=" + scratch.Path() + "frame.png",
                                                 "ENGINE_CAPTURE_FRAME=2", "ENGINE_CAPTURE_SIZE=64x64"},
                                                output, scratch.Path() + "stderr.txt");
  ASSERT_GT(child, 0);
  int status = programtest::WaitForExit(child, std::chrono::seconds(300));
  if (status == -1) kill(child, SIGKILL), waitpid(child, nullptr, 0);
  EXPECT_EQ(status, 0) << ReadText(scratch.Path() + "stderr.txt");
  EXPECT_NE(ReadText(output).find("Demo online: session log upload offline, cloud saves offline"), std::string::npos);
  const std::string calls = ReadText(trace);
  EXPECT_NE(calls.find("socket("), std::string::npos) << "the tracer saw the program's calls";
  for (const char* family : {"socket(AF_INET,", "socket(AF_INET6,", "sa_family=AF_INET,", "sa_family=AF_INET6,"})
    EXPECT_EQ(calls.find(family), std::string::npos) << family << " in:\n" << calls;
}

}  // namespace
