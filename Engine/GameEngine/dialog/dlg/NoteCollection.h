// NoteCollection: the notes of one owner (an Exchange node), by note id in
// ascending order. Its UID::Generator part numbers the notes (1, 2, 3 ...).
//
// Stored form: miNextUniqueID, the note count, then each note (Note's own
// form) in ascending id order; a note read is stored under its own stored id.
// A note read under an id already held replaces that note, which is deleted.
// Reading keeps the stored next note id, raised past the largest note id
// held when it is not already past it, so notes added later never repeat a
// stored id. A count larger than the data left is refused before anything
// is read.
//
// Ownership: the collection owns its notes; a copy has notes of its own.
// Threads: main thread, or the loading thread that reads its owner.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/UID.h"
#include "dialog/dlg/Note.h"
#include "handles/Ptr.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "meta/PtrDescription.h"

class NoteCollection : public UID::Generator {
 public:
  NoteCollection() = default;                       // next note id 1, no notes
  NoteCollection(const NoteCollection& other);      // an empty collection, then operator=
  NoteCollection& operator=(const NoteCollection& other);  // a deep copy; the other's next note id
  ~NoteCollection() override;                       // deletes every note
  MetaClassDescription* GetTypeDescription() const override;  // NoteCollection's description
  void* GetMetaObject() override { return this; }

  // A new empty note under the next note id, reported through `out` when
  // given; answers the id (0, with nothing stored, when no memory).
  int32_t AddNote(Note** out = nullptr);
  Note* GetNote(int32_t id);                        // the note stored under id, or null
  bool RemoveNote(int32_t id);                      // deletes it; false when there is none
  void Clear();                                     // deletes every note; next note id 1 again
  void GetNoteIDs(Set<int32_t>& out, bool clearFirst) const;
  // Whether any entry of any note has this category, ignoring letter case.
  bool IsCategoryUsed(const String& category) const;

  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  Map<int32_t, Ptr<Note>> mNotes;                   // by note id; owned
};

template <> struct MetaTypeName<NoteCollection> { static constexpr MetaName kName{"NoteCollection"}; };

// No flags; members Baseclass_UID::Generator (0x10), mNotes (0x1); id 74
// (Serialize). Copy construction makes an empty collection and copies into
// it (operator=).
template <> struct MetaBuilder<NoteCollection> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
