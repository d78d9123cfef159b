// NoteCategory: a named, coloured category of notes. A category has a unique
// id among the categories (its UID::Owner base; -1 until one is given), a
// name and a colour; the default category is unnamed, opaque black and has no
// id. Categories are stored by value in a Map<String,NoteCategory> keyed by
// name; a copy keeps the id of its source.
//
// Ownership: plain values of their map. Threads: main thread.
#pragma once

#include "core/Color.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"

// Provisional: the process-wide category registry (NoteCategory::Add and its
// id generator) is not built yet; only the value type and its description.
class NoteCategory : public UID::Owner {
 public:
  NoteCategory() = default;                        // no id, empty name, opaque black
  NoteCategory(const NoteCategory& other) = default;  // id, name and colour
  NoteCategory& operator=(const NoteCategory& other) = default;  // the same
  ~NoteCategory() override = default;
  MetaClassDescription* GetTypeDescription() const override;  // NoteCategory's description
  void* GetMetaObject() override { return this; }

  String mName;                                    // the category's name (its map key)
  Color mColor;                                    // (0, 0, 0, 1) by default
};

template <> struct MetaTypeName<NoteCategory> { static constexpr MetaName kName{"NoteCategory"}; };

// No flags; members "Baseclass_UID::Owner" (0x10), "mName" (String), "mColor"
// (Color); no operations of its own.
template <> struct MetaBuilder<NoteCategory> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
