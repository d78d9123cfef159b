// The engine-wide script functions, driven from Lua through the script
// manager: the group's names and order, the known answers of each area, and
// the refusals of the functions that reach outside the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Registry/Registry.h"
#include "Shell/Shell.h"
#include "containers/DCArray.h"
#include "containers/ContainerInterface.h"
#include "core/EngineKeys.h"
#include "core/Random.h"
#include "dialog/dlg/NoteCategory.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/Console.h"
#include "platform/base/FrameTimer.h"
#include "platform/program/GameEngine.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputMapper.h"
#include "platform/program/KVPlatform.h"
#include "platform/program/ScriptLayerHooks.h"
#include "render/device/RenderDevice.h"
#include "resources/ResourcePatchSet.h"
#include "script/LuaEngineFunctions.h"
#include "script/LuaReference.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHooks.h"
#include "script/ScriptTestSupport.h"

namespace {

// The group's functions in their declared order.
const char* const kEngineFunctionNames[] = {
      // engine state, modes and resets
      "GetProjectName", "IsSafeMode", "IsToolBuild", "IsToolBuildRaw", "IsRunningFromCommandLine",
      "IsEnginePC", "IsEngineWii", "IsEngineXbox360", "IsEngineXBOne", "IsEnginePS3", "IsEngineMac",
      "IsEngineIPhone", "IsEngineAndroid", "IsEngineVita", "IsEnginePS4", "IsShipping", "IsRunningFromMaya",
      "IsRunningSteam", "IsEditorMode", "GameMode", "EditorMode", "GameGetName", "GameSetName",
      "GameSetPermitsManualSaves", "ProjectSetID", "SetSubProject", "GetSubProjectExists", "FullScreen",
      "IsFullScreen", "EngineQuit", "ResetEngine", "ResetSystemHardware", "GetNeedResetEngine",
      "GetResetCode", "SetResetUserBit", "GetResetUserBit",
      // time, random numbers and system services
      "GetFrameNumber", "GetFrameTime", "GetAverageFrameTime", "GetTotalTime", "SetTimeScale",
      "EnableControllerTimeCheats", "PerfReset", "PerfElapsed", "PerfElapsedAndReset", "RandomSeed",
      "RandomInt", "RandomFloat", "GetDateTimeWii", "RegionGetGeo", "RegionGetLocale",
      "GetUserSystemLanguage", "MouseClick", "DeveloperKeyPressed", "ActivateSystemHUD",
      "CanActivateSystemHUD", "SystemHUDSetBGTexture", "SuspendSystemExits", "ScreenBurnInProtectionEnable",
      "SystemInterruptionEnable", "SetSystemInterruptionDelayTime", "SetSystemInterruptionDelayTimeToDefault",
      "PointerEnable", "SendQueuedTaskNotifications",
      // memory, garbage collection and diagnostics
      "GetHeapSizeMB", "MemoryReclaimHeap", "MemoryReclaimVram", "GarbageCollect", "ToolModeSet",
      "ToolModeGet", "ConsoleSetVerbosity", "UpdateUsagePrefs", "WalkAnimatorUseCurrentPriorities",
      "WalkAnimatorUsePrioritiesVer2", "ValidateR7Object", "LuaSetTrace", "LuaNotTrace", "LuaSTFU", "Print",
      "DbgSetAssertLevel", "DbgSetFakeSlowIOFactors", "DbgTracePropChanges", "ResetSourceSafe",
      "SetSourceSafeNoToAll", "QafFunc", "QafFunc3", "QafFunc2",
      // scripts, files, registry and programs
      "LoadScript", "DoLoad", "DoString", "ScriptManagerGetCurrentScriptName",
      "ScriptManagerSetCurrentScriptName", "RegisterShutdownCallback", "RegisterSuspendCallback",
      "SetDoPostUpdateScriptCall", "GetTextFileContents", "GetExecutable", "GetSynchFSLocation",
      "GetPreferences", "RegistryKeyExists", "RegistryGetValue", "RegistrySetValue", "GetInstallPath",
      "Execute",
      // symbols, hashes, types and script enumerations
      "StringToSymbol", "SymbolToString", "CRCToSymbol", "Hex64ToDec", "gic", "TamrickHashString", "TypeName",
      "IsScriptObject", "ScriptEnumSetValues", "NoteAddCategory", "VKTSendTracking",
      // screen coordinates and agent queries
      "DeviceToViewport", "ViewportToDevice", "ScreenToViewport", "ViewportToScreen", "GetViewportDimensions",
      "GetDeviceDimensions", "GetDevicePhysicalSize", "AgentSetWalkAnimatorPrevPos",
      "AgentGetWalkAnimatorIdleController", "AgentGetWalkAnimatorForwardController",
      "AgentGetForwardAnimVelocity", "AgentGetLookAtPosition",
};

// Adds a table-driven check to the script error fixture. A Row holds a Lua expression and the text
// Eval should give for it. The tests also change engine-wide state such as the reset code, the
// time scale, the random generator and the window sizes, which outlives the fixture, so a test
// that changes such a value puts it back before it ends.
class LuaEngineTest : public scripttest::ScriptErrorFixture {
 protected:
  struct Row {
    const char* expression;
    const char* result;
  };
  // Runs the rows in order in one Lua state, so a row may build on what an earlier one left
  // behind. EXPECT and not ASSERT lets the remaining rows run after a mismatch, and the expression
  // is printed to tell the rows apart.
  void ExpectRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) EXPECT_EQ(Eval(row.expression), row.result) << row.expression;
  }
};

// Checks the group from two sides: the linked list of registrations must match the names above in
// content and order, and the running Lua state must hold a C function under each name. Adding,
// removing or moving a function therefore means changing the list above as well.
TEST_F(LuaEngineTest, GroupRegistersEveryFunctionInDeclaredOrder) {
  std::vector<std::string> registered;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gEngine.GetFirst(); r; r = r->mpNext)
    registered.emplace_back(r->mpName);
  const std::vector<std::string> expected(std::begin(kEngineFunctionNames), std::end(kEngineFunctionNames));
  EXPECT_EQ(registered, expected);
  // With no table name the functions are plain globals, which is why the loop below looks them up
  // with lua_getglobal.
  EXPECT_EQ(ScriptFunctionGroups::gEngine.GetTableName(), nullptr);
  for (const char* name : kEngineFunctionNames) {
    lua_getglobal(L, name);
    EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
    lua_pop(L, 1);
  }
}

