// Feeds arbitrary bytes to the rules reader, as the main section of a
// well-formed binary meta stream whose version table matches the running
// types: the rule names, each rule's groups, items, nested groups and key
// tables all come from the input. Reading must stay inside the input (run
// under the address sanitizer), end, and leave rules that can run, be written
// again and be destroyed. The seed is a rules object with a one-shot rule
// whose conditions nest a group and whose actions add to the game logic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelogic/GameLogic.h"
#include "gamelogic/Rules.h"
#include "gamelogic/SaveLoadManager.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"

namespace {

Rules* MakeSeedRules() {
  Rules* rules = new Rules;
  Rule* rule = new Rule;
  rule->mName = "door";
  rule->mRuntimePropName = "door_runtime.prop";
  rule->mFlags = Flags(0x23);
  LogicGroup nested;
  LogicGroup::LogicItem& test = nested.mItems[String("Game Logic")];
  test.mName = "Game Logic";
  const int32_t value = 3;
  test.SetKeyValue<int32_t>(Symbol("count"), &value, true);
  test.mKeyComparisonList[Symbol("count")] = 4;
  test.mKeyNegateList[Symbol("count")] = true;
  rule->mConditions.mLogicGroups.Add(nested);
  LogicGroup::LogicItem& act = rule->mActions.mItems[String("Game Logic")];
  act.mName = "Game Logic";
  act.SetKeyValue<int32_t>(Symbol("count"), &value, true);
  act.mKeyActionList[Symbol("count")] = 1;
  rules->mRuleMap[String("door")] = rule;
  return rules;
}

const MetaVersionTable& Table() {
  static MetaVersionTable sTable;
  static bool sHave = false;
  if (!sHave) {
    Rules* seed = MakeSeedRules();
    sTable = FuzzWriteObject(seed, GetTypeDescription<Rules>(), "fuzz.rules").mVersions;
    delete seed;
    sHave = true;
  }
  return sTable;
}

void StartRulesServices() {
  FuzzStartServices();
  static bool sStarted = false;
  if (sStarted) return;
  sStarted = true;
  SaveLoadManager::Initialize();
  GameLogic::SetHandle(SaveLoadManager::GetRuntimeProperties(String(GameLogic::kSetName)));
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  StartRulesServices();
  Rules* seed = MakeSeedRules();
  FuzzSeedList seeds;
  seeds.push_back(FuzzWriteObject(seed, GetTypeDescription<Rules>(), "fuzz.rules").mMain);
  delete seed;
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartRulesServices();
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Table());
  MetaClassDescription* type = GetTypeDescription<Rules>();
  Rules rules;
  {
    MetaStream reader;
    Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
    if (reader.Open(input, MetaStream::eMode_Read, 0)) Meta::SerializeObject(&rules, type, nullptr, &reader);
    reader.Close();
  }
  rules.Execute();
  {
    MetaStream writer;
    if (writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.output")), 0)) {
      Meta::SerializeObject(&rules, type, nullptr, &writer);
      writer.CloseToDataStream();
    }
  }
  // Read rules make run-time sets of their names; they go with each input.
  SaveLoadManager::ClearRuntimeProperties(false);
  return 0;
}
