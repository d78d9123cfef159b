#include "gamelogic/LogicGroup.h"

#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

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
