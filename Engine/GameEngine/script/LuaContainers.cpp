// The container script functions (group "Containers"): count, read, name,
// clear, insert, remove and set elements of any engine container through
// ContainerInterface, and SetContainerElementFromScriptArg, the conversion
// of a Lua value into an element. Indexes count from 0; an index outside
// 0 to count - 1 is refused with a script error, never written.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "containers/ContainerInterface.h"
#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaOperation.h"
#include "script/Lua.h"
#include "script/LuaContainers.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptManager.h"
#include "script/ScriptPropertyValues.h"
#include "script/ScriptValueConversion.h"

// Named by ScriptFunctionGroups.cpp so this file is always linked.
extern const bool kScriptAreaLinked_Containers = true;

namespace {

using ScriptFunctionGroups::gContainers;

template <class T>
bool Is(const MetaClassDescription* type) {
  return type && type == GetTypeDescription<T>();
}

// The element index of an index argument (truncated toward zero), or of a
// key argument in a keyed container; -1 when there is none.
int32_t ElementIndex(lua_State* L, ContainerInterface* c, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    if (!c->IsKeyed() || !Is<String>(c->GetKeyDescription())) return -1;
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    const String wanted(text, text + length);
    const int32_t count = c->GetNumElements();
    for (int32_t i = 0; i < count; ++i) {
      const String* key = static_cast<const String*>(c->GetKey(i));
      if (key && *key == wanted) return i;
    }
    return -1;
  }
  const double number = lua_tonumber(L, index);
  const int32_t count = c->GetNumElements();
  if (!(number > -1.0) || number >= count) return -1;  // NaN and out of range alike
  return static_cast<int32_t>(std::trunc(number));
}

// Argument 1 as a container, or null.
ContainerInterface* ContainerArg(lua_State* L, int index) {
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, index);
  return ScriptContainers::ContainerOf(record.get());
}

// What a table over one of the container's elements holds: the lock that
// the container's table holds on the set owning the container, or the
// container resource itself; empty when there is neither.
HandleBase ElementOwner(const ScriptObject* record) {
  HandleBase owner;
  if (!record || !record->mpObject) return owner;
  if (record->mpDescription == GetTypeDescription<HandleObjectInfo>())
    owner.SetHandleObjectInfo(static_cast<HandleObjectInfo*>(record->mpObject));
  else
    owner = record->mhOwnerLock;
  return owner;
}

// Pushes an element or a key of a container. A table over one of plain
// described type wraps it where it lies, in the container's storage: such a
// table holds the owner's lock, so that a flush cannot free the storage
// under it, and belongs to Lua's collector, so that the lock goes with the
// table. (An edit that moves or removes the element is not seen.)
void PushContainerValue(lua_State* L, const HandleBase& owner, void* value, MetaClassDescription* type) {
  Ptr<ScriptObject> pushed;
  PushValueToScript(pushed, L, value, value ? type : nullptr);
  HandleObjectInfo* lock = owner.GetHandleObjectInfo();
  if (!lock || !pushed || pushed->mpObject != value || pushed->mpDescription != type) return;
  if (pushed->mhOwnerLock.GetHandleObjectInfo() != lock) {
    if (HandleObjectInfo* previous = pushed->mhOwnerLock.GetHandleObjectInfo()) previous->ModifyLockCount(-1);
    pushed->mhOwnerLock.SetHandleObjectInfo(lock);
    lock->ModifyLockCount(1);
  }
  pushed->TransferToCollector(L, true);
}

int luaContainerGetNumElements(lua_State* L) {
  ContainerInterface* c = ContainerArg(L, 1);
  lua_settop(L, 0);
  lua_pushnumber(L, c ? static_cast<float>(c->GetNumElements()) : 0.0f);
  return 1;
}

