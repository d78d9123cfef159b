// The mesh tool from the build folder: a description it cannot build ends
// with status 1, one line on standard error and no file; a good one writes a
// mesh the engine's loader reads back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "resources/LocationTestSupport.h"

namespace {

struct ToolRun {
  // Stays -1 unless the tool exits by itself, so no test can take a run that was killed for an
  // exit with 0 or 1.
  int status = -1;
  std::string errors;
};

// Runs the tool through the shell and waits for it. The program is found relative to the working
// directory, so the tests must start in the build folder. Arguments are not quoted: the shell
// splits them at spaces. Standard output stays in out.txt for the caller to read, and the next run
// in the same folder overwrites it.
ToolRun MeshBuild(const loctest::ScratchFolder& folder, const std::string& arguments) {
  // The file name is appended directly, so the folder's path has to end with a separator.
  const std::string errors = folder.Path() + "errors.txt";
  const std::string command = "./meshbuild " + arguments + " 2>" + errors + " >" + folder.Path() + "out.txt";
  ToolRun run;
  const int raw = std::system(command.c_str());
  // The raw value packs the exit code with the way the process ended, so it is unpacked first. A
  // shell that cannot find the tool exits with 127, which fails the checks for 1 as well as those
  // for 0.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  run.errors = text.str();
  return run;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(MeshBuildToolTest, BadDescriptionsExitOneWithAMessageAndWriteNothing) {
  loctest::ScratchFolder folder;
  const std::string out = folder.MakeFolder("out");
  struct Case {
    const char* what;
    const char* text;
  };
  // Sizes and counts sit just outside what is accepted where they can: the flat box has height 0,
  // and a palette of one bone has only index 0, so bone 1 is past it.
  const Case cases[] = {
      {"no mesh statement", "box 0 0 0 1 1 1\n"},
      {"two names", "mesh thing.d3dmesh\nmesh other.d3dmesh\nbox 0 0 0 1 1 1\n"},
      {"unknown statement", "mesh thing.d3dmesh\ncone 0 0 0 1\n"},
      {"flat box", "mesh thing.d3dmesh\nbox 0 0 0 1 0 1\n"},
      {"box short of a size", "mesh thing.d3dmesh\nbox 0 0 0 1 1\n"},
      {"not a number", "mesh thing.d3dmesh\nbox 0 0 nan 1 1 1\n"},
      {"cylinder of two segments", "mesh thing.d3dmesh\ncylinder 0 0 0 1 1 2\n"},
      {"sphere of three segments", "mesh thing.d3dmesh\nsphere 0 0 0 1 3\n"},
      {"sphere without a radius", "mesh thing.d3dmesh\nsphere 0 0 0 0 16\n"},
      {"unknown slot", "mesh thing.d3dmesh\ntexture shiny a.d3dtx\nbox 0 0 0 1 1 1\n"},
      {"unknown alpha mode", "mesh thing.d3dmesh\nset a.d3dtx alpha Sparkle\nbox 0 0 0 1 1 1\n"},
      {"unknown flag", "mesh thing.d3dmesh\nset - flags Shiny\nbox 0 0 0 1 1 1\n"},
      {"bone past the palette", "mesh thing.d3dmesh\npalette root\nbone 1\nbox 0 0 0 1 1 1\n"},
      {"colour not hex", "mesh thing.d3dmesh\ncolour GG0000FF\nbox 0 0 0 1 1 1\n"},
      {"reflectivity not a number", "mesh thing.d3dmesh\nset a.d3dtx reflectivity shiny\nbox 0 0 0 1 1 1\n"},
      {"slot texture without a file", "mesh thing.d3dmesh\nset a.d3dtx lightmap\nbox 0 0 0 1 1 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same description and shares the output folder, so a mesh written
    // by one case would also fail the file check of those after it.
    folder.Write("bad.meshdesc", c.text);
    const ToolRun run = MeshBuild(folder, folder.Path() + "bad.meshdesc " + out);
    EXPECT_EQ(run.status, 1);
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the message begins with the tool's name.
    EXPECT_EQ(run.errors.rfind("meshbuild: ", 0), 0u) << run.errors;
    EXPECT_FALSE(Exists(out + "thing.d3dmesh"));
  }
  // A palette of 65 bones is one too many.
  std::string bones = "mesh thing.d3dmesh\npalette";
  // Names b0 to b64, which makes 65.
  for (int i = 0; i < 65; ++i) bones += " b" + std::to_string(i);
  // The palette statement is still open, so the appended text starts with the line break that ends
  // it.
  folder.Write("bad.meshdesc", (bones + "\nbox 0 0 0 1 1 1\n").c_str());
  EXPECT_EQ(MeshBuild(folder, folder.Path() + "bad.meshdesc " + out).status, 1);

  // Missing files and wrong argument counts.
  EXPECT_EQ(MeshBuild(folder, folder.Path() + "none.meshdesc " + out).status, 1);
  EXPECT_EQ(MeshBuild(folder, folder.Path() + "bad.meshdesc").status, 1);
  folder.Write("junk.d3dmesh", "not a mesh at all");
  // With --check the tool reads a finished mesh instead of a description, so this covers a failure
  // of the loading side.
  EXPECT_EQ(MeshBuild(folder, "--check " + folder.Path() + "junk.d3dmesh").status, 1);
}

TEST(MeshBuildToolTest, AGoodDescriptionWritesAMeshTheLoaderReads) {
  loctest::ScratchFolder folder;
  const std::string out = folder.MakeFolder("out");
  // A set statement applies to the shapes after it: the box goes into the first set, the cylinder
  // and the sphere share the second. The dash names no texture, which is why two sets need only
  // one.
  folder.Write("post.meshdesc",
               "# a post on a plate with a ball on top\n"
               "mesh post.d3dmesh\n"
               "set stone.d3dtx alpha eBlendModeAlpha\n"
               "box 0 0.05 0 1 0.1 1\n"
               "set - flags SelfIlluminated\n"
               "cylinder 0 0.1 0 0.1 2 6\n"
               "sphere 0 2.3 0 0.2 8\n");
  const ToolRun built = MeshBuild(folder, folder.Path() + "post.meshdesc " + out);
  ASSERT_EQ(built.status, 0) << built.errors;
  ASSERT_TRUE(Exists(out + "post.d3dmesh"));
  // This run replaces the out.txt of the build run, so the report read below is the check's.
  ASSERT_EQ(MeshBuild(folder, "--check " + out + "post.d3dmesh").status, 0);
  std::ifstream in(folder.Path() + "out.txt");
  std::stringstream text;
  text << in.rdbuf();
  // 24 box vertices, 6 x (4 + 3 + 3) cylinder vertices and 8 x 4 quads of
  // 4 sphere vertices; two sets, one texture.
  EXPECT_NE(text.str().find("mesh post.d3dmesh version 17"), std::string::npos) << text.str();
  // 24 + 60 + 128 = 212, the sphere's share being 32 quads of 4 vertices.
  EXPECT_NE(text.str().find("vertices 212 "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("sets 2 textures 1 palettes 0 warnings 0"), std::string::npos) << text.str();
  // The find must fail here: the report may not mention anything undrawn.
  EXPECT_EQ(text.str().find("undrawn"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("light-map coordinates"), std::string::npos) << text.str();
}

TEST(MeshBuildToolTest, ASetTakesTexturesOfOtherSlotsAndAReflectivity) {
  loctest::ScratchFolder folder;
  const std::string out = folder.MakeFolder("out");
  folder.Write("panel.meshdesc",
               "mesh panel.d3dmesh\n"
               "set stone.d3dtx lightmap panel_lm.d3dtx\n"
               "plane 0 0 0 1 1\n"
               "set stone.d3dtx normalmap flat.d3dtx reflectivity 0.75 flags SpecularGloss\n"
               "box 0 1 0 1 1 1\n");
  const ToolRun built = MeshBuild(folder, folder.Path() + "panel.meshdesc " + out);
  ASSERT_EQ(built.status, 0) << built.errors;
  ASSERT_EQ(MeshBuild(folder, "--check " + out + "panel.d3dmesh").status, 0);
  std::ifstream in(folder.Path() + "out.txt");
  std::stringstream text;
  text << in.rdbuf();
  // Each number is an index into the texture list of its own slot, with -1 for a slot the set does
  // not use. The line break at the end matters: without it "reflectivity 0" would also match the
  // start of 0.75.
  EXPECT_NE(text.str().find("flags 0x180 diffuse 0 lightmap 0 normalmap -1 reflectivity 0\n"), std::string::npos)
      << text.str();
  // The flags differ from the first set's by 0x2000000, and only this set asks for SpecularGloss.
  // Its normal map is index 0 although it is the third file named, because slots count separately.
  EXPECT_NE(text.str().find("flags 0x2000180 diffuse 0 lightmap -1 normalmap 0 reflectivity 0.75"), std::string::npos)
      << text.str();
  // Both sets name stone.d3dtx but it is stored once, so the three are stone, panel_lm and flat.
  EXPECT_NE(text.str().find("sets 2 textures 3 "), std::string::npos) << text.str();
  // The light-mapped set brings up this text, which the report of the post, a mesh without a light
  // map, must not contain.
  EXPECT_NE(text.str().find("light-map coordinates"), std::string::npos) << text.str();
}

}  // namespace
