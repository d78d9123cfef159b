/*
 * Keeps a note as a named list of entries, and creates, finds, copies, deletes and stores them.
 * The note owns its entries: they are allocated here, and each removal takes the pointer out of
 * the list before deleting the object. The note is also the id generator for its entries, so its
 * counter has to travel with them through copying and loading. The type descriptions at the end
 * connect this to the meta system, which calls Serialize to read and write a note. A separate
 * function writes the default properties of the note tool.
 */
#include "dialog/dlg/Note.h"

#include <algorithm>

#include "containers/ContainerSerialize.h"
#include "handles/PropertySet.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/ProgramServices.h"
#include "render/device/Rect.h"

namespace {

constexpr int32_t kNoteMetaOp4 = 4;    // registered; answers 1 and does nothing
constexpr int32_t kNoteMetaOp32 = 32;  // the same

// AddEntry reads the author under this key and WriteNoteToolProps writes its default, so both must
// use the same one.
const Symbol kNoteUserNameKey("Note User Name");

}  // namespace

// --- Note::Entry ----------------------------------------------------------------------------------

MetaClassDescription* Note::Entry::GetTypeDescription() const { return ::GetTypeDescription<Entry>(); }

MetaClassDescription* Note::Entry::GetTypeDescription() { return ::GetTypeDescription<Entry>(); }

// --- Note -----------------------------------------------------------------------------------------

Note::Note(const Note& other) : Note() { *this = other; }

// Makes a deep copy: the old entries are deleted and each entry of the other note is cloned, so
// neither note deletes the other's. Null entries are not carried over. Without the self test,
// ClearEntries would empty the very list about to be copied.
Note& Note::operator=(const Note& other) {
  if (this != &other) {
    ClearEntries();
    mName = other.mName;
    for (const Ptr<Entry>& entry : other.mEntries) {
      if (entry) mEntries.Add(Ptr<Entry>(new Entry(*entry)));
    }
  }
  miUniqueID = other.miUniqueID;
  // The clones keep their ids, so the counter has to come along; otherwise the copy could hand out
  // an id that one of them already has.
  miNextUniqueID = other.miNextUniqueID;
  return *this;
}

Note::~Note() { ClearEntries(); }

MetaClassDescription* Note::GetTypeDescription() const { return ::GetTypeDescription<Note>(); }

// The returned entry still belongs to the note, so callers must not delete it. Null means that
// memory ran out or the list could not grow.
Note::Entry* Note::AddEntry() {
  Entry* entry = new (std::nothrow) Entry();
  if (!entry) return nullptr;
  entry->mStamp.SetToNow();
  entry->miUniqueID = GetNextUniqueID(true);
  entry->AssignNewID();
  if (!mEntries.Add(Ptr<Entry>(entry))) {
    delete entry;
    return nullptr;
  }
  const Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  // Without loaded preferences the entry is still added and its author is left as constructed.
  if (PropertySet* set = preferences.Get()) set->GetKeyValue<String>(kNoteUserNameKey, &entry->mAuthor, 1);
  return entry;
}

Note::Entry* Note::GetEntry(int32_t id) {
  for (Ptr<Entry>& entry : mEntries) {
    if (entry && entry->miUniqueID == id) return entry.get();
  }
  return nullptr;
}

// Deletes the first entry with the id and stops; an unknown id changes nothing.
void Note::RemoveEntry(int32_t id) {
  for (int32_t i = 0; i < mEntries.GetSize(); ++i) {
    if (mEntries[i] && mEntries[i]->miUniqueID == id) {
      // The raw pointer is saved first, since the list slot is gone once the element is removed.
      Entry* entry = mEntries[i].get();
      mEntries.RemoveElement(i);
      delete entry;
      return;
    }
  }
}

void Note::ClearEntries() {
  while (mEntries.GetSize() > 0) {
    Entry* entry = mEntries[0].get();
    mEntries.RemoveElement(0);
    delete entry;
  }
}

