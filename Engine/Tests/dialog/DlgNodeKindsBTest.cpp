// The Script, Text, Notes, Start, Wait, Marker and StoryBoard node kinds:
// what each kind answers about itself and registers, their stored forms
// (every member read back to the same bytes through the dialog's node
// reader), deep copies, the script node's blocking default, the start node's
// output index, the text node's proxy and the wait node's condition-set part.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

#include "DlgChildTestKinds.h"
#include "DlgResTestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgConditionInput.h"
#include "dialog/dlg/DlgConditionTime.h"
#include "dialog/dlg/DlgNodeInstanceMarker.h"
#include "dialog/dlg/DlgNodeInstanceNotes.h"
#include "dialog/dlg/DlgNodeInstanceScript.h"
#include "dialog/dlg/DlgNodeInstanceStart.h"
#include "dialog/dlg/DlgNodeInstanceStoryBoard.h"
#include "dialog/dlg/DlgNodeInstanceText.h"
#include "dialog/dlg/DlgNodeInstanceWait.h"
#include "dialog/dlg/DlgNodeMarker.h"
#include "dialog/dlg/DlgNodeNotes.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgNodeStart.h"
#include "dialog/dlg/DlgNodeStoryBoard.h"
#include "dialog/dlg/DlgNodeText.h"
#include "dialog/dlg/DlgNodeWait.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "handles/PropertySetTestSupport.h"
#include "support/RecordingMetaStream.h"
#include "support/TypeTestSupport.h"

namespace dlgkindbtest {

using dlgtest::Id;
using dlgtest::ReadWith;
using dlgtest::WriteWith;

// One kind as the tests see it.
struct Kind {
  const char* mpName;                              // registered name
  int32_t mClassID;
  uint32_t mClassFlags;
  int32_t mChainType;                              // after Initialize
  // A function, not a stored pointer, so building the table does not ask for the description; the
  // fixture's SetUp calls it for all the kinds before a test starts.
  MetaClassDescription* (*mpType)();
  void (*mpGetFactory)(Ptr<DlgNodeFactory>&);
  DlgNode* (*mpPrototype)();
  void (*mpRegister)();
  DlgNodeClassInfo* mpRecord;
  // type_info cannot be copied, so the row keeps a reference; the object it names lives until the
  // program ends.
  const std::type_info& mInstanceType;
};

// A pointer to Node::GetPrototype would have a different type for each node class. Wrapping the
// call gives one signature that fits the mpPrototype member of all the rows.
template <class Node>
DlgNode* PrototypeOf() {
  return &Node::GetPrototype();
}

// Takes the name, flags and chain type as literals, so those are independent expected values,
// while the class ID comes from Node::kClassID and is only held against the class's own constant.
// The 13 for Wait in the registration test is the one ID written out.
template <class Node, class Instance>
Kind KindOf(const char* name, uint32_t classFlags, int32_t chainType) {
  return {name,
          Node::kClassID,
          classFlags,
          chainType,
          &GetTypeDescription<Node>,
          &Node::GetFactory,
          &PrototypeOf<Node>,
          &Node::RegisterClass,
          &Node::sClassInfo,
          typeid(Instance)};
}

// The registration test registers in this order and expects the records at the same positions, so
// the order counts. Start, Notes and StoryBoard expect chain type 1, the value the constructor
// sets too; Text expects 3 and the rest 2.
inline std::vector<Kind> Kinds() {
  return {KindOf<DlgNodeScript, DlgNodeInstanceScript>("Script", 0x1, 2),
          KindOf<DlgNodeStart, DlgNodeInstanceStart>("Start", 0x42, 1),
          KindOf<DlgNodeText, DlgNodeInstanceText>("Text", 0x54, 3),
          KindOf<DlgNodeWait, DlgNodeInstanceWait>("Wait", 0x1, 2),
          KindOf<DlgNodeNotes, DlgNodeInstanceNotes>("Notes", 0x48, 1),
          KindOf<DlgNodeMarker, DlgNodeInstanceMarker>("Marker", 0x1, 2),
          KindOf<DlgNodeStoryBoard, DlgNodeInstanceStoryBoard>("StoryBoard", 0x8, 1)};
}

// The node part of every stored node: an id, links, a name and flags that
// differ from the defaults, and a user property.
inline void FillNodePart(DlgNode& node, uint64_t id) {
  // The links are derived from the ID: a node filled with 30 points back to 31 and on to 32. The
  // whole-dialog test overwrites both to form a real chain.
  node.mDlgObjID = Id(id);
  node.mPrev = DlgNodeLink(Id(id + 1), 1);
  node.mNext = DlgNodeLink(Id(id + 2), 1);
  node.mName = Symbol("node name");
  node.mFlags.mFlags = 4;
  node.mTaskID = 12;
  const int32_t visits = 3;
  // GetProps makes the user set on a node that has none yet, which is why its result can be
  // dereferenced on a fresh node. SetKeyValue reads the value through a pointer, so it needs a
  // named variable.
  node.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)->SetKeyValue<int32_t>(Symbol("visits"), &visits, true);
}

