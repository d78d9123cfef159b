// The input mapper over ".imap" resources the tests write: the key-press road
// from a window message to a Lua handler, the lists and their order, handler
// tables, filters, and the input script functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "FakeControllerBackend.h"
#include "platform/program/Application.h"
#include "platform/program/EngineServiceHooks.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/program/PlatformInputMapper.h"
#include "resources/DataStreamMemory.h"
#include "script/ScriptTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

// Drives input mappers from stored resource to Lua handler. A test writes its rows as an ".imap"
// resource, activates it by name from Lua and queues events; InputMapper::Update then takes newly
// activated mappers into the active list and delivers the queue. Handlers append to the Lua global
// "log", so comparing that one string checks which handlers ran, how often and in what order. The
// queue, the active list and the input switch are static, so the fixture resets them around each
// test. The last tests cover script editing, naming, serialising, type registration and agent
// names without delivering events.
struct Mapping {
  int32_t mCode;
  int32_t mEvent;
  const char* mFunction;
  int32_t mOverride;
};

class InputMapperTest : public scripttest::ScriptFixture {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
    ScriptFixture::SetUp();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    ScriptManager::SetRunAsThread(false);  // handlers finish inside Update
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(true);
    // Handlers append to log with "..", which is an error in Lua while log is still nil.
    Do("log = ''");
  }
  void TearDown() override {
    // Teardown runs against the order of SetUp: the mappers go first, while the object cache, the
    // handle table and the script state still exist.
    InputMapper::Shutdown();
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ScriptFixture::TearDown();
  }

  // An ".imap" resource as the engine stores one.
  void WriteMapper(const char* name, const std::vector<Mapping>& mappings) {
    InputMapper mapper;
    mapper.mName = name;
    // The rows keep their order in the resource, and delivery follows it: of two rows for the same
    // event, the first is called first.
    for (const Mapping& m : mappings) mapper.AddMapping(m.mCode, m.mEvent, String(m.mFunction), m.mOverride);
    Ptr<DataStream> stream = mLocation->CreateResource(String(name), eResourceAccess_Write);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // and fails again later for want of the resource.
    ASSERT_TRUE(stream);
    MetaStream writer;
    ASSERT_TRUE(writer.Open(stream, MetaStream::eMode_Write, 0));
    EXPECT_TRUE(Meta::IsSuccess(Meta::SerializeObject(&mapper, GetTypeDescription<InputMapper>(), nullptr, &writer)));
    EXPECT_GT(writer.Close(), 0);
  }

  static void Queue(int32_t code, int32_t type, InputMapper* target = nullptr) {
    InputMapper::QueueEvent(code, type, 0.5f, 0.25f, nullptr, -1, target);
  }
  static std::string Log() { return Eval("log"); }
};

// An entry reads tag, code, type and controller: a key press of 13 without a controller logs
// "ret:13:0:-1 ".
constexpr const char* kLogFunctions = R"(
  function Note(tag, e) log = log .. tag .. ':' .. e.code .. ':' .. e.type .. ':' .. e.controller .. ' ' end
  function OnReturn(e) Note('ret', e) end
  function OnA(e) Note('a', e) end
  function OnClick(e) Note('click', e) end
  function Other(e) Note('other', e) end
)";

TEST_F(InputMapperTest, AKeyMessageReachesItsLuaFunctionInTheNextUpdate) {
  // The last number overrides the controller index: -1 keeps the event's own, while the 7 shows up
  // in the log as "a:65:1:7".
  WriteMapper("keys.imap", {{13, 0, "OnReturn", -1}, {65, 1, "OnA", 7}, {768, 0, "OnClick", -1}});
  Do(kLogFunctions);
  Do("InputMapperActivate('keys')");
  EXPECT_EQ(Eval("tostring(InputMapperIsActive('keys.imap'))"), "true");  // pending counts as active
  EXPECT_EQ(Eval("#InputMapperGetActiveMapperNames()"), "0");            // listed from the next update

  GameWindow window(GameWindow::Backend::kHeadless);  // its play mode turns input on
  WindowMessage key;
  key.mType = eWindowMessage_KeyDown;
  key.mWParam = 13;
  GameWindow::PostMessage(key);
  key.mType = eWindowMessage_KeyUp;
  key.mWParam = 65;
  GameWindow::PostMessage(key);
  Application::PumpMessages();
  PlatformInputMapper::Initialize();
  // The file has no row for 512, so of the two events only 768 reaches a handler.
  PlatformInputMapper::QueueEvent(0x1100, 0, 0.1f, 0.2f, nullptr, -1);  // Xbox A: 512 and 768
  PlatformInputMapper::Shutdown();

  // One update both lists the pending mapper and delivers events queued before it was listed. The
  // keys are logged ahead of the click because their messages were pumped before the controller
  // event was queued.
  InputMapper::Update();
  EXPECT_EQ(Log(), "ret:13:0:-1 a:65:1:7 click:768:0:-1 ");
  EXPECT_EQ(Eval("InputMapperGetActiveMapperNames()[1]"), "keys.imap");
  EXPECT_TRUE(InputMapper::GetQueue().GetSize() == 0);
}

