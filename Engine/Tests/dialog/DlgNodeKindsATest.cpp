// The node kinds Exchange, Jump, Cancel Choices, Chore, Exit, Idle and
// Logic: what each kind answers about itself and its registration, its
// defaults and description, byte-exact round trips and copies of the small
// kinds (the Exchange and Jump nodes have files of their own).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "DlgKindATestSupport.h"
#include "DlgChildTestKinds.h"
#include "chore/Chore.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNodeCancelChoices.h"
#include "dialog/dlg/DlgNodeChore.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeExit.h"
#include "dialog/dlg/DlgNodeIdle.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeLogic.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "meta/MetaOperation.h"

namespace {

using namespace dlgkindatest;

class DlgNodeKindsATest : public KindAFixture {};

// What one kind is expected to answer. The first test checks a row against a node fresh from the
// factory and against the registered record; the dialog test uses only mpType, to make the nodes
// and to compare the ones it reads.
struct KindARow {
  const char* mpName;                              // registered name
  int32_t mClassID;
  uint32_t mClassFlags;
  int32_t mChainType;                              // after the factory's Initialize
  void (*mpGetFactory)(Ptr<DlgNodeFactory>&);
  void (*mpRegister)();
  DlgNode* mpPrototype;
  MetaClassDescription* mpType;
};

// The row order counts. The dialog test adds nodes in this order, takes node 1 as the Exchange
// node and compares the nodes it reads with the rows by index, so Exchange has to stay second. The
// literal 7 in both tests is the number of these rows.
std::vector<KindARow> KindARows() {
  // Jump is the row whose chain type is 1, which is also what a node's constructor sets. The other
  // six expect 2, so there the chain checks tell an initialised node from one that was merely
  // constructed.
  return {
      {"Chore", 3, 0x1, 2, &DlgNodeChore::GetFactory, &DlgNodeChore::RegisterClass, &DlgNodeChore::GetPrototype(),
       GetTypeDescription<DlgNodeChore>()},
      {"Exchange", 4, 0x51, 2, &DlgNodeExchange::GetFactory, &DlgNodeExchange::RegisterClass,
       &DlgNodeExchange::GetPrototype(), GetTypeDescription<DlgNodeExchange>()},
      {"Exit", 5, 0x1, 2, &DlgNodeExit::GetFactory, &DlgNodeExit::RegisterClass, &DlgNodeExit::GetPrototype(),
       GetTypeDescription<DlgNodeExit>()},
      {"Idle", 6, 0x1, 2, &DlgNodeIdle::GetFactory, &DlgNodeIdle::RegisterClass, &DlgNodeIdle::GetPrototype(),
       GetTypeDescription<DlgNodeIdle>()},
      {"Jump", 7, 0x2, 1, &DlgNodeJump::GetFactory, &DlgNodeJump::RegisterClass, &DlgNodeJump::GetPrototype(),
       GetTypeDescription<DlgNodeJump>()},
      {"Logic", 8, 0x1, 2, &DlgNodeLogic::GetFactory, &DlgNodeLogic::RegisterClass, &DlgNodeLogic::GetPrototype(),
       GetTypeDescription<DlgNodeLogic>()},
      {"Cancel Choices", 15, 0x1, 2, &DlgNodeCancelChoices::GetFactory, &DlgNodeCancelChoices::RegisterClass,
       &DlgNodeCancelChoices::GetPrototype(), GetTypeDescription<DlgNodeCancelChoices>()},
  };
}

// Each kind's factory makes an initialised node of the kind that answers its
// id, flags and record; registering fills the record from a default node and
// makes the kind findable; the node makes an initialised run-time instance.
TEST_F(DlgNodeKindsATest, KindsAnswerTheirIdsFlagsRecordsAndInstances) {
  Ptr<DlgContext> context(new DlgContext);
  for (const KindARow& row : KindARows()) {
    SCOPED_TRACE(row.mpName);
    Ptr<DlgNodeFactory> factory;
    row.mpGetFactory(factory);
    ASSERT_NE(factory, nullptr);
    Ptr<DlgNode> node;
    factory->CreateNode(node);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetTypeDescription(), row.mpType);
    EXPECT_EQ(node->GetClassID(), row.mClassID);
    EXPECT_EQ(node->GetClassFlags().mFlags, row.mClassFlags);
    EXPECT_EQ(node->mChainContextTypeID, row.mChainType);
    EXPECT_EQ(node->mNext.mRequiredCCType, row.mChainType);
    EXPECT_EQ(row.mpPrototype->mChainContextTypeID, 1) << "the prototype is default-constructed, not initialised";

    // Registration comes before the record is read, because the name, flags, factory and prototype
    // checked below are what it fills in.
    row.mpRegister();
    const Ptr<DlgNodeClassInfo> record = node->GetClassName();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mName, Symbol(row.mpName));
    EXPECT_EQ(record->mClassID, row.mClassID);
    EXPECT_EQ(record->mClassFlags.mFlags, row.mClassFlags);
    EXPECT_EQ(record->mpFactory, factory.get());
    EXPECT_EQ(record->mpPrototype, row.mpPrototype);
    EXPECT_EQ(DlgNodeClassInfo::FindByName(Symbol(row.mpName)), record);
    EXPECT_EQ(DlgNodeClassInfo::FindByID(row.mClassID), record);

