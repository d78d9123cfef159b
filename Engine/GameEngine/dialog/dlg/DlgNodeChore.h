// DlgNodeChore: the node that plays a chore when it runs, at a priority and
// optionally looping; the runtime plays it.
//
// Stored form: mChore, mPriority, mLooping, then the node base: unlike most
// kinds the base comes last.
//
// Ownership: owned by its dialog; holds its chore through a handle (a copy
// is bound to the same chore). Threads: main thread, or the loading thread
// that reads the owning dialog.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class Chore;

class DlgNodeChore : public DlgNode {
 public:
  static constexpr int32_t kClassID = 3;

  DlgNodeChore();                                  // chain-context type 1, no chore, priority 100, not looping
  DlgNodeChore(const DlgNodeChore& other);         // the node base copy, then the three fields
  DlgNodeChore& operator=(const DlgNodeChore&) = delete;
  ~DlgNodeChore() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeChore& GetPrototype();             // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  // The meta-operations the description installs.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 74
  static int32_t TouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);  // 54

  Handle<Chore> mChore;                            // the chore to play
  int32_t mPriority = 100;                         // its playback priority
  bool mLooping = false;                           // whether it loops

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryChore final : public DlgNodeFactoryOf<DlgNodeChore> {};

template <> struct MetaTypeName<DlgNodeChore> { static constexpr MetaName kName{"DlgNodeChore"}; };

// Flag 8; members "mChore", "mPriority", "mLooping", "Baseclass_DlgNode"
// (0x10), in that order. Operations 74 (the member-wise form, answering 0 for
// anything but 1) and 54 (hands the float to the chore's handle record when
// the handle names one; answers 1). The cast reaches the complete node.
template <> struct MetaBuilder<DlgNodeChore> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeChore>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
