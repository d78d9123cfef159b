/*
 * Evaluates and carries out trees of property tests and actions. A group hands each item its
 * operator, the item finds its target set by name and works through its own keys, and the results
 * travel back up through the operators. Values are compared, combined and written through the key
 * type's meta operations, so nothing here depends on a concrete value type. The recursive walks
 * that take a depth start at 0 and still process depth 64. The target set has to be loaded before
 * a test can succeed, and actions change only keys that the target can already look up.
 */
#include "gamelogic/LogicGroup.h"

#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/Meta.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "scene/Agent.h"

// The name is set here because Clear leaves mName alone; a cleared group keeps the name it had.
LogicGroup::LogicGroup() : mName("0") { Clear(); }

LogicGroup::LogicGroup(int32_t op, int32_t type) : mOperator(op), mGroupOperator(op), mType(type), mName("0") {}

LogicGroup::LogicGroup(const LogicGroup& other) { *this = other; }

LogicGroup& LogicGroup::operator=(const LogicGroup& other) {
  if (this == &other) return *this;
  mOperator = other.mOperator;
  mItems = other.mItems;
  mLogicGroups = other.mLogicGroups;
  mGroupOperator = other.mGroupOperator;
  mType = other.mType;
  mName = other.mName;
  return *this;
}

void LogicGroup::Clear() {
  mOperator = eOperator_All;
  mGroupOperator = eOperator_All;
  mType = eType_Condition;
  mItems.clear();
  mLogicGroups.ClearElements();
}

// An item counts even when it has no keys, so a group holding only a keyless item is not empty.
bool LogicGroup::IsEmpty() const {
  if (!mItems.empty()) return false;
  for (const LogicGroup& group : mLogicGroups) {
    if (!group.IsEmpty()) return false;
  }
  return true;
}

// The empty check has to come before the walk, since EvaluateGroup gives false when it finds
// nothing to test. Only the whole tree gets this treatment: an empty group nested beside a filled
// one tests false, which ends an "all" parent.
bool LogicGroup::Evaluate(const Handle<PropertySet>& logic) {
  if (!logic.IsLoaded()) return false;
  if (IsEmpty()) return true;
  return EvaluateGroup(logic, 0);
}

bool LogicGroup::EvaluateGroup(const Handle<PropertySet>& logic) { return EvaluateGroup(logic, 0); }

// Stops early as the operator says: all (1) at the first false, any (2) at
// the first true; any other operator tests everything and the last decides.
static bool LogicStopsAt(int32_t op, bool result) {
  return (op == LogicGroup::eOperator_All && !result) || (op == LogicGroup::eOperator_Any && result);
}

bool LogicGroup::EvaluateGroup(const Handle<PropertySet>& logic, int32_t depth) {
  if (depth > kMaxDepth) return false;
  bool result = false;
  if (!mItems.empty()) {
    for (auto& [name, item] : mItems) {
      // The group's operator also combines the keys inside each item. An item without keys returns
      // false and so stops an "all" group.
      result = item.Evaluate(logic, mOperator);
      if (LogicStopsAt(mOperator, result)) break;
    }
    return result;
  }
  for (LogicGroup& group : mLogicGroups) {
    result = group.EvaluateGroup(logic, depth + 1);
    if (LogicStopsAt(mGroupOperator, result)) break;
  }
  return result;
}

bool LogicGroup::PerformActions(const Handle<PropertySet>& logic) { return PerformActions(logic, 0); }

// Unlike the tests, actions never stop early. The call stands to the left of && so that it still
// runs after an earlier failure; swapping the operands would skip the remaining items or groups.
bool LogicGroup::PerformActions(const Handle<PropertySet>& logic, int32_t depth) {
  if (depth > kMaxDepth) return false;
  bool result = true;
  if (!mItems.empty()) {
    for (auto& [name, item] : mItems) result = item.PerformActions(logic) && result;
    return result;
  }
  for (LogicGroup& group : mLogicGroups) result = group.PerformActions(logic, depth + 1) && result;
  return result;
}

