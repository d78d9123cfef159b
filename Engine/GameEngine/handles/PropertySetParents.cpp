// PropertySet: parents, children, key callbacks, change notification and the
// deferred callback queue.
#include <algorithm>
#include <cstring>
#include <deque>

#include "core/MainHeap.h"
#include "handles/PropertySet.h"
#include "platform/base/EventLogHooks.h"

namespace {
// The engine-wide FIFO of sets with pending callbacks; a set is in it at most
// once (change bit 0x1).
std::deque<PropertySet*, StdAllocator<PropertySet*>>& Queue() {
  static std::deque<PropertySet*, StdAllocator<PropertySet*>> sQueue;
  return sQueue;
}

// Deeper ancestries than this are treated as cycles (they cannot come from a
// graph that AddParent built).
constexpr int32_t kMaxAncestry = 256;

const Symbol kEnableCallbacksForUnchangedKeys("Enable Callbacks For Unchanged Key Sets");

void SetCallbacksForUnchangedKeys(bool on) { PropertySet::sbCallbacksForUnchangedKeys = on; }
}  // namespace

bool PropertySet::sbCallbacksForUnchangedKeys = false;

void PropertySet::Dequeue(PropertySet* set) {
  auto& q = Queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (*it == set) {
      q.erase(it);
      break;
    }
  }
  set->mChangeFlags &= ~static_cast<uint32_t>(eChange_Queued);
}

int32_t PropertySet::GetDeferredQueueLength() { return static_cast<int32_t>(Queue().size()); }

bool PropertySet::IsQueued(const PropertySet* set) { return (set->mChangeFlags & eChange_Queued) != 0; }

// --- Parents and children -------------------------------------------------------------------

static bool HasAncestorAt(PropertySet* s, const PropertySet* wanted, int32_t depth) {
  if (depth > kMaxAncestry) return true;
  for (const Handle<PropertySet>& h : s->mParentList) {
    PropertySet* p = h.GetHandleObjectPointer();
    if (!p) continue;
    if (p == wanted || HasAncestorAt(p, wanted, depth + 1)) return true;
  }
  return false;
}

bool PropertySet::HasAncestor(const PropertySet* set) { return HasAncestorAt(this, set, 0); }

static bool ReachesAt(PropertySet* s, const PropertySet* wanted, const Symbol& name, int32_t depth) {
  if (depth > kMaxAncestry) return true;
  for (const Handle<PropertySet>& h : s->mParentList) {
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    if (!r) continue;
    if (r->mpObject == wanted) return true;
    if (name != Symbol::EmptySymbol && r->mObjectName == name) return true;
    if (r->mpObject && r->mpObjectDescription == GetTypeDescriptionAddress<PropertySet>() &&
        ReachesAt(static_cast<PropertySet*>(r->mpObject), wanted, name, depth + 1)) {
      return true;
    }
  }
  return false;
}

bool PropertySet::ReachesSetOrName(const PropertySet* set, const Symbol& name) { return ReachesAt(this, set, name, 0); }

bool PropertySet::IsMyParent(const Handle<PropertySet>& handle, bool recursive) {
  if (handle.GetHandleObjectPointer() == this) return true;
  for (const Handle<PropertySet>& h : mParentList) {
    if (h == handle) return true;
  }
  if (!recursive) return false;
  for (const Handle<PropertySet>& h : mParentList) {
    PropertySet* p = h.GetHandleObjectPointer();
    if (p && p != this && p->IsMyParent(handle, true)) return true;
  }
  return false;
}

