// The language script functions (group "PhonemesAndLanguage"): the Lang*
// functions read the lines of the loaded "landb" databases in the current
// game language; the Language* functions read and edit the game's "langdb"
// database; PhonemeTableAddAnimation fills a phoneme table.
//
// None raises a Lua error of its own: a missing or unusable argument gives
// the function's empty result (nil, "", 0 or false). Each reads its
// arguments, empties the stack, then pushes its results.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "animation/playback/Animation.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "containers/DCArray.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "sound/SoundData.h"
#include "text/language/DirectorsComments.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"
#include "text/subtitles/Subtitle.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Language = true;

namespace {

using ScriptArguments::BoolArg;
using ScriptArguments::IntArg;
using ScriptArguments::PushText;
using ScriptArguments::TextArg;
using ScriptFunctionGroups::gPhonemesAndLanguage;

// A line id written as text: white space skipped, then the leading decimal
// digits; text without leading digits is 0.
uint32_t LineIDArg(lua_State* L, int index) {
  const String text = TextArg(L, index);
  const char* p = text.c_str();
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  uint32_t id = 0;
  for (; *p >= '0' && *p <= '9'; ++p) id = id * 10 + static_cast<uint32_t>(*p - '0');
  return id;
}

// A "langdb" line id: a number, or the decimal text that
// LanguageGetIDFromFile gives for ids a script number cannot hold, read
// exactly. Other text reads as Lua's number conversion of it does.
int32_t DatabaseLineIDArg(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    const char* text = lua_tostring(L, index);
    char* end = nullptr;
    errno = 0;
    const long long id = std::strtoll(text, &end, 10);
    while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end != text && end && !*end && errno == 0 && id >= INT32_MIN && id <= INT32_MAX)
      return static_cast<int32_t>(id);
  }
  return IntArg(L, index);
}

// A "langdb" line id as a script number, or as its decimal text when a
// script number (a 32-bit float) cannot hold it exactly.
void PushDatabaseLineID(lua_State* L, int32_t id) {
  constexpr int32_t kExact = 1 << 24;
  if (id >= -kExact && id <= kExact) {
    lua_pushnumber(L, static_cast<lua_Number>(id));
  } else {
    PushText(L, String(std::to_string(id).c_str()));
  }
}

// The optional strip flag at index: its value when given, else the
// preference.
bool StripArg(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TNONE || lua_type(L, index) == LUA_TNIL ? ShouldStripDirectorsComments()
                                                                           : BoolArg(L, index);
}

String Stripped(String text, bool strip) {
  if (strip) text.RemoveBracketedText();
  return text;
}

// The line of a "landb" database the id names (aliases followed) and the
// language to read it in.
LanguageRes* FindLine(uint32_t id, LocalizeInfo& language) {
  LanguageDB* database = nullptr;
  LanguageRes* line = LanguageDB::FindLanguageResByID(id, &database, true);
  if (!line || !database) return nullptr;
  language = database->GetLocalizeInfo();
  return line;
}

LanguageDatabase* DatabaseArg(lua_State* L, int index) {
  return GetHandleFromScriptArg<LanguageDatabase>(L, index).Get();
}

// The database's line with that id; empty without a database or line.
Ptr<LanguageResource> LineOf(LanguageDatabase* database, int32_t id) {
  return database ? database->GetLanguageResource(id) : Ptr<LanguageResource>();
}

// --- Lang: the "landb" lines ---------------------------------------------------------------------

int luaLangAdvanceCurrentLine(lua_State* L) {
  const bool given = lua_type(L, 1) == LUA_TNUMBER || lua_type(L, 1) == LUA_TSTRING;
  const int32_t instance = given ? IntArg(L, 1) : -1;
  lua_settop(L, 0);
  if (instance == -1) {
    Subtitle::AdvanceShortestActive();
  } else if (Subtitle* subtitle = Subtitle::FindActiveByDlgInstanceID(instance)) {
    subtitle->AdvanceToEnd();
  }
  return 0;
}

int luaLangGetCurLanguage(lua_State* L) {
  lua_settop(L, 0);
  String language = LanguageDB::GetGameLanguage();
  PushText(L, language.ToLower());
  return 1;
}

int luaLangSetCurLanguage(lua_State* L) {
  const String language = TextArg(L, 1);
  lua_settop(L, 0);
  LanguageDB::SetGameLanguage(language);
  return 0;
}

int luaLangGetPrefixFromID(lua_State* L) {
  const uint32_t id = LineIDArg(L, 1);
  lua_settop(L, 0);
  LocalizeInfo language;
  LanguageRes* line = FindLine(id, language);
  PushText(L, line ? line->GetPrefix(language, false) : String());
  return 1;
}

int luaLangGetTextFromID(lua_State* L) {
  const uint32_t id = LineIDArg(L, 1);
  const bool strip = StripArg(L, 2);
  lua_settop(L, 0);
  LocalizeInfo language;
  LanguageRes* line = FindLine(id, language);
  PushText(L, line ? Stripped(line->GetText(language, false), strip) : String());
  return 1;
}

// --- Language: the game's "langdb" database ------------------------------------------------------

int luaLanguageGetCurLanguage(lua_State* L) {
  lua_settop(L, 0);
  String name;
  if (LanguageDatabase* database = LanguageDatabase::GetGameLangDB().Get()) {
    name = database->mName;
    name.RemoveExtension();
  }
  PushText(L, name);
  return 1;
}

int luaLanguageGetDatabase(lua_State* L) {
  lua_settop(L, 0);
  const Handle<LanguageDatabase> database = LanguageDatabase::GetGameLangDB();
  if (!database.Get() || !ScriptManager::PushHandle(L, database)) lua_pushnil(L);
  return 1;
}