TEST_F(InputMapperTest, ActivationOrderAndDeactivationDuringDelivery) {
  WriteMapper("first.imap", {{13, 0, "First", -1}});
  WriteMapper("second.imap", {{13, 0, "Second", -1}});
  WriteMapper("third.imap", {{13, 0, "Third", -1}});
  Do(R"(
    function First(e) log = log .. 'first ' if stopFirst then InputMapperDeactivate('first') end end
    function Second(e) log = log .. 'second ' ; InputMapperActivate('third') end
    function Third(e) log = log .. 'third ' end
  )");
  // Activating "first" again while it is pending adds no second entry, so its handler runs once
  // per event. The same holds for "third", which Second activates anew at each delivery.
  Do("InputMapperActivate('first') InputMapperActivate('second') InputMapperActivate('first')");
  Queue(13, 0);
  InputMapper::Update();
  EXPECT_EQ(Log(), "first second ");  // the third joins from the next update
  Do("log = ''");
  Queue(13, 0);
  InputMapper::Update();
  EXPECT_EQ(Log(), "first second third ");

  // A mapper that deactivates itself ends that event's delivery. (The mapping
  // keeps the function it resolved, so the flag is read by the same function.)
  Do("log = '' stopFirst = true");
  Queue(13, 0);
  InputMapper::Update();
  EXPECT_EQ(Log(), "first ");
  Do("log = ''");
  Queue(13, 0);
  InputMapper::Update();
  EXPECT_EQ(Log(), "second third ");
}

// Deactivation inside a call ends the event at once: the mapper's later
// mappings for it are skipped as well as the mappers after it, for a mapper
// whose handler table is called as well as for one calling globals.
TEST_F(InputMapperTest, AMapperThatDeactivatesItselfStopsDeliveringTheEvent) {
  WriteMapper("quit.imap", {{13, 0, "Stop", -1}, {13, 0, "Later", -1}});
  WriteMapper("next.imap", {{13, 0, "Next", -1}});
  Do(R"(
    function Stop(e) log = log .. 'stop ' InputMapperDeactivate('quit') end
    function Later(e) log = log .. 'later ' end
    function Next(e) log = log .. 'next ' end
    handler = { Stop = function(self, e) Stop(e) end, Later = function(self, e) Later(e) end }
  )");
  // Both rounds expect the same log; the second reaches the same functions through the methods of
  // the handler table.
  for (const char* activate : {"InputMapperActivate('quit')", "InputMapperAddHandler('quit', handler)"}) {
    Do("log = ''");
    Do(activate);
    Do("InputMapperActivate('next')");
    InputMapper::Update();  // both listed, "quit" first
    Queue(13, 0);
    InputMapper::Update();
    EXPECT_EQ(Log(), "stop ") << activate;
    EXPECT_EQ(Eval("tostring(InputMapperIsActive('quit'))"), "false") << activate;
    Do("log = ''");
    Queue(13, 0);
    InputMapper::Update();
    EXPECT_EQ(Log(), "next ") << "the next event reaches the mappers left: " << activate;
    // Were "next" still listed, it would stand ahead of "quit" in the second round and log before
    // the stop.
    Do("InputMapperDeactivate('next')");
  }
}

