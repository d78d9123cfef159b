#include "dialog/dlg/DlgNodeScript.h"

#include "dialog/DialogSystemInfo.h"
#include "dialog/dlg/DlgNodeInstanceScript.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

DlgNodeClassInfo DlgNodeScript::sClassInfo;

namespace {

DlgNodeFactoryScript gScriptNodeFactory;

}  // namespace

DlgNodeScript::DlgNodeScript() : DlgNode(1), mbBlocking(GetBlockingDefault()) {}

DlgNodeScript::DlgNodeScript(const DlgNodeScript& other)
    : DlgNode(other),
      mScriptText(other.mScriptText),
      mbBlocking(other.mbBlocking),
      mbExecuteOnInstanceRetire(other.mbExecuteOnInstanceRetire) {}

DlgNodeScript::~DlgNodeScript() = default;

MetaClassDescription* DlgNodeScript::GetTypeDescription() { return ::GetTypeDescription<DlgNodeScript>(); }

void DlgNodeScript::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceScript>(out, context, dlg);
}

Flags& DlgNodeScript::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x1);
}

void DlgNodeScript::SetBlockingDefault(bool blocking) { gDlgNodeScriptBlockingDefault = blocking; }

bool DlgNodeScript::GetBlockingDefault() { return gDlgNodeScriptBlockingDefault; }

void DlgNodeScript::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gScriptNodeFactory; }

DlgNodeScript& DlgNodeScript::GetPrototype() {
  static DlgNodeScript prototype;
  return prototype;
}

void DlgNodeScript::RegisterClass() {
  sClassInfo.Register("Script", kClassID, &gScriptNodeFactory, DlgNodeScript().GetClassFlags().mFlags,
                      &GetPrototype());
}

void MetaBuilder<DlgNodeScript>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeScript> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mScriptText", &DlgNodeScript::mScriptText, eMetaMemberFlag_Mark20);
  members.Add("mbBlocking", &DlgNodeScript::mbBlocking);
  members.Add("mbExecuteOnInstanceRetire", &DlgNodeScript::mbExecuteOnInstanceRetire);
}