LogicGroup::LogicItem* LogicGroup::FindItem(const String& name) {
  auto found = mItems.find(name);
  return found == mItems.end() ? nullptr : &found->second;
}

// The search ends at the first group on each branch that has the item, and groups nested below
// that one are not visited. Old parents are cleared first so that repeated calls do not pile up
// links.
void LogicGroup::AttachGameLogic(const Handle<PropertySet>& logic, int32_t depth) {
  if (depth > kMaxDepth) return;
  auto item = mItems.find(String(kGameLogicItemName));
  if (item != mItems.end()) {
    item->second.ClearParents();
    item->second.AddParent(logic, false, true, false, false);
    return;
  }
  for (LogicGroup& group : mLogicGroups) group.AttachGameLogic(logic, depth + 1);
}

// Follows the same path as AttachGameLogic, so on an unchanged tree it reaches exactly the items
// that were linked.
void LogicGroup::DetachGameLogic(int32_t depth) {
  if (depth > kMaxDepth) return;
  auto item = mItems.find(String(kGameLogicItemName));
  if (item != mItems.end()) {
    item->second.ClearParents();
    return;
  }
  for (LogicGroup& group : mLogicGroups) group.DetachGameLogic(depth + 1);
}

// The flag is only ever raised, so the caller must set it to false beforehand. Dropping the groups
// does not alter a test or an action, because both ignore nested groups once a group has items.
void LogicGroup::DropSubgroupsBesideItems(bool& changed, int32_t depth) {
  if (depth > kMaxDepth) return;
  for (LogicGroup& group : mLogicGroups) group.DropSubgroupsBesideItems(changed, depth + 1);
  if (!mItems.empty() && mLogicGroups.GetSize() > 0) {
    mLogicGroups.ClearElements();
    changed = true;
  }
}

// --- Items ----------------------------------------------------------------------------------

namespace {

// What an item's key is checked against: "Game Logic" (exactly) is the set
// handed in, any other name the named agent's properties. Null when there is
// no such set or it is not loaded; *missingAgent tells an absent agent apart.
PropertySet* FindLogicTarget(const String& itemName, const Handle<PropertySet>& logic, bool* missingAgent) {
  *missingAgent = false;
  // An unloaded set gives null with *missingAgent still false, which lets callers skip the key
  // instead of treating the agent as absent.
  if (itemName == LogicGroup::kGameLogicItemName) return logic.IsLoaded() ? logic.Get() : nullptr;
  Agent* agent = Agent::FindAgent(Symbol(itemName));
  if (!agent) {
    *missingAgent = true;
    return nullptr;
  }
  const Handle<PropertySet>& props = agent->GetAgentPropertiesHandle();
  return props.IsLoaded() ? props.Get() : nullptr;
}

bool LogicEqual(MetaClassDescription* type, const void* a, const void* b) {
  EquivalenceInfo info;
  info.mpOtherObject = b;
  Meta::PerformOperation(const_cast<void*>(a), type, nullptr, eMetaOp_Equivalence, &info);
  return info.mbEqual;
}

// The comparison codes: 0 equal, 1 T < V, 2 T > V, 3 T <= V, 4 T >= V; any
// other code is false. Negation inverts 0 and swaps 1-4 for their opposites.
bool LogicCompare(MetaClassDescription* type, const void* target, const void* value, int32_t code, bool negate) {
  // Equality goes through the equivalence operation, so code 0 does not need the type to support
  // ordering.
  if (code == 0) return LogicEqual(type, value, target) != negate;
  if (code < 1 || code > 4) return false;
  // Swaps 1 with 4 and 2 with 3. With target 7 and value 5, code 2 is true; negated it becomes 3,
  // and 7 <= 5 is false. Changing the code rather than the result keeps a failed comparison false
  // whether or not it is negated.
  if (negate) code = 5 - code;
  ComparisonInfo info;
  info.mpOtherObject = value;
  if (!Meta::IsSuccess(Meta::PerformOperation(const_cast<void*>(target), type, nullptr, eMetaOp_Comparison, &info)))
    return false;
  switch (code) {
    case 1: return info.mbLess;
    case 2: return info.mbGreater;
    case 3: return info.mbLess || info.mbEqual;
    default: return info.mbGreater || info.mbEqual;
  }
}

// Looks up without inserting, so a key with no entry behaves as code 0 or as not negated and the
// map does not grow.
template <class K, class V>
V LogicCode(Map<K, V>& map, const K& key, V fallback) {
  auto found = map.find(key);
  return found == map.end() ? fallback : found->second;
}

}  // namespace