TEST_F(LuaEngineTest, PlatformAndBuildTests) {
  ExpectRows({
      {"IsEnginePC()", "true"},        {"IsEngineWii()", "false"},     {"IsEngineXbox360()", "false"},
      {"IsEngineXBOne()", "false"},    {"IsEnginePS3()", "false"},     {"IsEngineMac()", "false"},
      {"IsEngineIPhone()", "false"},   {"IsEngineAndroid()", "false"}, {"IsEngineVita()", "false"},
      {"IsEnginePS4()", "false"},      {"IsShipping()", "true"},       {"IsSafeMode()", "false"},
      {"IsToolBuild()", "false"},      {"IsToolBuildRaw()", "false"},  {"IsEditorMode()", "false"},
      {"IsRunningFromMaya()", "false"}, {"IsRunningFromCommandLine()", "false"},
      {"GetNeedResetEngine()", "false"}, {"RegistryKeyExists()", "false"}, {"GetDateTimeWii()", ""},
  });
}

// select('#', ...) counts values, so it tells a function that returns nothing from one that
// returns nil. PerfElapsed('x', 'y') hands back its two arguments and adds the time as the third
// value, hence the count of 3. The extra parentheses around select(1, ...) keep only the first
// value, since select returns everything from that position on.
TEST_F(LuaEngineTest, FunctionsAnsweringTheirArgumentsOrNothing) {
  ExpectRows({
      {"select('#', GameMode(1, 2))", "2"},
      {"select(2, EditorMode('a', 'b'))", "b"},
      {"select('#', GarbageCollect(1, 2))", "2"},
      {"select(2, GarbageCollect(1, 2))", "2"},
      {"select('#', CanActivateSystemHUD())", "0"},
      {"select('#', SetSystemInterruptionDelayTimeToDefault(7))", "1"},
      {"select('#', QafFunc(1, 2, 3))", "3"},
      {"select('#', PerfElapsed('x', 'y'))", "3"},
      {"(select(1, PerfElapsed('x', 'y')))", "x"},
      {"type(select(3, PerfElapsed('x', 'y')))", "number"},
      {"select('#', ScriptManagerGetCurrentScriptName(5))", "2"},
      {"select('#', Print('a'))", "0"},
      {"select('#', SetSubProject())", "0"},
  });
}

TEST_F(LuaEngineTest, GameNameProjectIdAndResetBits) {
  // The reset code belongs to the engine and not to the Lua state, so it is saved here and written
  // back at the end of the test.
  const uint32_t savedReset = GameEngine::GetResetCode();
  GameEngine::SetResetFlags(GameEngine::kInitialResetCode, true);
  // The order of these rows matters: the row for user bit 3 sets it and asks for a reset, and the
  // rows after it read the result. Bits 8 and -1 are out of range, so setting them has no effect
  // and they read back as false.
  ExpectRows({
      {"GetResetCode()", "1"},
      {"(function() GameSetName('Episode') return GameGetName() end)()", "Episode"},
      {"select('#', ProjectSetID(12.7))", "0"},
      {"(function() SetResetUserBit(8, true) return GetResetUserBit(8) end)()", "false"},
      {"(function() SetResetUserBit(-1, true) return GetResetUserBit(-1) end)()", "false"},
      {"(function() SetResetUserBit(3, true) ResetEngine() return GetResetCode() end)()", "2"},
      {"GetResetUserBit(3)", "true"},
      {"GetResetUserBit(2)", "false"},
  });
  // The project ID 12.7 loses its fraction and does not round up to 13.
  EXPECT_EQ(LuaEngine::GetProjectID(), 12);
  EXPECT_TRUE(GameEngine::IsRestartRequested());
  // The mask keeps bits 4 to 12. User bits start at 0x100, so user bit 3 is 0x100 << 3 = 0x800,
  // and 0x800 + 0x20 gives 0x820.
  EXPECT_EQ(GameEngine::GetResetCode() & 0x1ff0u, 0x820u);  // kind 0x20, user bit 3

  // A name beyond the buffer is cut at a character boundary.
  std::string longName;
  // Each turn adds one character of two bytes, so the name is 600 bytes long. The 510 bytes that
  // remain are 255 whole characters; a cut at an odd byte count would leave half a character at
  // the end.
  for (int i = 0; i < 300; ++i) longName += "\xC3\xA9";
  EXPECT_EQ(Eval("(function() GameSetName('" + longName + "') return #GameGetName() end)()"), "510");
  // \195\169 is the same two bytes in Lua's decimal escapes. Comparing the text as well as the
  // length shows that the characters kept are intact.
  EXPECT_EQ(Eval("GameGetName() == string.rep('\\195\\169', 255)"), "true");
  GameEngine::SetGameName("");
  GameEngine::SetResetFlags(savedReset, true);
  // User bit 3 is restored by its own call, from bit 0x800 of the saved code.
  GameEngine::SetResetUserBit(3, (savedReset & 0x800u) != 0);
}

// A missing argument means full screen, while an explicit nil means windowed, so the function has
// to tell the two apart. Other values follow Lua's truth rule, which makes 1 count as true. Each
// row starts from the mode the row before it left.
TEST_F(LuaEngineTest, FullScreenSwitchesOnlyWhenTheModeDiffers) {
  ASSERT_TRUE(RenderDevice::IsWindowed());
  ExpectRows({
      {"IsFullScreen()", "false"},
      {"(function() FullScreen(false) return IsFullScreen() end)()", "false"},
      {"(function() FullScreen() return IsFullScreen() end)()", "true"},
      {"(function() FullScreen(true) return IsFullScreen() end)()", "true"},
      {"(function() FullScreen(false) return IsFullScreen() end)()", "false"},
      {"(function() FullScreen(1) return IsFullScreen() end)()", "true"},
      {"(function() FullScreen(nil) return IsFullScreen() end)()", "false"},
  });
  // The last row already ends windowed when it works; this line restores the mode for later tests
  // even if a row failed.
  RenderDevice::SetWindowed(true);
}

