// The dialog resource: construction and the global list, building by hand,
// look-ups, bounded chain walks, reading and writing, and the per-language
// databases.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "DlgResTestSupport.h"
#include "handles/HandleObjectInfo.h"
#include "handles/Callbacks.h"
#include "online/JiraRecordManager.h"
#include "script/LuaEngineFunctions.h"
#include "text/language/LanguageDB.h"

namespace dlgrestest {
namespace {

using dlgtest::TestNode;

// Checks a dialog from construction to destruction: its place in the global list, its look-ups and
// chain walks, its stream form and its choice of language database. Most walks use the dialog of
// BuildSmallDialog, where folder child 100 heads 1 -> 2 -> 3 and case 200 of node 2 heads 4 -> 5.
// Reading tests write a source dialog to a stream and read it into another, since reading also
// rebuilds the indexes. The dialog list is shared by the whole process, so counts are compared
// with mDialogsBefore, and the fixture's tear-down expects that count again.
class DlgResourceTest : public DlgResFixture {};

// A callback list that records the ids it is called with.
struct IdRecorder {
  void Note(const DlgObjID& id) { mIDs.push_back(id); }
  std::vector<DlgObjID> mIDs;
};

// Returns the ids in the order the walk reports them. The callback holds a pointer to the local
// recorder, which is declared first and so outlives the callback list.
std::vector<DlgObjID> Visit(Dlg& dlg, uint64_t start) {
  IdRecorder recorder;
  Callbacks callbacks;
  callbacks.AddCallback(new MethodOptimizedImpl<IdRecorder, void (*)(const DlgObjID&)>(&recorder, &IdRecorder::Note));
  dlg.VisitChain(Id(start), callbacks);
  return recorder.mIDs;
}

TEST_F(DlgResourceTest, ANewDialogHasItsDefaultsAndIsTheTailOfTheList) {
  LuaEngine::SetProjectID(7);
  Dlg dlg;
  // Set back to 0 at once; the dialog must still hold 7 below, which shows the id is taken at
  // construction and not looked up later.
  LuaEngine::SetProjectID(0);
  EXPECT_EQ(dlg.mVersion, 1);
  EXPECT_EQ(dlg.mChronology, 0);
  EXPECT_TRUE(dlg.mDefFolderID.IsNull());
  EXPECT_EQ(dlg.mProjectID, 7u);
  EXPECT_EQ(dlg.GetNumNodes(), 0);
  EXPECT_EQ(dlg.GetNumFolders(), 0);
  EXPECT_EQ(Dlg::GetDialogListTail(), &dlg);
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore + 1);
  EXPECT_EQ(dlg.GetLangDB(), &dlg.mLangDB);
  // Not copyable through its description.
  EXPECT_EQ(GetTypeDescription<Dlg>()->mpObjectOperations->mpCopyConstruct, nullptr);
}

TEST_F(DlgResourceTest, UnlinkingRemovesOnlyListedDialogs) {
  auto* first = new Dlg;
  auto* second = new Dlg;
  EXPECT_TRUE(Dlg::UnlinkFromDialogList(first));
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore + 1);
  // With its links cleared and second now the tail, first can no longer be found in the list, so
  // the call answers false and the count stays put.
  EXPECT_FALSE(Dlg::UnlinkFromDialogList(first));  // links empty, neither head nor tail
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore + 1);
  EXPECT_TRUE(Dlg::UnlinkFromDialogList(second));
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore);
  // The list is empty here just when no dialog existed before the test; otherwise head and tail
  // belong to those others.
  if (mDialogsBefore == 0) {
    EXPECT_EQ(Dlg::GetDialogListHead(), nullptr);
    EXPECT_EQ(Dlg::GetDialogListTail(), nullptr);
  }
  delete first;  // destruction of an unlisted dialog leaves the list alone
  delete second;
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore);
}

