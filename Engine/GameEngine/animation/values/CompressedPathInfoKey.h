// CompressedPathBlockingValue::CompressedPathInfoKey: one key of a chore's
// path-blocking track: the agent (and bone) whose position the path follows,
// an offset from it and how fast the follower settles.
//
// Between keys the names are never blended (they come from one key) and the
// four numbers interpolate like floats.
//
// Provisional: only the key record exists; the path-blocking value itself
// (a keyframed Transform with its controller attachment) comes with the
// path values.
//
// A plain value; any thread may use its own.
#pragma once

#include "core/Symbol.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

struct CompressedPathBlockingValue {
  struct CompressedPathInfoKey {
    bool operator==(const CompressedPathInfoKey&) const = default;

    Symbol mFocusAgentName;                         // the agent followed; empty: none
    Symbol mFocusAgentBoneName;                     // its bone; empty: the agent's origin
    Vector3 mFocusAgentOffset;                      // from that point
    float mfDampingFactor = 12.5f;                  // how fast the follower settles
  };
};

template <> struct MetaTypeName<CompressedPathBlockingValue::CompressedPathInfoKey> {
  static constexpr MetaName kName{"CompressedPathBlockingValue::CompressedPathInfoKey"};
};

// Members mFocusAgentName, mFocusAgentBoneName (Symbol), mFocusAgentOffset
// (Vector3), mfDampingFactor (float); no operations of its own.
template <> struct MetaBuilder<CompressedPathBlockingValue::CompressedPathInfoKey> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
