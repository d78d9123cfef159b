// The 22 mail script functions. This platform carries no mail: each reads
// its arguments, empties the stack and answers a fixed empty value, without
// calling the mail objects (KVXMail.h). MailInit alone leaves the stack as it
// is. Scripts see an empty address book, empty mailboxes and e-mails that
// cannot be created or sent.
//
// Threads: main thread.
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Mail = true;

namespace {

using namespace ScriptArguments;
using ScriptFunctionGroups::gMail;

// Whether a name is in a table, ignoring letter case.
bool IsKnownName(const String& name, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (name.EqualsIgnoreCase(String(names[i]))) return true;
  }
  return false;
}

bool IsMailboxName(const String& name) {
  static const char* const kMailboxes[] = {"inbox", "outbox"};
  return IsKnownName(name, kMailboxes, 2);
}

bool IsAddressTypeName(const String& name) {
  static const char* const kAddressTypes[] = {"public_email", "console_email", "console_app"};
  return IsKnownName(name, kAddressTypes, 3);
}

int Answer(lua_State* L, bool value) {
  lua_settop(L, 0);
  lua_pushboolean(L, value);
  return 1;
}

int AnswerNumber(lua_State* L, int value) {
  lua_settop(L, 0);
  lua_pushnumber(L, static_cast<lua_Number>(value));
  return 1;
}

int AnswerText(lua_State* L) {
  lua_settop(L, 0);
  lua_pushstring(L, "");
  return 1;
}

int AnswerNil(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnil(L);
  return 1;
}

int AnswerTable(lua_State* L) {
  lua_settop(L, 0);
  lua_newtable(L);
  return 1;
}

// Its arguments, unchanged.
int luaMailInit(lua_State* L) { return lua_gettop(L); }
int luaMailBeginSession(lua_State* L) { return Answer(L, false); }
int luaMailEndSession(lua_State* L) { return Answer(L, false); }
int luaMailGetAllContactIDs(lua_State* L) { return AnswerTable(L); }

int luaMailGetContactName(lua_State* L) {
  (void)IntArg(L, 1);
  return AnswerText(L);
}

int luaMailGetContactProps(lua_State* L) {
  (void)IntArg(L, 1);
  return AnswerNil(L);
}

int luaMailGetContactAddressType(lua_State* L) {
  (void)IntArg(L, 1);
  return AnswerNil(L);
}

// 0 for a known address type; nil otherwise.
int luaMailCreateEmail(lua_State* L) {
  const bool known = IsAddressTypeName(TextArg(L, 1));
  return known ? AnswerNumber(L, 0) : AnswerNil(L);
}

int luaMailSetEmailSubject(lua_State* L) {
  (void)IntArg(L, 1);
  (void)TextArg(L, 2);
  return Answer(L, false);
}

int luaMailSetEmailText(lua_State* L) {
  (void)IntArg(L, 1);
  (void)TextArg(L, 2);
  return Answer(L, false);
}

int luaMailAddEmailRecipient(lua_State* L) {
  (void)IntArg(L, 1);
  (void)IntArg(L, 2);
  return Answer(L, false);
}

// The attachment is a file name, or else a resource handle; neither is used.
int luaMailAddEmailFileAttachment(lua_State* L) {
  (void)IntArg(L, 1);
  if (lua_type(L, 2) == LUA_TSTRING) {
    (void)TextArg(L, 2);
  } else {
    HandleBase attachment;
    GetHandleFromScriptArg(attachment, L, 2);
  }
  return Answer(L, false);
}

int luaMailCanBeSent(lua_State* L) {
  (void)IntArg(L, 1);
  return Answer(L, false);
}

int luaMailSendAllEmails(lua_State* L) { return AnswerNumber(L, 0); }

// No value at all, not nil.
int luaMailCheckMailboxEmail(lua_State* L) {
  (void)TextArg(L, 1);
  lua_settop(L, 0);
  return 0;
}

