// Notes and note collections: descriptions and stored form, byte for byte
// through a write, a read and a second write; entry and note ids while
// adding, reading and copying; the refusal of impossible counts; and the
// note tool's default file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialog/dlg/Note.h"
#include "dialog/dlg/NoteCollection.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/EngineTestSupport.h"
#include "platform/base/ProgramServices.h"
#include "render/device/Rect.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace {

using typetest::Bytes;
using typetest::Expect;

using StoredBytes = MatchingRecordingMetaStream;

// Builds notes and collections, writes them to a recording stream and compares the raw bytes, or
// reads hand-written bytes back and checks ids, counters and return values. MakeNote and AddEntry
// create the objects through the collection and the note, which keep ownership, so the pointers
// they return are borrowed. Write and Read are the two halves of the round trips, and StoredEntry
// spells out the bytes expected for one entry. New entries carry a real time stamp, so a test that
// compares against fixed bytes must call Unstamp before Write.
class NoteTest : public proptest::PropertySetFixture {
 protected:
  static Note::Entry* AddEntry(Note& note, const char* text, const char* category = "") {
    Note::Entry* entry = note.AddEntry();
    entry->mText = text;
    entry->mCategory = category;
    return entry;
  }
  // A note with the given id and entries, as reading or authoring leaves it.
  static Note* MakeNote(NoteCollection& collection, const char* name, std::vector<const char*> texts) {
    // AddNote gives the note the collection's next id and hands back a pointer to it. In a new
    // collection the first note is therefore 1 and the second 2, which the tests rely on when they
    // call GetNote.
    Note* note = nullptr;
    collection.AddNote(&note);
    note->mName = name;
    for (const char* text : texts) AddEntry(*note, text);
    return note;
  }
  template <class T>
  static Bytes Write(T& object) {
    RecordingMetaStream out;
    // A failed write is reported here, yet the bytes gathered so far are still returned.
    EXPECT_EQ(Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &out), 1);
    return out.bytes;
  }
  template <class T>
  static int32_t Read(const Bytes& bytes, T& object) {
    StoredBytes in(bytes);
    // The result is returned unchecked, because some tests expect the read to fail; 1 means
    // success.
    return Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &in);
  }
  // An entry as stored: both base parts in blocks, then the four members.
  static Expect& StoredEntry(Expect& e, int32_t id, const char* text) {
    // Each block starts with a length that counts its own four bytes: 8 is the length plus a
    // four-byte id. The second base nests two blocks, 16 = 4 + 12 around 12 = 4 + 8, for its
    // eight-byte id.
    e.U32(8).U32(static_cast<uint32_t>(id)).U32(16).U32(12).U64(0);  // ids; AssignNewID gives 0
    e.U32(8).Text("");                                                // mAuthor
    e.U32(14);                                                        // mStamp: nine fields, 10 bytes
    for (int i = 0; i < 7; ++i) e.U8(0);
    e.U8(0).U8(0).U8(0);
    e.U32(8).Text("");                                                // mCategory
    // A text is stored as a four-byte length and its characters, so its block takes 4 + 4 + size
    // bytes: "Hello" gives 13 and an empty text 8.
    return e.U32(static_cast<uint32_t>(8 + std::string(text).size())).Text(text);
  }
  static void Unstamp(Note& note) {
    // A default stamp is stored as ten zero bytes, which is what StoredEntry expects.
    for (Ptr<Note::Entry>& entry : note.mEntries) entry->mStamp = DateStamp();
  }
};

