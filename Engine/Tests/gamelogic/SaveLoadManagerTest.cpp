// Saving and loading without a running program: run-time sets chosen for a
// save, written into a bundle in a folder, carried over byte for byte when
// unchanged, read back by a queued load at the next update; refused loads,
// last-request-wins, and the file left whole when a write fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gamelogic/EventLogMgr.h"
#include "gamelogic/GameLogic.h"
#include "gamelogic/SaveGame.h"
#include "gamelogic/SaveLoadManager.h"
#include "scene/Scene.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/MetaResource.h"
#include "platform/base/JobMemory.h"
#include "platform/base/Thread.h"
#include "resources/AsyncStreamManager.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceFramer.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourcePatchSet.h"
#include "resources/StreamTestSupport.h"
#include "script/ScriptManager.h"

namespace {

class SaveLoadManagerTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    JobMemory::Create();
    AsyncStreamManager::Create();
    ASSERT_FALSE(mFolder.Path().empty());
    mUser = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<User>/"), mFolder.Sub(""), false);
    ASSERT_TRUE(mUser);
    loctest::MasterLocation()->AddChild(Symbol("User"), 0, Ptr<ResourceLogicalLocation>(mUser));
    // The game's own data, with the start-up scripts new games name.
    ASSERT_FALSE(mDataFolder.Path().empty());
    mDataFolder.Write("start.lua", "");
    mDataFolder.Write("Start.LUA", "");
    mData = ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Data>/"), mDataFolder.Sub(""), false);
    ASSERT_TRUE(mData);
    loctest::MasterLocation()->AddChild(Symbol("Data"), 0, Ptr<ResourceLogicalLocation>(mData));
    SaveLoadManager::Initialize();
  }
  void TearDown() override {
    GameLogic::Release();
    SaveLoadManager::Shutdown();
    mUser = nullptr;
    mData = nullptr;
    PropertySetFixture::TearDown();
    AsyncStreamManager::Destroy();
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
    JobMemory::Destroy();
  }

  static PropertySet& Runtime(const char* name) { return *SaveLoadManager::GetRuntimeProperties(String(name)).Get(); }
  bool Save(const char* name) {
    const bool saved = SaveLoadManager::SaveGame(mUser, String(name));
    if (ResourceBundle* bundle = BundleHandle(name).Get()) bundle->WaitForPendingRequest();
    return saved;
  }
  Handle<ResourceBundle> BundleHandle(const char* name) {
    return Handle<ResourceBundle>(mUser->GetAddress().CreateChildAddress(Symbol(name)));
  }
  static ::SaveGame* RecordOf(const Handle<ResourceBundle>& bundle) {
    ResourceBundle* object = bundle.Get();
    return object ? static_cast<::SaveGame*>(object->GetResourceHandle(Symbol("default.save")).GetHandleObjectPointer())
                  : nullptr;
  }

  loctest::ScratchFolder mFolder;
  loctest::ScratchFolder mDataFolder;
  Ptr<ResourceConcreteLocation> mUser;
  Ptr<ResourceConcreteLocation> mData;
};

TEST_F(SaveLoadManagerTest, TheRecordAndItsAgentInfoHaveTheirMembersInOrder) {
  auto names = [](MetaClassDescription* d) {
    std::vector<std::string> out;
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) out.emplace_back(m->mpName);
    return out;
  };
  EXPECT_EQ(names(GetTypeDescription<::SaveGame>()),
            (std::vector<std::string>{"mLuaDoFile", "mAgentInfo", "mRuntimePropNames", "mEnabledDynamicSets"}));
  EXPECT_STREQ(GetTypeDescription<::SaveGame>()->mpExt, "save");
  EXPECT_EQ(names(GetTypeDescription<::SaveGame::AgentInfo>()),
            (std::vector<std::string>{"mAgentName", "mPosition", "mQuaternion", "mbAttached", "mAttachedToAgent",
                                      "mAttachedToNode"}));
  ::SaveGame::AgentInfo info;
  EXPECT_EQ(info.mQuaternion.w, 1.0f);
  EXPECT_FALSE(info.mbAttached);
}

