// Rule: three logic groups tied together: when the conditions hold, the
// actions are performed, otherwise the else-actions. A rule with flag 0x20
// switches itself off once it has performed either with success; the switch
// is the bool key "Inactive" of the rule's run-time property set, so it is
// saved with the game. Rules are embedded by the dialog systems and held by
// the rules resource.
//
// Every group addresses the game-logic set (items named "Game Logic") or an
// agent's set; a rule hands its groups the game-logic set current when it
// was built or last read or written.
//
// Stored form: mName, mRuntimePropName, mFlags, mConditions, mActions, mElse,
// mAgentCategory (the agent category last, unlike the field order).
//
// Ownership: the rule owns its groups by value; copies copy every field.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "gamelogic/LogicGroup.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class Rule {
 public:
  enum : uint32_t {
    eFlag_Default = 0x3,                         // a new rule's flags
    eFlag_OneShot = 0x20,                        // off after performing with success
  };
  static constexpr const char* kInactiveKey = "Inactive";  // bool key of the run-time set

  Rule();                                        // defaults, then the current game-logic set
  Rule(const Rule& other) = default;             // every field, the script-object count too
  Rule& operator=(const Rule& other) = default;
  ~Rule() = default;

  bool TestConditions();                         // false when inactive; else the conditions' test
  bool PerformActions();                         // true (nothing done) when inactive; one-shot afterwards
  bool PerformElse();                            // the same with the else-actions
  void Execute();                                // the actions when the test holds, else the else-actions
  bool IsInactive();                             // the run-time set is loaded and "Inactive" is true
  void SetInactive();                            // "Inactive" := true (created); nothing without a set
  void SetLogicProps(const Handle<PropertySet>& logic);  // kept; linked into conditions and actions
  bool IsEmpty() const;                          // conditions and actions both empty
  void ClearGroups();                            // clears conditions and actions

  // The game-logic set (GameLogic::GetHandle) and its setter.
  static Handle<PropertySet> GetGameLogicHandle();
  static void SetGameLogicHandle(const Handle<PropertySet>& logic);  // empty handle clears

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);      // 74
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 75
  static int32_t OnScriptObjectCreated(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);    // 18
  static int32_t OnScriptObjectReleased(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);   // 19

  Handle<PropertySet> mhLogicProps;              // the set handed to the groups (not stored)
  String mName;                                  // the rule's name
  String mRuntimePropName;                       // name of the run-time set holding "Inactive"
  String mAgentCategory;                         // stored; nothing reads it
  Flags mFlags{eFlag_Default};                   // 0x20: one-shot; bits 0 to 2 belong to the owners
  int32_t mScriptObjectCount = 0;                // script objects made for the rule (not stored)
  Handle<PropertySet> mhRuntimeProps;            // the set named by mRuntimePropName (not stored)
  LogicGroup mConditions;                        // the test
  LogicGroup mActions{LogicGroup::eOperator_All, LogicGroup::eType_Action};
  LogicGroup mElse{LogicGroup::eOperator_All, LogicGroup::eType_Action};
};

template <> struct MetaTypeName<Rule> { static constexpr MetaName kName{"Rule"}; };

// Flags 0x804; members "mName", "mRuntimePropName", "mFlags", "mConditions",
// "mActions", "mElse", "mAgentCategory"; operations 74, 75, 18, 19.
template <> struct MetaBuilder<Rule> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
