// PropertySet: the engine's typed key/value bag and the unit of all
// configuration (preference and project files, agent properties, module
// defaults, game logic).
//
// Keys are Symbols; each value carries its type description, so a set holds
// values of any described type. A set has an ordered list of parent sets
// (Handle<PropertySet>, loaded on demand) whose keys it shows through, plain
// back-references to its children, an optional redirect target that receives
// key creation and removal, per-key change callbacks, and sets stored as the
// values of its keys (embedded sets). Key changes do not call back at once:
// they mark the key's callbacks pending and queue the set; the queue is
// worked off once per frame (ProcessDeferredCallbacks), unless the set asks
// for immediate callbacks (eFlag_ImmediateCallbacks).
//
// Files: keys and values (PropertySetKeys.cpp), parents, children and
// callbacks (PropertySetParents.cpp), type description, serialisation and
// JSON import (PropertySetSerialize.cpp).
//
// Ownership: sets are made by their owners (the object cache through the type
// description, agents, the save manager) from the "PropertySet" pool. A set
// owns its keys, values and callback functions, never its parents or
// children. The parent graph is kept free of cycles: AddParent refuses a
// parent that is this set or already reaches it, and reading a file drops
// such parents.
// Threads: main thread only; nothing here locks. Nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "containers/ContainerDescriptions.h"
#include "containers/List.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/SharedTemplateCode.h"
#include "core/StdAllocator.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Callbacks.h"
#include "handles/FunctionBase.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySetChildren.h"
#include "handles/PropertySetRoute.h"
#include "handles/PropertyValue.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DataStream;
class MetaStream;
class PropertySet;

inline void PtrRefCountHook(PropertySet*, int) {}   // children are plain back-references

class PropertySet {
 public:
  // Bits of mPropertyFlags.
  enum Flag : uint32_t {
    eFlag_RunTime = 0x10,                 // game-logic set: parents not written, change bit 0x80 kept
    eFlag_ExcludedFromSaves = 0x200,      // never written into save games
    eFlag_ExtraEmbeddedSet = 0x400,       // the stream carries one more set after the keys (read, dropped)
    eFlag_Unserialized1000 = 0x1000,      // never written or read
    eFlag_Unserialized2000 = 0x2000,      // never written or read
    eFlag_KeptByRead = 0x8000,            // a read keeps its value
    eFlag_Transient = 0x10000,            // made at run time: never a source or a written parent
    eFlag_ScriptCallbacks = 0x200000,     // script key callbacks are attached
    eFlag_Modified = 0x400000,            // changed since the last write
    eFlag_Embedded = 0x800000,            // the value of a key of another set
    eFlag_ImmediateCallbacks = 0x1000000, // value changes run the pending callbacks at once
    eFlag_OwnsSelfRecord = 0x2000000,     // registered its own handle record
  };
  // Bits of the change word.
  enum Change : uint32_t {
    eChange_Queued = 0x1,
    eChange_KeyCreated = 0x2,
    eChange_KeyRemoved = 0x4,
    eChange_ValueChanged = 0x8,
    eChange_ParentAdded = 0x10,
    eChange_ParentsRemoved = 0x20,
    eChange_CallbackPending = 0x40,
    eChange_Unsaved = 0x80,
  };
  // Key lookup modes.
  enum KeyLookup : int32_t {
    eLookup_Own = 1,                      // own keys only
    eLookup_Create = 2,                   // own key, else created at the end of the redirect chain
    eLookup_Parents = 4,                  // own key, else the parents depth first
  };
  static constexpr int32_t kCallbackPasses = 10;          // passes per set before changes are dropped
  static constexpr int32_t kQueueStepsPerEntry = 150;     // ProcessDeferredCallbacks steps per queued set

  struct KeyInfo {
    enum : uint32_t {
      eKeyFlag_Transient = 4,             // created while the set was transient
      eKeyFlag_ScriptReference = 8,       // the value was handed to scripts by reference
    };
    // Stores value (of type; null default-constructs) into this key of owner,
    // with change detection and notification. True.
    bool SetValue(PropertySet* owner, const void* value, MetaClassDescription* type);
    // SetValue without the test for an unchanged value: for a caller that
    // has just found the value differs from the stored one.
    bool StoreValue(PropertySet* owner, const void* value, MetaClassDescription* type);
    // StoreValue's steps after a new value of the type the key holds (not
    // a property set) was copied over the old one in place by the caller
    // (an animated key written every frame). True.
    inline bool NoteValueReplaced(PropertySet* owner);

