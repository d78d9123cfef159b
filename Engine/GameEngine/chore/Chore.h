// Chore: the timed, multi-track script of animations, sounds, lines and
// property changes for a set of agents (resource extension "chore").
//
// A chore holds two owned lists: its tracks (ChoreResource, each naming a
// resource object of any type, or, as an agent resource, carrying only
// curves and property keys for an agent) and its agents (ChoreAgent, each
// naming a scene agent and listing by index the tracks that drive it).
//
// Loaded through its handle (Handle<Chore>) and owned by the object cache;
// every running instance shares the one loaded chore. A copy owns copies of
// the source's tracks and agents.
//
// Stored form: the described members, then mNumResources track records,
// then mNumAgents agent records. Counts beyond what the stream can hold, an
// embedded object of a type that is not registered or not of its declared
// type fail the read with the stream's report; agent track indices outside
// the track list or listed twice, an agent attached to itself and a track
// that plays the chore itself are dropped with a report, setting bit 0 of
// the stream's flags (the object changed while reading).
//
// Threads: read wherever the object cache loads; used and edited on the main
// thread only.
#pragma once

#include <cstdint>

#include "animation/playback/Animation.h"
#include "animation/playback/ToolProps.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/Quaternion.h"
#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/HandleBase.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/DependencyLoader.h"
#include "meta/EnumBase.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "navigation/paths/WalkPath.h"

class Agent;
class Chore;
class ChoreAgent;
class ChoreAgentInst;
class ChoreInst;
class ChoreResource;
class HandleObjectInfo;
class PlaybackController;
template <class T> class KeyframedValue;

// Tracks and agents belong to their chore, which deletes them; pointers to
// them count nothing.
inline void PtrRefCountHook(ChoreResource*, int) {}
inline void PtrRefCountHook(ChoreAgent*, int) {}
// A chore lives as long as its cache entry; pointers to it count nothing.
inline void PtrRefCountHook(Chore*, int) {}

// One track of a chore.
class ChoreResource {
 public:
  // Bits of mFlags the engine reads or sets.
  enum : uint32_t {
    eFlag_NoMover = 0x1,                            // an animation track leaves out its mover values
    eFlag_Music = 0x4,                              // the track's controller gets the music flag
    eFlag_Blocking = 0x10,                          // an agent's " blocking" track
    eFlag_PathBlocking = 0x800,                     // an agent's " path blocking" track
  };
  static constexpr int32_t kWrittenVersion = 1;     // every write stores this version
  static constexpr int32_t kBlockingPriority = 100000;
  static constexpr int32_t kPathBlockingPriority = 90000;

  struct Block {
    float mStartTime = 0.0f;
    float mEndTime = 0.0f;
    bool mbLoopingBlock = false;
    float mScale = 1.0f;
    bool mbSelected = false;                        // editor selection; not stored
  };

  ChoreResource();                                  // length 2, priority 1, enabled, properties flag 4
  // Member-wise; an embedded object is shared and locked once more for the copy.
  ChoreResource(const ChoreResource& other);
  ChoreResource& operator=(const ChoreResource&) = delete;
  ~ChoreResource();                                 // ReleaseObject

  void SetChore(Chore* chore) { mpChore = chore; }
  void SetPriority(int32_t priority) { mPriority = priority; }
  void SetEnabled(bool on) { mbEnabled = on; }
  void SetIsAgentResource(bool on) { mbIsAgentResource = on; }
  Animation* GetControlAnimation() { return &mControlAnimation; }
  // The control animation's value of that name and kind (0: any), or null.
  AnimationValueInterfaceBase* FindControlValue(const Symbol& name, int32_t kind = 0) const;
  // The control value of that name when it is a keyframed value of T itself
  // (the whole keyed object), else null. Defined for bool only.
  template <class T> KeyframedValue<T>* GetKeyframedValue(const Symbol& name) const;
  float GetStartTime() const;                       // the first block's start, 0 when negative or none
  // Names the track; for an object track points mhObject at the named
  // resource of that type, takes its length and lets the type set the
  // track up (its own operation 2, else the default "time" and
  // "contribution" curves). A null type names the track only.
  void SetResource(const Symbol& name, MetaClassDescription* type);
  void ReleaseObject();                             // drops the object (an embedded one leaves the table)
  void LoadDependants();                            // loads an enabled track's object and what it needs
  void TouchHandles(float time);
  // Appends a keyframed float control curve of that name and kind (flag
  // 0x100000); null when it cannot be made.
  AnimationValueInterfaceBase* AddControlValue(const Symbol& name, int32_t kind);