// Mailbox name; with two or three arguments an address type second; with
// exactly three a bool third. Answers whether the mailbox name is known.
bool ReadMailboxQuery(lua_State* L) {
  const int count = lua_gettop(L);
  const bool known = IsMailboxName(TextArg(L, 1));
  if (count == 2 || count == 3) (void)IsAddressTypeName(TextArg(L, 2));
  if (count == 3) (void)BoolArg(L, 3);
  return known;
}

int luaMailGetNumMailboxEmails(lua_State* L) {
  (void)ReadMailboxQuery(L);
  return AnswerNumber(L, 0);
}

int luaMailGetMailboxEmailIDs(lua_State* L) { return ReadMailboxQuery(L) ? AnswerTable(L) : AnswerNil(L); }

int luaMailGetMailboxEmailSubject(lua_State* L) {
  (void)TextArg(L, 1);
  (void)IntArg(L, 2);
  return AnswerText(L);
}

int luaMailGetMailboxEmailText(lua_State* L) {
  (void)TextArg(L, 1);
  (void)IntArg(L, 2);
  return AnswerText(L);
}

int luaMailGetMailboxEmailNumAttachments(lua_State* L) {
  (void)TextArg(L, 1);
  (void)IntArg(L, 2);
  return AnswerNumber(L, 0);
}

int luaMailSaveMailboxEmailAttachmentAs(lua_State* L) {
  (void)TextArg(L, 1);
  (void)IntArg(L, 2);
  (void)IntArg(L, 3);
  (void)TextArg(L, 4);
  return Answer(L, false);
}

int luaMailDeleteMailboxEmail(lua_State* L) {
  (void)TextArg(L, 1);
  (void)IntArg(L, 2);
  return Answer(L, false);
}

}  // namespace

SCRIPT_FUNCTION(gMail, "MailInit", luaMailInit);
SCRIPT_FUNCTION(gMail, "MailBeginSession", luaMailBeginSession);
SCRIPT_FUNCTION(gMail, "MailEndSession", luaMailEndSession);
SCRIPT_FUNCTION(gMail, "MailGetAllContactIDs", luaMailGetAllContactIDs);
SCRIPT_FUNCTION(gMail, "MailGetContactName", luaMailGetContactName);
SCRIPT_FUNCTION(gMail, "MailGetContactProps", luaMailGetContactProps);
SCRIPT_FUNCTION(gMail, "MailGetContactAddressType", luaMailGetContactAddressType);
SCRIPT_FUNCTION(gMail, "MailCreateEmail", luaMailCreateEmail);
SCRIPT_FUNCTION(gMail, "MailSetEmailSubject", luaMailSetEmailSubject);
SCRIPT_FUNCTION(gMail, "MailSetEmailText", luaMailSetEmailText);
SCRIPT_FUNCTION(gMail, "MailAddEmailRecipient", luaMailAddEmailRecipient);
SCRIPT_FUNCTION(gMail, "MailAddEmailFileAttachment", luaMailAddEmailFileAttachment);
SCRIPT_FUNCTION(gMail, "MailCanBeSent", luaMailCanBeSent);
SCRIPT_FUNCTION(gMail, "MailSendAllEmails", luaMailSendAllEmails);
SCRIPT_FUNCTION(gMail, "MailCheckMailboxEmail", luaMailCheckMailboxEmail);
SCRIPT_FUNCTION(gMail, "MailGetNumMailboxEmails", luaMailGetNumMailboxEmails);
SCRIPT_FUNCTION(gMail, "MailGetMailboxEmailIDs", luaMailGetMailboxEmailIDs);
SCRIPT_FUNCTION(gMail, "MailGetMailboxEmailSubject", luaMailGetMailboxEmailSubject);
SCRIPT_FUNCTION(gMail, "MailGetMailboxEmailText", luaMailGetMailboxEmailText);
SCRIPT_FUNCTION(gMail, "MailGetMailboxEmailNumAttachments", luaMailGetMailboxEmailNumAttachments);
SCRIPT_FUNCTION(gMail, "MailSaveMailboxEmailAttachmentAs", luaMailSaveMailboxEmailAttachmentAs);
SCRIPT_FUNCTION(gMail, "MailDeleteMailboxEmail", luaMailDeleteMailboxEmail);
