// DlgChoicesChildPost: the post-choice child of a Choices node (child kind 102,
// registered as "Post-Choice"). It heads the chain that runs after a choice has been made
// and adds nothing to the child base. Its run-time instance is the plain
// child instance, which knows the child by its id.
//
// Ownership: owned by its node's post-choice set. Threads: main thread, or the
// loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "meta/MetaClassDescription.h"

class DlgChoicesChildPost : public DlgChild {
 public:
  static constexpr int32_t kClassID = 102;
  static constexpr int32_t kParentClassID = 1;     // the Choices node kind

  DlgChoicesChildPost() = default;
  DlgChoicesChildPost(const DlgChoicesChildPost& other) = default;  // the child part
  ~DlgChoicesChildPost() override;

  MetaClassDescription* GetTypeDescription() override;  // "DlgChoicesChildPost"
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                      DlgObjID childID) override;
  const String& GetTextKeyword() override { return kTextKeyword; }

  static DlgChoicesChildPost& GetPrototype();  // a default child, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the child registry

  static DlgChildClassInfo sClassInfo;             // blank until registered
  static const String kTextKeyword;                // "Post Choice:"
};

template <> struct MetaTypeName<DlgChoicesChildPost> { static constexpr MetaName kName{"DlgChoicesChildPost"}; };

// Flag 8; member "Baseclass_DlgChild" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgChoicesChildPost> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgChoicesChildPost>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
