// The Jump node (DlgNodeJump.h).
#include "dialog/dlg/DlgNodeJump.h"

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgNodeInstanceJump.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

DlgNodeFactoryJump sJumpNodeFactory;

}  // namespace

DlgNodeClassInfo DlgNodeJump::sClassInfo;
Flags DlgNodeJump::sClassFlags;

DlgNodeJump::DlgNodeJump() : DlgNode(1) {}

DlgNodeJump::DlgNodeJump(const DlgNodeJump& other)
    : DlgNode(other),
      mJumpToLink(other.mJumpToLink),
      mJumpToName(other.mJumpToName),
      mJumpTargetClass(other.mJumpTargetClass),
      mJumpBehavior(other.mJumpBehavior),
      mVisibilityBehavior(other.mVisibilityBehavior),
      mChoiceTransparency(other.mChoiceTransparency),
      mhJumpToDlg(other.mhJumpToDlg) {}

DlgNodeJump::~DlgNodeJump() = default;

MetaClassDescription* DlgNodeJump::GetTypeDescription() { return ::GetTypeDescription<DlgNodeJump>(); }

void DlgNodeJump::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceJump>(out, context, dlg);
}

Flags& DlgNodeJump::GetClassFlags() { return ClassFlags(sClassFlags, 0x2); }

// Picks the dialog to search first, then resolves by target class. Each failure ends in the null
// id, so callers must test for it before jumping.
DlgObjID DlgNodeJump::ResolveTarget(const Handle<Dlg>& current) const {
  const Dlg* dlg = mhJumpToDlg.IsLoaded() ? mhJumpToDlg.Get() : current.Get();
  if (!dlg) return DlgObjID::Null;
  switch (mJumpTargetClass) {
    case eToName: {
      // The empty name means that no target was set, so it is answered here and never looked up in
      // the name index.
      if (mJumpToName == Symbol::EmptySymbol) return DlgObjID::Null;
      const DlgNode* target = dlg->FirstNodeNamed(mJumpToName);
      return target ? target->GetID() : DlgObjID::Null;
    }
    case eToParent: {
      // Climbs to the head of the chain. With nodes A, B and this jump in a chain owned by child
      // C, id goes from the jump to B, A and then C; C has no previous id, so the loop stops there
      // with id still naming C.
      DlgObjID id = GetID();
      for (int32_t steps = 0;; ++steps) {
        const DlgObjID prev = dlg->GetPrevNodeID(id);
        if (prev.IsNull()) break;
        // The null test above must come first, so that a chain holding every node still resolves:
        // with 3 nodes the moves happen at steps 0, 1 and 2, and step 3 finds null and breaks. A
        // previous id still present at step 3 means a loop, which would otherwise never end.
        if (steps >= dlg->GetNumNodes()) return DlgObjID::Null;  // the previous links loop
        id = prev;
      }
      return dlg->GetOwnerNodeID(id);
    }
    // The field is a plain int32_t, so it can hold a value outside the enum; such a value gives no
    // target.
    default:
      return DlgObjID::Null;
  }
}

void DlgNodeJump::GetFactory(Ptr<DlgNodeFactory>& out) { out = &sJumpNodeFactory; }

DlgNodeJump& DlgNodeJump::GetPrototype() {
  static DlgNodeJump sPrototype;
  return sPrototype;
}

void DlgNodeJump::RegisterClass() {
  // GetClassFlags is a virtual member, hence the temporary node; the flags it sets are static and
  // outlast it.
  sClassInfo.Register("Jump", kClassID, &sJumpNodeFactory, DlgNodeJump().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeJump>::BuildTypeDescription(MetaClassDescription& d) {
  // Static, so the entries outlive this call. The size is exact, the base plus seven fields, and
  // must grow with each member added.
  static MetaMemberDescription sMembers[8];
  static MetaEnumDescription sTargetClasses[2];
  static MetaEnumDescription sBehaviors[3];
  static MetaEnumDescription sVisibilityBehaviors[3];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeJump> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mJumpToLink", &DlgNodeJump::mJumpToLink, eMetaMemberFlag_Mark20);
  members.Add("mJumpToName", &DlgNodeJump::mJumpToName);
  MetaMemberDescription& target =
      members.Add("mJumpTargetClass", &DlgNodeJump::mJumpTargetClass, eMetaMemberFlag_EnumInt);
  MetaEnumList(target, sTargetClasses).Add("eToName", DlgNodeJump::eToName).Add("eToParent", DlgNodeJump::eToParent);
  MetaMemberDescription& behavior = members.Add("mJumpBehavior", &DlgNodeJump::mJumpBehavior, eMetaMemberFlag_EnumInt);
  MetaEnumList(behavior, sBehaviors)
      .Add("eJumpAndExecute", DlgNodeJump::eJumpAndExecute)
      .Add("eJumpExecuteAndReturn", DlgNodeJump::eJumpExecuteAndReturn)
      .Add("eReturn", DlgNodeJump::eReturn);
  // Stays ahead of the visibility member because this list follows the stored form, not the field
  // order.
  members.Add("mChoiceTransparency", &DlgNodeJump::mChoiceTransparency);
  MetaMemberDescription& visibility =
      members.Add("mVisibilityBehavior", &DlgNodeJump::mVisibilityBehavior, eMetaMemberFlag_EnumInt);
  // Both behaviour lists contain the name "eReturn"; each belongs to its own member, so the two
  // don't clash.
  MetaEnumList(visibility, sVisibilityBehaviors)
      .Add("eIgnoreVisibility", DlgNodeJump::eIgnoreVisibility)
      .Add("eObeyVisibility", DlgNodeJump::eObeyVisibility)
      .Add("eReturn", DlgNodeJump::eVisibilityReturn);
  members.Add("mhJumpToDlg", &DlgNodeJump::mhJumpToDlg);
}
