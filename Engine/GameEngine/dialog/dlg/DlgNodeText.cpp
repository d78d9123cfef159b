/*
 * Implements a node whose one piece of content is a language-resource proxy, and exposes that
 * proxy to code that gathers a dialog's texts. RegisterClass publishes the factory, flags and
 * prototype through sClassInfo, and CreateInstance makes the runtime counterpart.
 */
#include "dialog/dlg/DlgNodeText.h"

#include "dialog/dlg/DlgNodeInstanceText.h"
#include "meta/MetaMemberDescription.h"

DlgNodeClassInfo DlgNodeText::sClassInfo;

namespace {

DlgNodeFactoryText gTextNodeFactory;

}  // namespace

DlgNodeText::DlgNodeText() : DlgNode(1) {}

DlgNodeText::DlgNodeText(const DlgNodeText& other) : DlgNode(other), mLangResProxy(other.mLangResProxy) {}

DlgNodeText::~DlgNodeText() = default;

MetaClassDescription* DlgNodeText::GetTypeDescription() { return ::GetTypeDescription<DlgNodeText>(); }

int32_t DlgNodeText::CollectLangResProxies(DlgLangResProxySet* out) {
  // The set receives a pointer to the proxy inside this node, not a copy, so the entry must not be
  // used after the node is destroyed. With a null set nothing is collected, yet the answer is
  // still 1.
  if (out) out->insert(Ptr<LanguageResProxy>(&mLangResProxy));
  return 1;
}

void DlgNodeText::CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) {
  CreateInstanceOf<DlgNodeInstanceText>(out, context, dlg);
}

Flags& DlgNodeText::GetClassFlags() {
  static Flags sClassFlags;
  return ClassFlags(sClassFlags, 0x54);
}

void DlgNodeText::GetFactory(Ptr<DlgNodeFactory>& out) { out = &gTextNodeFactory; }

DlgNodeText& DlgNodeText::GetPrototype() {
  static DlgNodeText prototype;
  return prototype;
}

void DlgNodeText::RegisterClass() {
  sClassInfo.Register("Text", kClassID, &gTextNodeFactory, DlgNodeText().GetClassFlags().mFlags, &GetPrototype());
}

void MetaBuilder<DlgNodeText>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgNodeText> members(d, sMembers);
  members.AddBase<DlgNode>("Baseclass_DlgNode");
  members.Add("mLangResProxy", &DlgNodeText::mLangResProxy, eMetaMemberFlag_Mark20);
}
