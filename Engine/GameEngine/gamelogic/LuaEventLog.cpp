// LuaEventLog: the 18 event-log script functions: recording events, making
// and removing logs, reading stored events back, cutting a log back after a
// marker event and driving uploads.
#include <cmath>
#include <new>
#include <vector>

#include "gamelogic/EventLogMgr.h"
#include "gamelogic/EventLogStore.h"
#include "gamelogic/EventLogUploadMgr.h"
#include "gamelogic/EventStorage.h"
#include "gamelogic/SessionEventLog.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/FrameTimer.h"
#include "resources/ResourceConcreteLocation.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValueConversion.h"

// Declared extern because a namespace-scope const would otherwise have internal linkage and could
// not be named from another source file. The functions below are reached only through the
// registrations at the end.
extern const bool kScriptAreaLinked_EventLogs = true;

namespace {

using ScriptArguments::BoolArg;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gEventLogs;

// Level given to each event value this file records or searches for; a query condition without a
// value uses -1 instead.
constexpr int32_t kLevel = 10;

// A script number truncated toward zero; NaN and out-of-range give 0.
int64_t TruncatedInt(lua_State* L, int index) {
  const double n = static_cast<double>(lua_tonumber(L, index));
  // Written as a negated less-than so that NaN, for which every comparison is false, also returns
  // 0. The bound lies just under 2^63 (about 9.223e18), so the cast cannot overflow. 2.9 gives 2
  // and -2.9 gives -2.
  if (!(std::fabs(n) < 9.2e18)) return 0;
  return static_cast<int64_t>(n);
}

// The conversion's result is not checked, so callers get no sign that an argument named no symbol.
Symbol SymbolArg(lua_State* L, int index) {
  Symbol symbol;
  GetSymbolFromScriptArg(symbol, L, index);
  return symbol;
}

// The values of a tag table as Symbols (numbers by their text); keys unused.
Set<Symbol> TagTable(lua_State* L, int index) {
  Set<Symbol> tags;
  if (!lua_istable(L, index)) return tags;
  // A negative index would point at another slot once lua_next pushes its key and value, so it is
  // made absolute first.
  const int table = lua_absindex(L, index);
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
      tags.insert(Symbol(TextArg(L, -1)));
    } else {
      tags.insert(SymbolArg(L, -1));
    }
    // Drops the value but leaves the key, which lua_next needs to find the following entry.
    lua_pop(L, 1);
  }
  return tags;
}

// A value argument: an integer (truncated) for a number, else its Symbol.
EventValue ValueArg(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) return EventValue::MakeInt(TruncatedInt(L, index), kLevel);
  return EventValue::MakeSymbol(SymbolArg(L, index), kLevel);
}

// Can be null, so callers test the result before using it.
EventLogStoreMgr* Stores() { return EventLogStoreMgr::Get(); }

// A storage argument. Logs kept on disk live in "<User>/", which the game's
// search path does not cover: a name that finds no storage there is looked
// up in "<User>/" too, and a name of the form "<Location>/file" in that
// location.
Handle<EventStorage> StorageArg(lua_State* L, int index) {
  Handle<EventStorage> storage = GetHandleFromScriptArg<EventStorage>(L, index);
  // Only text and numbers get the second search. Any other argument returns the handle as it was
  // found, loaded or not.
  if (storage.IsLoaded() || (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)) return storage;
  String file = TextArg(L, index);
  String location("<User>/");
  const uint32_t close = file.find(">/");
  if (!file.empty() && file[0] == '<' && close != String::npos) {
    // For "<Temp>/a.estore", close is 5, so the location becomes "<Temp>/" (7 characters) and the
    // file "a.estore".
    location = file.Substr(0, close + 2);
    file = file.Substr(close + 2, file.size() - (close + 2));
  }
  // Only a plain file name directly in the location is accepted; a remaining slash or backslash
  // gives back the unloaded handle.
  if (file.empty() || file.find('/') != String::npos || file.find('\\') != String::npos) return storage;
  if (file.Extension().empty()) file.SetExtension("estore");
  Ptr<ResourceConcreteLocation> folder = ResourceConcreteLocation::Find(Symbol(location));
  // Without this test a handle would be made for a file that the location does not hold.
  if (!folder || !folder->HasResource(Symbol(file))) return storage;
  return Handle<EventStorage>(HandleBase::CreateForAddress(folder->GetAddress().CreateChildAddress(Symbol(file)),
                                                           GetTypeDescription<EventStorage>()));
}

