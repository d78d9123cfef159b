// DlgConditionTime: a condition that holds once a time has elapsed, or never
// (eIndefinitely).
//
// Ownership: owned by its condition set. Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgCondition.h"
#include "meta/MetaClassDescription.h"

class DlgConditionTime : public DlgCondition {
 public:
  // mDurationClass.
  enum : int32_t {
    eTimed = 1,                                   // holds once mSeconds have elapsed
    eIndefinitely = 2,                            // never holds
  };

  DlgConditionTime() = default;                   // 1 second, timed
  DlgConditionTime(const DlgConditionTime& other) = default;  // the id, the time and its class
  DlgConditionTime& operator=(const DlgConditionTime& other) = default;
  ~DlgConditionTime() override = default;

  // A new DlgConditionInstanceTime of this condition.
  DlgConditionInstance* CreateInstance() override;
  MetaClassDescription* GetTypeDescription() override;  // DlgConditionTime's
  void* GetMetaObject() override { return this; }

  int32_t mDurationClass = eTimed;                // timed or indefinitely
  float mSeconds = 1.0f;                          // the time to elapse
};

template <> struct MetaTypeName<DlgConditionTime> { static constexpr MetaName kName{"DlgConditionTime"}; };

// No flags; members "Baseclass_DlgCondition" (0x10), "mDurationClass" (0x40:
// "eIndefinitely" = 2, "eTimed" = 1), "mSeconds"; no operations of its own;
// the cast goes through the DlgObjIDOwner part.
template <> struct MetaBuilder<DlgConditionTime> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgConditionTime>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
