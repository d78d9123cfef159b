// The Exchange node: its stored form with and without its line and note
// collections, the collections' lifetime, entries and their purging, the
// language proxies of its lines, copies, and the process-wide agent remap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DlgKindATestSupport.h"
#include "chore/Chore.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/NoteCollection.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "support/RecordingMetaStream.h"

namespace {

using namespace dlgkindatest;
using Entry = DlgNodeExchange::Entry;

// Each test builds an Exchange node with the static helpers, puts it through one operation
// (serialize, purge, remove, copy or look-up) and checks that flags, collection pointers and
// entries still agree. AddLine and AddNote put an object in a collection and add the matching
// entry to mEntries, so both sides agree until a test calls AddEntry by itself to make an entry
// that names nothing. In mFlags, 1 stands for the notes and 2 for the lines, and each goes with a
// non-null mpNotes or mpLines. Fill combines the helpers, and the byte comparisons rest on its
// fixed values. The last test works on a process-wide map instead of a node, and empties it before
// and after.
class DlgNodeExchangeTest : public KindAFixture {
 protected:
  // Nothing checks that the id exists in a collection, which is what lets the purge tests plant
  // entries without a line or note behind them.
  static void AddEntry(DlgNodeExchange& node, int32_t id, int32_t type) {
    Entry entry;
    entry.mID = id;
    entry.mType = type;
    node.mEntries.Add(entry);
  }
  static void AddLine(DlgNodeExchange& node, int32_t id, uint32_t textID) {
    // GetLines makes the collection on first use and sets flag 2, and indexing the map makes the
    // line, so this works on a bare node.
    DlgLine& line = node.GetLines()->mLines[id];
    line.miUniqueID = id;
    line.mDlgObjID = KindAId(1000 + id);
    line.mLangResProxy.mID = textID;
    AddEntry(node, id, Entry::eLine);
  }
  static void AddNote(DlgNodeExchange& node, const char* name) {
    Note* note = nullptr;
    // The collection picks the id, not the caller. The first note of a node gets 1, and the tests
    // count on that when they call FindNote(1).
    const int32_t id = node.GetNotes()->AddNote(&note);
    // A failed ASSERT returns from this helper only, so the calling test would go on without the
    // note or its entry.
    ASSERT_NE(note, nullptr);
    note->mName = name;
    note->AddEntry()->mText = "remember this";
    AddEntry(node, id, Entry::eNote);
  }
  // A node with non-default values in every member, lines and notes as asked.
  static void Fill(DlgNodeExchange& node, bool lines, bool notes) {
    FillNodeBase(node, 70);
    node.mhChore = Handle<Chore>(ResourceAddress("talk.chore"));
    node.mPriority = 12.5f;
    if (lines) {
      AddLine(node, 3, 300);
      AddLine(node, 8, 800);
    }
    if (notes) AddNote(node, "staging");
    // Type 3 is neither a line nor a note, so no purge removes this entry. With lines and notes
    // the ids are 3, 8, 1, 42; with neither, just 42.
    AddEntry(node, 42, 3);
  }
  static std::vector<int32_t> EntryIDs(const DlgNodeExchange& node) {
    std::vector<int32_t> ids;
    for (const Entry& entry : node.mEntries) ids.push_back(entry.mID);
    return ids;
  }
  template <class T>
  static typetest::Bytes Recorded(T& object) {
    // The object is taken by non-const reference because serializing can change it: a node drops
    // its empty collections while it is written.
    RecordingMetaStream out;
    EXPECT_EQ(Meta::PerformSerialize(&object, GetTypeDescription<T>(), nullptr, &out), 1);
    return out.bytes;
  }
};

TEST_F(DlgNodeExchangeTest, RoundTripsByteForByteWithEitherCollectionOrNone) {
  struct Case {
    bool mbLines;
    bool mbNotes;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "lines " << c.mbLines << " notes " << c.mbNotes);
    DlgNodeExchange node;
    Fill(node, c.mbLines, c.mbNotes);
    // The target starts bare, so any collection found in it later was made by the read.
    DlgNodeExchange read;
    ExpectByteRoundTrip(node, read);
    EXPECT_EQ(read.mPriority, 12.5f);
    EXPECT_EQ(read.mhChore.GetObjectName(), Symbol("talk.chore"));
    EXPECT_EQ(read.GetID(), KindAId(70));
    EXPECT_EQ(read.mFlags.mFlags, node.mFlags.mFlags);
    EXPECT_EQ(EntryIDs(read), EntryIDs(node));
    EXPECT_EQ(read.mpLines != nullptr, c.mbLines);
    EXPECT_EQ(read.mpNotes != nullptr, c.mbNotes);
    if (c.mbLines) {
      ASSERT_NE(read.FindLine(8), nullptr);
      EXPECT_EQ(read.FindLine(8)->mLangResProxy.mID, 800u);
      EXPECT_EQ(read.FindLine(8)->mDlgObjID, KindAId(1008));
    }
    if (c.mbNotes) {
      ASSERT_NE(read.FindNote(1), nullptr);
      EXPECT_EQ(read.FindNote(1)->mName, String("staging"));
    }
  }
}

