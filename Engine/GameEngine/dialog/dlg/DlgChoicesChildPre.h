// DlgChoicesChildPre: the pre-choice child of a Choices node (child kind 101,
// registered as "Pre-Choice"). It heads the chain that runs before the choices are offered
// and adds nothing to the child base. Its run-time instance is the plain
// child instance, which knows the child by its id.
//
// Ownership: owned by its node's pre-choice set. Threads: main thread, or the
// loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "meta/MetaClassDescription.h"

class DlgChoicesChildPre : public DlgChild {
 public:
  static constexpr int32_t kClassID = 101;
  static constexpr int32_t kParentClassID = 1;     // the Choices node kind

  DlgChoicesChildPre() = default;
  DlgChoicesChildPre(const DlgChoicesChildPre& other) = default;  // the child part
  ~DlgChoicesChildPre() override;

  MetaClassDescription* GetTypeDescription() override;  // "DlgChoicesChildPre"
  void* GetMetaObject() override { return this; }
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
  void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                      DlgObjID childID) override;
  const String& GetTextKeyword() override { return kTextKeyword; }

  static DlgChoicesChildPre& GetPrototype();  // a default child, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the child registry

  static DlgChildClassInfo sClassInfo;             // blank until registered
  static const String kTextKeyword;                // "Pre Choice:"
};

template <> struct MetaTypeName<DlgChoicesChildPre> { static constexpr MetaName kName{"DlgChoicesChildPre"}; };

// Flag 8; member "Baseclass_DlgChild" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgChoicesChildPre> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgChoicesChildPre>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