int luaContainerGetElement(lua_State* L) {
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, 1);
  ContainerInterface* c = ScriptContainers::ContainerOf(record.get());
  const int32_t i = c ? ElementIndex(L, c, 2) : -1;
  if (c && i < 0 && lua_type(L, 2) != LUA_TSTRING) ScriptManager::ReportScriptError();
  lua_settop(L, 0);
  void* element = i >= 0 ? c->GetElement(i) : nullptr;
  PushContainerValue(L, ElementOwner(record.get()), element, element ? c->GetElementDescription() : nullptr);
  return 1;
}

int luaContainerGetElementName(lua_State* L) {
  ContainerInterface* c = ContainerArg(L, 1);
  const int32_t i = c && lua_type(L, 2) != LUA_TSTRING ? ElementIndex(L, c, 2) : -1;
  if (c && i < 0) ScriptManager::ReportScriptError();
  lua_settop(L, 0);
  PushStringToScript(L, i >= 0 ? c->GetElementName(i) : String());
  return 1;
}

int luaContainerClear(lua_State* L) {
  ContainerInterface* c = ContainerArg(L, 1);
  lua_settop(L, 0);
  while (c && c->GetNumElements() > 0) c->RemoveElement(0);
  return 0;
}

int luaContainerInsertElement(lua_State* L) {
  const bool withKey = lua_gettop(L) == 3;
  ScriptContainers::SetContainerElementFromScriptArg(L, 1, 0, 2, withKey ? 3 : 0);
  lua_settop(L, 0);
  return 0;
}

// An optional third argument names the property set that owns the
// container; it is marked as modified for save games. The owner is taken
// first: its load may sweep the cache, and with it the container.
int luaContainerRemoveElement(lua_State* L) {
  if (lua_gettop(L) == 3) {
    const Handle<PropertySet> owner = GetHandleFromScriptArg<PropertySet>(L, 3);
    MarkModifiedForSaveGames(owner.GetHandleObjectPointer());
  }
  ContainerInterface* c = ContainerArg(L, 1);
  const int32_t i = c ? ElementIndex(L, c, 2) : -1;
  lua_settop(L, 0);
  if (i >= 0)
    c->RemoveElement(i);
  else if (c)
    ScriptManager::ReportScriptError();
  return 0;
}

// An optional fourth argument names the property set that owns the
// container, marked (and taken first) as ContainerRemoveElement does.
int luaContainerSetElement(lua_State* L) {
  if (lua_gettop(L) == 4) {
    const Handle<PropertySet> owner = GetHandleFromScriptArg<PropertySet>(L, 4);
    MarkModifiedForSaveGames(owner.GetHandleObjectPointer());
  }
  ContainerInterface* c = ContainerArg(L, 1);
  if (c && lua_type(L, 2) == LUA_TSTRING && c->IsKeyed())
    ScriptContainers::SetContainerElementFromScriptArg(L, 1, 0, 3, 2);
  else
    ScriptContainers::SetContainerElementFromScriptArg(L, 1, 2, 3, 0);
  lua_settop(L, 0);
  return 0;
}

// --- The container metatable ------------------------------------------------------------

// The record of a metamethod's first argument when it is a container table,
// or null. A record whose container was destroyed keeps its type and wraps
// nothing (ScriptObject::ForgetObject).
ScriptObject* MetaRecord(lua_State* L) {
  ScriptObject* record = ScriptObject::FromScriptValue(L, 1);
  return record && record->mpDescription == GetTypeDescription<ContainerInterface>() ? record : nullptr;
}

// The container of a metamethod's first argument (a container table), or null.
ContainerInterface* MetaContainer(lua_State* L) {
  ScriptObject* record = MetaRecord(L);
  return record ? static_cast<ContainerInterface*>(record->mpObject) : nullptr;
}

// Pushes an element of the container of the table at index 1.
void PushElement(lua_State* L, ContainerInterface* c, void* element) {
  PushContainerValue(L, ElementOwner(MetaRecord(L)), element, element ? c->GetElementDescription() : nullptr);
}

