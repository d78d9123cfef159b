/*
 * Holds the elements of a dialog resource in six tables keyed by id (dialogs, branches, items,
 * exchanges, lines, texts) and offers look-up, removal, clean-up and stream reading and writing
 * over them. The lists mDialogs, mSoloItems and mTexts name the top-level elements and set the
 * order for index and name searches, while elements refer to their children by id. The tables own
 * their elements, which are freed by explicit deletes here. Reading takes the described members
 * first, then six counts, then the tables in a fixed order; after that, elements that nothing
 * references are purged, the rest are linked, and rules are named.
 */
#include "dialog/legacy/DialogResource.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "containers/ContainerSerialize.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// A missing id gives a null Ptr, and so does an id whose entry is null, so callers can follow a
// stale id from a list and need just one null test.
template <class T>
Ptr<T> FindIn(const Map<int32_t, Ptr<T>>& table, int32_t id) {
  auto it = table.find(id);
  return it == table.end() ? Ptr<T>() : it->second;
}

// A linear scan, since the tables are keyed by id and not by UID. If two elements share a UID, the
// one with the lower id is returned.
template <class T>
Ptr<T> FindByUID(const Map<int32_t, Ptr<T>>& table, uint32_t uid) {
  for (const auto& entry : table) {
    if (entry.second && entry.second->mUID == uid) return entry.second;
  }
  return nullptr;
}

// The index is a position in the list, not an id: with a list of {7, 3}, index 1 gives the element
// with id 3. The result is also null when the list names an id that the table lacks.
template <class T>
Ptr<T> AtIndex(const Map<int32_t, Ptr<T>>& table, const DArray<int32_t>& list, int32_t index) {
  if (index < 0 || index >= list.GetSize()) return nullptr;
  return FindIn(table, list[index]);
}

// Searches in list order and ignores case, so the first of two equal names wins. An element that
// is in the table but not in the list is not found.
template <class T>
Ptr<T> ByName(const Map<int32_t, Ptr<T>>& table, const DArray<int32_t>& list, const String& name) {
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    Ptr<T> element = FindIn(table, list[i]);
    if (element && element->mName.EqualsIgnoreCase(name)) return element;
  }
  return nullptr;
}

// Every occurrence of id out of the list; the others keep their order.
void RemoveFromList(DArray<int32_t>& list, int32_t id) {
  // Compacts in place: removing 4 from {4, 9, 4, 2} moves 9 and 2 to the front and leaves kept at
  // 2. The write position never passes the read position, so no unread id is overwritten.
  int32_t kept = 0;
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    if (list[i] != id) list[kept++] = list[i];
  }
  list.mSize = kept;
}

// The erase, the subtree, the delete.
template <class T>
bool RemoveFrom(Map<int32_t, Ptr<T>>& table, int32_t id) {
  auto it = table.find(id);
  if (it == table.end()) return false;
  // The pointer is saved because the erase destroys the entry. Erasing before RemoveChildren means
  // that a nested removal of the same id finds nothing and returns false, so the element cannot be
  // deleted twice.
  T* element = it->second.get();
  table.erase(it);
  if (element) {
    element->RemoveChildren();
    delete element;
  }
  // True means that the id was in the table, even if its entry was null; callers use this to
  // decide whether to clean their top-level list.
  return true;
}

// The keys of a table that keep is false for, ascending.
template <class T, class Keep>
std::vector<int32_t> KeysToRemove(const Map<int32_t, Ptr<T>>& table, Keep keep) {
  // The keys are copied out because the removals that follow change the table, which would
  // invalidate an iterator still walking it.
  std::vector<int32_t> out;
  for (const auto& entry : table) {
    if (!keep(entry.first)) out.push_back(entry.first);
  }
  return out;
}

