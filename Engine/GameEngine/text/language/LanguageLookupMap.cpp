/*
 * Answers which dialog holds a line id and keeps the id sets behind that answer. RebuildDlgIDSet
 * fills a set from the dialog's language database, reusing the set FindOrAddDlgIDSet finds for it,
 * and FindDlg then reads the sets without changing them.
 */
#include "text/language/LanguageLookupMap.h"

#include "meta/MetaMemberDescription.h"
#include "resources/ResourceAddress.h"
#include "text/language/LanguageDB.h"

void LanguageLookupMap::DlgIDSet::Clear() {
  mhDlg.Clear();
  mAdditionalIDs.clear();
  mIDRange = TRange<unsigned int>();
}

Handle<LanguageLookupMap> LanguageLookupMap::GetHandle() {
  return Handle<LanguageLookupMap>(ResourceAddress(Symbol("LanguageLookup.llm")));
}

Handle<Dlg> LanguageLookupMap::FindDlg(unsigned int id) const {
  for (const DlgIDSet& set : mIDSets) {
    // A match whose dialog isn't loaded doesn't end the search; a later set with a loaded dialog
    // can still answer.
    if (set.mIDRange.min <= id && id <= set.mIDRange.max && set.mhDlg.IsLoadedFlag()) return set.mhDlg;
  }
  // A second pass, so that a range match in any set comes before a single id in an earlier one.
  for (const DlgIDSet& set : mIDSets) {
    if (set.mAdditionalIDs.count(id) != 0 && set.mhDlg.IsLoadedFlag()) return set.mhDlg;
  }
  return Handle<Dlg>();
}

LanguageLookupMap::DlgIDSet* LanguageLookupMap::FindOrAddDlgIDSet(const Handle<Dlg>& dlg, bool create) {
  for (DlgIDSet& set : mIDSets) {
    if (set.mhDlg == dlg) return &set;
  }
  if (!create) return nullptr;
  DlgIDSet* set = mIDSets.AddDefault();
  if (set) set->mhDlg = dlg;
  return set;
}

void LanguageLookupMap::RebuildDlgIDSet(const Handle<Dlg>& dlg) {
  DlgIDSet* set = FindOrAddDlgIDSet(dlg, true);
  if (!set) return;
  set->Clear();
  // Clear has emptied the dialog handle too, so it is set again; without it the next lookup for
  // this dialog would add a second set.
  set->mhDlg = dlg;
  Dlg* dialog = dlg.Get();
  LanguageDB* database = dialog ? dialog->GetLangDB() : nullptr;
  // A dialog without a database keeps its set, with no single ids and the default range.
  if (!database) return;
  DCArray<TRange<unsigned int>> ranges;
  database->GetIDRanges(ranges, false);
  if (ranges.GetSize() > 0) set->mIDRange = ranges[0];
  database->CollectLineIDs(set->mAdditionalIDs, true);
}

void LanguageLookupMap::Clear() { mIDSets.ClearElements(); }

void MetaBuilder<LanguageLookupMap>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "llm";
  static MetaMemberDescription sMembers[1];
  MetaMemberList<LanguageLookupMap>(d, sMembers).Add("mIDSets", &LanguageLookupMap::mIDSets);
}

void MetaBuilder<LanguageLookupMap::DlgIDSet>::BuildTypeDescription(MetaClassDescription& d) {
  using T = LanguageLookupMap::DlgIDSet;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mIDRange", &T::mIDRange);
  members.Add("mAdditionalIDs", &T::mAdditionalIDs);
  members.Add("mhDlg", &T::mhDlg);
}
