#include "navigation/NavCam.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<NavCam::EnumMode>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEnumWrapper<NavCam::EnumMode>(d, {
      {"eNone", NavCam::EnumMode::eNone},
      {"eLookAt", NavCam::EnumMode::eLookAt},
      {"eOrbit", NavCam::EnumMode::eOrbit},
      {"eAnimation_Track", NavCam::EnumMode::eAnimation_Track},
      {"eAnimation_Time", NavCam::EnumMode::eAnimation_Time},
      {"eAnimation_Pos_ProceduralLookAt", NavCam::EnumMode::eAnimation_Pos_ProceduralLookAt},
      {"eScenePosition", NavCam::EnumMode::eScenePosition},
      {"eDynamicConversationCamera", NavCam::EnumMode::eDynamicConversationCamera},
  });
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
