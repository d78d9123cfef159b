// Description scripts ("_res*.lua") never run from folders of downloaded
// content or from user space: the framer still mounts those folders, but
// hands only the game's own scripts to the script layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/LocationTestSupport.h"
#include "resources/ResourceDescriptionHooks.h"
#include "resources/ResourceFramer.h"

namespace DownloadedScriptsTest {

// A plain global because Record is installed as a bare function and gets no pointer to the
// fixture. SetUp empties it, so scripts recorded for one test cannot count in the next.
std::vector<std::string> sRun;

void Record(const char*, const ResourceDescriptionScript* scripts, int32_t count) {
  for (int32_t i = 0; i < count; ++i) sRun.emplace_back(scripts[i].mFullPath.c_str());
}

class DownloadedScriptsTest : public loctest::LocationTest {
 protected:
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    ResourceFramer::Create();
    // Static, since the hooks are handed over by address and must still exist after SetUp returns.
    // TearDown takes the pointer back before the framer goes.
    static const ResourceDescriptionHooks hooks{&Record};
    SetResourceDescriptionHooks(&hooks);
    sRun.clear();
  }
  void TearDown() override {
    SetResourceDescriptionHooks(nullptr);
    ResourceFramer::Destroy();
    loctest::LocationTest::TearDown();
  }
  std::string Folder(const char* name) {
    const std::string path = mFolder.MakeFolder(name);
    // The script is written before the folder is queued, so it is there when Startup mounts it.
    // The returned path ends in a slash: the test appends "_res_data.lua" to it directly.
    mFolder.Write((std::string(name) + "/_res_data.lua").c_str(), "order = 1");
    ResourceFramer::Get()->AddPendingDirectory(ResourceDirectory::GetOrCreate(String(path.c_str()), false));
    return path;
  }

  loctest::ScratchFolder mFolder;
};

TEST_F(DownloadedScriptsTest, OnlyTheGamesOwnFoldersRunScripts) {
  const std::string game = Folder("game");
  const std::string downloaded = Folder("syncfs");
  ResourceFramer::Get()->ExcludeDescriptionScripts(String(downloaded.c_str()));
  mFolder.MakeFolder("user");
  ASSERT_TRUE(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mFolder.Sub("user/"), false));
  mFolder.MakeFolder("user/net");
  mFolder.Write("user/net/_res_evil.lua", "order = 2");
  ResourceFramer::Get()->AddPendingDirectory(ResourceDirectory::GetOrCreate(mFolder.Sub("user/net/"), false));
  ASSERT_TRUE(ResourceFramer::Get()->Startup());
  // Two scripts are missing for different reasons: syncfs was excluded by its path, user/net/ lies
  // below the folder of "<User>/".
  EXPECT_EQ(sRun, std::vector<std::string>{game + "_res_data.lua"});
  EXPECT_EQ(ResourceFramer::Get()->GetMountCount(), 3) << "their data is still mounted";
}

}  // namespace DownloadedScriptsTest
