// TransitionMap: the resource (extension "tmap") that changes, resource group
// by resource group (a named group of bones), how strongly a skeleton
// animation shows while its controller's contribution changes. Each entry,
// keyed by the group's name, holds a float curve from the controller's
// contribution to the contribution its bones use.
//
// TransitionRemapper: one such curve. TransitionMap::TransitionMapInfo: an
// entry, with the priority the mixer that takes the map fills in (never
// stored).
//
// A chore names its map in the property "Transition Map- Map"; the mixers
// keep a handle to it and ask RemapBoneContribution per bone.
//
// Ownership: loaded through Handle<TransitionMap>, owned by the object
// cache. Threads: main thread.
#pragma once

#include <cstdint>

#include "animation/values/KeyframedValue.h"
#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

// The property of a chore that holds its Handle<TransitionMap>.
inline constexpr const char* kTransitionMapKey = "Transition Map- Map";

struct TransitionRemapper {
  TransitionRemapper() { mRemapKeys.MakeTransitionCurve(); }  // maps 0 to 0 and 1 to 1

  // The curve at `contribution` (value plus additive value, contribution 1).
  float Remap(float contribution) { return mRemapKeys.Evaluate(contribution); }
  // Meta-operation 74: the members; a read first drops the keys the curve
  // holds (a new entry's default keys), since reading appends keys.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  KeyframedValue<float> mRemapKeys;                 // input contribution -> remapped contribution
};

class TransitionMap {
 public:
  struct TransitionMapInfo {
    int32_t mPriority = 0;                          // the taking mixer's group priority; not stored
    TransitionRemapper mRemapper;
  };

  // A group applies at this weight of the bone in it or more.
  static constexpr float kMembershipThreshold = 0.5f;

  // The contribution a bone uses for `input`: walking the entries in key
  // order, the entry of highest priority (earliest on a tie; a negative
  // priority never) whose group lists the bone at kMembershipThreshold or
  // more remaps the input; without one the input stands.
  float RemapBoneContribution(const Map<String, float>& boneMembership, float input);

  Map<String, TransitionMapInfo> mTransitionRemappers;  // by resource-group name
};

template <> struct MetaTypeName<TransitionRemapper> { static constexpr MetaName kName{"TransitionRemapper"}; };
template <> struct MetaTypeName<TransitionMap> { static constexpr MetaName kName{"TransitionMap"}; };
template <> struct MetaTypeName<TransitionMap::TransitionMapInfo> {
  static constexpr MetaName kName{"TransitionMap::TransitionMapInfo"};
};

// Member mRemapKeys; operation 74 (TransitionRemapper::Serialize).
template <> struct MetaBuilder<TransitionRemapper> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Member mRemapper (the priority is not described); no operations.
template <> struct MetaBuilder<TransitionMap::TransitionMapInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "tmap"; member mTransitionRemappers; no operations: the member
// pass reads and writes it.
template <> struct MetaBuilder<TransitionMap> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
