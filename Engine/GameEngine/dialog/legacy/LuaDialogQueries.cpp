// The legacy dialog functions that only read: whether dialogs, lines and
// solo items run, the choices on offer, the controllers of the current line,
// facts about the current item, and the contents of a dialog resource.
#include <cmath>
#include <cstdint>

#include "chore/Chore.h"
#include "containers/List.h"
#include "containers/Set.h"
#include "dialog/dlg/Note.h"
#include "dialog/dlg/NoteCollection.h"
#include "animation/playback/LuaControllers.h"
#include "animation/playback/PlaybackController.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogResource.h"
#include "dialog/legacy/DialogUI.h"
#include "dialog/legacy/TimedText.h"
#include "dialog/legacy/LuaDialogGroup.h"
#include "meta/MetaResource.h"
#include "script/Lua.h"
#include "script/ScriptArguments.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"

namespace LuaDialog {
namespace {

// Pushes a handle's script object when the handle loads, else nil.
void PushLoadedHandle(lua_State* L, const HandleBase& handle) {
  // Exactly one value is left on the stack either way: a handle that is not loaded is never
  // offered to PushHandle, and a return of 0 is taken as nothing pushed and replaced by nil.
  // Callers rely on this when they answer lua_gettop.
  if (!handle.IsLoaded() || ScriptManager::PushHandle(L, handle) == 0) lua_pushnil(L);
}

// The symbol is taken by value so that its address can be handed to the generic push together with
// its type description. The script object that call may hand back is not needed here.
void PushSymbol(lua_State* L, Symbol symbol) {
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, &symbol, GetTypeDescription<Symbol>());
}

// Pushes the texts as a table with keys 1, 2, 3 ...
template <class Texts>
void PushTextList(lua_State* L, const Texts& texts) {
  // The zeros are size hints only, and the table grows as needed. An empty list therefore gives an
  // empty table, not nil.
  lua_createtable(L, 0, 0);
  // The table's absolute index is kept because each pushed text moves the top, which would shift a
  // relative index.
  const int table = lua_gettop(L);
  int32_t key = 0;
  for (const String& text : texts) {
    ScriptArguments::PushText(L, text);
    // lua_rawseti pops the text, so the table is back on top for the next round. The key is raised
    // before use, so the first text gets key 1.
    lua_rawseti(L, table, ++key);
  }
}

// A unique id given as a number: its low 32 bits.
uint32_t UIDArg(lua_State* L, int index) {
  // The type is tested first because lua_tonumber would also convert a string such as "12". Here
  // that reads as 0.
  const double value = lua_type(L, index) == LUA_TNUMBER ? static_cast<double>(lua_tonumber(L, index)) : 0.0;
  // Written as a negated comparison so that NaN, for which every comparison is false, is rejected
  // along with infinities and huge values. The limit lies just below 2^63, beyond which the cast
  // to int64_t would be undefined.
  if (!(std::fabs(value) < 9.2e18)) return 0;
  // Going through int64_t keeps negative numbers defined: -1 becomes 4294967295. A fraction is cut
  // off, so 7.9 gives 7, and 4294967298 wraps to 2.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// The exchange of the resource whose unique id the second argument gives,
// after the stack is emptied; null when the resource does not load or the
// element is not an exchange.
Ptr<DialogExchange> ExchangeArgs(lua_State* L) {
  // Both arguments are read before the stack is cleared, and callers can then push their result
  // onto an empty stack.
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const uint32_t uid = UIDArg(L, 2);
  lua_settop(L, 0);
  DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  if (!res) return Ptr<DialogExchange>();
  // The id may belong to another kind of element, so the cast yields null for it, as it does when
  // no element is found. Callers cannot tell these cases from a resource that does not load.
  return Ptr<DialogExchange>(dynamic_cast<DialogExchange*>(res->FindElementByUID(uid).get()));
}

// One line of the missing-chore report for each exchange of the item whose
// chore does not load. An exchange id without an exchange is passed over.
void CollectMissingChores(const DialogItem& item, const String& where, List<String>& lines) {
  for (int32_t i = 0; i < item.mExchanges.GetSize(); ++i) {
    const Ptr<DialogExchange> exchange = item.GetExchange(i);
    if (!exchange || exchange->mhChore.IsLoaded()) continue;
    // The number is the position in the item's list counted from 1, and absent exchanges still
    // take up a number: if index 1 is absent and index 2 lacks its chore, the line says 3. The
    // caller's text ends in a label, so the item name follows it directly.
    lines.push_back(where + item.mName + String("\t EXCHANGE NUMBER: ") + String::Format("%d", i + 1));
  }
}

// The item instance that plays for the instance of the id: its solo item
// instance, else its active item instance; null when there is none.
DialogItemInstance* CurrentItemInstance(int32_t id) {
  DialogInstance* instance = DialogManager::GetInstance(id);
  if (!instance) return nullptr;
  // The solo item wins even when an active item instance exists as well, so the order of these two
  // lookups decides which item the exit queries describe.
  if (DialogItemInstance* solo = instance->GetSoloItemInstance()) return solo;
  return instance->GetActiveItemInstance();
}

// The exchange at the item instance's current exchange index, or null.
Ptr<DialogExchange> CurrentExchange(DialogItemInstance& itemInstance) {
  const Ptr<DialogItem> item = itemInstance.GetElement();
  const int32_t index = itemInstance.GetCurrentExchangeIndex();
  // A negative index means that no exchange is current, so it must not reach GetExchange. The item
  // is tested first because the instance may have none.
  return item && index >= 0 ? item->GetExchange(index) : Ptr<DialogExchange>();
}

// Pushes the controller as a script value, or nil.
void PushController(lua_State* L, PlaybackController* controller) {
  if (controller)
    LuaControllers::PushController(L, controller);
  else
    lua_pushnil(L);
}

// The instance (argument 1) when choice n (argument 2) lies between 1 and
// its number of choices, with index set to n - 1, after the stack is
// emptied; null otherwise.
DialogInstance* ChoiceArgs(lua_State* L, int32_t& index) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  const int32_t n = ScriptArguments::IntArg(L, 2);
  // The ids are already copied out, so clearing here leaves the stack empty on both the success
  // and the failure path.
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  // The instance is tested before it is asked for its count. With 3 choices, n = 3 passes and
  // gives index 2, while 0 and 4 give null. A missing choice number reads as 0 and so fails too.
  if (!instance || n < 1 || n > instance->GetNumChoices()) return nullptr;
  index = n - 1;
  return instance;
}

}  // namespace