// The ids one clean-up step keeps: gathered, then sorted once, then asked.
class KeptIds {
 public:
  // Has sorts once and Add does not reset mbSorted, so all ids of a step must be added before the
  // first Has, and Clear must come before the next step's ids. An id added after the sort could be
  // missed by the binary search.
  void Clear() {
    mIds.clear();
    mbSorted = false;
  }
  void Add(int32_t id) { mIds.push_back(id); }
  void AddAll(const DArray<int32_t>& list) { mIds.insert(mIds.end(), list.mpStorage, list.mpStorage + list.GetSize()); }
  // Duplicate ids are harmless here: an element referenced twice simply appears twice in the
  // sorted run.
  bool Has(int32_t id) {
    if (!mbSorted) {
      std::sort(mIds.begin(), mIds.end());
      mbSorted = true;
    }
    return std::binary_search(mIds.begin(), mIds.end(), id);
  }

 private:
  std::vector<int32_t> mIds;
  bool mbSorted = false;
};

// Deletes the elements without calling RemoveChildren, as the children sit in tables of their own
// that are emptied the same way.
template <class T>
void DeleteAll(Map<int32_t, Ptr<T>>& table) {
  for (auto& entry : table) delete entry.second.get();
  table.clear();
}

template <class T>
void NameRules(Map<int32_t, Ptr<T>>& table) {
  for (auto& entry : table) {
    if (entry.second && entry.second->mFlags.Test(DialogBase::eFlag_HasRule)) entry.second->NameRule();
  }
}

}  // namespace

DialogResource::~DialogResource() {
  DeleteAll(mResDialogs);
  DeleteAll(mResBranches);
  DeleteAll(mResItems);
  DeleteAll(mResExchanges);
  DeleteAll(mResLines);
  DeleteAll(mResTexts);
}

// --- Look-ups ------------------------------------------------------------------------------------

Ptr<DialogDialog> DialogResource::GetResDialog(int32_t id) const { return FindIn(mResDialogs, id); }
Ptr<DialogBranch> DialogResource::GetResBranch(int32_t id) const { return FindIn(mResBranches, id); }
Ptr<DialogItem> DialogResource::GetResItem(int32_t id) const { return FindIn(mResItems, id); }
Ptr<DialogExchange> DialogResource::GetResExchange(int32_t id) const { return FindIn(mResExchanges, id); }
Ptr<DialogLine> DialogResource::GetResLine(int32_t id) const { return FindIn(mResLines, id); }
Ptr<DialogText> DialogResource::GetResText(int32_t id) const { return FindIn(mResTexts, id); }

Ptr<DialogDialog> DialogResource::FindDialogByUID(uint32_t uid) const { return FindByUID(mResDialogs, uid); }
Ptr<DialogBranch> DialogResource::FindBranchByUID(uint32_t uid) const { return FindByUID(mResBranches, uid); }
Ptr<DialogItem> DialogResource::FindItemByUID(uint32_t uid) const { return FindByUID(mResItems, uid); }
Ptr<DialogExchange> DialogResource::FindExchangeByUID(uint32_t uid) const { return FindByUID(mResExchanges, uid); }
Ptr<DialogLine> DialogResource::FindLineByUID(uint32_t uid) const { return FindByUID(mResLines, uid); }
Ptr<DialogText> DialogResource::FindTextByUID(uint32_t uid) const { return FindByUID(mResTexts, uid); }

// Tries the kinds from dialog down to text, so a UID shared by two kinds yields the higher kind,
// such as a branch before an item.
Ptr<DialogBase> DialogResource::FindElementByUID(uint32_t uid) const {
  if (Ptr<DialogDialog> dialog = FindDialogByUID(uid)) return dialog;
  if (Ptr<DialogBranch> branch = FindBranchByUID(uid)) return branch;
  if (Ptr<DialogItem> item = FindItemByUID(uid)) return item;
  if (Ptr<DialogExchange> exchange = FindExchangeByUID(uid)) return exchange;
  if (Ptr<DialogLine> line = FindLineByUID(uid)) return line;
  return FindTextByUID(uid);
}