    Ptr<DlgNodeInstance> instance;
    node->CreateInstance(instance, context, Handle<Dlg>());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mpNode.Get(), node.get());
    // The instance is released first, while the node its mpNode points at is still alive; then the
    // node is deleted by hand, as the loop makes a new one for the next row.
    instance = nullptr;
    delete node.get();
  }
  // Seven rows, seven records: registering a kind adds one record, and a total of seven also means
  // that nothing else was in the registry when the loop began.
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 7);
}

// Looks only at what the constructors set. No factory runs here, so the nodes stay uninitialised
// and the chain type is 1 even for the kinds that would get 2.
TEST_F(DlgNodeKindsATest, NewNodesHoldTheirKindsDefaults) {
  DlgNodeChore chore;
  EXPECT_EQ(chore.mPriority, 100);
  EXPECT_FALSE(chore.mLooping);
  EXPECT_FALSE(chore.mChore.HasObjectName());

  DlgNodeIdle idle;
  EXPECT_FALSE(idle.mhIdle.HasObjectName());
  EXPECT_EQ(idle.mTransitionTimeOverride, 0.25f);
  EXPECT_EQ(idle.mTransitionStyleOverride, 4);
  EXPECT_EQ(idle.mIdleSlot, 1);
  // Both options start at eUseDefaults, which is 1 and not 0 (see the enumerated values below), so
  // a zeroed node would not equal a new one.
  EXPECT_EQ(idle.mOverrideOptionTime, DlgNodeIdle::eUseDefaults);
  EXPECT_EQ(idle.mOverrideOptionStyle, DlgNodeIdle::eUseDefaults);
  EXPECT_EQ(idle.GetIdleOwnerName(), Symbol()) << "the runtime keys the idle by its own context";

  EXPECT_EQ(DlgNodeCancelChoices().mCancelGroup, 1);
  EXPECT_TRUE(DlgNodeLogic().mRule.IsEmpty());

  DlgNodeJump jump;
  // A new Jump node has no target of any sort: the link's ID is null, the name is empty and the
  // dialog handle names nothing, although the target class already says eToName.
  EXPECT_TRUE(jump.mJumpToLink.GetID().IsNull());
  EXPECT_EQ(jump.mJumpToLink.mRequiredCCType, 1);
  EXPECT_EQ(jump.mJumpToName, Symbol());
  EXPECT_EQ(jump.mJumpTargetClass, DlgNodeJump::eToName);
  EXPECT_EQ(jump.mJumpBehavior, DlgNodeJump::eJumpAndExecute);
  EXPECT_EQ(jump.mVisibilityBehavior, DlgNodeJump::eIgnoreVisibility);
  EXPECT_EQ(jump.mChoiceTransparency, 0);
  EXPECT_FALSE(jump.mhJumpToDlg.HasObjectName());

  DlgNodeExchange exchange;
  EXPECT_EQ(exchange.mPriority, 9900.0f);
  EXPECT_EQ(exchange.mEntries.GetSize(), 0);
  // Null is the normal state of a new node's notes and lines. Code that adds lines goes through
  // GetLines(), as the dialog test does, and not through mpLines.
  EXPECT_EQ(exchange.mpNotes, nullptr);
  EXPECT_EQ(exchange.mpLines, nullptr);
  EXPECT_EQ(exchange.mFlags.mFlags, 0u);

  for (DlgNode* node : std::initializer_list<DlgNode*>{&chore, &idle, &jump, &exchange}) {
    EXPECT_EQ(node->mChainContextTypeID, 1) << "every kind constructs with type 1";
    EXPECT_EQ(node->GetChildSets(nullptr), 0);
    EXPECT_EQ(node->GetChildSet(), nullptr);
  }
}