  // Operation 2 done by default: the missing "time" (kind 1) and
  // "contribution" (kind 2) curves, each of range 0 to 1.
  static int32_t DefaultSetup(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pResource);
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  Ptr<Chore> mpChore;                               // the owning chore; not stored
  int32_t mVersion = 0;
  Symbol mResName;                                  // resource name, or the agent's name (+ " blocking" ...)
  float mResLength = 2.0f;                          // length of the track's controller
  int32_t mPriority = 1;
  Flags mFlags;
  String mResourceGroup;                            // editor group; kept
  HandleBase mhObject;                              // the object; empty for an agent resource
  Animation mControlAnimation;                      // "time", "contribution", "additive", "absoluteNode", keys
  DCArray<Block> mBlocks;
  bool mbNoPose = false;
  bool mbEmbedded = false;                          // the object is stored inside the chore
  bool mbEnabled = true;
  bool mbIsAgentResource = false;
  bool mbViewGraphs = false;
  bool mbViewEmptyGraphs = true;
  bool mbViewProperties = false;
  bool mbViewResourceGroups = false;
  PropertySet mResourceProperties;                  // the track's own properties
  Map<String, float> mResourceGroupInclude;         // resource-group weights
  int32_t mAAStatus = 0;                            // kept

 private:
  int32_t ReadEmbedded(MetaStream& stream);
  int32_t WriteEmbedded(MetaStream& stream);
};

// The actor an agent of a chore is bound to.
template <> KeyframedValue<bool>* ChoreResource::GetKeyframedValue<bool>(const Symbol& name) const;

struct ActorAgentBinding {
  String mActorName;
};

// One agent of a chore.
class ChoreAgent {
 public:
  enum : uint32_t {
    eFlag_NoMover = 0x1,                            // the chore does not move the agent
    eFlag_GroupFilterNonSkeleton = 0x2,             // non-skeleton values pass a track's group filter
    eFlag_OwnAgent = 0x4,                           // the chore's own agent; set up even when absent
  };

  struct Attachment {
    bool mbDoAttach = false;
    String mAttachTo;                               // agent name; "nothing" detaches
    String mAttachToNode;                           // a bone of that agent, or empty
    Vector3 mAttachPos;
    Quaternion mAttachQuat;
    bool mbAttachPreserveWorldPos = true;
    bool mbLeaveAttachedWhenComplete = false;
  };

  ChoreAgent() = default;
  ChoreAgent(const ChoreAgent& other) = default;    // member-wise (the same chore)
  ChoreAgent& operator=(const ChoreAgent& other) = default;

  void SetChore(Chore* chore) { mpChore = chore; }
  Chore* GetChore() const { return mpChore.get(); }
  int32_t GetNumResources() const { return mResources.GetSize(); }
  int32_t GetResourceIndex(int32_t position) const { return mResources[position]; }
  void AddResource(int32_t index);                  // appended unless present
  void OnResourceRemoved(int32_t index);            // drops it; later indices move down
  ChoreResource* GetAgentResource() const;          // the first track named after the agent, or null
  ChoreResource* GetBlockingResource(bool create);
  ChoreResource* GetPathBlockingResource(bool create);
  void SetAgentName(const String& name);            // renames the agent's own tracks too

  Ptr<Chore> mpChore;                               // the owning chore; not stored
  String mAgentName;                                // compared ignoring case
  ActorAgentBinding mAABinding;
  Flags mFlags;
  DCArray<int32_t> mResources;                      // the chore's track indices, each once
  Attachment mAttachment;

 private:
  ChoreResource* GetNamedTrack(const char* suffix, bool create, int32_t priority, uint32_t flag);
};

class Chore {
 public:
  // Bits of mFlags.
  enum Flag : uint32_t {
    eFlag_ResetNavCamsOnExit = 0x1,                 // reset the navigation cameras when an instance ends
    eFlag_BackgroundFade = 0x2,                     // a background dialog fades it out
    eFlag_BackgroundLoop = 0x4,                     // loops as a background chore (set by default)
    eFlag_EndPause = 0x8,                           // the controller pauses at the end instead of ending
  };
  // Bits of AddResource's flags.
  enum : int32_t {
    eAdd_AddAgents = 0x1,                           // a chore track: add the named chore's agents
    eAdd_ShareWithAgents = 0x2,                     // a chore track: give it to the agents both chores have
    eAdd_Reuse = 0x8,                               // reuse a track of the same name
    eAdd_AgentResource = 0x10,
    eAdd_IncludeDefault = 0x20,                     // with eAdd_AddAgents: the "default" agent too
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
  Chore(const Chore& other);                        // the members and copies of the tracks and agents; no cache record
  Chore& operator=(const Chore& other);             // the same
  ~Chore();                                         // the tracks, then the agents, last first

