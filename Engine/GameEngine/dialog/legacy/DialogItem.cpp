/*
 * Implements a dialog item as an ordered list of exchange ids that are resolved through the owning
 * resource whenever they are needed. Operations on the whole item handle its own data first, then
 * walk mExchanges and pass the work to each exchange found, skipping ids that resolve to nothing.
 * Visibility is left to a temporary DialogItemInstance, so the rule is evaluated in the same class
 * that plays the item. The builders at the end describe the stored members and the playback mode
 * names.
 */
#include "dialog/legacy/DialogItem.h"

#include <cstring>

#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogResource.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"

DialogItem::DialogItem() : DialogBase(eDialogItem) { OnCreated(); }

Handle<PropertySet> DialogItem::GetDefaultProps() { return FindDefaultProps(kDefaultItemProps); }

void DialogItem::RemoveChildren() {
  while (mExchanges.mSize > 0) {
    // The id leaves the list before the resource is told, so the list no longer holds it when the
    // exchange is removed. Without a resource the ids are simply dropped, and the loop still ends.
    const int32_t id = mExchanges[--mExchanges.mSize];
    if (mpResource) mpResource->RemoveResExchange(id);
  }
}

void DialogItem::CollectLangResIDs(DCArray<int32_t>& ids) {
  // The item's own text id is added whatever its value, and ids may repeat; the exchanges' ids
  // follow in list order.
  ids.Add(mDispTextProxy.mLangID);
  for (int32_t i = 0; i < mExchanges.GetSize(); ++i) {
    if (Ptr<DialogExchange> exchange = GetExchange(i)) exchange->CollectLangResIDs(ids);
  }
}

void DialogItem::CountLangResIDs(Map<int32_t, int32_t>& counts) {
  // Counts are added to what the map already holds, so one map can gather totals over many items.
  ++counts[mDispTextProxy.mLangID];
  for (int32_t i = 0; i < mExchanges.GetSize(); ++i) {
    if (Ptr<DialogExchange> exchange = GetExchange(i)) exchange->CountLangResIDs(counts);
  }
}

// True when the first "item " in the name, in any case, is followed by a digit from 1 to 9. "Item
// 12" and "My item 3b" match; "Item 0" and "item key" do not. A later occurrence is not tried, so
// "item a item 2" gives false.
bool DialogItem::IsGeneratedName(const String& name) {
  String lower = name;
  lower.ToLower();
  const char* text = lower.c_str();
  const char* found = std::strstr(text, "item ");
  if (!found) return false;
  // "item " is five characters long, so index 5 is at worst the terminating zero, which fails the
  // digit test.
  const char next = found[5];
  return next >= '1' && next <= '9';
}

// Falls back step by step: a name that was not generated, the item's display text, the first
// exchange's display text, then that exchange's first line. An item named "Item 3" with no display
// text is thus shown by the text of its first exchange. Later exchanges are not consulted, and a
// generated name is not returned even when all else is empty.
String DialogItem::GetName(bool refresh) {
  if (!mName.empty() && !IsGeneratedName(mName)) return mName;
  String text = mDispTextProxy.GetText(refresh);
  if (!text.empty()) return text;
  if (Ptr<DialogExchange> first = mExchanges.GetSize() > 0 ? GetExchange(0) : nullptr) {
    text = first->mDispTextProxy.GetText(refresh);
    if (!text.empty()) return text;
    if (Ptr<DialogLine> line = first->GetNumLines() > 0 ? first->GetLine(0) : nullptr) {
      return line->mLangResProxy.GetText(refresh);
    }
  }
  return String();
}

void DialogItem::ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) {
  // The merged map lives only for this call; it is the inherited set that each exchange then
  // merges its own guides over.
  Map<String, StyleGuideRef> merged;
  MergeOwnStyleGuides(inherited, merged);
  for (int32_t i = 0; i < mExchanges.GetSize(); ++i) {
    if (Ptr<DialogExchange> exchange = GetExchange(i)) exchange->ResolveStyleGuides(merged);
  }
}

bool DialogItem::IsVisible() {
  // The temporary instance gets id -1 because no DialogInstance stands behind this question, and
  // it is gone when the function returns.
  DialogItemInstance instance(Ptr<DialogItem>(this), String(), -1, 0);
  return instance.IsVisible();
}

bool DialogItem::HasUIDs() {
  if (!DialogBase::HasUIDs()) return false;
  for (int32_t i = 0; i < mExchanges.GetSize(); ++i) {
    Ptr<DialogExchange> exchange = GetExchange(i);
    // An id without an exchange does not count against the item; only an exchange that is present
    // and lacks its ids does.
    if (exchange && !exchange->HasUIDs()) return false;
  }
  return true;
}

bool DialogItem::MoveChild(int32_t childID, bool up) { return MoveListEntry(mExchanges, childID, up) == 1; }