// The Ptr in the set keeps the condition alive; the raw pointer that is returned is for setting
// further members and must not be deleted by the caller.
template <class T>
T* AddCondition(DlgConditionSet& set, uint64_t id) {
  auto* condition = new T();
  condition->mDlgObjID = Id(id);
  set.mConditions.Add(Ptr<DlgCondition>(condition));
  return condition;
}

// A Wait node holding a timed condition (2.5 s) and an input condition.
inline void FillWait(DlgNodeWait& wait) {
  AddCondition<DlgConditionTime>(wait, 71)->mSeconds = 2.5f;
  AddCondition<DlgConditionInput>(wait, 72);
}

// Each kind made with every member of its own set apart from its default,
// and the check that a node holds those values.
struct FilledKind {
  const char* mpName;
  // Answers a node made with new and not initialised by a factory. The caller owns it until it
  // deletes it or passes it to Dlg::AddNode.
  std::function<DlgNode*()> mMake;
  // All kinds but Marker cast to a reference with dynamic_cast, so a node of the wrong kind throws
  // std::bad_cast and fails the test instead of being read as something else; Marker checks a
  // pointer for null.
  std::function<void(DlgNode&)> mExpect;
};

inline std::vector<FilledKind> FilledKinds() {
  return {
      {"Script",
       [] {
         auto* n = new DlgNodeScript;
         n->mScriptText = "OpenDoor(1)";
         // The opposite of the current default, so the flag differs from what the constructor sets
         // whichever way the default stands. The check asks for the default again, which is why it
         // must not change between making and checking.
         n->mbBlocking = !DlgNodeScript::GetBlockingDefault();
         n->mbExecuteOnInstanceRetire = true;
         return n;
       },
       [](DlgNode& node) {
         auto& n = dynamic_cast<DlgNodeScript&>(node);
         EXPECT_STREQ(n.mScriptText.c_str(), "OpenDoor(1)");
         EXPECT_EQ(n.mbBlocking, !DlgNodeScript::GetBlockingDefault());
         EXPECT_TRUE(n.mbExecuteOnInstanceRetire);
       }},
      {"Start",
       [] {
         auto* n = new DlgNodeStart;
         const int32_t take = 7;
         n->mProdReportProps.SetKeyValue<int32_t>(Symbol("take"), &take, true);
         return n;
       },
       [](DlgNode& node) {
         int32_t take = 0;
         EXPECT_TRUE(dynamic_cast<DlgNodeStart&>(node).mProdReportProps.GetKeyValue<int32_t>(Symbol("take"), &take, 0));
         EXPECT_EQ(take, 7);
       }},
      {"Text",
       [] {
         auto* n = new DlgNodeText;
         n->mLangResProxy.mID = 4711;
         return n;
       },
       [](DlgNode& node) { EXPECT_EQ(dynamic_cast<DlgNodeText&>(node).mLangResProxy.mID, 4711u); }},
      {"Wait",
       [] {
         auto* n = new DlgNodeWait;
         FillWait(*n);
         return n;
       },
       [](DlgNode& node) {
         auto& n = dynamic_cast<DlgNodeWait&>(node);
         ASSERT_EQ(n.GetNumConditions(), 2);
         auto* time = dynamic_cast<DlgConditionTime*>(n.GetCondition(0));
         ASSERT_NE(time, nullptr);
         EXPECT_EQ(time->GetID(), Id(71));
         EXPECT_EQ(time->mSeconds, 2.5f);
         ASSERT_NE(dynamic_cast<DlgConditionInput*>(n.GetCondition(1)), nullptr);
         EXPECT_EQ(n.GetCondition(1)->GetID(), Id(72));
       }},
      {"Notes",
       [] {
         auto* n = new DlgNodeNotes;
         n->mNoteText = "the door sticks";
         return n;
       },
       [](DlgNode& node) { EXPECT_STREQ(dynamic_cast<DlgNodeNotes&>(node).mNoteText.c_str(), "the door sticks"); }},
      {"Marker", [] { return new DlgNodeMarker; }, [](DlgNode& node) { EXPECT_NE(dynamic_cast<DlgNodeMarker*>(&node), nullptr); }},
      {"StoryBoard",
       [] {
         auto* n = new DlgNodeStoryBoard;
         n->mStoryBoardImage = Symbol("board_07");
         return n;
       },
       [](DlgNode& node) {
         EXPECT_EQ(dynamic_cast<DlgNodeStoryBoard&>(node).mStoryBoardImage, Symbol("board_07"));
       }},
  };
}