TEST_F(InputMapperTest, HandlerTablesAreCalledAsMethodsInsteadOfGlobals) {
  WriteMapper("menu.imap", {{13, 0, "OnReturn", -1}});
  // Defines a global OnReturn too, so a wrong call to it would show up as a "ret:" entry.
  Do(kLogFunctions);
  Do(R"(
    handler = { OnReturn = function(self, e) log = log .. 'method:' .. tostring(self == handler) .. ' ' end }
    InputMapperAddHandler('menu', nil)
  )");
  EXPECT_EQ(Eval("tostring(InputMapperIsActive('menu'))"), "false");  // nil changes nothing
  // Adding a handler also activates the mapper, without a call to InputMapperActivate. Adding the
  // same table twice makes two registrations, and each removal below takes away one.
  Do("InputMapperAddHandler('menu', handler) InputMapperAddHandler('menu', handler)");
  EXPECT_EQ(Eval("tostring(InputMapperIsActive('menu'))"), "true");
  Queue(13, 0);
  InputMapper::Update();
  EXPECT_EQ(Log(), "method:true method:true ");  // added twice: called twice; the global is not called

  Do("log = '' InputMapperRemoveHandler('menu', handler)");
  Queue(13, 0);
  InputMapper::Update();
  EXPECT_EQ(Log(), "method:true ");
  Do("InputMapperRemoveHandler('menu', handler)");  // the last one deactivates
  EXPECT_EQ(Eval("tostring(InputMapperIsActive('menu'))"), "false");
}

TEST_F(InputMapperTest, FiltersDisabledInputAndEventsQueuedDuringDelivery) {
  WriteMapper("a.imap", {{13, 0, "InA", -1}, {27, 0, "Chain", -1}});
  WriteMapper("b.imap", {{13, 0, "InB", -1}, {65, 1, "InB", -1}});
  Do(R"(
    function InA(e) log = log .. 'a ' end
    function InB(e) log = log .. 'b' .. e.code .. ' ' end
    function Chain(e) InputMapperQueueEvent(65, 1) end
    InputMapperActivate('a') InputMapperActivate('b')
  )");
  InputMapper::Update();  // promotes both
  Handle<InputMapper> b(ResourceAddress(String("b.imap")));
  // A null target would mean no filter at all, and the event below would then reach both mappers.
  ASSERT_NE(b.Get(), nullptr);
  Queue(13, 0, b.Get());  // only b
  Queue(27, 0);           // queues 65 during delivery: delivered in the same update
  InputMapper::Update();
  EXPECT_EQ(Log(), "b13 b65 ");

  Do("log = ''");
  Queue(13, 0);
  // The event is already in the queue when input goes off, so this tests the discarding in Update
  // and not the refusal of new events.
  InputMapper::SetInputEnabled(false);
  InputMapper::Update();  // discarded, not delayed
  InputMapper::SetInputEnabled(true);
  InputMapper::Update();
  EXPECT_EQ(Log(), "");
}