// Starts from false, so an item with no keys, or one whose set is not loaded, fails. Under an
// operator other than all or any, the last key tested decides.
bool LogicGroup::LogicItem::Evaluate(const Handle<PropertySet>& logic, int32_t op) {
  bool result = false;
  Set<Symbol> keys;
  GetKeys(keys, false);
  for (const Symbol& key : keys) {
    bool missingAgent = false;
    PropertySet* target = FindLogicTarget(mName, logic, &missingAgent);
    if (!target) {
      // An absent agent has no value to hold; the test cannot succeed.
      if (missingAgent) return false;
      continue;
    }
    MetaClassDescription* type = target->GetKeyMetaClassDescription(key);
    const void* targetValue = target->GetKeyValuePtr(key, true);
    // A key the target lacks ends the whole item at once, even under "any". A type mismatch below
    // only makes this one key false, so under "any" a later key can still succeed.
    if (!type || !targetValue) return false;
    const void* value = GetKeyValuePtr(key, false);
    // The negation flag is not applied here: a mismatched key stays false even when it is marked
    // as negated.
    if (!value || GetKeyMetaClassDescription(key) != type) {
      result = false;  // values of different types cannot be compared
    } else {
      result = LogicCompare(type, targetValue, value, LogicCode(mKeyComparisonList, key, 0),
                       LogicCode(mKeyNegateList, key, false));
    }
    if (LogicStopsAt(op, result)) return result;
  }
  return result;
}

// Each key is handled on its own: a failure is remembered in the result, but later keys are still
// written and earlier writes are not undone. An unloaded set is skipped without counting as a
// failure, whereas an absent agent does count.
bool LogicGroup::LogicItem::PerformActions(const Handle<PropertySet>& logic) {
  bool result = true;
  Set<Symbol> keys;
  GetKeys(keys, false);
  for (const Symbol& key : keys) {
    bool missingAgent = false;
    PropertySet* target = FindLogicTarget(mName, logic, &missingAgent);
    if (!target) {
      if (missingAgent) result = false;
      continue;
    }
    MetaClassDescription* type = GetKeyMetaClassDescription(key);
    const void* value = GetKeyValuePtr(key, false);
    const void* old = target->GetKeyValuePtr(key, true);
    if (!type || !value || !old || target->GetKeyMetaClassDescription(key) != type) {
      result = false;
      continue;
    }
    const int32_t code = LogicCode(mKeyActionList, key, 0);
    // Code 0 assigns the item's value, 1 adds it and 2 subtracts it. Other codes are rejected
    // before any temporary is allocated.
    if (code < 0 || code > 2) {
      result = false;
      continue;
    }
    void* computed = nullptr;
    if (code != 0) {
      // The result goes into a temporary of the key's type, leaving the old value intact for the
      // equality check below. With an old value of 10, an item value of 3 and code 1, it holds 13.
      computed = type->New();
      ArithmeticInfo info;
      info.mOperation = code == 1 ? ArithmeticInfo::eArithmetic_Add : ArithmeticInfo::eArithmetic_Subtract;
      info.mpOtherObject = value;
      info.mpResult = computed;
      if (!computed ||
          Meta::PerformOperation(const_cast<void*>(old), type, nullptr, eMetaOp_Arithmetic, &info) != eMetaOpResult_Succeeded) {
        if (computed) type->Delete(computed);
        result = false;
        continue;
      }
    }
    const void* next = computed ? computed : value;
    // A key that already has the wanted value is not written, and the creating lookup is not made
    // for it.
    if (!LogicEqual(type, old, next)) {
      // The lookup may redirect holder to another set, and the write has to name the set it
      // reports; target serves when it reports none.
      PropertySet* holder = target;
      if (KeyInfo* info = target->GetKeyInfo(key, PropertySet::eLookup_Create, &holder)) {
        info->SetValue(holder ? holder : target, next, type);
      } else {
        result = false;
      }
    }
    // Released only after SetValue, because next may point at this temporary.
    if (computed) type->Delete(computed);
  }
  return result;
}

