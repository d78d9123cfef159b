/*
 * Implements what all kinds of dialog element share: an optional rule and optional style guides
 * that the element owns, and links to the rest of the dialog that go through the owning resource.
 * Parents are stored as ids and looked up in that resource, so an element without a resource
 * cannot move, inherit a chore or open a dependent branch. The rule and the style guides are not
 * described members; a flag for each is written with the members and tells the reader whether the
 * object follows in the stream.
 */
#include "dialog/legacy/DialogBase.h"

#include <unordered_map>

#include "dialog/legacy/DialogResource.h"
#include "gamelogic/Rule.h"
#include "handles/ObjectCacheManager.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceAddress.h"

namespace {

// "SQL Use Only Local Database": elements read without a unique id do not
// mark the stream then. False without preferences.
bool UseOnlyLocalDatabase() {
  bool value = false;
  if (PropertySet* preferences = ProgramServices::GetPreferences().Get()) {
    preferences->GetKeyValue<bool>(Symbol("SQL Use Only Local Database"), &value, 1);
  }
  return value;
}

// Both 0 and the value with all bits set count as having no id.
bool HasNoUID(uint32_t uid) { return uid == 0 || uid == 0xFFFFFFFFu; }

}  // namespace

// Only the rule and the style guides belong to the element; the resource is merely pointed to and
// is left alone. Either pointer may be null.
DialogBase::~DialogBase() {
  delete mpRule;
  delete mpStyleGuides;
}

void DialogBase::CollectLangResIDs(DCArray<int32_t>&) {}

void DialogBase::CountLangResIDs(Map<int32_t, int32_t>&) {}

String DialogBase::GetName(bool) { return String(); }

void DialogBase::Refresh() {
  if (mpResource) mpResource->ResolveStyleGuides();
}

void DialogBase::ResolveStyleGuides(const Map<String, StyleGuideRef>&) {}

bool DialogBase::HasUIDs() { return !HasNoUID(mUID); }

// The element cannot reorder itself, since the order is kept by its parent; it passes its own id
// to the parent's MoveChild. An id of -1 means there is nothing to look up, and the move is
// refused.
bool DialogBase::Move(bool up) {
  if (!mpResource || mParentUID == 0) return false;
  // Parents are one kind up (a line's is an exchange, a branch's a dialog):
  // a parent of another kind would look the id up among the wrong children.
  Ptr<DialogBase> parent = mpResource->FindElementByUID(mParentUID);
  if (!parent || parent->mDialogElemType != mDialogElemType + 1) return false;
  const int32_t id = GetID();
  return id != -1 && parent->MoveChild(id, up);
}

// The default for kinds without children to reorder; a parent kind has to override it for Move to
// succeed.
bool DialogBase::MoveChild(int32_t, bool) { return false; }

// Never answers null: a missing rule is made on the spot and the flag is set. Asking is therefore
// a change to the element, and code that only wants to know whether a rule exists should test
// mpRule.
Rule* DialogBase::GetRule() {
  if (!mpRule) {
    mpRule = new Rule();
    mpRule->mFlags.Set(eRuleFlag_DialogElement);
    mpRule->SetLogicProps(Rule::GetGameLogicHandle());
  }
  mFlags.Set(eFlag_HasRule);
  return mpRule;
}

void DialogBase::DeleteRule() {
  delete mpRule;
  mpRule = nullptr;
  mFlags.Clear(eFlag_HasRule);
}

Handle<Chore> DialogBase::GetBackgroundChore(bool inherit) {
  if (mhBackgroundChore.HasObjectName()) return mhBackgroundChore;
  // The parent is asked without inheritance, so the search goes one level up and stops there.
  if (inherit && mpResource && mParentUID != 0) {
    if (Ptr<DialogBase> parent = mpResource->FindElementByUID(mParentUID)) return parent->GetBackgroundChore(false);
  }
  return Handle<Chore>();
}

Handle<DialogResource> DialogBase::GetResourceHandle() {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  // The handle is found by name alone, so a resource without a name gives an empty handle.
  if (!cache || !mpResource || mpResource->mName.empty()) return Handle<DialogResource>();
  return Handle<DialogResource>(cache->FindHandleObjectInfo(ResourceAddress(Symbol(mpResource->mName))));
}

void DialogBase::NameRule() {
  if (!mpRule) return;
  if (mpRule->IsEmpty()) {
    mpRule->mName = String();
    return;
  }
  // A resource named "a" and an element named "b" give "a:b"; without a resource the name is ":b".
  // An empty rule has been given an empty name above and never gets this far.
  String name = mpResource ? mpResource->mName : String();
  name += ":";
  name += GetName(true);
  mpRule->mName = name;
}