Ptr<DialogDialog> DialogResource::GetDialogAt(int32_t index) const { return AtIndex(mResDialogs, mDialogs, index); }
Ptr<DialogItem> DialogResource::GetSoloItemAt(int32_t index) const { return AtIndex(mResItems, mSoloItems, index); }
Ptr<DialogText> DialogResource::GetTextAt(int32_t index) const { return AtIndex(mResTexts, mTexts, index); }

Ptr<DialogDialog> DialogResource::FindDialogByName(const String& name) const {
  return ByName(mResDialogs, mDialogs, name);
}

// Differs from ByName in that a hidden item does not end the search: with visibleOnly, a hidden
// "Door" followed by a visible "door" returns the second. DialogManager passes false to check or
// start a request and true when it asks for a pending item.
Ptr<DialogItem> DialogResource::FindSoloItemByName(const String& name, bool visibleOnly) const {
  for (int32_t i = 0; i < mSoloItems.GetSize(); ++i) {
    Ptr<DialogItem> item = FindIn(mResItems, mSoloItems[i]);
    if (item && item->mName.EqualsIgnoreCase(name) && (!visibleOnly || item->IsVisible())) return item;
  }
  return nullptr;
}

Ptr<DialogText> DialogResource::FindTextByName(const String& name) const { return ByName(mResTexts, mTexts, name); }

// --- Removal -------------------------------------------------------------------------------------

void DialogResource::RemoveResDialog(int32_t id) {
  // The list is touched only if the table held the id. An id listed without an element therefore
  // stays in mDialogs, and look-ups through it give null.
  if (RemoveFrom(mResDialogs, id)) RemoveFromList(mDialogs, id);
}

// Branches have no top-level list, and the mBranches of a dialog that names this id is not changed
// here; the id then resolves to null.
void DialogResource::RemoveResBranch(int32_t id) { RemoveFrom(mResBranches, id); }

void DialogResource::RemoveResItem(int32_t id) {
  // For an item that belongs to a branch, the pass over mSoloItems finds nothing to take out.
  if (RemoveFrom(mResItems, id)) RemoveFromList(mSoloItems, id);
}

void DialogResource::RemoveResExchange(int32_t id) { RemoveFrom(mResExchanges, id); }

void DialogResource::RemoveResLine(int32_t id) { RemoveFrom(mResLines, id); }

void DialogResource::RemoveResText(int32_t id) {
  if (RemoveFrom(mResTexts, id)) RemoveFromList(mTexts, id);
}

// Each step gathers what the kind above still references, then removes the
// rest in ascending id order (a removal takes its subtree along, so later
// steps see the smaller tables).
void DialogResource::PurgeUnreferencedElements() {
  KeptIds kept;
  // Captures kept by reference, so the same predicate serves each step with whatever ids kept
  // holds at that time.
  auto keep = [&](int32_t key) { return kept.Has(key); };
  kept.AddAll(mDialogs);
  for (int32_t id : KeysToRemove(mResDialogs, keep)) RemoveResDialog(id);

  // The walk must go from the top down. If dialog 5 is not in mDialogs it is already gone here, so
  // a branch that only it named is not gathered and goes too; in the reverse order that branch
  // would survive.
  kept.Clear();
  for (const auto& entry : mResDialogs) {
    if (entry.second) kept.AddAll(entry.second->mBranches);
  }
  for (int32_t id : KeysToRemove(mResBranches, keep)) RemoveResBranch(id);

  kept.Clear();
  // Solo items are roots in their own right and need no branch to name them, so they are added
  // before the branch lists.
  kept.AddAll(mSoloItems);
  // A branch refers to items through three lists; leaving one out would delete items still in use.
  for (const auto& entry : mResBranches) {
    if (!entry.second) continue;
    kept.AddAll(entry.second->mItems);
    kept.AddAll(entry.second->mEnterItems);
    kept.AddAll(entry.second->mExitItems);
  }
  for (int32_t id : KeysToRemove(mResItems, keep)) RemoveResItem(id);

  kept.Clear();
  for (const auto& entry : mResItems) {
    if (entry.second) kept.AddAll(entry.second->mExchanges);
  }
  for (int32_t id : KeysToRemove(mResExchanges, keep)) RemoveResExchange(id);

  kept.Clear();
  for (const auto& entry : mResExchanges) {
    if (!entry.second) continue;
    const DArray<DialogExchange::ExchangeElem>& elems = entry.second->mElems;
    for (int32_t i = 0; i < elems.GetSize(); ++i) {
      if (elems[i].mType == DialogExchange::ExchangeElem::eLine) kept.Add(elems[i].mID);
    }
  }
  for (int32_t id : KeysToRemove(mResLines, keep)) RemoveResLine(id);

  kept.Clear();
  // For texts, mTexts is the only reference that counts.
  kept.AddAll(mTexts);
  for (int32_t id : KeysToRemove(mResTexts, keep)) RemoveResText(id);
}

