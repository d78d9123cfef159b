// DlgNodeCriteria: a test of a node's kind. A set of class ids and a mask of
// class flags are matched against the node; the number of tests and of
// matches is turned into pass or fail by the test type (a match required or
// forbidden), the criteria threshold (any or all tests), the flags threshold
// (any or all bits of the mask) and the default result.
//
// The chain contexts fill criteria to say which kinds a chain accepts; the
// sequence and parallel nodes keep criteria for their elements (stored in a
// dialog through the description below); searches build them on the stack.
//
// A plain value: copies copy every member and the whole id set. Used on the
// main thread by its owner.
#pragma once

#include <cstdint>

#include "containers/Set.h"
#include "handles/Ptr.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgNode;

class DlgNodeCriteria {
 public:
  // "eRequired" = 1, "eForbidden" = 2.
  struct EnumTestT : EnumBase {
    enum : int32_t {
      eRequired = 1,
      eForbidden = 2,
    };
    int32_t mVal = eRequired;
  };

  // "eAny" = 1, "eAll" = 2.
  struct EnumThresholdT : EnumBase {
    enum : int32_t {
      eAny = 1,
      eAll = 2,
    };
    int32_t mVal = eAny;
  };

  // "eDefaultToPass" = 1, "eDefaultToNotPass" = 2, "eDefaultToNotPassUnlessTransparent" = 3.
  struct EnumDefaultResultT : EnumBase {
    enum : int32_t {
      eDefaultToPass = 1,
      eDefaultToNotPass = 2,
      eDefaultToNotPassUnlessTransparent = 3,
    };
    int32_t mVal = eDefaultToPass;
  };

  // The class id that matches every node kind.
  static constexpr int32_t kAnyClassID = 21;

  // Required, any, any, default to not pass, no flags, no ids: fails every node.
  DlgNodeCriteria() { mDefaultResult.mVal = EnumDefaultResultT::eDefaultToNotPass; }
  DlgNodeCriteria(const DlgNodeCriteria&) = default;
  DlgNodeCriteria& operator=(const DlgNodeCriteria&) = default;

  void AddClassID(int32_t classID);                // once: a second add changes nothing
  // No flags and no ids; the test type, thresholds and default result stay.
  void ClearClassCriteria();
  // Whether the node passes; a null node never does.
  bool Evaluate(const Ptr<DlgNode>& node) const;
  // Empties *out, then inserts, in registration order, the class id of every
  // registered node kind whose prototype passes.
  void CollectPassingClassIDs(Set<int32_t>* out) const;

  EnumTestT mTestType;                             // match required (1) or forbidden (2)
  EnumThresholdT mFlagsThreshold;                  // any bit (1) or every bit (2) of mClassFlags
  EnumThresholdT mCriteriaThreshold;               // any test (1) or every test (2) must match
  EnumDefaultResultT mDefaultResult;               // the answer the rules start from
  Flags mClassFlags;                               // 0: no flags test
  Set<int32_t> mClassIDs;                          // empty: no id test; kAnyClassID matches every kind
};

template <> struct MetaTypeName<DlgNodeCriteria> { static constexpr MetaName kName{"DlgNodeCriteria"}; };
template <> struct MetaTypeName<DlgNodeCriteria::EnumTestT> { static constexpr MetaName kName{"DlgNodeCriteria::EnumTestT"}; };
template <> struct MetaTypeName<DlgNodeCriteria::EnumThresholdT> { static constexpr MetaName kName{"DlgNodeCriteria::EnumThresholdT"}; };
template <> struct MetaTypeName<DlgNodeCriteria::EnumDefaultResultT> { static constexpr MetaName kName{"DlgNodeCriteria::EnumDefaultResultT"}; };

// No class flags; members "mTestType", "mFlagsThreshold", "mCriteriaThreshold",
// "mDefaultResult", "mClassFlags", "mClassIDs", none with member flags; the
// default object operations (no cast).
template <> struct MetaBuilder<DlgNodeCriteria> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<DlgNodeCriteria::EnumTestT> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<DlgNodeCriteria::EnumThresholdT> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<DlgNodeCriteria::EnumDefaultResultT> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