TEST_F(SaveLoadManagerTest, SavedRunTimeSetsComeBackAtTheNextUpdateAndOthersAreCleared) {
  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 12);
  Put<bool>(Runtime("door_runtime.prop"), "Inactive", true);
  Put<bool>(Runtime("visible_runtime.prop"), "Runtime: Visible", true);
  Put<bool>(Runtime("visible_runtime.prop"), "Scene: Start Visibility", true);  // two own keys: saved
  Put<bool>(Runtime("same_runtime.prop"), "Runtime: Visible", false);
  Handle<PropertySet> startHandle;
  PropertySet& start = MakeNamed("start.prop", &startHandle);
  Put<bool>(start, "Scene: Start Visibility", false);
  Runtime("same_runtime.prop").AddParent(startHandle, false, true, false, false);  // as it starts: not saved
  Runtime("excluded_runtime.prop").mPropertyFlags.Set(PropertySet::eFlag_ExcludedFromSaves);
  Put<int32_t>(Runtime("excluded_runtime.prop"), "x", 1);
  Runtime("empty_runtime.prop");

  ASSERT_TRUE(Save("slot.bundle"));
  EXPECT_TRUE(mFolder.Exists("slot.bundle"));
  Handle<ResourceBundle> bundle = BundleHandle("slot.bundle");
  ::SaveGame* record = RecordOf(bundle);
  ASSERT_NE(record, nullptr);
  Set<Symbol> expected;
  for (const char* name : {"runtime_game_logic.prop", "door_runtime.prop", "visible_runtime.prop"})
    expected.insert(Symbol(name));
  EXPECT_EQ(record->mRuntimePropNames, expected);

  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 0);
  Put<int32_t>(Runtime("later_runtime.prop"), "made after the save", 1);
  Put<bool>(Runtime("door_runtime.prop"), "Inactive", false);
  Handle<PropertySet> held = SaveLoadManager::GetRuntimeProperties(String("later_runtime.prop"));

  SaveLoadManager::LoadGame(bundle);
  EXPECT_EQ(Get<int32_t>(Runtime("runtime_game_logic.prop"), "gold"), 0) << "nothing happens before the update";
  EXPECT_TRUE(SaveLoadManager::Update());
  EXPECT_EQ(Get<int32_t>(Runtime("runtime_game_logic.prop"), "gold"), 12);
  EXPECT_TRUE(Get<bool>(Runtime("door_runtime.prop"), "Inactive")) << "a one-shot switch stays off";
  EXPECT_EQ(held.Get()->GetNumKeys(false), 0) << "a held set the save does not name is emptied";
  EXPECT_FALSE(Runtime("runtime_game_logic.prop").mChangeFlags & PropertySet::eChange_Unsaved);
  EXPECT_FALSE(SaveLoadManager::Update()) << "the request was carried out once";
}

// The game-logic set keeps its default parent across loads: every load reads
// the saved keys over the live set, and the parent must still list it once,
// so that clearing the game logic leaves the parent without children and
// unlocked (it would otherwise point at the logic set once that is freed).
TEST_F(SaveLoadManagerTest, LoadsKeepTheGameLogicSetListedOnceByItsParent) {
  Handle<PropertySet> defaults;
  PropertySet& parent = MakeNamed("default_logic.prop", &defaults);
  Put<int32_t>(parent, "lives", 3);
  GameLogic::SetHandle(SaveLoadManager::GetRuntimeProperties(String("runtime_game_logic.prop")));
  GameLogic::Set(defaults);
  PropertySet& logic = *GameLogic::GetHandle().Get();
  Put<int32_t>(logic, "gold", 12);
  ASSERT_TRUE(Save("logic.bundle"));

  for (int32_t load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    SaveLoadManager::LoadGame(BundleHandle("logic.bundle"));
    ASSERT_TRUE(SaveLoadManager::Update());
    ASSERT_EQ(GameLogic::GetHandle().Get(), &logic);
    EXPECT_EQ(Get<int32_t>(logic, "gold"), 12);
    EXPECT_EQ(Get<int32_t>(logic, "lives"), 3) << "the parent stays";
    EXPECT_EQ(parent.GetChildCount(), 1);
  }
  GameLogic::Clear();
  EXPECT_EQ(parent.GetChildCount(), 0);
  EXPECT_EQ(defaults.GetHandleObjectInfo()->GetLockCount(), 0);
}