// Each dialog and solo item is resolved from the same empty map, so no style guide carries over
// from one top-level element to the next.
void DialogResource::ResolveStyleGuides() {
  const Map<String, StyleGuideRef> none;
  for (int32_t i = 0; i < mDialogs.GetSize(); ++i) {
    if (Ptr<DialogDialog> dialog = GetDialogAt(i)) dialog->ResolveStyleGuides(none);
  }
  for (int32_t i = 0; i < mSoloItems.GetSize(); ++i) {
    if (Ptr<DialogItem> item = GetSoloItemAt(i)) item->ResolveStyleGuides(none);
  }
}

// --- Reading and writing -------------------------------------------------------------------------

template <class T>
int32_t DialogResource::WriteTable(MetaStream& stream, Map<int32_t, Ptr<T>>& table) {
  // All keys go out before the first element, in ascending order, which is the layout ReadTable
  // expects and what lets it append without searching.
  for (const auto& entry : table) {
    uint32_t key = static_cast<uint32_t>(entry.first);
    stream.SerializeUInt32(&key);
  }
  // The first failure is the one reported, but the remaining elements are still written.
  int32_t result = eMetaOpResult_Succeeded;
  for (const auto& entry : table) {
    T* element = entry.second.get();
    if (!element) continue;
    int32_t r;
    if constexpr (std::is_same_v<T, DialogLine>) {
      // A line is stored without its rule, which it keeps in memory.
      Rule* rule = element->mpRule;
      // The whole flag set is saved instead of setting the rule bit again afterwards, so a line
      // that did not have the bit does not gain it. Pointer and flags are put back whether or not
      // the write succeeded.
      const Flags flags = element->mFlags;
      element->mpRule = nullptr;
      element->mFlags.Clear(DialogBase::eFlag_HasRule);
      r = Meta::PerformSerialize(element->GetDialogBase(), element->GetMetaClassDescription(), nullptr, &stream);
      element->mpRule = rule;
      element->mFlags = flags;
    } else {
      r = Meta::PerformSerialize(element->GetDialogBase(), element->GetMetaClassDescription(), nullptr, &stream);
    }
    if (r != eMetaOpResult_Succeeded && result == eMetaOpResult_Succeeded) result = r;
  }
  return result;
}

