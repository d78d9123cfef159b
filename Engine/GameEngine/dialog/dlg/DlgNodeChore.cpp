// The Chore node (DlgNodeChore.h).
#include "dialog/dlg/DlgNodeChore.h"

#include "chore/Chore.h"
#include "dialog/dlg/DlgNodeInstanceChore.h"
#include "handles/HandleDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

namespace {

DlgNodeFactoryChore sChoreNodeFactory;

}  // namespace

DlgNodeClassInfo DlgNodeChore::sClassInfo;
// Shared by every node of this kind, so a change made through the reference GetClassFlags returns
// would show in all of them.
Flags DlgNodeChore::sClassFlags;

DlgNodeChore::DlgNodeChore() : DlgNode(1) {}

// Each field is copied by name, so a new field must be added to this list or copies will carry its
// default instead.
DlgNodeChore::DlgNodeChore(const DlgNodeChore& other)
    : DlgNode(other), mChore(other.mChore), mPriority(other.mPriority), mLooping(other.mLooping) {}

DlgNodeChore::~DlgNodeChore() = default;

MetaClassDescription* DlgNodeChore::GetTypeDescription() { return ::GetTypeDescription<DlgNodeChore>(); }

void DlgNodeChore::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceChore>(out, context, dlg);
}

Flags& DlgNodeChore::GetClassFlags() { return ClassFlags(sClassFlags, 0x1); }

void DlgNodeChore::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sChoreNodeFactory; }

DlgNodeChore& DlgNodeChore::GetPrototype() {
  static DlgNodeChore sPrototype;
  return sPrototype;
}

void DlgNodeChore::RegisterClass() {
  // The record stores the flags by value, taken once from a temporary node, while the factory and
  // prototype are stored as pointers to static objects.
  sClassInfo.Register("Chore", kClassID, &sChoreNodeFactory, DlgNodeChore().GetClassFlags().mFlags, &GetPrototype());
}

int32_t DlgNodeChore::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  // Folds every result other than success into failure, so callers see just two outcomes.
  return Meta::SerializeMembers(pObj, d, m, pStream) == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded
                                                                                : eMetaOpResult_Failed;
}

// Reports success even for a null object or a handle that names nothing, since having no chore to
// touch is not an error.
int32_t DlgNodeChore::TouchHandles(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  DlgNodeChore* node = static_cast<DlgNodeChore*>(pObj);
  if (node && node->mChore.GetHandleObjectInfo()) {
    // The operation's untyped argument must point to a float; it is cast here without a check.
    HandleMeta::TouchHandles(&node->mChore, static_cast<const float*>(pFloat));
  }
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<DlgNodeChore>::BuildTypeDescription(MetaClassDescription& d) {
  // The array sizes match the entries added below, three fields plus the base, and two operations;
  // grow them together.
  static MetaMemberDescription sMembers[4];
  static MetaOperationDescription sOperations[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeChore> members(d, sMembers);
  // The order of these entries is the stored order, so moving the base from last place or swapping
  // fields would misread data already written.
  members.Add("mChore", &DlgNodeChore::mChore);
  members.Add("mPriority", &DlgNodeChore::mPriority);
  members.Add("mLooping", &DlgNodeChore::mLooping);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &DlgNodeChore::Serialize);
  operations.Add(eMetaOp_TouchHandles, &DlgNodeChore::TouchHandles);
}