TEST_F(DlgResourceTest, AddFolderTakesTheGivenIdOrANewOneAndANonZeroName) {
  struct Case {
    DlgObjID mID;
    bool mbNewID;
    Symbol mName;
    DlgObjID mExpectedID;
  };
  // A null id with the flag set gets a generated id, a null id without it stays null, and a given
  // id wins even when the flag asks for a new one.
  const Case kCases[] = {
      {DlgObjID::Null, true, Symbol(), DlgObjID(Symbol(static_cast<uint64_t>(0)))},  // new ids are 0
      {DlgObjID::Null, false, Symbol("named"), DlgObjID::Null},
      {Id(42), true, Symbol(), Id(42)},
  };
  Dlg dlg;
  for (const Case& c : kCases) {
    DlgFolder* folder = dlg.AddFolder(c.mName, c.mID, c.mbNewID);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetID(), c.mExpectedID);
    EXPECT_EQ(folder->mName, c.mName);
  }
  EXPECT_EQ(dlg.GetNumFolders(), 3);
  EXPECT_EQ(dlg.GetFolder(2)->GetID(), Id(42));
  // Three folders take the indexes 0 to 2; one past the end and a negative index both answer null.
  EXPECT_EQ(dlg.GetFolder(3), nullptr);
  EXPECT_EQ(dlg.GetFolder(-1), nullptr);
  int32_t index = -1;
  EXPECT_EQ(dlg.FindFolder(Id(42), &index), dlg.GetFolder(2));
  EXPECT_EQ(index, 2);
  // The owner index lists children, and these folders have none.
  EXPECT_TRUE(dlg.mOwnerByChildID.empty());
}

TEST_F(DlgResourceTest, LookUpsResolveIdsNamesAndOwners) {
  Dlg dlg;
  BuildSmallDialog(dlg);
  // GetNode counts in the order of adding, so node 3 sits at index 2.
  EXPECT_EQ(dlg.FindNode(Id(3)), dlg.GetNode(2));
  EXPECT_EQ(dlg.FindNode(Id(77)), nullptr);
  EXPECT_EQ(dlg.GetPrevNodeID(Id(3)), Id(2));
  EXPECT_TRUE(dlg.GetPrevNodeID(Id(77)).IsNull());

  DlgNode* node = nullptr;
  DlgFolder* folder = nullptr;
  // Exactly one of the two outputs is set on success: the folder for child 100, the node for child
  // 200.
  EXPECT_TRUE(dlg.FindChildOwner(Id(100), &node, &folder));
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(folder, dlg.GetFolder(0));
  EXPECT_TRUE(dlg.FindChildOwner(Id(200), &node, &folder));
  EXPECT_EQ(node, dlg.FindNode(Id(2)));
  // Id 3 is in the dialog, but as a node, and nodes have no entry among the children.
  EXPECT_FALSE(dlg.FindChildOwner(Id(3), &node, &folder));

  EXPECT_TRUE(dlg.GetOwnerNodeID(Id(100)).IsNull());  // a folder holds it
  EXPECT_EQ(dlg.GetOwnerNodeID(Id(200)), Id(2));
  ASSERT_NE(dlg.FindChild(Id(200)), nullptr);
  EXPECT_EQ(dlg.FindChild(Id(200))->mName, Symbol("case"));
  ASSERT_NE(dlg.FindChild(Id(100)), nullptr);
  EXPECT_EQ(dlg.FindChild(Id(100))->GetID(), Id(100));
  EXPECT_EQ(dlg.FindChild(Id(5)), nullptr);
  EXPECT_EQ(dlg.FindChildByName(Symbol("case")), dlg.FindChild(Id(200)));
  EXPECT_EQ(dlg.FindChildByName(Symbol("chain")), nullptr);  // folders are not searched
}

