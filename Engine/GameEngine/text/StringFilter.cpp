/*
 * Describes the filter's set of strings to the meta system as one named member, with no operations
 * added.
 */
#include "text/StringFilter.h"

#include "containers/ContainerDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<StringFilter>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<StringFilter>(d, sMembers).Add("mFilterStrings", &StringFilter::mFilterStrings);
}
