/*
 * Works on a play list, mElems, that mixes spoken lines and notes, told apart by mType. Line
 * numbers count the line entries only, so they differ from list positions as soon as a note comes
 * earlier. GetLine turns such a number into a line through mpResource, and most walks over the
 * lines go through it, skipping null results. The exchange's own display text is handled beside
 * its lines.
 */
#include "dialog/legacy/DialogExchange.h"

#include "dialog/legacy/DialogResource.h"
#include "gamelogic/Rule.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"

DialogExchange::DialogExchange() : DialogBase(eDialogExchange) { OnCreated(); }

Handle<PropertySet> DialogExchange::GetDefaultProps() { return FindDefaultProps(kDefaultExchangeProps); }

// Only line entries are removed from the resource, last first; notes are dropped with mNotes. The
// ids stay in mElems until the loop is over.
void DialogExchange::RemoveChildren() {
  for (int32_t i = mElems.GetSize() - 1; i >= 0; --i) {
    if (mElems[i].mType == ExchangeElem::eLine && mpResource) mpResource->RemoveResLine(mElems[i].mID);
  }
  mElems.mSize = 0;
  mNotes.Clear();
}

void DialogExchange::CollectLangResIDs(DCArray<int32_t>& ids) {
  // The exchange's own display text comes first and is added even when there are no lines.
  ids.Add(mDispTextProxy.mLangID);
  for (int32_t n = 0; n < GetNumLines(); ++n) {
    if (Ptr<DialogLine> line = GetLine(n)) line->CollectLangResIDs(ids);
  }
}

void DialogExchange::CountLangResIDs(Map<int32_t, int32_t>& counts) {
  ++counts[mDispTextProxy.mLangID];
  // GetNumLines and GetLine each walk mElems from the front, so this loop's cost grows with the
  // square of the list's length.
  for (int32_t n = 0; n < GetNumLines(); ++n) {
    if (Ptr<DialogLine> line = GetLine(n)) line->CountLangResIDs(counts);
  }
}

// The display text wins; when it is empty the first line's text stands in, and with no line to be
// found the name is empty. The refresh flag is passed to whichever text is read.
String DialogExchange::GetName(bool refresh) {
  String text = mDispTextProxy.GetText(refresh);
  if (!text.empty()) return text;
  if (Ptr<DialogLine> line = GetNumLines() > 0 ? GetLine(0) : nullptr) return line->mLangResProxy.GetText(refresh);
  return String();
}

void DialogExchange::ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) {
  // The result is kept in the exchange itself and is not handed on to the lines.
  MergeOwnStyleGuides(inherited, mResolvedStyleGuides);
}

// An exchange without a rule is visible.
bool DialogExchange::IsVisible() { return mpRule ? mpRule->TestConditions() : true; }

bool DialogExchange::HasUIDs() {
  if (!DialogBase::HasUIDs()) return false;
  for (int32_t n = 0; n < GetNumLines(); ++n) {
    Ptr<DialogLine> line = GetLine(n);
    // A line entry the resource cannot resolve is passed over and does not count as lacking a UID.
    if (line && !line->HasUIDs()) return false;
  }
  return true;
}

// Finds the id by searching the resource's exchange table for this object; -1 when it is not
// there.
int32_t DialogExchange::GetID() {
  if (!mpResource) return -1;
  for (const auto& entry : mpResource->mResExchanges) {
    if (entry.second.get() == this) return entry.first;
  }
  return -1;
}

void DialogExchange::LinkChildren() {
  // One walk of the play list: asking GetLine for each n would count the
  // lines again for every one.
  if (!mpResource) return;
  for (int32_t i = 0; i < mElems.GetSize(); ++i) {
    if (mElems[i].mType != ExchangeElem::eLine) continue;
    if (Ptr<DialogLine> line = mpResource->GetResLine(mElems[i].mID)) line->mParentUID = mUID;
  }
}

