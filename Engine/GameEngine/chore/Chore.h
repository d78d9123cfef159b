// Chore: the timed, multi-track script of animations, sounds, lines and
// property changes for a set of agents (resource extension "chore").
//
// Loaded through its handle (Handle<Chore>) and owned by the object cache;
// every running instance shares the one loaded chore.
// Threads: main thread (as every chore operation).
#pragma once

#include <cstdint>

#include "animation/playback/ToolProps.h"
#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/PropertySet.h"
#include "meta/EnumBase.h"
#include "meta/DependencyLoader.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "navigation/paths/WalkPath.h"

class HandleObjectInfo;

// Provisional: the tracks (mResources, ChoreResource), the agents (mAgents,
// ChoreAgent) and the operations that need them (playing, AddToChore, the resource and agent records of the
// stream) are missing until the chore subsystem is built.
class Chore {
 public:
  // Bits of mFlags.
  enum Flag : uint32_t {
    eFlag_ResetNavCamsOnExit = 0x1,                 // reset the navigation cameras when an instance ends
    eFlag_BackgroundFade = 0x2,                     // a background dialog fades it out
    eFlag_BackgroundLoop = 0x4,                     // loops as a background chore (set by default)
    eFlag_EndPause = 0x8,                           // the controller pauses at the end instead of ending
  };

  // The chore's extents mode as an enumeration wrapper (meta/EnumBase.h):
  // "eLangRes" = 1, "eSpillout" = 2.
  struct EnumExtentsMode : EnumBase {
    enum : int32_t {
      eLangRes = 1,
      eSpillout = 2,
    };
    int32_t mVal = eLangRes;
  };

  Chore();                                          // flags 4, everything else empty
  Chore(const Chore& other);                        // the members; no cache record
  Chore& operator=(const Chore& other);             // the same
  ~Chore() = default;

  String mName;                                     // resource name (SetObjectName)
  Flags mFlags;                                     // Flag bits
  float mLength = 0.0f;                             // playing length in seconds
  int32_t mNumResources = 0;                        // number of tracks
  int32_t mNumAgents = 0;                           // number of agents
  PropertySet mEditorProps;                         // editor properties, kept and written
  int32_t mRenderDelay = 0;                         // frames of rendering skipped when an instance ends
  Symbol mSynchronizedToLocalization;
  String mChoreSceneFile;
  DependencyLoader<1> mDependencies;                // resources the chore depends on (a copy starts empty)
  HandleObjectInfo* mpHandleObjectInfo = nullptr;   // the cache record (AddToCache); not owned
  ToolProps mToolProps;                             // editor properties (never kept)
  Map<Symbol, WalkPath> mWalkPaths;                 // named walk paths of the chore
};

// A chore lives as long as its cache entry; pointers to it count nothing.
inline void PtrRefCountHook(Chore*, int) {}

template <> struct MetaTypeName<Chore> { static constexpr MetaName kName{"Chore"}; };
template <> struct MetaTypeName<Chore::EnumExtentsMode> { static constexpr MetaName kName{"Chore::EnumExtentsMode"}; };

// Extension "chore"; members mName ... mSynchronizedToLocalization,
// mDependencies, mToolProps, mWalkPaths; ids 11, 13, 22, 15, 74, 75, 72, 28, 54.
template <> struct MetaBuilder<Chore> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The wrapper family's description with "eLangRes" = 1, "eSpillout" = 2
// (ChoreExtentsMode.cpp).
template <> struct MetaBuilder<Chore::EnumExtentsMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