int ContainerSize(lua_State* L) {
  ContainerInterface* c = MetaContainer(L);
  if (c)
    lua_pushnumber(L, static_cast<float>(c->GetNumElements()));
  else
    lua_pushnil(L);
  return 1;
}

int ContainerInsert(lua_State* L) {
  ContainerInterface* c = MetaContainer(L);
  if (!c) {
    lua_pushnil(L);
    return 1;
  }
  const int32_t before = c->GetNumElements();
  if (c->IsKeyed())
    ScriptContainers::SetContainerElementFromScriptArg(L, 1, 0, 3, 2);
  else
    ScriptContainers::SetContainerElementFromScriptArg(L, 1, 0, 2, 0);
  // The insertion may load a resource, and a load may sweep the cache: the
  // container is read again, and nil is answered once it has gone.
  if (c != MetaContainer(L) || c->GetNumElements() <= before)
    lua_pushnil(L);
  else
    PushElement(L, c, c->GetElement(before));
  return 1;
}

// The iterator userdata: the record {state, destroy} from the main heap, and
// where the walk goes on. The loop body runs between two steps and may change
// the container: a Map or a List keeps its position as a node, which a body
// that removes entries or clears the container frees. Such a container
// counts the changes that free or move nodes (GetChangeCount): while the
// count is the one the last step saw, the record still stands on the next
// element and the step costs O(1). Otherwise the step finds its element
// again before it reads: by the element's address (kept as a number and
// compared with live elements only), else by its position. A destroyed
// container ends the walk (its table's record wraps none).
struct ScriptIterator {
  ContainerInterface::Iterator* mpRecord = nullptr;
  uintptr_t mNextElement = 0;  // address of the element the next step reads; 0 once the walk is over
  int32_t mNextIndex = 0;      // that element's position, counted from the first
  uint32_t mChangeCount = 0;   // the container's change count when the record was last placed
  bool mbStarted = false;      // the first step starts the record afresh
};

ScriptIterator* IteratorState(lua_State* L, int index) {
  return static_cast<ScriptIterator*>(lua_touserdata(L, index));
}

int IteratorGc(lua_State* L) {
  ScriptIterator* walk = IteratorState(L, 1);
  if (!walk || !walk->mpRecord) return 0;
  ContainerInterface::Iterator* it = walk->mpRecord;
  walk->mpRecord = nullptr;
  if (it->mDestroy) it->mDestroy(it->mState);
  it->mDestroy = nullptr;
  it->mState = nullptr;
  delete it;
  return 0;
}

uintptr_t AddressOf(const void* element) { return reinterpret_cast<uintptr_t>(element); }

// Puts the record on the element the walk goes on with and answers its
// position, or -1 when the walk is over. The first step starts from the
// first element the container has now: the iterator may have been made
// before the container changed. While the change count holds, the record
// stands on the element already. Otherwise the record starts again and walks
// to the element's address; an element that is gone gives way to the one
// now at its position.
int32_t FindNextElement(ContainerInterface* c, ScriptIterator& walk) {
  ContainerInterface::Iterator& it = *walk.mpRecord;
  if (!walk.mbStarted) {
    walk.mbStarted = true;
    c->ResetIterator(it);
    return c->IteratorAtEnd(it) ? -1 : 0;
  }
  if (walk.mNextElement == 0) return -1;
  if (c->GetChangeCount() == walk.mChangeCount) return walk.mNextIndex;
  c->ResetIterator(it);
  for (int32_t i = 0; !c->IteratorAtEnd(it); ++i) {
    if (AddressOf(c->IteratorGetElement(it)) == walk.mNextElement) return i;
    c->IteratorNext(it);
  }
  c->ResetIterator(it);
  int32_t i = 0;
  while (i < walk.mNextIndex && !c->IteratorAtEnd(it)) {
    c->IteratorNext(it);
    ++i;
  }
  return c->IteratorAtEnd(it) ? -1 : i;
}