// The id is not stored in the item but is its key in the resource's table, so this searches the
// whole table by address. The result is -1 without a resource or when the table does not hold this
// item.
int32_t DialogItem::GetID() {
  if (!mpResource) return -1;
  for (const auto& entry : mpResource->mResItems) {
    if (entry.second.get() == this) return entry.first;
  }
  return -1;
}

void DialogItem::LinkChildren() {
  for (int32_t i = 0; i < mExchanges.GetSize(); ++i) {
    if (Ptr<DialogExchange> exchange = GetExchange(i)) {
      // The exchange gets a copy of mUID, so after a change of the item's UID the children must be
      // linked again.
      exchange->mParentUID = mUID;
      exchange->LinkChildren();
    }
  }
}

MetaClassDescription* DialogItem::GetMetaClassDescription() { return ::GetTypeDescription<DialogItem>(); }

// The index is a position in mExchanges, not an exchange id. It is checked here, so loops in this
// class only need to test the result for null.
Ptr<DialogExchange> DialogItem::GetExchange(int32_t index) const {
  if (!mpResource || index < 0 || index >= mExchanges.GetSize()) return nullptr;
  return mpResource->GetResExchange(mExchanges[index]);
}

bool DialogItem::HasExchangeID(int32_t id) const {
  for (int32_t i = 0; i < mExchanges.GetSize(); ++i) {
    if (mExchanges[i] == id) return true;
  }
  return false;
}

int32_t DialogItem::OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj || !pInfo) return eMetaOpResult_Failed;
  DialogItem& item = *static_cast<DialogItem*>(pObj);
  Meta::GetObjectsOfType(pObj, d, m, pInfo);
  // mExchanges holds plain ids, so the member walk above cannot reach the exchanges themselves;
  // they are visited only when the caller asks for embedded objects.
  if (static_cast<GetObjectsOfTypeInfo*>(pInfo)->mFlags & DialogElementMeta::kEmbeddedObjects) {
    for (int32_t i = 0; i < item.mExchanges.GetSize(); ++i) DialogElementMeta::GetObjectsOfType(item.GetExchange(i).get(), pInfo);
  }
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<DialogItem>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[3];
  // Seventeen slots match the base entry and the sixteen members added below; a new member needs
  // the size raised too. Serialisation uses the default member operation, so this list decides
  // what is stored.
  static MetaMemberDescription sMembers[17];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &Meta::SerializeMembers);
  operations.Add(4, &DialogBase::OnNothing);
  operations.Add(eMetaOp_GetObjectsOfType, &DialogItem::OnGetObjectsOfType);
  MetaMemberList<DialogItem> members(d, sMembers);
  members.AddBase<DialogBase>("Baseclass_DialogBase");
  members.Add("mExchanges", &DialogItem::mExchanges);
  members.Add("mName", &DialogItem::mName);
  members.Add("mDispTextProxy", &DialogItem::mDispTextProxy);
  members.Add("mPlaybackMode", &DialogItem::mPlaybackMode);
  members.Add("mEnterScript", &DialogItem::mEnterScript);
  members.Add("mExitScript", &DialogItem::mExitScript);
  members.Add("mExitTrigger", &DialogItem::mExitTrigger);
  members.Add("mBranchLink", &DialogItem::mBranchLink);
  members.Add("mbSpoken", &DialogItem::mbSpoken);
  members.Add("mbFallbackModeOn", &DialogItem::mbFallbackModeOn);
  members.Add("mFallbackInput", &DialogItem::mFallbackInput);
  members.Add("mbResetCurExchangeOnBranchReEntry", &DialogItem::mbResetCurExchangeOnBranchReEntry);
  members.Add("mbAllowAutoActing", &DialogItem::mbAllowAutoActing);
  members.Add("mbCutscene", &DialogItem::mbCutscene);
  members.Add("mhTexture", &DialogItem::mhTexture);
  members.Add("mUserData", &DialogItem::mUserData);
}

void MetaBuilder<DialogItem::EnumPlaybackMode>::BuildTypeDescription(MetaClassDescription& d) {
  // Each pair ties a mode's text name to its value, so a new playback mode needs an entry here to
  // have a name.
  DescribeEnumWrapper<DialogItem::EnumPlaybackMode>(d, {
      {"sequential_looping", DialogItem::EnumPlaybackMode::eSequentialLooping},
      {"sequential_repeat_final", DialogItem::EnumPlaybackMode::eSequentialRepeatFinal},
      {"sequential_die_off", DialogItem::EnumPlaybackMode::eSequentialDieOff},
      {"shuffle_repeat_all", DialogItem::EnumPlaybackMode::eShuffleRepeatAll},
      {"shuffle_repeat_final", DialogItem::EnumPlaybackMode::eShuffleRepeatFinal},
      {"shuffle_die_off", DialogItem::EnumPlaybackMode::eShuffleDieOff},
      {"first_then_shuffle_repeat_remaining", DialogItem::EnumPlaybackMode::eFirstThenShuffleRepeatRemaining},
  });
}
