// LogicGroup: a tree of tests or actions over property sets. Its leaves are
// items (LogicGroup::LogicItem), each a property set whose keys hold the
// reference values of its tests or the values of its actions, with the name
// of the set it applies to and, per key, a negation flag, a comparison code
// and an action code. A group holds items or nested groups; when it holds
// items, only the items count. The same type serves as the conditions, the
// actions and the else-actions of a Rule.
//
// Groups are read and written member by member. Their one operation of
// their own, the serialise, does just that with a bound on nesting (64), so
// that a damaged file cannot exhaust the stack; the stored bytes are those
// of the member pass.
//
// Items are bigger than a plain PropertySet, so they never come from the
// "PropertySet" pool that PropertySet's own operator new uses: an item's
// storage is a main-heap block of its own size, taken and released by the
// item's operator new and delete.
//
// Ownership: a group owns its items and nested groups by value; a copy copies
// the whole tree. Items are values of their group's map (or of their creator).
// Threads: main thread, as every property set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"

class LogicGroup {
 public:
  // mOperator and mGroupOperator: how items, keys and nested groups combine.
  enum : int32_t {
    eOperator_All = 1,                           // all must hold (stops at the first false)
    eOperator_Any = 2,                           // any must hold (stops at the first true)
  };
  // mType.
  enum : int32_t {
    eType_Condition = 1,
    eType_Action = 2,
  };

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

    bool Evaluate(const Handle<PropertySet>& logic, int32_t op);  // the keys in Symbol order, combined by op
    bool PerformActions(const Handle<PropertySet>& logic);        // writes every key that differs; false when any fails

    String mName;                                  // target set: "Game Logic" or an agent's name
    Map<Symbol, bool> mKeyNegateList;              // per key: invert its test
    Map<Symbol, int> mKeyComparisonList;           // per key: comparison code
    Map<Symbol, int> mKeyActionList;               // per key: action code
  };

  static constexpr const char* kGameLogicItemName = "Game Logic";  // the item that targets the given set

  LogicGroup();                                    // name "0", then Clear: a condition group
  LogicGroup(int32_t op, int32_t type);            // both operators op, mType type, name "0", empty
  LogicGroup(const LogicGroup& other);             // the whole tree
  LogicGroup& operator=(const LogicGroup& other);  // member by member; the old items and groups go
  ~LogicGroup() = default;

  void Clear();                                    // operators and mType 1; no items, no nested groups
  bool IsEmpty() const;                            // no item, and every nested group empty

  // Nested groups deeper than this are neither tested nor performed: a
  // stored group is outside input, and the walks recurse.
  static constexpr int32_t kMaxDepth = 64;

  // An item's test and actions compare and combine a key's values through
  // the key type's operations; an item key whose type differs from the
  // target key's tests false and is not performed.
  bool Evaluate(const Handle<PropertySet>& logic);          // false unless loaded; true when empty
  bool EvaluateGroup(const Handle<PropertySet>& logic);     // items (mOperator) or nested groups (mGroupOperator)
  bool PerformActions(const Handle<PropertySet>& logic);    // every item, else every nested group; all must succeed
  LogicItem* FindItem(const String& name);                  // stored under exactly this name, or null

  // Links (or unlinks) the "Game Logic" item with the game-logic set: the
  // item's only parent becomes that set. A group without such an item does
  // the same in each nested group.
  void AttachGameLogic(const Handle<PropertySet>& logic, int32_t depth = 0);
  void DetachGameLogic(int32_t depth = 0);
  // Destroys the nested groups of every group (this one and below) that also
  // holds items; sets *changed when it destroyed any, leaves it otherwise.
  void DropSubgroupsBesideItems(bool& changed, int32_t depth = 0);

  // The serialise operation (74): the members, in a group nested no deeper
  // than kMaxDepth; a deeper group fails the read (or write) before its
  // nested groups are reached.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

 private:

  bool EvaluateGroup(const Handle<PropertySet>& logic, int32_t depth);
  bool PerformActions(const Handle<PropertySet>& logic, int32_t depth);

 public:
  int32_t mOperator = eOperator_All;               // how items (and each item's keys) combine
  Map<String, LogicItem> mItems;                   // items by name, in byte order of the name
  DCArray<LogicGroup> mLogicGroups;                // nested groups, in order
  int32_t mGroupOperator = eOperator_All;          // how nested groups combine
  int32_t mType = eType_Condition;                 // kind of group; stored, not consulted
  String mName;                                    // the group's name ("0" by default)
};

template <> struct MetaTypeName<LogicGroup> { static constexpr MetaName kName{"LogicGroup"}; };
template <> struct MetaTypeName<LogicGroup::LogicItem> { static constexpr MetaName kName{"LogicGroup::LogicItem"}; };

// No flags; members "mOperator", "mItems", "mLogicGroups", "mGroupOperator",
// "mType", "mName"; the serialise operation keeps nesting within kMaxDepth.
template <> struct MetaBuilder<LogicGroup> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No flags; members "Baseclass_PropertySet" (0x10), "mName", "mKeyNegateList",
// "mKeyComparisonList", "mKeyActionList"; no operations of its own.
template <> struct MetaBuilder<LogicGroup::LogicItem> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