// --- Running state ---------------------------------------------------------------------------------

int luaDialogIsRunning(lua_State* L) {
  // The argument count must be taken before the stack is cleared. An explicit nil counts as an
  // argument: it reads as id 0 and does not ask about all dialogs.
  const bool any = lua_gettop(L) == 0;
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  // With an id, existence of the instance is enough for true; whether a line is playing is the
  // business of luaDialogLineIsRunning.
  lua_pushboolean(L, (any ? DialogManager::IsAnyRunning() : DialogManager::GetInstance(id) != nullptr) ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogGetCurrentID(lua_State* L) {
  lua_settop(L, 0);
  const int32_t id = DialogManager::mCurrentID;
  // The manager's marker for no current dialog is turned into nil, so a script can test the result
  // directly.
  if (id == -1)
    lua_pushnil(L);
  else
    lua_pushinteger(L, id);
  return lua_gettop(L);
}

int luaDialogLineIsRunning(lua_State* L) {
  lua_settop(L, 0);
  bool running = false;
  // With a current instance, its active item or any solo item counts, and the solo count is the
  // manager's total, not this instance's own. Without one, any running dialog is enough.
  if (DialogInstance* current = DialogManager::GetCurrentInstance())
    running = current->GetActiveItemInstance() != nullptr || DialogManager::CountSoloItemInstances() > 0;
  else
    running = DialogManager::IsAnyRunning();
  lua_pushboolean(L, running ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogIsSoloItemRunning(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  // A solo item still waiting to start counts as running, so a script asking right after its
  // request does not see false. The whole condition is evaluated before the ?:, and an unknown id
  // gives false.
  lua_pushboolean(L, instance && (instance->GetSoloItemInstance() || DialogManager::IsPendingSoloItem(id)) ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogGetInstanceActiveDlgName(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  ScriptArguments::PushText(L, instance ? instance->GetActiveDialogName() : String());
  return lua_gettop(L);
}

// --- Current item -------------------------------------------------------------------------------------

int luaDialogIsSoloItemCutscene(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  bool cutscene = false;
  // A pending request is asked first because its item can be read from the request before a solo
  // item instance exists. If that item is null the answer is false, with no second look at the
  // instance.
  if (DialogManager::IsPendingSoloItem(id)) {
    const Ptr<DialogItem> item = DialogManager::GetPendingSoloItem(id);
    cutscene = item && item->mbCutscene;
  } else if (DialogInstance* instance = DialogManager::GetInstance(id)) {
    DialogItemInstance* solo = instance->GetSoloItemInstance();
    // Both the solo instance and its element may be missing, and either case leaves the answer
    // false.
    const Ptr<DialogItem> item = solo ? solo->GetElement() : Ptr<DialogItem>();
    cutscene = item && item->mbCutscene;
  }
  lua_pushboolean(L, cutscene ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogItemExitsDialog(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogItemInstance* itemInstance = CurrentItemInstance(id);
  const Ptr<DialogItem> item = itemInstance ? itemInstance->GetElement() : Ptr<DialogItem>();
  // Three answers are possible: true when the trigger is 2, false for another trigger, and nil
  // when no item is playing. Scripts that test only for truth merge the last two.
  if (item)
    lua_pushboolean(L, item->mExitTrigger == 2 ? 1 : 0);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDialogExchangeExitsDialog(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogItemInstance* itemInstance = CurrentItemInstance(id);
  const Ptr<DialogItem> item = itemInstance ? itemInstance->GetElement() : Ptr<DialogItem>();
  // A non-null item implies a non-null item instance, so the order of the test makes the
  // dereference valid. The exchange only decides between nil and a boolean; the value itself comes
  // from the item's trigger.
  if (item && CurrentExchange(*itemInstance))
    lua_pushboolean(L, item->mExitTrigger == 2 ? 1 : 0);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDialogGetSoloItemChore(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  // There is no fallback to the active item as in CurrentItemInstance, so a dialog playing an
  // ordinary item gives nil.
  DialogItemInstance* solo = instance ? instance->GetSoloItemInstance() : nullptr;
  const Ptr<DialogExchange> exchange = solo ? CurrentExchange(*solo) : Ptr<DialogExchange>();
  // Both branches are made HandleBase so that the ?: has one type. The empty handle is not loaded
  // and therefore ends up as nil.
  PushLoadedHandle(L, exchange ? HandleBase(exchange->mhChore) : HandleBase());
  return lua_gettop(L);
}

// --- Controllers --------------------------------------------------------------------------------------

int luaDialogGetCurPlaybackController(lua_State* L) {
  // An id is read only when exactly one argument was passed. Any other count, or an explicit -1,
  // selects the current dialog.
  int32_t id = lua_gettop(L) == 1 ? ScriptArguments::IntArg(L, 1) : -1;
  lua_settop(L, 0);
  if (id == -1) id = DialogManager::mCurrentID;
  PlaybackController* controller = nullptr;
  if (DialogInstance* instance = DialogManager::GetInstance(id)) {
    DialogItemInstance* item = instance->GetActiveItemInstance();
    controller = item ? item->mpController.get() : nullptr;
    // The item's own controller is preferred. Only when there is none is the timed text of the
    // same id searched, and its chore controller may be null as well, which gives nil.
    if (!controller) {
      TimedText* text = DialogUI::FindTimedText(id);
      controller = text ? text->mpChoreController.get() : nullptr;
    }
  }
  PushController(L, controller);
  return lua_gettop(L);
}

int luaDialogGetPlaybackController(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  // An unknown or finished id quietly falls back to the current instance, so the controller
  // returned may belong to another dialog than the one asked for.
  if (!instance) instance = DialogManager::GetCurrentInstance();
  DialogItemInstance* item = instance ? instance->GetActiveItemInstance() : nullptr;
  PushController(L, item ? item->mpController.get() : nullptr);
  return lua_gettop(L);
}

// --- Choices ------------------------------------------------------------------------------------------

int luaDialogGetNumChoices(lua_State* L) {
  const int32_t id = ScriptArguments::IntArg(L, 1);
  lua_settop(L, 0);
  DialogInstance* instance = DialogManager::GetInstance(id);
  // -1 means that no such instance exists, while 0 means an instance that offers no choices at the
  // moment.
  lua_pushinteger(L, instance ? instance->GetNumChoices() : -1);
  return lua_gettop(L);
}

int luaDialogGetChoiceName(lua_State* L) {
  int32_t index = 0;
  DialogInstance* instance = ChoiceArgs(L, index);
  // The name is passed on unstripped. The empty string stands for a failed lookup, so a choice
  // with an empty name looks the same.
  ScriptArguments::PushText(L, instance ? instance->GetChoiceName(index) : String());
  return lua_gettop(L);
}

int luaDialogGetChoiceDispText(lua_State* L) {
  int32_t index = 0;
  DialogInstance* instance = ChoiceArgs(L, index);
  // Stripping happens after the lookup, so a text made up only of a bracketed comment can arrive
  // without its words although the choice exists.
  ScriptArguments::PushText(L, instance ? TextForScripts(instance->GetChoiceDispText(index)) : String());
  return lua_gettop(L);
}

int luaDialogGetChoiceFirstLine(lua_State* L) {
  int32_t index = 0;
  DialogInstance* instance = ChoiceArgs(L, index);
  ScriptArguments::PushText(L, instance ? TextForScripts(instance->GetChoiceFirstLine(index)) : String());
  return lua_gettop(L);
}

int luaDialogGetChoiceUserdata(lua_State* L) {
  int32_t index = 0;
  DialogInstance* instance = ChoiceArgs(L, index);
  // The pointer is dereferenced without a test of its own; the code depends on ChoiceArgs having
  // confirmed that the index is in range.
  if (instance)
    PushSymbol(L, *instance->GetChoiceUserdata(index));
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDialogGetChoiceTexture(lua_State* L) {
  int32_t index = 0;
  DialogInstance* instance = ChoiceArgs(L, index);
  PushLoadedHandle(L, instance ? HandleBase(instance->GetChoiceTexture(index)) : HandleBase());
  return lua_gettop(L);
}

// --- Resource contents ------------------------------------------------------------------------------

int luaDialogExists(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String name = ScriptArguments::TextArg(L, 2);
  const bool visibleOnly = ScriptArguments::BoolArg(L, 3);
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  // Dialogs are searched first, then solo items. The visibility argument narrows only the solo
  // item search, so a dialog of that name gives true whatever the flag says.
  lua_pushboolean(L, res && (res->FindDialogByName(name) || res->FindSoloItemByName(name, visibleOnly)) ? 1 : 0);
  return lua_gettop(L);
}

int luaDialogGetSoloItemUserdata(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String name = ScriptArguments::TextArg(L, 2);
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  // Only visible solo items are searched here, whereas the exchange count and the notes below pass
  // false. The same name can thus have a count and notes but nil user data.
  if (const Ptr<DialogItem> item = res ? res->FindSoloItemByName(name, true) : Ptr<DialogItem>())
    PushSymbol(L, item->mUserData);
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDialogGetSoloItemNumExchanges(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String name = ScriptArguments::TextArg(L, 2);
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  if (const Ptr<DialogItem> item = res ? res->FindSoloItemByName(name, false) : Ptr<DialogItem>())
    lua_pushinteger(L, item->mExchanges.GetSize());
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDialogGetText(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String name = ScriptArguments::TextArg(L, 2);
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  const Ptr<DialogText> text = res ? res->FindTextByName(name) : Ptr<DialogText>();
  // A missing resource or text gives the empty string, which a script cannot tell from a text that
  // is empty.
  ScriptArguments::PushText(L, text ? TextForScripts(text->mLangResProxy.GetText(true)) : String());
  return lua_gettop(L);
}

int luaDialogExchangeGetNumLines(lua_State* L) {
  if (const Ptr<DialogExchange> exchange = ExchangeArgs(L))
    lua_pushinteger(L, exchange->GetNumLines());
  else
    lua_pushnil(L);
  return lua_gettop(L);
}

int luaDialogExchangeGetChore(lua_State* L) {
  const Ptr<DialogExchange> exchange = ExchangeArgs(L);
  PushLoadedHandle(L, exchange ? HandleBase(exchange->mhChore) : HandleBase());
  return lua_gettop(L);
}

int luaDialogGetAllNames(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  // The kind is read only when exactly two arguments were passed; otherwise it stays empty, which
  // selects all three groups.
  const String kind = lua_gettop(L) == 2 ? ScriptArguments::TextArg(L, 2) : String();
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  // nil marks a resource that does not load. An unknown kind matches no group below and gives an
  // empty table instead.
  if (!res) {
    lua_pushnil(L);
    return lua_gettop(L);
  }
  DCArray<String> names;
  // The groups are appended in the fixed order dialogs, solo items, texts, without a marker
  // between them. With 2 dialogs, 1 solo item and 3 texts, the solo item gets key 3 and the texts
  // keys 4 to 6. Null entries are skipped and leave no gap in the keys.
  if (kind.empty() || kind.EqualsIgnoreCase(String("interactive"))) {
    for (int32_t i = 0; i < res->mDialogs.GetSize(); ++i)
      if (const Ptr<DialogDialog> dialog = res->GetDialogAt(i)) names.Add(dialog->mName);
  }
  if (kind.empty() || kind.EqualsIgnoreCase(String("solo"))) {
    for (int32_t i = 0; i < res->mSoloItems.GetSize(); ++i)
      if (const Ptr<DialogItem> item = res->GetSoloItemAt(i)) names.Add(item->mName);
  }
  if (kind.empty() || kind.EqualsIgnoreCase(String("text"))) {
    for (int32_t i = 0; i < res->mTexts.GetSize(); ++i)
      if (const Ptr<DialogText> text = res->GetTextAt(i)) names.Add(text->mName);
  }
  PushTextList(L, names);
  return lua_gettop(L);
}

int luaDialogGetMissingChores(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  // Nothing is returned for a resource that does not load. A loaded one without missing chores
  // gives an empty table.
  if (!res) return 0;
  const String file = String("FILE: ") + res->mName;
  List<String> lines;
  for (int32_t d = 0; d < res->mDialogs.GetSize(); ++d) {
    const Ptr<DialogDialog> dialog = res->GetDialogAt(d);
    if (!dialog) continue;
    for (int32_t b = 0; b < dialog->mBranches.GetSize(); ++b) {
      const Ptr<DialogBranch> branch = dialog->GetBranch(b);
      if (!branch) continue;
      // This prefix is shared by the branch's items. A finished line reads, with tabs before the
      // labels, "FILE: a.dlg DIALOG: d BRANCH: b ITEM: x EXCHANGE NUMBER: 2".
      const String where = file + String("\t DIALOG: ") + dialog->mName + String("\t BRANCH: ") + branch->mName;
      // Pairs each item list with its label so that one loop handles all three. The pointers refer
      // to members of the branch, which the Ptr above holds for as long as the table is used.
      const struct {
        const DArray<int32_t>* mpList;
        const char* mpLabel;
      } lists[] = {{&branch->mEnterItems, "\t ENTER ITEM: "}, {&branch->mItems, "\t ITEM: "},
                   {&branch->mExitItems, "\t EXIT ITEM: "}};
      for (const auto& list : lists) {
        for (int32_t i = 0; i < list.mpList->GetSize(); ++i)
          if (const Ptr<DialogItem> item = branch->GetItemFromList(*list.mpList, i))
            CollectMissingChores(*item, where + String(list.mpLabel), lines);
      }
    }
  }
  // Solo items are kept on the resource and not in a branch, so their lines come last and name
  // neither a dialog nor a branch.
  for (int32_t i = 0; i < res->mSoloItems.GetSize(); ++i)
    if (const Ptr<DialogItem> item = res->GetSoloItemAt(i))
      CollectMissingChores(*item, file + String("\t SOLO ITEM: "), lines);
  PushTextList(L, lines);
  return lua_gettop(L);
}

int luaDialogGetSoloItemNotes(lua_State* L) {
  const Handle<DialogResource> resource = ResourceArg(L, 1);
  const String name = ScriptArguments::TextArg(L, 2);
  lua_settop(L, 0);
  const DialogResource* res = resource.IsLoaded() ? resource.Get() : nullptr;
  const Ptr<DialogItem> item = res ? res->FindSoloItemByName(name, false) : Ptr<DialogItem>();
  // No item means no return value, while an item without notes gives an empty table.
  if (!item) return 0;
  GetObjectsOfTypeInfo found(GetTypeDescription<NoteCollection>());
  // The flag must be added before the search runs, because the search receives its settings and
  // its results in the same object.
  found.mFlags |= DialogElementMeta::kEmbeddedObjects;
  DialogElementMeta::GetObjectsOfType(item.get(), &found);
  lua_createtable(L, 0, 0);
  const int table = lua_gettop(L);
  int32_t key = 0;
  for (int32_t c = 0; c < found.mCount; ++c) {
    // The cast rests on the search having been set up with the type description of NoteCollection;
    // changing that type means changing this line too.
    auto* collection = static_cast<NoteCollection*>(found.mpObjects[c]);
    // A fresh set for each collection keeps its ids apart from those of the previous one, since
    // each id is looked up in the collection it came from.
    Set<int32_t> ids;
    collection->GetNoteIDs(ids, true);
    for (const int32_t id : ids) {
      const Note* note = collection->GetNote(id);
      if (!note) continue;
      for (const Ptr<Note::Entry>& entry : note->mEntries) {
        if (!entry) continue;
        lua_createtable(L, 0, 2);
        ScriptArguments::PushText(L, entry->mCategory);
        // The value is on top and the entry's table just below it, hence -2. lua_setfield pops the
        // value, so the second field finds the table at the same place.
        lua_setfield(L, -2, "category");
        ScriptArguments::PushText(L, entry->mText);
        lua_setfield(L, -2, "text");
        // Pops the entry's table and stores it in the outer one. The key runs on across notes and
        // collections, so two notes with 2 and 1 entries give one flat list with keys 1 to 3.
        lua_rawseti(L, table, ++key);
      }
    }
  }
  return lua_gettop(L);
}

}  // namespace LuaDialog
