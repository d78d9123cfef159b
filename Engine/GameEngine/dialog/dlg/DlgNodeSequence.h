// DlgNodeSequence: the Sequence node (node kind 10, registered as
// "Sequence"). Its elements (Element, child kind 103 "Element") each head a
// chain; the runtime picks one per visit by the node's playback and lifetime
// modes and each element's repeat count and play position. The node also
// carries criteria for its elements, which the data model stores, copies and
// writes but does not evaluate.
//
// The element set (DlgChildSetElement) is a member, entered in the child-set
// map as "elements"; a copy clones the elements and enters its own set.
//
// Stored form: the node base, the element set, the playback mode, the
// lifetime mode, the criteria (the set comes before the modes although it
// lies after them in the object). An element: the child base, mRepeat,
// mPlayPosition.
//
// Ownership: owned by its dialog; owns its elements. Threads: main thread,
// or the loading thread that reads the owning dialog.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/String.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgChildSet.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Ptr.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNodeSequence : public DlgNode {
 public:
  static constexpr int32_t kClassID = 10;

  enum : int32_t {                                 // mPlaybackMode
    eSequential = 1,
    eShuffle = 2,
  };
  enum : int32_t {                                 // mLifetimeMode
    eLooping = 1,
    eSingleSequence = 2,
    eSingleSequenceRepeatFinal = 3,
  };

  // One element: a child heading a chain, with how often it may be used and
  // where it plays in the sequence.
  class Element : public DlgChild {
   public:
    static constexpr int32_t kClassID = 103;
    static constexpr int32_t kParentClassID = DlgNodeSequence::kClassID;

    enum : int32_t {                               // mRepeat; the runtime's use limit is the value - 1
      eIndefinitely = 1,                           // no limit
      eOne = 2,
      eTwo = 3,
      eThree = 4,
      eFour = 5,
      eFive = 6,
      eSix = 7,
      eMaxPlusOne = 8,
    };
    enum : int32_t {                               // mPlayPosition
      eUnspecified = 1,
      eFirst = 2,
      eLast = 3,
    };

    Element() = default;                           // repeat once, position unspecified
    Element(const Element& other) = default;       // the child part, then both values
    ~Element() override;

    MetaClassDescription* GetTypeDescription() override;  // "DlgNodeSequence::Element"
    void* GetMetaObject() override { return this; }
    int32_t GetClassID() override { return kClassID; }
    Ptr<DlgChildClassInfo> GetClassName() override { return &sClassInfo; }
    void CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node,
                        DlgObjID childID) override;
    const String& GetTextKeyword() override { return kTextKeyword; }

    static Element& GetPrototype();                // a default element, kept for the class record
    static void RegisterClass();                   // fills sClassInfo and enters it in the child registry

    static DlgChildClassInfo sClassInfo;           // blank until registered
    static const String kTextKeyword;              // "Element:"

    int32_t mRepeat = eOne;
    int32_t mPlayPosition = eUnspecified;
  };

  // The element set: Element children in order.
  class DlgChildSetElement : public DlgChildSet {
   public:
    MetaClassDescription* GetChildTypeDescription() override;  // Element's
    MetaClassDescription* GetTypeDescription() override;       // "DlgNodeSequence::DlgChildSetElement"
  };

  DlgNodeSequence();                               // type 1, sequential, repeat-final, no elements
  DlgNodeSequence(const DlgNodeSequence& other);   // the node part, the modes, a clone of every element
  ~DlgNodeSequence() override;                     // empties the map, then the criteria and elements

  MetaClassDescription* GetTypeDescription() override;  // "DlgNodeSequence"
  void* GetMetaObject() override { return this; }
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x62
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }
  int32_t GetChildSets(DCArray<Ptr<DlgChildSet>>* out) override;  // appends mElements; the new count
  Ptr<DlgChildSet> GetChildSet() override { return &mElements; }

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's static factory
  static DlgNodeSequence& GetPrototype();          // a default node, kept for the class record
  static void RegisterClass();                     // fills sClassInfo and enters it in the node registry

  static DlgNodeClassInfo sClassInfo;              // blank until registered

  int32_t mPlaybackMode = eSequential;
  int32_t mLifetimeMode = eSingleSequenceRepeatFinal;
  DlgChildSetElement mElements;                    // the elements, in order
  DlgNodeCriteria mElemUseCriteria;                // which elements may be chosen
};

class DlgNodeFactorySequence final : public DlgNodeFactoryOf<DlgNodeSequence> {};

template <> struct MetaTypeName<DlgNodeSequence> { static constexpr MetaName kName{"DlgNodeSequence"}; };
template <> struct MetaTypeName<DlgNodeSequence::Element> {
  static constexpr MetaName kName{"DlgNodeSequence::Element"};
};
template <> struct MetaTypeName<DlgNodeSequence::DlgChildSetElement> {
  static constexpr MetaName kName{"DlgNodeSequence::DlgChildSetElement"};
};

// Flag 8; members "Baseclass_DlgNode" (0x10), "mElements" (0x20),
// "mPlaybackMode" and "mLifetimeMode" (0x40, named values),
// "mElemUseCriteria" (0x20); no operations of its own.
template <> struct MetaBuilder<DlgNodeSequence> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeSequence>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Flag 8; members "Baseclass_DlgChild" (0x10), "mRepeat" and
// "mPlayPosition" (0x40, named values; "eMaxPlusOne" carries flag 0x20); no
// operations of its own.
template <> struct MetaBuilder<DlgNodeSequence::Element> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeSequence::Element>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No flags; member "Baseclass_DlgChildSet" (0x10); no operations of its own.
template <> struct MetaBuilder<DlgNodeSequence::DlgChildSetElement> {
  static constexpr MetaObjectOperations kOperations = DlgChildSetOperations<DlgNodeSequence::DlgChildSetElement>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
