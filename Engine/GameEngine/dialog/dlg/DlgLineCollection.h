// DlgLineCollection: the lines of one Exchange node, by line id, in
// ascending id order. Its UID::Generator part (miNextUniqueID) is stored,
// copied and reset with the collection; nothing here draws ids from it.
//
// Stored member-wise: miNextUniqueID, then mLines in the map form (count,
// then per line in key order the key and the line). A key stored twice
// leaves one line holding the later values.
//
// Ownership: the collection owns its lines (by value); its Exchange node owns
// the collection. Threads: main thread, or the loading thread that reads
// its dialog.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/UID.h"
#include "dialog/dlg/DlgLine.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"

class DlgLineCollection : public UID::Generator {
 public:
  DlgLineCollection() = default;                    // next id 1, no lines
  DlgLineCollection(const DlgLineCollection& other) = default;  // the counter and a copy of every line
  DlgLineCollection& operator=(const DlgLineCollection& other) = default;  // the same
  ~DlgLineCollection() override = default;
  MetaClassDescription* GetTypeDescription() const override;  // DlgLineCollection's description
  void* GetMetaObject() override { return this; }

  DlgLine* GetLine(int32_t id);                     // the line stored under id, or null
  void Clear();                                     // no lines; next id 1 again

  Map<int32_t, DlgLine> mLines;                     // by line id
};

template <> struct MetaTypeName<DlgLineCollection> { static constexpr MetaName kName{"DlgLineCollection"}; };

// No flags; members Baseclass_UID::Generator (0x10), mLines
// (Map<int,DlgLine,less<int>>); no operations of its own. The cast answers
// the complete collection.
template <> struct MetaBuilder<DlgLineCollection> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