TEST_F(NoteTest, DescriptionsListBasesAndMembersInStoredOrder) {
  // The entry lists no operations of its own, and its stored form follows this member order, as
  // StoredEntry spells out.
  typetest::ExpectDescriptionRow({GetTypeDescription<Note::Entry>(),
                                  "Note::Entry",
                                  nullptr,
                                  0,
                                  {{"Baseclass_UID::Owner", 0x10, "UID::Owner"},
                                   {"Baseclass_DlgObjIDOwner", 0x10, "DlgObjIDOwner"},
                                   {"mAuthor", 0, "String"},
                                   {"mStamp", 0, "DateStamp"},
                                   {"mCategory", 0, "String"},
                                   {"mText", 0, "String"}},
                                  {}});
  // Unlike the entry, the note has its own Serialize operation, and its stored form differs from
  // the list: the name comes before the entries, although mEntries is listed first.
  typetest::ExpectDescriptionRow({GetTypeDescription<Note>(),
                                  "Note",
                                  "note",
                                  0,
                                  {{"Baseclass_UID::Generator", 0x10, "UID::Generator"},
                                   {"Baseclass_UID::Owner", 0x10, "UID::Owner"},
                                   {"mEntries", 0x1, "DCArray<Ptr<Note::Entry>>"},
                                   {"mName", 0, "String"}},
                                  {eMetaOp_Serialize, 4, 32}});
  typetest::ExpectDescriptionRow({GetTypeDescription<NoteCollection>(),
                                  "NoteCollection",
                                  nullptr,
                                  0,
                                  {{"Baseclass_UID::Generator", 0x10, "UID::Generator"},
                                   {"mNotes", 0x1, "Map<int,Ptr<Note>,less<int>>"}},
                                  {eMetaOp_Serialize}});
  Note note;
  // Both extra operations must also succeed on a note without entries.
  EXPECT_EQ(typetest::RunOp(note, 4, nullptr), 1);
  EXPECT_EQ(typetest::RunOp(note, 32, nullptr), 1);
}

TEST_F(NoteTest, ACollectionIsStoredAsItsCounterAndItsNotesInIdOrder) {
  NoteCollection collection;
  MakeNote(collection, "First", {"Hello"});
  MakeNote(collection, "", {});
  // Only note 1 has an entry, so it is the only one with a stamp to reset.
  Unstamp(*collection.GetNote(1));

  const Bytes written = Write(collection);
  Expect expected;
  // No map key is stored beside a note; reading takes the key from the note's own id.
  expected.U32(8).U32(3).U32(2);                                       // next note id 3; two notes
  expected.U32(8).U32(2).U32(8).U32(1).U32(13).Text("First").U32(1);   // note 1: next entry 2, id 1, name, one entry
  StoredEntry(expected, 1, "Hello");
  expected.U32(8).U32(1).U32(8).U32(2).U32(8).Text("").U32(0);         // note 2: no entries
  EXPECT_EQ(written, expected.b);

  NoteCollection read;
  ASSERT_EQ(Read(written, read), 1);
  // Writing the copy again compares everything that is stored at once, counters included.
  EXPECT_EQ(Write(read), written);
  ASSERT_NE(read.GetNote(1), nullptr);
  EXPECT_EQ(read.GetNote(1)->mName, String("First"));
  ASSERT_NE(read.GetNote(1)->GetEntry(1), nullptr);
  EXPECT_EQ(read.GetNote(1)->GetEntry(1)->mText, String("Hello"));

  // Real stamps and authors through a whole binary stream.
  NoteCollection authored;
  Note* note = MakeNote(authored, "Stamped", {"a", "b", "c"});
  note->GetEntry(2)->mAuthor = "Ada";
  note->GetEntry(3)->mCategory = "Bug";
  NoteCollection back;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(authored), back), 1);
  EXPECT_EQ(Write(back), Write(authored));
  // The stamps were left as AddEntry set them, so this covers real values and not just zeros.
  EXPECT_TRUE(back.GetNote(1)->GetEntry(1)->mStamp.Equals(note->GetEntry(1)->mStamp));
}