TEST_F(SaveLoadManagerTest, AnUnchangedSetIsCarriedOverByteForByteIntoAnotherBundle) {
  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 7);
  ASSERT_TRUE(Save("one.bundle"));
  Handle<ResourceBundle> one = BundleHandle("one.bundle");
  ASSERT_TRUE(one.Get());
  const Symbol name("runtime_game_logic.prop");
  const uint32_t size = one.Get()->GetResourceStoredSize(name);
  EXPECT_GT(size, 0u);

  ASSERT_TRUE(Save("two.bundle"));  // the source is now "one.bundle"'s successor: unchanged set
  Handle<ResourceBundle> two = BundleHandle("two.bundle");
  ASSERT_TRUE(two.Get());
  EXPECT_EQ(two.Get()->GetResourceStoredSize(name), size);
  const std::string a = loctest::ReadAll(one.Get()->OpenEntryData(name));
  const std::string b = loctest::ReadAll(two.Get()->OpenEntryData(name));
  EXPECT_EQ(a, b);

  // Saving again into the same bundle rewrites it and keeps the entry.
  ASSERT_TRUE(Save("two.bundle"));
  EXPECT_EQ(loctest::ReadAll(two.Get()->OpenEntryData(name)), b);
}

// The disk refuses the bytes of a first save (the file may hold 4 KiB, the
// save needs more): written by the stream threads or at once without them,
// the file made for it goes again; a later save that fits makes it.
TEST_F(SaveLoadManagerTest, AFailedFirstSaveLeavesNoEmptyBundle) {
  Put<String>(Runtime("runtime_game_logic.prop"), "journal", String(std::string(20000, 'j').c_str()));
  for (const bool threads : {true, false}) {
    SCOPED_TRACE(threads ? "stream threads" : "no stream threads");
    if (!threads) AsyncStreamManager::Destroy();
    bool saved = false;
    ASSERT_TRUE(streamtest::WithFileSizeLimit(4096, [&] { saved = Save("first.bundle"); }));
    EXPECT_EQ(saved, threads) << "a queued write answers before it fails";
    EXPECT_FALSE(mFolder.Exists("first.bundle"));
    if (!threads) AsyncStreamManager::Create();
  }
  Runtime("runtime_game_logic.prop").ClearKeys(true);
  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 3);
  EXPECT_TRUE(Save("first.bundle"));
  EXPECT_TRUE(mFolder.Exists("first.bundle"));
}

TEST_F(SaveLoadManagerTest, ABundleWithoutARecordIsRefusedBeforeAnythingIsTornDown) {
  mFolder.Write("broken.bundle", "not a bundle at all");
  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 3);
  SaveLoadManager::LoadGame(BundleHandle("broken.bundle"));
  EXPECT_FALSE(SaveLoadManager::Update());
  EXPECT_EQ(Get<int32_t>(Runtime("runtime_game_logic.prop"), "gold"), 3) << "the running game is kept";
  EXPECT_FALSE(SaveLoadManager::HasPendingRequest()) << "dropped after one attempt";

  // The last request of a frame wins.
  SaveLoadManager::LoadGame(BundleHandle("broken.bundle"));
  SaveLoadManager::NewGame(String("start.lua"), DCArray<Symbol>());
  EXPECT_TRUE(SaveLoadManager::GetPendingLoad().IsNull());
  EXPECT_TRUE(SaveLoadManager::Update());
  EXPECT_EQ(ScriptManager::GetPendingStartupScript(), String("start.lua"));
  EXPECT_EQ(Runtime("runtime_game_logic.prop").GetNumKeys(false), 0) << "the world was torn down";
  ScriptManager::SetPendingStartupScript(String(), false);
}

// A new game is refused before anything is torn down when its start-up
// script is not a Lua file of the game's data: the running game goes on.
TEST_F(SaveLoadManagerTest, ANewGameWithoutItsStartUpScriptIsRefusedBeforeAnythingIsTornDown) {
  mFolder.Write("cheat.lua", "");
  ScriptManager::SetPendingStartupScript(String(), false);
  const std::string userPath = mFolder.Path() + "cheat.lua";
  for (const std::string& script :
       std::vector<std::string>{"missing.lua", "Start.LUA", "start", "start.lua.txt", "", "cheat.lua", userPath}) {
    SCOPED_TRACE(script);
    Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 3);
    SaveLoadManager::NewGame(String(script.c_str()), DCArray<Symbol>());
    EXPECT_FALSE(SaveLoadManager::Update());
    EXPECT_FALSE(SaveLoadManager::HasPendingRequest()) << "dropped after one attempt";
    EXPECT_EQ(ScriptManager::GetPendingStartupScript(), String());
    EXPECT_EQ(Get<int32_t>(Runtime("runtime_game_logic.prop"), "gold"), 3) << "the running game is kept";
  }
  const std::string dataPath = mDataFolder.Path() + "start.lua";
  SaveLoadManager::NewGame(String(dataPath.c_str()), DCArray<Symbol>());
  EXPECT_TRUE(SaveLoadManager::Update()) << "a script named by its path in the game's data";
  EXPECT_EQ(Runtime("runtime_game_logic.prop").GetNumKeys(false), 0);
  ScriptManager::SetPendingStartupScript(String(), false);
}