template <class T>
int32_t DialogResource::ReadTable(MetaStream& stream, int32_t count, Map<int32_t, Ptr<T>>& table) {
  if (count <= 0) return eMetaOpResult_Succeeded;
  // Every key takes four bytes, and every element more: a count that the
  // data left cannot hold is refused before anything is reserved.
  if (count > 0x1FFFFFFF || !ContainerMeta::StoredCountFits(stream, count * 4)) return eMetaOpResult_Failed;
  std::vector<int32_t> keys(static_cast<size_t>(count));
  for (int32_t& key : keys) {
    uint32_t value = 0;
    stream.SerializeUInt32(&value);
    key = static_cast<int32_t>(value);
  }
  // Checked once after the loop and before any key is used, since a key that could not be read may
  // still be 0.
  if (stream.HasReadFault()) return eMetaOpResult_Failed;
  MetaClassDescription* type = GetTypeDescription<T>();
  MetaOperation serialize = type->GetOperationSpecialization(eMetaOp_Serialize);
  // Types without a serialize operation of their own are read member by member.
  if (!serialize) serialize = &Meta::SerializeMembers;
  for (int32_t k = 0; k < count; ++k) {
    T* element = new T();
    int32_t result = serialize(element, type, nullptr, &stream);
    // An operation may report success although the stream ran short, so the fault is checked per
    // element. The failed element is not in the table yet and must be deleted here; those read
    // earlier stay, owned by the table.
    if (result == eMetaOpResult_Succeeded && stream.HasReadFault()) result = eMetaOpResult_Failed;
    if (result != eMetaOpResult_Succeeded) {
      delete element;
      return result;
    }
    element->mpResource = this;
    const int32_t key = keys[static_cast<size_t>(k)];
    // Written tables come in ascending key order: each entry goes at the end
    // without a search. A key read twice keeps the later element.
    if (table.empty() || std::prev(table.end())->first < key) {
      table.emplace_hint(table.end(), key, Ptr<T>(element));
      continue;
    }
    Ptr<T>& slot = table[key];
    // For a new key the slot was just created as null, and deleting null does nothing; for a
    // repeated key this frees the earlier element before it is replaced.
    delete slot.get();
    slot = element;
  }
  return eMetaOpResult_Succeeded;
}

// Needs mDialogs, mSoloItems and mTexts to be read already, because the purge deletes whatever
// cannot be reached from them. Purging first also spares linking and naming elements that are
// about to go. Linking starts at the dialogs and solo items; texts have no link step.
void DialogResource::LinkAndNameAfterLoad() {
  PurgeUnreferencedElements();
  for (int32_t i = 0; i < mDialogs.GetSize(); ++i) {
    if (Ptr<DialogDialog> dialog = GetResDialog(mDialogs[i])) dialog->LinkChildren();
  }
  for (int32_t i = 0; i < mSoloItems.GetSize(); ++i) {
    if (Ptr<DialogItem> item = GetResItem(mSoloItems[i])) item->LinkChildren();
  }
  NameRules(mResDialogs);
  NameRules(mResBranches);
  NameRules(mResItems);
  NameRules(mResExchanges);
  NameRules(mResLines);
  NameRules(mResTexts);
}

int32_t DialogResource::Serialize(MetaStream& stream, MetaClassDescription* description) {
  const int32_t members = Meta::SerializeMembers(this, description, nullptr, &stream);
  if (members != eMetaOpResult_Succeeded) return members;
  // One array serves both directions: a write sends these sizes, a read overwrites them. The order
  // must match the order of the table calls below, or counts would be applied to the wrong kinds.
  uint32_t counts[6] = {static_cast<uint32_t>(mResDialogs.size()),  static_cast<uint32_t>(mResBranches.size()),
                        static_cast<uint32_t>(mResItems.size()),    static_cast<uint32_t>(mResExchanges.size()),
                        static_cast<uint32_t>(mResLines.size()),    static_cast<uint32_t>(mResTexts.size())};
  for (uint32_t& count : counts) stream.SerializeUInt32(&count);

  if (stream.GetMode() != MetaStream::eMode_Read) {
    int32_t result = WriteTable(stream, mResDialogs);
    // A braced list is evaluated from left to right, so the tables reach the stream in this order.
    // All are written even if one fails, and the first failure is returned.
    for (const int32_t r : {WriteTable(stream, mResBranches), WriteTable(stream, mResItems),
                            WriteTable(stream, mResExchanges), WriteTable(stream, mResLines),
                            WriteTable(stream, mResTexts)}) {
      if (r != eMetaOpResult_Succeeded && result == eMetaOpResult_Succeeded) result = r;
    }
    return result;
  }

  // A fault in the members or counts returns here, before any table is read and without the
  // linking step.
  if (stream.HasReadFault()) return eMetaOpResult_Failed;
  int32_t result = eMetaOpResult_Succeeded;
  // After the first failure the remaining tables are skipped, as the stream position no longer
  // matches their start.
  auto read = [&](auto& table, uint32_t count) {
    if (result == eMetaOpResult_Succeeded) {
      // A count such as 0x80000000 would become negative in the cast, and ReadTable would take it
      // for an empty table and report success.
      result = count > 0x7FFFFFFFu ? eMetaOpResult_Failed : ReadTable(stream, static_cast<int32_t>(count), table);
    }
  };
  read(mResDialogs, counts[0]);
  read(mResBranches, counts[1]);
  read(mResItems, counts[2]);
  read(mResExchanges, counts[3]);
  read(mResLines, counts[4]);
  read(mResTexts, counts[5]);
  // What was read is linked even after a failure, so that the tables stay
  // whole for whoever looks at them.
  LinkAndNameAfterLoad();
  return result;
}