TEST_F(NoteTest, ReadingKeepsTheStoredCounterPastEveryIdRead) {
  // The expected counter is the larger of the stored one and the highest id read plus one. With 7
  // stored and ids 2 and 5, 7 beats 6 and stays; with 2 stored and ids 3 and 4, the result is 5.
  // In the placeholder case, numbers drawn for the two entries while reading would push the
  // counter from 3 to 5 if they were kept.
  struct Case {
    const char* mpName;
    int32_t mStoredNext;
    std::vector<int32_t> mIDs;
    int32_t mNextAfterRead;
  };
  const Case cases[] = {
      {"a counter past the ids stays", 7, {2, 5}, 7},
      {"placeholder ids leave no trace", 3, {1, 2}, 3},
      {"a counter behind the ids moves past them", 2, {3, 4}, 5},
      {"no entries", 4, {}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpName);
    Note note;
    // The id that AddEntry gave is overwritten with the one the case asks for.
    for (int32_t id : c.mIDs) note.AddEntry()->miUniqueID = id;
    // This must follow the loop, since each AddEntry moves the counter on.
    note.miNextUniqueID = c.mStoredNext;
    Note read;
    ASSERT_EQ(Read(Write(note), read), 1);
    EXPECT_EQ(read.miNextUniqueID, c.mNextAfterRead);
    ASSERT_EQ(read.mEntries.GetSize(), static_cast<int32_t>(c.mIDs.size()));
    for (size_t i = 0; i < c.mIDs.size(); ++i) EXPECT_EQ(read.mEntries[static_cast<int32_t>(i)]->miUniqueID, c.mIDs[i]);
    // The new entry takes the counter's value itself, so a counter left too low would show up as a
    // repeated id.
    EXPECT_EQ(read.AddEntry()->miUniqueID, c.mNextAfterRead) << "a new entry repeats no stored id";
  }

  // The same for the notes of a collection.
  NoteCollection collection;
  MakeNote(collection, "one", {});
  MakeNote(collection, "two", {});
  // The map still holds this note under key 2; only the id inside it changes, and that is what
  // gets written.
  collection.GetNote(2)->miUniqueID = 8;  // stored under its own id when read
  collection.miNextUniqueID = 1;
  NoteCollection read;
  ASSERT_EQ(Read(Write(collection), read), 1);
  EXPECT_NE(read.GetNote(8), nullptr);
  EXPECT_EQ(read.GetNote(2), nullptr);
  // The ids read are 1 and 8 and the stored counter is 1, so the counter moves to 8 + 1.
  EXPECT_EQ(read.miNextUniqueID, 9);
  EXPECT_EQ(read.AddNote(), 9);
}

TEST_F(NoteTest, ANoteStoredTwiceLeavesTheLaterOneAndDeletesTheEarlier) {
  Expect stored;
  // The collection's counter is 2 and two notes follow, both with id 1, so they compete for the
  // same map key.
  stored.U32(8).U32(2).U32(2);
  stored.U32(8).U32(1).U32(8).U32(1).U32(13).Text("Early").U32(0);
  stored.U32(8).U32(1).U32(8).U32(1).U32(13).Text("Later").U32(0);
  NoteCollection read;
  ASSERT_EQ(Read(stored.b, read), 1);
  ASSERT_EQ(read.mNotes.size(), 1u);
  EXPECT_EQ(read.GetNote(1)->mName, String("Later"));
  // The earlier note is deleted (the leak check of the run would see it otherwise).
}

TEST_F(NoteTest, CountsLargerThanTheDataLeftAreRefused) {
  Expect note;
  // The note claims 1000 entries and the data ends right after the count. The read must fail
  // without leaving any entry behind.
  note.U32(8).U32(1).U32(8).U32(1).U32(8).Text("").U32(1000);
  Note readNote;
  EXPECT_EQ(Read(note.b, readNote), 0);
  EXPECT_EQ(readNote.mEntries.GetSize(), 0);

  Expect collection;
  // This is the largest positive 32-bit count, again with nothing after it.
  collection.U32(8).U32(1).U32(0x7FFFFFFF);
  NoteCollection readCollection;
  EXPECT_EQ(Read(collection.b, readCollection), 0);
  EXPECT_TRUE(readCollection.mNotes.empty());

  Expect negative;
  // Taken as a signed 32-bit count, this is -1.
  negative.U32(8).U32(1).U32(0xFFFFFFFF);
  EXPECT_EQ(Read(negative.b, readCollection), 0);

  // A note cut short inside its second entry: the first stays, the answer is a failure.
  Note whole;
  AddEntry(whole, "kept");
  AddEntry(whole, "lost");
  Bytes cut = Write(whole);
  // The entries come last in a note and the text last in an entry, so the cut leaves only the "l"
  // of "lost" while the stored length still says four.
  cut.resize(cut.size() - 3);
  Note partial;
  EXPECT_NE(Read(cut, partial), 1);
  ASSERT_EQ(partial.mEntries.GetSize(), 1);
  EXPECT_EQ(partial.mEntries[0]->mText, String("kept"));
}