// The stored orders: the Chore node's base last, the Exchange node's base
// third, the Idle node's options before the values, the Jump node's
// transparency before its visibility behaviour.
TEST_F(DlgNodeKindsATest, DescriptionsListTheStoredMembersInOrder) {
  // A row holds the type, its name, its class flags, the members as name, flags and type name, and
  // last the operations the type lists. In these rows 0x10 stands on the base-class members and
  // 0x40 on exactly the int32 members whose values get names in the next test. Because members are
  // stored in this order, moving one in a description changes the bytes a node writes.
  const std::vector<typetest::DescriptionRow> rows = {
      {GetTypeDescription<DlgNodeCancelChoices>(),
       "DlgNodeCancelChoices",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mCancelGroup", 0x20, "int32"}},
       {}},
      {GetTypeDescription<DlgNodeChore>(),
       "DlgNodeChore",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"mChore", 0, "Handle<Chore>"},
        {"mPriority", 0, "int32"},
        {"mLooping", 0, "bool"},
        {"Baseclass_DlgNode", 0x10, "DlgNode"}},
       {eMetaOp_Serialize, eMetaOp_TouchHandles}},
      {GetTypeDescription<DlgNodeExchange>(),
       "DlgNodeExchange",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"mPriority", 0, "float"},
        {"mhChore", 0, "Handle<Chore>"},
        {"Baseclass_DlgNode", 0x10, "DlgNode"},
        {"mEntries", 0x20, "DCArray<DlgNodeExchange::Entry>"}},
       {eMetaOp_Serialize, eMetaOp_TouchHandles, eMetaOp_GetObjectsOfType}},
      {GetTypeDescription<DlgNodeExchange::Entry>(),
       "DlgNodeExchange::Entry",
       nullptr,
       0,
       {{"mID", 0, "int32"}, {"mType", 0x40, "int32"}},
       {}},
      {GetTypeDescription<DlgNodeExit>(),
       "DlgNodeExit",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"Baseclass_DlgNode", 0x10, "DlgNode"}},
       {}},
      {GetTypeDescription<DlgNodeIdle>(),
       "DlgNodeIdle",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"Baseclass_DlgNode", 0x10, "DlgNode"},
        {"mhIdle", 0, "Handle<Chore>"},
        {"mOverrideOptionTime", 0x40, "int32"},
        {"mOverrideOptionStyle", 0x40, "int32"},
        {"mTransitionTimeOverride", 0, "float"},
        {"mTransitionStyleOverride", 0x20, "int32"},
        {"mIdleSlot", 0x20, "int32"}},
       {}},
      {GetTypeDescription<DlgNodeJump>(),
       "DlgNodeJump",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"Baseclass_DlgNode", 0x10, "DlgNode"},
        {"mJumpToLink", 0x20, "DlgNodeLink"},
        {"mJumpToName", 0, "Symbol"},
        {"mJumpTargetClass", 0x40, "int32"},
        {"mJumpBehavior", 0x40, "int32"},
        {"mChoiceTransparency", 0, "int32"},
        {"mVisibilityBehavior", 0x40, "int32"},
        {"mhJumpToDlg", 0, "Handle<Dlg>"}},
       {}},
      {GetTypeDescription<DlgNodeLogic>(),
       "DlgNodeLogic",
       nullptr,
       eMetaClassFlag_Mark8,
       {{"Baseclass_DlgNode", 0x10, "DlgNode"}, {"mRule", 0, "Rule"}},
       {}},
  };
  for (const typetest::DescriptionRow& row : rows) typetest::ExpectDescriptionRow(row);
}