// One node as the dialog stores it: its type's name, then the node.
inline Ptr<DataStream> NodeStream(DlgNode& node) {
  return WriteWith([&](MetaStream& s) {
    // The type's name goes in front because the reader has to know the kind before it can make a
    // node to read into. SerializeSymbol takes a pointer, hence the local copy of the hash.
    Symbol name = node.GetTypeDescription()->mHash;
    s.SerializeSymbol(&name);
    // GetMetaObject and GetTypeDescription answer for the whole object, so the kind's own members
    // are written and not just the DlgNode part the reference names.
    EXPECT_EQ(Meta::PerformSerialize(node.GetMetaObject(), node.GetTypeDescription(), nullptr, &s), 1);
  });
}

// The node's bytes as a bare member-wise write (no stream header).
inline std::vector<uint8_t> RecordedBytes(void* object, MetaClassDescription* type) {
  RecordingMetaStream writer;
  EXPECT_EQ(Meta::PerformSerialize(object, type, nullptr, &writer), 1);
  return writer.bytes;
}

// A member block as the binary form frames it: its size (counting the size
// itself), then its bytes.
inline std::vector<uint8_t> Block(const std::vector<uint8_t>& payload) {
  // The size counts its own four bytes and is written low byte first: a payload of 10 bytes gives
  // 14, stored as 14, 0, 0, 0, and an empty payload gives 4.
  const uint32_t size = static_cast<uint32_t>(payload.size() + 4);
  std::vector<uint8_t> out{static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                           static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

class DlgNodeKindsBTest : public dlgrestest::DlgResFixture {
 protected:
  void SetUp() override {
    dlgrestest::DlgResFixture::SetUp();
    // Asking for the descriptions up front makes the types known before a reader meets their names
    // in a stream. The two condition types are included because a stored Wait node holds them.
    for (const Kind& kind : Kinds()) kind.mpType();
    GetTypeDescription<DlgConditionTime>();
    GetTypeDescription<DlgConditionInput>();
  }
};

TEST_F(DlgNodeKindsBTest, FactoriesMakeInitialisedNodesOfTheKind) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.mpName);
    Ptr<DlgNodeFactory> factory;
    kind.mpGetFactory(factory);
    ASSERT_NE(factory, nullptr);
    Ptr<DlgNode> node;
    factory->CreateNode(node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetTypeDescription(), kind.mpType());
    EXPECT_EQ(node->GetMetaObject(), static_cast<void*>(node.get()))
        << "every kind has its node part first";
    EXPECT_EQ(node->GetClassID(), kind.mClassID);
    EXPECT_EQ(node->GetClassFlags().mFlags, kind.mClassFlags);
    EXPECT_EQ(node->GetClassName().get(), kind.mpRecord);
    EXPECT_EQ(node->mChainContextTypeID, kind.mChainType);
    EXPECT_EQ(node->mPrev.mRequiredCCType, kind.mChainType);
    EXPECT_EQ(node->mNext.mRequiredCCType, kind.mChainType);
    DCArray<Ptr<DlgChildSet>> sets;
    EXPECT_EQ(node->GetChildSets(&sets), 0);
    EXPECT_EQ(node->GetChildSet(), nullptr);
    EXPECT_TRUE(node->mChildSets.empty());

    Ptr<DlgContext> context(new DlgContext);
    Ptr<DlgNodeInstance> instance;
    node->CreateInstance(instance, context, Handle<Dlg>());
    ASSERT_NE(instance, nullptr);
    const DlgNodeInstance& made = *instance;
    EXPECT_EQ(typeid(made), kind.mInstanceType);
    EXPECT_EQ(instance->mpNode.Get(), node.get());
    // The node is deleted while its instance is still alive. mpNode is a weak pointer, so it has
    // to answer null afterwards and not the old address.
    delete node.get();
    EXPECT_EQ(instance->mpNode.Get(), nullptr);
  }
}