TEST_F(SaveLoadManagerTest, DisposableAndDroppedSetsLeaveTheManager) {
  Handle<PropertySet> set = SaveLoadManager::GetRuntimeProperties(String("agent_runtime.prop"));
  HandleObjectInfo* record = set.GetHandleObjectInfo();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(SaveLoadManager::IsRuntimePropertySet(set.Get()));
  SaveLoadManager::MarkRuntimePropertiesDisposable(set);
  EXPECT_EQ(record->mLastUsedFrame, 0);

  Handle<PropertySet> other = set;  // a second holder keeps it
  PropertySet* object = set.Get();
  SaveLoadManager::DropRuntimeProperties(set);
  EXPECT_TRUE(set.IsNull());
  EXPECT_TRUE(SaveLoadManager::IsRuntimePropertySet(object));
  SaveLoadManager::DropRuntimeProperties(other);
  EXPECT_FALSE(Table().HasObject(ResourceAddress(Symbol("agent_runtime.prop"), eResourceAddressScheme_KVCache)))
      << "the record leaves the handle table with its set";
}

// A run-time set released with its agent is clean again: the cache drops it
// instead of keeping the emptied set until the next new game. A set that
// still holds changed state stays for the save game.
TEST_F(SaveLoadManagerTest, ARunTimeSetReleasedWithItsAgentLeavesTheCache) {
  struct Case {
    const char* mName;
    bool mbTransient;
    bool mbChanged;  // writes a key of its own besides the visibility
    bool mbKept;
  };
  const Case cases[] = {
      {"lamp", false, false, false},  // only a visibility equal to the start visibility
      {"ghost", true, true, false},   // a transient agent's set is emptied whatever it holds
      {"clock", false, true, true},
  };
  Scene scene;
  scene.mName = "hall.scene";
  for (const Case& c : cases) {
    Scene::AgentInfo* record =
        scene.AddAgentInfo(String(c.mName), Handle<PropertySet>(), Vector3(0, 0, 0), Quaternion(), c.mbTransient);
    ASSERT_TRUE(scene.InstantiateAgent(record)) << c.mName;
    PropertySet* runtime = record->mhRuntimeProps.Get();
    ASSERT_NE(runtime, nullptr);
    const bool visible = true;
    runtime->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
    if (c.mbChanged) Put<int32_t>(*runtime, "Ticks", 4);
  }
  for (const Case& c : cases) scene.DeleteAgentNow(Symbol(c.mName));
  Cache().FlushAll();
  for (const Case& c : cases) {
    const ResourceAddress address(scene.MakeRuntimePropertiesName(String(c.mName)), eResourceAddressScheme_KVCache);
    EXPECT_EQ(Table().HasObject(address), c.mbKept) << c.mName;
  }
}

// The events of the requests: each closing event's values by key.
class RequestEventLog : public EventLog {
 public:
  using Event = std::map<uint64_t, std::vector<EventValue>>;
  int32_t OnEventEnd(EventLoggerEvent& e) override {
    Event event;
    for (EventKey* k = e.mpFirstKey; k; k = k->mpNext) {
      for (EventValue* v = k->mpFirstValue; v; v = v->mpNext) event[k->mKey.GetCRC()].push_back(*v);
    }
    mEvents.push_back(event);
    return 1;
  }
  // The known keys of the events ended since the last call that hold any,
  // in order (other parts of the engine record events of their own).
  std::vector<std::vector<Symbol>> TakeKeys(const std::vector<const char*>& known) {
    std::vector<std::vector<Symbol>> out;
    mLast.clear();
    for (const Event& event : mEvents) {
      std::vector<Symbol> keys;
      for (const char* name : known)
        if (event.count(Symbol(name).GetCRC())) keys.emplace_back(name);
      if (keys.empty()) continue;
      out.push_back(keys);
      mLast.push_back(event);
    }
    mEvents.clear();
    return out;
  }
  // The one value of key in event i of the last batch taken.
  const EventValue& Value(size_t i, const char* key) const { return mLast.at(i).at(Symbol(key).GetCRC()).at(0); }