    uint32_t mFlags = 0;
    Symbol mKeyName;
    PropertyValue mValue;
    PropertySetRoute mRoute;              // where the key's changes go below its set (NotifyChange)
  };

  struct KeyCallbacks {
    Symbol mKey;
    bool mbPending = false;               // changed, callbacks not yet run
    bool mbSavedPending = false;          // CallAllCallbacks' copy
    bool mbUnlinked = false;              // emptied while callbacks ran; freed afterwards
    Callbacks mCallbacks;
  };

  // --- Life -------------------------------------------------------------------------------
  PropertySet();                                                   // empty, flags 0, version 0
  PropertySet(const PropertySet& source);                          // flags 0x800000/0x1000000 copied, then an import
  PropertySet& operator=(const PropertySet& source);               // the same flag copy and import
  ~PropertySet();
  static void* operator new(size_t size) noexcept;                 // "PropertySet" pool
  static void operator delete(void* block, size_t size);
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void*, void*) {}

  // --- Lookup -----------------------------------------------------------------------------
  KeyInfo* GetKeyInfo(const Symbol& key, int32_t mode, PropertySet** pHolder = nullptr);  // null when absent
  bool ExistKey(const Symbol& key, bool searchParents);
  void* GetKeyValuePtr(const Symbol& key, bool searchParents);     // null when absent or without a value
  MetaClassDescription* GetKeyMetaClassDescription(const Symbol& key);  // the visible value's type, or null
  PropertySet* GetEmbeddedPropertySet(const Symbol& key, bool searchParents);
  Handle<PropertySet> FindKeyOwner(const Symbol& key, bool localFirst);
  Handle<PropertySet> GetKeyPropertySet(const Symbol& key);        // where the key is defined deepest
  void GetKeys(Set<Symbol>& out, bool withParents);
  // The info of every key seen from this set, parents included, once each
  // and as GetKeyInfo with parents finds it (the first holder in lookup
  // order), in key order: GetKeys and a look-up per key, without the set.
  // Valid until a key is removed anywhere (GetKeyRemovalCount).
  void GetVisibleKeyInfos(std::vector<KeyInfo*>& out);
  int32_t GetNumKeys(bool withParents);
  bool ContainsKeysOf(PropertySet& other);
  Handle<PropertySet> GetHandleToSelf();                           // empty when none can be made
  static Symbol MakeEmbeddedName(const Symbol& owner, const Symbol& key);
  // Counts every removal of keys from any set (keys are only ever freed
  // then): a KeyInfo found earlier is still there while the count stands.
  static uint32_t GetKeyRemovalCount() { return sKeyRemovals; }
  // Counts every change that can alter where a key's change is seen below
  // its set (PropertySetRoute); never 0.
  static uint32_t GetGraphStamp() { return sGraphStamp.load(std::memory_order_relaxed); }

  // --- Typed access -----------------------------------------------------------------------
  template <class T> bool SetKeyValue(const Symbol& key, const T* value, bool create);
  bool SetKeyValue(const Symbol& key, const void* value, MetaClassDescription* type, bool always);
  template <class T> bool GetKeyValue(const Symbol& key, T* out, int32_t mode);  // mode 1: with parents
  // The value of a key of type T, read in place: an own key answers for
  // itself (null when it has another type or no value); the parents are
  // asked, in order, only when the set has no such key.
  template <class T> T* GetKeyValuePtr(const Symbol& key, bool searchParents);

  // --- Key changes ------------------------------------------------------------------------
  KeyInfo* CreateKeyInfo(const Symbol& key);                       // new own key without value
  KeyInfo* CreateKey(const Symbol& key, MetaClassDescription* type);  // on the last set of the redirect chain
  bool RemoveKey(const Symbol& key);                               // false when not an own key
  KeyInfo* MakeKeyLocal(const Symbol& key);
  void ClearKeys(bool clearCallbacks);
  void ClearAll();
  int32_t RemoveKeysMatchingParents();
  void ImportKeyValues(PropertySet& source, bool recurse, bool addParents, const Handle<PropertySet>& filter,
                       bool overwrite);
  bool MergeKeysFrom(PropertySet& source);
  void SetRedirectTarget(const HandleBase& target);                // locks the new target's record
  PropertySet* GetRedirectEnd();                                   // the last set of the redirect chain

  // --- Parents and children ---------------------------------------------------------------
  bool AddParent(const Handle<PropertySet>& parent, bool notifyKeys, bool checkDuplicateChild, bool atFront,
                 bool embedded);
  void RemoveParent(const Handle<PropertySet>& parent, int32_t mode, bool embedded);
  void ClearParents();
  bool MoveParentToFront(const Handle<PropertySet>& parent);
  bool IsMyParent(const Handle<PropertySet>& handle, bool recursive);
  void GetParents(Set<Handle<PropertySet>>& out, bool recursive);
  void AddChild(PropertySet* child, const HandleBase& handleToThis, bool checkDuplicate);
  void DetachChildren();
  bool HasAncestor(const PropertySet* set);                        // set is a loaded ancestor (cycle guard)
  // Without loading anything: a parent in memory is set, or a parent handle
  // names `name` (a set still being read has no object yet).
  bool ReachesSetOrName(const PropertySet* set, const Symbol& name);
  int32_t GetChildCount() const { return static_cast<int32_t>(mChildren.size()); }

  // --- Key callbacks ----------------------------------------------------------------------
  bool AddKeyCallback(const Symbol& key, FunctionBase* function);  // takes ownership; true
  bool RemoveKeyCallback(const Symbol& key, const FunctionBase& function);
  bool RemoveAllCallbacks(const void* target);
  bool HasKeyCallback(const Symbol& key, const FunctionBase* function);
  int32_t CallCallbacks(const void* target);
  int32_t CallCallbacksForTargets(const void* const* targets, int32_t count);
  int32_t CallAllCallbacks(const void* target, const void* const* targets, int32_t count);
  void NotifyKeyChanged(const Symbol& key);
  void NotifyChange(uint32_t kind, PropertySet* source, KeyInfo* info);
  // NotifyChange(eChange_ValueChanged, this, &info) for an own key of this
  // set; with no callbacks for the key and a route to follow, without calls.
  inline void NotifyValueChanged(KeyInfo& info);
  int32_t ProcessPendingCallbacks(bool children);
  int32_t CallKeyCallbacks(const Symbol& key, KeyCallbacks* record);
  FunctionBase* MakeKeyFunction(const Symbol& key);                // a PropertyKeyFunction for this set
  static int32_t ProcessDeferredCallbacks();                       // once per frame; functions called
  static int32_t GetDeferredQueueLength();
  static bool IsQueued(const PropertySet* set);

  // The engine-wide switch "Enable Callbacks For Unchanged Key Sets".
  static bool sbCallbacksForUnchangedKeys;
  static void RegisterPreferenceCallbacks(PropertySet& preferences);
  static void UnregisterPreferenceCallbacks(PropertySet& preferences);

  // --- Serialisation and the object cache -------------------------------------------------
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);
  static int32_t OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);
  void ReleaseEmbeddedRecords();
  void RegisterEmbeddedSets(HandleObjectInfo* ownerRecord);
  bool RevertInPlace(HandleObjectInfo* record);                    // the record's resource read into this set; false: kept as is
  bool ReadJSON(DataStream& stream);
  bool ReadJSONText(const char* text, uint32_t length);            // the parser behind ReadJSON
  uint32_t GetPendingSave() const { return mPendingSave; }
  void WaitForPendingSave();                                       // until the asynchronous save is written
  static bool HasGeneratedName(const HandleObjectInfo* record);
  // The self handle record is only ever set while it is null; the set holds
  // one handle reference on it, so the record outlives every use here.
  void AdoptSelfRecord(HandleObjectInfo* record);
  HandleObjectInfo* TakeSelfRecord();                              // cleared; the caller owns the reference

  // Fields.
  int32_t mPropVersion = 0;
  Flags mPropertyFlags;
  uint32_t mChangeFlags = 0;
  std::list<KeyCallbacks, StdAllocator<KeyCallbacks>> mKeyCallbacks;
  List<Handle<PropertySet>> mParentList;
  PropertySetChildren mChildren;
  // The own keys in key order (by the key's Symbol value). Any ordered map
  // serves; it is described as the intrusive key set (MetaBuilder<KeyMap>
  // below).
  using KeyMap = std::map<uint64_t, KeyInfo, std::less<uint64_t>, StdAllocator<std::pair<const uint64_t, KeyInfo>>>;
  KeyMap mKeyMap;
  HandleObjectInfo* mpSelfRecord = nullptr;
  uint32_t mPendingSave = 0;
  HandleLock<PropertySet> mRedirect;
  int32_t mCallbackDepth = 0;           // key callbacks running on this set

 private:
  // The live record of each key, hashed by the key's value, made once the
  // set has kIndexedCallbackRecords records (a set with few pays nothing);
  // agent sets carry a hundred records, and a walk of the list for each
  // key registered or changed made their set-up quadratic.
  struct KeyCallbacksIndex;
  static constexpr size_t kIndexedCallbackRecords = 8;
  KeyCallbacksIndex* mpCallbacksIndex = nullptr;

  KeyCallbacks* FindCallbacks(const Symbol& key);
  void CollectKeyInfos(std::vector<KeyInfo*>& out);  // every holder's info, in look-up order
  void UnlinkCallbacks(KeyCallbacks& record);                       // emptied: freed by the next purge
  void IndexCallbacks(KeyCallbacks& record);                        // a new record, appended to the list
  void DropCallbacksIndex();
  PropertySet* FindKeyOwnerSet(const Symbol& key, bool localFirst);
  void DropParentSet(PropertySet* parent);                          // removes every entry naming parent; no loads
  static void Dequeue(PropertySet* set);
  void PurgeEmptyCallbacks();
  void RemoveChild(PropertySet* child);
  void ReleaseScriptCallbacks();
  bool SetOwnKeyValue(const Symbol& key, const void* value, MetaClassDescription* type);
  void MarkWrittenByName();                                         // StoreValue's first write to a named set
  void TakeContentsOf(PropertySet& from, bool embedded);            // from's keys and parents, this set's links kept
  static void ReleaseRecordFromCache(HandleObjectInfo* record);
  // Change notification below this set, the set where key's change happened.
  void NotifyChildren(uint32_t kind, PropertySet* source, KeyInfo* info);
  bool FollowRoute(KeyInfo& info);                                  // false: walk the children instead
  bool CollectRoute(const Symbol& key, PropertySetRoute::Data& stops, PropertySet* source, uint32_t stamp);
  // Sets and loads may happen on a loading thread: the stamp is atomic.
  static void NoteGraphChange() {
    if (sGraphStamp.fetch_add(1, std::memory_order_relaxed) + 1 == 0) sGraphStamp.store(1, std::memory_order_relaxed);
  }
  static inline uint32_t sKeyRemovals = 0;
  static inline std::atomic<uint32_t> sGraphStamp{1};
};

