// DlgObjectPropsOwner: the base through which nodes, children and folders
// hold their property sets (DlgObjectProps), and through which an object's
// sets are linked to the project's property groups.
//
// The dialog-system settings ("dialog_system_settings.dss", DlgSystemSettings)
// hold, per kind (1 user, 2 production), a map of groups: a category (every
// object, every node, every child, every folder, or one node or child class)
// and a property set. GetGroupProps answers the sets of the groups of a kind
// that match the object; SyncGroupParents makes exactly those sets the
// parents of the object's own set of that kind, so the object sees the group
// values of every key it does not set itself. The user sets are linked when a
// node or child initialises and after any owner has been read; later edits of
// the groups relink nothing by themselves.
//
// Ownership: the owner owns its DlgObjectProps. Threads: main thread, or the
// loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class PropertySet;

class DlgObjectPropsOwner {
 public:
  DlgObjectPropsOwner() = default;                                        // no sets
  DlgObjectPropsOwner(const DlgObjectPropsOwner& other) = default;        // sets of its own
  DlgObjectPropsOwner& operator=(const DlgObjectPropsOwner& other) = default;
  virtual ~DlgObjectPropsOwner();                                         // deletes every set

  // Appends the property sets of the groups of `kind` that match this object
  // (nothing when the settings are not loaded or the kind has no group map).
  virtual void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) = 0;
  // Makes the matching group sets the parents of this object's set of `kind`:
  // parents that are not among them are removed, missing ones added (the set
  // is made when there is at least one group). No group: no set is made.
  void SyncGroupParents(int32_t kind);
  void CopyPropsFrom(const DlgObjectPropsOwner& other, bool clearFirst) {
    mDlgObjectProps.CopyFrom(other.mDlgObjectProps, clearFirst);
  }

  // Meta-operations 74 and 75 (user data: the MetaStream).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  DlgObjectProps mDlgObjectProps;
};

template <> struct MetaTypeName<DlgObjectPropsOwner> { static constexpr MetaName kName{"DlgObjectPropsOwner"}; };

// Flag 0x8; member mDlgObjectProps; ids 74, 75. Abstract: no New; construct
// and copy-construct do nothing; delete and destroy through the destructor.
template <> struct MetaBuilder<DlgObjectPropsOwner> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