TEST_F(DlgResourceTest, FindChainFirstNodeClimbsToTheFolderChain) {
  Dlg dlg;
  BuildSmallDialog(dlg);
  struct Case {
    uint64_t mFrom;
    uint64_t mFirst;  // 0: none
  };
  // From 5 the walk goes back to 4, whose previous id is case 200; that case belongs to node 2,
  // and from there it goes back to 1. Node 1's previous id is folder child 100, which ends the
  // climb.
  const Case kCases[] = {
      {1, 1}, {3, 1}, {5, 1},  // along the folder chain and up from the case's chain
      {200, 1},                // a node's child: from its holder
      {100, 0},                // a folder child
      {77, 0},                 // neither node nor child
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mFrom);
    DlgNode* first = dlg.FindChainFirstNode(Id(c.mFrom));
    EXPECT_EQ(first, c.mFirst ? dlg.FindNode(Id(c.mFirst)) : nullptr);
  }
  // A chain whose walk back reaches a missing node has no first node.
  dlg.FindNode(Id(4))->mPrev.mDlgObjID = Id(201);
  // 201 is neither a node nor a child, so the climb from 5 breaks off at 4 and answers null
  // instead of the last node reached.
  EXPECT_EQ(dlg.FindChainFirstNode(Id(5)), nullptr);
}

TEST_F(DlgResourceTest, ChainWalksEndOnLoopingLinks) {
  Dlg dlg;
  // Each walk needs its own bound here, since no link in this dialog is ever null.
  dlg.AddNode(MakeNode(1, 0x1, 1, 1));  // linked to itself both ways
  dlg.AddNode(MakeNode(2, 0x1, 3, 3));  // 2 and 3 loop
  dlg.AddNode(MakeNode(3, 0x4, 2, 2));
  // In a loop no node is the first, so the walk back gives up with null.
  EXPECT_EQ(dlg.FindChainFirstNode(Id(1)), nullptr);
  EXPECT_EQ(dlg.FindChainFirstNode(Id(3)), nullptr);
  EXPECT_EQ(Visit(dlg, 1), std::vector<DlgObjID>({Id(1)}));
  // The forward walk reports each node of the loop once and stops when it would come round to 2
  // again.
  EXPECT_EQ(Visit(dlg, 2), std::vector<DlgObjID>({Id(2), Id(3)}));
  // Node 2 has flag 0x1 and node 3 has 0x4; 3 is the last one visited, so its type decides.
  EXPECT_EQ(dlg.GetChainContextType(Id(2)), 3);
}

TEST_F(DlgResourceTest, VisitChainWalksChildChainsBeforeTheNextNode) {
  Dlg dlg;
  BuildSmallDialog(dlg);
  // After node 2 the walk enters the chain of its case 200, giving 4 and 5, and then returns to
  // 2's own next node, 3.
  EXPECT_EQ(Visit(dlg, 1), std::vector<DlgObjID>({Id(1), Id(2), Id(4), Id(5), Id(3)}));
  EXPECT_TRUE(Visit(dlg, 77).empty());
}

TEST_F(DlgResourceTest, TheLastTypedNodeInWalkOrderDecidesTheChainContextType) {
  struct Case {
    std::vector<uint32_t> mClassFlags;  // a chain 1 -> 2 -> ...
    int32_t mExpected;
  };
  // Flag 0x1 gives type 2, flag 0x4 gives type 3, and a chain with neither gives 1. In the second
  // row 0x2 carries no type, so the earlier 0x1 stands; in the third 0x54 contains 0x4 and
  // replaces the earlier 0x1; in the fourth 0x61 contains 0x1 and replaces the earlier 0x4.
  const Case kCases[] = {
      {{0x2, 0x8}, 1},
      {{0x1, 0x2}, 2},
      {{0x1, 0x54}, 3},
      {{0x4, 0x61}, 2},
      {{0x5}, 2},  // both: the action flag wins
  };
  for (const Case& c : kCases) {
    Dlg dlg;
    const uint64_t n = c.mClassFlags.size();
    // MakeNode turns 0 into the null id, so the first node has no previous one and the last has no
    // next.
    for (uint64_t i = 1; i <= n; ++i) dlg.AddNode(MakeNode(i, c.mClassFlags[i - 1], i - 1, i < n ? i + 1 : 0));
    EXPECT_EQ(dlg.GetChainContextType(Id(1)), c.mExpected);
  }
}

