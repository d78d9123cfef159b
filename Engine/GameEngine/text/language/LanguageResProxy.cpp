// The description of LanguageResProxy (LanguageResProxy.h).
#include "text/language/LanguageResProxy.h"

#include "meta/MetaMemberDescription.h"

void MetaBuilder<LanguageResProxy>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<LanguageResProxy>(d, sMembers).Add("mID", &LanguageResProxy::mID);
}
