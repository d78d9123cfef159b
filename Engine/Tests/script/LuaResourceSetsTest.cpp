// The location and resource-set script functions, driven from Lua over a
// real folder: main paths and the answers for missing sets, locations and
// resources; and the registration of every resource script function.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/ArchiveBuilders.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourceUserSpace.h"
#include "script/ScriptFunctionGroup.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "support/ConsoleCapture.h"

namespace luaresourcesetstest {

namespace {

// Runs Lua text against a scratch folder to exercise the resource-set, location and description
// functions, then compares the answers with the engine objects behind them. Do runs statements for
// their effect, Eval turns one expression into text, and Check walks a table of such expressions.
// The tests then look up sets, locations or configurations from C++ to confirm what the script
// changed. Sets, locations and the framer are found through static lookups rather than passed
// around, so each fixture test starts with a new framer and TearDown clears the sets. The
// registration test needs none of this and only reads the function groups.
class LuaResourceSetsTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    scripttest::ScriptFixture::SetUp();
    ResourceFramer::Create();
    // Two bytes, "hi". This is the resource that lookups are expected to find, while absent.txt
    // stands for one that is not there.
    WriteBytes("file.txt", {'h', 'i'});
  }
  // Undoes SetUp in reverse, with the sets cleared in between. A set stays findable by name, and
  // creating a name twice keeps the first set, so a leftover 'One' would carry its mappings and
  // state into the next test that creates 'One'.
  void TearDown() override {
    ResourceFramer::Destroy();
    ResourcePatchSet::DestroyAll();
    scripttest::ScriptFixture::TearDown();
  }
  // A Lua expression and the text Eval must give for it: booleans read "true" or "false", nil
  // reads "nil", and two values read "<2 results>".
  struct Case {
    std::string mExpression;
    std::string mExpected;
  };
  // Rows run in order against the same engine state. A mismatch is reported with its expression
  // and the remaining rows still run.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Eval(c.mExpression), c.mExpected) << c.mExpression;
  }
};

// Names in declaration order.
std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  // A group is a chain linked through mpNext and ended by null, so an empty group gives an empty
  // vector.
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  return names;
}