TEST_F(DlgResourceTest, DuplicateNamesKeepTheFirstAndDuplicateIdsTheLast) {
  Dlg source;
  TestNode* a = MakeNode(1, 0x1, 0, 0);
  a->mName = Symbol("twin");
  // The twins share id and name, so the duration is what tells which of them a look-up returned.
  a->mDuration = 1;
  TestNode* b = MakeNode(1, 0x1, 0, 0);
  b->mName = Symbol("twin");
  b->mDuration = 2;
  source.AddNode(a);
  source.AddNode(b);
  Dlg dlg;
  ASSERT_EQ(ReadDialog(WriteDialog(source), dlg), eMetaOpResult_Succeeded);
  // Both nodes stay in the list; the duplicates affect just which one the name and id look-ups
  // find.
  ASSERT_EQ(dlg.GetNumNodes(), 2);
  EXPECT_EQ(static_cast<TestNode*>(dlg.FirstNodeNamed(Symbol("twin")))->mDuration, 1);
  EXPECT_EQ(static_cast<TestNode*>(dlg.FindNode(Id(1)))->mDuration, 2);
  EXPECT_EQ(dlg.FirstNodeNamed(Symbol("other")), nullptr);
}

TEST_F(DlgResourceTest, ADialogRoundTripsByteForByte) {
  Dlg source;
  BuildSmallDialog(source);
  source.mName = "Intro.dlog";
  source.mChronology = 5;
  source.mDefFolderID = Id(900);
  const Ptr<DataStream> first = WriteDialog(source);
  Dlg dlg;
  BuildSmallDialog(dlg);  // reading clears what was there
  ASSERT_EQ(ReadDialog(first, dlg), eMetaOpResult_Succeeded);
  // The target held the same folder and nodes beforehand, so counts of 1 and 5, not 2 and 10, show
  // that the old content was dropped.
  EXPECT_EQ(dlg.GetNumFolders(), 1);
  EXPECT_EQ(dlg.GetNumNodes(), 5);
  EXPECT_EQ(dlg.mChronology, 5);
  EXPECT_EQ(dlg.mDefFolderID, Id(900));
  // The indexes are rebuilt.
  EXPECT_EQ(dlg.GetOwnerNodeID(Id(200)), Id(2));
  // This climb passes through case 200 and so works only if the child index was rebuilt along with
  // the nodes.
  EXPECT_EQ(dlg.FindChainFirstNode(Id(5)), dlg.FindNode(Id(1)));
  // The preload name is the dialog's full name, extension included, with a suffix added.
  EXPECT_EQ(dlg.mhPreloadData.GetObjectName(), Symbol("Intro.dlog.preloadpackagertd"));
  // Comparing the bytes of a second write also covers members that have no check of their own
  // here.
  EXPECT_EQ(typetest::StreamBytes(WriteDialog(dlg)), typetest::StreamBytes(first));
}

TEST_F(DlgResourceTest, AnEmptyFileReadsToAnEmptyDialogNamedForItsPreloadData) {
  Dlg source;
  Dlg dlg;
  ASSERT_EQ(ReadDialog(WriteDialog(source), dlg), eMetaOpResult_Succeeded);
  EXPECT_EQ(dlg.GetNumFolders(), 0);
  EXPECT_EQ(dlg.GetNumNodes(), 0);
  // The name comes from the object cache (operation 22) after reading;
  // named first, the data follows the full name.
  String name("intro.dlog");
  EXPECT_EQ(Meta::PerformOperation(&dlg, GetTypeDescription<Dlg>(), nullptr, eMetaOp_SetObjectName, &name),
            eMetaOpResult_Succeeded);
  EXPECT_EQ(dlg.mName, name);
  source.mName = name;
  // The name now travels in the stream, so this second read can form the preload name from it.
  ASSERT_EQ(ReadDialog(WriteDialog(source), dlg), eMetaOpResult_Succeeded);
  EXPECT_EQ(dlg.mhPreloadData.GetObjectName(), Symbol("intro.dlog.preloadpackagertd"));
  EXPECT_EQ(dlg.mhPreloadData.GetTypeDescription(), GetTypeDescription<PreloadPackage::RuntimeDataDialog>());
}