TEST_F(InputMapperTest, ScriptFunctionsEditMappingsAndQueueOnlyEngineCodes) {
  WriteMapper("edit.imap", {});
  // Indexes count from zero and new events are appended, so the three adds give 13, an empty row
  // and 65. Index 1.9 is cut to 1, a table in place of the index counts as 0, and index 9 matches
  // no row and changes nothing.
  Do(R"(
    InputMapperAddEvent('edit', 13)
    InputMapperAddEvent('edit')
    InputMapperAddEvent('edit', 65, 1, 'Handler(self)', 3)
    InputMapperSetControllerOverride('edit', 0, -5)
    InputMapperSetControllerOverride('edit', 2, 3)
    InputMapperSetInput('edit', 1.9, 66)
    InputMapperSetEvent('edit', 9, 1)
    InputMapperSetCallback('edit', 0, 'Named(a, b)')
    InputMapperSetInput('edit', {}, 70)
  )");
  Handle<InputMapper> edit(ResourceAddress(String("edit.imap")));
  InputMapper* m = edit.Get();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->mMappedEvents.GetSize(), 3);
  struct Row {
    int32_t mCode, mEvent;
    const char* mFunction;
    int32_t mOverride;
  };
  // Row 0 began as 13 and got its 70 from the last call. Its override stays -1 after the attempt
  // to set -5. SetCallback cuts "Named(a, b)" at the bracket, while AddEvent stores
  // "Handler(self)" whole.
  const Row expected[] = {{70, 0, "Named", -1}, {66, 0, "", -1}, {65, 1, "Handler(self)", 3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m->mMappedEvents[i].mInputCode, expected[i].mCode) << i;
    EXPECT_EQ(m->mMappedEvents[i].mEvent, expected[i].mEvent) << i;
    EXPECT_STREQ(m->mMappedEvents[i].mScriptFunction.c_str(), expected[i].mFunction) << i;
    EXPECT_EQ(m->mMappedEvents[i].mControllerIndexOverride, expected[i].mOverride) << i;
  }
  Do("InputMapperDeleteEvent('edit', 0) InputMapperDeleteEvent('edit', 5)");
  EXPECT_EQ(m->mMappedEvents.GetSize(), 2);
  Do("InputMapperClear('edit')");
  EXPECT_EQ(m->mMappedEvents.GetSize(), 0);

  // Only 768 and 1 get through; 1027, the platform code 0x1100 and 0 are refused. Events queued
  // from script carry controller 4 here, not -1.
  Do("InputMapperQueueEvent(1027, 0) InputMapperQueueEvent(0x1100, 0) InputMapperQueueEvent(0, 0) "
     "InputMapperQueueEvent(768, 0) InputMapperQueueEvent(1, 1)");
  ASSERT_EQ(InputMapper::GetQueue().GetSize(), 2);
  EXPECT_EQ(InputMapper::GetQueue()[0].mKey, 768);
  EXPECT_EQ(InputMapper::GetQueue()[0].mController, 4);
  EXPECT_EQ(InputMapper::GetQueue()[1].mKey, 1);

  EXPECT_EQ(Eval("InputGetInputCodeName(65)"), "A");
  EXPECT_EQ(Eval("InputGetInputCodeName(5000)"), " - UNKNOWN - ");
  EXPECT_EQ(Eval("InputGetInputCodeName({})"), "None");
  EXPECT_EQ(Eval("tostring(InputHasTouch()) .. tostring(InputSupportsMouse()) .. tostring(IsJoystickXbox())"),
            "falsetruefalse");
  platformtest::FakeController pad;
  pad.mName = "XUSB Gamepad (Controller)";
  DirectInputController::Initialize(std::make_unique<platformtest::FakeControllerBackend>(pad));
  EXPECT_EQ(Eval("tostring(IsJoystickXbox())"), "true");
  // The fixture does not shut the controller down, and the backend works on the local pad, so this
  // must happen before the test ends.
  DirectInputController::Shutdown();
  EXPECT_EQ(Eval("select('#', InputMapperDeactivateAll(1, 2))"), "2");
  EXPECT_EQ(Eval("tostring(InputMapperIsActive('missing'))"), "false");
}

// Gives Lua the mapper's script table, or nil when it cannot be pushed. The name is used as it
// stands, with no ".imap" added.
int TestMapperTable(lua_State* L) {
  const Handle<InputMapper> mapper(ResourceAddress(String(lua_tostring(L, 1))));
  if (!ScriptManager::PushHandle(L, mapper)) lua_pushnil(L);
  return 1;
}

TEST_F(InputMapperTest, MappersAreNamedByNamesSymbolsAndTheirTables) {
  WriteMapper("named.imap", {});
  lua_register(L, "Sym", &scripttest::LuaSymbol);
  lua_register(L, "MapperTable", &TestMapperTable);
  const struct {
    const char* mpLua;
    const char* mpActive;
  } rows[] = {
      {"InputMapperActivate(Sym('named.imap'))", "true"},
      {"InputMapperDeactivate(MapperTable('named.imap'))", "false"},
      {"InputMapperActivate('named')", "true"},
      {"InputMapperDeactivate(Sym('named'))", "true"},  // a Symbol is the whole name
      {"InputMapperDeactivate('')", "true"},
      {"InputMapperDeactivate({})", "true"},
      {"InputMapperDeactivate('NAMED.IMAP')", "false"},
  };
  for (const auto& row : rows) {
    Do(row.mpLua);
    EXPECT_EQ(Eval("tostring(InputMapperIsActive(MapperTable('named.imap')))"), row.mpActive) << row.mpLua;
  }
}

