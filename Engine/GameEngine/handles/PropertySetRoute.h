// PropertySetRoute: what a change of one key reaches below the set that holds
// it, remembered so that a key written every frame does not search the sets
// below for the key's owner on every write.
//
// The change notification walks the children of the changed set and, in
// each, asks which set supplies the key (the parents depth first); only sets
// that see the key from the changed set take note, and only they pass the
// change on. A route is the list of those sets, in the order the walk meets
// them, found once by the walk's own tests. It is kept in the key's record
// and followed for as long as nothing the answer depends on has changed:
// PropertySet counts every such change (keys made or removed, parents and
// children added or removed, key callbacks added or removed, sets made,
// read, attached to or detached from their records, or deleted) in one
// graph stamp, and a route found under another stamp is found again.
//
// A route is followed only when no set on it has callbacks for the key: then
// the notification's whole effect below the changed set is the unsaved mark
// of run-time sets, which the route sets from each set's flags as they are
// now. With a listener on the way (or more sets than kMaxStops) the walk
// runs as before (a route has room for kMaxStops sets, kept in one pooled
// block with the route). A quiet leaf (no children, not run-time, no callbacks for
// the key) is not asked where its key comes from, by the walk nor when the
// route is found; should it become run-time, following the route asks.
//
// Ownership: the key record owns its route; a copied record starts without
// one. Threads: those of the set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/MemoryPool.h"

class PropertySet;

class PropertySetRoute {
 public:
  static constexpr uint32_t kMaxStops = 8;          // longer routes are walked

  struct Stop {
    PropertySet* mpSet;                            // a set below that sees the key from the source
    bool mbUnchecked;                              // a quiet leaf: whether it sees the key is not known
  };
  struct Data {
    uint32_t mStamp = 0;                           // the graph stamp it was found under; 0: none
    bool mbWalk = false;                           // the walk must run (a listener, or too long)
    PropertySet* mpSource = nullptr;               // the set whose key it starts from
    uint32_t mCount = 0;                           // stops in use
    Stop mStops[kMaxStops];                        // in walk order; a set met twice is listed twice

    bool Add(const Stop& stop) {                   // false when full
      if (mCount >= kMaxStops) return false;
      mStops[mCount++] = stop;
      return true;
    }
    const Stop* begin() const { return mStops; }
    const Stop* end() const { return mStops + mCount; }
  };

  PropertySetRoute() = default;
  PropertySetRoute(const PropertySetRoute&) {}      // a copy starts without a route
  PropertySetRoute& operator=(const PropertySetRoute&) {
    Forget();
    return *this;
  }
  ~PropertySetRoute() { Forget(); }

  // The route from source under stamp, or null when it must be found again.
  Data* Find(uint32_t stamp, const PropertySet* source) const {
    return mpData && mpData->mStamp == stamp && mpData->mpSource == source ? mpData : nullptr;
  }
  // The record to fill, emptied; null without memory (the walk runs).
  Data* Reuse() {
    if (!mpData) {
      void* block = PooledBlock::Alloc(nullptr, sizeof(Data), "PropertySetRoute");
      if (!block) return nullptr;
      mpData = ::new (block) Data;
    }
    mpData->mStamp = 0;
    mpData->mbWalk = false;
    mpData->mpSource = nullptr;
    mpData->mCount = 0;
    return mpData;
  }
  void Forget() {
    if (!mpData) return;
    mpData->~Data();
    PooledBlock::Free(nullptr, mpData, sizeof(Data));
    mpData = nullptr;
  }

 private:
  Data* mpData = nullptr;
};
