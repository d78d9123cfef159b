// PlaybackController: the clock and the volume knob of one playback (an
// animation on an agent, a chore and each of its resources, a sound, a timed
// text, an idle). Owners keep a Ptr to it, hang their callbacks and objects on
// it and read its time, contribution and sound volume while it plays.
//
// Trees: a child's contribution and sound volume are scaled by its parent's,
// a child may follow its parent's time, and a child is active exactly while
// its root is. Children are listed newest first. Parent and child hold counts
// on each other; a child detaches when its parent finishes.
//
// The global list: every controller sits in one list in creation order from
// construction to destruction. The per-frame walk (UpdateAll, in
// PlaybackUpdate.cpp) advances, fades and ends them, and deletes those whose
// count is 0. A Ptr never deletes: a controller nobody holds goes at the next
// walk. A delete walk asked for while a walk runs is done by the running walk
// once it has handled every controller, so a walk never frees the successor
// it holds.
//
// Callback lists are called with the controller itself as the value and the
// PlaybackController description as its type, so a member function taking a
// PlaybackController* receives the controller.
//
// Ownership: blocks of the "PlaybackController" pool; deleted only by the
// update walk. Threads: main thread only; the count changes atomically.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Symbol.h"
#include "handles/Callbacks.h"
#include "handles/FunctionBase.h"
#include "handles/Handle.h"
#include "handles/ObjOwner.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/Flags.h"
#include "scene/SceneForward.h"

class AnimationMixerValueInfo;
class PlaybackController;

void PtrRefCountHook(PlaybackController* controller, int delta);  // atomic add; never deletes

class PlaybackController : public ListNode<PlaybackController, 0>, public ObjOwner {
 public:
  // Bits of mFlags.
  enum : uint32_t {
    eSkipConstantValues = 0x1,
    eExternallyTimed = 0x2,          // never advances by itself; its owner sets its time
    eStartPending = 0x4,             // the next update clears it instead of advancing
    eEndReached = 0x8,               // the next update ends it
    ePlaying = 0x10,
    ePaused = 0x20,
    eLooping = 0x40,
    eFollowParentTime = 0x80,
    eFadingIn = 0x100,
    eFadingOut = 0x200,
    eFading = 0x400,
    eHasScriptObject = 0x800,
    eFinished = 0x1000,
    eVoice = 0x2000,
    eTimeSyncDisabled = 0x8000,      // runs on the unscaled frame time; its time stays 0
    eMusic = 0x10000,
    eEndPause = 0x20000,             // pauses at the end instead of ending
    eDrift = 0x40000,                // outlives its script object
    eAmbient = 0x80000,
    eTimeSet = 0x100000,
    eContributionDisabled = 0x200000,
    eTextDriven = 0x400000,
    ePauseAtFadeEnd = 0x800000,
    eActive = 0x1000000,
    eTimeSkipped = 0x2000000,
  };
  enum : int32_t { eFadeLinear = 0, eFadeSmooth = 1 };

  static constexpr float kMinLength = 1e-4f;        // shorter lengths count as none
  static constexpr float kInvalidTime = 1e30f;      // times this large are stored as 0

  PlaybackController();                              // defaults; appended to the global list
  ~PlaybackController() override;
  PlaybackController(const PlaybackController&) = delete;
  PlaybackController& operator=(const PlaybackController&) = delete;

  static void* operator new(size_t size) noexcept;   // a "PlaybackController" pool block; null when none
  static void operator delete(void* block, size_t size);
  static PlaybackController* New();                  // null when the pool gives no block

  // --- Resources ---------------------------------------------------------------------------
  void AddResourceLock(HandleObjectInfo* info);      // one lock on it while the controller lives
  void ReleaseResourceLocks();

  // --- Tree --------------------------------------------------------------------------------
  void SetParent(const Ptr<PlaybackController>& parent);  // null makes it a root; itself or a descendant changes nothing
  void DetachFromParent(PlaybackController* parent);       // also the parent's finished callback
  Ptr<PlaybackController> GetParent() const { return mpParent; }
  Ptr<PlaybackController> GetRoot();                 // the topmost ancestor, or this one
  void GetChildren(Set<Ptr<PlaybackController>, PtrAddressLess<PlaybackController>>& out);
  void FollowParentTime();
  void SetEffectiveTime(float t);                    // passed on to following children

  // --- Run state ---------------------------------------------------------------------------
  void Play();
  void Pause();
  void Stop();
  void End();                                        // deactivates, end-reached (once), finished callbacks
  void Kill();                                       // end-reached callbacks, deactivates, finished callbacks
  void SetActive(bool on);
  void SetActiveIfChanged(bool on);
  void SetActiveTree(bool on, bool force);
  bool IsPaused() const;                             // ePaused of the topmost ancestor
  void OnOtherFinished(PlaybackController* other);   // callback form of End
  void OnParentKilled(PlaybackController* parent);   // a chore track's end with its chore's
  void OnOtherActiveChanged(PlaybackController* other);

  // --- Values ------------------------------------------------------------------------------
  void SetContribution(float c);
  void SetEffectiveContribution(float e, bool notify);
  void SetActiveContribution(float a);
  void SetContributionDisabled(bool off);
  void SetSoundVolume(float v);
  void SetEffectiveSoundVolume(float e);
  void SetAdditiveMix(float w);
  void SetPriority(int32_t p);
  void SetLength(float length);                      // non-finite lengths are ignored
  void SetName(const Symbol& name) { mName = name; }
  void SetScene(Scene* scene);                       // the root's scene
  Scene* GetScene();                                 // the root's scene, or null
  float GetTotalTimeScale();