// Whole vectors are compared, so a function that is missing, added, renamed or moved within its
// group fails the test. A new script function needs its name at the matching place in these lists.
TEST(ResourceScriptGroups, EveryFunctionIsRegisteredUnderItsNameInItsGroupAndPlace) {
  using namespace ScriptFunctionGroups;
  // The entries are pointers and are compared by address, which pins the exact group object at
  // each zero-based index. Inserting a group earlier in the order shifts these numbers.
  const ScriptFunctionGroup* const* order = GetRegistrationOrder();
  EXPECT_EQ(order[18], &gResources);
  EXPECT_EQ(order[19], &gResourceSets);
  EXPECT_EQ(order[20], &gResourceLocations);
  EXPECT_EQ(order[45], &gBundles);
  EXPECT_EQ(order[49], &gFiles);
  const std::vector<std::string> resources = {
      "Create", "ResourceExists", "Load", "_LoadAsync", "LoadWithEncryptionKey", "PreLoad", "PreloadAsync",
      "ResourceIsLoaded", "UnloadAll", "Unload", "ResourceSetNonPurgable", "Revert", "ResourceCopy",
      "ResourceDelete", "Save", "SavePrefs", "ResourceSetLoadingCall", "ResourceGetLoadingCall",
      "ResourceResolveAddressToConcreteLocationID", "ResourceAddressGetResourceName",
      "ResourceResolveURLToConcrete", "ResourceGetURLAsLocal", "ResourceGetURL", "ResourceGetName",
      "ResourceSaveManifest", "ResourceLoadManifest", "ResourceGetNames", "ResourceGetSymbols",
      "ResourceLocationGetNames", "ResourceLocationGetSymbols", "ResourceOpenUser", "ResourceAdvancePreloadBatch"};
  const std::vector<std::string> sets = {
      "RegisterResourceDescriptionWithEngine", "ResourceInitializeLegacySubproject", "ResourceInitializeSubprojects",
      "ResourceInitializeWritebackCache", "ResourceSetCreate", "ResourceSetChangePriority", "ResourceSetMapLocation",
      "ResourceSetExists", "ResourceSetEnabled", "ResourceSetIsBootable", "ResourceSetIsDynamic",
      "ResourceSetIsSticky", "ResourceSetEnable", "ResourceSetDisable", "ResourceSetResourceExists",
      "ResourceSetResourceGetURL", "ResourceSetResourceGetLocationID", "ResourceSetGetAll",
      "ResourceSetDefaultLocation"};
  const std::vector<std::string> locations = {
      "ResourceCreateConcreteDirectoryLocation", "ResourceCreateConcreteArchiveLocation",
      "ResourceCreateLogicalLocation", "ResourceExistsLogicalLocation", "ResourceLocationInjectIntoResourceSystem"};
  const std::vector<std::string> bundles = {"BundleCreateResource", "BundleRemoveResource", "BundleGetResource",
                                            "BundleGetResources"};
  // Both spellings, "Extention" and "Extension", are registered as separate functions for setting
  // and for stripping, so scripts may use either.
  const std::vector<std::string> files = {
      "FileFindFirst", "FileFindNext", "FileExists", "FileExistsGlobal", "FileDelete",
      "FileIsLastErrorCorruptSaveFile", "FileClearLastErrorCorruptSaveFile", "FileGetFileName", "FileSetExtention",
      "FileSetExtension", "FileStripExtention", "FileStripExtension", "FileCopy", "FileMakeWriteable",
      "FileMakeReadOnly", "FileSetCWD", "FileGetHomeDirectory"};
  EXPECT_EQ(Names(gResources), resources);
  EXPECT_EQ(Names(gResourceSets), sets);
  EXPECT_EQ(Names(gResourceLocations), locations);
  EXPECT_EQ(Names(gBundles), bundles);
  EXPECT_EQ(Names(gFiles), files);
}

