// The descriptions of the locomotion database and its per-animation record.
// The file is the map of records in key order, each record its members in
// the order below.
#include "chore/LocomotionDB.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<LocomotionDB>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "ldb";
  static MetaMemberDescription sMembers[1];
  MetaMemberList<LocomotionDB> members(d, sMembers);
  members.Add("maAnimInfoList", &LocomotionDB::maAnimInfoList);
}

void MetaBuilder<LocomotionDB::AnimationInfo>::BuildTypeDescription(MetaClassDescription& d) {
  using I = LocomotionDB::AnimationInfo;
  static MetaMemberDescription sMembers[14];
  MetaMemberList<I> members(d, sMembers);
  members.Add("mu64TimeStamp", &I::mu64TimeStamp);
  members.Add("mzName", &I::mzName);
  MetaMemberDescription& category = members.Add("meCategory", &I::meCategory, eMetaMemberFlag_EnumInt);
  // The list puts each name in front of the ones before it, so the
  // description holds them from Category_None back to Category_Idle. Only
  // lookups by name or value read it; none depends on the order.
  static MetaEnumDescription sCategories[11];
  MetaEnumList(category, sCategories)
      .Add("Category_Idle", I::Category_Idle)
      .Add("Category_Start", I::Category_Start)
      .Add("Category_Move", I::Category_Move)
      .Add("Category_Stop", I::Category_Stop)
      .Add("Category_Turn", I::Category_Turn)
      .Add("Category_TurnAndStart", I::Category_TurnAndStart)
      .Add("Category_MoveAndTurn", I::Category_MoveAndTurn)
      .Add("Category_StopAndTurn", I::Category_StopAndTurn)
      .Add("Category_Unknown", I::Category_Unknown)
      .Add("Category_Number", I::Category_Number)
      .Add("Category_None", I::Category_None);
  members.Add("mfDuration", &I::mfDuration);
  members.Add("mfStartSpeed", &I::mfStartSpeed);
  members.Add("mfEndSpeed", &I::mfEndSpeed);
  members.Add("mfTurnAngle", &I::mfTurnAngle);
  members.Add("mfMoveDistance", &I::mfMoveDistance);
  members.Add("mbMoveStart", &I::mbMoveStart);
  members.Add("mbMoveStop", &I::mbMoveStop);
  members.Add("mbMove", &I::mbMove);
  members.Add("mbTurnLeft", &I::mbTurnLeft);
  members.Add("mbTurnRight", &I::mbTurnRight);
  members.Add("mbTurn", &I::mbTurn);
}
