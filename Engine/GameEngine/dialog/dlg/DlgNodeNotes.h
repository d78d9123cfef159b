// DlgNodeNotes: the notes node of a node dialog (class id 14, "Notes"): a
// note text kept with the dialog for its authors; it does nothing when the
// dialog runs.
//
// Stored form: the node part, mNoteText. Its description answers
// meta-operation 4 with 1 and does nothing else.
//
// Ownership: owned by its dialog; holds its text by value and no children.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeNotes : public DlgNode {
 public:
  static constexpr int32_t kClassID = 14;

  DlgNodeNotes();                                  // an empty note
  DlgNodeNotes(const DlgNodeNotes& other);         // the node part (DlgNode), then the note
  ~DlgNodeNotes() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x48
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeNotes& GetPrototype();
  static void RegisterClass();                     // as "Notes"

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  String mNoteText;                                // the note
};

class DlgNodeFactoryNotes final : public DlgNodeFactoryOf<DlgNodeNotes> {};

template <> struct MetaTypeName<DlgNodeNotes> { static constexpr MetaName kName{"DlgNodeNotes"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mNoteText" (0x20);
// operation 4 answers 1.
template <> struct MetaBuilder<DlgNodeNotes> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeNotes>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
