// The event-log script functions, driven from Lua: their registration order,
// recording and reading events back, cutting a log after a marker, the log
// registry by name and the session-log names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelogic/EventLogTestSupport.h"
#include "platform/program/ScriptLayerHooks.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"

namespace luaeventlogtest {

// Runs Lua snippets against the event-log functions and checks what the scripts get back as well
// as what the storages, the upload manager and the network resources hold afterwards. Do runs a
// chunk and gives its results as text, and Eval wraps one expression that should yield one result.
// Events are recorded without naming a log: a log takes them by its tags at that moment, so it
// must exist and have the tag before the event is made. The script manager runs on top of the
// event-log fixture, so it starts after it and stops before it.
class LuaEventLogTest : public eventlogtest::EventLogFixture {
 protected:
  void SetUp() override {
    EventLogFixture::SetUp();
    InstallScriptLayerHooks();
    ASSERT_TRUE(ScriptManager::Initialize(false, false));
  }
  void TearDown() override {
    ScriptManager::Shutdown();
    EventLogFixture::TearDown();
  }
  static std::vector<std::string> Do(const std::string& text) {
    std::vector<std::string> out;
    // Built from pointer and length, so a result with a zero byte inside is kept whole.
    for (const String& s : ScriptManager::DoString(String(text.c_str()))) out.emplace_back(s.c_str(), s.size());
    return out;
  }
  static std::string Eval(const std::string& expression) {
    const std::vector<std::string> r = Do("return " + expression);
    // Turns a result count other than one into text such as "<0 results>", which tells a function
    // that returned nothing from one that returned nil.
    return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " results>";
  }
};

TEST_F(LuaEventLogTest, TheEighteenFunctionsAreRegisteredInOrder) {
  std::vector<std::string> names;
  // Follows the group's linked list, so the names come in list order; a function that is added,
  // removed or moved has to change the list below too.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gEventLogs.GetFirst(); r; r = r->mpNext) {
    names.emplace_back(r->mpName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "CreateEventLogEvent", "EventLogCreate", "CreateSessionEventLog", "EventLogActive",
                       "EventLogRemove", "EventLogAddTags", "EventLogGetActiveSessionLogName",
                       "GetSessionEventLogName", "ForceEventLogFlushPage", "QueryEventLog",
                       "DeleteAllEventsAfterEvent", "UploadEventLog", "UploadEventLogResource",
                       "RegisterEventLogForUpload", "SessionLogUploadSetEnabled", "SetEventLogUploadEnable",
                       "SessionLogProcess", "ProcessLogsForUpload"}));
}

TEST_F(LuaEventLogTest, EventsRecordedFromLuaAreQueriedAndCutBack) {
  Do("EventLogCreate('clues', {'Clue', 'Time'})");
  EXPECT_EQ(Eval("EventLogActive('clues')"), "true");
  // Log names are matched with their case.
  EXPECT_EQ(Eval("EventLogActive('Clues')"), "false");
  // Makes three events the log takes, with ids 1 to 3, and one whose tag it does not have. When
  // queried, numbers come back as numbers and the string as userdata, hence "2:userdata".
  Do("CreateEventLogEvent('Clue', 3, true) "
     "CreateEventLogEvent('Clue', 'found') "
     "CreateEventLogEvent('Clue', 7) "
     "CreateEventLogEvent('Other', 1)");
  // Every value under the key, with its event id.
  EXPECT_EQ(Eval("(function() local r = QueryEventLog('clues', {'Clue'}) local s = '' "
                 "for i, m in ipairs(r) do s = s .. m.id .. ':' .. (type(m.data) == 'number' and m.data or type(m.data)) .. ' ' "
                 "end return s end)()"),
            "1:3 2:userdata 3:7 ");
  // A table entry with data narrows the query to equal values: of 3, 'found' and 7 just the first
  // event is left.
  EXPECT_EQ(Eval("(function() local r = QueryEventLog('clues', {{tag = 'Clue', data = 3}}) return #r .. ' ' .. r[1].tag end)()"),
            "1 " + std::string(Symbol("Clue").AsCString()));
  // A field other than tag and data ends the entry's reading: no tag was read.
  EXPECT_EQ(Eval("#QueryEventLog('clues', {{other = 'Clue'}})"), "0");
  EXPECT_EQ(Eval("#QueryEventLog('clues', {'Time'})"), "1") << "the time with the first event";
  EXPECT_EQ(Eval("QueryEventLog('none', {'Clue'})"), "<0 results>") << "nothing for a storage that does not load";

  // A marker value that is not in the log deletes nothing.
  Do("DeleteAllEventsAfterEvent('clues', 'Clue', 'missing')");
  EXPECT_EQ(Eval("#QueryEventLog('clues', {'Clue'})"), "3");
  // The log holds 3, 'found' and 7. Cutting after 'found' takes the 7 and leaves two; with the
  // fourth argument true the marker goes as well and one is left.
  Do("DeleteAllEventsAfterEvent('clues', 'Clue', 'found')");
  EXPECT_EQ(Eval("#QueryEventLog('clues', {'Clue'})"), "2") << "the marker stays";
  Do("DeleteAllEventsAfterEvent('clues', 'Clue', 'found', true)");
  EXPECT_EQ(Eval("#QueryEventLog('clues', {'Clue'})"), "1");

  Do("EventLogCreate('clues', {'Other'})");  // the name is taken: nothing new
  // The log still has its first tags, so this event is not kept. Had the second EventLogCreate
  // replaced them, the query would find one.
  Do("CreateEventLogEvent('Other', 2)");
  EXPECT_EQ(Eval("#QueryEventLog('clues', {'Other'})"), "0");
  // Added tags work from now on, not backwards: of the 'Other' events 1, 2 and 3 just the last is
  // found.
  Do("EventLogAddTags('clues', {'Other'}, {'Other'}) CreateEventLogEvent('Other', 3)");
  EXPECT_EQ(Eval("#QueryEventLog('clues', {'Other'})"), "1");
  Do("EventLogRemove('clues')");
  EXPECT_EQ(Eval("EventLogActive('clues')"), "false");
}

