// The Exchange node (DlgNodeExchange.h).
#include "dialog/dlg/DlgNodeExchange.h"

#include <new>

#include "chore/Chore.h"
#include "containers/ContainerDescriptions.h"
#include "dialog/dlg/DlgLine.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNodeInstanceExchange.h"
#include "dialog/dlg/NoteCollection.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// Holds an exchange's lines and notes in two collections made on demand, and the ordered entries
// that name them by id. A flag bit in the node base mirrors the existence of each collection, and
// GetNotes, GetLines, RemoveNotes and RemoveLines change pointer and bit together. Serialize
// relies on those bits to know which collections follow the members in the stream. Removing a
// collection ends in PurgeEntries, which drops the entries left without a target. The agent remap
// is a separate table shared by the whole process.
DlgNodeFactoryExchange sExchangeNodeFactory;

// The agent remap: built before the program entry, destroyed at exit.
Map<String, String> sExchangeChoreAgentRemap;

// A copy of the collection (main heap), or null when there is none or no memory.
template <class Collection>
Collection* CopyOfExchangeCollection(const Collection* source) {
  return source ? new (std::nothrow) Collection(*source) : nullptr;
}

}  // namespace

DlgNodeClassInfo DlgNodeExchange::sClassInfo;
Flags DlgNodeExchange::sClassFlags;

DlgNodeExchange::DlgNodeExchange() : DlgNode(1) {}

// A collection that cannot be copied is left out: its flag is cleared and
// the entries that named it are purged, so the copy stays consistent.
DlgNodeExchange::DlgNodeExchange(const DlgNodeExchange& other)
    : DlgNode(other),
      mhChore(other.mhChore),
      mpNotes(CopyOfExchangeCollection(other.mpNotes)),
      mpLines(CopyOfExchangeCollection(other.mpLines)),
      mEntries(other.mEntries),
      mPriority(other.mPriority) {
  // The base copy brought the source's flags along; a bit left set beside a null pointer would
  // make Serialize create and store an empty collection.
  if (other.mpNotes && !mpNotes) mFlags.Clear(1);
  if (other.mpLines && !mpLines) mFlags.Clear(2);
  if ((other.mpNotes && !mpNotes) || (other.mpLines && !mpLines)) PurgeEntries();
}

// The members are still alive in this body, so the entry purge inside both calls works on a valid
// array.
DlgNodeExchange::~DlgNodeExchange() {
  RemoveNotes(true);
  RemoveLines(true);
}

MetaClassDescription* DlgNodeExchange::GetTypeDescription() { return ::GetTypeDescription<DlgNodeExchange>(); }

int32_t DlgNodeExchange::CollectLangResProxies(DlgLangResProxySet* out) {
  if (!mpLines) return 0;
  if (out) {
    // The set receives pointers to proxies inside the lines, so they hold only as long as those
    // lines stay in the collection.
    for (auto& [id, line] : mpLines->mLines) out->insert(&line.mLangResProxy);
  }
  // The count is that of the lines, with or without a set to fill, and is not reduced for proxies
  // the set already had.
  return static_cast<int32_t>(mpLines->mLines.size());
}

void DlgNodeExchange::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceExchange>(out, context, dlg);
}

Flags& DlgNodeExchange::GetClassFlags() { return ClassFlags(sClassFlags, 0x51); }

NoteCollection* DlgNodeExchange::GetNotes() {
  if (!mpNotes) {
    mpNotes = new (std::nothrow) NoteCollection;
    // Set only after the allocation succeeded, so the bit never claims a collection that could not
    // be made.
    if (mpNotes) mFlags.Set(1);
  }
  return mpNotes;
}

DlgLineCollection* DlgNodeExchange::GetLines() {
  if (!mpLines) {
    mpLines = new (std::nothrow) DlgLineCollection;
    if (mpLines) mFlags.Set(2);
  }
  return mpLines;
}