TEST_F(DlgNodeKindsBTest, NewNodesHoldTheDefaults) {
  // mbBlocking has no fixed default to check here: the constructor takes it from a setting that
  // can change at run time, which the script test further down covers.
  DlgNodeScript script;
  EXPECT_TRUE(script.mScriptText.empty());
  EXPECT_FALSE(script.mbExecuteOnInstanceRetire);
  DlgNodeText text;
  EXPECT_EQ(text.mLangResProxy.mID, 0u);
  DlgNodeNotes notes;
  EXPECT_TRUE(notes.mNoteText.empty());
  DlgNodeStart start;
  EXPECT_EQ(start.mProdReportProps.GetNumKeys(false), 0);
  DlgNodeWait wait;
  EXPECT_EQ(wait.GetNumConditions(), 0);
  DlgNodeStoryBoard board;
  EXPECT_EQ(board.mStoryBoardImage, Symbol());
  DlgNodeMarker marker;
  for (DlgNode* node : std::initializer_list<DlgNode*>{&script, &text, &notes, &start, &wait, &board, &marker}) {
    EXPECT_EQ(node->mChainContextTypeID, 1) << "only the factory initialises";
  }
}

TEST_F(DlgNodeKindsBTest, RegisteringFillsTheRecordWithFactoryFlagsAndPrototype) {
  DlgNodeClassInfo::ClearRegistry();
  for (const Kind& kind : Kinds()) kind.mpRegister();
  const DCArray<Ptr<DlgNodeClassInfo>>& registry = DlgNodeClassInfo::GetRegistry();
  ASSERT_EQ(registry.GetSize(), 7);
  int32_t position = 0;
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.mpName);
    DlgNodeClassInfo* record = kind.mpRecord;
    EXPECT_EQ(registry[position++].get(), record);
    EXPECT_EQ(record->mName, Symbol(kind.mpName));
    EXPECT_EQ(record->mClassID, kind.mClassID);
    EXPECT_EQ(record->mClassFlags.mFlags, kind.mClassFlags);
    Ptr<DlgNodeFactory> factory;
    kind.mpGetFactory(factory);
    EXPECT_EQ(record->mpFactory, factory.get());
    EXPECT_EQ(record->mpPrototype, kind.mpPrototype());
    EXPECT_EQ(record->mpPrototype->GetTypeDescription(), kind.mpType());
    EXPECT_EQ(record->mpPrototype->mChainContextTypeID, 1) << "the prototype is default-constructed";
    EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol(kind.mpName)).get(), record);
    EXPECT_EQ(DlgNodeClassInfo::FindByID(kind.mClassID).get(), record);
  }
  EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol("storyboard")).get(), &DlgNodeStoryBoard::sClassInfo)
      << "names are found without regard to case";
  DlgNodeClassInfo::ClearRegistry();
  EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol("Wait")), nullptr);
  EXPECT_EQ(DlgNodeWait::sClassInfo.mClassID, 13) << "clearing leaves the records as they are";
}