bool PropertySet::AddParent(const Handle<PropertySet>& parent, bool notifyKeys, bool checkDuplicateChild,
                            bool atFront, bool embedded) {
  PropertySet* p = parent.GetHandleObjectPointer();
  if (!p) return true;
  if (IsMyParent(parent, true)) return false;
  // The other half of the cycle guard: a parent that already reaches this set.
  if (p == this || p->HasAncestor(this)) return false;
  if (atFront) {
    mParentList.push_front(parent);
  } else {
    mParentList.push_back(parent);
  }
  NoteGraphChange();
  p->AddChild(this, parent, checkDuplicateChild);
  if (embedded) {
    for (auto& entry : mKeyMap) {
      KeyInfo& info = entry.second;
      if (info.mValue.GetType() != GetTypeDescriptionAddress<PropertySet>()) continue;
      PropertySet* e = static_cast<PropertySet*>(info.mValue.GetValuePtr());
      PropertySet* pe = p->GetEmbeddedPropertySet(info.mKeyName, true);
      if (!pe || pe == e) continue;
      Handle<PropertySet> peHandle = pe->GetHandleToSelf();
      if (!e->IsMyParent(peHandle, false)) e->AddParent(peHandle, notifyKeys, checkDuplicateChild, atFront, true);
    }
  }
  NotifyChange(eChange_ParentAdded, this, nullptr);
  if (notifyKeys) {
    Set<Symbol> keys;
    p->GetKeys(keys, true);
    for (const Symbol& key : keys) {
      PropertySet* holder = nullptr;
      if (KeyInfo* info = GetKeyInfo(key, eLookup_Parents, &holder)) NotifyChange(eChange_ValueChanged, holder, info);
    }
  }
  return true;
}

void PropertySet::AddChild(PropertySet* child, const HandleBase& handleToThis, bool checkDuplicate) {
  if (!child) return;
  if (checkDuplicate) {
    for (PropertySet* c : mChildren) {
      if (c == child) return;
    }
  }
  if (!mpSelfRecord) {
    HandleObjectInfo* record = handleToThis.GetHandleObjectInfo();
    if (record && record->mpObject == this) AdoptSelfRecord(record);
  }
  // Unchecked, the child may be listed already when it names this set more
  // than once among its parents (a file read adds it once per entry). The
  // list holds the child once per such entry and no more: a read over a live
  // set that keeps this parent (a save-game load) links the entry again, and
  // a second listing there would outlive the child's removal.
  bool mayRepeat = false;
  if (!checkDuplicate) {
    size_t entries = 0;
    for (const Handle<PropertySet>& h : child->mParentList) {
      HandleObjectInfo* r = h.GetHandleObjectInfo();
      if (r && r->mpObject == this) ++entries;
    }
    size_t listed = 0;
    for (PropertySet* c : mChildren) listed += c == child ? 1 : 0;
    if (entries > 0 && listed >= entries) return;
    mayRepeat = entries > 1;
  }
  if (mChildren.empty() && mpSelfRecord) mpSelfRecord->ModifyLockCount(1);
  mChildren.push_back(child, mayRepeat);
  NoteGraphChange();
}

void PropertySet::RemoveChild(PropertySet* child) {
  // Every entry of the child goes; the lock goes with the last child.
  if (!mChildren.erase(child)) return;
  NoteGraphChange();
  if (mChildren.empty() && mpSelfRecord) mpSelfRecord->ModifyLockCount(-1);
}

void PropertySet::RemoveParent(const Handle<PropertySet>& parent, int32_t mode, bool embedded) {
  PropertySet* p = parent.GetHandleObjectPointer();
  if (!p) return;
  if (mode == 2) mode = 1;
  std::vector<Symbol, StdAllocator<Symbol>> keys;
  if (mode == 1) {
    for (auto& entry : mKeyMap) {
      if (GetKeyPropertySet(entry.second.mKeyName) == parent) keys.push_back(entry.second.mKeyName);
    }
  }
  p->RemoveChild(this);
  mParentList.remove_if([&](const Handle<PropertySet>& h) { return h == parent; });
  NoteGraphChange();
  for (const Symbol& key : keys) RemoveKey(key);
  if (embedded) {
    for (auto& entry : mKeyMap) {
      KeyInfo& info = entry.second;
      if (info.mValue.GetType() != GetTypeDescriptionAddress<PropertySet>()) continue;
      PropertySet* e = static_cast<PropertySet*>(info.mValue.GetValuePtr());
      PropertySet* pe = p->GetEmbeddedPropertySet(info.mKeyName, true);
      if (!pe || pe == e) continue;
      bool direct = false;
      for (const Handle<PropertySet>& h : e->mParentList) {
        HandleObjectInfo* r = h.GetHandleObjectInfo();
        direct = direct || (r && r->mpObject == pe);
      }
      if (direct) e->RemoveParent(pe->GetHandleToSelf(), 0, true);
    }
  }
  NotifyChange(eChange_ParentsRemoved, this, nullptr);
}

