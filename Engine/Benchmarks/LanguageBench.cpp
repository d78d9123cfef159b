// Resolving line ids: 10,000 random ids of 20 loaded dialogs' databases
// through the engine's by-id search (the lookup map names each id's dialog),
// beside the same ids in one hash map from id to line: the cost of the
// lookup map, the dialog handles and the per-database maps over a bare
// hash look-up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchServices.h"
#include "dialog/dlg/Dlg.h"
#include "handles/ObjectCacheManager.h"
#include "resources/ResourceAddress.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageLookupMap.h"

namespace {

constexpr int32_t kDialogs = 20;
constexpr uint32_t kLinesPerDialog = 500;
constexpr uint32_t kProject = 1;

// The dialogs and the lookup map in the object cache, each dialog's
// database linked as reading would link it.
struct LanguageScene {
  benchsupport::EngineServices mServices;
  std::vector<uint32_t> mIds;                      // every line id
  std::vector<Handle<Dlg>> mDialogs;

  LanguageScene() {
    auto* map = static_cast<LanguageLookupMap*>(GetTypeDescription<LanguageLookupMap>()->New());
    for (int32_t d = 1; d <= kDialogs; ++d) {
      auto* dlg = static_cast<Dlg*>(GetTypeDescription<Dlg>()->New());
      const std::string name = "dialog" + std::to_string(d) + ".dlog";
      dlg->mName = name.c_str();
      LanguageDB& db = dlg->mLangDB;
      db.miUniqueID = d;
      db.mProjectID = kProject;
      for (uint32_t line = 1; line <= kLinesPerDialog; ++line) {
        const uint32_t id = LanguageDB::ComposeLineID(kProject, static_cast<uint32_t>(d), line);
        LanguageRes& res = db.mLanguageResources[id];
        res.mID = id;
        mIds.push_back(id);
      }
      db.Link();
      const ResourceAddress address(Symbol(name.c_str()));
      mDialogs.emplace_back(ObjectCacheManager::Get()->AddObject(address, dlg, GetTypeDescription<Dlg>()));
      LanguageLookupMap::DlgIDSet* set = map->FindOrAddDlgIDSet(mDialogs.back(), true);
      set->mIDRange.min = LanguageDB::ComposeLineID(kProject, static_cast<uint32_t>(d), LanguageDB::kFirstLineNumber);
      set->mIDRange.max = LanguageDB::ComposeLineID(kProject, static_cast<uint32_t>(d), LanguageDB::kLastLineNumber);
    }
    mMap = Handle<LanguageLookupMap>(ObjectCacheManager::Get()->AddObject(
        ResourceAddress(Symbol("LanguageLookup.llm")), map, GetTypeDescription<LanguageLookupMap>()));
  }

  // n ids drawn from every line, the same draw each run.
  std::vector<uint32_t> Draw(int64_t n) const {
    std::mt19937 random(1234);
    std::uniform_int_distribution<size_t> pick(0, mIds.size() - 1);
    std::vector<uint32_t> ids(static_cast<size_t>(n));
    for (uint32_t& id : ids) id = mIds[pick(random)];
    return ids;
  }

  Handle<LanguageLookupMap> mMap;
};

void BM_LineLookup(benchmark::State& state) {
  LanguageScene scene;
  const std::vector<uint32_t> ids = scene.Draw(state.range(0));
  for (auto _ : state) {
    for (uint32_t id : ids) benchmark::DoNotOptimize(LanguageDB::FindLanguageResByID(id, nullptr, true));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineLookup)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LineLookupRaw(benchmark::State& state) {
  LanguageScene scene;
  std::unordered_map<uint32_t, const LanguageRes*> lines;
  for (const Handle<Dlg>& dlg : scene.mDialogs) {
    for (const auto& [id, res] : dlg.Get()->mLangDB.mLanguageResources) lines[id] = &res;
  }
  const std::vector<uint32_t> ids = scene.Draw(state.range(0));
  for (auto _ : state) {
    for (uint32_t id : ids) benchmark::DoNotOptimize(lines.find(id)->second);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineLookupRaw)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
