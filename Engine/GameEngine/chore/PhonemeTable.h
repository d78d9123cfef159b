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
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

// Provisional: the lip-sync operations on a table (phoneme lengths and
// names, collecting phonemes, setting a phoneme's animation or chore, binding
// a phoneme to an agent) are missing until lip sync is built.
class PhonemeTable {
 public:
  // The mouth shape of one phoneme.
  struct PhonemeEntry {
    AnimOrChore mAnimation;                         // empty by default
    float mContributionScalar = 1.0f;
    float mTimeScalar = 1.0f;
  };

  PhonemeTable();                                   // one default entry per standard phoneme name

  // Meta-operations: 74 (members; 1 only when they answered 1), 22 (mName),
  // 13 (every entry's target brought into memory), 54 (every entry's hook).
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