// Records one event with a single key and value, plus a "Time" value when a third argument is
// true. A number is stored as a truncated integer and anything else as a Symbol. The data must be
// added between BeginEvent and EndEvent.
int luaCreateEventLogEvent(lua_State* L) {
  const int count = lua_gettop(L);
  const Symbol key(TextArg(L, 1));
  const bool addTime = count >= 3 && lua_toboolean(L, 3);
  EventLogMgr::BeginEvent("LuaEventLog", __LINE__);
  if (lua_type(L, 2) == LUA_TNUMBER) {
    EventLogMgr::AddEventDatumInt(key, TruncatedInt(L, 2), kLevel, 2);
  } else {
    EventLogMgr::AddEventDatumSymbol(key, SymbolArg(L, 2), kLevel, 0);
  }
  if (addTime) {
    EventLogMgr::AddEventDatumInt(Symbol("Time"), static_cast<int64_t>(FrameTimer::Get().GetTotalTime()), kLevel, 2);
  }
  EventLogMgr::EndEvent();
  lua_settop(L, 0);
  return 0;
}

int luaEventLogCreate(lua_State* L) {
  const int count = lua_gettop(L);
  const String name = TextArg(L, 1);
  EventLogStoreMgr* stores = Stores();
  // One name for the search and the new log: a second call with the same
  // name finds the first log instead of registering a duplicate beside it.
  if (!stores || stores->Find(name)) {
    lua_settop(L, 0);
    return 0;
  }
  const Set<Symbol> tags = TagTable(L, 2);
  Handle<EventStorage> storage;
  // The argument count decides, not the value: a third argument that yields no loaded storage
  // creates no log and does not fall back to a new storage. The page size is set only on a storage
  // that was found.
  if (count >= 3) {
    storage = StorageArg(L, 3);
    if (EventStorage* object = storage.Get(); object && count >= 4) {
      object->mEventStoragePageSize = static_cast<int32_t>(TruncatedInt(L, 4));
    }
  } else if (ObjectCacheManager* cache = ObjectCacheManager::Get()) {
    String file = name;
    file.SetExtension("estore");
    // With two arguments or fewer the log gets a fresh storage, registered in the object cache as
    // the log name with extension "estore". If memory runs out, the handle stays empty and no log
    // is made.
    auto* object = new (std::nothrow) EventStorage(nullptr);
    if (object) {
      object->mName = file;
      storage = Handle<EventStorage>(cache->AddObject(ResourceAddress(file, eResourceAddressScheme_KVCache), object,
                                                      GetTypeDescription<EventStorage>()));
    }
  }
  // The one tag table serves as both sets here; CreateSessionEventLog and EventLogAddTags take two
  // separate tables.
  if (storage.IsLoaded()) stores->CreateStore(name, storage, tags, tags);
  lua_settop(L, 0);
  return 0;
}

int luaCreateSessionEventLog(lua_State* L) {
  const String name = TextArg(L, 1);
  const Set<Symbol> events = TagTable(L, 2);
  const Set<Symbol> stored = TagTable(L, 3);
  const bool made = SessionEventLog::Create(name, events, stored);
  lua_settop(L, 0);
  lua_pushboolean(L, made);
  return 1;
}

int luaEventLogActive(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  lua_pushboolean(L, Stores() && Stores()->Find(name) != nullptr);
  return 1;
}

int luaEventLogRemove(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  if (Stores()) Stores()->Remove(name);
  return 0;
}

// Adds to the log's include filters and removes nothing: the second argument extends the event
// filter, the third the key filter. Both tables are read before the stack is emptied, and an
// unknown log name changes nothing.
int luaEventLogAddTags(lua_State* L) {
  const String name = TextArg(L, 1);
  const Set<Symbol> events = TagTable(L, 2);
  const Set<Symbol> stored = TagTable(L, 3);
  lua_settop(L, 0);
  EventLog_Store* store = Stores() ? Stores()->Find(name) : nullptr;
  if (!store) return 0;
  for (const Symbol& tag : events) store->mEventFilter.mInclude.insert(tag);
  for (const Symbol& tag : stored) store->mKeyFilter.mInclude.insert(tag);
  return 0;
}

