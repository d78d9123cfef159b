// LocomotionDB: a character's locomotion database (extension "ldb"): for each
// walking animation, by name, the kind of movement it performs and its
// measured speeds, turn and distance. The file is the map of records.
//
// Beside the map an object holds one run-time list per movement category.
// Nothing fills or reads them yet; they point into this object's own map, so
// a copy starts with all of them empty rather than sharing the source's.
//
// Ownership: a loaded database belongs to the object cache.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

class LocomotionDB {
 public:
  struct AnimationInfo {
    enum Category : int32_t {
      Category_None = -1,
      Category_Idle = 0,
      Category_Start = 1,
      Category_Move = 2,
      Category_Stop = 3,
      Category_Turn = 4,
      Category_TurnAndStart = 5,
      Category_MoveAndTurn = 6,
      Category_StopAndTurn = 7,
      Category_Unknown = 8,
      Category_Number = 9,  // the count of real categories
    };

    uint64_t mu64TimeStamp = 0;
    String mzName;
    int32_t meCategory = Category_None;
    float mfDuration = 0.0f;
    float mfStartSpeed = 0.0f;
    float mfEndSpeed = 0.0f;
    float mfTurnAngle = 0.0f;
    float mfMoveDistance = 0.0f;
    bool mbMoveStart = false;
    bool mbMoveStop = false;
    bool mbMove = false;
    bool mbTurnLeft = false;
    bool mbTurnRight = false;
    bool mbTurn = false;
  };

  LocomotionDB() = default;
  // Copies the records only: the category lists of the copy start empty.
  LocomotionDB(const LocomotionDB& other) : maAnimInfoList(other.maAnimInfoList) {}
  LocomotionDB& operator=(const LocomotionDB& other) {
    if (this != &other) {
      maAnimInfoList = other.maAnimInfoList;
      for (DCArray<AnimationInfo*>& list : mCategoryLists) list.ClearElements();
    }
    return *this;
  }

  const DCArray<AnimationInfo*>& GetCategoryList(int32_t category) const { return mCategoryLists[category]; }

  Map<String, AnimationInfo> maAnimInfoList;  // by animation name

 private:
  DCArray<AnimationInfo*> mCategoryLists[AnimationInfo::Category_Number];  // run-time only, never stored
};

template <> struct MetaTypeName<LocomotionDB> { static constexpr MetaName kName{"LocomotionDB"}; };
template <> struct MetaTypeName<LocomotionDB::AnimationInfo> {
  static constexpr MetaName kName{"LocomotionDB::AnimationInfo"};
};

// Builders in chore/LocomotionDB.cpp.
// Extension "ldb", no flags; member maAnimInfoList; no operations of its own.
template <> struct MetaBuilder<LocomotionDB> { static void BuildTypeDescription(MetaClassDescription& d); };
// No flags; the fourteen members in stored order, meCategory an enumeration.
template <> struct MetaBuilder<LocomotionDB::AnimationInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