// Node list entries that cannot become nodes end reading with 0 and leave
// the nodes read before them; nothing empty is appended.
TEST_F(DlgResourceTest, AnEntryThatIsNoNodeEndsReadingAndKeepsTheNodesBefore) {
  struct Case {
    const char* mWhat;
    Symbol mTypeName;
  };
  // The first type cannot be found at all; the second is a known description, but its objects are
  // not nodes.
  const Case kCases[] = {
      {"unregistered type", Symbol("NoSuchNodeKind")},
      {"registered type that is no node", GetTypeDescription<DlgFolder>()->mHash},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mWhat);
    Dlg source;
    source.AddNode(MakeNode(1, 0x1, 0, 2));
    source.AddNode(MakeNode(2, 0x1, 1, 0));
    auto* odd = new FailingNode;  // its type name is replaced while writing
    odd->mDlgObjID = Id(3);
    source.AddNode(odd);
    const Ptr<DataStream> data = dlgtest::WriteWith([&](MetaStream& s) {
      // The stream is put together by hand in the layout the reader expects: the members, the
      // folder count, the node count, then for each node its type name followed by its body. A
      // change to the dialog's format has to be repeated here.
      Meta::SerializeMembers(&source, GetTypeDescription<Dlg>(), nullptr, &s);
      uint32_t count = 0;
      s.SerializeUInt32(&count);
      count = 3;
      s.SerializeUInt32(&count);
      for (int32_t i = 0; i < 3; ++i) {
        DlgNode* node = source.GetNode(i);
        // Only the third entry's type name is swapped; its body is still written, so the stream
        // does not simply run out at that point.
        Symbol type = i == 2 ? c.mTypeName : node->GetTypeDescription()->mHash;
        Meta::PerformSerialize(&type, GetTypeDescription<Symbol>(), nullptr, &s);
        Meta::PerformSerialize(node->GetMetaObject(), node->GetTypeDescription(), nullptr, &s);
      }
    });
    Dlg dlg;
    EXPECT_EQ(ReadDialog(data, dlg), eMetaOpResult_Failed);
    // Reading stopped at the third entry, and the two good nodes before it remain and can be found
    // by id.
    ASSERT_EQ(dlg.GetNumNodes(), 2);
    EXPECT_NE(dlg.FindNode(Id(2)), nullptr);
    EXPECT_EQ(dlg.FindNode(Id(3)), nullptr);
  }
}

TEST_F(DlgResourceTest, FailuresOfFoldersAndNodesAreTheDialogsAnswer) {
  Dlg source;
  source.AddNode(MakeNode(1, 0x1, 0, 0));
  auto* failing = new FailingNode;
  failing->mDlgObjID = Id(2);
  failing->mbFail = true;
  source.AddNode(failing);
  source.AddNode(MakeNode(3, 0x1, 0, 0));
  int32_t written = -1;
  const Ptr<DataStream> data = WriteDialog(source, &written);
  // The failure of node 2 is reported as the answer of the whole write, yet the stream still holds
  // all three nodes for the read below.
  EXPECT_EQ(written, eMetaOpResult_Failed);  // the writer still wrote every node
  Dlg dlg;
  EXPECT_EQ(ReadDialog(data, dlg), eMetaOpResult_Failed);
  // Node 1 was read before the failure. Node 3 is in the stream too, but reading never gets that
  // far.
  EXPECT_EQ(dlg.GetNumNodes(), 1);  // the failed node is destroyed and reading stops
}

TEST_F(DlgResourceTest, CountsBeyondTheBytesLeftAreRefused) {
  // One count is made huge while the other stays 0, so each of the two checks is met on its own.
  for (const bool folders : {true, false}) {
    SCOPED_TRACE(folders ? "folder count" : "node count");
    Dlg source;
    const Ptr<DataStream> data = dlgtest::WriteWith([&](MetaStream& s) {
      Meta::SerializeMembers(&source, GetTypeDescription<Dlg>(), nullptr, &s);
      uint32_t count = folders ? 0x7FFFFFF0u : 0u;
      s.SerializeUInt32(&count);
      count = folders ? 0u : 0x7FFFFFF0u;
      s.SerializeUInt32(&count);
    });
    Dlg dlg;
    EXPECT_EQ(ReadDialog(data, dlg), eMetaOpResult_Failed);
    EXPECT_EQ(dlg.GetNumFolders(), 0);
    EXPECT_EQ(dlg.GetNumNodes(), 0);
    // A small capacity shows the count was refused before storage was reserved for it, not after a
    // failed attempt to fill it.
    EXPECT_LT(dlg.mFolders.mCapacity, 100);
    EXPECT_LT(dlg.mNodes.mCapacity, 100);
  }
}

