// The description of Chore::EnumExtentsMode (Chore.h).
#include "chore/Chore.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// Pairs each enumerator with its text name; a new enumerator needs its own pair here to appear in
// the description.
void MetaBuilder<Chore::EnumExtentsMode>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<Chore::EnumExtentsMode>(d, {
      {"eLangRes", Chore::EnumExtentsMode::eLangRes},
      {"eSpillout", Chore::EnumExtentsMode::eSpillout},
  });
}