TEST_F(NoteTest, AddEntryNumbersStampsAndSignsEntries) {
  Note note;
  Note::Entry* first = note.AddEntry();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->miUniqueID, 1);
  // Entries are told apart by their unique id; the dialog object id is the same for all new ones.
  EXPECT_EQ(first->mDlgObjID, DlgObjID(Symbol(uint64_t{0}))) << "every new dialog object id is 0";
  EXPECT_TRUE(first->mStamp.IsSet());
  EXPECT_TRUE(first->mAuthor.empty()) << "no preferences are loaded";

  Handle<PropertySet> prefs;
  PropertySet& set = MakeNamed("note-test-prefs.prop", &prefs);
  Put<String>(set, "Note User Name", String("Ada"));
  ProgramServices::SetPreferences(prefs, nullptr);
  Note::Entry* second = note.AddEntry();
  // The preferences belong to the whole process, so they are taken away again right after the call
  // that needs them, before any check.
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);
  EXPECT_EQ(second->miUniqueID, 2);
  EXPECT_EQ(second->mAuthor, String("Ada"));
  EXPECT_EQ(note.mEntries.GetSize(), 2);
  EXPECT_EQ(note.miNextUniqueID, 3);
}

TEST_F(NoteTest, EntriesAreFoundAndRemovedByIdInOrder) {
  Note note;
  for (const char* text : {"a", "b", "c", "d"}) AddEntry(note, text);
  // The last entry, "d", had id 4.
  note.mEntries[3]->miUniqueID = 2;  // two entries with id 2: the first one counts
  EXPECT_EQ(note.GetEntry(2)->mText, String("b"));
  EXPECT_EQ(note.GetEntry(9), nullptr);

  // Only the first match goes, which is "b"; the other entry with id 2 stays and is found below.
  note.RemoveEntry(2);
  // Removing an id that no entry has changes nothing.
  note.RemoveEntry(9);
  std::vector<std::string> texts;
  for (Ptr<Note::Entry>& entry : note.mEntries) texts.emplace_back(entry->mText.c_str());
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(note.GetEntry(2)->mText, String("d"));

  note.ClearEntries();
  EXPECT_EQ(note.mEntries.GetSize(), 0);
  // Four entries were added, so the next id is 5 even though the list is empty.
  EXPECT_EQ(note.AddEntry()->miUniqueID, 5) << "clearing entries keeps the counter";
}

TEST_F(NoteTest, CollectionsNumberTheirNotesAndRestartAfterClear) {
  NoteCollection collection;
  Note* out = nullptr;
  EXPECT_EQ(collection.AddNote(&out), 1);
  EXPECT_EQ(collection.GetNote(1), out);
  EXPECT_EQ(out->miUniqueID, 1);
  EXPECT_EQ(collection.AddNote(), 2);
  EXPECT_EQ(collection.AddNote(), 3);

  EXPECT_FALSE(collection.RemoveNote(7));
  EXPECT_EQ(collection.mNotes.size(), 3u);
  EXPECT_TRUE(collection.RemoveNote(2));
  EXPECT_EQ(collection.GetNote(2), nullptr);
  EXPECT_FALSE(collection.RemoveNote(2));

  Set<int32_t> ids;
  ids.insert(40);
  // With false the ids are added to what the set already holds, so 40 survives; with true the set
  // is emptied first.
  collection.GetNoteIDs(ids, false);
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{1, 3, 40}));
  collection.GetNoteIDs(ids, true);
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), (std::vector<int32_t>{1, 3}));

  collection.Clear();
  EXPECT_TRUE(collection.mNotes.empty());
  // Clear resets the counter, whereas Note::ClearEntries leaves its counter where it was.
  EXPECT_EQ(collection.AddNote(), 1);
}

TEST_F(NoteTest, CategoriesInUseAreFoundIgnoringCase) {
  NoteCollection collection;
  Note* first = MakeNote(collection, "first", {});
  Note* second = MakeNote(collection, "second", {});
  AddEntry(*first, "x", "Art");
  AddEntry(*second, "y", "");
  AddEntry(*second, "z", "Bug");
  for (const char* used : {"Art", "art", "BUG"}) EXPECT_TRUE(collection.IsCategoryUsed(String(used))) << used;
  // The whole name has to match: "Bu" and "Bugs" are one letter away from "Bug" on either side.
  for (const char* unused : {"Audio", "Bu", "Bugs"}) EXPECT_FALSE(collection.IsCategoryUsed(String(unused))) << unused;
  // The entry "y" has an empty category, and that counts as a use of the empty name.
  EXPECT_TRUE(collection.IsCategoryUsed(String())) << "an entry without a category";
}