// The issue keys are written to the debug section, which readers of whole
// streams drop: reading keeps the keys already held.
TEST_F(DlgResourceTest, IssueKeysAreNotReadFromAStreamWithoutDebugSection) {
  JiraRecordManager written;
  written.mRecords[String("WRITTEN-1")] = Ptr<JiraRecord>(new JiraRecord);
  const Ptr<DataStream> data = dlgtest::WriteWith([&](MetaStream& s) {
    EXPECT_EQ(Meta::PerformSerialize(&written, GetTypeDescription<JiraRecordManager>(), nullptr, &s),
              eMetaOpResult_Succeeded);
  });
  JiraRecordManager read;
  // A different key from the written one, so the check can tell keeping the held records from
  // replacing or merging them.
  read.mRecords[String("HELD-1")] = Ptr<JiraRecord>(new JiraRecord);
  dlgtest::ReadWith(data, [&](MetaStream& s) {
    EXPECT_FALSE(s.HasDebugSection());
    // Dropping the keys is not an error: the read succeeds without touching the records.
    EXPECT_EQ(Meta::PerformSerialize(&read, GetTypeDescription<JiraRecordManager>(), nullptr, &s),
              eMetaOpResult_Succeeded);
  });
  ASSERT_EQ(read.mRecords.size(), 1u);
  EXPECT_EQ(read.mRecords.begin()->first, String("HELD-1"));
}

TEST_F(DlgResourceTest, TheLanguageDatabaseKeepsItsStoredOrderAndItsList) {
  typetest::ExpectDescriptionRow(
      {GetTypeDescription<LanguageDB>(), "LanguageDB", "landb", 0,
       {{"Baseclass_UID::Owner", eMetaMemberFlag_BaseClass, "UID::Owner"},
        {"Baseclass_UID::Generator", eMetaMemberFlag_BaseClass, "UID::Generator"},
        {"mLanguageResources", 0, nullptr},
        {"mRegistry", 0, "LocalizationRegistry"},
        {"mFlags", 0, "Flags"},
        {"mProjectID", 0, "uint32"},
        {"mExpandedIDRanges", 0, "DCArray<ProjectDatabaseIDPair>"}},
       {eMetaOp_PostSerialize}});
  // Databases linked elsewhere may exist, so the counts below are relative to this one.
  const int32_t before = LanguageDB::GetLinkedCount();
  {
    LanguageDB db;
    EXPECT_FALSE(db.IsLinked()) << "reading links, making does not";
    db.Link();
    EXPECT_TRUE(db.IsLinked());
    // These values differ from what Clear leaves behind, so each check after it shows either a
    // reset or a value that was kept.
    db.miNextUniqueID = 9;
    db.mLanguageResources[0x201001u] = LanguageRes();
    db.mRegistry.AddFlag(Symbol("english"));
    db.mProjectID = 3;
    // Copying carries the contents over but not the membership of the list, hence a linked count
    // of one more and not two.
    const LanguageDB copy(db);
    EXPECT_FALSE(copy.IsLinked());
    EXPECT_EQ(copy.mLanguageResources.size(), 1u);
    EXPECT_EQ(LanguageDB::GetLinkedCount(), before + 1);
    // Clear empties the resources and the registry and puts the id counter back to 1. The project
    // id survives, and so does the link, since the first Unlink below still answers true.
    db.Clear();
    EXPECT_TRUE(db.mLanguageResources.empty());
    EXPECT_EQ(db.mRegistry.FindFlagIndex(Symbol("english")), -1);
    EXPECT_EQ(db.miNextUniqueID, 1);
    EXPECT_EQ(db.mProjectID, 3u);
    EXPECT_TRUE(db.Unlink());
    EXPECT_FALSE(db.Unlink());
  }
  EXPECT_EQ(LanguageDB::GetLinkedCount(), before);
}

