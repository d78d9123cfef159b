// DlgNodeScript: the script node of a node dialog (class id 9, "Script"): a
// script text that runs when the node is reached, whether the dialog waits
// for it (mbBlocking), and whether it also runs when the node's instance
// retires.
//
// A newly constructed node takes the process-wide blocking default; a copy
// and a node read from a stream keep their own flag, and existing nodes keep
// theirs when the default changes.
//
// Stored form: the node part, mScriptText, mbBlocking,
// mbExecuteOnInstanceRetire.
//
// Ownership: owned by its dialog; holds its fields by value and no children.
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

class DlgNodeScript : public DlgNode {
 public:
  static constexpr int32_t kClassID = 9;

  DlgNodeScript();                                 // empty text, the blocking default, no retire run
  DlgNodeScript(const DlgNodeScript& other);       // the node part (DlgNode), then the three fields
  ~DlgNodeScript() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void SetBlockingDefault(bool blocking);   // the flag of nodes constructed afterwards
  static bool GetBlockingDefault();                // false until set

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeScript& GetPrototype();
  static void RegisterClass();                     // as "Script"

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  String mScriptText;                              // the script to run
  bool mbBlocking;                                 // the dialog waits for the script
  bool mbExecuteOnInstanceRetire = false;          // also run when the node's instance retires
};

class DlgNodeFactoryScript final : public DlgNodeFactoryOf<DlgNodeScript> {};

template <> struct MetaTypeName<DlgNodeScript> { static constexpr MetaName kName{"DlgNodeScript"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mScriptText" (0x20),
// "mbBlocking", "mbExecuteOnInstanceRetire"; no operations of its own.
template <> struct MetaBuilder<DlgNodeScript> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeScript>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
