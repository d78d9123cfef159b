// R7VertexArrayEffectData: the base of the per-effect device data of a vertex
// array (for the device: the vertex declaration, stream sources and index
// buffer that one effect needs to draw the array). Entries are kept in the
// vertex array's effect-data set, ordered by their key as an unsigned 32-bit
// number; several entries may share a key, told apart by the type Symbol of
// their class.
//
// Ownership: the vertex array's set owns its entries and deletes them through
// the virtual destructor when it is cleared; an entry made with new comes
// from the main heap (global operator new).
// Threads: as the vertex array that holds it. Nothing here locks or throws.
#pragma once

#include <cstdint>

#include "containers/IntrusiveSet.h"
#include "core/Symbol.h"

// The tag of the hook that links an entry into a vertex array's set.
struct TagVertexArrayEffectDataSet {};

class R7VertexArrayEffectData : public IntrusiveSetHook<TagVertexArrayEffectDataSet> {
 public:
  R7VertexArrayEffectData() = default;                       // key 0, empty type Symbol, unlinked
  R7VertexArrayEffectData(const Symbol& type, uint32_t key) : mKey(key), mTypeSymbol(type) {}
  virtual ~R7VertexArrayEffectData() = default;              // unlinks itself when still linked
  R7VertexArrayEffectData(const R7VertexArrayEffectData&) = delete;
  R7VertexArrayEffectData& operator=(const R7VertexArrayEffectData&) = delete;

  uint32_t GetKey() const { return mKey; }                   // the set's order, unsigned
  const Symbol& GetTypeSymbol() const { return mTypeSymbol; }  // the Symbol of the entry's class name

  uint32_t mKey = 0;                                         // supplied by the effect that draws the array
  Symbol mTypeSymbol;                                        // which kind of device data this is
};
