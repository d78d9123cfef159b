// BitSet<E, N>: a fixed set of N flags indexed by the values of enumeration E
// (0..N-1), stored as 32-bit words so that its stored form is the words.
//
// Flags outside 0..N-1 are never set and always test false, so a value read
// from a file cannot reach past the words.
//
// Threads: a plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/SArray.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaMemberDescription.h"

template <class E, int N>
struct BitSet {
  static constexpr int kWordCount = (N + 31) / 32;

  SArray<uint32_t, kWordCount> mWords{};            // flag i: bit i % 32 of word i / 32

  bool Test(int32_t index) const {
    return index >= 0 && index < N && (mWords[index / 32] & (1u << (index % 32))) != 0;
  }
  void Set(int32_t index) {
    if (index >= 0 && index < N) mWords[index / 32] |= 1u << (index % 32);
  }
  void Clear(int32_t index) {
    if (index >= 0 && index < N) mWords[index / 32] &= ~(1u << (index % 32));
  }
  bool operator==(const BitSet& o) const {
    for (int i = 0; i < kWordCount; ++i) {
      if (mWords[i] != o.mWords[i]) return false;
    }
    return true;
  }
};

template <class E, int N> struct MetaTypeName<BitSet<E, N>> {
  static constexpr auto kName = MetaName("BitSet<") + MetaTypeName<E>::kName + "," + MetaNumberName<N>() + ">";
};

// Member mWords; New and Construct give an empty set.
template <class E, int N> struct MetaBuilder<BitSet<E, N>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    using T = BitSet<E, N>;
    static MetaMemberDescription sMembers[1];
    MetaMemberList<T> members(d, sMembers);
    members.Add("mWords", &T::mWords);
  }
};