// The enumerated members name their values; the Jump node's third
// visibility value has the same name as its third behaviour.
TEST_F(DlgNodeKindsATest, EnumeratedMembersNameTheirValues) {
  struct Row {
    MetaClassDescription* mpType;
    const char* mpMember;
    int32_t mValue;
    const char* mpName;
  };
  // Value names belong to a member, not to the type: within DlgNodeJump the value 2 is eToParent
  // for mJumpTargetClass and eObeyVisibility for mVisibilityBehavior, so the lookup has to start
  // from the right member.
  const Row rows[] = {
      {GetTypeDescription<DlgNodeJump>(), "mJumpTargetClass", 2, "eToParent"},
      {GetTypeDescription<DlgNodeJump>(), "mJumpBehavior", 3, "eReturn"},
      {GetTypeDescription<DlgNodeJump>(), "mVisibilityBehavior", 2, "eObeyVisibility"},
      {GetTypeDescription<DlgNodeJump>(), "mVisibilityBehavior", 3, "eReturn"},
      {GetTypeDescription<DlgNodeIdle>(), "mOverrideOptionTime", 1, "eUseDefaults"},
      {GetTypeDescription<DlgNodeIdle>(), "mOverrideOptionStyle", 2, "eOverride"},
      {GetTypeDescription<DlgNodeExchange::Entry>(), "mType", 2, "eNote"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mpMember) + " " + row.mpName);
    // Walks the type's linked member list and compares names by content, as two equal literals
    // need not share an address. With no match the walk ends on null, which the assertion below
    // catches before member is used.
    const MetaMemberDescription* member = row.mpType->mpFirstMember;
    while (member && std::string(member->mpName) != row.mpMember) member = member->mpNextMember;
    ASSERT_NE(member, nullptr);
    const MetaEnumDescription* value = member->FindEnumByValue(row.mValue);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->mpEnumName, row.mpName);
  }
}

// Equal bytes alone would not reveal a member that is never stored, since both writes would lack
// it. So the blocks also check values in the node they read, after setting them apart from the
// constructor's defaults.
TEST_F(DlgNodeKindsATest, SmallKindsRoundTripByteForByte) {
  {
    DlgNodeCancelChoices node;
    FillNodeBase(node, 100);
    node.mCancelGroup = 7;
    DlgNodeCancelChoices read;
    ExpectByteRoundTrip(node, read);
    EXPECT_EQ(read.mCancelGroup, 7);
    EXPECT_EQ(read.mName, Symbol("node-100"));
  }
  {
    DlgNodeChore node;
    FillNodeBase(node, 200);
    node.mChore = Handle<Chore>(ResourceAddress("wave.chore"));
    node.mPriority = -5;
    node.mLooping = true;
    DlgNodeChore read;
    ExpectByteRoundTrip(node, read);
    EXPECT_EQ(read.mChore.GetObjectName(), Symbol("wave.chore"));
    EXPECT_EQ(read.mPriority, -5);
    EXPECT_TRUE(read.mLooping);
    EXPECT_EQ(read.GetID(), KindAId(200));
    // Three is neither the constructed 1 nor the 2 that an initialised Chore node has, so it can
    // only have come from the stream.
    EXPECT_EQ(read.mChainContextTypeID, 3) << "a read node is not initialised";
  }
  {
    DlgNodeExit node;
    FillNodeBase(node, 300);
    DlgNodeExit read;
    ExpectByteRoundTrip(node, read);
    EXPECT_EQ(read.mNext.GetID(), KindAId(302));
  }
  {
    DlgNodeIdle node;
    FillNodeBase(node, 400);
    node.mhIdle = Handle<Chore>(ResourceAddress("lean.chore"));
    node.mTransitionTimeOverride = 1.5f;
    node.mTransitionStyleOverride = 2;
    node.mIdleSlot = 6;
    node.mOverrideOptionTime = DlgNodeIdle::eOverride;
    node.mOverrideOptionStyle = DlgNodeIdle::eOverride;
    DlgNodeIdle read;
    ExpectByteRoundTrip(node, read);
    EXPECT_EQ(read.mhIdle.GetObjectName(), Symbol("lean.chore"));
    EXPECT_EQ(read.mTransitionTimeOverride, 1.5f);
    EXPECT_EQ(read.mTransitionStyleOverride, 2);
    EXPECT_EQ(read.mIdleSlot, 6);
    EXPECT_EQ(read.mOverrideOptionTime, DlgNodeIdle::eOverride);
    EXPECT_EQ(read.mOverrideOptionStyle, DlgNodeIdle::eOverride);
  }
  {
    DlgNodeLogic node;
    FillNodeBase(node, 500);
    node.mRule.mName = "open the gate";
    node.mRule.mRuntimePropName = "gate rule";
    node.mRule.mAgentCategory = "doors";
    node.mRule.mFlags.mFlags = 0x21;
    DlgNodeLogic read;
    ExpectByteRoundTrip(node, read);
    EXPECT_EQ(read.mRule.mName, String("open the gate"));
    EXPECT_EQ(read.mRule.mAgentCategory, String("doors"));
    EXPECT_EQ(read.mRule.mFlags.mFlags, 0x21u);
  }
}