int luaLanguageSetDatabase(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  lua_settop(L, 0);
  if (!database) return 0;
  const String name = database->mName;
  if (PropertySet* preferences = ProgramServices::GetPreferences().Get()) {
    preferences->SetKeyValue<String>(Symbol("Game Language Database"), &name, true);
  }
  LanguageDatabase::SetGameLangDB(name);
  return 0;
}

int luaLanguageGetResource(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  const int32_t id = DatabaseLineIDArg(L, 2);
  lua_settop(L, 0);
  Ptr<LanguageResource> line = LineOf(database, id);
  Ptr<ScriptObject> object =
      line ? ScriptManager::RetrieveScriptObject(line.get(), GetTypeDescription<LanguageResource>()) : nullptr;
  if (object) {
    object->PushTable(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int luaLanguageGetRecordLipSyncIgnoreText(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  const int32_t id = DatabaseLineIDArg(L, 2);
  lua_settop(L, 0);
  Ptr<LanguageResource> line = LineOf(database, id);
  lua_pushboolean(L, line && (line->mFlags.mFlags & LanguageResource::eFlag_LipsyncIgnoreText) != 0);
  return 1;
}

int luaLanguageGetTextFromID(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  const int32_t id = DatabaseLineIDArg(L, 2);
  const bool strip = StripArg(L, 3);
  lua_settop(L, 0);
  Ptr<LanguageResource> line = LineOf(database, id);
  PushText(L, line ? Stripped(line->mText, strip) : String());
  return 1;
}

// The line of the database (argument 1) found by the file name (argument 2).
Ptr<LanguageResource> LineByFileArg(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  const String file = TextArg(L, 2);
  lua_settop(L, 0);
  return database ? database->FindLanguageResourceByFileName(file) : Ptr<LanguageResource>();
}

int luaLanguageGetTextFromFile(lua_State* L) {
  Ptr<LanguageResource> line = LineByFileArg(L);
  PushText(L, line ? line->mText : String());
  return 1;
}

int luaLanguageGetPrefixFromFile(lua_State* L) {
  Ptr<LanguageResource> line = LineByFileArg(L);
  PushText(L, line ? line->mPrefix : String());
  return 1;
}

int luaLanguageGetIDFromFile(lua_State* L) {
  Ptr<LanguageResource> line = LineByFileArg(L);
  PushDatabaseLineID(L, line ? line->mId : 0);
  return 1;
}

int luaLanguageSetAnimationFile(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  const int32_t id = DatabaseLineIDArg(L, 2);
  const String animation = TextArg(L, 3);
  lua_settop(L, 0);
  Ptr<LanguageResource> line = LineOf(database, id);
  if (!line) return 0;
  Handle<Animation> handle;
  handle.SetObject(Symbol(animation));
  line->SetAnimation(handle);
  return 0;
}

int luaLanguageDatabaseAdd(lua_State* L) {
  LanguageDatabase* database = DatabaseArg(L, 1);
  const String text = TextArg(L, 2);
  const Handle<Animation> animation = GetHandleFromScriptArg<Animation>(L, 3);
  const Handle<SoundData> voice = GetHandleFromScriptArg<SoundData>(L, 4);
  lua_settop(L, 0);
  if (!database) return 0;
  Ptr<LanguageResource> line = database->AddLanguageResource(-1);
  if (!line) return 0;
  line->SetText(text);
  line->SetAnimation(animation);
  line->SetVoiceData(voice);
  line->SetShared(false);
  return 0;
}

int luaPhonemeTableAddAnimation(lua_State* L) {
  PhonemeTable* table = GetHandleFromScriptArg<PhonemeTable>(L, 1).Get();
  const String phoneme = TextArg(L, 2);
  HandleBase target;
  GetHandleFromScriptArg(target, L, 3);
  lua_settop(L, 0);
  if (!table || !target.GetHandleObjectPointer()) return 0;
  MetaClassDescription* type = target.GetHandleObjectInfo()->mpObjectDescription;
  if (type == GetTypeDescription<Animation>()) {
    table->SetPhonemeAnimation(Symbol(phoneme), Handle<Animation>(target));
  } else if (type == GetTypeDescription<Chore>()) {
    table->SetPhonemeChore(Symbol(phoneme), Handle<Chore>(target));
  }
  return 0;
}

}  // namespace

SCRIPT_FUNCTION(gPhonemesAndLanguage, "LangAdvanceCurrentLine", luaLangAdvanceCurrentLine);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LangGetCurLanguage", luaLangGetCurLanguage);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LangSetCurLanguage", luaLangSetCurLanguage);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LangGetPrefixFromID", luaLangGetPrefixFromID);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LangGetTextFromID", luaLangGetTextFromID);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetCurLanguage", luaLanguageGetCurLanguage);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetDatabase", luaLanguageGetDatabase);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageSetDatabase", luaLanguageSetDatabase);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetResource", luaLanguageGetResource);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetRecordLipSyncIgnoreText", luaLanguageGetRecordLipSyncIgnoreText);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetTextFromID", luaLanguageGetTextFromID);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetTextFromFile", luaLanguageGetTextFromFile);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetPrefixFromFile", luaLanguageGetPrefixFromFile);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageGetIDFromFile", luaLanguageGetIDFromFile);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageSetAnimationFile", luaLanguageSetAnimationFile);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "LanguageDatabaseAdd", luaLanguageDatabaseAdd);
SCRIPT_FUNCTION(gPhonemesAndLanguage, "PhonemeTableAddAnimation", luaPhonemeTableAddAnimation);