// The stored form is the members (priority first), then the notes, then the
// lines, each collection in its own form and outside any member block.
TEST_F(DlgNodeExchangeTest, CollectionsFollowTheMembersNotesBeforeLines) {
  DlgNodeExchange node;
  Fill(node, true, true);
  // The node is recorded whole, then each collection alone in a fresh stream. The pieces can be
  // matched only because a collection writes the same bytes in both places.
  const typetest::Bytes all = Recorded(node);
  const typetest::Bytes notes = Recorded(*node.mpNotes);
  const typetest::Bytes lines = Recorded(*node.mpLines);
  // This keeps the iterator arithmetic below inside the buffer: the tail checks step back by both
  // collection sizes and the head check needs four bytes.
  ASSERT_GT(all.size(), notes.size() + lines.size() + 8);
  const typetest::Bytes head = typetest::Expect().F32(12.5f).b;
  EXPECT_EQ(typetest::Bytes(all.begin(), all.begin() + 4), head) << "the priority comes first";
  // Measuring from the end avoids knowing how long the member part is: the lines are the last
  // bytes and the notes end where the lines begin.
  EXPECT_EQ(typetest::Bytes(all.end() - static_cast<std::ptrdiff_t>(lines.size()), all.end()), lines);
  const auto notesEnd = all.end() - static_cast<std::ptrdiff_t>(lines.size());
  EXPECT_EQ(typetest::Bytes(notesEnd - static_cast<std::ptrdiff_t>(notes.size()), notesEnd), notes);
}

// An empty collection is dropped before writing: its flag goes, the entries
// that named it are purged, and the node reads back without it.
TEST_F(DlgNodeExchangeTest, EmptyCollectionsAreNeverStored) {
  DlgNodeExchange plain;
  Fill(plain, false, false);
  const typetest::Bytes expected = NodeBytes(plain);

  DlgNodeExchange node;
  Fill(node, false, false);
  // These two calls are not mere checks: they create the empty collections and set both flags,
  // which the test needs.
  ASSERT_NE(node.GetLines(), nullptr);
  ASSERT_NE(node.GetNotes(), nullptr);
  AddEntry(node, 5, Entry::eLine);
  EXPECT_EQ(node.mFlags.mFlags & 3u, 3u);
  // Writing is what changes the node, so the pointer, flag and entry checks below must come after
  // this call.
  EXPECT_EQ(NodeBytes(node), expected);
  EXPECT_EQ(node.mpLines, nullptr);
  EXPECT_EQ(node.mpNotes, nullptr);
  EXPECT_EQ(node.mFlags.mFlags & 3u, 0u);
  EXPECT_EQ(EntryIDs(node), (std::vector<int32_t>{42})) << "the line entry went with the empty collection";

  DlgNodeExchange read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(node), read), 1);
  EXPECT_EQ(read.mpLines, nullptr);
  EXPECT_EQ(read.mpNotes, nullptr);
}

// The stored flags decide what is read after the members: flags that name
// a collection that is not there make the read fail.
TEST_F(DlgNodeExchangeTest, StoredFlagsDecideWhichCollectionsAreRead) {
  DlgNodeExchange node;
  Fill(node, true, false);
  typetest::Bytes bytes = Recorded(node);
  const size_t lineBytes = Recorded(*node.mpLines).size();
  bytes.resize(bytes.size() - lineBytes);  // members only, flags still saying 2

  DlgNodeExchange read;
  MatchingRecordingMetaStream in(bytes);
  // The result is not looked at; the failure is read from the stream. The members, flags included,
  // arrive before the bytes run out, so flag 2 is already set when the lines are missing.
  Meta::PerformSerialize(&read, GetTypeDescription<DlgNodeExchange>(), nullptr, &in);
  EXPECT_TRUE(in.ReadFault()) << "a line collection was expected after the entries";
  EXPECT_TRUE(read.mFlags.Test(2));
  EXPECT_NE(read.mpLines, nullptr) << "made for reading";
}

