#include "navigation/NavCam.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<NavCam::EnumMode>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<NavCam::EnumMode>(d, NavCam::EnumMode::kNames);
}

void NavCam::Settle(bool settle) {
  mbSettle = settle;
  if (settle) Update();
}

void NavCam::Update() {
  // Provisional: without the navigation behaviour there is nothing to move,
  // so the camera has settled.
  mbUnsettled = false;
}
