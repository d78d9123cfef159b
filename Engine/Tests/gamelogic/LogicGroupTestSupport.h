// A logic group for the game-logic tests: one item with one int32 key.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "gamelogic/LogicGroup.h"

namespace logictest {

// A group holding one item of the given name with one int32 key, compared
// with code 2.
inline LogicGroup OneItemGroup(const char* itemName, const char* key, int32_t value, int32_t type = 1) {
  LogicGroup group(LogicGroup::eOperator_All, type);
  LogicGroup::LogicItem& item = group.mItems[String(itemName)];
  item.mName = itemName;
  item.SetKeyValue<int32_t>(Symbol(key), &value, true);
  item.mKeyComparisonList[Symbol(key)] = 2;
  return group;
}

}  // namespace logictest