void PropertySet::DropParentSet(PropertySet* parent) {
  // The parent's lock goes first: the entries dropped next may hold the last
  // references to its record.
  parent->RemoveChild(this);
  mParentList.remove_if([&](const Handle<PropertySet>& h) {
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    return r && r->mpObject == parent;
  });
  NoteGraphChange();
  NotifyChange(eChange_ParentsRemoved, this, nullptr);
}

void PropertySet::ClearParents() {
  if (mParentList.empty()) return;
  for (const Handle<PropertySet>& h : mParentList) {
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    // Only parents in memory: clearing never triggers a load.
    if (r && r->mpObject && r->mpObjectDescription == GetTypeDescriptionAddress<PropertySet>()) {
      static_cast<PropertySet*>(r->mpObject)->RemoveChild(this);
    }
  }
  mParentList.clear();
  NoteGraphChange();
  NotifyChange(eChange_ParentsRemoved, this, nullptr);
}

bool PropertySet::MoveParentToFront(const Handle<PropertySet>& parent) {
  if (!parent.GetHandleObjectPointer()) return false;
  bool direct = false;
  for (const Handle<PropertySet>& h : mParentList) direct = direct || h == parent;
  if (!direct) return false;
  Handle<PropertySet> keep(parent);
  mParentList.remove_if([&](const Handle<PropertySet>& h) { return h == keep; });
  mParentList.push_front(keep);
  NoteGraphChange();
  return true;
}

void PropertySet::GetParents(Set<Handle<PropertySet>>& out, bool recursive) {
  for (const Handle<PropertySet>& h : mParentList) {
    PropertySet* p = h.GetHandleObjectPointer();
    if (!p) continue;
    out.insert(h);
    if (recursive && p != this) p->GetParents(out, true);
  }
}

void PropertySet::DetachChildren() {
  if (mChildren.empty()) return;
  // A copy: every removal edits the list.
  std::vector<PropertySet*, StdAllocator<PropertySet*>> children(mChildren.begin(), mChildren.end());
  for (PropertySet* c : children) c->DropParentSet(this);
}

// --- Key callbacks --------------------------------------------------------------------------

// One block of the main heap: the header, then mCapacity slots (a power of
// two) of an open-addressed table keyed by the key's value, probed linearly;
// a slot without record is free. It holds only live records (a set has at
// most one per key); an unlinked record leaves it at once, though the list
// keeps it until the purge. At most three quarters of the slots are taken,
// so a look-up ends within a few neighbouring slots; an insert costs the
// same, where a sorted array moved half its entries for each new record.
struct PropertySet::KeyCallbacksIndex {
  struct Entry {
    uint64_t mKey;
    KeyCallbacks* mpRecord;
  };
  uint32_t mCount;
  uint32_t mCapacity;   // 8 bytes of header: the entries that follow are aligned