LogicGroup::LogicItem::LogicItem() { mPropertyFlags.mFlags |= kItemPropertyFlag; }

// Delegating to the default constructor sets the item flag before the assignment copies the
// contents.
LogicGroup::LogicItem::LogicItem(const LogicItem& other) : LogicItem() { *this = other; }

LogicGroup::LogicItem& LogicGroup::LogicItem::operator=(const LogicItem& other) {
  if (this == &other) return *this;
  // The base part must be assigned explicitly, since a hand-written assignment operator does not
  // do it; without this line the keys would not be copied.
  PropertySet::operator=(other);
  mName = other.mName;
  mKeyNegateList = other.mKeyNegateList;
  mKeyComparisonList = other.mKeyComparisonList;
  mKeyActionList = other.mKeyActionList;
  return *this;
}

// The global forms take main-heap blocks (core/GlobalNew.cpp).
void* LogicGroup::LogicItem::operator new(size_t size) { return ::operator new(size); }

void* LogicGroup::LogicItem::operator new(size_t size, const std::nothrow_t&) noexcept {
  return ::operator new(size, std::nothrow);
}

void LogicGroup::LogicItem::operator delete(void* block) noexcept { ::operator delete(block); }

// The language calls this form when a constructor throws during a nothrow new, so it must release
// to the same heap.
void LogicGroup::LogicItem::operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

namespace {
// How deep the group being serialised on this thread is nested.
thread_local int32_t tSerializeDepth = 0;
}  // namespace

// The operation's signature has no room for a depth, so a per-thread counter carries it through
// the re-entry for nested groups. The limit is tested before the increment, so a refused call
// leaves the counter balanced.
int32_t LogicGroup::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream || tSerializeDepth > kMaxDepth) return eMetaOpResult_Failed;
  ++tSerializeDepth;
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  --tSerializeDepth;
  return result;
}

void MetaBuilder<LogicGroup>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &LogicGroup::OnSerialize);
  // The array has one slot for each of the six Add calls and must grow when a member is added.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<LogicGroup> members(d, sMembers);
  members.Add("mOperator", &LogicGroup::mOperator);
  members.Add("mItems", &LogicGroup::mItems);
  members.Add("mLogicGroups", &LogicGroup::mLogicGroups);
  members.Add("mGroupOperator", &LogicGroup::mGroupOperator);
  members.Add("mType", &LogicGroup::mType);
  members.Add("mName", &LogicGroup::mName);
}

void MetaBuilder<LogicGroup::LogicItem>::BuildTypeDescription(MetaClassDescription& d) {
  using Item = LogicGroup::LogicItem;
  // The base class takes one of the five slots, ahead of the item's four own members.
  static MetaMemberDescription sMembers[5];
  MetaMemberList<Item> members(d, sMembers);
  members.AddBase<PropertySet>("Baseclass_PropertySet");
  members.Add("mName", &Item::mName);
  members.Add("mKeyNegateList", &Item::mKeyNegateList);
  members.Add("mKeyComparisonList", &Item::mKeyComparisonList);
  members.Add("mKeyActionList", &Item::mKeyActionList);
}