TEST_F(LuaEngineTest, SubProjectIsTheFolderThePathEndsIn) {
  auto* set = new ResourcePatchSet;
  // For 'Data/SubA/file.lua' the text up to the last separator is Data/SubA, whose last folder is
  // SubA. A path without a separator is taken as the folder name itself. The four backslashes in
  // the row below reach Lua as two and the function as one: cutting SubA\b/c there leaves SubA,
  // whereas cutting at the slash would leave SubA\b.
  set->SetName(Symbol("SubA"));
  ExpectRows({
      {"GetSubProjectExists('Data/SubA/')", "true"},
      {"GetSubProjectExists('Data/SubA/file.lua')", "true"},
      {"GetSubProjectExists('SubA')", "true"},
      {"GetSubProjectExists('SubA\\\\b/c')", "true"},  // the last '\' decides before any '/'
      {"GetSubProjectExists('Data/SubB/')", "false"},
      {"GetSubProjectExists('')", "false"},
  });
  ResourcePatchSet::DestroyAll();
}

TEST_F(LuaEngineTest, TimeScaleIsClampedAndClearsTheRing) {
  // The accepted range is 0 to 10. Negative numbers, text that is no number and a missing argument
  // give 0, and 25 is cut to 10. 0/0 needs its own row because NaN compares false with every
  // limit, so a plain pair of comparisons could let it through.
  const struct {
    const char* argument;
    float scale;
  } cases[] = {{"-1", 0.0f}, {"0/0", 0.0f}, {"'abc'", 0.0f}, {"25", 10.0f},
               {"10", 10.0f}, {"0.5", 0.5f}, {"", 0.0f},     {"9.5", 9.5f}};
  for (const auto& c : cases) {
    // No case expects 3, so a call that left the scale alone would fail the check below.
    FrameTimer::Get().SetTimeScale(3.0f);
    Do((std::string("SetTimeScale(") + c.argument + ")").c_str());
    EXPECT_EQ(FrameTimer::Get().GetTimeScale(), c.scale) << c.argument;
    EXPECT_TRUE(FrameTimer::Get().IsRingResetRequested());
  }
  FrameTimer::Get().SetTimeScale(1.0f);
  EXPECT_EQ(Eval("GetFrameNumber()"), std::to_string(FrameTimer::Get().GetFrameNumber()));
  EXPECT_EQ(Eval("type(GetTotalTime())"), "number");
}

TEST_F(LuaEngineTest, RandomNumbersFromTheEngineGenerator) {
  // A fresh generator's first draw is 3701687786.
  Random::Global() = Random();
  // The result is the lower bound plus the remainder of the draw: 3701687786 % 6 is 2, and 1 + 2
  // gives 3. The generator is made anew before each of these checks so that all three use the same
  // first draw.
  EXPECT_EQ(Eval("RandomInt(1, 6)"), "3");
  Random::Global() = Random();
  // As a fraction the same draw is 3701687786 / 2^32, about 0.8618664. The tolerance is there
  // because Lua's numbers are 32-bit floats here.
  EXPECT_EQ(Eval("math.abs(RandomFloat(0, 1) - 0.8618664) < 1e-6"), "true");
  Random::Global() = Random();
  // With the bounds reversed the fraction runs from the first argument towards the second, so the
  // result is 1 - 0.8618664.
  EXPECT_EQ(Eval("math.abs(RandomFloat(1, 0) - (1 - 0.8618664)) < 1e-6"), "true");

  // RandomInt takes its bounds in either order and includes both of them. It drops their fractions
  // first, so 1.9 and 3.9 mean 1 to 3. RandomFloat leaves out its upper bound, which is why the
  // check refuses v >= 4.
  ExpectRows({
      {"RandomInt()", "0"},
      {"RandomFloat()", "0"},
      {"(function() for i = 1, 200 do local v = RandomInt(5, 2) if v < 2 or v > 5 or v % 1 ~= 0 then return v end "
       "end return 'ok' end)()", "ok"},
      {"(function() for i = 1, 200 do local v = RandomInt(1.9, 3.9) if v < 1 or v > 3 then return v end end "
       "return 'ok' end)()", "ok"},
      {"(function() for i = 1, 200 do local v = RandomFloat(2, 4) if v < 2 or v >= 4 then return v end end "
       "return 'ok' end)()", "ok"},
      {"RandomInt(-7, -7)", "-7"},
  });
  // One draw per call, even when the range holds one value.
  const Random before = Random::Global();
  // Skipping the draw for a single-valued range would give the same 3 but shift every later random
  // number. Comparing the generator's state with a copy advanced by one Next shows that the draw
  // was made.
  EXPECT_EQ(Eval("RandomInt(3, 3)"), "3");
  Random expected = before;
  expected.Next();
  EXPECT_EQ(Random::Global().w, expected.w);
}

// Two random sources are kept apart here. RandomSeed restarts the sequence behind Lua's
// math.random, so the same two numbers come again after the same seed, while the engine's own
// generator keeps its state. Gameplay draws through RandomInt are therefore not repeated by
// RandomSeed.
TEST_F(LuaEngineTest, RandomSeedRepeatsMathRandomAndLeavesTheEngineGenerator) {
  const Random before = Random::Global();
  EXPECT_EQ(Eval("(function() RandomSeed(7) local a, b = math.random(1000000), math.random(1000000) "
                 "RandomSeed(7) return a == math.random(1000000) and b == math.random(1000000) end)()"),
            "true");
  EXPECT_EQ(Eval("(function() RandomSeed(0) return math.random() < 1 end)()"), "true");
  EXPECT_EQ(Random::Global().w, before.w);
  EXPECT_EQ(Random::Global().x, before.x);
}

