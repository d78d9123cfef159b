#include "dialog/legacy/DialogInstance.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<DialogInstance::InstanceID>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DialogInstance::InstanceID> members(d, sMembers);
  members.Add("mID", &DialogInstance::InstanceID::mID);
}