int luaEventLogGetActiveSessionLogName(lua_State* L) {
  // The arguments stay on the stack ahead of the result.
  const String name = SessionEventLog::MakeLogName(String("session"));
  if (Stores() && Stores()->Find(name)) {
    lua_pushstring(L, name.c_str());
  } else {
    lua_pushnil(L);
  }
  // Counts the arguments too: a call with one argument returns two values, that argument and then
  // the name or nil.
  return lua_gettop(L);
}

int luaGetSessionEventLogName(lua_State* L) {
  const String name = SessionEventLog::MakeLogName(TextArg(L, 1));
  lua_settop(L, 0);
  lua_pushstring(L, name.c_str());
  return 1;
}

int luaForceEventLogFlushPage(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  EventLog_Store* store = Stores() ? Stores()->Find(name) : nullptr;
  if (EventStorage* storage = store ? store->mhStorage.Get() : nullptr) storage->FlushPage();
  return 0;
}

// Runs a query on a storage (argument 1) and returns an array of {id, tag, data} tables. Each
// entry of the table in argument 2 becomes one condition: either a table with "tag" and "data"
// fields, or a bare value taken as the tag. Without a table the query runs with no conditions.
int luaQueryEventLog(lua_State* L) {
  std::vector<EventStorage::Query> conditions;
  if (lua_istable(L, 2)) {
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
      EventStorage::Query q;
      q.mValue.mLevel = -1;  // no value: every value matches
      if (lua_istable(L, -1)) {
        const int entry = lua_absindex(L, -1);
        lua_pushnil(L);
        while (lua_next(L, entry) != 0) {
          // The key's type is tested first because lua_tostring turns a number key into a string
          // in place, which would confuse the next lua_next call.
          const String field = lua_type(L, -2) == LUA_TSTRING ? String(lua_tostring(L, -2)) : String();
          if (field == "tag") {
            q.mTag = SymbolArg(L, -1);
          } else if (field == "data") {
            q.mValue = ValueArg(L, -1);
          } else {
            // Removes value and key, leaving the stack as a finished lua_next would, so the pop
            // after push_back removes the entry itself in both cases.
            lua_pop(L, 2);  // another field ends this entry's reading
            break;
          }
          lua_pop(L, 1);
        }
      } else {
        q.mTag = SymbolArg(L, -1);
      }
      conditions.push_back(q);
      lua_pop(L, 1);
    }
  }
  Handle<EventStorage> handle = StorageArg(L, 1);
  lua_settop(L, 0);
  EventStorage* storage = handle.Get();
  // A storage that cannot be found returns no value at all, whereas a query without matches
  // returns an empty table.
  if (!storage) return 0;
  const std::vector<EventStorage::Match> matches = storage->RunQuery(conditions);
  lua_createtable(L, static_cast<int>(matches.size()), 0);
  int index = 1;
  for (const EventStorage::Match& m : matches) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, static_cast<lua_Number>(m.mEventID));
    lua_setfield(L, -2, "id");
    lua_pushstring(L, m.mTag.AsCString());
    lua_setfield(L, -2, "tag");
    switch (m.mValue.mKind) {
      case EventValue::eKind_Symbol:
        PushSymbolToScript(L, Symbol(m.mValue.mSymbol));
        break;
      case EventValue::eKind_Int:
        lua_pushnumber(L, static_cast<lua_Number>(m.mValue.mInt));
        break;
      default:
        lua_pushnumber(L, static_cast<lua_Number>(m.mValue.mDouble));
        break;
    }
    lua_setfield(L, -2, "data");
    // Stores the row and pops it, leaving the result table on top for the next match; rows are
    // numbered from 1.
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

// Finds the first event with the given tag and value and deletes from there to the highest
// possible ID. With a marker of ID 41, deletion starts at 42, or at 41 when the fourth argument is
// true. If no event matches, nothing is deleted.
int luaDeleteAllEventsAfterEvent(lua_State* L) {
  const int count = lua_gettop(L);
  const bool inclusive = count >= 4 && lua_toboolean(L, 4);
  const Symbol tag = SymbolArg(L, 2);
  const EventValue value = ValueArg(L, 3);
  Handle<EventStorage> handle = StorageArg(L, 1);
  lua_settop(L, 0);
  EventStorage* storage = handle.Get();
  if (!storage) return 0;
  if (EventLoggerEvent* marker = storage->FindFirstEvent(tag, value)) {
    const uint32_t first = inclusive ? marker->mEventID : marker->mEventID + 1;
    storage->DeleteEventsInRange(first, 4294967295u);
  }
  return 0;
}

