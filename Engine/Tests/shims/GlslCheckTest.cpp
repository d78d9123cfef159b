// The GLSL the engine hands to GL, checked by the reference GLSL compiler
// (glslangValidator) as the GL back end composes it: the stages' own
// declarations and closing code around a plain body, and every shader
// source file of the engine and the demo (*.vert, *.frag and *.glsl under
// Engine/ and Demo/effects/). A mistake shows here, with the compiler's
// message, rather than as a shader that fails on the first frame.
// A .glsl file is a vertex shader when it writes gl_Position, else a pixel
// shader.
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
    out << D3D9Shim::ComposeGLSL(pixel, body);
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

TEST_F(GlslCheck, EveryShaderSourceCompiles) {
  const fs::path root(ENGINE_SOURCE_DIR);
  std::vector<fs::path> sources;
  for (const fs::path& top : {root / "Engine", root / "Demo" / "effects"}) {
    if (!fs::is_directory(top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".vert" || extension == ".frag" || extension == ".glsl"))
        sources.push_back(entry.path());
    }
  }
  for (const fs::path& source : sources) {
    std::ifstream in(source, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    const std::string extension = source.extension().string();
    const bool pixel = extension == ".frag" || (extension == ".glsl" && body.find("gl_Position") == std::string::npos);
    const std::string name = fs::relative(source, root).string();
    std::string flat = name;
    for (char& c : flat)
      if (c == '/' || c == '.') c = '_';
    const Outcome outcome = Check(flat, body, pixel);
    EXPECT_TRUE(outcome.mbPassed) << name << ":\n" << outcome.mMessages;
  }
  RecordProperty("sources", static_cast<int>(sources.size()));
}

}  // namespace