TEST_F(LuaResourceSetsTest, SetsAreMadeQueriedMappedEnabledAndDisabled) {
  // Takes the name through Symbol and back, so the expected text is whatever AsString yields
  // rather than an assumption about it.
  const std::string here = Symbol("<ScriptData>/").AsString().c_str();
  // 'Plain' is created twice on purpose, the second time with priority 5 and its flags off, to see
  // which call wins.
  Do("ResourceCreateLogicalLocation('<Logic>')\n"
     "ResourceSetCreate('Plain')\n"
     "ResourceSetCreate('Plain', 5, false, false, false)\n"
     "ResourceSetCreate('Sticky', 2, false, true, true)\n"
     "ResourceSetMapLocation('Plain', '<Logic>', '<ScriptData>/')\n");
  const Ptr<ResourcePatchSet> plain = ResourcePatchSet::Find(Symbol("Plain"));
  ASSERT_TRUE(plain);
  // The first creation wins: priority is still 0, not 5, and the dynamic flag is still set.
  // Comparing the whole flag word also proves that no other flag is on.
  EXPECT_EQ(plain->GetPriority(), 0);
  EXPECT_EQ(plain->GetFlags(), uint32_t(ResourcePatchSet::eFlag_Dynamic));
  const Ptr<ResourceLogicalLocation> logic = ResourceLogicalLocation::Find(Symbol("<Logic>"));
  ASSERT_TRUE(logic);
  ResourceAddress address;
  // Resolves the file through the set itself while the set is still disabled. The URL serves as
  // the expected answer in the table below, so an empty address has to stop the test here.
  plain->GetResourceAddress(address, Symbol("file.txt"));
  ASSERT_FALSE(address.IsEmpty());
  const std::string url = address.AsString().c_str();

  // A missing set is answered in three ways. The bootable, dynamic and sticky queries return no
  // value at all, which select('#') shows as 0; the exists and enabled queries return false; the
  // URL, the location ID and disabling give nil. The 'Plain' rows also show that lookups by set
  // name work before the set is enabled.
  Check({
      {"ResourceExistsLogicalLocation('<Logic>')", "true"},
      {"ResourceExistsLogicalLocation('<Nowhere>')", "false"},
      {"ResourceSetExists('Plain')", "true"},
      {"ResourceSetExists('Missing')", "false"},
      {"ResourceSetIsDynamic('Plain')", "true"},
      {"ResourceSetIsBootable('Plain')", "false"},
      {"ResourceSetIsSticky('Sticky')", "true"},
      {"select('#', ResourceSetIsBootable('Missing'))", "0"},
      {"select('#', ResourceSetIsDynamic('Missing'))", "0"},
      {"select('#', ResourceSetIsSticky('Missing'))", "0"},
      {"ResourceSetEnabled('Missing')", "false"},
      {"ResourceSetResourceExists('Missing', 'file.txt')", "false"},
      {"ResourceSetResourceGetURL('Missing', 'file.txt')", "nil"},
      {"ResourceSetResourceGetLocationID('Missing', 'file.txt')", "nil"},
      {"ResourceSetDisable('Missing')", "nil"},
      {"ResourceSetResourceExists('Plain', 'file.txt')", "true"},
      {"ResourceSetResourceExists('Plain', 'absent.txt')", "false"},
      {"ResourceSetResourceGetURL('Plain', 'absent.txt')", "nil"},
      {"ResourceSetResourceGetLocationID('Plain', 'file.txt')", here},
      {"ResourceSetResourceGetURL('Plain', 'file.txt')", url},
      {"ResourceSetEnabled('Plain')", "false"},
  });
  // Nothing is mounted before the set is enabled.
  EXPECT_EQ(logic->GetNumChildren(), 0);
  // The priority given here, 7, is the one the mounted location gets, in place of the 0 the set
  // was created with.
  Do("ResourceSetEnable('Plain', 7)");
  EXPECT_EQ(logic->GetNumChildren(), 1);
  EXPECT_EQ(logic->GetChild(0).mPriority, 7);
  // An enabled set is left alone, even with a new priority; a change of
  // priority waits for the next enable.
  Do("ResourceSetEnable('Plain', 9)\nResourceSetChangePriority('Plain', 11)\nResourceSetChangePriority('Missing', 1)");
  // The two numbers now differ: the mounted child keeps 7, while the set itself stores 11 for
  // later. The change aimed at 'Missing' has no effect on either.
  EXPECT_EQ(logic->GetChild(0).mPriority, 7);
  EXPECT_EQ(plain->GetPriority(), 11);
  Check({{"ResourceSetEnabled('Plain')", "true"}, {"ResourceSetDisable('Plain')", "true"},
         {"ResourceSetEnabled('Plain')", "false"}});
  // Disabling takes away the one child that enabling had mounted.
  EXPECT_EQ(logic->GetNumChildren(), 0);

  // A name that is neither text nor Symbol reads as the empty name after a
  // script error; nothing is raised.
  Check({{"ResourceSetExists({})", "false"}, {"select('#', ResourceSetCreate(nil))", "0"}});
}