// The timer keeps one time stamp, and PerfElapsedAndReset measures from it and then moves it. That
// is why b, taken straight after a, must be below one second. Arguments come back in front of the
// measurement, which puts it third when two are passed.
TEST_F(LuaEngineTest, PerformanceTimerMeasuresFromItsStamp) {
  ExpectRows({
      {"PerfElapsed() >= 0", "true"},
      {"(function() PerfReset() local a = PerfElapsedAndReset() local b = PerfElapsedAndReset() "
       "return a >= 0 and b >= 0 and b < 1 end)()", "true"},
      {"select(3, PerfElapsedAndReset(1, 2)) >= 0", "true"},
      {"select('#', PerfReset(1, 2))", "2"},
  });
}

TEST_F(LuaEngineTest, MouseClickGoesToTheEnginesOwnInput) {
  const bool wasEnabled = InputMapper::IsInputEnabled();
  // Input is switched on and the queue emptied first, so that the two events counted below come
  // from this click alone.
  InputMapper::SetInputEnabled(true);
  InputMapper::ClearQueue();
  EXPECT_EQ(Eval("select('#', MouseClick(1, 2))"), "2");
  const DCArray<InputMapper::RawEvent>& queue = InputMapper::GetQueue();
  // An ASSERT, because the lines below index the first two entries. The press must come before the
  // release for the pair to read as a click.
  ASSERT_EQ(queue.GetSize(), 2);
  EXPECT_EQ(queue[0].mKey, InputMapper::kCodeMouseLeft);
  EXPECT_EQ(queue[0].mType, InputMapper::kEventPressed);
  EXPECT_EQ(queue[1].mKey, InputMapper::kCodeMouseLeft);
  EXPECT_EQ(queue[1].mType, InputMapper::kEventReleased);
  InputMapper::ClearQueue();
  InputMapper::SetInputEnabled(wasEnabled);
}

TEST_F(LuaEngineTest, MemoryAndDiagnostics) {
  const double megabytes = static_cast<double>(MainHeap::GetBudget()) / 1048576.0;
  EXPECT_EQ(Eval("GetHeapSizeMB() > 0"), "true");
  // The budget passes through a 32-bit float and then through text, so it is compared within one
  // part in a million and not exactly.
  EXPECT_NEAR(std::stod(Eval("GetHeapSizeMB()")), megabytes, megabytes * 1e-6);
  const std::string executable = GameEngine::GetExecutablePath();
  // Without a program path there is no file to look at and the answer is 0. Once the path names
  // the running test program the answer is above 0, and the old path is put back afterwards.
  EXPECT_EQ(Eval("ToolModeGet()"), "0");  // no program path yet
  GameEngine::SetExecutablePath(GameEngine::GetModulePath().c_str());
  EXPECT_EQ(Eval("ToolModeGet() > 0"), "true");  // the test program's own file
  GameEngine::SetExecutablePath(executable.c_str());

  ContainerInterface* container = new DCArray<int32_t>();
  ScriptManager::RetrieveScriptObject(container, GetTypeDescription<DCArray<int32_t>>())->PushTable(L);
  lua_setglobal(L, "holder");
  // IsScriptObject follows the __index chain, so an empty table that inherits from holder counts
  // as a script object. A plain number stored under __ScriptObject does not. ValidateR7Object
  // takes a missing argument like nil and answers false.
  ExpectRows({
      {"ValidateR7Object(nil)", "false"},
      {"ValidateR7Object({})", "false"},
      {"ValidateR7Object()", "false"},
      {"ValidateR7Object(holder)", "true"},
      {"IsScriptObject(holder)", "true"},
      {"IsScriptObject({})", "false"},
      {"IsScriptObject(setmetatable({}, {__index = holder}))", "true"},
      {"IsScriptObject({__ScriptObject = 1})", "false"},
      {"TypeName(holder)", "DCArray<int>"},
      {"select('#', ConsoleSetVerbosity(3.9))", "0"},
      {"select('#', MemoryReclaimHeap(0))", "0"},
      {"select('#', MemoryReclaimVram(1))", "0"},
      {"select('#', WalkAnimatorUsePrioritiesVer2(4))", "1"},
  });
  // The verbosity 3.9 passed in the rows above is cut to 3.
  EXPECT_EQ(mConsole.GetVerbosity(), 3);
  // The global is cleared and the garbage collected before the container is deleted, so that no
  // Lua table still refers to it when it goes away.
  lua_pushnil(L);
  lua_setglobal(L, "holder");
  ScriptManager::CollectGarbage(1);
  delete container;
}

TEST_F(LuaEngineTest, QafExportWritesNothingWithoutADeveloperFolder) {
  // The variable may be set in the environment of whoever runs the tests, so it is removed first.
  // In the refused call QafFunc2 hands its argument back, which gives the count of 1; the export
  // further down returns nothing.
  unsetenv("KESTROVE_DEVELOPER_FOLDER");
  // A tab-separated sheet: a block row (first cell), then entries named by the
  // second cell; the text after the last separator is no cell.
  mFolder.Write("takes5.txt", "Block\t\tL1\tL2\t\n\tname1\thello\t\tdropped\n\tname2\t\tbye\t\n");
  EXPECT_EQ(Eval("select('#', QafFunc2(1))"), "1");
  EXPECT_EQ(mFolder.Read("takes5_remap.txt"), "<missing>");

  setenv("KESTROVE_DEVELOPER_FOLDER", mFolder.Path().c_str(), 1);
  EXPECT_EQ(Eval("select('#', QafFunc2())"), "0");
  unsetenv("KESTROVE_DEVELOPER_FOLDER");
  // Entries are numbered in the order they come, using the name of their block row: name1 becomes
  // Block_1 and name2 becomes Block_2. In the second file each filled cell becomes a line with its
  // column's header, so "hello" goes with L1 and "bye" with L2.
  EXPECT_EQ(mFolder.Read("takes5_remap.txt"), "Remap\tname1\tBlock_1\nRemap\tname2\tBlock_2\n");
  EXPECT_EQ(mFolder.Read("takes5_dlog.txt"),
            "Exchange\tBlock_1\tLine ID\tL1\thello\t\nExchange\tBlock_2\tLine ID\tL2\tbye\t\n");
  EXPECT_EQ(mFolder.Read("takes1_remap.txt"), "<missing>");  // a sheet that is not there
}

// The last cell of a dialog-editor row is the text of the line the column's
// header names, as the text layer answers it.
String QafLineText(int32_t id) { return id == 2101249 ? String("Halt!") : String(); }

