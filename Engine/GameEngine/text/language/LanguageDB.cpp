// The language database (LanguageDB.h).
#include "text/language/LanguageDB.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourcePatchSet.h"
#include "script/LuaEngineFunctions.h"
#include "text/language/LanguageLookupMap.h"

namespace {

using ListLock = std::lock_guard<std::recursive_mutex>;

const Symbol kLanguageDBGameLanguageKey("Game Language");

// The loaded databases; only under LanguageDB::GetListLock().
LinkedList<LanguageDB, 0> gLanguageDBs;

// The names the by-name searches collect once; only under the list lock.
struct CollectedNames {
  Set<Symbol> mNames;
  // Kept apart from the set so that a search which found no names also counts as done and is not
  // repeated.
  bool mbBuilt = false;
};
CollectedNames gLanguageDatabaseNames;              // "*_<game language>.landb"
CollectedNames gDialogNames;                        // "*.dlog"

// The reference is to a shared set that another thread may clear, so callers copy the names before
// they release the list lock.
const Set<Symbol>& CollectNamesOnce(CollectedNames& names, const String& mask) {
  if (!names.mbBuilt) {
    names.mNames.clear();
    ResourceLogicalLocation::GetAllResourceNames(names.mNames, mask);
    names.mbBuilt = true;
  }
  return names.mNames;
}

// Whether the node-dialog manager lets alias chains run to their end.
bool EndlessLangAliasChains() {
  const DlgManager* manager = DlgManager::Get();
  // Without a manager the answer is false, so an alias search then takes a single step.
  return manager && manager->AllowsEndlessLangAliasChain();
}

}  // namespace

// The project id is only a starting value: mProjectID is a described member, so reading a database
// can replace it.
LanguageDB::LanguageDB() : mProjectID(static_cast<uint32_t>(LuaEngine::GetProjectID())) {}

// The list node is default-built and mbLinked keeps its default of false. Copying the node's links
// would make the copy seem part of a list that never inserted it.
LanguageDB::LanguageDB(const LanguageDB& other)
    : UID::Owner(other),
      UID::Generator(other),
      ListNode<LanguageDB, 0>(),
      mLanguageResources(other.mLanguageResources),
      mRegistry(other.mRegistry),
      mProjectID(other.mProjectID),
      mFlags(other.mFlags),
      mExpandedIDRanges(other.mExpandedIDRanges),
      mLocalizeInfo(other.mLocalizeInfo) {}

// The list holds plain pointers, so a database must leave it before its memory goes. For one that
// was never linked this does nothing.
LanguageDB::~LanguageDB() { Unlink(); }

MetaClassDescription* LanguageDB::GetTypeDescription() const { return ::GetTypeDescription<LanguageDB>(); }

// List membership is not touched: a linked database stays linked and simply has no lines to find.
void LanguageDB::Clear() {
  mLanguageResources.clear();
  mRegistry.Clear();
  Reset();
}

void LanguageDB::Link() {
  ListLock lock(GetListLock());
  // A second insertion of the same node would corrupt the list, so linking twice is a no-op.
  if (mbLinked) return;
  // Inserting before null means appending at the tail, so a newly read database is searched after
  // those already in the list.
  gLanguageDBs.InsertBefore(nullptr, this);
  mbLinked = true;
}

bool LanguageDB::Unlink() {
  ListLock lock(GetListLock());
  if (!mbLinked) return false;
  gLanguageDBs.Remove(this);
  mbLinked = false;
  return true;
}

int32_t LanguageDB::GetLinkedCount() {
  ListLock lock(GetListLock());
  return gLanguageDBs.GetCount();
}

LanguageDB* LanguageDB::GetLinkedHead() {
  ListLock lock(GetListLock());
  return gLanguageDBs.GetHead();
}

std::recursive_mutex& LanguageDB::GetListLock() {
  // Recursive because a thread that already holds the lock may call Link, Unlink or another
  // locking method. As a function-local static it is built on first use, whichever file's start-up
  // code asks first.
  static std::recursive_mutex sLock;
  return sLock;
}

void LanguageDB::MoveToHead() {
  if (!mbLinked || gLanguageDBs.GetHead() == this) return;
  gLanguageDBs.Remove(this);
  // The head is read again after the removal. Searches tend to repeat in the same database, and at
  // the head it is tried first.
  gLanguageDBs.InsertBefore(gLanguageDBs.GetHead(), this);
}

// --- Searches in this database -------------------------------------------------------------------