TEST_F(DlgNodeKindsATest, TouchingAnEmptyChoreHandleAnswersOneAndDoesNothing) {
  float priority = 3.0f;
  DlgNodeChore chore;
  EXPECT_EQ(typetest::RunOp(chore, eMetaOp_TouchHandles, &priority), 1);
  // Still no object info afterwards: touching must not bind an empty handle to anything.
  EXPECT_FALSE(chore.mChore.GetHandleObjectInfo());
  chore.mChore = Handle<Chore>(ResourceAddress("wave.chore"));
  EXPECT_EQ(typetest::RunOp(chore, eMetaOp_TouchHandles, &priority), 1);
}

// Copies take every own field; handles are bound to the same object, the
// rule is a copy of its own.
TEST_F(DlgNodeKindsATest, CopiesTakeTheBaseAndEveryOwnField) {
  DlgNodeChore chore;
  FillNodeBase(chore, 1);
  chore.mChore = Handle<Chore>(ResourceAddress("wave.chore"));
  chore.mPriority = 12;
  chore.mLooping = true;
  const DlgNodeChore choreCopy(chore);
  EXPECT_EQ(choreCopy.mChore.GetHandleObjectInfo(), chore.mChore.GetHandleObjectInfo());
  EXPECT_EQ(choreCopy.mPriority, 12);
  EXPECT_TRUE(choreCopy.mLooping);
  EXPECT_EQ(choreCopy.GetID(), KindAId(1));
  // The slot serves weak pointers taken on one particular node. A copy starts without one, or weak
  // pointers to the source would get mixed up with the copy's lifetime.
  EXPECT_EQ(choreCopy.mpWeakPointerSlot, nullptr);

  DlgNodeIdle idle;
  idle.mhIdle = Handle<Chore>(ResourceAddress("lean.chore"));
  idle.mTransitionTimeOverride = 2.0f;
  idle.mTransitionStyleOverride = 3;
  idle.mIdleSlot = 9;
  idle.mOverrideOptionTime = DlgNodeIdle::eOverride;
  idle.mOverrideOptionStyle = DlgNodeIdle::eOverride;
  const DlgNodeIdle idleCopy(idle);
  EXPECT_EQ(idleCopy.mhIdle.GetHandleObjectInfo(), idle.mhIdle.GetHandleObjectInfo());
  EXPECT_EQ(idleCopy.mTransitionTimeOverride, 2.0f);
  EXPECT_EQ(idleCopy.mTransitionStyleOverride, 3);
  EXPECT_EQ(idleCopy.mIdleSlot, 9);
  EXPECT_EQ(idleCopy.mOverrideOptionTime, DlgNodeIdle::eOverride);
  EXPECT_EQ(idleCopy.mOverrideOptionStyle, DlgNodeIdle::eOverride);

  DlgNodeCancelChoices cancel;
  cancel.mCancelGroup = 4;
  EXPECT_EQ(DlgNodeCancelChoices(cancel).mCancelGroup, 4);

  DlgNodeExit exit;
  FillNodeBase(exit, 2);
  EXPECT_EQ(DlgNodeExit(exit).mName, Symbol("node-2"));

  // Through the description, as the dialog's copies go.
  DlgNodeLogic logic;
  logic.mRule.mName = "rule";
  MetaClassDescription* d = GetTypeDescription<DlgNodeLogic>();
  void* block = d->New();
  ASSERT_NE(block, nullptr);
  // New leaves a constructed node in the block, so it is destroyed before CopyConstruct builds the
  // copy in the same memory; constructing over a live node would leak what it holds. Delete at the
  // end both destroys the copy and frees the block.
  d->Destroy(block);
  d->CopyConstruct(block, &logic);
  auto* logicCopy = static_cast<DlgNodeLogic*>(block);
  EXPECT_EQ(logicCopy->mRule.mName, String("rule"));
  // The source is changed after the copy is made: a rule shared between the two would now read
  // "changed".
  logic.mRule.mName = "changed";
  EXPECT_EQ(logicCopy->mRule.mName, String("rule")) << "the rule is the copy's own";
  d->Delete(block);
}

