// CompressedPathBlockingValue::CompressedPathInfoKey: one key of a chore's
// path-blocking track: the agent (and bone) whose position the path follows,
// an offset from it and how fast the follower settles.
//
// Between keys the names are never blended (they come from one key) and the
// four numbers interpolate like floats.
//
// The record stands on its own so that the key curves (KeyInterpolation.h)
// can know it without the value class, which is itself a keyframed value;
// CompressedPathBlockingValue names it CompressedPathInfoKey.
//
// A plain value; any thread may use its own.
#pragma once

#include "core/Symbol.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

struct CompressedPathInfoKey {
  bool operator==(const CompressedPathInfoKey&) const = default;

  Symbol mFocusAgentName;                           // the agent faced; empty: the direction of travel
  Symbol mFocusAgentBoneName;                       // its bone; empty: the agent's own node
  Vector3 mFocusAgentOffset;                        // point faced, in that frame
  float mfDampingFactor = 12.5f;                    // turn rate per second of game time
};

template <> struct MetaTypeName<CompressedPathInfoKey> {
  static constexpr MetaName kName{"CompressedPathBlockingValue::CompressedPathInfoKey"};
};

// Members mFocusAgentName, mFocusAgentBoneName (Symbol), mFocusAgentOffset
// (Vector3), mfDampingFactor (float); no operations of its own.
template <> struct MetaBuilder<CompressedPathInfoKey> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