LanguageRes* LanguageDB::FindRes(uint32_t id) {
  const auto it = mLanguageResources.find(id);
  return it == mLanguageResources.end() ? nullptr : &it->second;
}

LanguageRes* LanguageDB::FindResByResName(const Symbol& name) {
  // A scan of every line, since the map is keyed by id and not by name.
  for (auto& [id, res] : mLanguageResources) {
    if (res.mResName == name) return &res;
  }
  return nullptr;
}

LanguageRes* LanguageDB::FindResByAlias(uint32_t id) {
  for (auto& [key, res] : mLanguageResources) {
    if (res.mIDAlias == id) return &res;
  }
  return nullptr;
}

LanguageRes* LanguageDB::FindResByFileName(const String& name) {
  if (name.empty()) return nullptr;
  String base = name;
  const uint32_t dot = base.rfind('.');
  if (dot != String::npos) base.erase(dot);
  // strtoul stops at the first non-digit and gives 0 when there is no leading number. "0012.wav"
  // becomes "0012" and then 12, while "hello.wav" gives 0 and goes straight to the name
  // comparison.
  const uint32_t number = static_cast<uint32_t>(std::strtoul(base.c_str(), nullptr, 10));
  if (number != 0) {
    if (LanguageRes* res = FindRes(number)) return res;
  }
  // The comparison uses the full name with its extension, not the shortened base.
  const Symbol wanted(name);
  for (auto& [id, res] : mLanguageResources) {
    if (res.mhAnimation.GetObjectName() == wanted || res.mhVoiceData.GetObjectName() == wanted) return &res;
  }
  return nullptr;
}

bool LanguageDB::IsInExpandedRanges(uint32_t id) const {
  if (id == 0) return true;
  for (const ProjectDatabaseIDPair& pair : mExpandedIDRanges) {
    const uint32_t database = static_cast<uint32_t>(pair.mDBID);
    if (ComposeLineID(pair.mProjectID, database, kFirstLineNumber) <= id &&
        id <= ComposeLineID(pair.mProjectID, database, kLastLineNumber)) {
      return true;
    }
  }
  return false;
}

void LanguageDB::GetIDRanges(DCArray<TRange<unsigned int>>& out, bool withExpanded) const {
  // The leading 0..0 range matches IsInExpandedRanges, which accepts id 0 whatever the pairs are.
  out.Add(TRange<unsigned int>());
  if (!withExpanded) return;
  for (const ProjectDatabaseIDPair& pair : mExpandedIDRanges) {
    const uint32_t database = static_cast<uint32_t>(pair.mDBID);
    TRange<unsigned int> range;
    range.min = ComposeLineID(pair.mProjectID, database, kFirstLineNumber);
    range.max = ComposeLineID(pair.mProjectID, database, kLastLineNumber);
    out.Add(range);
  }
}

void LanguageDB::CollectLineIDs(Set<unsigned int>& out, bool all) const {
  for (const auto& [key, res] : mLanguageResources) {
    // Id 0 is left out in both modes: directly when all is set, otherwise because
    // IsInExpandedRanges answers true for it. The id comes from the line itself, not from the map
    // key.
    if (all ? res.mID != 0 : !IsInExpandedRanges(res.mID)) out.insert(res.mID);
  }
}

uint32_t LanguageDB::MakeLineID(uint32_t line) const {
  // Takes the project that is current now, not the stored mProjectID. The line number is not
  // masked, so it must stay within 1 to 4095: 4096 would set the lowest database bit.
  return ComposeLineID(static_cast<uint32_t>(LuaEngine::GetProjectID()), static_cast<uint32_t>(miUniqueID), line);
}

const LocalizeInfo& LanguageDB::GetLocalizeInfo() {
  // Each call overwrites the one scratch member, so the returned reference shows the language of
  // the latest call.
  mLocalizeInfo.SetToGameLanguage();
  return mLocalizeInfo;
}

// --- Searches over all loaded databases ----------------------------------------------------------