// The stored order is the described members, the entry count, then each entry. Reading and writing
// share the first two steps and must keep that order.
int32_t Note::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Note& note = *static_cast<Note*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;

  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;

  int32_t count = note.mEntries.GetSize();
  stream.SerializeInt32(&count);
  MetaClassDescription* entryType = ::GetTypeDescription<Entry>();
  if (!reading) {
    for (Ptr<Entry>& entry : note.mEntries) {
      const int32_t result = Meta::PerformSerialize(entry.get(), entryType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
    return eMetaOpResult_Succeeded;
  }

  // The count comes from the stream, so it is checked before the loop allocates anything for it.
  if (count < 0 || !ContainerMeta::StoredCountFits(stream, count)) return eMetaOpResult_Failed;
  // Reading hands each new entry a placeholder id (the stored one replaces
  // it); the stored counter is put back afterwards.
  const int32_t storedNext = note.GetNextUniqueID(true);
  int32_t result = eMetaOpResult_Succeeded;
  int32_t largest = 0;
  for (int32_t i = 0; i < count; ++i) {
    Entry* entry = new (std::nothrow) Entry();
    if (!entry) {
      result = eMetaOpResult_OutOfMemory;
      break;
    }
    entry->miUniqueID = note.GetNextUniqueID(true);
    result = Meta::PerformSerialize(entry, entryType, nullptr, &stream);
    // A read can report success although the stream ran into a fault, so the fault is tested
    // separately after each entry.
    if (result == eMetaOpResult_Succeeded && stream.HasReadFault()) result = eMetaOpResult_Failed;
    if (result != eMetaOpResult_Succeeded || !note.mEntries.Add(Ptr<Entry>(entry))) {
      // The entry is not in the list on this path, so it is deleted here. Entries read before it
      // stay in the note.
      delete entry;
      if (result == eMetaOpResult_Succeeded) result = eMetaOpResult_OutOfMemory;
      break;
    }
    largest = std::max(largest, entry->miUniqueID);
  }
  note.miNextUniqueID = storedNext;
  // Lifts the counter above the ids just read: with a stored counter of 5 and a largest id of 7 it
  // becomes 8, while a largest id of 4 leaves it at 5. Ids from kWrapID up do not move it.
  if (largest >= note.miNextUniqueID && largest < UID::Generator::kWrapID) note.miNextUniqueID = largest + 1;
  return result;
}

// --- Note tool defaults ---------------------------------------------------------------------------

bool WriteNoteToolProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const String empty;
  const bool noFilter = false;
  Rect position;
  position.left = 100;
  position.top = 100;
  position.right = 600;
  position.bottom = 450;
  set.SetKeyValue<String>(kNoteUserNameKey, &empty, true);
  set.SetKeyValue<String>(Symbol("Note Current Category"), &empty, true);
  set.SetKeyValue<bool>(Symbol("Note Filter By Category"), &noFilter, true);
  set.SetKeyValue<Rect>(Symbol("Note Editor Position"), &position, true);
  return WritePropertySetToLocation(location, String("tool_note.prop"), set);
}

// --- Descriptions ---------------------------------------------------------------------------------

void MetaBuilder<Note::Entry>::BuildTypeDescription(MetaClassDescription& d) {
  using E = Note::Entry;
  // The array size has to match the two bases and four members added below; a new member needs a
  // larger array.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<E> members(d, sMembers);
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner");
  members.Add("mAuthor", &E::mAuthor);
  members.Add("mStamp", &E::mStamp);
  members.Add("mCategory", &E::mCategory);
  members.Add("mText", &E::mText);
}

void MetaBuilder<Note>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "note";
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Note::Serialize);
  ops.Add(kNoteMetaOp4, &Meta::Handled);
  ops.Add(kNoteMetaOp32, &Meta::Handled);
  static MetaMemberDescription sMembers[4];
  MetaMemberList<Note> members(d, sMembers);
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  // Not serialized through the member list, because Serialize writes the count and the entries
  // itself.
  members.Add("mEntries", &Note::mEntries, eMetaMemberFlag_NotSerialized);
  members.Add("mName", &Note::mName);
}
