#include "core/LocalizationRegistry.h"

#include "meta/MetaMemberDescription.h"
#include "resources/ResourceAddress.h"

// Built before the program's entry, like the other start-up names.
const String gMasterLocalizationRegistryName("MasterLocalizationRegistry.locreg");

int32_t LocalizationRegistry::FindFlagIndex(const Symbol& name) const {
  const auto it = mFlagIndexMap.find(name);
  return it == mFlagIndexMap.end() ? -1 : it->second;
}

Symbol LocalizationRegistry::GetFlagName(int32_t index) const {
  const auto it = mFlagIndexMapReverse.find(index);
  return it == mFlagIndexMapReverse.end() ? Symbol::EmptySymbol : it->second;
}

bool LocalizationRegistry::HasFlag(const Symbol& name) const { return mFlagIndexMap.find(name) != mFlagIndexMap.end(); }

// A name that is already registered keeps its index: giving it a second one
// would leave its old index naming it in the reverse map, and flag sets that
// use the old bit would lose their name.
int32_t LocalizationRegistry::AddFlag(const Symbol& name) {
  const int32_t existing = FindFlagIndex(name);
  if (existing >= 0) return existing;
  // The indices in use as bits: 24 indices fit one word, so the scan needs no
  // scratch storage. Indices outside the range (a damaged file) take no bit.
  uint32_t used = 0;
  for (const auto& entry : mFlagIndexMap) {
    if (entry.second >= kFirstIndex && entry.second <= kLastIndex) used |= 1u << (entry.second - kFirstIndex);
  }
  for (int32_t i = kFirstIndex; i <= kLastIndex; ++i) {
    if (used & (1u << (i - kFirstIndex))) continue;
    mFlagIndexMap[name] = i;
    mFlagIndexMapReverse[i] = name;
    return i;
  }
  return -1;
}

void LocalizationRegistry::RemoveFlag(int32_t index) {
  for (auto it = mFlagIndexMap.begin(); it != mFlagIndexMap.end(); ++it) {
    if (it->second == index) {
      mFlagIndexMap.erase(it);
      break;
    }
  }
  mFlagIndexMapReverse.erase(index);
}

void LocalizationRegistry::Clear() {
  mFlagIndexMap.clear();
  mFlagIndexMapReverse.clear();
}

// The flag is only ever raised, so a caller may gather several calls in one.
bool LocalizationRegistry::Merge(const Set<Symbol>& names, bool& added) {
  bool ok = true;
  for (const Symbol& name : names) {
    if (HasFlag(name)) continue;
    if (AddFlag(name) < 0) {
      ok = false;
    } else {
      added = true;
    }
  }
  return ok;
}

void LocalizationRegistry::CollectFlagNames(Set<Symbol>& names) const {
  for (const auto& entry : mFlagIndexMap) names.insert(entry.first);
}

Handle<LocalizationRegistry> GetMasterLocalizationRegistry() {
  Handle<LocalizationRegistry> registry;
  registry.SetObject(ResourceAddress(gMasterLocalizationRegistryName));
  return registry;
}

void MetaBuilder<LocalizationRegistry>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "locreg";
  static MetaMemberDescription sMembers[2];
  MetaMemberList<LocalizationRegistry> members(d, sMembers);
  members.Add("mFlagIndexMap", &LocalizationRegistry::mFlagIndexMap);
  members.Add("mFlagIndexMapReverse", &LocalizationRegistry::mFlagIndexMapReverse);
}
