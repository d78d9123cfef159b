#include "resources/ResourceUserSpace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "LocationTestSupport.h"
#include "platform/PlatformFolders.h"

namespace {

using loctest::LocationTest;
using loctest::ReadAll;
using loctest::ScratchFolder;
using loctest::WriteAll;

// Points the user-data and temp folders into a scratch folder for the test.
class ResourceUserSpaceTest : public LocationTest {
 protected:
  void SetUp() override {
    SaveEnv("XDG_DATA_HOME", mSavedData, mHadData);
    SaveEnv("TMPDIR", mSavedTemp, mHadTemp);
    setenv("XDG_DATA_HOME", (mScratch.Path() + "data").c_str(), 1);
    setenv("TMPDIR", (mScratch.Path() + "tmp").c_str(), 1);
    mScratch.MakeFolder("tmp");
  }
  void TearDown() override {
    LocationTest::TearDown();
    RestoreEnv("XDG_DATA_HOME", mSavedData, mHadData);
    RestoreEnv("TMPDIR", mSavedTemp, mHadTemp);
  }
  static void SaveEnv(const char* name, std::string& value, bool& had) {
    const char* current = getenv(name);
    had = current != nullptr;
    value = had ? current : "";
  }
  static void RestoreEnv(const char* name, const std::string& value, bool had) {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
  std::string UserFolderName() const { return "tmp/Kestrove Games-" + std::to_string(getuid()); }

  ScratchFolder mScratch;
  std::string mSavedData, mSavedTemp;
  bool mHadData = false, mHadTemp = false;
};

Ptr<ResourceConcreteLocation> SpaceLocation() {
  Ptr<ResourceConcreteLocation> location;
  if (ResourceUserSpace* space = GetUserSpace()) space->GetLocation(location);
  return location;
}

// The start-up order of the resource layer: after it the master holds "<User>"
// under "User" at 10000, "<User>" holds "<User>/" under "User Data" at 0, and
// "<Temp>" holds "<Temp>/" under "Temp Space" without being in the master.
TEST_F(ResourceUserSpaceTest, StartUpMapsTheSpaces) {
  ResourceLogicalLocation::CreateMaster();
  ResourceUserSpace::Initialize();
  EXPECT_EQ(SpaceLocation(), nullptr);
  ResourceSpacesUserStep(String("My Game"));
  ResourceSpacesTempStep(String("My Game"));

  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(SpaceLocation(), user);
  EXPECT_EQ(user->GetAddress(), ResourceAddress(mScratch.Sub("data/Kestrove Games/My Game/")));
  EXPECT_TRUE(mScratch.Exists("data/Kestrove Games/My Game"));

  Ptr<ResourceLogicalLocation> master = Master();
  ASSERT_EQ(master->GetNumChildren(), 1);
  const ResourceLogicalLocation::ChildEntry userEntry = master->GetChild(0);
  EXPECT_EQ(userEntry.mKey, Symbol("User"));
  EXPECT_EQ(userEntry.mPriority, 10000);
  EXPECT_EQ(userEntry.mpLocation, ResourceLogicalLocation::Find(Symbol("<User>")));
  ASSERT_EQ(userEntry.mpLocation->GetNumChildren(), 1);
  const ResourceLogicalLocation::ChildEntry dataEntry = userEntry.mpLocation->GetChild(0);
  EXPECT_EQ(dataEntry.mKey, Symbol("User Data"));
  EXPECT_EQ(dataEntry.mPriority, 0);
  EXPECT_EQ(dataEntry.mpLocation, user);
  const Ptr<ResourcePatchSet> userSet = ResourcePatchSet::Find(Symbol("User Data"));
  ASSERT_NE(userSet, nullptr);
  EXPECT_TRUE(userSet->IsEnabled());
  EXPECT_EQ(userSet->GetPriority(), 0);
  ASSERT_EQ(userSet->GetSetData().GetSize(), 1);
  EXPECT_EQ(userSet->GetSetData()[0].mSrcLocation, Symbol("<User>/"));
  EXPECT_EQ(userSet->GetSetData()[0].mDstLocation, Symbol("<User>"));

  Ptr<ResourceConcreteLocation> temp = ResourceConcreteLocation::Find(Symbol("<Temp>/"));
  ASSERT_NE(temp, nullptr);
  Ptr<ResourceLogicalLocation> tempLogical = ResourceLogicalLocation::Find(Symbol("<Temp>"));
  ASSERT_NE(tempLogical, nullptr);
  ASSERT_EQ(tempLogical->GetNumChildren(), 1);
  EXPECT_EQ(tempLogical->GetChild(0).mKey, Symbol("Temp Space"));
  EXPECT_EQ(tempLogical->GetChild(0).mpLocation, temp);
  ASSERT_NE(ResourcePatchSet::Find(Symbol("Temp Space")), nullptr);
  EXPECT_TRUE(ResourcePatchSet::Find(Symbol("Temp Space"))->IsEnabled());
  EXPECT_EQ(ResourceConcreteLocation::Find(Symbol("<DiskCache>/")), nullptr);
  EXPECT_EQ(temp->GetAddress(), ResourceAddress(mScratch.Sub((UserFolderName() + "/My Game/").c_str())));

  // Files written to the user folder are found through "<>" and by their
  // logical address; temp files only by theirs.
  ASSERT_TRUE(WriteAll(user->CreateResource(String("prefs.prop"), eResourceAccess_Write), "p"));
  ASSERT_TRUE(WriteAll(temp->CreateResource(String("scratch.bin"), eResourceAccess_Write), "s"));
  EXPECT_EQ(Locate("PREFS.prop"), user);
  EXPECT_EQ(Locate("scratch.bin"), nullptr);
  EXPECT_EQ(ResourceAddress("logical:<User>/prefs.prop").ResolveToConcrete(),
            ResourceAddress(mScratch.Sub("data/Kestrove Games/My Game/prefs.prop")));
  EXPECT_EQ(ResourceAddress("logical:<Temp>/scratch.bin").ResolveToConcrete().GetParent(),
            ResourceAddress::Intern(temp->GetAddress()));
  EXPECT_EQ(ReadAll(user->OpenStream(Symbol("prefs.prop"), eResourceAccess_Read, 0)), "p");
}

TEST_F(ResourceUserSpaceTest, CloudSpaceIsKeptWhenPresent) {
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceConcreteLocation> cloud = ResourceConcreteLocation_Directory::FindOrCreate(
      Symbol("<CloudUserSpace>/"), mScratch.Sub("cloud/"), true);
  ASSERT_NE(cloud, nullptr);
  ResourceUserSpace::Initialize();
  EXPECT_EQ(SpaceLocation(), cloud);
  ResourceSpacesUserStep(String("default"));
  EXPECT_NE(ResourceConcreteLocation::Find(Symbol("<User>/")), nullptr);
  EXPECT_EQ(SpaceLocation(), cloud);
  ResourceUserSpace::Initialize();  // a second call keeps the space and binds again
  EXPECT_EQ(SpaceLocation(), cloud);
  EXPECT_FALSE(GetUserSpace()->IsBusy());
  ResourceUserSpace::Shutdown();
  EXPECT_EQ(GetUserSpace(), nullptr);
}

// The project name becomes one folder name; it can never climb out.
TEST_F(ResourceUserSpaceTest, ProjectNameBecomesOneSafeFolder) {
  struct Case {
    const char* project;
    const char* folder;
  } cases[] = {
      {"My Game", "My Game"}, {"../../etc", ".._.._etc"}, {"a\\b:c", "a_b_c"}, {"", "default"},
      {".", "default"},       {"..", "default"},          {"line\nbreak", "line_break"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PlatformMakeFolderName(String(c.project)).c_str(), c.folder) << c.project;
    EXPECT_STREQ(PlatformGetUserDataFolder(String(c.project)).c_str(),
                 mScratch.Sub((std::string("data/Kestrove Games/") + c.folder + "/").c_str()).c_str());
  }
}

// The per-user level of the shared temp folder must be this user's own real
// folder, private to it; a planted link is refused.
TEST_F(ResourceUserSpaceTest, TempFolderIsPrivate) {
  const String folder = PlatformGetTempFolder(String("Game"));
  EXPECT_STREQ(folder.c_str(), mScratch.Sub((UserFolderName() + "/Game/").c_str()).c_str());
  struct stat st;
  ASSERT_EQ(lstat(mScratch.Sub(UserFolderName().c_str()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_EQ(chmod(mScratch.Sub(UserFolderName().c_str()).c_str(), 0777), 0);
  EXPECT_FALSE(PlatformGetTempFolder(String("Game")).empty());
  ASSERT_EQ(lstat(mScratch.Sub(UserFolderName().c_str()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // made private again

  ASSERT_EQ(rmdir(mScratch.Sub(UserFolderName().c_str()).c_str()), 0);
  mScratch.MakeFolder("elsewhere");
  ASSERT_EQ(symlink(mScratch.Sub("elsewhere").c_str(), mScratch.Sub(UserFolderName().c_str()).c_str()), 0);
  EXPECT_TRUE(PlatformGetTempFolder(String("Game")).empty());
  Ptr<ResourceConcreteLocation> temp;
  EXPECT_FALSE(PlatformCreateTempLocation(temp, Symbol("<Temp>/"), String("Game")));
  ResourceSpacesTempStep(String("Game"));
  EXPECT_EQ(ResourceLogicalLocation::Find(Symbol("<Temp>")), nullptr);  // no location, no set
}

}  // namespace