  Entry* Slots() { return reinterpret_cast<Entry*>(this + 1); }
  uint32_t Home(uint64_t key) const {
    // The key is a CRC: its bits are spread already; the multiply mixes the
    // high ones into the slot number too.
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (mCapacity - 1);
  }
  // The slot holding key, or the free slot where it belongs.
  Entry* Probe(uint64_t key) {
    Entry* slots = Slots();
    for (uint32_t i = Home(key);; i = (i + 1) & (mCapacity - 1))
      if (!slots[i].mpRecord || slots[i].mKey == key) return &slots[i];
  }
  bool HasRoomForOneMore() const { return (mCount + 1) * 4 <= mCapacity * 3; }
  void Insert(uint64_t key, KeyCallbacks* record) {
    Entry* at = Probe(key);
    if (!at->mpRecord) ++mCount;
    *at = {key, record};
  }
  // Takes the entry out and moves later entries of its run back, so no
  // look-up meets a gap before its key.
  void Erase(Entry* at) {
    Entry* slots = Slots();
    const uint32_t mask = mCapacity - 1;
    uint32_t hole = static_cast<uint32_t>(at - slots);
    for (uint32_t i = (hole + 1) & mask; slots[i].mpRecord; i = (i + 1) & mask) {
      const uint32_t home = Home(slots[i].mKey);
      // Entry i may fill the hole when its home is not inside (hole, i].
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        slots[hole] = slots[i];
        hole = i;
      }
    }
    slots[hole] = {0, nullptr};
    --mCount;
  }
  static size_t BytesFor(uint32_t capacity) { return sizeof(KeyCallbacksIndex) + capacity * sizeof(Entry); }
  static KeyCallbacksIndex* Make(uint32_t capacity) {
    auto* index = static_cast<KeyCallbacksIndex*>(MainHeap::Alloc(BytesFor(capacity), alignof(Entry)));
    if (!index) return nullptr;
    index->mCount = 0;
    index->mCapacity = capacity;
    std::memset(static_cast<void*>(index->Slots()), 0, capacity * sizeof(Entry));
    return index;
  }
};

PropertySet::KeyCallbacks* PropertySet::FindCallbacks(const Symbol& key) {
  if (KeyCallbacksIndex* index = mpCallbacksIndex) return index->Probe(key.GetCRC())->mpRecord;
  for (KeyCallbacks& r : mKeyCallbacks) {
    if (!r.mbUnlinked && r.mKey == key) return &r;
  }
  return nullptr;
}

void PropertySet::IndexCallbacks(KeyCallbacks& record) {
  KeyCallbacksIndex* index = mpCallbacksIndex;
  if (!index && mKeyCallbacks.size() < kIndexedCallbackRecords) return;
  if (!index || !index->HasRoomForOneMore()) {
    // A new table of twice the live records' room, filled from the list
    // (which holds the new record already).
    uint32_t capacity = 16;
    while (capacity * 3 < static_cast<uint32_t>(mKeyCallbacks.size()) * 8) capacity *= 2;
    KeyCallbacksIndex* grown = KeyCallbacksIndex::Make(capacity);
    DropCallbacksIndex();
    if (!grown) return;  // the list walk serves
    for (KeyCallbacks& r : mKeyCallbacks)
      if (!r.mbUnlinked) grown->Insert(r.mKey.GetCRC(), &r);
    mpCallbacksIndex = grown;
    return;
  }
  index->Insert(record.mKey.GetCRC(), &record);
}

void PropertySet::UnlinkCallbacks(KeyCallbacks& record) {
  if (record.mbUnlinked) return;
  record.mbUnlinked = true;
  KeyCallbacksIndex* index = mpCallbacksIndex;
  if (!index) return;
  KeyCallbacksIndex::Entry* at = index->Probe(record.mKey.GetCRC());
  if (at->mpRecord == &record) index->Erase(at);
}

void PropertySet::DropCallbacksIndex() {
  MainHeap::Free(mpCallbacksIndex);
  mpCallbacksIndex = nullptr;
}

void PropertySet::PurgeEmptyCallbacks() {
  if (mCallbackDepth > 0) return;
  mKeyCallbacks.remove_if([](const KeyCallbacks& r) { return r.mbUnlinked; });
}

bool PropertySet::AddKeyCallback(const Symbol& key, FunctionBase* function) {
  if (!function) return false;
  KeyCallbacks* r = FindCallbacks(key);
  if (!r) {
    r = &mKeyCallbacks.emplace_back();
    r->mKey = key;
    IndexCallbacks(*r);
    NoteGraphChange();
  }
  r->mCallbacks.AddCallback(function);
  return true;
}

bool PropertySet::RemoveKeyCallback(const Symbol& key, const FunctionBase& function) {
  KeyCallbacks* r = FindCallbacks(key);
  if (!r) return false;
  const bool removed = r->mCallbacks.RemoveCallback(function);
  if (r->mCallbacks.IsEmpty()) {
    UnlinkCallbacks(*r);
    NoteGraphChange();
    PurgeEmptyCallbacks();
  }
  return removed;
}