TEST_F(DlgNodeExchangeTest, CollectionsAreMadeOnFirstUseAndRemovedThroughTheNode) {
  DlgNodeExchange node;
  EXPECT_EQ(node.FindLine(1), nullptr);
  EXPECT_EQ(node.FindNote(1), nullptr);
  EXPECT_EQ(node.mFlags.mFlags, 0u) << "the find look-ups make nothing";
  // Unlike FindLine, GetLine goes through the collection and makes it, even though the answer is
  // still null for an unknown id.
  EXPECT_EQ(node.GetLine(1), nullptr);
  EXPECT_NE(node.mpLines, nullptr);
  EXPECT_EQ(node.mFlags.mFlags, 2u);
  EXPECT_EQ(node.GetNote(1), nullptr);
  EXPECT_EQ(node.mFlags.mFlags, 3u);
  EXPECT_EQ(node.GetLines(), node.mpLines) << "made once";

  AddLine(node, 4, 40);
  AddNote(node, "n");
  EXPECT_EQ(node.GetLine(4)->mLangResProxy.mID, 40u);

  // With false the collection object and its flag stay and only its lines go; with true, as for
  // the notes below, the object is deleted and the flag cleared. Both purge the entries: {4, 1}
  // becomes {1}, then nothing.
  node.RemoveLines(false);
  EXPECT_NE(node.mpLines, nullptr) << "only emptied";
  EXPECT_TRUE(node.mpLines->mLines.empty());
  EXPECT_TRUE(node.mFlags.Test(2));
  EXPECT_EQ(EntryIDs(node), (std::vector<int32_t>{1})) << "the line entry is purged, the note's stays";

  node.RemoveNotes(true);
  EXPECT_EQ(node.mpNotes, nullptr);
  EXPECT_FALSE(node.mFlags.Test(1));
  EXPECT_EQ(node.mEntries.GetSize(), 0);
}

TEST_F(DlgNodeExchangeTest, EntryIDsOfATypeAndPurging) {
  DlgNodeExchange node;
  AddEntry(node, 5, Entry::eLine);
  AddEntry(node, 7, Entry::eNote);
  AddEntry(node, 9, Entry::eLine);
  DCArray<int32_t> ids;
  // The value already in the array shows that ids are appended: the call returns 2, the number
  // added, while the size becomes 3.
  ids.Add(-1);
  EXPECT_EQ(node.GetEntryIDsOfType(Entry::eLine, &ids), 2);
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids[1], 5);
  EXPECT_EQ(ids[2], 9);
  DCArray<int32_t> none;
  EXPECT_EQ(DlgNodeExchange().GetEntryIDsOfType(Entry::eLine, &none), 0);

  AddEntry(node, 11, 3);
  node.PurgeEntries();
  EXPECT_EQ(EntryIDs(node), (std::vector<int32_t>{11})) << "without collections only the other type stays";

  DlgNodeExchange mixed;
  AddLine(mixed, 2, 20);
  AddEntry(mixed, 6, Entry::eLine);  // no such line
  AddNote(mixed, "kept");            // note 1
  AddEntry(mixed, 2, Entry::eNote);  // no such note
  AddLine(mixed, 3, 30);
  mixed.PurgeEntries();
  EXPECT_EQ(EntryIDs(mixed), (std::vector<int32_t>{2, 1, 3})) << "the rest keep their order";
}

TEST_F(DlgNodeExchangeTest, LanguageProxiesAreTheLinesInIdOrder) {
  DlgNodeExchange node;
  DlgLangResProxySet proxies;
  EXPECT_EQ(node.CollectLangResProxies(&proxies), 0);
  EXPECT_TRUE(proxies.empty());
  EXPECT_EQ(node.mpLines, nullptr) << "asking makes no collection";

  AddLine(node, 8, 80);
  AddLine(node, 3, 30);
  EXPECT_EQ(node.CollectLangResProxies(&proxies), 2);
  ASSERT_EQ(proxies.size(), 2u);
  // The set holds the addresses of the proxies inside the lines, not copies, so they are good only
  // while those lines live.
  EXPECT_TRUE(proxies.count(&node.FindLine(3)->mLangResProxy));
  EXPECT_TRUE(proxies.count(&node.FindLine(8)->mLangResProxy));
}

