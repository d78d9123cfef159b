// DlgFolder: a named, identified container of a node dialog that files the
// dialog's top-level chains: its child set holds folder children
// (DlgFolderChild), each heading one chain. A folder also carries object
// properties (the groups of every object and of every folder apply to it) and
// production-report properties. Folders are structure only: they have no
// run-time state.
//
// Stored member-wise: the id, the object properties, the child set, the task
// word, mName, mProdReportProps. A copy clones the folder's children, so two
// folders never share a child.
//
// Ownership: owned by its dialog; owns its children. Threads: main thread, or
// the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgObjIDOwner.h"
#include "dialog/dlg/DlgObjectPropsOwner.h"
#include "dialog/dlg/TaskOwner.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"

class DlgFolder : public DlgObjIDOwner, public DlgObjectPropsOwner, public DlgChildSet, public TaskOwner {
 public:
  DlgFolder() = default;                           // null id, no children, task 0, no name, empty set
  DlgFolder(const DlgFolder& other);               // every part; the children cloned
  DlgFolder& operator=(const DlgFolder&) = delete;
  ~DlgFolder() override;

  // Every part answers the folder's description and the folder itself.
  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  MetaClassDescription* GetChildTypeDescription() override;  // DlgFolderChild's
  // Folder form: appends the property sets of the groups of that kind that
  // apply to every object or every folder (in the dialog-system settings).
  void GetGroupProps(int32_t kind, DCArray<Handle<PropertySet>>& out) override;

  Symbol mName;                                    // the folder's name
  PropertySet mProdReportProps;                    // production-report properties
};

inline void PtrRefCountHook(DlgFolder*, int) {}  // dialogs own their folders

template <> struct MetaTypeName<DlgFolder> { static constexpr MetaName kName{"DlgFolder"}; };

// Flag 8; members "Baseclass_DlgObjIDOwner" (0x30),
// "Baseclass_DlgObjectPropsOwner" (0x10), "Baseclass_DlgChildSet" (0x30),
// "Baseclass_TaskOwner" (0x10), "mName", "mProdReportProps"; no operations
// of its own.
template <> struct MetaBuilder<DlgFolder> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgFolder>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