Note* DlgNodeExchange::GetNote(int32_t id) {
  NoteCollection* notes = GetNotes();
  return notes ? notes->GetNote(id) : nullptr;
}

DlgLine* DlgNodeExchange::GetLine(int32_t id) {
  DlgLineCollection* lines = GetLines();
  return lines ? lines->GetLine(id) : nullptr;
}

// Unlike GetNote, this never makes a collection, so a lookup leaves the flags and the stored form
// alone; PurgeEntries depends on that.
Note* DlgNodeExchange::FindNote(int32_t id) const { return mpNotes ? mpNotes->GetNote(id) : nullptr; }

DlgLine* DlgNodeExchange::FindLine(int32_t id) const { return mpLines ? mpLines->GetLine(id) : nullptr; }

void DlgNodeExchange::RemoveNotes(bool deleteIt) {
  if (!mpNotes) return;
  if (deleteIt) {
    delete mpNotes;
    // Has to be null before the purge below, whose FindNote would otherwise look into the deleted
    // collection.
    mpNotes = nullptr;
    mFlags.Clear(1);
  } else {
    // The emptied collection keeps its flag, because it still exists; Serialize drops it later if
    // it is still empty.
    mpNotes->Clear();
  }
  PurgeEntries();
}

void DlgNodeExchange::RemoveLines(bool deleteIt) {
  if (!mpLines) return;
  if (deleteIt) {
    delete mpLines;
    mpLines = nullptr;
    mFlags.Clear(2);
  } else {
    mpLines->Clear();
  }
  PurgeEntries();
}

int32_t DlgNodeExchange::GetEntryIDsOfType(int32_t type, DCArray<int32_t>* out) const {
  if (!out) return 0;
  int32_t appended = 0;
  for (const Entry& entry : mEntries) {
    // An id that the array could not take is not counted, so the result is what was really
    // appended, not the array's size.
    if (entry.mType == type && out->Add(entry.mID)) ++appended;
  }
  return appended;
}

void DlgNodeExchange::GetFirstLineText(String* out) const {
  if (!out || !mpLines) return;
  for (const Entry& entry : mEntries) {
    if (entry.mType != Entry::eLine) continue;
    if (const DlgLine* line = FindLine(entry.mID)) {
      *out = line->mLangResProxy.GetText(true);
      return;
    }
  }
}

void DlgNodeExchange::PurgeEntries() {
  for (int32_t i = mEntries.GetSize() - 1; i >= 0; --i) {
    const Entry& entry = mEntries[i];
    const bool gone = (entry.mType == Entry::eNote && !FindNote(entry.mID)) ||
                      (entry.mType == Entry::eLine && !FindLine(entry.mID));
    if (gone) mEntries.RemoveElement(i);
  }
}

Map<String, String>* DlgNodeExchange::GetChoreAgentRemap() { return &sExchangeChoreAgentRemap; }

void DlgNodeExchange::SetChoreAgentRemap(const Map<String, String>* remap) {
  // Null leaves the table as it is; emptying it takes ClearChoreAgentRemap.
  if (remap && remap != &sExchangeChoreAgentRemap) sExchangeChoreAgentRemap = *remap;
}

void DlgNodeExchange::ClearChoreAgentRemap() { sExchangeChoreAgentRemap.clear(); }

void DlgNodeExchange::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sExchangeNodeFactory; }

DlgNodeExchange& DlgNodeExchange::GetPrototype() {
  static DlgNodeExchange sPrototype;
  return sPrototype;
}

void DlgNodeExchange::RegisterClass() {
  // The temporary node serves just to read the flag mask, whereas the prototype is a static that
  // outlives the call, as the record needs.
  sClassInfo.Register("Exchange", kClassID, &sExchangeNodeFactory, DlgNodeExchange().GetClassFlags().mFlags,
                      &GetPrototype());
}

