// NavCam: the navigation camera, the attachment that moves a camera agent
// (follows a target, orbits it, plays a camera animation ...). It hangs on
// the agent's node under the empty name and reads the agent's "NavCam - ..."
// keys. Scripts settle it and ask whether it has settled; its mode
// enumeration ("eNone" ... "eDynamicConversationCamera") is a key value.
//
// Ownership: the agent node's object list owns the attachment.
// Threads: main thread only; nothing here locks or throws.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// Provisional: the camera's behaviour (its module, targets, modes and the
// per-frame update that sets and clears the unsettled flag) comes with
// navigation; only settling and the settled query exist.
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
    // The modes' names, in value order.
    static constexpr EnumValueName kNames[] = {
        {"eNone", eNone},
        {"eLookAt", eLookAt},
        {"eOrbit", eOrbit},
        {"eAnimation_Track", eAnimation_Track},
        {"eAnimation_Time", eAnimation_Time},
        {"eAnimation_Pos_ProceduralLookAt", eAnimation_Pos_ProceduralLookAt},
        {"eScenePosition", eScenePosition},
        {"eDynamicConversationCamera", eDynamicConversationCamera},
    };
    int32_t mVal = eNone;
  };

  void Settle(bool settle);                        // stores the flag; true updates at once
  bool IsSettled() const { return !mbUnsettled; }
  void Update();                                   // Provisional: moves nothing yet

  bool mbSettle = false;                           // the last settle request
  bool mbUnsettled = false;                        // set by an update while the camera still moves
};

template <> struct MetaTypeName<NavCam::EnumMode> { static constexpr MetaName kName{"NavCam::EnumMode"}; };
template <> struct MetaTypeName<NavCam> { static constexpr MetaName kName{"NavCam"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<NavCam::EnumMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No members yet; found by type on an agent node's object list.
template <> struct MetaBuilder<NavCam> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
