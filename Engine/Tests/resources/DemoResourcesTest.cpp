// The packed demo game (build folder "Demo/") describes its own data: the
// framer runs its "_res" script and the demo's scripts are then found from
// the root through the sets that script registered; a second data folder
// injected from Lua adds its resources the same way.
#include <unistd.h>

#include <string>

#include "resources/ResourceFramer.h"
#include "script/ScriptTestSupport.h"

namespace {

class DemoResourcesTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    scripttest::ScriptFixture::SetUp();
    ResourceFramer::Create();
  }
  void TearDown() override {
    ResourceFramer::Destroy();
    ResourcePatchSet::DestroyAll();
    scripttest::ScriptFixture::TearDown();
  }
};

TEST_F(DemoResourcesTest, TheDemoIsFoundThroughTheSetsItsDescriptionRegisters) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string demo = std::string(cwd) + "/Demo/";
  ASSERT_EQ(access((demo + "_res_demo.lua").c_str(), R_OK), 0) << "run from the build folder";
  EXPECT_FALSE(ResourceLogicalLocation::ResourceExists(Symbol("_boot.lua")));

  ASSERT_TRUE(ResourceFramer::Get()->AddPendingDirectory(ResourceDirectory::GetOrCreate(String(demo.c_str()), false)));
  ResourceFramer::Get()->Startup();
  for (const char* set : {"Project", "Project Game Data"}) EXPECT_EQ(Eval(std::string("ResourceSetEnabled('") + set + "')"), "true") << set;
  for (const char* name : {"_boot.lua", "_project.lua", "demo_state.lua"}) {
    Ptr<ResourceConcreteLocation> location;
    ResourceLogicalLocation::LocateConcreteLocation(Symbol(name), location);
    ASSERT_TRUE(location) << name;
    EXPECT_EQ(location->GetName(), Symbol("<Project>/")) << name;
  }
  EXPECT_TRUE(ScriptManager::RunScriptFile(String("_project.lua")));
  EXPECT_EQ(Eval("ProjectReady"), "true");

  // A second data folder, injected by a script, brings its own description.
  const std::string extra = mFolder.MakeFolder("extra");
  {
    std::vector<uint8_t> packed;
    String error;
    const char kSource[] =
        "local extra = CreateResourceLocationConfiguration('Extra')\n"
        "extra.logicalDestination = '<>'\n"
        "extra.enableMode = 'constant'\n"
        "RegisterResourceLocationConfiguration(extra)\n";
    ASSERT_TRUE(ScriptFile::CompileAndEncipher(kSource, sizeof kSource - 1, "@_res_extra.lua", &packed, &error));
    FILE* file = fopen((extra + "_res_extra.lua").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(packed.data(), 1, packed.size(), file);
    fclose(file);
    file = fopen((extra + "extra_scene.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
  }
  EXPECT_EQ(Eval("ResourceLocationInjectIntoResourceSystem('" + extra + "')"), "true");
  EXPECT_EQ(Eval("FileExists('extra_scene.txt')"), "true");
  EXPECT_EQ(Eval("FileExists('_boot.lua')"), "true");
}

}  // namespace