// A set whose mappings would put a location inside itself stays disabled and
// mounts nothing, with one console line: a location mapped into itself, two
// sets mapping locations into each other (the second is refused), and one set
// doing both mappings. Lookups through what is left still end.
TEST_F(LuaResourceSetsTest, ASetThatWouldPutALocationInsideItselfStaysDisabled) {
  // The second argument of ResourceSetMapLocation is the location that receives a child and the
  // third is that child, so 'One' puts <Left> under <Right>. Mapping alone mounts nothing; the
  // loop below looks for the refusal when a set is enabled.
  Do("ResourceCreateLogicalLocation('<Project>')\n"
     "ResourceCreateLogicalLocation('<Left>')\n"
     "ResourceCreateLogicalLocation('<Right>')\n"
     "ResourceSetCreate('S')\n"
     "ResourceSetMapLocation('S', '<Project>', '<Project>')\n"
     "ResourceSetCreate('One')\n"
     "ResourceSetMapLocation('One', '<Right>', '<Left>')\n"
     "ResourceSetCreate('Two')\n"
     "ResourceSetMapLocation('Two', '<Left>', '<Right>')\n"
     "ResourceSetCreate('Both')\n"
     "ResourceSetMapLocation('Both', '<Right>', '<ScriptData>/')\n"
     "ResourceSetMapLocation('Both', '<Left>', '<Right>')\n"
     "ResourceSetMapLocation('Both', '<Right>', '<Left>')\n");
  const Ptr<ResourceLogicalLocation> project = ResourceLogicalLocation::Find(Symbol("<Project>"));
  const Ptr<ResourceLogicalLocation> left = ResourceLogicalLocation::Find(Symbol("<Left>"));
  const Ptr<ResourceLogicalLocation> right = ResourceLogicalLocation::Find(Symbol("<Right>"));
  ASSERT_TRUE(project && left && right);
  // mEnabled is the expected state after the enable call, and it also decides the expected console
  // output: no line on success, one on refusal.
  struct Row {
    const char* mSet;
    bool mEnabled;
  };
  // The order matters. 'One' is accepted because <Left> is still empty; 'Two' would then put
  // <Right> under <Left>, closing Right, Left, Right, and is refused.
  for (const Row& row : {Row{"S", false}, Row{"One", true}, Row{"Two", false}}) {
    // A new capture for each row, so the line count belongs to this set alone.
    ConsoleCapture console;
    // Enabling returns no value whether it works or not, so a script learns the outcome from
    // ResourceSetEnabled.
    EXPECT_EQ(Eval("select('#', ResourceSetEnable('" + std::string(row.mSet) + "'))"), "0");
    EXPECT_EQ(Eval("ResourceSetEnabled('" + std::string(row.mSet) + "')"), row.mEnabled ? "true" : "false")
        << row.mSet;
    EXPECT_EQ(console.Lines().size(), row.mEnabled ? 0u : 1u) << row.mSet;
    if (!row.mEnabled) {
      EXPECT_TRUE(console.Contains("inside itself")) << row.mSet;
    }
  }
  EXPECT_EQ(project->GetNumChildren(), 0);
  EXPECT_EQ(right->GetNumChildren(), 1) << "One's mapping";
  EXPECT_EQ(left->GetNumChildren(), 0);
  EXPECT_EQ(Eval("ResourceSetResourceExists('S', 'file.txt')"), "false");
  EXPECT_EQ(Eval("ResourceSetResourceExists('Two', 'file.txt')"), "false");

  // With One disabled, Both closes the cycle with its own two mappings: none
  // of its three is mounted.
  EXPECT_EQ(Eval("ResourceSetDisable('One')"), "true");
  // 'One' had to be disabled first, or its mapping of <Left> under <Right> would still be mounted
  // and could be the cause of the refusal.
  Do("ResourceSetEnable('Both')");
  EXPECT_EQ(Eval("ResourceSetEnabled('Both')"), "false");
  // The first mapping of 'Both', <ScriptData>/ under <Right>, forms no cycle by itself. A count of
  // 0 rather than 1 shows that a set is mounted whole or not at all.
  EXPECT_EQ(right->GetNumChildren(), 0);
  EXPECT_EQ(left->GetNumChildren(), 0);
}