// A function that writes the value it is called with into one key of a set.
class PropertyKeyFunction : public FunctionBase {
 public:
  PropertyKeyFunction(PropertySet* set, const Symbol& key) : mpSet(set), mKey(key) {}
  bool Equals(const FunctionBase& other) const override;
  void Call(const void* value, MetaClassDescription* valueType) override;
  void Call7(const void*, void*, void*, void*, void*, void*, void*, void*) override {}
  void Call5(const void*, void*, void*, void*, void*, void*) override {}
  void Call3(const void*, void*, void*, void*) override {}

  PropertySet* mpSet;
  Symbol mKey;
};

template <> struct MetaTypeName<PropertySet> { static constexpr MetaName kName{"PropertySet"}; };

// Extension "prop"; members mPropVersion, mPropertyFlags, mParentList and
// mKeyMap (not serialised: the set's own id 74 writes the keys); ids 74, 75,
// 22, 72, 73, 25, 68, 70, 71, 54.
template <> struct MetaBuilder<PropertySet> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaTypeName<PropertySet::KeyInfo> { static constexpr MetaName kName{"PropertySet::KeyInfo"}; };
// Members mKeyName, mFlags (described as Flags, not serialised) and mValue;
// id 15 folds the stored value (2 when the key holds none), not the name or
// flags. Made and destroyed through its own operations; never copied whole.
template <> struct MetaBuilder<PropertySet::KeyInfo> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The key store, described under the name of an intrusive key set: flag 1
// (never serialised); New and Construct make an empty store, and so does
// CopyConstruct (keys are copied only by the set's own copy); id 15 folds
// every key record in key order through the record's own id 15, so a set's
// checksum covers its key values. It also registers id 9, which compares
// the keys and each value through its own type: a type without members
// would compare its bytes, and two distinct sets would never be equal
// whatever their keys. The keys live in the ordered map above, not in an
// intrusive set: only the storage differs, not what the description does.
template <> struct MetaTypeName<PropertySet::KeyMap> {
  static constexpr MetaName kName{"IntrusiveSet<Symbol,PropertySet::KeyInfo,TagPropertyKeyInfoSet,less<Symbol>>"};
};
template <> struct MetaBuilder<PropertySet::KeyMap> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<PropertySet>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Handle<PropertySet>>())