// Upvalues: the container's table and the iterator userdata. The arguments
// are ignored (a step called with none has an empty stack), so the table
// becomes the only value below the results.
int IteratorStep(lua_State* L) {
  lua_settop(L, 0);
  lua_pushvalue(L, lua_upvalueindex(1));
  ContainerInterface* c = MetaContainer(L);
  ScriptIterator* walk = IteratorState(L, lua_upvalueindex(2));
  if (!c || !walk || !walk->mpRecord) return 0;
  const int32_t position = FindNextElement(c, *walk);
  if (position < 0) {
    walk->mNextElement = 0;
    return 0;
  }
  ContainerInterface::Iterator& it = *walk->mpRecord;
  walk->mNextIndex = position;
  walk->mNextElement = AddressOf(c->IteratorGetElement(it));
  walk->mChangeCount = c->GetChangeCount();
  int results = 1;
  if (c->IsKeyed()) {
    void* key = c->IteratorGetKey(it);
    PushContainerValue(L, ElementOwner(MetaRecord(L)), key, key ? c->GetKeyDescription() : nullptr);
    results = 2;
    // A handle key loads its object, and the load may sweep the container.
    if (c != MetaContainer(L)) {
      walk->mNextElement = 0;
      lua_pushnil(L);
      return results;
    }
  }
  PushElement(L, c, c->IteratorGetElement(it));
  // Pushing may have run engine code (a handle element loads its object);
  // the record moves on only while it still stands where it stood.
  if (c != MetaContainer(L)) {
    walk->mNextElement = 0;
    return results;
  }
  if (c->GetChangeCount() != walk->mChangeCount) {
    const int32_t again = FindNextElement(c, *walk);
    if (again < 0) {
      walk->mNextElement = 0;
      return results;
    }
  }
  c->IteratorNext(it);
  walk->mNextIndex = position + 1;
  walk->mNextElement = c->IteratorAtEnd(it) ? 0 : AddressOf(c->IteratorGetElement(it));
  walk->mChangeCount = c->GetChangeCount();
  return results;
}

// A table whose container was destroyed gives a walk that ends at once.
int ContainerIterate(lua_State* L) {
  ScriptObject* record = MetaRecord(L);
  if (!record) return 0;
  ContainerInterface* c = static_cast<ContainerInterface*>(record->mpObject);
  lua_settop(L, 1);
  ScriptIterator* walk = static_cast<ScriptIterator*>(lua_newuserdata(L, sizeof(ScriptIterator)));
  new (walk) ScriptIterator();
  walk->mpRecord = new ContainerInterface::Iterator();
  lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptManager::GetMetatableRef(ScriptManager::eMeta_ContainerIterator));
  lua_setmetatable(L, -2);
  if (c) c->ResetIterator(*walk->mpRecord);
  lua_pushcclosure(L, &IteratorStep, 2);
  return 1;
}

// A table whose container was destroyed still gives the three functions;
// every other key reads nil.
int ContainerIndex(lua_State* L) {
  ScriptObject* record = MetaRecord(L);
  if (!record) return 0;
  ContainerInterface* c = static_cast<ContainerInterface*>(record->mpObject);
  if (lua_type(L, 2) == LUA_TSTRING) {
    const char* key = lua_tostring(L, 2);
    const lua_CFunction method = std::strcmp(key, "size") == 0       ? &ContainerSize
                                 : std::strcmp(key, "insert") == 0   ? &ContainerInsert
                                 : std::strcmp(key, "iterator") == 0 ? &ContainerIterate
                                                                     : nullptr;
    if (method) {
      lua_pushcfunction(L, method);
      return 1;
    }
    if (!c) {
      lua_pushnil(L);
      return 1;
    }
    if (c->IsKeyed() && *key) {
      const int32_t i = ElementIndex(L, c, 2);
      PushElement(L, c, i >= 0 ? c->GetElement(i) : nullptr);
      return 1;
    }
  }
  if (!c) {
    lua_pushnil(L);
    return 1;
  }
  const double number = lua_tonumber(L, 2);
  const bool inside = number > -1.0 && number < c->GetNumElements();
  PushElement(L, c, inside ? c->GetElement(static_cast<int32_t>(std::trunc(number))) : nullptr);
  return 1;
}

