// PhonemeTable: the lip-sync resource (extension "ptable") that names, per
// phoneme, the animation or chore that shapes the mouth, with its scalars.
//
// Loaded through its handle and owned by the object cache; lip sync reads it.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "chore/AnimOrChore.h"
#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "handles/Handle.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

class Agent;
class Animation;
class Chore;
class PlaybackController;

class PhonemeTable {
 public:
  // The mouth shape of one phoneme.
  struct PhonemeEntry {
    AnimOrChore mAnimation;                         // empty by default
    float mContributionScalar = 1.0f;
    float mTimeScalar = 1.0f;
  };

  PhonemeTable();                                   // one default entry per standard phoneme name

  // --- Lip-sync lookups (none of them adds an entry) -----------------------------------------
  const PhonemeEntry* FindEntry(const Symbol& phoneme) const;  // or null
  float GetPhonemeLength(const Symbol& phoneme) const;         // the target's length; 0 without an entry
  Symbol GetPhonemeName(const Symbol& phoneme) const;          // the target's name; empty without an entry
  void CollectPhonemes(Set<Symbol>& out) const;                // every phoneme whose target is valid

  // --- Editing (the entry is made with scalars 1.0 when absent; its lock flag stays) ---------
  void SetPhonemeAnimation(const Symbol& phoneme, const Handle<Animation>& animation);
  void SetPhonemeChore(const Symbol& phoneme, const Handle<Chore>& chore);

  // What the phoneme contributes to agent when played on controller: a
  // loaded animation (locked for the controller's life), or, for a chore,
  // the agent's instance animation of a chore instance made on controller
  // (the chore agent named like the agent, else "default"). Null otherwise.
  Animation* BindPhoneme(const Symbol& phoneme, Agent* agent, PlaybackController* controller) const;

  // Meta-operations: 74 (members; 1 only when they answered 1), 22 (mName),
  // 13 (every entry's target brought into memory; 0 when a named target
  // cannot be loaded), 54 (every entry's hook).
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);
  static int32_t LoadDependantResources(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);
  static int32_t TouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);

  String mName;                                     // resource name (operation 22)
  float mContributionScaler = 1.0f;                 // scales every phoneme's contribution
  Map<Symbol, PhonemeEntry> mAnimations;            // per phoneme name
};

template <> struct MetaTypeName<PhonemeTable> { static constexpr MetaName kName{"PhonemeTable"}; };
template <> struct MetaTypeName<PhonemeTable::PhonemeEntry> {
  static constexpr MetaName kName{"PhonemeTable::PhonemeEntry"};
};

// Described in types/PhonemeTableTypeDescriptions.cpp.
// Extension "ptable"; members mName (0x20), mContributionScaler, mAnimations; ids 74, 22, 13, 54.
template <> struct MetaBuilder<PhonemeTable> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mAnimation, mContributionScalar, mTimeScalar; no operations.
template <> struct MetaBuilder<PhonemeTable::PhonemeEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
