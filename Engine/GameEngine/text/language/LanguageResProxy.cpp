// The line proxy (LanguageResProxy.h).
#include "text/language/LanguageResProxy.h"

#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "text/language/LanguageDB.h"

// Readers of the line's content come through here, and the id is looked up afresh on each call, so
// no line pointer is kept between reads. They then answer from the line found, or with an empty
// value or false. The prefix and text readers also need the database, because its LocalizeInfo
// chooses the language entry.
LanguageRes* LanguageResProxy::Resolve(bool followAlias, LanguageDB** outDB) const {
  if (mID == 0) return nullptr;
  LanguageDB* db = nullptr;
  LanguageRes* res = LanguageDB::FindLanguageResByID(mID, &db, followAlias);
  // Id 0 returns before this write and leaves the caller's pointer as it was, so callers set
  // theirs to null first.
  if (outDB) *outDB = res ? db : nullptr;
  return res;
}

String LanguageResProxy::GetPrefix(bool followAlias) const {
  LanguageDB* db = nullptr;
  const LanguageRes* res = Resolve(followAlias, &db);
  // Passing false takes the best-matching entry, so a line lacking the exact language can still
  // give a prefix.
  return res && db ? res->GetPrefix(db->GetLocalizeInfo(), false) : String();
}

String LanguageResProxy::GetText(bool followAlias) const {
  LanguageDB* db = nullptr;
  const LanguageRes* res = Resolve(followAlias, &db);
  return res && db ? res->GetText(db->GetLocalizeInfo(), false) : String();
}

bool LanguageResProxy::GetPrefixAndText(bool followAlias, String& prefix, String& text) const {
  LanguageDB* db = nullptr;
  const LanguageRes* res = Resolve(followAlias, &db);
  if (!res || !db) return false;
  // One lookup serves both strings, so they come from the same line and language.
  const LocalizeInfo& language = db->GetLocalizeInfo();
  prefix = res->GetPrefix(language, false);
  text = res->GetText(language, false);
  return true;
}

uint32_t LanguageResProxy::GetFlags(bool followAlias) const {
  const LanguageRes* res = Resolve(followAlias);
  return res ? res->mFlags.mFlags : 0;
}

bool LanguageResProxy::GetIDAlias(uint32_t& alias, const LanguageRes* line) const {
  if (!line) line = Resolve(false);
  alias = line ? line->mIDAlias : 0;
  return alias != 0;
}

Symbol LanguageResProxy::GetResName() const {
  const LanguageRes* res = Resolve(false);
  return res ? res->mResName : Symbol::EmptySymbol;
}

int32_t LanguageResProxy::OnAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  Meta::ComputeCRC32(pObj, d, m, pInfo);
  return eMetaOpResult_Succeeded;
}

int32_t LanguageResProxy::OnToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pString) {
  if (!pObj || !pString) return eMetaOpResult_Failed;
  *static_cast<String*>(pString) = static_cast<const LanguageResProxy*>(pObj)->GetText(true);
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<LanguageResProxy>::BuildTypeDescription(MetaClassDescription& d) {
  // Each array has one slot per Add below; grow it with any new entry.
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[2];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_AddToCRC32, &LanguageResProxy::OnAddToCRC32);
  operations.Add(eMetaOp_ToString, &LanguageResProxy::OnToString);
  MetaMemberList<LanguageResProxy>(d, sMembers).Add("mID", &LanguageResProxy::mID);
}