TEST_F(DlgResourceTest, LanguageDatabaseNamesDropTheExtensionAndAreLowerCase) {
  struct Case {
    const char* mDialog;
    const char* mLanguage;
    const char* mExpected;
  };
  // Just the last extension is cut, so "a.b.dlog" keeps "a.b". The underscore is added even when
  // the language is empty, which is the form a flagged dialog gets when no language is set.
  const Case kCases[] = {
      {"Intro.dlog", "English", "intro_english.landb"},
      {"a.b.dlog", "French", "a.b_french.landb"},
      {"NoExtension", "German", "noextension_german.landb"},
      {"Intro.dlog", "", "intro_.landb"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Dlg::MakeLanguageDatabaseName(String(c.mDialog), String(c.mLanguage)), String(c.mExpected));
  }
}

TEST_F(DlgResourceTest, TheLanguageSwitchRepointsFlaggedDialogsWithOneLock) {
  Dlg flagged;
  flagged.mName = "Intro.dlog";
  flagged.mFlags.mFlags = Dlg::eFlag_SeparateLanguageDB;
  Dlg plain;
  plain.mName = "Other.dlog";
  flagged.UpdateLanguageDatabase(String("English"));
  // Without the flag the update does nothing, and the handle stays null through the language
  // switch as well.
  plain.UpdateLanguageDatabase(String("English"));
  EXPECT_EQ(flagged.mhLangDB.GetObjectName(), Symbol("intro_english.landb"));
  EXPECT_TRUE(plain.mhLangDB.IsNull());
  HandleObjectInfo* english = flagged.mhLangDB.GetHandleObjectInfo();
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->GetLockCount(), 1);
  // Keeps the English object info referenced after the dialog's own handle moves on, because the
  // raw pointer is read again below. This handle adds no lock: the count still falls to 0 while it
  // exists.
  const Handle<LanguageDB> keepEnglish = flagged.mhLangDB;

  // A static call with no dialog named: flagged is reached through the global list.
  Dlg::OnGameLanguageChanged(String("French"));
  EXPECT_EQ(flagged.mhLangDB.GetObjectName(), Symbol("intro_french.landb"));
  EXPECT_EQ(flagged.mhLangDB.GetTypeDescription(), GetTypeDescription<LanguageDB>());
  // The lock moves with the handle, one taken on the French database and one released on the
  // English; a missed release would leave the English count at 1.
  EXPECT_EQ(flagged.mhLangDB.GetHandleObjectInfo()->GetLockCount(), 1);
  EXPECT_EQ(english->GetLockCount(), 0);
  EXPECT_TRUE(plain.mhLangDB.IsNull());
  // The separate database is missing: the embedded one answers.
  EXPECT_EQ(flagged.GetLangDB(), &flagged.mLangDB);
}

TEST_F(DlgResourceTest, ReadingAFlaggedDialogTakesItsEmbeddedDatabaseOffTheList) {
  Dlg source;
  source.mName = "Intro.dlog";
  // Read whole: serialise, then post-serialise (which links the embedded
  // database).
  auto readWhole = [](const Ptr<DataStream>& data, Dlg& dlg) {
    int32_t result = -1;
    dlgtest::ReadWith(data, [&](MetaStream& s) {
      // SerializeObject also runs the post-serialise step, whereas ReadDialog performs the
      // serialise operation alone. The two readers let the test look at the database after each
      // stage.
      result = Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &s);
    });
    return result;
  };
  Dlg plain;
  EXPECT_FALSE(plain.mLangDB.IsLinked()) << "made unlinked";
  ASSERT_EQ(readWhole(WriteDialog(source), plain), eMetaOpResult_Succeeded);
  EXPECT_TRUE(plain.mLangDB.IsLinked()) << "reading links the embedded database";

  source.mFlags.mFlags = Dlg::eFlag_SeparateLanguageDB;
  Dlg dlg;
  // Serialising by itself already points the handle at the separate database and takes the lock.
  ASSERT_EQ(ReadDialog(WriteDialog(source), dlg), eMetaOpResult_Succeeded);
  EXPECT_FALSE(dlg.mLangDB.IsLinked());
  EXPECT_EQ(dlg.mhLangDB.GetObjectName(), Symbol("intro_.landb"));  // no "Game Language" set
  EXPECT_EQ(dlg.mhLangDB.GetHandleObjectInfo()->GetLockCount(), 1);
  Dlg whole;
  ASSERT_EQ(readWhole(WriteDialog(source), whole), eMetaOpResult_Succeeded);
  EXPECT_FALSE(whole.mLangDB.IsLinked()) << "post-serialise leaves a flagged dialog's database out";
}

