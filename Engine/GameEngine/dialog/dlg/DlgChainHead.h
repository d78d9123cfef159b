// DlgChainHead: an object that heads a chain of nodes (every child of a
// composite node or folder is one): its own id and mLink, the first node of
// the chain.
//
// Threads: plain data; the owner's thread.
#pragma once

#include "dialog/dlg/DlgNodeLink.h"

class DlgChainHead : public DlgObjIDOwner {
 public:
  // The null own id, or the new id (AssignNewID) when newID is set; mLink is
  // the null target with type 1 either way.
  explicit DlgChainHead(bool newID = false);
  DlgChainHead(const DlgChainHead&) = default;
  DlgChainHead& operator=(const DlgChainHead&) = default;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  DlgNodeLink mLink;                                // the first node of the chain
};

template <> struct MetaTypeName<DlgChainHead> { static constexpr MetaName kName{"DlgChainHead"}; };

// Members "Baseclass_DlgObjIDOwner" (0x10), "mLink"; no operations of its own.
template <> struct MetaBuilder<DlgChainHead> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgChainHead>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
