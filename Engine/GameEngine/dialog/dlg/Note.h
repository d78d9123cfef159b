// Note: a named, ordered list of entries that writers attach to dialog
// content; each Note::Entry is an authored, time-stamped, categorised text.
// A note is also a resource of its own ("note").
//
// Ids: the note's UID::Generator part numbers its entries (1, 2, 3 ...); its
// UID::Owner part is the note's id within its collection. An entry carries
// its id within the note and a dialog object id.
//
// Stored form: the note's members (miNextUniqueID, miUniqueID, mName), the
// entry count, then each entry member-wise (miUniqueID, mDlgObjID, mAuthor,
// mStamp, mCategory, mText). Reading keeps the stored next entry id, raised
// past the largest entry id read when it is not already past it, so entries
// added later never repeat a stored id. A count larger than the data left is
// refused before anything is read.
//
// Ownership: the note owns its entries (mEntries holds plain pointers; the
// note deletes them); a copy has entries of its own. Threads: main thread, or
// the loading thread that reads its owner.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/DateStamp.h"
#include "core/String.h"
#include "core/UID.h"
#include "dialog/dlg/DlgObjIDOwner.h"
#include "handles/Ptr.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "meta/PtrDescription.h"

class ResourceConcreteLocation;

class Note : public UID::Generator, public UID::Owner {
 public:
  class Entry : public UID::Owner, public DlgObjIDOwner {
   public:
    Entry() = default;                              // no id, the null dialog id, empty texts, an unset stamp
    Entry(const Entry& other) = default;            // every member
    Entry& operator=(const Entry& other) = default; // every member
    ~Entry() override = default;

    // Both base parts answer for the complete entry.
    MetaClassDescription* GetTypeDescription() const override;  // Note::Entry's description
    MetaClassDescription* GetTypeDescription() override;
    void* GetMetaObject() override { return this; }

    // The note owns its entries; pointers to them count nothing.
    friend void PtrRefCountHook(Entry*, int) {}

    String mAuthor;                                 // who wrote it
    DateStamp mStamp;                               // when it was added
    String mCategory;                               // a note category's name
    String mText;
  };

  Note() = default;                                 // next entry id 1, no id, no entries, no name
  Note(const Note& other);                          // a default note, then operator=
  Note& operator=(const Note& other);               // a deep copy; the ids of the other note
  ~Note() override;                                 // deletes every entry
  MetaClassDescription* GetTypeDescription() const override;  // Note's description
  void* GetMetaObject() override { return this; }

  // A new entry at the end: stamped now, the next entry id, a new dialog
  // object id, and the preferences' "Note User Name" as its author when the
  // preferences are loaded. Null when no memory.
  Entry* AddEntry();
  Entry* GetEntry(int32_t id);                      // the first entry with the id, or null
  void RemoveEntry(int32_t id);                     // deletes the first entry with the id; later ones move up
  void ClearEntries();                              // deletes every entry, front first

  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  // The note collection owns its notes; pointers to them count nothing.
  friend void PtrRefCountHook(Note*, int) {}

  DCArray<Ptr<Entry>> mEntries;                     // in order; owned
  String mName;
};

// Writes the note tool's defaults ("tool_note.prop") into the location:
// "Note User Name" and "Note Current Category" (empty texts), "Note Filter By
// Category" (false) and "Note Editor Position" (100, 100, 600, 450). False
// when nothing was written.
bool WriteNoteToolProps(const Ptr<ResourceConcreteLocation>& location);

template <> struct MetaTypeName<Note::Entry> { static constexpr MetaName kName{"Note::Entry"}; };
template <> struct MetaTypeName<Note> { static constexpr MetaName kName{"Note"}; };

// No flags; members Baseclass_UID::Owner (0x10), Baseclass_DlgObjIDOwner
// (0x10), mAuthor, mStamp, mCategory, mText; no operations of its own.
template <> struct MetaBuilder<Note::Entry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "note"; members Baseclass_UID::Generator (0x10),
// Baseclass_UID::Owner (0x10), mEntries (0x1), mName; ids 74 (Serialize),
// 4 and 32 (answer 1, do nothing).
template <> struct MetaBuilder<Note> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
