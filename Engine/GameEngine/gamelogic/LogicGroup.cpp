#include "gamelogic/LogicGroup.h"

#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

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

bool LogicGroup::IsEmpty() const {
  if (!mItems.empty()) return false;
  for (const LogicGroup& group : mLogicGroups) {
    if (!group.IsEmpty()) return false;
  }
  return true;
}

bool LogicGroup::Evaluate(const Handle<PropertySet>& logic) {
  if (!logic.IsLoaded()) return false;
  return IsEmpty();  // Provisional: see the header
}

bool LogicGroup::PerformActions(const Handle<PropertySet>&) {
  return IsEmpty();  // Provisional: see the header
}

void LogicGroup::AttachGameLogic(const Handle<PropertySet>& logic) {
  auto item = mItems.find(String(kGameLogicItemName));
  if (item != mItems.end()) {
    item->second.ClearParents();
    item->second.AddParent(logic, false, true, false, false);
    return;
  }
  for (LogicGroup& group : mLogicGroups) group.AttachGameLogic(logic);
}

void LogicGroup::DetachGameLogic() {
  auto item = mItems.find(String(kGameLogicItemName));
  if (item != mItems.end()) {
    item->second.ClearParents();
    return;
  }
  for (LogicGroup& group : mLogicGroups) group.DetachGameLogic();
}

void LogicGroup::DropSubgroupsBesideItems(bool& changed) {
  for (LogicGroup& group : mLogicGroups) group.DropSubgroupsBesideItems(changed);
  if (!mItems.empty() && mLogicGroups.GetSize() > 0) {
    mLogicGroups.ClearElements();
    changed = true;
  }
}

LogicGroup::LogicItem::LogicItem() { mPropertyFlags.mFlags |= kItemPropertyFlag; }

LogicGroup::LogicItem::LogicItem(const LogicItem& other) : LogicItem() { *this = other; }

LogicGroup::LogicItem& LogicGroup::LogicItem::operator=(const LogicItem& other) {
  if (this == &other) return *this;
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

void LogicGroup::LogicItem::operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

void MetaBuilder<LogicGroup>::BuildTypeDescription(MetaClassDescription& d) {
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
  static MetaMemberDescription sMembers[5];
  MetaMemberList<Item> members(d, sMembers);
  members.AddBase<PropertySet>("Baseclass_PropertySet");
  members.Add("mName", &Item::mName);
  members.Add("mKeyNegateList", &Item::mKeyNegateList);
  members.Add("mKeyComparisonList", &Item::mKeyComparisonList);
  members.Add("mKeyActionList", &Item::mKeyActionList);
}