// Inside a dialog each node is stored under its type's name and read back
// through the registered type: the seven kinds, the Exchange node with its
// lines, come back in order and write the same bytes.
TEST_F(DlgNodeKindsATest, DialogOfEveryKindRoundTripsByteForByte) {
  // Building the table calls GetTypeDescription for all seven kinds, so the types exist before the
  // reader has to find them by their stored names.
  for (const KindARow& row : KindARows()) ASSERT_NE(row.mpType, nullptr);
  Dlg source;
  source.mName = "kinds.dlog";
  // IDs run 10, 20 up to 70. The gap leaves room for the link IDs that FillNodeBase derives from
  // the node's ID, such as 12 for the next link of node 10.
  uint64_t id = 10;
  for (const KindARow& row : KindARows()) {
    // New answers an untyped block. The cast straight to DlgNode relies on the kind having its
    // DlgNode part at the very start of the object.
    DlgNode* node = static_cast<DlgNode*>(row.mpType->New());
    ASSERT_NE(node, nullptr);
    FillNodeBase(*node, id);
    id += 10;
    ASSERT_TRUE(source.AddNode(node));
  }
  // Node 1 is the Exchange node through the order of KindARows. The cast is unchecked, so it
  // depends on that order.
  auto* exchange = static_cast<DlgNodeExchange*>(source.GetNode(1));
  // The key, the unique ID and the entry's mID agree on 4, the number FindLine is asked for after
  // reading. The proxy's 44 differs, so a mix-up of the two numbers would show.
  DlgLine& line = exchange->GetLines()->mLines[4];
  line.miUniqueID = 4;
  line.mLangResProxy.mID = 44;
  DlgNodeExchange::Entry entry;
  entry.mID = 4;
  entry.mType = DlgNodeExchange::Entry::eLine;
  exchange->mEntries.Add(entry);

  auto write = [](Dlg& dlg) {
    return typetest::StreamBytes(dlgtest::WriteWith([&](MetaStream& s) {
      EXPECT_EQ(Meta::PerformSerialize(&dlg, GetTypeDescription<Dlg>(), nullptr, &s), 1);
    }));
  };
  const typetest::Bytes first = write(source);
  Dlg read;
  int32_t answer = -1;
  // The source is written a second time to get a stream for reading, as first holds only the
  // extracted bytes.
  ASSERT_TRUE(dlgtest::ReadWith(dlgtest::WriteWith([&](MetaStream& s) {
                                  Meta::PerformSerialize(&source, GetTypeDescription<Dlg>(), nullptr, &s);
                                }),
                                [&](MetaStream& s) {
                                  answer = Meta::PerformSerialize(&read, GetTypeDescription<Dlg>(), nullptr, &s);
                                }));
  ASSERT_EQ(answer, 1);
  ASSERT_EQ(read.GetNumNodes(), 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(read.GetNode(i)->GetTypeDescription(), KindARows()[i].mpType);
  const auto* readExchange = static_cast<DlgNodeExchange*>(read.GetNode(1));
  ASSERT_NE(readExchange->FindLine(4), nullptr);
  EXPECT_EQ(readExchange->FindLine(4)->mLangResProxy.mID, 44u);
  EXPECT_EQ(write(read), first);
}

}  // namespace