TEST_F(LuaResourceSetsTest, GetAllListsSetsInSymbolOrderWithItsFilters) {
  Do("ResourceSetCreate('One')\nResourceSetCreate('Two', 0, false, true)\nResourceSetCreate('Three', 0, true, false, true)");
  std::vector<Symbol> all = {Symbol("One"), Symbol("Two"), Symbol("Three")};
  // Sorting with the ordering of Symbol itself gives the sequence to expect, without assuming that
  // it is alphabetical.
  std::sort(all.begin(), all.end());
  std::string expected;
  for (const Symbol& s : all) expected += std::string(s.AsString().c_str()) + ",";
  // The argument text replaces %s, so an empty string calls ResourceSetGetAll(). Each name is
  // followed by a comma, the last one too, which is how the expected text is built as well.
  const char* const kJoin = "local t = ResourceSetGetAll(%s) local s = '' for i = 1, #t do s = s .. t[i] .. ',' end return s";
  auto joined = [&](const char* arguments) {
    // The finished chunk has to fit in 255 characters plus the terminator; snprintf cuts off
    // anything beyond that.
    char text[256];
    std::snprintf(text, sizeof text, kJoin, arguments);
    const std::vector<std::string> results = Do(text);
    return results.empty() ? std::string("<none>") : results[0];
  };
  EXPECT_EQ(joined(""), expected);
  // An empty first argument lets every name through, so the flags alone select here. One, Two and
  // Three were created with different flags, and each filter must leave exactly one of them.
  EXPECT_EQ(joined("'', false, false, true"), std::string(Symbol("Three").AsString().c_str()) + ",");
  EXPECT_EQ(joined("'', false, true"), std::string(Symbol("Two").AsString().c_str()) + ",");
  EXPECT_EQ(joined("'nomatch'"), "");
}

TEST_F(LuaResourceSetsTest, LocationsAreMadeOnceAndOnlyOverSafeFolders) {
  // The scratch folder is the game's data: the framer was handed it.
  ResourceFramer::Get()->AddPendingDirectory(ResourceDirectory::GetOrCreate(mFolder.Sub(""), false));
  // The path ends in a slash, since names are appended to it directly. With "../" added it leads
  // back to the scratch folder, and with "./" to the folder accepted in the first row, so those
  // refusals come from how the path is written and not from where it leads.
  const std::string other = mFolder.MakeFolder("other");
  // The second row fails because <Other>/ exists by then. In the last rows, two of the initialize
  // functions hand their arguments back and the third returns nothing.
  Check({
      {"ResourceCreateConcreteDirectoryLocation('<Other>/', '" + other + "')", "true"},
      {"ResourceCreateConcreteDirectoryLocation('<Other>/', '" + other + "')", "false"},
      {"ResourceCreateConcreteDirectoryLocation('<Up>/', '" + other + "../')", "false"},
      {"ResourceCreateConcreteDirectoryLocation('<Relative>/', 'other/')", "false"},
      {"ResourceCreateConcreteDirectoryLocation('<Dot>/', '" + other + "./')", "false"},
      {"ResourceInitializeSubprojects(1, 'two')", "<2 results>"},
      {"select(2, ResourceInitializeWritebackCache(1, 'two'))", "two"},
      {"select('#', ResourceInitializeLegacySubproject())", "0"},
  });
  // A refusal must also leave no location registered under the refused name.
  EXPECT_TRUE(ResourceConcreteLocation::Find(Symbol("<Other>/")));
  EXPECT_FALSE(ResourceConcreteLocation::Find(Symbol("<Up>/")));
  EXPECT_FALSE(ResourceConcreteLocation::Find(Symbol("<Relative>/")));
  // Four backslashes here are two in the Lua text and one in the Lua string.
  Do("ResourceSetDefaultLocation('<Other>\\\\')");  // '\' reads as '/'; no answer
}