TEST_F(DlgNodeKindsBTest, DescriptionsListTheStoredMembersInOrder) {
  using typetest::ExpectDescriptionRow;
  ExpectDescriptionRow({GetTypeDescription<DlgNodeScript>(), "DlgNodeScript", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"},
                         {"mScriptText", 0x20, "String"},
                         {"mbBlocking", 0, "bool"},
                         {"mbExecuteOnInstanceRetire", 0, "bool"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeStart>(), "DlgNodeStart", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mProdReportProps", 0, "PropertySet"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeText>(), "DlgNodeText", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mLangResProxy", 0x20, "LanguageResProxy"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeWait>(), "DlgNodeWait", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"Baseclass_DlgConditionSet", 0x10, "DlgConditionSet"}},
                        {}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeNotes>(), "DlgNodeNotes", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mNoteText", 0x20, "String"}},
                        {4}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeMarker>(), "DlgNodeMarker", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}},
                        {4}});
  ExpectDescriptionRow({GetTypeDescription<DlgNodeStoryBoard>(), "DlgNodeStoryBoard", nullptr, eMetaClassFlag_Mark8,
                        {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mStoryBoardImage", 0, "Symbol"}},
                        {4}});

  DlgNodeNotes notes;
  DlgNodeMarker marker;
  DlgNodeStoryBoard board;
  // Operation 4 is listed by Notes, Marker and StoryBoard and by none of the other four. It has to
  // answer 1 with null user data.
  EXPECT_EQ(typetest::RunOp(notes, 4, nullptr), 1);
  EXPECT_EQ(typetest::RunOp(marker, 4, nullptr), 1);
  EXPECT_EQ(typetest::RunOp(board, 4, nullptr), 1);
}

