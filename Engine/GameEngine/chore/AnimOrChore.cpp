// AnimOrChore (AnimOrChore.h): locks, setters, queries and the type
// description with its operations.
#include "chore/AnimOrChore.h"

#include "handles/HandleDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"

// --- Life and locks ----------------------------------------------------------------------

AnimOrChore::AnimOrChore(const AnimOrChore& other) : mhAnim(other.mhAnim), mhChore(other.mhChore) {}

AnimOrChore& AnimOrChore::operator=(const AnimOrChore& other) {
  // Self-assignment has to leave before ReleaseLock runs: the targets stay the same, and a lock
  // held on them should survive the call.
  if (this == &other) return *this;
  // The handles are copied before the lock goes, so assigning a value that
  // names the same targets never lets them drop out of memory in between.
  Handle<Animation> animation(other.mhAnim);
  Handle<Chore> chore(other.mhChore);
  // ReleaseLock finds its records through mhAnim and mhChore, so it must run while both still name
  // the old targets. Afterwards mbLocked is false, and the new targets stay unlocked until Lock is
  // called.
  ReleaseLock();
  mhAnim = animation;
  mhChore = chore;
  return *this;
}

AnimOrChore::~AnimOrChore() { ReleaseLock(); }

// Gives back what Lock took, one count per existing record. The test of mbLocked keeps a second
// call, such as the destructor's after Clear, from lowering a count that belongs to another
// holder.
void AnimOrChore::ReleaseLock() {
  if (!mbLocked) return;
  if (HandleObjectInfo* info = mhAnim.GetHandleObjectInfo()) info->ModifyLockCount(-1);
  if (HandleObjectInfo* info = mhChore.GetHandleObjectInfo()) info->ModifyLockCount(-1);
  mbLocked = false;
}

// The lock is a count on the shared record, so several values can hold the same target at once.
// mbLocked limits this value to one count per record, however often Lock is called.
void AnimOrChore::Lock() {
  if (mbLocked) return;
  if (HandleObjectInfo* info = mhAnim.GetHandleObjectInfo()) info->ModifyLockCount(1);
  if (HandleObjectInfo* info = mhChore.GetHandleObjectInfo()) info->ModifyLockCount(1);
  mbLocked = true;
}

void AnimOrChore::Clear() {
  // The lock goes first, because once the handles are empty their records can no longer be reached
  // through them.
  ReleaseLock();
  mhAnim.Clear();
  mhChore.Clear();
}

// --- Setters -----------------------------------------------------------------------------

// A setter on a locked value releases that lock first: the lock belongs to
// the targets it was taken on, and the new targets were never locked.
void AnimOrChore::SetAnimation(const Handle<Animation>& animation) {
  // The argument may be a reference to this value's own mhAnim, which Clear empties. The local
  // copy keeps the target named, and referred to, across the Clear.
  Handle<Animation> keep(animation);
  Clear();
  mhAnim = keep;
}

void AnimOrChore::SetChore(const Handle<Chore>& chore) {
  Handle<Chore> keep(chore);
  Clear();
  mhChore = keep;
}

void AnimOrChore::SetFromAddress(const ResourceAddress& address, MetaClassDescription* type) {
  // The value is emptied before anything is checked, so a null type, an address that yields no
  // named handle, or a type other than the two below leaves it empty instead of keeping the old
  // target.
  Clear();
  if (!type) return;
  HandleBase handle = HandleBase::CreateForAddress(address, type);
  if (!handle.HasObjectName()) return;
  if (type == GetTypeDescription<Chore>()) {
    // CreateForAddress gives an untyped HandleBase. Handing over its record is enough to bind the
    // typed handle, and the comparison of descriptions just made shows that the type fits.
    mhChore.SetHandleObjectInfo(handle.GetHandleObjectInfo());
  } else if (type == GetTypeDescription<Animation>()) {
    mhAnim.SetHandleObjectInfo(handle.GetHandleObjectInfo());
  }
}