TEST_F(InputMapperTest, DeactivateAllLeavesMappersActivatedThisFrame) {
  WriteMapper("old.imap", {});
  WriteMapper("new.imap", {});
  Do("InputMapperActivate('old')");
  InputMapper::Update();
  // DeactivateAll empties only the active list, and "new" is still pending when it runs.
  // Deactivating by name does reach a pending mapper, as the test above shows without a single
  // update.
  Do("InputMapperActivate('new') InputMapperDeactivateAll()");
  EXPECT_EQ(Eval("tostring(InputMapperIsActive('old')) .. tostring(InputMapperIsActive('new'))"), "falsetrue");
}

// The mapper's own serialise operation counts only a done read or write as
// success: a mapper in a place that is not serialised, which the member-wise
// default answers 2 (nothing done) for, fails.
TEST_F(InputMapperTest, SerialisingCountsOnlyADoneReadOrWrite) {
  MetaClassDescription* d = GetTypeDescription<InputMapper>();
  const MetaOperation serialize = d->GetOperationSpecialization(eMetaOp_Serialize);
  ASSERT_NE(serialize, nullptr);
  InputMapper mapper;
  mapper.mName = "m.imap";
  mapper.AddMapping(13, 1, String("OnReturn"), -1);
  MetaStream writer;
  ASSERT_TRUE(writer.Open(CreateMemoryStream(Symbol("m.imap"), 65536, eMemoryStreamAlloc_MainHeap),
                          MetaStream::eMode_Write, 0));
  MetaMemberDescription skipped;
  skipped.mFlags = eMetaMemberFlag_NotSerialized;
  EXPECT_EQ(Meta::SerializeMembers(&mapper, d, &skipped, &writer), eMetaOpResult_NotHandled);
  // The same call that the member-wise default answers with NotHandled must come back as Failed
  // here, so that a caller cannot take a skipped mapper for a written one.
  EXPECT_EQ(serialize(&mapper, d, &skipped, &writer), eMetaOpResult_Failed);
  EXPECT_EQ(Meta::PerformSerialize(&mapper, d, nullptr, &writer), eMetaOpResult_Succeeded);
  EXPECT_GT(writer.Close(), 0);
}

// The engine type registration knows nothing of the program, yet the
// engine's start-up registration forces the input mapper's types in their
// places of its lists.
TEST(InputMapperTypes, TheEnginesStartUpRegistrationForcesThemInTheirPlaces) {
  SetProgramTypeGetters({});
  ResetEngineServiceHooks();
  GetEngineServiceHooks().mpRegisterEngineTypes();
  struct Place {
    const EngineTypeListEntry* mpList;
    int32_t mCount;
    const char* mpName;
    MetaClassDescription* mpExpected;
  };
  int32_t startup = 0, handles = 0;
  // Values in braces are evaluated from left to right, so each getter has filled in its count
  // before that count is read as the next value.
  const Place places[] = {
      {GetEngineStartupTypes(&startup), startup, "InputMapper::EventMapping",
       GetTypeDescription<InputMapper::EventMapping>()},
      {GetAnimatedHandleTypes(&handles), handles, "Handle<InputMapper>", GetTypeDescription<Handle<InputMapper>>()},
  };
  for (const Place& place : places) {
    const EngineTypeListEntry* end = place.mpList + place.mCount;
    const EngineTypeListEntry* entry = std::find_if(
        place.mpList, end, [&](const EngineTypeListEntry& e) { return std::string(e.mpName) == place.mpName; });
    // Has to stop the test here, because the checks below read through entry, which must not be
    // the end pointer.
    ASSERT_NE(entry, end) << place.mpName;
    ASSERT_NE(entry->mpGetter, nullptr) << place.mpName;
    EXPECT_EQ(entry->mpGetter(), place.mpExpected) << place.mpName;
  }
}

TEST(InputMapperNames, AgentNamesInFunctionNames) {
  // Columns are text, agent name and expected result. Only the first <AGENT> is replaced, and then
  // spaces become underscores throughout: "On <AGENT> <AGENT>" with "A B" gives "On_A_B_<AGENT>".
  // With an empty agent name or no placeholder the text comes back unchanged, spaces included.
  const char* cases[][3] = {
      {"<AGENT>_Click", "Door Left", "Door_Left_Click"},
      {"On <AGENT> <AGENT>", "A B", "On_A_B_<AGENT>"},
      {"<AGENT>_Click", "", "<AGENT>_Click"},
      {"Plain name", "Door", "Plain name"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(InputMapper::ExpandAgentName(String(c[0]), String(c[1])).c_str(), c[2]) << c[0];
}

}  // namespace