TEST_F(LuaEventLogTest, SessionLogNamesAndUploadSwitches) {
  // The session name is the given name, an underscore and a suffix that the quest log below
  // shares.
  EXPECT_EQ(Eval("GetSessionEventLogName('session')"), "session_1699999999");
  // There is no active session log until the engine log is opened in the next line.
  EXPECT_EQ(Eval("EventLogGetActiveSessionLogName()"), "nil");
  SessionEventLog::OpenEngineLog();
  EXPECT_EQ(Eval("EventLogGetActiveSessionLogName()"), Eval("GetSessionEventLogName('session')"));
  // Both lists are empty, yet the log takes the 'Time On Boot' events made below.
  EXPECT_EQ(Eval("CreateSessionEventLog('quest', {}, {})"), "true");
  EXPECT_EQ(Eval("EventLogActive('quest_1699999999')"), "true");
  // Two script functions work the same switch: one turns uploads off here, the other turns them on
  // again.
  Do("SessionLogUploadSetEnabled(false)");
  EXPECT_FALSE(EventLogUploadMgr::Get()->IsEnabled());
  Do("SetEventLogUploadEnable(true)");
  EXPECT_TRUE(EventLogUploadMgr::Get()->IsEnabled());
  EXPECT_EQ(Eval("RegisterEventLogForUpload('quest')"), "true");
  EXPECT_EQ(Eval("SessionLogProcess(true)"), "false") << "no connection";
  // Replaces the connection test after the unconnected answer was checked, so the upload below
  // runs as connected.
  EventLogUploadMgr::SetConnectionTest([] { return true; });
  // The flush between the two events moves the first into a finished page and leaves the second on
  // the current page: one page, and one event on the current one.
  Do("CreateEventLogEvent('Time On Boot', 1) ForceEventLogFlushPage('quest_1699999999') "
     "CreateEventLogEvent('Time On Boot', 2)");
  EventStorage* quest = EventLogStoreMgr::Get()->Find(String("quest_1699999999"))->mhStorage.Get();
  ASSERT_NE(quest, nullptr);
  EXPECT_EQ(quest->mPages.GetSize(), 1);
  ASSERT_NE(quest->GetCurrentPage(), nullptr);
  EXPECT_EQ(quest->GetCurrentPage()->GetEventCount(), 1);
  // Stages one record for the finished page and one for the current page, which gives the two
  // counted next.
  Do("UploadEventLog('quest_1699999999')");
  EXPECT_EQ(NetworkResourceMgr::Get()->GetRecords(true).size(), 2u) << "its page and its current page";
  EXPECT_EQ(Eval("UploadEventLogResource('quest', 'nothing')"), "false");
}

// The session log's storage lives in "<User>/", which the game's own search
// path does not cover: scripts name it by its log name, its file name or
// its full address.
TEST_F(LuaEventLogTest, StorageNamesFindLogsKeptInTheUserFolder) {
  SessionEventLog::OpenEngineLog();
  // The three spellings must reach the same storage, which holds one 'Time On Boot' value although
  // the test itself records none.
  for (const char* name : {"session_1699999999", "session_1699999999.estore", "<User>/session_1699999999.estore"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Eval(std::string("#QueryEventLog('") + name + "', {'Time On Boot'})"), "1");
  }
  // With no service configured the upload is not sent, but the log's pages
  // are staged for it.
  const size_t staged = NetworkResourceMgr::Get()->GetRecords(true).size();
  EXPECT_EQ(Eval("UploadEventLogResource('session', 'session_1699999999')"), "false");
  EXPECT_GT(NetworkResourceMgr::Get()->GetRecords(true).size(), staged);
  EXPECT_EQ(Eval("#QueryEventLog('<User>/missing.estore', {'Time On Boot'})"), "<0 results>");
}

// A handle's load is one event with the datum "Loading Handle", the name.
TEST_F(LuaEventLogTest, AHandleLoadIsRecordedAsAnEvent) {
  // Constructing the log is enough for it to receive events; nothing here registers it. OnEventEnd
  // sees the finished event, so it can walk the keys and their values and collect the symbols
  // stored under the one key.
  struct KeyLog : EventLog {
    int32_t OnEventEnd(EventLoggerEvent& e) override {
      for (EventKey* k = e.mpFirstKey; k; k = k->mpNext)
        for (EventValue* v = k->mpFirstValue; v; v = v->mpNext)
          if (k->mKey == Symbol("Loading Handle")) mLoaded.push_back(v->mSymbol);
      return 1;
    }
    int32_t OnEventDatum(EventLoggerEvent&, EventValue&) override { return 1; }
    std::vector<uint64_t> mLoaded;
  } log;
  // The resource does not exist. The load fails with null but still leaves exactly one event,
  // holding the CRC of the name.
  Handle<PropertySet> missing(ResourceAddress(Symbol("missing.prop")));
  EXPECT_EQ(missing.Get(), nullptr);
  EXPECT_EQ(log.mLoaded, std::vector<uint64_t>{Symbol("missing.prop").GetCRC()});
}

}  // namespace luaeventlogtest
