/*
 * Keeps one process-wide table of categories, made by the first call that needs it. Adding goes
 * through the same case-blind search that callers use to find a category, so both agree on when
 * two names are the same. Ids come from a generator stored beside the table, which is why emptying
 * the table leaves the numbering untouched.
 */
#include "dialog/dlg/NoteCategory.h"

#include "containers/Map.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

namespace {

struct CategoryRegistry {
  Map<String, NoteCategory> mCategories;
  UID::Generator mIDs;
};

// Made on first use and never freed: it lives for the whole run, and no
// static destructor may outlive the pools its map takes nodes from. The
// shutdown empties it (ClearRegistry).
CategoryRegistry& Registry() {
  static CategoryRegistry* sRegistry = new CategoryRegistry();
  return *sRegistry;
}

}  // namespace

MetaClassDescription* NoteCategory::GetTypeDescription() const { return ::GetTypeDescription<NoteCategory>(); }

void NoteCategory::Add(const String& name, const Color& color) {
  if (Find(name)) return;
  CategoryRegistry& registry = Registry();
  // Tested before an id is drawn, so a refused category uses up no number: with 50 stored, the
  // next Add changes neither the map nor the generator.
  if (static_cast<int32_t>(registry.mCategories.size()) >= kMaxCategories) return;
  NoteCategory category;
  category.miUniqueID = registry.mIDs.GetNextUniqueID(true);
  category.mName = name;
  category.mColor = color;
  registry.mCategories[name] = category;
}

NoteCategory* NoteCategory::Find(const String& name) {
  for (auto& entry : Registry().mCategories) {
    if (entry.second.mName.EqualsIgnoreCase(name)) return &entry.second;
  }
  return nullptr;
}

NoteCategory* NoteCategory::FindByID(int32_t id) {
  for (auto& entry : Registry().mCategories) {
    if (entry.second.miUniqueID == id) return &entry.second;
  }
  return nullptr;
}

int32_t NoteCategory::GetCount() { return static_cast<int32_t>(Registry().mCategories.size()); }

void NoteCategory::ClearRegistry() { Registry().mCategories.clear(); }

void MetaBuilder<NoteCategory>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<NoteCategory> members(d, sMembers);
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.Add("mName", &NoteCategory::mName);
  members.Add("mColor", &NoteCategory::mColor);
}
