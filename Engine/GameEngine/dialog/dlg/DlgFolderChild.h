// DlgFolderChild: the child kind of dialog folders (class id 105). Each folder
// child heads one top-level chain of its dialog through its mLink; it adds
// nothing to the child base. Folder children have no run-time behaviour: asked
// for a run-time instance they yield none, so execution always enters a chain
// through its nodes.
//
// The kind's class record ("Folder Child") has its prototype and its fill
// operation like every child kind, but the manager's start-up never runs the
// fill, so the record stays blank (empty name, class id 0) and the child
// registry keeps its six kinds.
//
// Ownership: owned by its folder's child set. Threads: main thread, or the
// loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "meta/MetaClassDescription.h"

class DlgFolderChild : public DlgChild {
 public:
  DlgFolderChild() = default;
  DlgFolderChild(const DlgFolderChild& other) = default;  // the child part
  ~DlgFolderChild() override;

  MetaClassDescription* GetTypeDescription() override;  // "DlgFolderChild"
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return 105; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  // Yields an empty *out; the given references are released.
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                      DlgObjID childID) override;
  const String& GetTextKeyword() override { return kTextKeyword; }

  static DlgFolderChild& GetPrototype();           // a default folder child, kept for the class record
  // Fills sClassInfo ("Folder Child", 105, parent class 20) and enters it in
  // the child registry; nothing calls it.
  static void RegisterClass();

  static DlgChildClassInfo sClassInfo;             // the kind's record, never registered
  static const String kTextKeyword;                // "Chain:"
};

template <> struct MetaTypeName<DlgFolderChild> { static constexpr MetaName kName{"DlgFolderChild"}; };

// No flags; member "Baseclass_DlgChild" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgFolderChild> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgFolderChild>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