void AnimOrChore::SetFromName(const String& name) {
  // The registry finds a type by extension only once it is described: make
  // sure both target types are, whatever was asked for first.
  GetTypeDescription<Animation>();
  GetTypeDescription<Chore>();
  const String extension = name.Extension();
  // If the lookup gives a null type, SetFromAddress still clears the value and stops there, so an
  // unknown extension ends in an empty value.
  SetFromAddress(ResourceAddress(name), MetaClassDescription::FindByExtension(extension.c_str()));
}

// --- Queries -----------------------------------------------------------------------------

bool AnimOrChore::IsValid() const { return mhAnim.IsLoaded() || mhChore.IsLoaded(); }

// Goes by which handle is named, not by which is loaded, so a target that cannot be loaded still
// has a name. GetHandle, GetTargetType and GetLength ask for a loaded animation and can therefore
// pick the other handle.
Symbol AnimOrChore::GetName() const {
  if (mhAnim.HasObjectName()) return mhAnim.GetObjectName();
  if (mhChore.HasObjectName()) return mhChore.GetObjectName();
  return Symbol::EmptySymbol;
}

ResourceAddress AnimOrChore::GetAddress() const {
  if (mhAnim.HasObjectName()) return mhAnim.GetResourceAddress();
  if (mhChore.HasObjectName()) return mhChore.GetResourceAddress();
  return ResourceAddress();
}

// Compares the single address GetAddress picks on each side. When a value names both targets, the
// animation's address alone decides.
bool AnimOrChore::operator!=(const AnimOrChore& other) const { return GetAddress() != other.GetAddress(); }

// When the animation is not loaded, the chore handle is given whatever its state, so the caller
// may receive an empty handle and has to check it.
void AnimOrChore::GetHandle(HandleBase& out) const {
  if (mhAnim.IsLoaded()) {
    out = mhAnim;
  } else {
    out = mhChore;
  }
}

// Uses the same test as GetHandle, so the type matches the handle given there. A value with no
// target at all answers Chore.
MetaClassDescription* AnimOrChore::GetTargetType() const {
  return mhAnim.IsLoaded() ? GetTypeDescription<Animation>() : GetTypeDescription<Chore>();
}

void* AnimOrChore::GetObject() const {
  // The qualified call picks the base class version, which gives the object as an untyped pointer;
  // the typed version is the one GetLength uses.
  if (void* animation = mhAnim.HandleBase::GetHandleObjectPointer()) return animation;
  return mhChore.HandleBase::GetHandleObjectPointer();
}

float AnimOrChore::GetLength() const {
  if (Animation* animation = mhAnim.GetHandleObjectPointer()) return animation->mLength;
  if (Chore* chore = mhChore.GetHandleObjectPointer()) return chore->mLength;
  return 0.0f;
}

// Tells whether the animation is the target to act on without asking for a load. An object in
// memory settles it, then the loaded and loading flags; otherwise the resource must exist and must
// not have failed to load. Load and TouchHandles turn to the chore when this answers false.
bool AnimOrChore::IsAnimationPresent() const {
  HandleObjectInfo* info = mhAnim.GetHandleObjectInfo();
  if (!info) return false;
  if (info->mpObject) return true;
  if (info->HasFlags(HandleObjectInfo::eFlag_Loaded | HandleObjectInfo::eFlag_Loading)) return true;
  return !info->HasFlags(HandleObjectInfo::eFlag_LoadFailed) && info->ResourceExists();
}

bool AnimOrChore::Load() {
  HandleObjectInfo* info =
      IsAnimationPresent() ? mhAnim.GetHandleObjectInfo() : mhChore.GetHandleObjectInfo();
  return info ? info->Load() : false;
}

