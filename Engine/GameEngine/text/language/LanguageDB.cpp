// The language database (LanguageDB.h).
#include "text/language/LanguageDB.h"

#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/ProgramServices.h"
#include "script/LuaEngineFunctions.h"

namespace {

// The loaded databases; only under LanguageDB::GetListLock().
LinkedList<LanguageDB, 0> gLanguageDBs;

}  // namespace

LanguageDB::LanguageDB() : mProjectID(static_cast<uint32_t>(LuaEngine::GetProjectID())) { Link(); }

LanguageDB::LanguageDB(const LanguageDB& other)
    : UID::Owner(other),
      UID::Generator(other),
      ListNode<LanguageDB, 0>(),
      mLanguageResources(other.mLanguageResources),
      mRegistry(other.mRegistry),
      mProjectID(other.mProjectID),
      mFlags(other.mFlags),
      mExpandedIDRanges(other.mExpandedIDRanges) {}

LanguageDB::~LanguageDB() { Unlink(); }

MetaClassDescription* LanguageDB::GetTypeDescription() const { return ::GetTypeDescription<LanguageDB>(); }

void LanguageDB::Clear() {
  mLanguageResources.clear();
  mRegistry.Clear();
  Reset();
}

void LanguageDB::Link() {
  std::lock_guard<std::recursive_mutex> lock(GetListLock());
  if (mbLinked) return;
  gLanguageDBs.InsertBefore(nullptr, this);
  mbLinked = true;
}

bool LanguageDB::Unlink() {
  std::lock_guard<std::recursive_mutex> lock(GetListLock());
  if (!mbLinked) return false;
  gLanguageDBs.Remove(this);
  mbLinked = false;
  return true;
}

int32_t LanguageDB::GetLinkedCount() {
  std::lock_guard<std::recursive_mutex> lock(GetListLock());
  return gLanguageDBs.GetCount();
}

std::recursive_mutex& LanguageDB::GetListLock() {
  static std::recursive_mutex sLock;
  return sLock;
}

String LanguageDB::GetGameLanguage() {
  String language;
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  if (PropertySet* set = preferences.Get()) set->GetKeyValue<String>(Symbol("Game Language"), &language, 1);
  return language;
}

void MetaBuilder<ProjectDatabaseIDPair>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<ProjectDatabaseIDPair> members(d, sMembers);
  members.Add("mProjectID", &ProjectDatabaseIDPair::mProjectID);
  members.Add("mDBID", &ProjectDatabaseIDPair::mDBID);
}

void MetaBuilder<LanguageDB>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[7];
  d.mpExt = "landb";
  MetaMemberList<LanguageDB> members(d, sMembers);
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.Add("mLanguageResources", &LanguageDB::mLanguageResources);
  members.Add("mRegistry", &LanguageDB::mRegistry);
  members.Add("mFlags", &LanguageDB::mFlags);
  members.Add("mProjectID", &LanguageDB::mProjectID);
  members.Add("mExpandedIDRanges", &LanguageDB::mExpandedIDRanges);
}