// A copy owns copies of the collections: destroying or changing either node
// leaves the other's intact.
TEST_F(DlgNodeExchangeTest, CopiesOwnTheirCollections) {
  auto* source = new DlgNodeExchange;
  Fill(*source, true, true);
  MetaClassDescription* d = GetTypeDescription<DlgNodeExchange>();
  void* block = d->New();
  ASSERT_NE(block, nullptr);
  // New returns a constructed node, so it is destroyed first and the copy is built in the same
  // memory. Copying over the live object would skip its destructor.
  d->Destroy(block);
  d->CopyConstruct(block, source);
  auto* copy = static_cast<DlgNodeExchange*>(block);

  ASSERT_NE(copy->mpLines, nullptr);
  ASSERT_NE(copy->mpNotes, nullptr);
  EXPECT_NE(copy->mpLines, source->mpLines);
  EXPECT_NE(copy->mpNotes, source->mpNotes);
  EXPECT_NE(copy->FindNote(1), source->FindNote(1)) << "the notes are not shared";
  EXPECT_EQ(copy->mFlags.mFlags, source->mFlags.mFlags);
  EXPECT_EQ(EntryIDs(*copy), EntryIDs(*source));
  EXPECT_EQ(copy->mhChore.GetHandleObjectInfo(), source->mhChore.GetHandleObjectInfo());
  EXPECT_EQ(copy->mPriority, 12.5f);
  const typetest::Bytes sourceBytes = NodeBytes(*source);
  EXPECT_EQ(NodeBytes(*copy), sourceBytes);

  // The source is changed after its bytes were taken, then deleted. A copy sharing a line would
  // show text id 1 instead of 300, and one sharing a collection would be left with a freed
  // pointer.
  source->mpLines->mLines[3].mLangResProxy.mID = 1;
  EXPECT_EQ(copy->FindLine(3)->mLangResProxy.mID, 300u);
  delete source;
  EXPECT_EQ(copy->FindNote(1)->mName, String("staging"));
  EXPECT_EQ(NodeBytes(*copy), sourceBytes);
  d->Delete(block);
}

// The collection look-up walks the members, then each collection that exists.
TEST_F(DlgNodeExchangeTest, ObjectsOfATypeIncludeTheCollections) {
  DlgNodeExchange node;
  Fill(node, true, false);
  GetObjectsOfTypeInfo lines(GetTypeDescription<DlgLineCollection>());
  EXPECT_EQ(typetest::RunOp(node, eMetaOp_GetObjectsOfType, &lines), 1);
  ASSERT_EQ(lines.mCount, 1);
  // The result points at the node's own collection, not at a copy.
  EXPECT_EQ(lines.mpObjects[0], node.mpLines);
  GetObjectsOfTypeInfo notes(GetTypeDescription<NoteCollection>());
  EXPECT_EQ(typetest::RunOp(node, eMetaOp_GetObjectsOfType, &notes), 1);
  // Finding nothing is not a failure: the operation still returns 1 and the count stays 0.
  EXPECT_EQ(notes.mCount, 0);

  float priority = 1.0f;
  DlgNodeExchange bare;
  EXPECT_EQ(typetest::RunOp(bare, eMetaOp_TouchHandles, &priority), 1) << "no chore: nothing to touch";
  EXPECT_EQ(typetest::RunOp(node, eMetaOp_TouchHandles, &priority), 1);
}

TEST_F(DlgNodeExchangeTest, AgentRemapIsReplacedByACopyAndCleared) {
  Map<String, String>* remap = DlgNodeExchange::GetChoreAgentRemap();
  ASSERT_NE(remap, nullptr);
  // The map outlives a single test, so it is emptied first; otherwise the size check of 1 below
  // could depend on what ran before.
  DlgNodeExchange::ClearChoreAgentRemap();
  (*remap)[String("Ada")] = String("Bob");
  // Passing the map to itself is the edge case here: clearing the target before copying would lose
  // the entry.
  DlgNodeExchange::SetChoreAgentRemap(remap);
  ASSERT_EQ(remap->size(), 1u) << "given the remap itself nothing changes";
  EXPECT_EQ((*remap)[String("Ada")], String("Bob"));

  Map<String, String> other;
  other[String("Cy")] = String("Di");
  other[String("Ed")] = String("Flo");
  DlgNodeExchange::SetChoreAgentRemap(&other);
  // Equality also shows that the old "Ada" entry is gone, so setting replaces the map and does not
  // merge into it.
  EXPECT_EQ(*remap, other);
  other[String("Gus")] = String("Hal");
  EXPECT_EQ(remap->size(), 2u) << "a copy, not the given map";

  DlgNodeExchange::ClearChoreAgentRemap();
  EXPECT_TRUE(remap->empty());
}

}  // namespace
