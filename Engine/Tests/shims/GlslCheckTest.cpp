// The GLSL the engine hands to GL, checked by the reference GLSL compiler
// (glslangValidator) as the GL back end composes it: the stages' own
// declarations and closing code around a plain body. A mistake there shows
// here, with the compiler's message, rather than as every shader failing on
// the first frame. (Effect sources are compiled by the effect tool when the
// demo is built, with the defines each variance needs.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool mbPassed = false;
  std::string mMessages;
};

// Composes `body` for its stage, writes it under the build folder and asks
// the compiler about it.
Outcome Check(const std::string& name, const std::string& body, bool pixel) {
  const fs::path folder = fs::current_path() / "glsl-check";
  fs::create_directories(folder);
  const fs::path file = folder / (name + (pixel ? ".frag" : ".vert"));
  {
    std::ofstream out(file, std::ios::binary);
    out << D3D9Shim::ComposeShaderSource(pixel, body);
  }
  Outcome outcome;
  FILE* pipe = popen(("glslangValidator '" + file.string() + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) outcome.mMessages += buffer;
  outcome.mbPassed = pclose(pipe) == 0;
  return outcome;
}

bool HaveCompiler() { return std::system("glslangValidator --version > /dev/null 2>&1") == 0; }

bool OnCI() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

class GlslCheck : public testing::Test {
 protected:
  void SetUp() override {
    if (HaveCompiler()) return;
    // CI installs the compiler: a missing one must not pass unchecked there.
    if (OnCI()) FAIL() << "glslangValidator is not installed";
    GTEST_SKIP() << "glslangValidator is not installed";
  }
};

TEST_F(GlslCheck, TheStagesOwnCodeCompilesAndAMistakeIsCaught) {
  const struct {
    const char* name;
    const char* body;
    bool pixel;
    bool passes;
  } cases[] = {
      {"plain-vertex", "layout(location = 0) in vec4 dx_Position;\nvoid main() { gl_Position = dx_Position * vc[0].x; }",
       false, true},
      {"plain-pixel", "void main() { oC0 = pc[0]; }", true, true},
      {"mistake-pixel", "void main() { oC0 = undeclared; }", true, false},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Check(c.name, c.body, c.pixel);
    EXPECT_EQ(outcome.mbPassed, c.passes) << c.name << ":\n" << outcome.mMessages;
  }
}

}  // namespace
