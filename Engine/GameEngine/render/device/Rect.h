// Rect: a rectangle of whole pixels given by its four edges (the game
// window's saved position is one, kept in the preferences).
//
// Described without a block of its own: members left, right, top, bottom,
// so a stream holds them in that order although the record keeps left, top,
// right, bottom.
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const Rect&) const = default;
};

template <> struct MetaTypeName<Rect> { static constexpr MetaName kName{"Rect"}; };

// Flag 0x2; members left, right, top, bottom; no operations.
template <> struct MetaBuilder<Rect> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// A Rect read in place from a property set (the game window's saved position):
// the set's generic typed lookup, compiled once in Rect.cpp.
extern template Rect* PropertySet::GetKeyValuePtr<Rect>(const Symbol& key, bool searchParents);