// One by-id resolution without aliases: the lookup map's dialog, then the
// exact owner, the expanded ranges and every database. A database found in
// the list is moved to the head when the caller asked for it.
LanguageRes* LanguageDB::FindOneByID(uint32_t id, LanguageDB** outDB) {
  // This step works through handles, so it comes before the list lock is taken. A line found here
  // is returned without a check of the hidden flag and without changing the list order.
  Handle<LanguageLookupMap> lookup = LanguageLookupMap::GetHandle();
  if (const LanguageLookupMap* map = lookup.Get()) {
    Handle<Dlg> owner = map->FindDlg(id);
    if (Dlg* dialog = owner.Get()) {
      if (LanguageDB* database = dialog->GetLangDB()) {
        if (LanguageRes* res = database->FindRes(id)) {
          if (outDB) *outDB = database;
          return res;
        }
      }
    }
  }

  ListLock lock(LanguageDB::GetListLock());
  // Splits the id into its owner: 4206593 gives project 2 and database 3, with line number 1 in
  // the low 12 bits.
  const uint32_t project = LanguageDB::GetLineIDProject(id);
  const int32_t database = static_cast<int32_t>(LanguageDB::GetLineIDDatabase(id));
  LanguageRes* found = nullptr;
  LanguageDB* holder = nullptr;
  
  for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
    if (db->IsHidden() || db->miUniqueID != database || db->mProjectID != project) continue;
    if ((found = db->FindRes(id))) holder = db;
    // Only the first database with this id and project is asked. If it lacks the line, the search
    // moves on to the wider passes below.
    break;
  }
  if (!found) {
    for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
      if (db->IsHidden() || !db->IsInExpandedRanges(id)) continue;
      if ((found = db->FindRes(id))) holder = db;
      // Again the first visible database whose ranges cover the id decides this pass, whether or
      // not it holds the line.
      break;
    }
  }
  if (!found) {
    // Last resort for lines stored in a database that neither their id nor its expanded ranges
    // point to.
    for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
      if (!db->IsHidden() && (found = db->FindRes(id))) {
        holder = db;
        break;
      }
    }
  }
  // The reordering waits until the walks are over and happens while the lock is still held. On a
  // miss outDB is left as the caller set it.
  if (found && outDB) {
    *outDB = holder;
    holder->MoveToHead();
  }
  return found;
}

LanguageRes* LanguageDB::FindLanguageResByID(uint32_t id, LanguageDB** outDB, bool followAlias) {
  LanguageRes* res = FindOneByID(id, outDB);
  if (!followAlias || !res || res->mIDAlias == 0) return res;
  // Each alias step searches again. One step is taken by default, which
  // cannot loop (a line aliased to itself answers itself); with endless
  // chains allowed the steps go on to a line without alias, and a chain that
  // comes back to a line it passed answers null instead of looping for ever.
  const bool endless = EndlessLangAliasChains();
  std::unordered_set<uint32_t> passed{id};
  while (res && res->mIDAlias != 0) {
    const uint32_t alias = res->mIDAlias;
    // Cleared before each step so that an alias which names nothing does not leave the database of
    // the previous line in outDB.
    if (outDB) *outDB = nullptr;
    // The set starts with the requested id, so a return to the start counts too. With 5 aliased to
    // 7 and 7 to 5, 7 is added, then 5 is refused and the answer is null.
    if (endless && !passed.insert(alias).second) return nullptr;
    res = FindOneByID(alias, outDB);
    if (!endless) break;
  }
  return res;
}

LanguageRes* LanguageDB::FollowOneAlias(LanguageRes* res, LanguageDB** outDB, bool followAlias) {
  if (!followAlias || !res || res->mIDAlias == 0) return res;
  if (outDB) *outDB = nullptr;
  // The inner search gets false for followAlias, so searches by name take exactly one step even
  // when endless chains are allowed.
  return FindLanguageResByID(res->mIDAlias, outDB, false);
}