  std::vector<Event> mEvents;
  std::vector<Event> mLast;
};

TEST_F(SaveLoadManagerTest, EachRequestRecordsItsEventWithItsKeys) {
  if (!Thread::GetThreadLocalData()) Thread::InitializeThreadData();
  EventLogMgr::Create();
  ResourceFramer::Create();
  {
    RequestEventLog log;
    const std::vector<const char*> keys = {"Time",     "Saving",           "Save Duration",     "Loading",
                                           "New Game", "New Game PatchSet", "Load Game PatchSet"};
    using Keys = std::vector<std::vector<Symbol>>;
    auto* extra = new ResourcePatchSet;  // the global list owns it
    extra->SetName(Symbol("extra"));
    extra->GetFlags() |= ResourcePatchSet::eFlag_Dynamic;
    ASSERT_TRUE(extra->Enable(true, true));
    Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 1);

    ASSERT_TRUE(Save("slot.bundle"));
    EXPECT_EQ(log.TakeKeys(keys), (Keys{{Symbol("Time"), Symbol("Saving")}, {Symbol("Save Duration")}}));
    EXPECT_EQ(log.Value(0, "Saving").ToSymbol(), Symbol("slot.bundle"));
    EXPECT_EQ(log.Value(0, "Saving").mLevel, 10);
    EXPECT_EQ(log.Value(0, "Time").mKind, EventValue::eKind_Int);
    EXPECT_EQ(log.Value(1, "Save Duration").mKind, EventValue::eKind_Double);
    EXPECT_GE(log.Value(1, "Save Duration").mDouble, 0.0);

    SaveLoadManager::LoadGame(BundleHandle("slot.bundle"));
    EXPECT_EQ(log.TakeKeys(keys), (Keys{{Symbol("Time"), Symbol("Loading")}}));
    EXPECT_EQ(log.Value(0, "Loading").ToSymbol(), Symbol("slot.bundle"));
    ASSERT_TRUE(SaveLoadManager::Update());
    // No new-game names after a load; the save's sets.
    EXPECT_EQ(log.TakeKeys(keys), (Keys{{Symbol("Load Game PatchSet")}}));
    EXPECT_EQ(log.Value(0, "Load Game PatchSet").ToSymbol(), Symbol("extra"));

    DCArray<Symbol> sets;
    sets.Add(Symbol("extra"));
    SaveLoadManager::NewGame(String("start.lua"), sets);
    EXPECT_EQ(log.TakeKeys(keys), (Keys{{Symbol("Time"), Symbol("New Game")}}));
    EXPECT_EQ(log.Value(0, "New Game").ToSymbol(), Symbol("start.lua"));
    ASSERT_TRUE(SaveLoadManager::Update());
    EXPECT_EQ(log.TakeKeys(keys), (Keys{{Symbol("New Game PatchSet")}}));
    EXPECT_EQ(log.Value(0, "New Game PatchSet").ToSymbol(), Symbol("extra"));
  }
  ResourcePatchSet::DestroyAll();
  ResourceFramer::Destroy();
  EventLogMgr::Destroy();
}

// A save kept in the tests, written by an earlier build's save code: saves
// made by one build must load in the next. The disabled test below writes it
// again (only when the stored form changes on purpose): two run-time sets,
// the script to run and two agent poses, one attached to the other's node.
const std::string kStoredSave = std::string(ENGINE_GAMELOGIC_TEST_DATA) + "/stored_save.bundle";

