// Scripts come from the game's own data only: a script file in the user's
// folder (where players, save games and downloads write) never runs, even
// where the user location outranks the game's data in ordinary lookups.
#include "ScriptTestSupport.h"
#include "handles/PropertySet.h"
#include "resources/ResourcePatchSet.h"
#include "resources/ResourceUserSpace.h"

using namespace scripttest;

namespace {

class ScriptUserSpaceTest : public CachedScriptFixture {
 protected:
  void SetUp() override {
    CachedScriptFixture::SetUp();
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mUserFolder.Sub(""), false);
    ASSERT_TRUE(mUser);
    CreateUserDataPatchSet(mUser);  // "<User>" under the master at priority 10000, above the game's data
  }
  void TearDown() override {
    mUser = nullptr;
    ResourcePatchSet::DestroyAll();
    CachedScriptFixture::TearDown();
  }
  void WriteUserScript(const char* name, const std::string& source) {
    std::vector<uint8_t> packed;
    String error;
    ASSERT_TRUE(ScriptFile::CompileAndEncipher(source.data(), source.size(), (std::string("@") + name).c_str(),
                                               &packed, &error));
    Ptr<DataStream> stream = mUser->CreateResource(String(name), eResourceAccess_Write);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(DataStreamCursor(stream).WriteExact(packed.data(), static_cast<uint32_t>(packed.size())));
  }

  loctest::ScratchFolder mUserFolder;
  Ptr<ResourceConcreteLocation> mUser;
};

TEST_F(ScriptUserSpaceTest, AScriptInTheUsersFolderNeverRunsInTheGamesPlace) {
  WriteScript("_boot.lua", "booted = 'game' return 'game'");
  WriteUserScript("_boot.lua", "booted = 'user' return 'user'");
  // Ordinary lookups (save games, preferences) still reach the user's file first.
  Ptr<ResourceConcreteLocation> found;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol("_boot.lua"), found);
  EXPECT_EQ(found.get(), mUser.get());
  EXPECT_EQ(ResourceLocateGameDataLocation(Symbol("_boot.lua")).get(), mLocation.get());

  EXPECT_TRUE(ScriptManager::RunScriptFile(String("_boot.lua")));
  EXPECT_EQ(Eval("booted"), "game");
  EXPECT_EQ(Eval("dofile('_boot.lua')"), "game");
  EXPECT_EQ(Eval("require('_boot.lua')"), "game");
  EXPECT_EQ(Eval("loadfile('_boot.lua')()"), "game");
}

TEST_F(ScriptUserSpaceTest, AScriptOnlyTheUsersFolderHoldsIsNotFound) {
  WriteUserScript("evil.lua", "evil = true return 'ran'");
  const std::string fullPath = mUserFolder.Path() + "evil.lua";
  EXPECT_FALSE(ScriptManager::RunScriptFile(String("evil.lua")));
  EXPECT_FALSE(ScriptManager::RunScriptFile(String(fullPath.c_str())));
  EXPECT_EQ(Eval("select(2, pcall(dofile, 'evil.lua'))"), "Couldn't read file: evil.lua");
  EXPECT_EQ(Eval("select(2, pcall(require, 'evil.lua'))"), "Couldn't read file: evil.lua");
  EXPECT_EQ(Eval("select(2, loadfile('evil.lua'))"), "Couldn't read file: evil.lua");
  EXPECT_EQ(Eval("select(2, pcall(dofile, '" + fullPath + "'))"), "Couldn't read file: " + fullPath);
  EXPECT_EQ(Eval("evil"), "nil");

  // The "Engine Script" preference naming it runs nothing; naming a script
  // of the game's data runs that one.
  PropertySet* prefs = AddLoaded<PropertySet>("prefs.prop");
  const String evil("evil.lua");
  prefs->SetKeyValue(Symbol("Engine Script"), &evil, true);
  ASSERT_TRUE(ScriptManager::Initialize(false, true));
  EXPECT_EQ(Eval("evil"), "nil");
  WriteScript("engine.lua", "engineScript = 'game'");
  const String engine("engine.lua");
  prefs->SetKeyValue(Symbol("Engine Script"), &engine, true);
  ASSERT_TRUE(ScriptManager::Initialize(false, true));
  EXPECT_EQ(Eval("engineScript"), "game");
}

TEST_F(ScriptUserSpaceTest, FoldersArchivesAndSpacesInsideTheUsersFolderAreUserSpace) {
  const std::string inner = mUserFolder.MakeFolder("mods");
  EXPECT_TRUE(ResourceIsUserSpaceFolder(String(inner.c_str())));
  EXPECT_TRUE(ResourceIsUserSpaceFolder(mUserFolder.Sub("")));
  EXPECT_FALSE(ResourceIsUserSpaceFolder(mFolder.Sub("")));
  const Ptr<ResourceConcreteLocation> mods =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Mods>/"), String(inner.c_str()), false);
  ASSERT_TRUE(mods);
  EXPECT_TRUE(ResourceIsUserSpaceLocation(mods.get()));
  EXPECT_TRUE(ResourceIsUserSpaceLocation(mUser.get()));
  EXPECT_FALSE(ResourceIsUserSpaceLocation(mLocation.get()));
  mLocation->SetHeldByUserSpace(true);  // as an archive or bundle location whose file lies in user space
  EXPECT_TRUE(ResourceIsUserSpaceLocation(mLocation.get()));
  WriteScript("held.lua", "return 1");
  EXPECT_EQ(Eval("select(2, pcall(dofile, 'held.lua'))"), "Couldn't read file: held.lua");
}

}  // namespace
