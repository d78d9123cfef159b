// VKTSendTracking through the usage-tracking library the tests build beside
// their program (stub/TrackingStub.c), found by name on the program's run path.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "UsageTracking/UsageTracking.h"
#include "script/LuaResultsSupport.h"
#include "script/ScriptTestSupport.h"

namespace UsageTrackingTest {

// A bare file name without a slash makes dlopen search the run path instead of opening a fixed
// path.
constexpr const char* kStub = "libtrackingstub.so";

// The stub's call count and the four texts of its last call.
int LastCall(std::vector<std::string>& args) {
  // The call count and texts live in the library's static data, so they carry over between calls
  // only while the same loaded copy stays in the process.
  void* handle = dlopen(kStub, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return -1;
  using LastCallFunction = int (*)(const char**);
  auto lastCall = reinterpret_cast<LastCallFunction>(dlsym(handle, "TrackingStubLastCall"));
  const char* texts[4] = {};
  const int calls = lastCall ? lastCall(texts) : -1;
  // The texts point into the library's own arrays, so they are copied before dlclose may unmap
  // them.
  args.assign(texts, texts + 4);
  dlclose(handle);
  return calls;
}

class UsageTrackingTest : public scripttest::ScriptFixture {
 protected:
  // The library name is set through a static call and outlives the fixture; left alone, the stub
  // would still be named for whichever test runs next.
  void TearDown() override {
    UsageTracking::SetLibraryName("libum.so");
    scripttest::ScriptFixture::TearDown();
  }
};

TEST_F(UsageTrackingTest, SendsFourTextsWithTheVersionForAnEmptyValue) {
  UsageTracking::SetLibraryName(kStub);
  const struct {
    const char* mCall;
    std::vector<std::string> mArgs;
  } cases[] = {
      {"VKTSendTracking('start')", {"start", "2.5.0.3", "true", "2.5.0.3"}},
      {"VKTSendTracking('level', 'two')", {"level", "two", "true", "2.5.0.3"}},
      {"VKTSendTracking('level', '')", {"level", "2.5.0.3", "true", "2.5.0.3"}},
      {"VKTSendTracking('quit', 'x', true)", {"quit", "x", "true", "2.5.0.3"}},
      {"VKTSendTracking('many', 'x', false, 'y')", {"many", "2.5.0.3", "true", "2.5.0.3"}},
      {"VKTSendTracking()", {"", "2.5.0.3", "true", "2.5.0.3"}},
  };
  std::vector<std::string> args;
  int calls = LastCall(args);
  ASSERT_GE(calls, 0) << "the stub library is on the program's run path";
  for (const auto& c : cases) {
    // select('#', ...) counts returned values, so "0.00" means the script function returns nothing
    // at all, not even nil.
    EXPECT_EQ(luatest::Results(L, std::string("select('#', ") + c.mCall + ")"), "0.00") << c.mCall;
    // The pre-increment demands exactly one library call per script call: a skipped or doubled
    // call fails here even if the texts match.
    EXPECT_EQ(LastCall(args), ++calls) << c.mCall;
    EXPECT_EQ(args, c.mArgs) << c.mCall;
  }
}

TEST_F(UsageTrackingTest, WithoutALibraryNothingIsCalled) {
  std::vector<std::string> args;
  const int before = LastCall(args);
  ASSERT_GE(before, 0);
  // The last two names lead to the stub that LastCall has just opened, so they are refused for
  // containing a path, not because the library is absent.
  const char* names[] = {"", "libnosuchtracking.so", "./libtrackingstub.so", "stub/libtrackingstub.so"};
  for (const char* name : names) {
    UsageTracking::SetLibraryName(name);
    UsageTracking::Library library;
    EXPECT_FALSE(UsageTracking::Load(library)) << name << ": a path or an unknown name loads nothing";
    EXPECT_EQ(luatest::Results(L, "select('#', VKTSendTracking('e', 'v', true))"), "0.00") << name;
  }
  EXPECT_EQ(LastCall(args), before);
}

}  // namespace UsageTrackingTest
