/*
 * Runs a rule: it tests conditions against the game-logic properties, then performs either the
 * actions or the else actions. Whether a rule is switched off is kept outside the rule, as a key
 * in a named run-time property set that the save/load manager supplies when the rule is read from
 * a stream. A one-shot rule sets that key after a successful run, and the test and perform methods
 * all consult it first. The game-logic handle is shared by all rules and is linked into the
 * condition and action groups again after streaming.
 */
#include "gamelogic/Rule.h"

#include "gamelogic/GameLogic.h"
#include "gamelogic/SaveLoadManager.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

Handle<PropertySet> Rule::GetGameLogicHandle() { return GameLogic::GetHandle(); }

void Rule::SetGameLogicHandle(const Handle<PropertySet>& logic) { GameLogic::SetHandle(logic); }

Rule::Rule() { SetLogicProps(GetGameLogicHandle()); }

// A rule is inactive only if its run-time set exists, holds the key and the value is true; a
// missing set or key means active.
bool Rule::IsInactive() {
  PropertySet* runtime = mhRuntimeProps.GetHandleObjectPointer();
  if (!runtime) return false;
  bool inactive = false;
  return runtime->GetKeyValue<bool>(Symbol(kInactiveKey), &inactive, 1) && inactive;
}

// Needs the run-time set; without one nothing is recorded and the rule stays active.
void Rule::SetInactive() {
  PropertySet* runtime = mhRuntimeProps.GetHandleObjectPointer();
  if (!runtime) return;
  const bool inactive = true;
  runtime->SetKeyValue<bool>(Symbol(kInactiveKey), &inactive, true);
}

bool Rule::TestConditions() {
  if (IsInactive()) return false;
  return mConditions.Evaluate(mhLogicProps);
}

bool Rule::PerformActions() {
  // An inactive rule reports success without doing anything.
  if (IsInactive()) return true;
  const bool result = mActions.PerformActions(mhLogicProps);
  // Failed actions leave a one-shot rule active, so it can run again.
  if (result && mFlags.Test(eFlag_OneShot)) SetInactive();
  return result;
}

bool Rule::PerformElse() {
  if (IsInactive()) return true;
  const bool result = mElse.PerformActions(mhLogicProps);
  // A successful else branch also uses up a one-shot rule.
  if (result && mFlags.Test(eFlag_OneShot)) SetInactive();
  return result;
}

// For an inactive rule TestConditions gives false, and PerformElse then returns at once, so
// neither branch acts.
void Rule::Execute() {
  if (TestConditions()) {
    PerformActions();
  } else {
    PerformElse();
  }
}

void Rule::SetLogicProps(const Handle<PropertySet>& logic) {
  mhLogicProps = logic;
  mConditions.AttachGameLogic(logic);
  mActions.AttachGameLogic(logic);
}

bool Rule::IsEmpty() const { return mActions.IsEmpty() && mConditions.IsEmpty(); }

void Rule::ClearGroups() {
  mConditions.Clear();
  mActions.Clear();
}

// The game-logic parent is unlinked so that the stream does not carry it, and
// linked again afterwards; nested groups beside items do not survive a pass.
int32_t Rule::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Rule& rule = *static_cast<Rule*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  rule.mConditions.DetachGameLogic();
  rule.mActions.DetachGameLogic();
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;
  bool changed = false;
  rule.mConditions.DropSubgroupsBesideItems(changed);
  if (changed) stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);
  // Cleared so that the second test speaks for the actions alone; a drop in either group marks the
  // stream as converted.
  changed = false;
  rule.mActions.DropSubgroupsBesideItems(changed);
  if (changed) stream.SetFlags(MetaStream::eStreamFlag_MembersConverted);
  if (stream.GetMode() == MetaStream::eMode_Read) {
    // The one-shot switch lives in the named run-time set, created when new.
    rule.mhRuntimeProps = SaveLoadManager::GetRuntimeProperties(rule.mRuntimePropName);
    if (PropertySet* runtime = rule.mhRuntimeProps.Get()) {
      // Only a missing key is filled in. A rule already used up in an earlier run keeps its true
      // value and stays off when it is read again.
      if (!runtime->ExistKey(Symbol(kInactiveKey), true)) {
        const bool active = false;
        runtime->SetKeyValue<bool>(Symbol(kInactiveKey), &active, true);
      }
    }
  }
  rule.SetLogicProps(GetGameLogicHandle());
  return eMetaOpResult_Succeeded;
}

int32_t Rule::OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  return Meta::PostSerializeMembers(pObj, d, m, pStream);
}

// Paired with OnScriptObjectReleased, so the count tells how many script objects currently refer
// to the rule.
int32_t Rule::OnScriptObjectCreated(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) ++static_cast<Rule*>(pObj)->mScriptObjectCount;
  return eMetaOpResult_Succeeded;
}

int32_t Rule::OnScriptObjectReleased(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*) {
  if (pObj) --static_cast<Rule*>(pObj)->mScriptObjectCount;
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<Rule>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_ScriptTransient);
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Rule::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &Rule::OnPostSerialize);
  ops.Add(eMetaOp_ScriptObjectCreated, &Rule::OnScriptObjectCreated);
  ops.Add(eMetaOp_ScriptObjectReleased, &Rule::OnScriptObjectReleased);
  // The array sizes match the number of Add calls, so a new member or operation needs a larger
  // array. The run-time and logic handles are not listed because OnSerialize sets them anew.
  static MetaMemberDescription sMembers[7];
  MetaMemberList<Rule> members(d, sMembers);
  members.Add("mName", &Rule::mName);
  members.Add("mRuntimePropName", &Rule::mRuntimePropName);
  members.Add("mFlags", &Rule::mFlags);
  members.Add("mConditions", &Rule::mConditions);
  members.Add("mActions", &Rule::mActions);
  members.Add("mElse", &Rule::mElse);
  members.Add("mAgentCategory", &Rule::mAgentCategory);
}
