// DlgNodeStoryBoard: the storyboard node of a node dialog (class id 18,
// "StoryBoard"): the name of a storyboard image shown to the dialog's
// authors.
//
// Stored form: the node part, mStoryBoardImage. Its description answers
// meta-operation 4 with 1 and does nothing else.
//
// Ownership: owned by its dialog; holds no children.
// Threads: main thread, or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeStoryBoard : public DlgNode {
 public:
  static constexpr int32_t kClassID = 18;

  DlgNodeStoryBoard();                             // the empty image name
  DlgNodeStoryBoard(const DlgNodeStoryBoard& other);  // the node part (DlgNode), then the image name
  ~DlgNodeStoryBoard() override;

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x8
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);
  static DlgNodeStoryBoard& GetPrototype();
  static void RegisterClass();                     // as "StoryBoard"

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  Symbol mStoryBoardImage;                         // the storyboard image's name
};

class DlgNodeFactoryStoryBoard final : public DlgNodeFactoryOf<DlgNodeStoryBoard> {};

template <> struct MetaTypeName<DlgNodeStoryBoard> { static constexpr MetaName kName{"DlgNodeStoryBoard"}; };

// Flag 8; members "Baseclass_DlgNode" (0x10), "mStoryBoardImage";
// operation 4 answers 1.
template <> struct MetaBuilder<DlgNodeStoryBoard> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeStoryBoard>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
