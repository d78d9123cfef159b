// LogicGroup::LogicItem: one leaf of a logic group, a property set whose keys
// hold the reference values of its tests or the values of its actions, with
// the name of the set it applies to and, per key, a negation flag, a
// comparison code and an action code.
//
// Items are bigger than a plain PropertySet, so they never come from the
// "PropertySet" pool that PropertySet's own operator new uses: an item's
// storage is a main-heap block of its own size, taken and released by the
// item's operator new and delete.
//
// Ownership: items are values of their group's map (or of their creator).
// Threads: main thread, as every property set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"

// Provisional: the group itself (its items map, operator, evaluation and
// actions) is not built yet; only its item type.
class LogicGroup {
 public:
  class LogicItem : public PropertySet {
   public:
    static constexpr uint32_t kItemPropertyFlag = 0x20;  // set in mPropertyFlags of every item

    LogicItem();                                   // empty set with flag 0x20, empty name and maps
    LogicItem(const LogicItem& other);             // an empty item, then assigned from other
    LogicItem& operator=(const LogicItem& other);  // keys (PropertySet's assignment), name, maps
    ~LogicItem() = default;

    // Main-heap storage of the item's whole size.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    static void operator delete(void*, void*) noexcept {}

    String mName;                                  // target set: "Game Logic" or an agent's name
    Map<Symbol, bool> mKeyNegateList;              // per key: invert its test
    Map<Symbol, int> mKeyComparisonList;           // per key: comparison code
    Map<Symbol, int> mKeyActionList;               // per key: action code
  };
};

template <> struct MetaTypeName<LogicGroup::LogicItem> { static constexpr MetaName kName{"LogicGroup::LogicItem"}; };

// No flags; members "Baseclass_PropertySet" (0x10), "mName", "mKeyNegateList",
// "mKeyComparisonList", "mKeyActionList"; no operations of its own.
template <> struct MetaBuilder<LogicGroup::LogicItem> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