TEST_F(SaveLoadManagerTest, DISABLED_WriteTheStoredSave) {
  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 12);
  Put<bool>(Runtime("door_runtime.prop"), "Inactive", true);
  ScriptManager::SetCurrentScriptName(String("stored_game.lua"));
  ASSERT_TRUE(Save("stored_save.bundle"));
  Handle<ResourceBundle> bundle = BundleHandle("stored_save.bundle");
  ::SaveGame* record = RecordOf(bundle);
  ASSERT_NE(record, nullptr);
  ::SaveGame::AgentInfo guard;
  guard.mAgentName = Symbol("guard");
  guard.mPosition = Vector3(1.5f, 0.0f, 11.0f);
  guard.mQuaternion = Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f);
  ::SaveGame::AgentInfo cat;
  cat.mAgentName = Symbol("cat");
  cat.mPosition = Vector3(0.0f, 0.5f, 0.0f);
  cat.mbAttached = true;
  cat.mAttachedToAgent = Symbol("guard");
  cat.mAttachedToNode = Symbol("head");
  record->mAgentInfo.Add(guard);
  record->mAgentInfo.Add(cat);
  SaveRequest request;
  request.mpHandleObjectInfo = bundle.GetHandleObjectInfo();
  request.mName = Symbol("stored_save.bundle");
  request.mpLocation = mUser;
  ASSERT_EQ(ResourceBundle::Save(bundle.Get(), GetTypeDescription<ResourceBundle>(), nullptr, &request), 1);
  bundle.Get()->WaitForPendingRequest();
  std::filesystem::copy_file(mFolder.Sub("stored_save.bundle").c_str(), kStoredSave,
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(SaveLoadManagerTest, ASaveStoredByAnEarlierBuildLoads) {
  std::ifstream in(kStoredSave, std::ios::binary);
  ASSERT_TRUE(in) << kStoredSave;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    Ptr<DataStream> out = mUser->CreateResource(String("stored_save.bundle"), eResourceAccess_Write);
    ASSERT_TRUE(out);
    DataStreamOp op;
    op.mpBuffer = const_cast<char*>(bytes.data());
    op.mSize = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(out->Write(op));
  }
  Put<int32_t>(Runtime("runtime_game_logic.prop"), "gold", 0);
  Handle<ResourceBundle> bundle = BundleHandle("stored_save.bundle");
  SaveLoadManager::LoadGame(bundle);
  ASSERT_TRUE(SaveLoadManager::Update());
  EXPECT_EQ(Get<int32_t>(Runtime("runtime_game_logic.prop"), "gold"), 12);
  EXPECT_TRUE(Get<bool>(Runtime("door_runtime.prop"), "Inactive"));
  EXPECT_EQ(ScriptManager::GetPendingStartupScript(), String("stored_game.lua"));
  ::SaveGame* record = RecordOf(bundle);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->mAgentInfo.GetSize(), 2);
  const ::SaveGame::AgentInfo& guard = record->mAgentInfo[0];
  EXPECT_EQ(guard.mAgentName, Symbol("guard"));
  EXPECT_EQ(guard.mPosition, Vector3(1.5f, 0.0f, 11.0f));
  EXPECT_FLOAT_EQ(guard.mQuaternion.y, 0.7071068f);
  EXPECT_FALSE(guard.mbAttached);
  const ::SaveGame::AgentInfo& cat = record->mAgentInfo[1];
  EXPECT_TRUE(cat.mbAttached);
  EXPECT_EQ(cat.mAttachedToAgent, Symbol("guard"));
  EXPECT_EQ(cat.mAttachedToNode, Symbol("head"));
  Set<Symbol> names;
  names.insert(Symbol("runtime_game_logic.prop"));
  names.insert(Symbol("door_runtime.prop"));
  EXPECT_EQ(record->mRuntimePropNames, names);
}

}  // namespace

