// DlgNodeChoices: the Choices node (node kind 1, registered as "Choices"),
// where a running dialog offers the player a set of choices. It owns three
// ordered child sets as members: the choices, the pre-choice children and
// the post-choice children, entered in the child-set map as "choices",
// "pre-choices" and "post-choices" (the map walks them post, pre, choices by
// their names' Symbol values; GetChildSets gives pre, choices, post). A copy
// clones every child and enters its own three sets.
//
// Stored form: the node base, then the choices, the pre-choice and the
// post-choice sets.
//
// Ownership: owned by its dialog; owns its sets and their children.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgChildSetChoice.h"
#include "dialog/dlg/DlgChildSetChoicesChildPost.h"
#include "dialog/dlg/DlgChildSetChoicesChildPre.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgChoicesChildPost;
class DlgChoicesChildPre;

class DlgNodeChoices : public DlgNode {
 public:
  static constexpr int32_t kClassID = 1;

  DlgNodeChoices();                                // chain-context type 1, three empty sets entered
  DlgNodeChoices(const DlgNodeChoices& other);     // the node part and a clone of every child
  ~DlgNodeChoices() override;                      // empties the map, then the post, pre and choice sets

  MetaClassDescription* GetTypeDescription() override;  // "DlgNodeChoices"
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x61
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }
  // Appends mPreChoice, mChoices, mPostChoice; the array's new count.
  int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out) override;
  Ptr<DlgChildSet> GetChildSet() override { return &mChoices; }

  // The first child of the pre-choice (post-choice) set, or null when the
  // set is empty or its first child is of another kind.
  DlgChoicesChildPre* GetFirstPreChoice() const;
  DlgChoicesChildPost* GetFirstPostChoice() const;

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's static factory
  static DlgNodeChoices& GetPrototype();           // a default node, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the node registry

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  DlgChildSetChoice mChoices;                      // the choices, in the order offered
  DlgChildSetChoicesChildPre mPreChoice;           // run before the choices are offered
  DlgChildSetChoicesChildPost mPostChoice;         // run after a choice has been made

 private:
  void EnterChildSets();
};

class DlgNodeFactoryChoices final : public DlgNodeFactoryOf<DlgNodeChoices> {};

template <> struct MetaTypeName<DlgNodeChoices> { static constexpr MetaName kName{"DlgNodeChoices"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mChoices", "mPreChoice",
// "mPostChoice" (0x20 each); no operations of its own.
template <> struct MetaBuilder<DlgNodeChoices> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeChoices>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
