// DlgNodeIdle: the node that sets an idle chore on an agent's idle slot when
// it runs, with the slot's transition time and style or overrides of them.
//
// Stored form: the node base, mhIdle, the two override options, then the
// transition time, the transition style and the slot (the options come
// before the values they switch).
//
// The node names no owner for its idle: the runtime keys the idle by its own
// dialog context (GetIdleOwnerName answers the empty Symbol).
//
// Ownership: owned by its dialog; holds its idle through a handle (a copy is
// bound to the same chore). Threads: main thread, or the loading thread that
// reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class Chore;

class DlgNodeIdle : public DlgNode {
 public:
  static constexpr int32_t kClassID = 6;
  enum EnumOverrideOption : int32_t { eUseDefaults = 1, eOverride = 2 };

  DlgNodeIdle();                                   // chain-context type 1, then the defaults below
  DlgNodeIdle(const DlgNodeIdle& other);           // the node base copy, then the six fields
  DlgNodeIdle& operator=(const DlgNodeIdle&) = delete;
  ~DlgNodeIdle() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x1
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  Symbol GetIdleOwnerName() const { return Symbol(); }  // always the empty Symbol

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeIdle& GetPrototype();              // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  Handle<Chore> mhIdle;                            // the idle chore
  float mTransitionTimeOverride = 0.25f;           // used when mOverrideOptionTime is eOverride
  int32_t mTransitionStyleOverride = 4;            // the idle system's style code, when overridden
  int32_t mIdleSlot = 1;                           // the slot to set
  int32_t mOverrideOptionTime = eUseDefaults;      // EnumOverrideOption
  int32_t mOverrideOptionStyle = eUseDefaults;     // EnumOverrideOption

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryIdle final : public DlgNodeFactoryOf<DlgNodeIdle> {};

template <> struct MetaTypeName<DlgNodeIdle> { static constexpr MetaName kName{"DlgNodeIdle"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mhIdle",
// "mOverrideOptionTime" and "mOverrideOptionStyle" (0x40 each: "eUseDefaults"
// 1, "eOverride" 2), "mTransitionTimeOverride", "mTransitionStyleOverride"
// and "mIdleSlot" (0x20 each); no operations of its own; the cast reaches
// the complete node.
template <> struct MetaBuilder<DlgNodeIdle> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeIdle>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