int ContainerNewIndex(lua_State*) { return 0; }

SCRIPT_FUNCTION(gContainers, "ContainerGetNumElements", luaContainerGetNumElements);
SCRIPT_FUNCTION(gContainers, "ContainerGetElement", luaContainerGetElement);
SCRIPT_FUNCTION(gContainers, "ContainerGetElementName", luaContainerGetElementName);
SCRIPT_FUNCTION(gContainers, "ContainerClear", luaContainerClear);
SCRIPT_FUNCTION(gContainers, "ContainerInsertElement", luaContainerInsertElement);
SCRIPT_FUNCTION(gContainers, "ContainerRemoveElement", luaContainerRemoveElement);
SCRIPT_FUNCTION(gContainers, "ContainerSetElement", luaContainerSetElement);

// The type a Handle<T> description names, found by the registered name of
// its argument ("Handle<Chore>" gives Chore); null for the untyped handle,
// which names a record of any type.
MetaClassDescription* HandleTargetType(const MetaClassDescription* handleType) {
  const String name = handleType->GetTypeName();
  static constexpr char kPrefix[] = "Handle<";
  constexpr uint32_t kPrefixLength = sizeof(kPrefix) - 1;
  if (name.size() <= kPrefixLength + 1 || name.find(kPrefix) != 0 || name[name.size() - 1] != '>') return nullptr;
  const String argument = name.Substr(kPrefixLength, name.size() - kPrefixLength - 1);
  return MetaClassDescription::FindBySymbol(Symbol(argument.c_str()));
}

// Appends the value (index -1) or replaces the element at the index; the
// value has the container's element type. Kept out of line: inlined into the
// caller, the optimiser guesses one container type behind the virtual call,
// inlines its copy, and warns that the guessed element is larger than the
// caller's local value on a path where the element types differ, which never
// runs.
[[gnu::noinline]] void StoreElement(ContainerInterface* c, int32_t index, const void* key, const void* value,
                                    MetaClassDescription* type) {
  if (index < 0)
    c->AddElement(c->GetNumElements(), key, value, type);
  else
    c->SetElement(index, key, value, type);
}

}  // namespace

void ScriptContainers::InstallMetamethods(lua_State* L, int32_t metatableIndex) {
  if (metatableIndex == ScriptManager::eMeta_Container) {
    lua_pushcfunction(L, &ContainerIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &ContainerNewIndex);
    lua_setfield(L, -2, "__newindex");
  } else if (metatableIndex == ScriptManager::eMeta_ContainerIterator) {
    lua_pushcfunction(L, &IteratorGc);
    lua_setfield(L, -2, "__gc");
  }
}

ContainerInterface* ScriptContainers::ContainerOf(ScriptObject* record) {
  if (!record || !record->mpObject) return nullptr;
  if (record->mpDescription == GetTypeDescription<ContainerInterface>())
    return static_cast<ContainerInterface*>(record->mpObject);
  if (record->mpDescription != GetTypeDescription<HandleObjectInfo>()) return nullptr;
  HandleObjectInfo* info = static_cast<HandleObjectInfo*>(record->mpObject);
  if (info->mpObjectDescription != GetTypeDescription<ContainerInterface>()) {
    ScriptManager::ReportScriptError();
    return nullptr;
  }
  return static_cast<ContainerInterface*>(HandleBase(info).GetHandleObjectPointer());
}