bool PropertySet::RemoveAllCallbacks(const void* target) {
  bool any = false;
  for (KeyCallbacks& r : mKeyCallbacks) {
    if (r.mbUnlinked) continue;
    any = r.mCallbacks.RemoveCallbacksForTarget(target) > 0 || any;
    if (r.mCallbacks.IsEmpty()) UnlinkCallbacks(r);
  }
  NoteGraphChange();
  PurgeEmptyCallbacks();
  return any;
}

bool PropertySet::HasKeyCallback(const Symbol& key, const FunctionBase* function) {
  KeyCallbacks* r = FindCallbacks(key);
  if (!r) return false;
  return !function || r->mCallbacks.Contains(*function);
}

namespace {

// A set's record, locked while the set walks its callbacks: a callback may
// flush the cache or load something that needs the room, and the walk goes
// on over the set's own lists afterwards. A set that no record holds is not
// the cache's to free.
class WalkHold {
 public:
  explicit WalkHold(HandleObjectInfo* record) : mpRecord(record) {
    if (!mpRecord) return;
    mpRecord->ModifyHandleCount(1);
    mpRecord->ModifyLockCount(1);
  }
  ~WalkHold() {
    if (!mpRecord) return;
    mpRecord->ModifyLockCount(-1);
    mpRecord->ModifyHandleCount(-1);
  }
  WalkHold(const WalkHold&) = delete;
  WalkHold& operator=(const WalkHold&) = delete;

 private:
  HandleObjectInfo* mpRecord;
};

}  // namespace

int32_t PropertySet::CallCallbacks(const void* target) { return CallAllCallbacks(target, nullptr, 0); }

int32_t PropertySet::CallCallbacksForTargets(const void* const* targets, int32_t count) {
  return CallAllCallbacks(nullptr, targets, count);
}

int32_t PropertySet::CallAllCallbacks(const void* target, const void* const* targets, int32_t count) {
  const WalkHold hold(mpSelfRecord);
  int32_t total = 0;
  bool anySkipped = false;
  for (int32_t pass = 1; pass <= kCallbackPasses; ++pass) {
    int32_t passCalled = 0;
    ++mCallbackDepth;
    for (KeyCallbacks& r : mKeyCallbacks) {
      if (r.mbUnlinked || r.mCallbacks.IsEmpty()) continue;
      if (pass == 1) {
        r.mbSavedPending = r.mbPending;
      } else if (!r.mbPending) {
        continue;
      }
      bool skipped = false;
      int32_t called = 0;
      if (target) {
        called = r.mCallbacks.CallForTarget(target, this, r.mKey, &skipped);
      } else if (targets) {
        called = r.mCallbacks.CallForTargets(targets, count, this, r.mKey, &skipped);
      } else {
        PropertySet* holder = nullptr;
        KeyInfo* info = GetKeyInfo(r.mKey, eLookup_Parents, &holder);
        if (info && holder && !holder->mPropertyFlags.Test(eFlag_Transient)) {
          called = r.mCallbacks.Call(info->mValue.GetValuePtr(), info->mValue.GetType());
        }
      }
      if (called > 0) {
        r.mbPending = false;
        if (!skipped) r.mbSavedPending = false;
      }
      anySkipped = anySkipped || skipped;
      passCalled += called;
    }
    --mCallbackDepth;
    PurgeEmptyCallbacks();
    total += passCalled;
    if (passCalled == 0) break;
  }
  if (anySkipped) {
    for (KeyCallbacks& r : mKeyCallbacks) r.mbPending = r.mbSavedPending;
  }
  return total;
}

void PropertySet::NotifyKeyChanged(const Symbol& key) {
  PropertySet* holder = nullptr;
  if (KeyInfo* info = GetKeyInfo(key, eLookup_Parents, &holder)) NotifyChange(eChange_ValueChanged, holder, info);
}