TEST_F(LuaEngineTest, QafExportAddsTheLinesTexts) {
  ScriptHooks::GetLocalization().mGetLineText = &QafLineText;
  mFolder.Write("takes6.txt", "Block\t\t2101249\t77\t\n\tname1\thello\tbye\t\n");
  setenv("KESTROVE_DEVELOPER_FOLDER", mFolder.Path().c_str(), 1);
  EXPECT_EQ(Eval("select('#', QafFunc2())"), "0");
  unsetenv("KESTROVE_DEVELOPER_FOLDER");
  ScriptHooks::GetLocalization() = ScriptHooks::Localization();
  EXPECT_EQ(mFolder.Read("takes6_dlog.txt"),
            "Exchange\tBlock_1\tLine ID\t2101249\thello\tHalt!\nExchange\tBlock_1\tLine ID\t77\tbye\t\n");
}

// 7800480153909949255 is 0x6c40df5f0b497347, the CRC-64 of '123456789', so the first two rows show
// one value. The 64-bit results travel as text because a 32-bit float cannot hold them. The same
// limit shows in gic: the CRC-32 of 'abc' is 891568578, but floats of that size are 64 apart, so
// Lua sees 891568576. Text split over several arguments gives the same value as the joined text,
// and CRCToSymbol reads leading digits and ignores what follows.
TEST_F(LuaEngineTest, SymbolsAndHashes) {
  ExpectRows({
      {"tostring(StringToSymbol('123456789'))", "symbol: \"7800480153909949255\""},
      {"Hex64ToDec('6c40df5f0b497347')", "7800480153909949255"},
      {"StringToSymbol('Agent') == StringToSymbol('agent')", "true"},
      {"StringToSymbol(5) == StringToSymbol('5')", "true"},
      {"tostring(StringToSymbol({}))", "symbol: \"0\""},
      {"SymbolToString(StringToSymbol('x'))", ""},
      {"SymbolToString('x')", ""},
      {"CRCToSymbol('7800480153909949255') == StringToSymbol('123456789')", "true"},
      {"tostring(CRCToSymbol('abc'))", "symbol: \"0\""},
      {"tostring(CRCToSymbol('0'))", "symbol: \"0\""},
      {"tostring(CRCToSymbol('  42xyz'))", "symbol: \"42\""},
      {"Hex64ToDec('ff')", "255"},
      {"Hex64ToDec('0xff')", "255"},
      {"Hex64ToDec('FFFFFFFFFFFFFFFF')", "18446744073709551615"},
      {"Hex64ToDec({})", "0"},
      {"Hex64ToDec('zz')", "0"},
      {"gic('abc')", "891568576"},
      {"gic('123456789')", "-873187008"},
      {"gic('ab', 'c') == gic('a', 'bc')", "true"},
      {"gic('a', 'b', 'c', nil) == gic('abc')", "true"},
      {"gic()", "0"},
      {"#TamrickHashString('')", "64"},
      {"TamrickHashString('') == TamrickHashString({})", "true"},
      {"TamrickHashString('a') ~= TamrickHashString('b')", "true"},
      {"TamrickHashString('abc'):match('^[0-9a-f]+$') ~= nil", "true"},
  });
}

// The keyed hash uses the engine's text hash key: the built-in one until the
// start-up sets the project's.
TEST_F(LuaEngineTest, TamrickHashStringIsKeyedWithTheEnginesTextHashKey) {
  ExpectRows({{"TamrickHashString('abc')", "7f97f989363a7ef9d79edf826c3743c555180682563087595d25a30cdadcb1fd"}});
  // With the key "key" this sentence has a widely known HMAC-SHA-256 result, so the row checks the
  // algorithm without relying on a value made by the engine. The key is engine-wide, and the call
  // at the end drops it again.
  SetTextHashKey("key", 3);
  ExpectRows({{"TamrickHashString('The quick brown fox jumps over the lazy dog')",
               "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"}});
  SetTextHashKey(nullptr, 0);
}

// An explicit nil is an argument and has the type name "nil"; a call without arguments gives empty
// text. A symbol is reported by its Lua type, userdata, unlike the container in the diagnostics
// test, which is reported by its engine type.
TEST_F(LuaEngineTest, TypeNamesOfScriptValues) {
  ExpectRows({
      {"TypeName(nil)", "nil"},          {"TypeName(true)", "boolean"},
      {"TypeName(1)", "number"},         {"TypeName('s')", "string"},
      {"TypeName({})", "table"},         {"TypeName(print)", "function"},
      {"TypeName(coroutine.create(print))", "thread"},
      {"TypeName(StringToSymbol('a'))", "userdata"},
      {"TypeName()", ""},
  });
}

TEST_F(LuaEngineTest, ScriptEnumerationsAreDefinedOnce) {
  Do("ScriptEnumSetValues('Mood', 'Happy', 'Sad')");
  Do("ScriptEnumSetValues('Mood', 'Angry')");
  // The script's name gets the prefix "ScriptEnum:", and the type is looked up under the full
  // name. The described type is a String in size and has one String member, mCurValue, which
  // carries the list of allowed values.
  MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:Mood"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::string(d->GetTypeName().c_str()), "ScriptEnum:Mood");
  EXPECT_EQ(d->mClassSize, sizeof(String));
  EXPECT_EQ(d->mFlags & 0xffffu, 0x860cu);
  ASSERT_NE(d->mpFirstMember, nullptr);
  EXPECT_STREQ(d->mpFirstMember->mpName, "mCurValue");
  EXPECT_EQ(d->mpFirstMember->mFlags, 0x480u);
  EXPECT_EQ(d->mpFirstMember->mpMemberDesc, GetTypeDescription<String>());
  std::vector<std::string> values;
  for (const MetaEnumDescription* e = d->mpFirstMember->mpEnumDescriptions; e; e = e->mpNext)
    values.emplace_back(e->mpEnumName);
  // The values keep the order in which the script gave them, and 'Angry' from the second call is
  // not added.
  EXPECT_EQ(values, (std::vector<std::string>{"Happy", "Sad"}));
  // The registry frees what the script made when the engine shuts down.
  MetaClassDescription::ShutdownRegistry();
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ScriptEnum:Mood")), nullptr);
}

