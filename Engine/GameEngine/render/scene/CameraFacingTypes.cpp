#include "render/scene/CameraFacingTypes.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<CameraFacingTypes>::BuildTypeDescription(MetaClassDescription& d) {
  // Id 4 is registered but nothing in the engine asks for it; it answers "done".
  static MetaOperationDescription sOperations[1];
  static MetaMemberDescription sMembers[1];
  MetaOperationList(d, sOperations).Add(4, &Meta::Handled);
  MetaMemberList<CameraFacingTypes>(d, sMembers).Add("mCameraFacingType", &CameraFacingTypes::mCameraFacingType);
}