TEST_F(NoteTest, CopiesOwnTheirNotesAndEntries) {
  NoteCollection collection;
  Note* note = MakeNote(collection, "Source", {"one", "two"});
  MakeNote(collection, "Other", {});
  collection.RemoveNote(2);
  // The removed id 2 is not handed out again.
  collection.AddNote();  // ids 1 and 3, next 4

  const NoteCollection copy(collection);
  EXPECT_EQ(copy.miNextUniqueID, 4);
  ASSERT_EQ(copy.mNotes.size(), 2u);
  const Note* copied = copy.mNotes.at(1).get();
  // The copy must hold its own objects: with shared notes or entries, a change to one collection
  // would show in the other.
  EXPECT_NE(copied, note);
  EXPECT_EQ(copied->mName, String("Source"));
  EXPECT_EQ(copied->miUniqueID, 1);
  EXPECT_EQ(copied->miNextUniqueID, 3);
  ASSERT_EQ(copied->mEntries.GetSize(), 2);
  EXPECT_NE(copied->mEntries[0].get(), note->mEntries[0].get());
  EXPECT_EQ(copied->mEntries[1]->mText, String("two"));
  EXPECT_EQ(copied->mEntries[1]->miUniqueID, 2);
  EXPECT_NE(copy.mNotes.at(3).get(), nullptr);

  // Assigning over a collection that holds notes replaces them; so does the
  // description's copy construction, which makes a constructed collection.
  NoteCollection target;
  MakeNote(target, "Gone", {"x"});
  // Both collections have a note 1, so the name shows whether "Gone" was really replaced.
  target = collection;
  EXPECT_EQ(target.GetNote(1)->mName, String("Source"));
  const NoteCollection& itself = target;
  // Assigning a collection to itself must keep its notes; emptying the target before copying would
  // lose them.
  target = itself;
  EXPECT_EQ(target.mNotes.size(), 2u);
  MetaClassDescription* type = GetTypeDescription<NoteCollection>();
  auto* made = static_cast<NoteCollection*>(type->New());
  ASSERT_NE(made, nullptr);
  // Destroy ends the object but keeps its memory, which CopyConstruct then fills. Copying over a
  // live collection would lose track of whatever it owned. Delete finally ends the new object and
  // frees the memory.
  type->Destroy(made);
  type->CopyConstruct(made, &collection);
  EXPECT_EQ(made->GetNote(1)->mEntries.GetSize(), 2);
  type->Delete(made);

  Note single(*note);
  const Note& same = single;
  single = same;
  EXPECT_EQ(single.mEntries.GetSize(), 2);
  // Note 3 has no entries, so the two that were held go, and the id is taken over along with the
  // contents.
  single = *collection.GetNote(3);
  EXPECT_EQ(single.mEntries.GetSize(), 0);
  EXPECT_EQ(single.miUniqueID, 3);
}

TEST_F(NoteTest, TheToolFileHoldsTheNoteEditorDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<NoteTool>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WriteNoteToolProps(location));
  PropertySet tool;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "tool_note.prop", tool));
  // The fallback differs from the expected value, here and in the next two checks, so a key
  // missing from the file cannot pass for a stored default.
  EXPECT_EQ(Get<String>(tool, "Note User Name", String("unset")), String());
  EXPECT_EQ(Get<String>(tool, "Note Current Category", String("unset")), String());
  EXPECT_FALSE(Get<bool>(tool, "Note Filter By Category", true));
  Rect position;
  ASSERT_TRUE(tool.GetKeyValue<Rect>(Symbol("Note Editor Position"), &position, 1));
  EXPECT_EQ(position.left, 100);
  EXPECT_EQ(position.top, 100);
  EXPECT_EQ(position.right, 600);
  EXPECT_EQ(position.bottom, 450);
  // The four keys read above are all that the file holds.
  EXPECT_EQ(tool.GetNumKeys(false), 4);
}

}  // namespace
