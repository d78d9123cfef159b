// NavCam: the navigation camera. Only its mode enumeration wrapper exists so
// far (meta/EnumBase.h): what the camera follows ("eNone" ...
// "eDynamicConversationCamera").
//
// Plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// Provisional: the camera itself (targets, modes, per-frame update) does not
// exist until navigation is built; only its mode enumeration.
class NavCam {
 public:
  // The camera modes 1 .. 8.
  struct EnumMode : EnumBase {
    enum : int32_t {
      eNone = 1,
      eLookAt = 2,
      eOrbit = 3,
      eAnimation_Track = 4,
      eAnimation_Time = 5,
      eAnimation_Pos_ProceduralLookAt = 6,
      eScenePosition = 7,
      eDynamicConversationCamera = 8,
    };
    int32_t mVal = eNone;
  };
};

template <> struct MetaTypeName<NavCam::EnumMode> { static constexpr MetaName kName{"NavCam::EnumMode"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<NavCam::EnumMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
