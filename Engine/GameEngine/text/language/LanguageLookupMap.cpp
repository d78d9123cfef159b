#include "text/language/LanguageLookupMap.h"

#include "meta/MetaMemberDescription.h"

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
