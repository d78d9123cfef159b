// The description of DlgNodeAndInstanceID (DlgNodeAndInstanceID.h).
#include "dialog/dlg/DlgNodeAndInstanceID.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

// Describes the run id as the type's single member, held in a static array with room for exactly
// that one.
void MetaBuilder<DlgNodeAndInstanceID>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgNodeAndInstanceID>(d, sMembers).Add("mInstanceID", &DlgNodeAndInstanceID::mInstanceID);
}