int luaUploadEventLog(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  if (Stores() && Stores()->Find(name)) Stores()->Upload(name, false, false);
  return 0;
}

int luaUploadEventLogResource(lua_State* L) {
  const String name = TextArg(L, 1);
  Handle<EventStorage> storage = StorageArg(L, 2);
  lua_settop(L, 0);
  // An unloaded storage gives false without an upload being tried.
  const bool sent = storage.IsLoaded() && EventLogStoreMgr::UploadStorage(name, storage, false, false);
  lua_pushboolean(L, sent);
  return 1;
}

int luaRegisterEventLogForUpload(lua_State* L) {
  const String name = TextArg(L, 1);
  lua_settop(L, 0);
  if (EventLogUploadMgr* uploads = EventLogUploadMgr::Get()) uploads->RegisterForUpload(name);
  // True is returned even when there is no upload manager and nothing was registered.
  lua_pushboolean(L, 1);
  return 1;
}

int luaSessionLogUploadSetEnabled(lua_State* L) {
  const bool enabled = BoolArg(L, 1);
  lua_settop(L, 0);
  if (EventLogUploadMgr* uploads = EventLogUploadMgr::Get()) uploads->SetEnabled(enabled);
  return 0;
}

int luaSessionLogProcess(lua_State* L) {
  const bool doNotStart = BoolArg(L, 1);
  lua_settop(L, 0);
  EventLogUploadMgr* uploads = EventLogUploadMgr::Get();
  lua_pushboolean(L, uploads && uploads->ProcessUploads(doNotStart));
  return 1;
}

// These two give scripts a second name for the same behaviour, so a change to either shared
// function affects both names.
int luaSetEventLogUploadEnable(lua_State* L) { return luaSessionLogUploadSetEnabled(L); }
int luaProcessLogsForUpload(lua_State* L) { return luaSessionLogProcess(L); }

}  // namespace

// The quoted names are what scripts call, so they must stay as they are even if the C++ functions
// are renamed.
SCRIPT_FUNCTION(gEventLogs, "CreateEventLogEvent", luaCreateEventLogEvent);
SCRIPT_FUNCTION(gEventLogs, "EventLogCreate", luaEventLogCreate);
SCRIPT_FUNCTION(gEventLogs, "CreateSessionEventLog", luaCreateSessionEventLog);
SCRIPT_FUNCTION(gEventLogs, "EventLogActive", luaEventLogActive);
SCRIPT_FUNCTION(gEventLogs, "EventLogRemove", luaEventLogRemove);
SCRIPT_FUNCTION(gEventLogs, "EventLogAddTags", luaEventLogAddTags);
SCRIPT_FUNCTION(gEventLogs, "EventLogGetActiveSessionLogName", luaEventLogGetActiveSessionLogName);
SCRIPT_FUNCTION(gEventLogs, "GetSessionEventLogName", luaGetSessionEventLogName);
SCRIPT_FUNCTION(gEventLogs, "ForceEventLogFlushPage", luaForceEventLogFlushPage);
SCRIPT_FUNCTION(gEventLogs, "QueryEventLog", luaQueryEventLog);
SCRIPT_FUNCTION(gEventLogs, "DeleteAllEventsAfterEvent", luaDeleteAllEventsAfterEvent);
SCRIPT_FUNCTION(gEventLogs, "UploadEventLog", luaUploadEventLog);
SCRIPT_FUNCTION(gEventLogs, "UploadEventLogResource", luaUploadEventLogResource);
SCRIPT_FUNCTION(gEventLogs, "RegisterEventLogForUpload", luaRegisterEventLogForUpload);
SCRIPT_FUNCTION(gEventLogs, "SessionLogUploadSetEnabled", luaSessionLogUploadSetEnabled);
SCRIPT_FUNCTION(gEventLogs, "SetEventLogUploadEnable", luaSetEventLogUploadEnable);
SCRIPT_FUNCTION(gEventLogs, "SessionLogProcess", luaSessionLogProcess);
SCRIPT_FUNCTION(gEventLogs, "ProcessLogsForUpload", luaProcessLogsForUpload);
