/*
 * Holds notes in a map from id to plain pointer and does all creating, copying and deleting of
 * them itself. The map's key and the note's own id are kept equal, both when a note is added and
 * when one is read. The inherited generator supplies new ids, so copying, clearing and reading
 * each have to leave it in step with the map. Entries of the map are written and read by hand in
 * Serialize rather than through the member list.
 */
#include "dialog/dlg/NoteCollection.h"

#include <new>

#include "containers/ContainerSerialize.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

NoteCollection::NoteCollection(const NoteCollection& other) : NoteCollection() { *this = other; }

NoteCollection& NoteCollection::operator=(const NoteCollection& other) {
  if (this != &other) {
    Clear();
    for (const auto& [id, note] : other.mNotes) {
      if (note) mNotes[id] = Ptr<Note>(new Note(*note));
    }
  }
  // Has to come after Clear, which resets the generator. With notes 1 and 5 and a next id of 6 in
  // the source, the copy also hands out 6 next.
  miNextUniqueID = other.miNextUniqueID;
  return *this;
}

NoteCollection::~NoteCollection() { Clear(); }

MetaClassDescription* NoteCollection::GetTypeDescription() const { return ::GetTypeDescription<NoteCollection>(); }

int32_t NoteCollection::AddNote(Note** out) {
  Note* note = new (std::nothrow) Note();
  if (!note) return 0;
  note->miUniqueID = GetNextUniqueID(true);
  mNotes[note->miUniqueID] = Ptr<Note>(note);
  if (out) *out = note;
  return note->miUniqueID;
}

Note* NoteCollection::GetNote(int32_t id) {
  auto found = mNotes.find(id);
  return found == mNotes.end() ? nullptr : found->second.get();
}

bool NoteCollection::RemoveNote(int32_t id) {
  auto found = mNotes.find(id);
  if (found == mNotes.end()) return false;
  Note* note = found->second.get();
  // The slot goes before the note does, so the map never holds a pointer to a deleted note.
  mNotes.erase(found);
  delete note;
  return true;
}

void NoteCollection::Clear() {
  for (auto& entry : mNotes) delete entry.second.get();
  mNotes.clear();
  Reset();
}

void NoteCollection::GetNoteIDs(Set<int32_t>& out, bool clearFirst) const {
  if (clearFirst) out.clear();
  for (const auto& entry : mNotes) out.insert(entry.first);
}

bool NoteCollection::IsCategoryUsed(const String& category) const {
  for (const auto& [id, note] : mNotes) {
    if (!note) continue;
    for (const Ptr<Note::Entry>& entry : note->mEntries) {
      if (entry && entry->mCategory.EqualsIgnoreCase(category)) return true;
    }
  }
  return false;
}

int32_t NoteCollection::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  NoteCollection& collection = *static_cast<NoteCollection*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);

  // mNotes is flagged as not serialized, so this handles only the generator part; the count and
  // the notes follow it in the stream.
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;

  int32_t count = static_cast<int32_t>(collection.mNotes.size());
  stream.SerializeInt32(&count);
  MetaClassDescription* noteType = ::GetTypeDescription<Note>();
  if (stream.GetMode() != MetaStream::eMode_Read) {
    for (auto& entry : collection.mNotes) {
      const int32_t result = Meta::PerformSerialize(entry.second.get(), noteType, nullptr, &stream);
      if (result != eMetaOpResult_Succeeded) return result;
    }
    return eMetaOpResult_Succeeded;
  }

  if (count < 0 || !ContainerMeta::StoredCountFits(stream, count)) return eMetaOpResult_Failed;
  int32_t result = eMetaOpResult_Succeeded;
  for (int32_t i = 0; i < count; ++i) {
    Note* note = new (std::nothrow) Note();
    if (!note) {
      result = eMetaOpResult_OutOfMemory;
      break;
    }
    // The id is known only once the note has been read, so the note stays outside the map until
    // then and must be deleted here on failure. Notes read before the failing one remain in the
    // collection.
    result = Meta::PerformSerialize(note, noteType, nullptr, &stream);
    if (result == eMetaOpResult_Succeeded && stream.HasReadFault()) result = eMetaOpResult_Failed;
    if (result != eMetaOpResult_Succeeded) {
      delete note;
      break;
    }
    // Indexing makes an empty slot for a new id, and deleting its null pointer does nothing.
    Ptr<Note>& slot = collection.mNotes[note->miUniqueID];
    delete slot.get();  // a note stored twice: the later one stays
    slot = note;
  }
  // Also runs when the loop stopped early, so the notes that were kept are still covered. The map
  // is ordered, so its last key is the largest: a stored next id of 3 with a note 7 becomes 8. A
  // largest id at or beyond kWrapID leaves the counter as it was read.
  if (!collection.mNotes.empty()) {
    const int32_t largest = collection.mNotes.rbegin()->first;
    if (largest >= collection.miNextUniqueID && largest < UID::Generator::kWrapID) {
      collection.miNextUniqueID = largest + 1;
    }
  }
  return result;
}

void MetaBuilder<NoteCollection>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList(d, sOps).Add(eMetaOp_Serialize, &NoteCollection::Serialize);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<NoteCollection> members(d, sMembers);
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.Add("mNotes", &NoteCollection::mNotes, eMetaMemberFlag_NotSerialized);
}