void ScriptContainers::SetContainerElementFromScriptArg(lua_State* L, int containerArg, int indexArg, int valueArg,
                                                        int keyArg) {
  ContainerInterface* c = ContainerArg(L, containerArg);
  if (!c) return;
  // The key, by the container's key type.
  String textKey;
  Symbol symbolKey;
  const void* key = nullptr;
  if (keyArg) {
    MetaClassDescription* keyType = c->GetKeyDescription();
    if (Is<String>(keyType)) {
      size_t length = 0;
      const char* text = lua_tolstring(L, keyArg, &length);
      if (text) textKey = String(text, text + length);
      key = &textKey;
    } else if (Is<Symbol>(keyType)) {
      GetSymbolFromScriptArg(symbolKey, L, keyArg);
      key = &symbolKey;
    } else {
      ScriptManager::ReportScriptError();
    }
  }
  int32_t index = -1;
  if (indexArg) {
    const double number = lua_tonumber(L, indexArg);
    if (!(number > -1.0) || number >= c->GetNumElements()) {
      ScriptManager::ReportScriptError();
      return;
    }
    index = static_cast<int32_t>(std::trunc(number));
  }
  auto store = [&](const void* value, MetaClassDescription* type) { StoreElement(c, index, key, value, type); };
  if (lua_isnoneornil(L, valueArg)) {
    store(nullptr, nullptr);
    return;
  }
  MetaClassDescription* elementType = c->GetElementDescription();
  if (Is<String>(elementType)) {
    size_t length = 0;
    const char* text = lua_tolstring(L, valueArg, &length);
    const String value = text ? String(text, text + length) : String();
    return store(&value, elementType);
  }
  if (Is<Symbol>(elementType)) {
    Symbol value;
    GetSymbolFromScriptArg(value, L, valueArg);
    return store(&value, elementType);
  }
  if (Is<Vector3>(elementType)) {
    Vector3 value;
    if (GetVector3FromScriptArg(L, valueArg, value)) store(&value, elementType);
    return;
  }
  if (Is<Color>(elementType)) {
    Color value;
    if (GetColorFromScriptArg(L, valueArg, value)) store(&value, elementType);
    return;
  }
  if (Is<float>(elementType)) {
    const float value = static_cast<float>(lua_tonumber(L, valueArg));
    return store(&value, elementType);
  }
  if (Is<int32_t>(elementType)) {
    const int32_t value = static_cast<int32_t>(lua_tointeger(L, valueArg));
    return store(&value, elementType);
  }
  if (Is<bool>(elementType)) {
    const bool value = lua_toboolean(L, valueArg) != 0;
    return store(&value, elementType);
  }
  Ptr<ScriptObject> record;
  GetScriptObjectFromScriptArg(record, L, valueArg, true);
  if (!record || !record->mpObject || !record->mpDescription) {
    ScriptManager::ReportScriptError();
    return;
  }
  if (record->mpDescription == elementType) return store(record->mpObject, elementType);
  if (record->mpDescription == GetTypeDescription<HandleObjectInfo>() && elementType) {
    HandleObjectInfo* info = static_cast<HandleObjectInfo*>(record->mpObject);
    if (elementType->mFlags & eMetaClassFlag_Handle) {
      // A Handle<T> only ever names a record of type T. The table's own
      // record is compared by its type: binding its name again could find
      // another record (one made for an address in a given location, or the
      // first of two that share a name) and refuse a right-typed resource.
      MetaClassDescription* target = HandleTargetType(elementType);
      if (target && info->mpObjectDescription != target) {
        ScriptManager::ReportScriptError();
        return;
      }
      const HandleBase bound(info);
      return store(&bound, elementType);
    }
    if (Is<PropertySet>(elementType)) {
      // The element gets a copy of the set, loaded on demand; only a set
      // can be copied into a set.
      if (info->mpObjectDescription != elementType) {
        ScriptManager::ReportScriptError();
        return;
      }
      // Loading the set may sweep the cache and take the container with it:
      // the store goes on only while the argument still gives the same one.
      PropertySet* set = static_cast<PropertySet*>(HandleBase(info).GetHandleObjectPointer());
      if (set && ContainerArg(L, containerArg) == c) store(set, elementType);
      return;
    }
    return;  // a resource for any other element type stores nothing
  }
  ScriptManager::ReportScriptError();
}