namespace {

// The answers of one outermost IsDependentVisBranchOpen, by element: an
// element's answer is worked out once per question (items that depend on
// each other would otherwise ask each other round every order), and one
// still being worked out (a loop back to it) answers "not open".
enum DependentVisAnswer : int8_t { eAnswerPending, eAnswerOpen, eAnswerClosed };
thread_local std::unordered_map<const DialogBase*, DependentVisAnswer>* tDependentVisAnswers = nullptr;

}  // namespace

bool DialogBase::IsDependentVisBranchOpen() {
  if (mDependentVisBranch.empty()) return true;
  // The owning resource itself: one loaded the ordinary way has no name, so
  // the object cache cannot give it back by name.
  if (!mpResource) return false;
  // Every call makes a map, but only the outermost one is used: nested calls find the thread's
  // pointer already set and share that map. The pointer refers to this stack frame, so it must be
  // reset before the outermost call returns.
  std::unordered_map<const DialogBase*, DependentVisAnswer> answers;
  const bool outermost = tDependentVisAnswers == nullptr;
  if (outermost) tDependentVisAnswers = &answers;
  // Entered as pending before any item is examined. If an item's visibility leads back to this
  // element, the insertion fails, the pending entry is found and the answer is false, which ends
  // the loop.
  const auto [known, added] = tDependentVisAnswers->try_emplace(this, eAnswerPending);
  if (!added) return known->second == eAnswerOpen;
  bool open = false;
  for (const auto& entry : mpResource->mResBranches) {
    DialogBranch* branch = entry.second.get();
    // The first branch with the name decides, because the loop breaks after it; when no branch has
    // the name, the answer stays closed.
    if (!branch || !branch->mName.EqualsIgnoreCase(mDependentVisBranch)) continue;
    for (int32_t i = 0; i < branch->mItems.GetSize() && !open; ++i) {
      Ptr<DialogItem> item = branch->GetItem(i);
      // One visible item is enough, but an item in fallback mode does not count.
      open = item && item->IsVisible() && !item->mbFallbackModeOn;
    }
    break;
  }
  (*tDependentVisAnswers)[this] = open ? eAnswerOpen : eAnswerClosed;
  if (outermost) tDependentVisAnswers = nullptr;
  return open;
}

void DialogBase::CopyFrom(const DialogBase& other) {
  if (!mpResource) mpResource = other.mpResource;
  mDialogElemType = other.mDialogElemType;
  // Copies the rule's contents into a rule of this element's own. Sharing the pointer would have
  // both destructors delete it.
  if (other.mpRule) *GetRule() = *other.mpRule;
  mhBackgroundChore = other.mhBackgroundChore;
  mDependentVisBranch = other.mDependentVisBranch;
}

Handle<PropertySet> DialogBase::FindDefaultProps(const char* name) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return Handle<PropertySet>();
  return Handle<PropertySet>(cache->FindHandleObjectInfo(ResourceAddress(Symbol(name))));
}

void DialogBase::MergeOwnStyleGuides(const Map<String, StyleGuideRef>& inherited,
                                     Map<String, StyleGuideRef>& merged) const {
  // Starts from the inherited guides so that the element's own replace those of the same name:
  // inherited a and b with own b and c give a, the own b, and c.
  merged = inherited;
  if (!mpStyleGuides) return;
  for (int32_t i = 0; i < mpStyleGuides->GetSize(); ++i) {
    const StyleGuideRef& ref = (*mpStyleGuides)[i];
    if (!ref.mhStyleGuide.HasObjectName()) continue;
    merged[ref.mhStyleGuide.GetObjectName().AsString()] = ref;
  }
}

// Swaps the first entry equal to id with its neighbour. Answers 1 when moved, 0 when it is already
// at that end, and -1 when the id is not in the list. In 4, 7, 9, moving 7 up gives 7, 4, 9 and
// answers 1; moving 4 up answers 0.
int32_t DialogBase::MoveListEntry(DArray<int32_t>& list, int32_t id, bool up) {
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    if (list[i] != id) continue;
    const int32_t other = up ? i - 1 : i + 1;
    if (other < 0 || other >= list.GetSize()) return 0;
    list[i] = list[other];
    list[other] = id;
    return 1;
  }
  return -1;
}

// --- Meta-operations -----------------------------------------------------------------------------

