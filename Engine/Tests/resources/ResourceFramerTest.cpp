// The resource framer over real folders: which folders get mount points,
// which "_res*" scripts run and in what order, what the prelude assembles,
// and a second run after an injected folder.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "resources/ResourceDescriptionHooks.h"
#include "resources/ResourceFramer.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"

namespace {

// Global because the C function registered with Lua has no other route back to the test. SetUp
// clears it, so a test sees only the lines printed during its own run.
std::vector<std::string> gPrinted;
// Records just the first argument. lua_tostring answers null for nil, a table or a missing
// argument, and a std::string must not be built from null, so such a call is kept as an empty line
// and the number of lines still equals the number of calls.
int luaTestPrint(lua_State* L) {
  gPrinted.emplace_back(lua_tostring(L, 1) ? lua_tostring(L, 1) : "");
  return 0;
}

class ResourceFramerTest : public scripttest::ScriptFixture {
 protected:
  // The base goes first because lua_register needs its Lua state. "Print" is bound to this one
  // state: a state made later, as in the test that shuts the script manager down, does not have
  // it.
  void SetUp() override {
    scripttest::ScriptFixture::SetUp();
    ResourceFramer::Create();
    gPrinted.clear();
    lua_register(L, "Print", &luaTestPrint);
  }
  // Framer and patch sets go before the base fixture takes the rest down. Patch sets are found by
  // name, so one left over could answer a later test that uses the same name, such as "Game".
  void TearDown() override {
    ResourceFramer::Destroy();
    ResourcePatchSet::DestroyAll();
    scripttest::ScriptFixture::TearDown();
  }

  // A folder below the scratch folder holding the given packed scripts and
  // plain files; answers its path (ending with '/').
  std::string Folder(const char* name, std::initializer_list<std::pair<const char*, const char*>> scripts,
                     std::initializer_list<const char*> plain = {}) {
    const std::string path = mFolder.MakeFolder(name);
    // The source pointers often come from temporaries, as in Recorder("a").c_str(), which live
    // only until the full expression with the Folder call ends. They must be used up here and
    // never stored.
    for (const auto& [file, source] : scripts) WritePacked(path + file, source);
    for (const char* file : plain) WriteFile(path + file, "data");
    return path;
  }
  // Returns void because the ASSERT macros leave the function with a plain return. A failure
  // therefore ends only this helper, and the calling test carries on with the file missing. The
  // leading "@" in the chunk name is Lua's mark for a file name, so script errors are reported
  // with the path.
  static void WritePacked(const std::string& path, const std::string& source) {
    std::vector<uint8_t> packed;
    String error;
    ASSERT_TRUE(ScriptFile::CompileAndEncipher(source.data(), source.size(), ("@" + path).c_str(), &packed, &error))
        << error.c_str();
    // Built from an iterator pair, not from a C string, so zero bytes inside the packed script do
    // not cut it short. WriteFile likewise writes by size and in binary mode.
    WriteFile(path, std::string(packed.begin(), packed.end()));
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
  // Passes false for the create flag, so the folder has to be made with Folder beforehand.
  static void AddPending(const std::string& path) {
    ASSERT_TRUE(ResourceFramer::Get()->AddPendingDirectory(ResourceDirectory::GetOrCreate(String(path.c_str()), false)));
  }
  // The folder paths of the mount points made so far.
  static std::set<std::string> MountedFolders() {
    // Rebuilds each mount point's name from its number: a count of 2 looks up
    // "<GameDataMountPoint0>/" and "<GameDataMountPoint1>/". The result is a set, so mount order
    // is lost and a folder mounted twice shows once; a test that cares about the number must check
    // GetMountCount as well.
    std::set<std::string> out;
    for (int32_t i = 0; i < ResourceFramer::Get()->GetMountCount(); ++i) {
      const std::string name = "<GameDataMountPoint" + std::to_string(i) + ">/";
      const Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(Symbol(name.c_str()));
      // The cast yields null both for a name that is not registered and for a location that is not
      // a folder. Either one is left out, so it shows up as a missing path when the sets are
      // compared.
      if (auto* directory = dynamic_cast<ResourceConcreteLocation_Directory*>(location.get()))
        out.insert(directory->GetDirectory()->GetPath().c_str());
    }
    return out;
  }
  // A script that records its name and what the framer announced.
  static std::string Recorder(const char* tag) {
    // "order" and "seen" are Lua globals that the first script creates and later ones extend,
    // while "preludeFirst" is overwritten by each script and ends with the answer of the last.
    // Joining nil would raise an error, so the script gets past "seen" only if both announced
    // names are set. The tag lands between single quotes and must not contain one.
    return std::string("order = order or {}\n"
                       "order[#order + 1] = '") + tag + "'\n"
           "seen = (seen or '') .. _currentFile .. '@' .. _currentDirectory .. ';'\n"
           "preludeFirst = type(AssembleResources) == 'function'\n";
  }
};

// The configuration record is described by name with its object operations
// and no members: a copy made through the description owns its own texts and
// lists, and every object it makes is freed by it.
TEST_F(ResourceFramerTest, TheConfigurationIsDescribedWithObjectOperationsAndNoMembers) {
  using Configuration = ResourceFramer::ResourceLocationConfiguration;
  MetaClassDescription* d =
      MetaClassDescription::FindBySymbol(Symbol("ResourceFramer::ResourceLocationConfiguration"));
  ASSERT_NE(d, nullptr) << "registered when the framer is made";
  // Looking up by name and by C++ type must give the same object, not two equal descriptions.
  EXPECT_EQ(d, GetTypeDescription<Configuration>());
  EXPECT_EQ(d->mpFirstMember, nullptr);
  EXPECT_EQ(d->mpExt, nullptr);
  EXPECT_EQ(d->mClassSize, sizeof(Configuration));

  auto* made = static_cast<Configuration*>(d->New());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->mName.empty());
  EXPECT_EQ(made->mPriority, 0);
  EXPECT_FALSE(made->mbLocalDirRecurse);
  EXPECT_EQ(made->mLocalDirExclude.size(), 0u);