inline bool PropertySet::KeyInfo::NoteValueReplaced(PropertySet* owner) {
  if (!owner) return true;
  if (owner->mpSelfRecord && !owner->mpSelfRecord->HasFlags(HandleObjectInfo::eFlag_NonPurgable))
    owner->MarkWrittenByName();
  owner->NotifyValueChanged(*this);
  return true;
}

inline void PropertySet::NotifyValueChanged(KeyInfo& info) {
  if (!mKeyCallbacks.empty() && FindCallbacks(info.mKeyName)) {
    NotifyChange(eChange_ValueChanged, this, &info);
    return;
  }
  if (mPropertyFlags.Test(eFlag_RunTime)) mChangeFlags |= eChange_Unsaved;
  if (mChildren.empty()) return;
  // FollowRoute's usual case in place: a route found under the present
  // stamp whose run-time sets are all known to see the key.
  if (const PropertySetRoute::Data* route = info.mRoute.Find(GetGraphStamp(), this); route && !route->mbWalk) {
    bool done = true;
    for (const PropertySetRoute::Stop& stop : *route) {
      PropertySet* s = stop.mpSet;
      if (!s->mPropertyFlags.Test(eFlag_RunTime)) continue;
      if (stop.mbUnchecked) {
        done = false;  // FollowRoute asks it (marking the others again changes nothing)
        break;
      }
      s->mChangeFlags |= eChange_Unsaved;
    }
    if (done) return;
  }
  if (!FollowRoute(info)) NotifyChildren(eChange_ValueChanged, this, &info);
}