TEST_F(LuaEngineTest, NoteAddCategoryRegistersOnceWithAnOptionalColour) {
  NoteCategory::ClearRegistry();
  Do("NoteAddCategory('Todo', {r = 1, g = 0.5, b = 0.25, a = 0.75})");
  Do("NoteAddCategory('TODO', {r = 0, g = 0, b = 1, a = 1})");
  Do("NoteAddCategory('Plain')");
  const NoteCategory* todo = NoteCategory::Find(String("todo"));
  ASSERT_NE(todo, nullptr);
  EXPECT_EQ(todo->mName, String("Todo"));
  EXPECT_EQ(todo->mColor.g, 0.5f) << "the second call names the same category and changes nothing";
  EXPECT_EQ(todo->mColor.a, 0.75f);
  const NoteCategory* plain = NoteCategory::Find(String("Plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->mColor.r, 0.0f);
  EXPECT_EQ(plain->mColor.a, 1.0f) << "opaque black without a colour";
  EXPECT_EQ(NoteCategory::GetCount(), 2);
  NoteCategory::ClearRegistry();
}

TEST_F(LuaEngineTest, RegistryValuesConvertOnTheWayBack) {
  loctest::ScratchFolder store;
  // The registry is pointed at a scratch folder before the platform is created, so the test does
  // not touch the user's own values. At the end the platform is destroyed first and the folder is
  // reset after it.
  RegistrySetFolder(store.Path());
  KVPlatform::Create();
  // Values are stored as text and get their Lua type when read. Empty text counts as the number 0,
  // "12a" stays a string, and "1.2.3" is read as far as 1.2. It prints as 1.2000000476837 because
  // that is the nearest 32-bit float written with 14 digits.
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {
      {"true", "boolean true"}, {"false", "boolean false"}, {"", "number 0"},
      {"42", "number 42"},      {"-3", "number -3"},        {"1.5", "number 1.5"},
      {"1.2.3", "number 1.2000000476837"}, {"abc", "string abc"}, {"12a", "string 12a"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(KVPlatform::Get()->SetRegistryValue(String("Game"), String("Key"), String(c.stored)));
    EXPECT_EQ(Eval("(function() local v = RegistryGetValue('Game', 'Key') return type(v) .. ' ' .. tostring(v) end)()"),
              c.read)
        << c.stored;
  }
  ExpectRows({
      {"(function() RegistrySetValue('Game', 'B', true) local v = RegistryGetValue('Game', 'B') "
       "return type(v) .. ' ' .. tostring(v) end)()", "boolean true"},
      {"(function() RegistrySetValue('Game', 'N', 42) return RegistryGetValue('Game', 'N') end)()", "42"},
      {"(function() RegistrySetValue('Game', 'T', {}) return RegistryGetValue('Game', 'T') end)()", "0"},
      {"RegistryGetValue('Game', 'Missing')", "0"},
  });
  // Reading through the platform and not through Lua shows the stored form: the boolean was
  // written as the text "true".
  String stored;
  EXPECT_TRUE(KVPlatform::Get()->GetRegistryValue(String("Game"), String("B"), stored));
  EXPECT_STREQ(stored.c_str(), "true");
  KVPlatform::Destroy();
  RegistrySetFolder(std::string());
}

TEST_F(LuaEngineTest, ScriptsAndTextResources) {
  // By default the line ends at the end of the file are removed, so these five bytes read as "x";
  // a true second argument keeps them. The second file has a zero byte in the middle, and its text
  // stops there, giving "a".
  WriteBytes("notes.txt", {'x', '\r', '\n', '\r', '\n'});
  WriteBytes("cut.txt", {'a', '\0', 'b'});
  ExpectRows({
      {"GetTextFileContents('<ScriptData>/notes.txt')", "x"},
      {"GetTextFileContents('<ScriptData>/notes.txt', true) == 'x\\r\\n\\r\\n'", "true"},
      {"GetTextFileContents('<ScriptData>/cut.txt')", "a"},
      {"GetTextFileContents('<ScriptData>/none.txt')", ""},
      {"GetTextFileContents('<Nowhere>/notes.txt')", ""},
      {"GetTextFileContents()", ""},
      {"select('#', DoString('return 1, \"a\"'))", "2"},
      {"select(2, DoString('return 1, \"a\"'))", "a"},
      {"DoString('return +')", "FAILED"},
      {"(function() ScriptManagerSetCurrentScriptName('Scene.lua') "
       "return select(2, ScriptManagerGetCurrentScriptName(1)) end)()", "Scene.lua"},
      {"select('#', LoadScript('Next.lua'))", "0"},
  });
  // LoadScript only notes the script as the next one to start, which is why no file Next.lua is
  // needed here. The note and the current script name are cleared afterwards so that no later
  // update acts on them.
  EXPECT_STREQ(ScriptManager::GetPendingStartupScript().c_str(), "Next.lua");
  ScriptManager::SetPendingStartupScript(String(), false);
  ScriptManager::SetCurrentScriptName(String());
}

TEST_F(LuaEngineTest, ProgramPathsAndScriptsRunNow) {
  const std::string executable = GameEngine::GetExecutablePath();
  // GetExecutable only reports the path it was given, so the file does not have to exist. The real
  // path is put back at the end of the test.
  GameEngine::SetExecutablePath("/opt/game/Game.bin");
  WriteScript("extra.lua", "loadedExtra = 5");
  ExpectRows({
      {"GetExecutable()", "/opt/game/Game.bin"},
      {"GetSynchFSLocation()", "SyncFs/"},  // no platform: no user data folder
      {"GetProjectName()", ""},              // no platform yet
      {"select('#', GetInstallPath('editor.exe'))", "1"},
      {"select('#', GetPreferences())", "0"},  // no preferences loaded
      {"select('#', UpdateUsagePrefs(1))", "1"},
      {"(function() DoLoad('extra.lua') return loadedExtra end)()", "5"},
      {"select('#', DoLoad('missing.lua'))", "0"},
  });
  GameEngine::SetExecutablePath(executable.c_str());
}

TEST_F(LuaEngineTest, SuspendCallbackGetsThePauseState) {
  // The callback is registered by the name of a global Lua function. Pausing and resuming both
  // call it, with true and then false, and the script keeps the value in a global for Eval to
  // read.
  Do("function OnSuspend(paused) suspendState = paused end RegisterSuspendCallback('OnSuspend')");
  GameEngine::SetPaused(true);
  EXPECT_EQ(Eval("suspendState"), "true");
  GameEngine::SetPaused(false);
  EXPECT_EQ(Eval("suspendState"), "false");
  Do("RegisterSuspendCallback('NoSuchFunction')");
  GameEngine::SetPaused(true);
  GameEngine::SetPaused(false);
  // A name without a function must leave no callback set, and the two pause changes above must
  // pass without one.
  EXPECT_FALSE(GameEngine::GetSuspendCallback().IsSet());
  GameEngine::GetSuspendCallback().Reset();
}

// The program the Execute tests may start: this test program, which lies in
// the engine's own folder.
std::string OwnProgram() { return std::string(GameEngine::GetModulePath().c_str()); }

TEST_F(LuaEngineTest, ExecuteStartsOnlyProgramsInsideTheGameOrEngineFolder) {
  // While recording is on, a start is written to a list and answered with kShellRecordedProgramId,
  // so the accepted rows can be checked by reading that list.
  ShellSetRecording(true);
  ShellClearRecorded();
  const std::string own = OwnProgram();
  // Each refused row breaks a rule: no program given, a path outside the game and engine folders,
  // a bare name that is not in them, shell text in place of a file name, a verb other than 'open',
  // a working folder outside, or a folder in place of a program. The two accepted rows name the
  // test program itself, once alone and once with the verb and a working folder inside.
  const struct {
    std::string call;
    bool started;
  } cases[] = {
      {"Execute()", false},
      {"Execute('')", false},
      {"Execute('../x')", false},
      {"Execute('../../../../../../../bin/sh')", false},
      {"Execute('/bin/sh', '-c id')", false},
      {"Execute('/bin/echo', 'hi')", false},
      {"Execute('sh')", false},
      {"Execute('" + own + "; rm -rf /')", false},
      {"Execute('$(id)')", false},
      {"Execute('`id`')", false},
      {"Execute('" + own + "', '', 'runas')", false},
      {"Execute('" + own + "', '', '', '/tmp')", false},
      {"Execute('" + own + "', '', '', '../../../..')", false},
      {"Execute('.')", false},  // a folder is no program
      {"Execute('" + own + "')", true},
      {"Execute('" + own + "', '', 'open', '.')", true},
  };
  for (const auto& c : cases) {
    ShellClearRecorded();
    bool reported = false;
    const std::vector<std::string> results = Run("return " + c.call, &reported);
    // A refusal still returns one value, -1, so scripts can test the result. It also reports a
    // script error and leaves the list of starts empty.
    ASSERT_EQ(results.size(), 1u) << c.call;
    EXPECT_EQ(results[0], c.started ? std::to_string(kShellRecordedProgramId) : "-1") << c.call;
    EXPECT_EQ(reported, !c.started) << c.call;
    EXPECT_EQ(ShellGetRecordedStarts().size(), c.started ? 1u : 0u) << c.call;
  }
  ShellSetRecording(false);
  ShellClearRecorded();
}

TEST_F(LuaEngineTest, ExecuteHandsParametersOverAsAnArgumentVector) {
  ShellSetRecording(true);
  const std::string own = OwnProgram();
  // Parameters are split at runs of spaces, and double quotes hold a piece together: a  "b c"
  // gives a and b c. Characters such as ; | > and $ have no special meaning and arrive as plain
  // text. A pair of quotes with nothing inside is one empty argument, while empty text gives none.
  // The show mode is 1 unless the fifth argument is a known name in exact capitals.
  const struct {
    std::string tail;
    std::vector<std::string> arguments;
    int show;
  } cases[] = {
      {"", {}, 1},
      {", 'a  \"b c\" ; $(rm -rf /) `id` | x > y'", {"a", "b c", ";", "$(rm", "-rf", "/)", "`id`", "|", "x", ">", "y"}, 1},
      {", '', '', '', 'SW_HIDE'", {}, 0},
      {", '', '', '', 'SW_SHOWMINNOACTIVE'", {}, 7},
      {", '', '', '', 'sw_hide'", {}, 1},
      {", '', '', '', {}", {}, 1},
      {", '\"\"'", {""}, 1},
  };
  for (const auto& c : cases) {
    ShellClearRecorded();
    // The tail is added straight after the quoted program name, so an empty tail makes a call with
    // one argument.
    Do(("Execute('" + own + "'" + c.tail + ")").c_str());
    const std::vector<ShellProgramStart> starts = ShellGetRecordedStarts();
    ASSERT_EQ(starts.size(), 1u) << c.tail;
    EXPECT_EQ(starts[0].mProgram, own) << c.tail;
    EXPECT_EQ(starts[0].mArguments, c.arguments) << c.tail;
    EXPECT_EQ(starts[0].mShowMode, c.show) << c.tail;
  }
  ShellSetRecording(false);
  ShellClearRecorded();
}

TEST_F(LuaEngineTest, ViewportConversions) {
  EXPECT_EQ(Eval("tostring((DeviceToViewport({x = 0.5, y = 0.5})))"), "nil");  // no game window
  {
    GameWindow window(GameWindow::Backend::kHeadless);
    // The viewport is 960 wide in a window of 1280, which leaves (1280 - 960) / 2 = 160 pixels on
    // either side. Device x = 0 therefore becomes -160 / 960 = -1/6 of the viewport, and viewport
    // x = 1 becomes (160 + 960) / 1280 = 0.875 of the device. The heights are equal, so y does not
    // change.
    window.SetClientSize(1280, 720);
    RenderDevice::SetWindowSize(1280, 720);
    RenderDevice::SetViewportSize(960, 720);
    // The round trip through the screen allows 0.002, a little more than one pixel of the height
    // (1 / 720 is about 0.0014). Text in place of a vector counts as 0, 0; its expected value is
    // worked out by Lua so that both sides round and print alike.
    ExpectRows({
        {"(function() local v = DeviceToViewport({x = 0.5, y = 0.5}) return v.x .. ' ' .. v.y .. ' ' .. v.z end)()",
         "0.5 0.5 0"},
        {"(function() local v = DeviceToViewport({x = 0, y = 0}) return math.abs(v.x + 1 / 6) < 1e-6 and v.y == 0 "
         "end)()", "true"},
        {"(function() local v = ViewportToScreen(ScreenToViewport({x = 0.25, y = 0.75})) "
         "return math.abs(v.x - 0.25) < 2e-3 and math.abs(v.y - 0.75) < 2e-3 end)()", "true"},
        {"(function() local v = ViewportToDevice({x = 1, y = 1}) return v.x .. ' ' .. v.y end)()", "0.875 1"},
        {"(function() local v = GetViewportDimensions() return v.x .. ' ' .. v.y .. ' ' .. v.z end)()",
         "960 720 0"},
        {"GetDeviceDimensions() == GetViewportDimensions()", "true"},
        {"(function() local v = GetDevicePhysicalSize() return v.x + v.y + v.z end)()", "0"},
        {"(function() local v = DeviceToViewport('nonsense') return v.x end)()",
         Eval("-160 / 960").c_str()},
    });
    RenderDevice::SetWindowSize(0, 0);
    RenderDevice::SetViewportSize(0, 0);
  }
}

// The inner parentheses turn a call without results into a single nil, because tostring raises an
// error when it gets no argument at all. The velocity answers 0 and not nil, so scripts can
// calculate with it directly.
TEST_F(LuaEngineTest, AgentQueriesGiveTheirNoAgentAnswers) {
  ExpectRows({
      {"AgentGetForwardAnimVelocity('nobody')", "0"},
      {"tostring((AgentGetLookAtPosition('nobody')))", "nil"},
      {"tostring((AgentGetWalkAnimatorIdleController('nobody')))", "nil"},
      {"tostring((AgentGetWalkAnimatorForwardController()))", "nil"},
      {"select('#', AgentSetWalkAnimatorPrevPos('nobody', {x = 1, y = 2, z = 3}))", "0"},
  });
}

// With nothing above the script layer to ask (a tool that runs scripts
// without the program), a fresh state starts and stops, and every function
// that asks the program, the render device, agents or walk animators gives
// the answer it gives when they are absent.
TEST_F(LuaEngineTest, WithoutTheProgramFunctionsGiveTheirAbsentAnswers) {
  // The engine's own reset state is noted here to show at the end that the rows below, which ask
  // for a reset and set a user bit, did not reach it.
  const uint32_t resetCode = GameEngine::GetResetCode();
  const bool restartRequested = GameEngine::IsRestartRequested();
  // The hooks are cleared before the running state is shut down, so both the stop and the new
  // start happen without the program.
  ClearScriptLayerHooks();
  ScriptManager::Shutdown();
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
  ExpectRows({
      {"GetProjectName()", ""},
      {"IsRunningSteam()", "false"},
      {"IsRunningFromCommandLine()", "false"},
      {"IsFullScreen()", "false"},
      {"select('#', FullScreen(false))", "0"},
      {"select('#', FullScreen())", "0"},
      {"GetResetCode()", "1"},
      {"select('#', ResetEngine())", "0"},
      {"select('#', ResetSystemHardware())", "0"},
      {"select('#', SetResetUserBit(3, true))", "0"},
      {"GetResetUserBit(3)", "false"},
      {"select('#', EngineQuit(7))", "1"},
      {"select('#', MouseClick())", "0"},
      {"DeveloperKeyPressed()", "false"},
      {"tostring((GetUserSystemLanguage()))", "nil"},
      {"GetSynchFSLocation()", "SyncFs/"},
      {"RegistryGetValue('Game', 'Key')", "0"},
      {"select('#', RegistrySetValue('Game', 'Key', 1))", "0"},
      {"select('#', SetDoPostUpdateScriptCall(true))", "0"},
      {"tostring((DeviceToViewport({x = 0.5, y = 0.5})))", "nil"},
      {"(function() local v = GetViewportDimensions() return v.x .. ' ' .. v.y end)()", "0 0"},
      {"select('#', WalkAnimatorUseCurrentPriorities())", "0"},
      {"select('#', WalkAnimatorUsePrioritiesVer2())", "0"},
      {"AgentGetForwardAnimVelocity('nobody')", "0"},
      {"tostring((AgentGetLookAtPosition('nobody')))", "nil"},
      {"tostring((AgentGetWalkAnimatorIdleController('nobody')))", "nil"},
      {"select('#', AgentSetWalkAnimatorPrevPos('nobody', {x = 1, y = 2, z = 3}))", "0"},
      {"tostring(MathRayAgentIntersect({x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, 'nobody'))", "nil"},
  });
  EXPECT_EQ(GameEngine::GetResetCode(), resetCode);  // the program's state is left alone
  EXPECT_EQ(GameEngine::IsRestartRequested(), restartRequested);
  // The hooks go back between stopping the bare state and starting a new one, so that the
  // fixture's clean-up and later tests work with the program connected again.
  ScriptManager::Shutdown();
  InstallScriptLayerHooks();
  ASSERT_TRUE(ScriptManager::Initialize(false, false));
}

// The language comes from the platform object: nil before it is created, and the platform's own
// name for it afterwards. Comparing with that name and not with a fixed one lets the test pass on
// a machine with any language. The region functions answer -1 when no region is known.
TEST_F(LuaEngineTest, SystemLanguageAndRegion) {
  EXPECT_EQ(Eval("tostring((GetUserSystemLanguage()))"), "nil");  // no platform yet
  KVPlatform::Create();
  EXPECT_EQ(Eval("GetUserSystemLanguage()"), std::string(KVPlatform::Get()->GetSystemLanguageName().c_str()));
  KVPlatform::Destroy();
  ExpectRows({{"RegionGetGeo()", "-1"}, {"RegionGetLocale()", "-1"}, {"DeveloperKeyPressed()", "false"}});
}

}  // namespace
