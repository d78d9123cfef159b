// DlgNodeLink: a link to the first node of a chain or to a neighbouring
// node, stored as the target's id (its DlgObjIDOwner part), with the
// chain-context type the target's chain must have: 1 unspecified, 2 action,
// 3 data. A default link has the null target and type 1.
//
// Renewing ids (meta-operation 31) leaves links alone, so that they keep
// their targets when their owners get new ids.
//
// Threads: plain data; the owner's thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgObjIDOwner.h"

class DlgNodeLink : public DlgObjIDOwner {
 public:
  DlgNodeLink() = default;                          // the null target, type 1
  DlgNodeLink(const DlgObjID& target, int32_t requiredCCType)
      : DlgObjIDOwner(target), mRequiredCCType(requiredCCType) {}
  DlgNodeLink(const DlgNodeLink&) = default;
  DlgNodeLink& operator=(const DlgNodeLink&) = default;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  int32_t mRequiredCCType = 1;                      // chain-context type of the target's chain
};

template <> struct MetaTypeName<DlgNodeLink> { static constexpr MetaName kName{"DlgNodeLink"}; };

// Members "Baseclass_DlgObjIDOwner" (0x10), "mRequiredCCType"; id 31 answers
// 1 and does nothing.
template <> struct MetaBuilder<DlgNodeLink> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeLink>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