MetaClassDescription* DialogExchange::GetMetaClassDescription() { return ::GetTypeDescription<DialogExchange>(); }

int32_t DialogExchange::GetNumLines() const {
  int32_t lines = 0;
  for (int32_t i = 0; i < mElems.GetSize(); ++i) lines += mElems[i].mType == ExchangeElem::eLine ? 1 : 0;
  return lines;
}

Ptr<DialogLine> DialogExchange::GetLine(int32_t n) const {
  if (n < 0 || !mpResource) return nullptr;
  for (int32_t i = 0; i < mElems.GetSize(); ++i) {
    if (mElems[i].mType != ExchangeElem::eLine) continue;
    if (n-- == 0) return mpResource->GetResLine(mElems[i].mID);
  }
  return nullptr;
}

void DialogExchange::CollectElemIDs(int32_t type, DCArray<int32_t>& ids) const {
  // The caller's list is replaced, not extended; the ids keep play order, and repeated ones stay.
  ids.ClearElements();
  for (int32_t i = 0; i < mElems.GetSize(); ++i) {
    if (mElems[i].mType == type) ids.Add(mElems[i].mID);
  }
}

bool DialogExchange::HasLineID(int32_t id) const {
  for (int32_t i = 0; i < mElems.GetSize(); ++i) {
    // The type must match too, since a note may carry the same number as a line.
    if (mElems[i].mType == ExchangeElem::eLine && mElems[i].mID == id) return true;
  }
  return false;
}

int32_t DialogExchange::OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj || !pInfo) return eMetaOpResult_Failed;
  DialogExchange& exchange = *static_cast<DialogExchange*>(pObj);
  Meta::GetObjectsOfType(pObj, d, m, pInfo);
  // The lines live in the resource, not in the exchange's members, so the member walk above does
  // not bring them in; they are visited only when the caller sets this flag.
  if (static_cast<GetObjectsOfTypeInfo*>(pInfo)->mFlags & DialogElementMeta::kEmbeddedObjects) {
    for (int32_t n = 0; n < exchange.GetNumLines(); ++n) DialogElementMeta::GetObjectsOfType(exchange.GetLine(n).get(), pInfo);
  }
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<DialogExchange>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[3];
  // Ten slots for the base and nine members: adding a member below means raising this size as
  // well.
  static MetaMemberDescription sMembers[10];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  operations.Add(4, &DialogBase::OnNothing);
  operations.Add(eMetaOp_GetObjectsOfType, &DialogExchange::OnGetObjectsOfType);
  MetaMemberList<DialogExchange> members(d, sMembers);
  members.AddBase<DialogBase>("Baseclass_DialogBase");
  members.Add("mElems", &DialogExchange::mElems);
  members.Add("mBranchLink", &DialogExchange::mBranchLink);
  members.Add("mEnterScript", &DialogExchange::mEnterScript);
  members.Add("mExitScript", &DialogExchange::mExitScript);
  members.Add("mDispTextProxy", &DialogExchange::mDispTextProxy);
  members.Add("mExitTrigger", &DialogExchange::mExitTrigger);
  members.Add("mhChore", &DialogExchange::mhChore);
  members.Add("mhTexture", &DialogExchange::mhTexture);
  members.Add("mNotes", &DialogExchange::mNotes);
}

void MetaBuilder<DialogExchange::ExchangeElem>::BuildTypeDescription(MetaClassDescription& d) {
  using Elem = DialogExchange::ExchangeElem;
  static MetaMemberDescription sMembers[2];
  static MetaEnumDescription sTypes[2];
  MetaMemberList<Elem> members(d, sMembers);
  members.Add("mID", &Elem::mID);
  // The type is described as an enum over an int, with one name per value; a new element type
  // needs its entry here and a larger sTypes.
  MetaEnumList(members.Add("mType", &Elem::mType, eMetaMemberFlag_EnumInt), sTypes)
      .Add("eLine", Elem::eLine)
      .Add("eNote", Elem::eNote);
}