// --- Type description ----------------------------------------------------------------------------

namespace {

int32_t DialogResourceSerializeOp(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  return static_cast<DialogResource*>(pObj)->Serialize(*static_cast<MetaStream*>(pStream), d);
}

int32_t DialogResourcePostSerializeOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj) return eMetaOpResult_Failed;
  Meta::PostSerializeMembers(pObj, d, m, pStream);
  return eMetaOpResult_Succeeded;
}

// The name is not among the members described below, so it comes in through this operation; pName
// must point to a String.
int32_t DialogResourceSetObjectNameOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<DialogResource*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<DialogResource>::BuildTypeDescription(MetaClassDescription& d) {
  // The arrays are static so that they outlive this call, and their sizes equal the number of Add
  // calls below: 4 operations and 19 members. Adding an entry means raising the size as well.
  static MetaOperationDescription sOperations[4];
  static MetaMemberDescription sMembers[19];
  d.mpExt = "dlg";
  MetaOperationList operations(d, sOperations);
  operations.Add(16, &DialogBase::OnNothing);
  operations.Add(eMetaOp_Serialize, &DialogResourceSerializeOp);
  operations.Add(eMetaOp_PostSerialize, &DialogResourcePostSerializeOp);
  operations.Add(eMetaOp_SetObjectName, &DialogResourceSetObjectNameOp);
  MetaMemberList<DialogResource> members(d, sMembers);
  members.Add("miNextDialogID", &DialogResource::miNextDialogID);
  members.Add("miNextBranchID", &DialogResource::miNextBranchID);
  members.Add("miNextItemID", &DialogResource::miNextItemID);
  members.Add("miNextExchangeID", &DialogResource::miNextExchangeID);
  members.Add("miNextLineID", &DialogResource::miNextLineID);
  members.Add("miNextTextID", &DialogResource::miNextTextID);
  members.Add("miNextChoreID", &DialogResource::miNextChoreID);
  members.Add("mDialogs", &DialogResource::mDialogs);
  members.Add("mSoloItems", &DialogResource::mSoloItems);
  members.Add("mTexts", &DialogResource::mTexts);
  members.Add("mProjectID", &DialogResource::mProjectID);
  members.Add("mResourcePath", &DialogResource::mResourcePath);
  members.Add("mTaskID", &DialogResource::mTaskID);
  // The six tables are described but flagged as not serialized, because Serialize stores them
  // itself after the counts; without the flag, the member pass would handle them too.
  members.Add("mResDialogs", &DialogResource::mResDialogs, eMetaMemberFlag_NotSerialized);
  members.Add("mResBranches", &DialogResource::mResBranches, eMetaMemberFlag_NotSerialized);
  members.Add("mResItems", &DialogResource::mResItems, eMetaMemberFlag_NotSerialized);
  members.Add("mResExchanges", &DialogResource::mResExchanges, eMetaMemberFlag_NotSerialized);
  members.Add("mResLines", &DialogResource::mResLines, eMetaMemberFlag_NotSerialized);
  members.Add("mResTexts", &DialogResource::mResTexts, eMetaMemberFlag_NotSerialized);
}