template <class T>
bool PropertySet::SetKeyValue(const Symbol& key, const T* value, bool create) {
  if (!create) return SetKeyValue(key, value, GetTypeDescription<T>(), false);
  PropertySet* holder = nullptr;
  KeyInfo* info = GetKeyInfo(key, eLookup_Create, &holder);
  if (!info || !holder) return false;
  return info->SetValue(holder, value, GetTypeDescription<T>());
}

template <class T>
bool PropertySet::GetKeyValue(const Symbol& key, T* out, int32_t mode) {
  KeyInfo* info = GetKeyInfo(key, mode == 1 ? eLookup_Parents : eLookup_Own);
  if (!info || !out || info->mValue.GetType() != GetTypeDescription<T>()) return false;
  *out = *static_cast<const T*>(info->mValue.GetValuePtr());
  return true;
}

template <class T>
T* PropertySet::GetKeyValuePtr(const Symbol& key, bool searchParents) {
  if (KeyInfo* info = GetKeyInfo(key, eLookup_Own)) {
    if (info->mValue.GetType() != GetTypeDescription<T>()) return nullptr;
    return static_cast<T*>(info->mValue.GetValuePtr());
  }
  if (!searchParents) return nullptr;
  for (const Handle<PropertySet>& parent : mParentList) {
    PropertySet* p = parent.GetHandleObjectPointer();
    if (!p || p == this) continue;
    if (T* value = p->GetKeyValuePtr<T>(key, true)) return value;
  }
  return nullptr;
}
