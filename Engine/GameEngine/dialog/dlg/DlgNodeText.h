// DlgNodeText: the text node of a node dialog (class id 12, "Text"): one
// localised text, named by its language-resource proxy. A new text node
// joins data chains (chain-context type 3 after Initialize).
//
// Stored form: the node part, mLangResProxy.
//
// Ownership: owned by its dialog; holds its proxy by value and no children.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "text/language/LanguageResProxy.h"

class DlgNodeText : public DlgNode {
 public:
  static constexpr int32_t kClassID = 12;

  DlgNodeText();                                   // an empty proxy (no text)
  DlgNodeText(const DlgNodeText& other);           // the node part (DlgNode), then the proxy
  ~DlgNodeText() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  // Inserts this node's proxy into *out (when given); answers 1.
  int32_t CollectLangResProxies(DlgLangResProxySet* out) override;
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x54
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeText& GetPrototype();
  static void RegisterClass();                     // as "Text"

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  LanguageResProxy mLangResProxy;                  // the node's text
};

class DlgNodeFactoryText final : public DlgNodeFactoryOf<DlgNodeText> {};

template <> struct MetaTypeName<DlgNodeText> { static constexpr MetaName kName{"DlgNodeText"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mLangResProxy" (0x20); no
// operations of its own.
template <> struct MetaBuilder<DlgNodeText> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeText>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
