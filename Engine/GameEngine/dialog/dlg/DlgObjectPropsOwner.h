// Stub until the real class lands.
// DlgObjectPropsOwner: the base through which nodes, children and folders
// hold their property sets.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class PropertySet;

class DlgObjectPropsOwner {
 public:
  virtual ~DlgObjectPropsOwner();
  // Appends the property sets of the groups of that kind that match the object.
  virtual void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) = 0;
  void SyncGroupParents(int32_t kind);             // the stub links nothing

  DlgObjectProps mDlgObjectProps;
};

template <> struct MetaTypeName<DlgObjectPropsOwner> { static constexpr MetaName kName{"DlgObjectPropsOwner"}; };

template <> struct MetaBuilder<DlgObjectPropsOwner> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