// Empty collections are dropped first, so they are never stored; after the
// members (whose node base carries mFlags, as just read when reading), each
// flagged collection follows, made when missing.
int32_t DlgNodeExchange::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  DlgNodeExchange* node = static_cast<DlgNodeExchange*>(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  if (!node || !stream) return eMetaOpResult_Failed;
  // Must come before the members: it clears the flag and purges the entries, and both are part of
  // what SerializeMembers stores.
  if (node->mpNotes && node->mpNotes->mNotes.empty()) node->RemoveNotes(true);
  if (node->mpLines && node->mpLines->mLines.empty()) node->RemoveLines(true);

  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  // When reading, mFlags now holds the stored bits, so GetNotes makes the collection that the
  // stream is about to fill. Notes go before lines in both directions; swapping them would misread
  // existing data.
  if (node->mFlags.Test(1)) {
    NoteCollection* notes = node->GetNotes();
    if (!notes) return eMetaOpResult_OutOfMemory;
    result = Meta::PerformSerialize(notes, ::GetTypeDescription<NoteCollection>(), nullptr, stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }
  if (node->mFlags.Test(2)) {
    DlgLineCollection* lines = node->GetLines();
    if (!lines) return eMetaOpResult_OutOfMemory;
    result = Meta::PerformSerialize(lines, ::GetTypeDescription<DlgLineCollection>(), nullptr, stream);
  }
  return result;
}

int32_t DlgNodeExchange::TouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  DlgNodeExchange* node = static_cast<DlgNodeExchange*>(pObj);
  // A handle that names no object is skipped, and the operation still succeeds, as it does for a
  // null node.
  if (node && node->mhChore.GetHandleObjectInfo()) {
    HandleMeta::TouchHandles(&node->mhChore, static_cast<const float*>(pFloat));
  }
  return eMetaOpResult_Succeeded;
}

int32_t DlgNodeExchange::GetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                          void* pInfo) {
  DlgNodeExchange* node = static_cast<DlgNodeExchange*>(pObj);
  if (!node) return eMetaOpResult_Failed;
  // The member walk does not reach the collections, which are plain pointers outside the
  // description, so they are walked separately below.
  Meta::GetObjectsOfType(pObj, d, m, pInfo);
  const auto walk = [pInfo](void* collection, MetaClassDescription* type) {
    // Prefers the operation the collection's type installs for itself and falls back on the
    // general member walk.
    MetaOperation f = type->GetOperationSpecialization(eMetaOp_GetObjectsOfType);
    (f ? f : &Meta::GetObjectsOfType)(collection, type, nullptr, pInfo);
  };
  if (node->mpNotes) walk(node->mpNotes, ::GetTypeDescription<NoteCollection>());
  if (node->mpLines) walk(node->mpLines, ::GetTypeDescription<DlgLineCollection>());
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<DlgNodeExchange>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  static MetaOperationDescription sOperations[3];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeExchange> members(d, sMembers);
  // The order of these calls is the stored order, so moving one changes the format. The base
  // carries mFlags, which Serialize needs before it reaches the collections.
  members.Add("mPriority", &DlgNodeExchange::mPriority);
  members.Add("mhChore", &DlgNodeExchange::mhChore);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mEntries", &DlgNodeExchange::mEntries, eMetaMemberFlag_Mark20);
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &DlgNodeExchange::Serialize);
  operations.Add(eMetaOp_TouchHandles, &DlgNodeExchange::TouchHandles);
  operations.Add(eMetaOp_GetObjectsOfType, &DlgNodeExchange::GetObjectsOfType);
}

void MetaBuilder<DlgNodeExchange::Entry>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaEnumDescription sTypes[2];
  MetaMemberList<DlgNodeExchange::Entry> members(d, sMembers);
  members.Add("mID", &DlgNodeExchange::Entry::mID);
  MetaMemberDescription& type = members.Add("mType", &DlgNodeExchange::Entry::mType, eMetaMemberFlag_EnumInt);
  MetaEnumList(type, sTypes).Add("eLine", DlgNodeExchange::Entry::eLine).Add("eNote", DlgNodeExchange::Entry::eNote);
}
