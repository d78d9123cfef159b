// DlgNodeCriteria: the test a dialog node applies to decide whether it may
// run. Only its three enumeration wrappers exist so far (meta/EnumBase.h):
// the kind of test, the threshold and the default result.
//
// Plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// Provisional: the criteria record (its class flags, thresholds and tested
// sets) does not exist until node dialogs are built; only its enumerations.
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
};

template <> struct MetaTypeName<DlgNodeCriteria::EnumTestT> { static constexpr MetaName kName{"DlgNodeCriteria::EnumTestT"}; };
template <> struct MetaTypeName<DlgNodeCriteria::EnumThresholdT> { static constexpr MetaName kName{"DlgNodeCriteria::EnumThresholdT"}; };
template <> struct MetaTypeName<DlgNodeCriteria::EnumDefaultResultT> { static constexpr MetaName kName{"DlgNodeCriteria::EnumDefaultResultT"}; };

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