// Written, read through the dialog's node reader, written again: the same
// bytes, the same kind and every value back. Nothing initialises a read node.
TEST_F(DlgNodeKindsBTest, EveryKindReadsBackToTheSameBytes) {
  uint64_t id = 100;
  for (const FilledKind& kind : FilledKinds()) {
    SCOPED_TRACE(kind.mpName);
    DlgNode* stored = kind.mMake();
    // The ID is raised before use, so the kinds get 110, 120 up to 170, and id still holds the
    // current node's value for the checks that follow.
    FillNodePart(*stored, id += 10);
    const typetest::Bytes first = typetest::StreamBytes(NodeStream(*stored));

    Ptr<DlgNode> read;
    int32_t answer = -1;
    // A second stream of the same node is written for reading. ReadNodeObject reads the type's
    // name, makes a node of that kind and hands it out through read; the test then deletes both
    // nodes itself.
    ASSERT_TRUE(ReadWith(NodeStream(*stored), [&](MetaStream& s) { answer = Dlg::ReadNodeObject(s, read); }));
    ASSERT_EQ(answer, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetTypeDescription(), stored->GetTypeDescription());
    kind.mExpect(*read);
    EXPECT_EQ(read->GetID(), Id(id));
    EXPECT_EQ(read->mNext.GetID(), Id(id + 2));
    EXPECT_EQ(read->mName, Symbol("node name"));
    EXPECT_EQ(read->mChainContextTypeID, 1);
    EXPECT_TRUE(read->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
    EXPECT_EQ(typetest::StreamBytes(NodeStream(*read)), first);
    delete read.get();
    delete stored;
  }
}

// A dialog whose one chain runs through every kind, written whole, read and
// written again: the same bytes, and every node back under its id.
TEST_F(DlgNodeKindsBTest, ADialogOfEveryKindReadsBackToTheSameBytes) {
  const std::vector<FilledKind> kinds = FilledKinds();
  const uint64_t count = kinds.size();
  Dlg source;
  // The chain hangs on a folder child with ID 100 that leads to node 1. The first node's back link
  // below therefore names 100 and not another node.
  dlgrestest::AddFolderChild(*source.AddFolder(Symbol("main"), Id(900), false), 100, 1);
  for (uint64_t i = 1; i <= count; ++i) {
    DlgNode* node = kinds[i - 1].mMake();
    FillNodePart(*node, i);
    // Replaces the links FillNodePart derived, which would not form a chain. Node 1 gets 100 and
    // 2, node 3 gets 2 and 4, and node 7 gets 6 and a null ID, which ends the chain.
    node->mPrev.mDlgObjID = Id(i == 1 ? 100 : i - 1);
    node->mNext.mDlgObjID = i < count ? Id(i + 1) : DlgObjID::Null;
    node->mFlags.mFlags = i == 1 ? 4 : 0;
    ASSERT_TRUE(source.AddNode(node));
  }
  const typetest::Bytes first = typetest::StreamBytes(dlgrestest::WriteDialog(source));

  Dlg dlg;
  ASSERT_EQ(dlgrestest::ReadDialog(dlgrestest::WriteDialog(source), dlg), 1);
  ASSERT_EQ(dlg.GetNumNodes(), static_cast<int32_t>(count));
  for (uint64_t i = 1; i <= count; ++i) {
    SCOPED_TRACE(kinds[i - 1].mpName);
    DlgNode* node = dlg.FindNode(Id(i));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetTypeDescription(), source.FindNode(Id(i))->GetTypeDescription());
    kinds[i - 1].mExpect(*node);
  }
  // Starting at the last node, the search has to arrive at node 1, which shows that the links
  // still join after reading.
  EXPECT_EQ(dlg.FindChainFirstNode(Id(count)), dlg.FindNode(Id(1)));
  EXPECT_EQ(typetest::StreamBytes(dlgrestest::WriteDialog(dlg)), first);
}

// The condition set is the wait node's second base part: right after the
// node part, which is all a marker stores.
TEST_F(DlgNodeKindsBTest, WaitStoresItsConditionsAfterTheNodePart) {
  // Marker and Wait are both filled with ID 5, so the node part recorded here also serves as the
  // expected start of the Wait node's bytes.
  DlgNodeMarker marker;
  FillNodePart(marker, 5);
  const std::vector<uint8_t> nodePart = RecordedBytes(static_cast<DlgNode*>(&marker), GetTypeDescription<DlgNode>());
  EXPECT_EQ(RecordedBytes(&marker, GetTypeDescription<DlgNodeMarker>()), Block(nodePart));

  DlgNodeWait wait;
  FillNodePart(wait, 5);
  FillWait(wait);
  std::vector<uint8_t> expected = Block(nodePart);
  // The cast to DlgConditionSet moves the pointer to the set part inside the node. Passing &wait
  // with the set's type would read the node part as if it were the set.
  const std::vector<uint8_t> conditions =
      Block(RecordedBytes(static_cast<DlgConditionSet*>(&wait), GetTypeDescription<DlgConditionSet>()));
  // Four bytes of block size and four of count must be there before the count is sliced out. The
  // two conditions from FillWait make it 2, 0, 0, 0, low byte first.
  ASSERT_GE(conditions.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(conditions.begin() + 4, conditions.begin() + 8), (std::vector<uint8_t>{2, 0, 0, 0}))
      << "the condition count opens the set's block";
  expected.insert(expected.end(), conditions.begin(), conditions.end());
  EXPECT_EQ(RecordedBytes(&wait, GetTypeDescription<DlgNodeWait>()), expected);
}