  Configuration source;
  source.mName = "Project";
  // Text of this length does not fit inside the string object, so a copy that merely duplicated
  // the object's bytes would share the buffer with the source.
  source.mLocalDir = std::string(40, 'd').c_str();  // longer than the inline text
  source.mPriority = 900;
  source.mbLocalDirRecurse = true;
  source.mLocalDirExclude.insert(String("_dev/"));
  source.mGameDataArchives.insert(String("project_data.arc"));
  // Raw, suitably aligned stack memory in which no object exists until CopyConstruct builds one.
  // That is why the copy ends with Destroy, which must not free the memory, while the object from
  // New ends with Delete.
  alignas(Configuration) unsigned char room[sizeof(Configuration)];
  d->CopyConstruct(room, &source);
  auto* copy = reinterpret_cast<Configuration*>(room);
  // Changing the source after the copy is what shows ownership: a shared buffer or list would now
  // read as empty through the copy.
  source.mLocalDir = "";
  source.mLocalDirExclude.clear();
  EXPECT_STREQ(copy->mName.c_str(), "Project");
  EXPECT_EQ(std::string(copy->mLocalDir.c_str()), std::string(40, 'd'));
  EXPECT_EQ(copy->mPriority, 900);
  EXPECT_TRUE(copy->mbLocalDirRecurse);
  EXPECT_EQ(copy->mLocalDirExclude.size(), 1u);
  EXPECT_EQ(copy->mGameDataArchives.size(), 1u);
  d->Destroy(copy);
  d->Delete(made);
}

TEST_F(ResourceFramerTest, MountsFoldersWithDescriptionsAndRunsLuaScriptsInFileNameOrder) {
  const std::string a = Folder("a", {{"_res_main.lua", Recorder("a main").c_str()}});
  const std::string b = Folder("b", {{"_res_main.lua", Recorder("b main").c_str()}, {"_RES_a.lua", Recorder("b a").c_str()}});
  // The script's name lacks the leading underscore, so it neither runs nor makes its folder a
  // mount point.
  const std::string none = Folder("none", {{"res_main.lua", Recorder("not a description").c_str()}}, {"data.txt"});
  const std::string other = Folder("other", {{"_res_upper.LUA", Recorder("upper").c_str()}}, {"_res_notes.txt"});
  for (const std::string& path : {a, b, none, other}) AddPending(path);

  EXPECT_TRUE(ResourceFramer::Get()->Startup());
  EXPECT_TRUE(ResourceFramer::Get()->GetPendingDirectories().empty());
  // "none" has no "_res*" entry; "other" has some, none of them a "lua" script.
  EXPECT_EQ(MountedFolders(), (std::set<std::string>{a, b, other}));
  // "_RES_a.lua" sorts before "_res_main.lua" byte-wise; both "_res_main.lua" run.
  EXPECT_EQ(Eval("#order"), "3");
  // 'R' is 0x52 and 'r' is 0x72, so the capital spelling comes first although its folder was added
  // second. The order is by file name across all folders, not folder by folder.
  EXPECT_EQ(Eval("order[1]"), "b a");
  // Two scripts with equal names have no promised order between them, so the last two entries are
  // compared as a set.
  const std::set<std::string> mains = {Eval("order[2]"), Eval("order[3]")};
  EXPECT_EQ(mains, (std::set<std::string>{"a main", "b main"}));
  EXPECT_EQ(Eval("preludeFirst"), "true");
  const std::string seen = Eval("seen");
  // Searched for piece by piece because the order of the two "_res_main.lua" scripts is open. The
  // closing ";" makes the match cover the whole directory path and not just its beginning.
  EXPECT_NE(seen.find("_RES_a.lua@" + b + ";"), std::string::npos) << seen;
  EXPECT_NE(seen.find("_res_main.lua@" + a + ";"), std::string::npos) << seen;
}

TEST_F(ResourceFramerTest, AnnouncedNamesAreValuesNeverCode) {
  // Pasted into script source between quotes of either kind, this name would close the literal and
  // run the assignment that follows. As a plain value it has to come back unchanged, quotes and
  // all.
  const std::string odd = Folder("it's \") injected = true --", {{"_res.lua", Recorder("odd").c_str()}});
  AddPending(odd);
  ResourceFramer::Get()->Startup();
  EXPECT_EQ(Eval("injected"), "nil");
  EXPECT_EQ(Eval("_currentDirectory"), odd);
  EXPECT_EQ(Eval("_currentFile"), "_res.lua");
}

TEST_F(ResourceFramerTest, WithoutALuaStateTheRunMakesOneAndClosesIt) {
  ScriptManager::Shutdown();
  AddPending(Folder("a", {{"_res.lua", "RegisterResourceLocationConfiguration(CreateResourceLocationConfiguration('Alone'))"}}));
  ResourceFramer::Get()->Startup();
  // The run closes the state it made, yet the configuration below is still there, because the
  // framer holds it outside Lua.
  EXPECT_FALSE(ScriptManager::IsInitialized());
  ASSERT_EQ(ResourceFramer::Get()->GetConfigurations().GetSize(), 1);
  // The fixture's L still points at the state closed by Shutdown, so a new state is started and L
  // set again before TearDown runs.
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  L = ScriptManager::GetLuaState();
}

// Without the script layer the run still scans its folders and mounts them,
// but runs no prelude and no script and assembles nothing.
TEST_F(ResourceFramerTest, WithoutTheScriptLayerTheRunOnlyMountsItsFolders) {
  const std::string a = Folder("a", {{"_res.lua", Recorder("a").c_str()}}, {"a.txt"});
  AddPending(a);
  SetResourceDescriptionHooks(nullptr);
  // EXPECT, not ASSERT: a failure must not skip the next line, or the script layer would stay
  // uninstalled for the tests that follow.
  EXPECT_TRUE(ResourceFramer::Get()->Startup());
  InstallScriptLayerHooks();
  EXPECT_TRUE(ResourceFramer::Get()->GetPendingDirectories().empty());
  EXPECT_EQ(MountedFolders(), (std::set<std::string>{a}));
  EXPECT_EQ(Eval("type(AssembleResources)"), "nil");
  EXPECT_EQ(Eval("tostring(order)"), "nil");
  EXPECT_EQ(Eval("tostring(_currentFile)"), "nil");
  EXPECT_EQ(ResourceFramer::Get()->GetConfigurations().GetSize(), 0);
  // A mount point alone does not make files reachable from the root; that link comes from
  // assembling a registered configuration, which did not happen here.
  EXPECT_FALSE(ResourceLogicalLocation::ResourceExists(Symbol("a.txt")));
}

// What "AssembleResources" builds for one description, read back through
// the configuration handed to the engine and the sets and locations made.
TEST_F(ResourceFramerTest, AssemblyBuildsTheLocationsAndSetsOfEachDescription) {
  const std::string game = Folder("Game-1.0", {{"_res_game.lua",
                                                "local set = CreateResourceLocationConfiguration('Game')\n"
                                                "set.logicalDestination = '<>'\n"
                                                "set.enableMode = 'constant'\n"
                                                "set.priority = 50\n"
                                                "RegisterResourceLocationConfiguration(set)\n"}},
                                 {"scene.txt"});
  AddPending(game);
  ResourceFramer::Get()->Startup();

  ASSERT_EQ(ResourceFramer::Get()->GetConfigurations().GetSize(), 1);
  const ResourceFramer::ResourceLocationConfiguration& c = ResourceFramer::Get()->GetConfigurations()[0];
  // The script gave only a name, destination, enable mode and priority. The rest is filled in: the
  // set name repeats 'Game', the logical name wraps it as "<Game>", the game data name appends "
  // Game Data", and the local folder is the one holding the script.
  EXPECT_STREQ(c.mName.c_str(), "Game");
  EXPECT_STREQ(c.mSetName.c_str(), "Game");
  EXPECT_STREQ(c.mLogicalName.c_str(), "<Game>");
  EXPECT_STREQ(c.mLogicalDestination.c_str(), "<>");
  EXPECT_EQ(c.mPriority, 50);
  EXPECT_STREQ(c.mLocalDir.c_str(), game.c_str());
  EXPECT_STREQ(c.mEnableMode.c_str(), "constant");
  EXPECT_STREQ(c.mVersion.c_str(), "trunk");
  EXPECT_STREQ(c.mGameDataName.c_str(), "Game Game Data");
  EXPECT_STREQ(c.mGameDataEnableMode.c_str(), "constant");
  EXPECT_TRUE(c.mbLocalDirIncludeBase);
  EXPECT_TRUE(c.mbLocalDirRecurse);
  EXPECT_EQ(c.mLocalDirExclude.size(), 1u);
  EXPECT_EQ(c.mLocalDirExclude.count(String("_dev/")), 1u);

  // The folder (its name holds pattern characters) maps as "<Game>/", and
  // both sets are enabled: the folder's files are found from the root.
  EXPECT_TRUE(ResourceConcreteLocation::Find(Symbol("<Game>/")));
  EXPECT_TRUE(ResourceLogicalLocation::Find(Symbol("<Game>")));
  for (const char* name : {"Game", "Game Game Data"}) {
    const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(Symbol(name));
    ASSERT_TRUE(set) << name;
    EXPECT_TRUE(set->IsEnabled()) << name;
  }
  EXPECT_TRUE(ResourceLogicalLocation::ResourceExists(Symbol("scene.txt")));
}

TEST_F(ResourceFramerTest, PreludeRulesForDuplicatesDevFoldersAndEnableModes) {
  // "dev" is deliberately a Lua global, unlike the other configurations, because the test reads
  // its fields with Eval after the run.
  const std::string first = Folder("first", {{"_res.lua",
                                              "local s = CreateResourceLocationConfiguration('Twin')\n"
                                              "s.priority = 3\n"
                                              "RegisterResourceLocationConfiguration(s)\n"
                                              "local b = CreateResourceLocationConfiguration('Boot')\n"
                                              "RegisterResourceLocationConfiguration(b)\n"
                                              "local l = CreateResourceLocationConfiguration('Loc')\n"
                                              "l.enableMode = 'localization'\n"
                                              "l.gameDataEnableMode = 'bootable'\n"
                                              "RegisterResourceLocationConfiguration(l)\n"
                                              "dev = CreateDevConfigFromBaseConfig(b)\n"
                                              "RegisterResourceLocationConfiguration(dev)\n"}});
  // The file name decides which 'Twin' is the duplicate: '.' (0x2E) sorts before '_' (0x5F), so
  // "_res.lua" runs ahead of "_res_z.lua" and the set from "first" is already registered.
  const std::string second = Folder("second", {{"_res_z.lua",
                                                "local s = CreateResourceLocationConfiguration('Twin')\n"
                                                "RegisterResourceLocationConfiguration(s)\n"}});
  const std::string dev = Folder("first/_dev", {{"_res.lua",
                                                 "RegisterResourceLocationConfiguration("
                                                 "CreateResourceLocationConfiguration('Hidden'))\n"}});
  for (const std::string& path : {first, second, dev}) AddPending(path);
  ResourceFramer::Get()->Startup();

  // The second 'Twin' (equal description priority) is refused with both lines.
  ASSERT_EQ(gPrinted.size(), 2u);
  // Priority 0 is the default, since the second script sets none; the 3 in the next line is what
  // the first script assigned.
  EXPECT_EQ(gPrinted[0], "Cannot apply set Twin from " + second + "_res_z.lua at priority 0");
  EXPECT_EQ(gPrinted[1], "The existing resource set from " + first + " is applied at higher priority 3");
  EXPECT_TRUE(ResourceConcreteLocation::Find(Symbol("<Twin>/")));

  struct Case {
    const char* mSet;
    bool mExists, mEnabled, mDynamic, mBootable, mSticky;
  };
  // The same mode acts differently on the two kinds of set: "bootable" leaves 'Twin' disabled, but
  // 'Loc Game Data', also "bootable", is enabled.
  const Case cases[] = {
      {"Twin", true, false, true, true, false},             // "bootable": left for later scripts
      {"Twin Game Data", true, true, false, false, false},  // game data: "constant", enabled
      {"Loc", true, false, true, false, true},
      {"Loc Game Data", true, true, true, true, false},
      {"Dev", true, true, true, false, true},               // its game data set is also "Dev": enabled
  };
  for (const Case& c : cases) {
    const Ptr<ResourcePatchSet> set = ResourcePatchSet::Find(Symbol(c.mSet));
    // ASSERT, because the flags are read through this pointer right afterwards. For the same
    // reason a row has to name a set that exists.
    ASSERT_EQ(set != nullptr, c.mExists) << c.mSet;
    const uint32_t flags = set->GetFlags();
    EXPECT_EQ(set->IsEnabled(), c.mEnabled) << c.mSet;
    EXPECT_EQ((flags & ResourcePatchSet::eFlag_Dynamic) != 0, c.mDynamic) << c.mSet;
    EXPECT_EQ((flags & ResourcePatchSet::eFlag_Bootable) != 0, c.mBootable) << c.mSet;
    EXPECT_EQ((flags & ResourcePatchSet::eFlag_Sticky) != 0, c.mSticky) << c.mSet;
  }
  // The dev configuration copies its base and maps nothing (include only
  // "_dev/", base excluded); the folder ending in "/_dev/" maps nothing either.
  EXPECT_EQ(Eval("dev.name .. '|' .. dev.logicalName .. '|' .. dev.priority .. '|' .. tostring(dev.localDirExclude)"),
            "Boot Dev|<Boot>|-9999|nil");
  // The description in the "_dev" folder is still assembled: its game data set exists, but holds
  // no data and has no location behind it.
  EXPECT_FALSE(ResourceConcreteLocation::Find(Symbol("<Hidden>/")));
  EXPECT_TRUE(ResourcePatchSet::Find(Symbol("Hidden Game Data")));
  EXPECT_TRUE(ResourcePatchSet::Find(Symbol("Hidden Game Data"))->GetSetData().GetSize() == 0);
}

TEST_F(ResourceFramerTest, AnInjectedFolderRunsItsOwnScriptsInASecondNumberedRun) {
  // The destination "<>" together with the "constant" mode makes a folder's files visible from the
  // root as soon as its run ends, which is what the ResourceExists checks rely on.
  auto describe = [](const char* name) {
    return std::string("local set = CreateResourceLocationConfiguration('") + name + "')\n"
           "set.logicalDestination = '<>'\n"
           "set.enableMode = 'constant'\n"
           "RegisterResourceLocationConfiguration(set)\n";
  };
  const std::string base = Folder("base", {{"_res.lua", describe("Base").c_str()}}, {"base.txt"});
  const std::string extra = Folder("extra", {{"_res.lua", describe("Extra").c_str()}}, {"extra.txt"});
  AddPending(base);
  ResourceFramer::Get()->Startup();
  EXPECT_TRUE(ResourceLogicalLocation::ResourceExists(Symbol("base.txt")));
  // "extra" exists on disk but was never added as pending, so the first run knows nothing of it.
  EXPECT_FALSE(ResourceLogicalLocation::ResourceExists(Symbol("extra.txt")));

  EXPECT_EQ(Eval("ResourceLocationInjectIntoResourceSystem('" + extra + "')"), "true");
  // Numbering continues across runs: the first run used mount point 0 and the injected folder gets
  // 1.
  EXPECT_EQ(ResourceFramer::Get()->GetMountCount(), 2);
  EXPECT_EQ(MountedFolders(), (std::set<std::string>{base, extra}));
  EXPECT_TRUE(ResourceLogicalLocation::ResourceExists(Symbol("extra.txt")));
  EXPECT_TRUE(ResourceLogicalLocation::ResourceExists(Symbol("base.txt")));
  // The second run assembled only what its own script registered.
  ASSERT_EQ(ResourceFramer::Get()->GetConfigurations().GetSize(), 2);
  // Configurations pile up over the runs, 'Base' at index 0 and 'Extra' at index 1. Had the second
  // run executed the script in "base" again, there would be more than two.
  EXPECT_STREQ(ResourceFramer::Get()->GetConfigurations()[1].mName.c_str(), "Extra");

  // Relative or climbing paths are refused: nothing runs, no mount point.
  for (const std::string& path : {std::string("extra/"), extra + "../extra/", std::string("")}) {
    // The climbing path leads back to the existing "extra" folder, so it is refused for its
    // spelling and not because nothing is there.
    EXPECT_EQ(Eval("ResourceLocationInjectIntoResourceSystem('" + path + "')"), "false") << path;
  }
  EXPECT_EQ(ResourceFramer::Get()->GetMountCount(), 2);
}

}  // namespace
