// The type descriptions of the performance counters: the counter, its
// per-child record and the counter pointer that keys its children. None has
// members. The reflection system cannot make a counter (counters are globals
// and function statics); it can delete one, and constructing or copying one
// in place does nothing. The child record is made, copied and destroyed as a
// plain stamped record. The pointer type has no object operations.
//
// Threads: as every description.
#pragma once

#include "core/PerfCounter.h"
#include "meta/MetaClassDescription.h"

template <> struct MetaTypeName<PerfCounter> { static constexpr MetaName kName{"PerfCounter"}; };
template <> struct MetaTypeName<PerfCounter::ChildCallInfo> {
  static constexpr MetaName kName{"PerfCounter::ChildCallInfo"};
};
template <> struct MetaTypeName<PerfCounter*> { static constexpr MetaName kName{"PerfCounter*"}; };

template <> struct MetaBuilder<PerfCounter> {
  static void ConstructNothing(void*) {}
  static void CopyNothing(void*, const void*) {}
  static void Destroy(void* object) { static_cast<PerfCounter*>(object)->~PerfCounter(); }
  static constexpr MetaObjectOperations kOperations{nullptr, &PerfCounter::MetaDelete, &ConstructNothing,
                                                    &CopyNothing, &Destroy, nullptr};
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};

template <> struct MetaBuilder<PerfCounter::ChildCallInfo> {
  using Info = PerfCounter::ChildCallInfo;
  static constexpr MetaObjectOperations kOperations{&Info::MetaNew,           &Info::MetaDelete,
                                                    &Info::MetaConstruct,     &Info::MetaCopyConstruct,
                                                    &Info::MetaDestroy,       nullptr};
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};

template <> struct MetaBuilder<PerfCounter*> : PointerTypeBuilder {};