namespace {

// A record of the set's name made elsewhere first: an empty one gets the new
// set attached, a loaded set there is the one answered, and a record of
// another type is left alone (a set attached there would be handed to that
// type's cache operations).
TEST_F(SaveLoadManagerTest, ARecordOfThatNameMadeElsewhere) {
  const auto address = [](const char* name) { return ResourceAddress(Symbol(name), eResourceAddressScheme_KVCache); };
  Handle<PropertySet> early;
  early.SetObject(address("early.prop"));
  ASSERT_NE(early.GetHandleObjectInfo(), nullptr);
  Handle<PropertySet> attached = SaveLoadManager::GetRuntimeProperties(String("early.prop"));
  EXPECT_EQ(attached.GetHandleObjectInfo(), early.GetHandleObjectInfo());
  ASSERT_NE(attached.Get(), nullptr);
  EXPECT_EQ(early.Get(), attached.Get());
  EXPECT_TRUE(SaveLoadManager::IsRuntimePropertySet(attached.Get()));

  auto* theirs = new PropertySet;
  Handle<PropertySet> registered(Cache().AddObject(address("theirs.prop"), theirs, GetTypeDescription<PropertySet>()));
  ASSERT_EQ(registered.Get(), theirs);
  EXPECT_EQ(SaveLoadManager::GetRuntimeProperties(String("theirs.prop")).Get(), theirs);
  EXPECT_EQ(registered.Get(), theirs) << "the set there stays";

  Handle<Scene> scene;
  scene.SetObject(address("scene.prop"));
  ASSERT_NE(scene.GetHandleObjectInfo(), nullptr);
  EXPECT_EQ(SaveLoadManager::GetRuntimeProperties(String("scene.prop")).Get(), nullptr);
  EXPECT_EQ(scene.GetHandleObjectInfo()->mpObject, nullptr);

  // The save finds the set attached to the early record in the handle table;
  // the set registered by other code is not a run-time set and stays out.
  Put<int32_t>(*attached.Get(), "gold", 5);
  Put<int32_t>(*theirs, "silver", 6);
  ASSERT_TRUE(Save("early.bundle"));
  ::SaveGame* record = RecordOf(BundleHandle("early.bundle"));
  ASSERT_NE(record, nullptr);
  Set<Symbol> expected;
  expected.insert(Symbol("early.prop"));
  EXPECT_EQ(record->mRuntimePropNames, expected);
}

// Clearing walks the handle table: a set nobody else holds leaves it with its
// record, a held one stays on its record, emptied, and keeps being found.
TEST_F(SaveLoadManagerTest, ClearingDropsUnheldSetsAndEmptiesHeldOnes) {
  const ResourceAddress loose(Symbol("loose_runtime.prop"), eResourceAddressScheme_KVCache);
  Put<int32_t>(Runtime("loose_runtime.prop"), "x", 1);
  Handle<PropertySet> held = SaveLoadManager::GetRuntimeProperties(String("held_runtime.prop"));
  Put<int32_t>(*held.Get(), "y", 2);
  held.Get()->mPropertyFlags.Set(PropertySet::eFlag_ExcludedFromSaves);
  ASSERT_TRUE(Table().HasObject(loose));

  SaveLoadManager::ClearRuntimeProperties(false);
  EXPECT_FALSE(Table().HasObject(loose));
  ASSERT_NE(held.Get(), nullptr);
  EXPECT_EQ(held.Get()->GetNumKeys(false), 0);
  EXPECT_FALSE(held.Get()->mPropertyFlags.Test(PropertySet::eFlag_ExcludedFromSaves));
  EXPECT_TRUE(held.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable)) << "still in use";
  EXPECT_EQ(SaveLoadManager::GetRuntimeProperties(String("held_runtime.prop")).Get(), held.Get());

  SaveLoadManager::ClearRuntimeProperties(true);
  EXPECT_FALSE(held.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
}

// A holder may lock a set without a handle of its own (as a set walking its
// own key callbacks holds itself): the clear must not drop that set, and
// empties it in place instead, so a new game still starts clean; the next
// clear after the lock has gone drops it.
TEST_F(SaveLoadManagerTest, ClearingEmptiesALockedSetInPlaceAndDropsItOnceUnlocked) {
  const ResourceAddress address(Symbol("locked_runtime.prop"), eResourceAddressScheme_KVCache);
  PropertySet* set = nullptr;
  HandleObjectInfo* record = nullptr;
  {
    Handle<PropertySet> handle = SaveLoadManager::GetRuntimeProperties(String("locked_runtime.prop"));
    set = handle.Get();
    record = handle.GetHandleObjectInfo();
  }
  ASSERT_NE(set, nullptr);
  Put<int32_t>(*set, "Chapter", 3);
  set->mPropertyFlags.Set(PropertySet::eFlag_ExcludedFromSaves);
  record->ModifyLockCount(1);

  SaveLoadManager::ClearRuntimeProperties(false);
  ASSERT_TRUE(Table().HasObject(address)) << "a locked set stays";
  EXPECT_EQ(set->GetNumKeys(false), 0) << "emptied: a new game starts clean";
  EXPECT_FALSE(set->mPropertyFlags.Test(PropertySet::eFlag_ExcludedFromSaves));
  EXPECT_TRUE(record->HasFlags(HandleObjectInfo::eFlag_NonPurgable)) << "still the engine's";
  EXPECT_EQ(SaveLoadManager::GetRuntimeProperties(String("locked_runtime.prop")).Get(), set);

  record->ModifyLockCount(-1);
  SaveLoadManager::ClearRuntimeProperties(false);
  EXPECT_FALSE(Table().HasObject(address));
}

}  // namespace
