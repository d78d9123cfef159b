#include "gamelogic/Rules.h"

#include "containers/ContainerDescriptions.h"
#include "containers/Set.h"
#include "gamelogic/GameLogic.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

Rules::Rules() {
  SetLogicProps(GameLogic::GetHandle());
  mFlags.Set(eFlag_Inactive);
}

Rules::Rules(const Rules& other) { *this = other; }

Rules& Rules::operator=(const Rules& other) {
  if (this == &other) return *this;
  DeleteRules();
  mFlags = other.mFlags;
  mhLogicProps = other.mhLogicProps;
  for (const auto& [name, rule] : other.mRuleMap) mRuleMap[name] = rule ? new Rule(*rule) : nullptr;
  return *this;
}

Rules::~Rules() { DeleteRules(); }

void Rules::DeleteRules() {
  for (auto& [name, rule] : mRuleMap) delete rule;
  mRuleMap.clear();
}

void Rules::SetLogicProps(const Handle<PropertySet>& logic) {
  mhLogicProps = logic;
  for (auto& [name, rule] : mRuleMap)
    if (rule) rule->SetLogicProps(logic);
}

void Rules::Execute() {
  for (auto& [name, rule] : mRuleMap)
    if (rule) rule->Execute();
}

void Rules::SetActive(bool active) {
  if (active) {
    mFlags.Clear(eFlag_Inactive);
  } else {
    mFlags.Set(eFlag_Inactive);
  }
}

// The members, then one block: the rule names as a Set<String>, then each
// rule in name order.
int32_t Rules::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Rules& rules = *static_cast<Rules*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;
  stream.BeginBlock();
  const bool reading = stream.GetMode() == MetaStream::eMode_Read;
  Set<String> names;
  if (!reading)
    for (const auto& [name, rule] : rules.mRuleMap) names.insert(name);
  const int32_t listed = Meta::PerformSerialize(&names, GetTypeDescription<Set<String>>(), nullptr, &stream);
  MetaClassDescription* ruleType = GetTypeDescription<Rule>();
  if (Meta::IsSuccess(listed)) {
    for (const String& name : names) {
      // After a read fault the rest of the block is not rules: stop reading them.
      if (reading && stream.HasReadFault()) break;
      Rule* rule = nullptr;
      if (reading) {
        // A rule of the same name already held is replaced.
        Rule*& slot = rules.mRuleMap[name];
        delete slot;
        slot = rule = new Rule;
      } else {
        auto found = rules.mRuleMap.find(name);
        rule = found == rules.mRuleMap.end() ? nullptr : found->second;
      }
      Rule blank;  // a null entry is written as a new rule, so the names and rules stay paired
      Meta::PerformSerialize(rule ? rule : &blank, ruleType, nullptr, &stream);
    }
  }
  stream.EndBlock();
  rules.mFlags.Set(eFlag_Inactive);
  // A name set that failed (a corrupt count) fails the whole rules object, as
  // a corrupt container count does: rules read past it would be paired wrongly.
  return Meta::IsSuccess(listed) ? eMetaOpResult_Succeeded : listed;
}

int32_t Rules::OnSetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<Rules>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "rules";
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Rules::OnSerialize);
  ops.Add(eMetaOp_SetObjectName, &Rules::OnSetObjectName);
  static MetaMemberDescription sMembers[3];
  MetaMemberList<Rules> members(d, sMembers);
  members.Add("mFlags", &Rules::mFlags);
  members.Add("mhLogicProps", &Rules::mhLogicProps);
  members.Add("mRuleMap", &Rules::mRuleMap, eMetaMemberFlag_NotSerialized);
}