LanguageRes* LanguageDB::FindLanguageResByResName(const Symbol& name, LanguageDB** outDB, bool followAlias) {
  if (name == Symbol::EmptySymbol) return nullptr;
  Set<int32_t> visited;
  std::vector<Symbol> candidates;
  // An alias is followed after the list lock is released: its search makes
  // handles, and the handle table's lock is never taken under the list lock.
  LanguageRes* found = nullptr;
  {
    ListLock lock(GetListLock());
    for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
      if (db->IsHidden()) continue;
      // Remembers which database ids were already searched, so the candidates loaded below are not
      // searched a second time.
      visited.insert(db->miUniqueID);
      if ((found = db->FindResByResName(name))) {
        if (outDB) {
          *outDB = db;
          db->MoveToHead();
        }
        break;
      }
    }
  }
  if (found) return FollowOneAlias(found, outDB, followAlias);
  {
    ListLock lock(GetListLock());
    // With the game language "english" the mask is "*_english.landb".
    const String mask = String("*_") + GetGameLanguage() + "." + ::GetTypeDescription<LanguageDB>()->mpExt;
    const Set<Symbol>& names = CollectNamesOnce(gLanguageDatabaseNames, mask);
    // Copied so that the loop below can run unlocked, even if the shared set is cleared meanwhile.
    candidates.assign(names.begin(), names.end());
  }
  // The candidates load with the list lock released: reading one links it.
  for (const Symbol& candidate : candidates) {
    Handle<LanguageDB> handle{ResourceAddress(candidate)};
    HandleObjectInfo* record = handle.GetHandleObjectInfo();
    if (!record) continue;
    // The raised lock count spans the load and the search. The skip for a missing record comes
    // before it, so each raise meets its matching decrease below.
    record->ModifyLockCount(1);
    LanguageDB* db = handle.Get();
    LanguageRes* res = nullptr;
    if (db) {
      ListLock lock(GetListLock());
      // Hidden databases were not added to visited, so the flag has to be tested here as well.
      if (!db->IsHidden() && visited.count(db->miUniqueID) == 0) res = db->FindResByResName(name);
    }
    record->ModifyLockCount(-1);
    if (res) {
      if (outDB) *outDB = db;
      return FollowOneAlias(res, outDB, followAlias);
    }
  }
  return nullptr;
}

LanguageRes* LanguageDB::FindLanguageResByFileName(const String& name, LanguageDB** outDB, bool followAlias) {
  if (name.empty()) return nullptr;
  Set<int32_t> visited;
  std::vector<Symbol> dialogs;
  LanguageRes* found = nullptr;
  {
    ListLock lock(GetListLock());
    for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
      if (db->IsHidden()) continue;
      visited.insert(db->miUniqueID);
      if ((found = db->FindResByFileName(name))) {
        if (outDB) {
          *outDB = db;
          db->MoveToHead();
        }
        break;
      }
    }
  }
  if (found) return FollowOneAlias(found, outDB, followAlias);
  {
    ListLock lock(GetListLock());
    // These names do not depend on the language, so ForgetLanguageDatabaseNames leaves them in
    // place.
    const Set<Symbol>& names = CollectNamesOnce(gDialogNames, String("*.") + ::GetTypeDescription<Dlg>()->mpExt);
    dialogs.assign(names.begin(), names.end());
  }
  for (const Symbol& dialogName : dialogs) {
    Handle<Dlg> handle{ResourceAddress(dialogName)};
    Dlg* dialog = handle.Get();
    // Unlike the search by resource name, this one reaches further databases through their
    // dialogs. A dialog that does not load or has no database is passed over.
    LanguageDB* db = dialog ? dialog->GetLangDB() : nullptr;
    if (!db) continue;
    LanguageRes* res = nullptr;
    {
      ListLock lock(GetListLock());
      if (!db->IsHidden() && visited.count(db->miUniqueID) == 0) res = db->FindResByFileName(name);
    }
    if (res) {
      if (outDB) *outDB = db;
      return FollowOneAlias(res, outDB, followAlias);
    }
  }
  return nullptr;
}

LanguageDB* LanguageDB::FindDatabase(int32_t databaseId, bool skipFlagged) {
  ListLock lock(GetListLock());
  for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
    if (skipFlagged && db->IsHidden()) continue;
    // Compares the database id alone, so among databases of different projects with the same id
    // the first in the list wins.
    if (db->miUniqueID == databaseId) return db;
  }
  return nullptr;
}

LanguageDB* LanguageDB::FindDatabaseByAlias(uint32_t id) {
  ListLock lock(GetListLock());
  // Hidden databases are searched too, and the list order stays as it is.
  for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
    if (db->FindResByAlias(id)) return db;
  }
  return nullptr;
}

void LanguageDB::CollectDatabasesWithID(uint32_t id, DCArray<LanguageDB*>& out, bool skipFlagged) {
  ListLock lock(GetListLock());
  for (LanguageDB* db = gLanguageDBs.GetHead(); db; db = LinkedList<LanguageDB, 0>::Next(db)) {
    if (skipFlagged && db->IsHidden()) continue;
    if (!db->FindRes(id)) continue;
    // Room is made before adding: a full array grows from 0 to 10, then 20, then 40. The sum is
    // done in 64 bits so that it cannot overflow. If the memory is refused, out keeps what was
    // collected so far.
    if (out.GetSize() == out.mCapacity && !out.Reserve(static_cast<int64_t>(out.mCapacity) + std::max(10, out.mCapacity)))
      return;
    out.Add(db);
  }
}

