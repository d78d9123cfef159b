// NoteCategory: a named, coloured category of notes, and the one process-wide
// registry of categories that scripts fill (NoteAddCategory).
//
// A category has a unique id among the categories (its UID::Owner base; -1
// until one is given), a name and a colour; the default category is unnamed,
// opaque black and has no id. The registry stores categories by value in a
// Map<String,NoteCategory> keyed by the name exactly as it was added, numbers
// them from its own generator and holds at most kMaxCategories. Names are
// compared ignoring letter case: a name that differs from a registered one
// only in case adds nothing, and finds that category.
//
// Ownership: the registry owns its categories; pointers it answers stay valid
// until NoteCategory::ClearRegistry (engine shutdown) or the next Add.
// Threads: main thread only (scripts add; tools and notes look up).
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"

class NoteCategory : public UID::Owner {
 public:
  static constexpr int32_t kMaxCategories = 50;    // the registry adds no more

  NoteCategory() = default;                        // no id, empty name, opaque black
  NoteCategory(const NoteCategory& other) = default;  // id, name and colour
  NoteCategory& operator=(const NoteCategory& other) = default;  // the same
  ~NoteCategory() override = default;
  MetaClassDescription* GetTypeDescription() const override;  // NoteCategory's description
  void* GetMetaObject() override { return this; }

  // --- The registry -----------------------------------------------------------------------
  // Adds a category with the registry's next id, stored under the name as
  // given; nothing when a category of that name (ignoring case) exists or
  // the registry is full.
  static void Add(const String& name, const Color& color);
  // The first category in name order whose name equals `name` ignoring case, or null.
  static NoteCategory* Find(const String& name);
  static NoteCategory* FindByID(int32_t id);       // the category with the id, or null
  static int32_t GetCount();                       // categories registered
  // Empties the registry (engine shutdown). The id generator keeps counting,
  // so a category added afterwards never takes an id handed out before.
  static void ClearRegistry();

  String mName;                                    // the category's name (its map key)
  Color mColor;                                    // (0, 0, 0, 1) by default
};

template <> struct MetaTypeName<NoteCategory> { static constexpr MetaName kName{"NoteCategory"}; };

// No flags; members "Baseclass_UID::Owner" (0x10), "mName" (String), "mColor"
// (Color); no operations of its own.
template <> struct MetaBuilder<NoteCategory> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