void PropertySet::NotifyChange(uint32_t kind, PropertySet* source, KeyInfo* info) {
  if (info && this != source) {
    // Nothing here would take note (no callback on the key, no unsaved mark,
    // no children): the search for the key's owner is skipped.
    if (mChildren.empty() && !mPropertyFlags.Test(eFlag_RunTime) && !FindCallbacks(info->mKeyName)) return;
    // Shadowed here (by an own key or an earlier parent): invisible below too.
    if (FindKeyOwnerSet(info->mKeyName, true) != source) return;
  }
  bool match = false;
  if (info) {
    if (KeyCallbacks* r = FindCallbacks(info->mKeyName)) {
      r->mbPending = true;
      mChangeFlags |= eChange_CallbackPending;
      match = true;
    }
  }
  if (match && !(mChangeFlags & eChange_Queued)) {
    mChangeFlags |= kind | eChange_Queued;
    Queue().push_back(this);
  }
  if (mPropertyFlags.Test(eFlag_RunTime)) mChangeFlags |= eChange_Unsaved;
  if (!mChildren.empty()) {
    // A value written where it is kept: its route, when no listener is on it.
    const bool routed = info && this == source && kind == eChange_ValueChanged && FollowRoute(*info);
    if (!routed) NotifyChildren(kind, source, info);
  }
  // A change made by one of this set's own callbacks is picked up by the
  // pass loop that is running them.
  if (match && (kind & eChange_ValueChanged) && mPropertyFlags.Test(eFlag_ImmediateCallbacks) &&
      mCallbackDepth == 0) {
    ProcessPendingCallbacks(true);
  }
}

void PropertySet::NotifyChildren(uint32_t kind, PropertySet* source, KeyInfo* info) {
  PropertySetChildren::Walk walk(mChildren);
  for (size_t i = walk.Begin(); i < walk.End(); ++i) {
    if (PropertySet* c = walk.At(i)) c->NotifyChange(kind, source, info);
  }
}

bool PropertySet::FollowRoute(KeyInfo& info) {
  const uint32_t stamp = GetGraphStamp();
  PropertySetRoute::Data* route = info.mRoute.Find(stamp, this);
  if (!route) {
    PropertySetRoute::Data* found = info.mRoute.Reuse();
    if (!found) return false;
    found->mpSource = this;
    found->mbWalk = !CollectRoute(info.mKeyName, *found, this, stamp);
    // Finding it loaded a set: whatever was found may be out of date.
    if (GetGraphStamp() != stamp) return false;
    found->mStamp = stamp;
    route = found;
  }
  if (route->mbWalk) return false;
  for (const PropertySetRoute::Stop& stop : *route) {
    PropertySet* s = stop.mpSet;
    if (!s->mPropertyFlags.Test(eFlag_RunTime)) continue;
    if (stop.mbUnchecked) {
      // A leaf that became run-time: asked as the walk would ask it. Should
      // the question load a set, the walk finishes the notification.
      const bool seen = s->FindKeyOwnerSet(info.mKeyName, true) == this;
      if (GetGraphStamp() != stamp) return false;
      if (!seen) continue;
    }
    s->mChangeFlags |= eChange_Unsaved;
  }
  return true;
}

bool PropertySet::CollectRoute(const Symbol& key, PropertySetRoute::Data& stops, PropertySet* source,
                               uint32_t stamp) {
  // The tests of NotifyChange, in its order; a set with callbacks for the
  // key ends the search (the walk runs).
  PropertySetChildren::Walk walk(mChildren);
  for (size_t i = walk.Begin(); i < walk.End(); ++i) {
    PropertySet* c = walk.At(i);
    if (!c) continue;
    const bool leaf = c->mChildren.empty();
    const bool quiet = leaf && !c->mPropertyFlags.Test(eFlag_RunTime);
    if (quiet) {
      if (c->FindCallbacks(key)) return false;
    } else {
      const bool seen = c->FindKeyOwnerSet(key, true) == source;
      if (GetGraphStamp() != stamp) return false;
      if (!seen) continue;
      if (c->FindCallbacks(key)) return false;
    }
    if (!stops.Add(PropertySetRoute::Stop{c, quiet})) return false;
    if (!leaf && !c->CollectRoute(key, stops, source, stamp)) return false;
  }
  return true;
}

