// AnimOrChore: names something to play on an agent, either an animation or a
// chore. Agent-module keys, acting palettes, phoneme tables and animated
// values hold it; players ask it which target to use, how long it is, what it
// is called and where it lives.
//
// At most one handle is normally set (every setter empties both first); when
// both are, the animation wins wherever a choice is made. mbLocked says that
// this value holds one lock on each of its targets, so the object cache keeps
// them loaded; a value only ever releases locks it took itself.
//
// A plain value owned by whoever holds it. Threads: main thread (loading
// through the handles belongs to it).
#pragma once

#include "animation/playback/Animation.h"
#include "animation/values/KeyInterpolation.h"
#include "chore/Chore.h"
#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"
#include "resources/ResourceAddress.h"

class AnimOrChore {
 public:
  AnimOrChore() = default;                                      // both handles empty, unlocked
  AnimOrChore(const AnimOrChore& other);                        // both handles; the copy holds no lock
  AnimOrChore& operator=(const AnimOrChore& other);             // releases own lock; takes both handles, unlocked
  ~AnimOrChore();                                               // releases own lock, then both handles

  // --- Locks ------------------------------------------------------------------------------
  void Lock();                                                  // +1 lock on each existing target, once
  void Clear();                                                 // releases own lock, empties both handles

  // --- Setters (each starts from an empty, unlocked value) ----------------------------------
  void SetAnimation(const Handle<Animation>& animation);        // only the animation
  void SetChore(const Handle<Chore>& chore);                    // only the chore
  void SetFromAddress(const ResourceAddress& address, MetaClassDescription* type);  // "anm" or "chore" types
  void SetFromName(const String& name);                         // type from the name's extension

  // --- Queries ----------------------------------------------------------------------------
  bool IsValid() const;                                         // either handle loadable (loads on demand)
  bool IsEmpty() const { return !IsValid(); }
  Symbol GetName() const;                                       // the named target's name, animation first
  ResourceAddress GetAddress() const;                           // the named target's address, animation first
  bool operator!=(const AnimOrChore& other) const;              // addresses differ; the lock plays no part
  bool operator==(const AnimOrChore& other) const { return !(*this != other); }
  void GetHandle(HandleBase& out) const;                        // loadable animation, else the chore handle
  MetaClassDescription* GetTargetType() const;                  // Animation when loadable, else Chore
  void* GetObject() const;                                      // loadable animation, else chore; or null
  float GetLength() const;                                      // seconds of the loadable target, else 0
  bool Load();                                                  // loads the present target; false without records
  bool TouchHandles(float priority);                            // the present target's hook; false without one

  Handle<Animation> mhAnim;                                     // the animation ("anm")
  Handle<Chore> mhChore;                                        // the chore ("chore")
  bool mbLocked = false;                                        // holds one lock on each target (not stored)

 private:
  bool IsAnimationPresent() const;                              // the present rule for the animation
  void ReleaseLock();                                           // -1 on each existing target when locked
};

template <> struct MetaTypeName<AnimOrChore> { static constexpr MetaName kName{"AnimOrChore"}; };

// Flags 0x4; members mhAnim, mhChore; ids 6, 23, 10, 9, 13, 54.
template <> struct MetaBuilder<AnimOrChore> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<AnimOrChore>())

// Keyed AnimOrChore values do not interpolate: the earlier key below 0.5, the
// later from 0.5 on. Declared with the class, so every keyed value of it
// sees the rule.
template <> inline AnimOrChore BlendKeys<AnimOrChore>(const AnimOrChore& a, const AnimOrChore& b, float u) {
  return u < 0.5f ? a : b;
}