// Loading threads make and read dialogs while the main thread walks the
// list for a language switch; the list stays whole.
// A folder chain 1 -> 2 -> 3 of plain nodes (no counted test children, so
// that loading threads can make it).
void BuildPlainDialog(Dlg& dlg) {
  // The same shape as the folder chain of BuildSmallDialog, but without the composite node and its
  // case.
  AddFolderChild(*dlg.AddFolder(Symbol("main"), Id(900), false), 100, 1);
  dlg.AddNode(MakeNode(1, 0x1, 100, 2, 4));
  dlg.AddNode(MakeNode(2, 0x4, 1, 3));
  dlg.AddNode(MakeNode(3, 0x1, 2, 0));
  dlg.BuildChildIndex();
}

TEST_F(DlgResourceTest, LoadingThreadsAndTheLanguageSwitchShareTheListSafely) {
  Dlg flagged;
  flagged.mName = "Intro.dlog";
  flagged.mFlags.mFlags = Dlg::eFlag_SeparateLanguageDB;
  {
    // Once on this thread first: the types and pools are set up.
    Dlg source;
    BuildPlainDialog(source);
    Dlg warm;
    ASSERT_EQ(ReadDialog(WriteDialog(source), warm), eMetaOpResult_Succeeded);
  }

  constexpr int kThreads = 3;
  constexpr int kDialogsPerThread = 10;
  // Each thread lowers this once its dialogs are finished; the main thread uses it to keep
  // switching for as long as any is still loading.
  std::atomic<int> running{kThreads};
  // One vector per thread, so the threads share no container and need no lock of their own around
  // it.
  std::vector<std::unique_ptr<Dlg>> made[kThreads];
  // Each thread writes its own source; dialogs are destroyed only here.
  Dlg sources[kThreads];
  for (Dlg& source : sources) BuildPlainDialog(source);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kDialogsPerThread; ++i) {
        made[t].push_back(std::make_unique<Dlg>());
        // The answer is not checked inside the thread; a failed read would show up as a wrong node
        // count after the join.
        ReadDialog(WriteDialog(sources[t]), *made[t].back());
      }
      --running;
    });
  }
  int switches = 0;
  // Goes on for at least four switches even if the threads finish early, so both languages get
  // their turn.
  while (running > 0 || switches < 4) {
    Dlg::OnGameLanguageChanged(String(switches % 2 ? "French" : "English"));
    ++switches;
  }
  for (std::thread& thread : threads) thread.join();
  // The counter was raised after the last switch. At 4 the last one used index 3, which is odd and
  // means French; an odd total means the last was English.
  EXPECT_EQ(flagged.mhLangDB.GetObjectName(), Symbol(switches % 2 ? "intro_english.landb" : "intro_french.landb"));
  // One flagged dialog, three sources and 3 * 10 loaded ones make 34 above the starting count. The
  // two dialogs of the warm-up block are already gone.
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore + 1 + kThreads + kThreads * kDialogsPerThread);
  for (auto& list : made) {
    for (auto& dlg : list) {
      EXPECT_EQ(dlg->GetNumNodes(), 3);
      EXPECT_EQ(dlg->FindChainFirstNode(Id(3)), dlg->FindNode(Id(1)));
    }
    // Runs after the join, so the loaded dialogs leave the list from this thread alone.
    list.clear();
  }
  // What remains is the flagged dialog and the three sources, which go when the test body ends and
  // before the fixture's own count.
  EXPECT_EQ(Dlg::GetDialogCount(), mDialogsBefore + 1 + kThreads);
}

}  // namespace
}  // namespace dlgrestest