bool AnimOrChore::TouchHandles(float priority) {
  HandleObjectInfo* info =
      IsAnimationPresent() ? mhAnim.GetHandleObjectInfo() : mhChore.GetHandleObjectInfo();
  return info ? info->SetPriority(priority) : false;
}

// --- Type description --------------------------------------------------------------------

namespace {

AnimOrChore* AsValue(void* pObj) { return static_cast<AnimOrChore*>(pObj); }

// Turns a bare animation or chore handle into a value through the setters, so the other handle is
// emptied and an own lock released. Every other source type, and a missing source, goes to the
// general conversion.
int32_t AnimOrChoreConvertFrom(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pInfo);
  if (info && info->mpFromObject) {
    if (info->mpFromObjDescription == GetTypeDescription<Handle<Animation>>()) {
      AsValue(pObj)->SetAnimation(*static_cast<const Handle<Animation>*>(info->mpFromObject));
      return eMetaOpResult_Succeeded;
    }
    if (info->mpFromObjDescription == GetTypeDescription<Handle<Chore>>()) {
      AsValue(pObj)->SetChore(*static_cast<const Handle<Chore>*>(info->mpFromObject));
      return eMetaOpResult_Succeeded;
    }
  }
  return Meta::ConvertFrom(pObj, d, m, pInfo);
}

int32_t AnimOrChoreToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pString) {
  if (!pString) return eMetaOpResult_Failed;
  *static_cast<String*>(pString) = AsValue(pObj)->GetName().AsString();
  return eMetaOpResult_Succeeded;
}

int32_t AnimOrChoreFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pString) {
  if (!pString) return eMetaOpResult_Failed;
  AsValue(pObj)->SetFromName(*static_cast<const String*>(pString));
  return eMetaOpResult_Succeeded;
}

int32_t AnimOrChoreEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pInfo) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pInfo);
  if (!info || !info->mpOtherObject) return eMetaOpResult_Failed;
  // Only operator!= holds the comparison rule, so its answer is negated here. The result goes out
  // through mbEqual; the return value only says that a comparison took place.
  info->mbEqual = !(*AsValue(pObj) != *static_cast<const AnimOrChore*>(info->mpOtherObject));
  return eMetaOpResult_Succeeded;
}

int32_t AnimOrChoreLoadDependantResources(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  AnimOrChore* value = AsValue(pObj);
  // The choice goes by name, as in GetName: with both handles named, only the animation's
  // dependants are loaded. An empty value has nothing to load and counts as a success.
  if (value->mhAnim.HasObjectName()) return HandleMeta::LoadDependantResources(&value->mhAnim);
  if (value->mhChore.HasObjectName()) return HandleMeta::LoadDependantResources(&value->mhChore);
  return eMetaOpResult_Succeeded;
}

int32_t AnimOrChoreTouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  // A caller that passes no priority gets 0. The operation fails when the chosen handle has no
  // record or when SetPriority answers false.
  const float priority = pFloat ? *static_cast<const float*>(pFloat) : 0.0f;
  return AsValue(pObj)->TouchHandles(priority) ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

}  // namespace

void MetaBuilder<AnimOrChore>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark4);
  // One entry for each of the six Add calls below; another operation needs a larger array.
  static MetaOperationDescription sOps[6];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_ConvertFrom, &AnimOrChoreConvertFrom);
  ops.Add(eMetaOp_ToString, &AnimOrChoreToString);
  ops.Add(eMetaOp_FromString, &AnimOrChoreFromString);
  ops.Add(eMetaOp_Equivalence, &AnimOrChoreEquivalence);
  ops.Add(eMetaOp_LoadDependantResources, &AnimOrChoreLoadDependantResources);
  ops.Add(eMetaOp_TouchHandles, &AnimOrChoreTouchHandles);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<AnimOrChore> members(d, sMembers);
  members.Add("mhAnim", &AnimOrChore::mhAnim);
  members.Add("mhChore", &AnimOrChore::mhChore);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<AnimOrChore>())