int32_t PropertySet::CallKeyCallbacks(const Symbol& key, KeyCallbacks* record) {
  if (!record) {
    record = FindCallbacks(key);  // the key's only live record
    if (!record) return 0;
  }
  KeyInfo* info = GetKeyInfo(key, eLookup_Parents);
  if (!info) return 0;
  const WalkHold hold(mpSelfRecord);
  ++mCallbackDepth;
  const int32_t called = record->mCallbacks.Call(info->mValue.GetValuePtr(), info->mValue.GetType());
  --mCallbackDepth;
  return called;
}

int32_t PropertySet::ProcessPendingCallbacks(bool children) {
  int32_t called = 0;
  const WalkHold hold(mpSelfRecord);
  if (mChangeFlags & eChange_CallbackPending) {
    // What the change callbacks trigger adds nothing to the event around it.
    EventScope suppress;
    for (int32_t pass = 1;; ++pass) {
      mChangeFlags &= ~static_cast<uint32_t>(eChange_CallbackPending);
      ++mCallbackDepth;
      for (KeyCallbacks& r : mKeyCallbacks) {
        if (r.mbUnlinked || !r.mbPending) continue;
        r.mbPending = false;
        called += CallKeyCallbacks(r.mKey, &r);
      }
      --mCallbackDepth;
      PurgeEmptyCallbacks();
      if (!(mChangeFlags & eChange_CallbackPending)) break;
      if (pass >= kCallbackPasses) {
        // A callback storm: the changes still pending are dropped.
        for (KeyCallbacks& r : mKeyCallbacks) r.mbPending = false;
        mChangeFlags &= ~static_cast<uint32_t>(eChange_CallbackPending);
        break;
      }
    }
  }
  if (mChangeFlags & eChange_Queued) Dequeue(this);
  const uint32_t remembered = mChangeFlags;
  mChangeFlags = (mPropertyFlags.Test(eFlag_RunTime) && (remembered & eChange_Unsaved)) ? static_cast<uint32_t>(eChange_Unsaved) : 0u;
  if (children && !mChildren.empty()) {
    PropertySetChildren::Walk walk(mChildren);
    for (size_t i = walk.Begin(); i < walk.End(); ++i) {
      PropertySet* c = walk.At(i);
      if (!c) continue;
      c->mChangeFlags |= remembered & ~static_cast<uint32_t>(eChange_Queued);
      called += c->ProcessPendingCallbacks(true);
    }
  }
  return called;
}

int32_t PropertySet::ProcessDeferredCallbacks() {
  auto& q = Queue();
  if (q.empty()) return 0;
  const int64_t limit = static_cast<int64_t>(q.size()) * kQueueStepsPerEntry;
  int32_t called = 0;
  for (int64_t step = 0; step < limit && !q.empty(); ++step) {
    called += q.front()->ProcessPendingCallbacks(false);
  }
  return called;
}

void PropertySet::RegisterPreferenceCallbacks(PropertySet& preferences) {
  preferences.AddKeyCallback(kEnableCallbacksForUnchangedKeys,
                             new FunctionImpl<void (*)(bool)>(&SetCallbacksForUnchangedKeys));
}

void PropertySet::UnregisterPreferenceCallbacks(PropertySet& preferences) {
  FunctionImpl<void (*)(bool)>* probe = new FunctionImpl<void (*)(bool)>(&SetCallbacksForUnchangedKeys);
  preferences.RemoveKeyCallback(kEnableCallbacksForUnchangedKeys, *probe);
  delete probe;
}

FunctionBase* PropertySet::MakeKeyFunction(const Symbol& key) { return new PropertyKeyFunction(this, key); }

// --- PropertyKeyFunction --------------------------------------------------------------------

bool PropertyKeyFunction::Equals(const FunctionBase& other) const {
  const auto* same = dynamic_cast<const PropertyKeyFunction*>(&other);
  return same && same->mpSet == mpSet && same->mKey == mKey;
}

void PropertyKeyFunction::Call(const void* value, MetaClassDescription* valueType) {
  if (!mpSet) return;
  PropertySet* holder = nullptr;
  PropertySet::KeyInfo* info = mpSet->GetKeyInfo(mKey, PropertySet::eLookup_Create, &holder);
  if (info && holder) info->SetValue(holder, value, valueType);
}