TEST_F(DlgNodeKindsBTest, WaitConditionSetPartAnswersForTheWholeNode) {
  DlgNodeWait wait;
  DlgConditionSet& set = wait;
  EXPECT_EQ(set.GetTypeDescription(), GetTypeDescription<DlgNodeWait>());
  EXPECT_EQ(set.GetMetaObject(), static_cast<void*>(&wait));
  // This gives the check above its weight: the set part's address differs from the node's, so
  // GetMetaObject must really step back to the start of the node.
  ASSERT_NE(static_cast<void*>(&set), static_cast<void*>(&wait)) << "the set part lies inside the node";

  struct Row {
    void* mpPart;
    MetaClassDescription* mpType;
  };
  for (const Row& row : {Row{&set, GetTypeDescription<DlgConditionSet>()},
                         Row{static_cast<DlgNode*>(&wait), GetTypeDescription<DlgNode>()},
                         Row{static_cast<DlgObjIDOwner*>(&wait), GetTypeDescription<DlgObjIDOwner>()}}) {
    SCOPED_TRACE(row.mpType->GetTypeName().c_str());
    void* object = row.mpPart;
    MetaClassDescription* type = row.mpType;
    // Both arguments are changed in place: a pointer to a part and the part's type go in, the
    // whole Wait node and its own type come out.
    type->CastToConcrete(&object, &type);
    EXPECT_EQ(object, static_cast<void*>(&wait));
    EXPECT_EQ(type, GetTypeDescription<DlgNodeWait>());
  }
}

// Copies through the descriptions' copy-construct: the same stored bytes,
// no shared weak-pointer slot, conditions or property sets.
TEST_F(DlgNodeKindsBTest, CopiesAreDeep) {
  for (const FilledKind& kind : FilledKinds()) {
    SCOPED_TRACE(kind.mpName);
    DlgNode* source = kind.mMake();
    FillNodePart(*source, 30);
    // The weak pointer gives the source a slot, so the null slot expected in the copy cannot just
    // reflect a source without one.
    const WeakPtr<DlgNode> weak(source);
    MetaClassDescription* type = source->GetTypeDescription();
    const typetest::Bytes sourceBytes = typetest::StreamBytes(NodeStream(*source));

    void* block = type->New();
    ASSERT_NE(block, nullptr);
    type->Destroy(block);
    type->CopyConstruct(block, source);
    auto* copy = static_cast<DlgNode*>(block);
    EXPECT_EQ(copy->mpWeakPointerSlot, nullptr);
    EXPECT_NE(copy->mDlgObjectProps.FindProps(DlgObjectProps::eUserProps),
              source->mDlgObjectProps.FindProps(DlgObjectProps::eUserProps));
    if (auto* wait = dynamic_cast<DlgNodeWait*>(source)) {
      auto* waitCopy = static_cast<DlgNodeWait*>(copy);
      ASSERT_EQ(waitCopy->GetNumConditions(), 2);
      EXPECT_NE(waitCopy->GetCondition(0), wait->GetCondition(0));
      EXPECT_NE(waitCopy->GetCondition(1), wait->GetCondition(1));
    }
    if (auto* start = dynamic_cast<DlgNodeStart*>(source)) {
      // With the source's value now 9, mExpect still finds 7 in the copy only if the property sets
      // are separate.
      const int32_t other = 9;
      start->mProdReportProps.SetKeyValue<int32_t>(Symbol("take"), &other, true);
    }
    delete source;  // the copy must stand alone
    EXPECT_EQ(weak.Get(), nullptr);
    kind.mExpect(*copy);
    EXPECT_EQ(typetest::StreamBytes(NodeStream(*copy)), sourceBytes);
    type->Delete(copy);
  }
}