TEST_F(LuaResourceSetsTest, FolderLocationsOnlyOverTheGamesDataOrTheUsersFolder) {
  // Makes the scratch folder count as game data. The folder called elsewhere gets no such call and
  // has no location over it, which is why <Home>/ is refused below.
  ResourceFramer::Get()->AddPendingDirectory(ResourceDirectory::GetOrCreate(mFolder.Sub(""), false));
  loctest::ScratchFolder elsewhere;  // stands for the home folder: neither the game's nor the user's
  loctest::ScratchFolder user;
  // The <User>/ location is what makes the second folder the user's; <Saves>/ is accepted because
  // it lies inside it.
  ASSERT_TRUE(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), user.Sub(""), false));
  const std::string inside = mFolder.MakeFolder("inside");
  const std::string saves = user.MakeFolder("saves");
  Check({
      {"ResourceCreateConcreteDirectoryLocation('<Home>/', '" + elsewhere.Path() + "')", "false"},
      {"ResourceCreateConcreteDirectoryLocation('<Inside>/', '" + inside + "')", "true"},
      {"ResourceCreateConcreteDirectoryLocation('<Saves>/', '" + saves + "')", "true"},
  });
  EXPECT_FALSE(ResourceConcreteLocation::Find(Symbol("<Home>/")));
  EXPECT_TRUE(ResourceConcreteLocation::Find(Symbol("<Inside>/")));

  // An archive held by the user's folder is user space; one held by the game's data is not.
  const arctest::Bytes archive = arctest::MakePlain(arctest::MakeArchive(2, {{"inside.lua", {'x'}}}));
  // The same bytes go under the same name, "pack", into both folders, so the holder is the only
  // difference between the two archives.
  WriteBytes("pack", archive);
  {
    // The block ends the life of the write stream before the script opens the archive it has just
    // written.
    Ptr<DataStream> stream = ResourceConcreteLocation::Find(Symbol("<User>/"))
                                 ->CreateResource(String("pack"), eResourceAccess_Write);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(DataStreamCursor(stream).WriteExact(archive.data(), static_cast<uint32_t>(archive.size())));
  }
  Do("ResourceCreateConcreteArchiveLocation('<GamePack>/', 'pack', '<ScriptData>/')\n"
     "ResourceCreateConcreteArchiveLocation('<UserPack>/', 'pack', '<User>/')\n");
  const Ptr<ResourceConcreteLocation> gamePack = ResourceConcreteLocation::Find(Symbol("<GamePack>/"));
  const Ptr<ResourceConcreteLocation> userPack = ResourceConcreteLocation::Find(Symbol("<UserPack>/"));
  ASSERT_TRUE(gamePack);
  ASSERT_TRUE(userPack);
  // The answer follows the holder named in the third script argument, not the archive's contents,
  // which are identical.
  EXPECT_FALSE(ResourceIsUserSpaceLocation(gamePack.get()));
  EXPECT_TRUE(ResourceIsUserSpaceLocation(userPack.get()));
}

TEST_F(LuaResourceSetsTest, ArchiveLocationsOpenTheArchiveInTheirHolder) {
  const arctest::Bytes archive = arctest::MakePlain(arctest::MakeArchive(2, {{"inside.txt", {'x'}}}));
  WriteBytes("pack", archive);
  // Two separate failures come before the success: a holder that does not exist, and a holder that
  // exists but lacks the named archive. Neither may leave a location behind.
  Do("ResourceCreateConcreteArchiveLocation('<Missing holder>/', 'pack', '<Nowhere>/')\n"
     "ResourceCreateConcreteArchiveLocation('<Missing archive>/', 'absent', '<ScriptData>/')\n"
     "ResourceCreateConcreteArchiveLocation('<Pack>/', 'pack', '<ScriptData>/', true)\n");
  EXPECT_FALSE(ResourceConcreteLocation::Find(Symbol("<Missing holder>/")));
  EXPECT_FALSE(ResourceConcreteLocation::Find(Symbol("<Missing archive>/")));
  const Ptr<ResourceConcreteLocation> pack = ResourceConcreteLocation::Find(Symbol("<Pack>/"));
  ASSERT_TRUE(pack);
  // Finding the entry proves that the archive was opened and its listing read, not merely that a
  // location was registered.
  EXPECT_TRUE(pack->HasResource(Symbol("inside.txt")));
}

