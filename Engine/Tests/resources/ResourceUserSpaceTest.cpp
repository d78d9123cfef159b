#include "resources/ResourceUserSpace.h"

#include <gtest/gtest.h>

#include <string>

#include "LocationTestSupport.h"
#include "platform/program/GameEngine.h"
#include "platform/program/KVPlatform.h"
#include "support/EnvGuard.h"

namespace {

using loctest::LocationTest;
using loctest::ReadAll;
using loctest::ScratchFolder;
using loctest::WriteAll;

String TestExecutablePath() { return String("/opt/games/My Game/Game.bin"); }

// A platform whose user lives in a scratch home and whose program lies in the
// folder "My Game": the user's data goes to
// "<home>/Documents/Kestrove Games/My Game/".
class ResourceUserSpaceTest : public LocationTest {
 protected:
  void SetUp() override {
    KVPlatform::EngineHooks hooks;
    hooks.mGetExecutablePath = &TestExecutablePath;
    KVPlatform::SetEngineHooks(hooks);
    KVPlatform::Create();
  }
  void TearDown() override {
    KVPlatform::Destroy();  // lets its user location go before the locations are deleted
    KVPlatform::SetEngineHooks(KVPlatform::EngineHooks());
    LocationTest::TearDown();
  }
  std::string UserFolder() const { return mHome.Path() + "Documents/Kestrove Games/My Game/"; }

  ScratchFolder mHome;
  // HOME as a shell sets it: no final '/'.
  EnvGuard mHomeGuard{"HOME", mHome.Path().substr(0, mHome.Path().size() - 1).c_str()};
  EnvGuard mConfigGuard{"XDG_CONFIG_HOME", nullptr};
};

Ptr<ResourceConcreteLocation> SpaceLocation() {
  Ptr<ResourceConcreteLocation> location;
  if (ResourceUserSpace* space = GetUserSpace()) space->GetLocation(location);
  return location;
}

// The engine's start-up steps: after them the master holds "<User>" under
// "User" at 10000, "<User>" holds "<User>/" under "User Data" at 0, and
// "<Temp>" holds "<Temp>/" under "Temp Space" without being in the master.
TEST_F(ResourceUserSpaceTest, StartUpMapsTheSpaces) {
  ResourceLogicalLocation::CreateMaster();
  ResourceUserSpace::Initialize();
  EXPECT_EQ(SpaceLocation(), nullptr);
  GameEngine::InitializeUserLocation();
  GameEngine::InitializeTempLocations();

  Ptr<ResourceConcreteLocation> user = ResourceConcreteLocation::Find(Symbol("<User>/"));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(SpaceLocation(), user);
  EXPECT_EQ(user->GetAddress(), ResourceAddress(UserFolder().c_str()));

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
  EXPECT_EQ(temp->GetAddress(), ResourceAddress((UserFolder() + "Temp/").c_str()));

  // Files written to the user folder are found through "<>" and by their
  // logical address; temp files only by theirs.
  ASSERT_TRUE(WriteAll(user->CreateResource(String("prefs.prop"), eResourceAccess_Write), "p"));
  ASSERT_TRUE(WriteAll(temp->CreateResource(String("scratch.bin"), eResourceAccess_Write), "s"));
  EXPECT_EQ(Locate("PREFS.prop"), user);
  EXPECT_EQ(Locate("scratch.bin"), nullptr);
  EXPECT_EQ(ResourceAddress("logical:<User>/prefs.prop").ResolveToConcrete(),
            ResourceAddress((UserFolder() + "prefs.prop").c_str()));
  EXPECT_EQ(ResourceAddress("logical:<Temp>/scratch.bin").ResolveToConcrete().GetParent(),
            ResourceAddress::Intern(temp->GetAddress()));
  EXPECT_EQ(ReadAll(user->OpenStream(Symbol("prefs.prop"), eResourceAccess_Read, 0)), "p");
}

TEST_F(ResourceUserSpaceTest, CloudSpaceIsKeptWhenPresent) {
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceConcreteLocation> cloud = ResourceConcreteLocation_Directory::FindOrCreate(
      Symbol("<CloudUserSpace>/"), mHome.Sub("cloud/"), true);
  ASSERT_NE(cloud, nullptr);
  ResourceUserSpace::Initialize();
  EXPECT_EQ(SpaceLocation(), cloud);
  GameEngine::InitializeUserLocation();
  EXPECT_NE(ResourceConcreteLocation::Find(Symbol("<User>/")), nullptr);
  EXPECT_EQ(SpaceLocation(), cloud);
  ResourceUserSpace::Initialize();  // a second call keeps the space and binds again
  EXPECT_EQ(SpaceLocation(), cloud);
  EXPECT_FALSE(GetUserSpace()->IsBusy());
  ResourceUserSpace::Shutdown();
  EXPECT_EQ(GetUserSpace(), nullptr);
}

}  // namespace