// Before and after a change of the default: DialogSystemInfoTest. Here the
// factory's node and a node read from a stream.
TEST_F(DlgNodeKindsBTest, ScriptNodesTakeTheBlockingDefaultOnlyWhenConstructed) {
  // The default is shared by the whole process, so the test stops here if it is not false at the
  // start.
  ASSERT_FALSE(DlgNodeScript::GetBlockingDefault());
  DlgNodeScript stored;
  stored.mScriptText = "Wait()";
  // The order counts: stored was built while the default was false and carries false into its
  // stream, whereas the factory's node and the read node are both constructed after the switch to
  // true.
  DlgNodeScript::SetBlockingDefault(true);
  Ptr<DlgNodeFactory> factory;
  DlgNodeScript::GetFactory(factory);
  Ptr<DlgNode> made;
  factory->CreateNode(made);

  Ptr<DlgNode> read;
  int32_t answer = -1;
  ASSERT_TRUE(ReadWith(NodeStream(stored), [&](MetaStream& s) { answer = Dlg::ReadNodeObject(s, read); }));
  // Put back before the values are checked, so that a failing check on them cannot leave the
  // default changed for later tests.
  DlgNodeScript::SetBlockingDefault(false);

  EXPECT_TRUE(static_cast<DlgNodeScript*>(made.get())->mbBlocking);
  ASSERT_EQ(answer, 1);
  EXPECT_FALSE(static_cast<DlgNodeScript*>(read.get())->mbBlocking) << "a read node takes the stream's flag";
  delete made.get();
  delete read.get();
}

TEST_F(DlgNodeKindsBTest, StartOutputIndexComesFromTheProductionProperties) {
  DlgNodeStart fresh;
  // 10000 is the answer when no usable key is found, here because the node has no properties at
  // all.
  EXPECT_EQ(fresh.GetOutputIndex(), 10000);
  EXPECT_FALSE(fresh.mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps)) << "the query makes no set";

  Handle<PropertySet> parentHandle;
  PropertySet& parent = MakeNamed("start-parent.prop", &parentHandle);
  Put<int32_t>(parent, "Output Index", 8);

  struct Row {
    const char* mpWhat;
    std::function<void(PropertySet&)> mFill;
    int32_t mIndex;
  };
  // All rows also have 5 under the same key in the user set, and 5 is never the expected index, so
  // only the production set counts. A key of its own gives 3, a parent's key gives 8, and a float
  // under the same name is passed over, which leaves 10000.
  const Row rows[] = {
      {"its own key", [](PropertySet& s) { Put<int32_t>(s, "Output Index", 3); }, 3},
      {"the parent's key", [&](PropertySet& s) { s.AddParent(parentHandle, false, true, false, false); }, 8},
      {"another type", [](PropertySet& s) { Put<float>(s, "Output Index", 3.0f); }, 10000},
      {"only the user set's key", [](PropertySet&) {}, 10000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mpWhat);
    DlgNodeStart start;
    Put<int32_t>(*start.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps), "Output Index", 5);
    // GetProps makes the production set even where the row adds nothing, so the last row tests a
    // set that is present but lacks the key.
    row.mFill(*start.mDlgObjectProps.GetProps(DlgObjectProps::eProductionProps));
    EXPECT_EQ(start.GetOutputIndex(), row.mIndex);
  }
}

TEST_F(DlgNodeKindsBTest, OnlyTheTextNodeCollectsALanguageProxy) {
  DlgNodeText text;
  DlgLangResProxySet proxies;
  EXPECT_EQ(text.CollectLangResProxies(&proxies), 1);
  ASSERT_EQ(proxies.size(), 1u);
  EXPECT_EQ(proxies.begin()->get(), &text.mLangResProxy) << "the node's own proxy, not a copy";
  EXPECT_EQ(text.CollectLangResProxies(&proxies), 1);
  EXPECT_EQ(proxies.size(), 1u) << "a set holds the proxy once";

  DlgNodeNotes notes;
  DlgNodeScript script;
  // proxies still holds the text node's entry here, so a size of 1 means that neither node added
  // or removed anything.
  EXPECT_EQ(notes.CollectLangResProxies(&proxies), 0);
  EXPECT_EQ(script.CollectLangResProxies(&proxies), 0);
  EXPECT_EQ(proxies.size(), 1u);
}

}  // namespace dlgkindbtest