  int32_t GetNumResources() const { return mResources.GetSize(); }
  int32_t GetNumAgents() const { return mAgents.GetSize(); }
  ChoreResource* GetResource(int32_t index) const;  // null outside the list
  ChoreAgent* GetAgent(int32_t index) const;        // null outside the list
  int32_t FindAgent(const String& name) const;      // ignoring case; -1 when none
  int32_t FindOwnAgent() const;                     // the first agent flagged eFlag_OwnAgent, or -1
  bool FindResources(const Symbol& name, DCArray<int32_t>& out) const;  // ascending indices
  void GetAgentNames(DCArray<String>& out) const;
  int32_t AddAgent(const String& name);             // the existing index, or the new one
  int32_t AddResource(const Symbol& name, MetaClassDescription* type, int32_t flags);
  void RemoveAgent(int32_t index);
  void RemoveResource(int32_t index);               // agents' indices follow
  void Clear();
  float ComputeLength() const;                      // the latest block end or curve end, at least 0
  void SetLength(float length);                     // above 0 stores; else fits (-2 never shrinks)
  static float GetBackgroundFadeTime() { return 0.25f; }

  // Starts the chore on the controller (ChoreInst.cpp): a ChoreInst as its
  // object data, agents bound through the remap (null or empty: the default
  // remap), then the controller's name, priority, length and end pause.
  ChoreInst* CreateInstance(int32_t priority, const Map<String, String>* remap, PlaybackController* controller);
  ChoreAgentInst* CreateAgentInstance(ChoreAgent* agent, Agent* sceneAgent, PlaybackController* controller,
                                      ChoreInst* owner);
  void SetUpAgentResources(ChoreAgentInst* inst, ChoreAgent* agent, PlaybackController* controller);
  // Operation 3: the chore is the object of another chore's track.
  static int32_t AddToChoreOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pContext);

  // The records after the members (read or written by the stream's mode);
  // a read is then repaired as the header says.
  int32_t ReadOrWriteRecordsFor(MetaStream& stream);

  String mName;                                     // resource name (SetObjectName)
  Flags mFlags;                                     // Flag bits
  float mLength = 0.0f;                             // playing length in seconds
  int32_t mNumResources = 0;                        // the track count (kept equal to the list's size)
  int32_t mNumAgents = 0;                           // the agent count (the same)
  DCArray<Ptr<ChoreResource>> mResources;           // owned; not described
  DCArray<Ptr<ChoreAgent>> mAgents;                 // owned; not described
  PropertySet mEditorProps;                         // editor properties, kept and written
  int32_t mRenderDelay = 0;                         // frames of rendering skipped when an instance ends
  Symbol mSynchronizedToLocalization;
  String mChoreSceneFile;
  DependencyLoader<1> mDependencies;                // resources the chore depends on (a copy starts empty)
  HandleObjectInfo* mpHandleObjectInfo = nullptr;   // the cache record (AddToCache); not owned
  ToolProps mToolProps;                             // editor properties (never kept)
  Map<Symbol, WalkPath> mWalkPaths;                 // named walk paths of the chore

 private:
  void CopyListsFrom(const Chore& other);
  int32_t ReadOrWriteRecords(MetaStream& stream);
  void RepairAfterReading(MetaStream& stream);
};

template <> struct MetaTypeName<Chore> { static constexpr MetaName kName{"Chore"}; };
template <> struct MetaTypeName<Chore::EnumExtentsMode> { static constexpr MetaName kName{"Chore::EnumExtentsMode"}; };
template <> struct MetaTypeName<ChoreResource> { static constexpr MetaName kName{"ChoreResource"}; };
template <> struct MetaTypeName<ChoreResource::Block> { static constexpr MetaName kName{"ChoreResource::Block"}; };
template <> struct MetaTypeName<ChoreAgent> { static constexpr MetaName kName{"ChoreAgent"}; };
template <> struct MetaTypeName<ChoreAgent::Attachment> { static constexpr MetaName kName{"ChoreAgent::Attachment"}; };
template <> struct MetaTypeName<ActorAgentBinding> { static constexpr MetaName kName{"ActorAgentBinding"}; };

// Extension "chore"; members mName ... mSynchronizedToLocalization,
// mDependencies, mToolProps, mWalkPaths; ids 3, 11, 13, 15, 22, 28, 54, 72, 74, 75.
template <> struct MetaBuilder<Chore> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Chore>())
// Members mpChore (not stored) ... mAAStatus; id 74.
template <> struct MetaBuilder<ChoreResource> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ChoreResource::Block> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mpChore (not stored), mAgentName, mFlags, mResources, mAttachment,
// mAABinding; ids 74 (the member-wise form) and 13 (nothing to load).
template <> struct MetaBuilder<ChoreAgent> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ChoreAgent::Attachment> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<ActorAgentBinding> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The wrapper family's description with "eLangRes" = 1, "eSpillout" = 2
// (ChoreExtentsMode.cpp).
template <> struct MetaBuilder<Chore::EnumExtentsMode> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
