// DlgChoice: one choice of a Choices node (child kind 100, registered as
// "Choice"). A choice is a condition set (its first base: the conditions
// under which it is offered) and a child (its second base: id, mLink to the
// chain that runs when it is chosen, name, parent, visibility conditions,
// object properties, state keys). It has no members of its own.
//
// Stored form: the child part first, then the conditions, the reverse of
// the bases' order in memory. A copy copies the conditions (never sharing
// them), then the child part. Code holding either base part reaches the
// whole choice and its description.
//
// Ownership: owned by its node's choice set; owns its conditions.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgConditionSet.h"
#include "meta/MetaClassDescription.h"

class DlgChoice : public DlgConditionSet, public DlgChild {
 public:
  static constexpr int32_t kClassID = 100;
  static constexpr int32_t kParentClassID = 1;     // the Choices node kind

  DlgChoice() = default;
  DlgChoice(const DlgChoice& other) = default;     // the conditions copied, then the child part
  ~DlgChoice() override;

  // Both base parts answer the choice's description and the whole choice.
  MetaClassDescription* GetTypeDescription() override;  // "DlgChoice"
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  // The choice's run-time instance, which also gets the choice itself to
  // build its conditions from.
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                      DlgObjID childID) override;
  const String& GetTextKeyword() override { return kTextKeyword; }

  static DlgChoice& GetPrototype();                // a default choice, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the child registry

  static DlgChildClassInfo sClassInfo;             // blank until registered
  static const String kTextKeyword;                // "Choice:"
};

template <> struct MetaTypeName<DlgChoice> { static constexpr MetaName kName{"DlgChoice"}; };

// Flag 8; members "Baseclass_DlgChild" (0x10), "Baseclass_DlgConditionSet"
// (0x10); no operations of its own. The cast goes through the condition-set
// part.
template <> struct MetaBuilder<DlgChoice> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