void LanguageDB::ForgetLanguageDatabaseNames() {
  ListLock lock(GetListLock());
  gLanguageDatabaseNames.mbBuilt = false;
  gLanguageDatabaseNames.mNames.clear();
}

// --- Names and preferences -----------------------------------------------------------------------

String LanguageDB::MakeLanguageFileName(const String& name, const String& language) {
  String base = name;
  const uint32_t dot = base.rfind('.');
  // Only the last extension is cut, and a name without a dot is kept whole. "Scene1.dlog" with
  // "English" gives "scene1_english.landb".
  if (dot != String::npos) base.erase(dot);
  String fileName = base + "_" + language + "." + ::GetTypeDescription<LanguageDB>()->mpExt;
  fileName.ToLower();
  return fileName;
}

String LanguageDB::GetGameLanguage() {
  String language;
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  // When the preferences or the key are missing, language keeps its empty start value.
  if (PropertySet* set = preferences.Get()) set->GetKeyValue<String>(kLanguageDBGameLanguageKey, &language, 1);
  return language;
}

void LanguageDB::SetGameLanguage(const String& language) {
  String lower = language;
  lower.ToLower();
  const String current = GetGameLanguage();
  // With "english" stored, a call with "English" writes nothing. An empty current value never
  // stops the write, so the key gets a value the first time.
  if (!current.empty() && current == lower) return;
  String value = ResourcePatchSet::Find(Symbol(language)) ? lower : LocalizeInfo::GetDefaultLanguageName();
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  if (PropertySet* set = preferences.Get()) set->SetKeyValue<String>(kLanguageDBGameLanguageKey, &value, true);
}

// The new language is not needed here, because the next search reads it from the preferences when
// it builds its mask.
void LanguageDB::OnGameLanguageChanged(const String&) { ForgetLanguageDatabaseNames(); }

bool LanguageDB::WriteProjectLanguageProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const String registerName("register.lanreg");
  set.SetKeyValue<String>(Symbol("Language Register Name"), &registerName, true);
  return WritePropertySetToLocation(location, String("project_lang.prop"), set);
}

// --- Reading -------------------------------------------------------------------------------------

int32_t LanguageDB::PostSerialize(MetaStream* stream, MetaClassDescription* description) {
  const int32_t result = Meta::PostSerializeMembers(this, description, nullptr, stream);
  // Linking comes after the members are read, so other threads cannot find a half-filled database
  // in the list. Writing does not link, and reading an already linked database again does not add
  // it twice.
  if (stream && stream->GetMode() == MetaStream::eMode_Read) Link();
  return result;
}

namespace {

// Adapts the untyped signature of a meta operation to the method; pObj must point to a LanguageDB.
int32_t LanguageDBPostSerializeOp(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pStream) {
  return static_cast<LanguageDB*>(pObj)->PostSerialize(static_cast<MetaStream*>(pStream), d);
}

}  // namespace

void MetaBuilder<ProjectDatabaseIDPair>::BuildTypeDescription(MetaClassDescription& d) {
  // Static because the description refers to this storage after the function returns. The size has
  // to match the number of members added.
  static MetaMemberDescription sMembers[2];
  MetaMemberList<ProjectDatabaseIDPair> members(d, sMembers);
  members.Add("mProjectID", &ProjectDatabaseIDPair::mProjectID);
  members.Add("mDBID", &ProjectDatabaseIDPair::mDBID);
}

void MetaBuilder<LanguageDB>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[7];
  static MetaOperationDescription sOperations[1];
  // The search mask and MakeLanguageFileName take their extension from here, so changing it
  // changes which files they name.
  d.mpExt = "landb";
  MetaOperationList(d, sOperations).Add(eMetaOp_PostSerialize, &LanguageDBPostSerializeOp);
  MetaMemberList<LanguageDB> members(d, sMembers);
  // Two bases and five members fill the seven slots. The scratch word and the linked flag are left
  // undescribed, since they are run-time state and not part of a stored database.
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.Add("mLanguageResources", &LanguageDB::mLanguageResources);
  members.Add("mRegistry", &LanguageDB::mRegistry);
  members.Add("mFlags", &LanguageDB::mFlags);
  members.Add("mProjectID", &LanguageDB::mProjectID);
  members.Add("mExpandedIDRanges", &LanguageDB::mExpandedIDRanges);
}