// A save names the current script as the one to run again on load: a folder
// injected after the game's boot script has run must leave that name alone,
// or the loaded game would run only the folder's description script.
TEST_F(LuaResourceSetsTest, AnInjectedFolderLeavesTheCurrentScriptName) {
  WriteScript("game_boot.lua", "booted = true\n");
  ASSERT_TRUE(ScriptManager::RunScriptFile(String("game_boot.lua")));
  // A precondition: the comparison at the end means nothing unless the boot script's name was
  // current before the injection.
  ASSERT_STREQ(ScriptManager::GetCurrentScriptName().c_str(), "game_boot.lua");

  const std::string extra = mFolder.MakeFolder("extra");
  const std::string source = "described = true\n";
  std::vector<uint8_t> packed;
  String error;
  // The description script is stored compiled and enciphered, unlike the plain game_boot.lua. The
  // leading "@" in the chunk name is Lua's mark for a name that is a file.
  ASSERT_TRUE(ScriptFile::CompileAndEncipher(source.data(), source.size(), "@_res.lua", &packed, &error))
      << error.c_str();
  FILE* file = fopen((extra + "_res.lua").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(packed.data(), 1, packed.size(), file);
  // Closing flushes the bytes to disk, so the injection below reads a complete file.
  fclose(file);

  // The global set by the folder's script can be read in the very next expression, so the script
  // has finished by the time the call returns.
  EXPECT_EQ(Eval("ResourceLocationInjectIntoResourceSystem('" + extra + "')"), "true");
  EXPECT_EQ(Eval("described"), "true") << "the folder's own script ran";
  EXPECT_STREQ(ScriptManager::GetCurrentScriptName().c_str(), "game_boot.lua");
  EXPECT_EQ(Eval("ScriptManagerGetCurrentScriptName()"), "game_boot.lua");
}

TEST_F(LuaResourceSetsTest, DescriptionsAreCopiedFieldByField) {
  // Mixes good fields with odd ones. Text where a list is expected leaves that list empty, unknown
  // and numeric keys are skipped, and a list may use any key because only its values are taken: {x
  // = 'extra'} yields "extra".
  Do("RegisterResourceDescriptionWithEngine({name = 'N', setName = 'S', logicalName = '<L>', priority = 4,"
     " descriptionPriority = 2, gameDataPriority = -1, localDirIncludeBase = true, localDirRecurse = false,"
     " localDirIncludeOnly = {'a/', 'b/'}, localDirExclude = 'not a table', gameDataArchives = {x = 'extra'},"
     " bogus = 'ignored', [1] = 'ignored'})\n"
     "RegisterResourceDescriptionWithEngine(nil)\n");
  const DCArray<ResourceFramer::ResourceLocationConfiguration>& all = ResourceFramer::Get()->GetConfigurations();
  // One record for each call, in call order, so the nil call accounts for the second.
  ASSERT_EQ(all.GetSize(), 2);
  const ResourceFramer::ResourceLocationConfiguration& c = all[0];
  EXPECT_STREQ(c.mName.c_str(), "N");
  EXPECT_STREQ(c.mSetName.c_str(), "S");
  EXPECT_STREQ(c.mLogicalName.c_str(), "<L>");
  EXPECT_EQ(c.mPriority, 4);
  EXPECT_EQ(c.mDescriptionPriority, 2);
  EXPECT_EQ(c.mGameDataPriority, -1);
  EXPECT_TRUE(c.mbLocalDirIncludeBase);
  EXPECT_FALSE(c.mbLocalDirRecurse);
  EXPECT_EQ(c.mLocalDirIncludeOnly.size(), 2u);
  EXPECT_TRUE(c.mLocalDirExclude.empty());
  EXPECT_EQ(c.mGameDataArchives.count(String("extra")), 1u);
  // nil appends an all-empty record.
  EXPECT_TRUE(all[1].mName.empty());
  EXPECT_EQ(all[1].mPriority, 0);
  EXPECT_FALSE(all[1].mbLocalDirRecurse);
}

}  // namespace

}  // namespace luaresourcesetstest