  // --- Mixer entries -----------------------------------------------------------------------
  void AddMixerEntry(AnimationMixerValueInfo* entry);
  void RemoveMixerEntry(AnimationMixerValueInfo* entry);

  // --- Time, fades and the update (PlaybackUpdate.cpp) ------------------------------------
  static void UpdateAll(float frameTime, float unscaledFrameTime);
  static void DeleteReleased();                      // an update that only deletes
  static void KillAll();                             // Kill on every controller, then DeleteReleased
  void Advance(float frameTime, float unscaledFrameTime);
  void SetTime(float t);
  void SetTimePercent(float fraction);
  void UpdateFade(float newTime, float frameTime);
  void FadeTo(float duration, float from, float to, bool pauseAtEnd, int32_t curve);
  void FadeIn(float duration, int32_t curve);
  void FadeOut(float duration, int32_t curve);
  static void CrossFade(Ptr<PlaybackController> outgoing, Ptr<PlaybackController> incoming, float duration,
                        float target, int32_t curve);

  bool HasFlag(uint32_t bits) const { return (mFlags.mFlags & bits) != 0; }
  void SetFlag(uint32_t bits) { mFlags.mFlags |= bits; }
  void ClearFlag(uint32_t bits) { mFlags.mFlags &= ~bits; }
  void SetFlag(uint32_t bits, bool on) { on ? SetFlag(bits) : ClearFlag(bits); }
  int32_t GetRefCount() const { return mRefCount; }

  static LinkedList<PlaybackController, 0>& GetList();  // the global list, creation order
  static bool IsWalking();                           // an update walk is running

  // --- Meta-operations ----------------------------------------------------------------------
  static int32_t OnScriptObjectCreated(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*);
  static int32_t OnScriptObjectReleased(void* pObj, MetaClassDescription*, MetaMemberDescription*, void*);
  static int32_t OnGetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName);

  float mEffectiveTime = 0.0f;                       // what values under it are evaluated at
  float mEffectiveContribution = 1.0f;               // own x parent's; 0 while disabled
  float mActiveContribution = 0.0f;                  // effective while eActive, else 0
  float mEffectiveSoundVolume = 1.0f;
  int32_t mPriority = 0;
  Flags mFlags;
  Symbol mName;
  int32_t mRefCount = 0;                             // Ptrs and bound callbacks; atomic adds
  float mLength = 0.0f;
  float mTime = 0.0f;
  float mTimeScale = 1.0f;
  float mContribution = 1.0f;                        // the own contribution
  float mAdditiveMix = 1.0f;                         // below 1 its entries mix like additive ones
  float mSoundVolume = 1.0f;
  int32_t mLoops = 0;
  float mFadeStartTime = 0.0f;
  float mFadeDuration = 0.0f;
  float mFadeFrom = 0.0f;                            // own-contribution space
  float mFadeTo = 0.0f;
  int32_t mFadeCurve = eFadeLinear;
  std::vector<Ptr<HandleObjectInfo>> mResourceLocks; // each also holds one lock count
  WeakPtr<Scene> mpScene;                            // only the root's is used
  Ptr<PlaybackController> mpParent;
  Ptr<PlaybackController> mpFirstChild;
  Ptr<PlaybackController> mpNextSibling;
  // Kill and the end of playback call it before deactivation; End, for a
  // playback that ended otherwise, calls it once after deactivation.
  Callbacks mEndReachedCallbacks;
  Callbacks mFinishedCallbacks;                      // finished, after deactivation
  Callbacks mActiveChangedCallbacks;                 // every SetActive
  Callbacks mFadeDoneCallbacks;                      // a fade reached its target
  LinkedList<AnimationMixerValueInfo, 1> mMixerEntries;  // the mixer entries it drives

 private:
  void CallList(Callbacks& list);
  void CallEndReached();                             // the end-reached list, noting that it ran
  void ApplyParentContribution(bool notify);         // own x parent's into the effective one
  void UnbindScriptObject();                         // meta-operation 19 runs on a whole controller
  static int32_t Walk(float frameTime, float unscaledFrameTime);

  bool mbDestroying = false;                         // the destructor runs: the script release only unbinds
  bool mbEndReachedCalled = false;                   // the end-reached list ran since it last became playing
};

template <> struct MetaTypeName<PlaybackController> { static constexpr MetaName kName{"PlaybackController"}; };

// Members mName, mLength, mTime, mTimeScale, mContribution, mSoundVolume,
// mAdditiveMix, mFlags, mLoops, mPriority; ids 18, 19, 24. CopyConstruct does
// nothing: a controller has no copy.
template <> struct MetaBuilder<PlaybackController> {
  static const MetaObjectOperations kObjectOperationsTable;
  static constexpr const MetaObjectOperations* kObjectOperations = &kObjectOperationsTable;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// A member function of a controller bound to it: holds one count on the
// controller while it exists, so a bound callback keeps its controller.
template <class F>
class MethodOptimizedImpl<PlaybackController, F> : public CountedMethodImpl<PlaybackController, F> {
 public:
  using CountedMethodImpl<PlaybackController, F>::CountedMethodImpl;
};

using PlaybackControllerCallback = MethodOptimizedImpl<PlaybackController, void (*)(PlaybackController*)>;