int32_t DialogBase::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  DialogBase& element = *static_cast<DialogBase*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  if (!reading) {
    // Empty rules are not written; the flag follows the rule.
    if (element.mpRule && element.mpRule->IsEmpty()) element.DeleteRule();
    if (!element.mpRule) element.mFlags.Clear(eFlag_HasRule);
    // Derived from the pointer just before writing, so the stored flag always matches whether a
    // list follows.
    element.mbHasStyleGuides = element.mpStyleGuides != nullptr;
  }
  // The members come first because mFlags and mbHasStyleGuides are among them: when reading, the
  // tests below depend on the values just read.
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  if (element.mFlags.Test(eFlag_HasRule)) {
    // When reading, GetRule makes the rule that the data is read into; when writing, the flag was
    // cleared above if there was no rule.
    result = Meta::PerformSerialize(element.GetRule(), GetTypeDescription<Rule>(), nullptr, &stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }
  if (element.mbHasStyleGuides) {
    // Only reading can get here without a list, as writing sets the flag from the pointer.
    if (!element.mpStyleGuides) element.mpStyleGuides = new DCArray<StyleGuideRef>();
    result = Meta::PerformSerialize(element.mpStyleGuides, GetTypeDescription<DCArray<StyleGuideRef>>(), nullptr,
                                    &stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }
  if (reading && HasNoUID(element.mUID) && !UseOnlyLocalDatabase()) {
    stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);
  }
  return stream.HasReadFault() ? eMetaOpResult_Failed : eMetaOpResult_Succeeded;
}

int32_t DialogBase::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj) return eMetaOpResult_Failed;
  DialogBase& element = *static_cast<DialogBase*>(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  if (result != eMetaOpResult_Succeeded) return result;
  // Tests the pointer instead of calling GetRule, so this pass never creates a rule.
  if (element.mFlags.Test(eFlag_HasRule) && element.mpRule) {
    result = Meta::PerformPostSerialize(element.mpRule, GetTypeDescription<Rule>(), nullptr, stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }
  if (element.mbHasStyleGuides && element.mpStyleGuides) {
    result = Meta::PerformPostSerialize(element.mpStyleGuides, GetTypeDescription<DCArray<StyleGuideRef>>(), nullptr,
                                        stream);
  }
  return result;
}

int32_t DialogBase::OnNothing(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

void DialogBase::CastToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  // The incoming pointer must point at the DialogBase part, since nothing here can check it. The
  // description and the object are both taken from the element's virtual answers, so they belong
  // together.
  DialogBase* element = static_cast<DialogBase*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = element->GetMetaClassDescription();
  *ppObj = element->GetDialogBase();
}

void MetaBuilder<DialogBase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  // The arrays are exactly as large as the lists below: two operations, eight members and six kind
  // names. Adding to a list means enlarging its array too.
  static MetaMemberDescription sMembers[8];
  static MetaEnumDescription sTypes[6];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &DialogBase::OnSerialize);
  operations.Add(eMetaOp_PostSerialize, &DialogBase::OnPostSerialize);
  MetaMemberList<DialogBase> members(d, sMembers);
  MetaMemberDescription& type = members.Add("mDialogElemType", &DialogBase::mDialogElemType, eMetaMemberFlag_EnumInt);
  MetaEnumList(type, sTypes)
      .Add("DialogLine", DialogBase::eDialogLine)
      .Add("DialogExchange", DialogBase::eDialogExchange)
      .Add("DialogItem", DialogBase::eDialogItem)
      .Add("DialogBranch", DialogBase::eDialogBranch)
      .Add("DialogDialog", DialogBase::eDialogDialog)
      .Add("DialogText", DialogBase::eDialogText);
  members.Add("mUID", &DialogBase::mUID);
  members.Add("mhBackgroundChore", &DialogBase::mhBackgroundChore);
  members.Add("mbHasStyleGuides", &DialogBase::mbHasStyleGuides);
  members.Add("mDependentVisBranch", &DialogBase::mDependentVisBranch);
  members.Add("mDescriptiveName", &DialogBase::mDescriptiveName);
  members.Add("mFlags", &DialogBase::mFlags);
  members.Add("mTaskID", &DialogBase::mTaskID);
}

namespace DialogElementMeta {

void GetObjectsOfType(DialogBase* child, void* pInfo) {
  if (!child) return;
  MetaClassDescription* type = child->GetMetaClassDescription();
  // A type's own handler is preferred, with the general one as fallback. Either receives the
  // complete object along with its concrete type, not the base part.
  MetaOperation op = type->GetOperationSpecialization(eMetaOp_GetObjectsOfType);
  (op ? op : &Meta::GetObjectsOfType)(child->GetDialogBase(), type, nullptr, pInfo);
}

}  // namespace DialogElementMeta
