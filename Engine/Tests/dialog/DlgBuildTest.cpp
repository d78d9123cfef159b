// Dialogs made from descriptions by the dialog writer: what a made dialog
// answers once written and read back (look-ups and chain walks), that every
// node, child and condition kind it makes writes the same bytes again after
// a read, and the descriptions it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DlgDescriptionBuild.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgChild.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStream.h"
#include "resources/DataStreamBuffer.h"

namespace dlgbuildtest {
namespace {

// The demo's guard dialog, and two small chains beside it.
const char* const kGuard =
    "dialog guard.dlog\n"
    "folder Guard\n"
    "chain Greeting\n"
    "node Start begin\n"
    "node Exchange halt\n"
    "set mPriority 50\n"
    "set mhChore guard_talk.chore\n"
    "line 101\nline 102\n"
    "node Choices ask\n"
    "child Pre-Choice mutter\nnode Exchange grumble\nline 103\n"
    "child Choice pass\ncond DlgConditionTime\nnode Exchange welcome\nline 104\n"
    "child Choice leave\nnode Exchange farewell\nline 105\n"
    "end\n"
    "node Exit done\n"
    "chain Aside\nnode Text musing\n"
    "chain Lone\nnode Start alone\n";

// Ids in description order.
enum : uint64_t {
  kFolder = 1, kGreeting, kBegin, kHalt, kAsk, kMutter, kGrumble, kPass, kPassTime, kWelcome, kLeave, kFarewell,
  kDone, kAside, kMusing, kLone, kAlone
};

DlgObjID ID(uint64_t n) { return DlgObjID(Symbol(n)); }
uint64_t Num(const DlgObjID& id) { return id.mID.GetCRC(); }

// The dialog's stream bytes.
std::vector<uint8_t> Bytes(Dlg& dlg) {
  MetaStream writer;
  std::vector<uint8_t> out;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("dlgbuild-test.dlog")), 0)) return out;
  if (Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &writer) != eMetaOpResult_Succeeded) return out;
  Ptr<DataStream> written = writer.CloseToDataStream();
  if (!written) return out;
  out.resize(written->GetSize());
  DataStreamOp op;
  op.mpBuffer = out.data();
  op.mSize = static_cast<uint32_t>(out.size());
  if (!written->Read(op) || op.mProcessed != out.size()) out.clear();
  return out;
}

// Reads a dialog from stream bytes; the serialiser's answer.
int32_t ReadInto(Dlg& dlg, std::vector<uint8_t>& bytes) {
  MetaStream reader;
  Ptr<DataStream> input = CreateBufferStream(Symbol("dlgbuild-test.dlog"), bytes.data(), bytes.size());
  if (!reader.Open(input, MetaStream::eMode_Read, 0)) return -1;
  const int32_t answer = Meta::SerializeObject(&dlg, GetTypeDescription<Dlg>(), nullptr, &reader);
  return reader.GetErrorCount() == 0 ? answer : -1;
}

class DlgBuildTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    RegisterDlgClasses();
  }
  void TearDown() override {
    ClearDlgClasses();
    proptest::PropertySetFixture::TearDown();
  }

  // The description made, written and read back into `out`.
  void MakeAndReadBack(const char* text, Dlg& out) {
    Dlg made;
    std::string fileName, error;
    ASSERT_TRUE(DlgDescription::Make(text, made, fileName, error)) << error;
    std::vector<uint8_t> bytes = Bytes(made);
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(ReadInto(out, bytes), eMetaOpResult_Succeeded);
  }
};

TEST_F(DlgBuildTest, AMadeDialogReadBackAnswersItsLookUps) {
  Dlg dlg;
  MakeAndReadBack(kGuard, dlg);
  EXPECT_EQ(dlg.mName, String("guard.dlog"));
  ASSERT_EQ(dlg.GetNumFolders(), 1);
  ASSERT_EQ(dlg.GetNumNodes(), 9);

  // Nodes by id and name, and a node's predecessor.
  DlgNode* halt = dlg.FindNode(ID(kHalt));
  ASSERT_NE(halt, nullptr);
  EXPECT_EQ(halt->mName, Symbol("halt"));
  ASSERT_NE(dlg.FirstNodeNamed(Symbol("farewell")), nullptr);
  EXPECT_EQ(Num(dlg.FirstNodeNamed(Symbol("farewell"))->GetID()), kFarewell);
  EXPECT_EQ(dlg.FindNode(ID(999)), nullptr);
  EXPECT_EQ(Num(dlg.GetPrevNodeID(ID(kDone))), kAsk);
  EXPECT_EQ(Num(dlg.GetPrevNodeID(ID(kBegin))), kGreeting);  // a chain's first node names its head

  // Children: their holders, by id and by name.
  DlgNode* ownerNode = nullptr;
  DlgFolder* ownerFolder = nullptr;
  ASSERT_TRUE(dlg.FindChildOwner(ID(kPass), &ownerNode, &ownerFolder));
  ASSERT_NE(ownerNode, nullptr);
  EXPECT_EQ(Num(ownerNode->GetID()), kAsk);
  ownerNode = nullptr;
  ASSERT_TRUE(dlg.FindChildOwner(ID(kGreeting), &ownerNode, &ownerFolder));
  EXPECT_EQ(ownerNode, nullptr);
  ASSERT_NE(ownerFolder, nullptr);
  EXPECT_EQ(Num(ownerFolder->GetID()), kFolder);
  EXPECT_EQ(Num(dlg.GetOwnerNodeID(ID(kMutter))), kAsk);
  EXPECT_TRUE(dlg.GetOwnerNodeID(ID(kGreeting)).IsNull());
  DlgChild* pass = dlg.FindChild(ID(kPass));
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->mName, Symbol("pass"));
  EXPECT_EQ(Num(pass->mLink.GetID()), kWelcome);
  ASSERT_NE(dlg.FindChildByName(Symbol("leave")), nullptr);
  EXPECT_EQ(Num(dlg.FindChildByName(Symbol("leave"))->GetID()), kLeave);
  EXPECT_EQ(dlg.FindChildByName(Symbol("Greeting")), nullptr);  // folder children are not searched

  // Folders.
  ASSERT_NE(dlg.GetFolder(0), nullptr);
  EXPECT_EQ(dlg.GetFolder(0)->mName, Symbol("Guard"));
  EXPECT_EQ(dlg.GetFolder(1), nullptr);
  int32_t index = -1;
  EXPECT_EQ(dlg.FindFolder(ID(kFolder), &index), dlg.GetFolder(0));
  EXPECT_EQ(index, 0);

  // Chains: the first node above a node, through its choice and up to the folder's chain.
  ASSERT_NE(dlg.FindChainFirstNode(ID(kWelcome)), nullptr);
  EXPECT_EQ(Num(dlg.FindChainFirstNode(ID(kWelcome))->GetID()), kBegin);
  ASSERT_NE(dlg.FindChainFirstNode(ID(kDone)), nullptr);
  EXPECT_EQ(Num(dlg.FindChainFirstNode(ID(kDone))->GetID()), kBegin);
  EXPECT_EQ(dlg.FindChainFirstNode(ID(kGreeting)), nullptr);
  // Chain-context types: the last action or data node downstream decides.
  EXPECT_EQ(dlg.GetChainContextType(ID(kBegin)), 2);  // ends in an Exit
  EXPECT_EQ(dlg.GetChainContextType(ID(kMusing)), 3);  // a Text node
  EXPECT_EQ(dlg.GetChainContextType(ID(kAlone)), 1);  // a Start alone

  // The main chain, walked by its next links from the folder's chain head.
  std::vector<uint64_t> walked;
  Ptr<DlgChild> head = dlg.GetFolder(0)->GetChild(0);
  ASSERT_NE(head, nullptr);
  for (DlgNode* n = dlg.FindNode(head->mLink.GetID()); n && walked.size() < 10; n = dlg.FindNode(n->mNext.GetID())) {
    walked.push_back(Num(n->GetID()));
  }
  EXPECT_EQ(walked, (std::vector<uint64_t>{kBegin, kHalt, kAsk, kDone}));
  DCArray<DlgObjID> following;
  dlg.FindNode(ID(kAsk))->CollectFollowingIDs(&following);
  std::vector<uint64_t> next;
  for (const DlgObjID& id : following) next.push_back(Num(id));
  EXPECT_EQ(next, (std::vector<uint64_t>{kGrumble, kWelcome, kFarewell, kDone}));  // pre, choices, then next

  // What the exchange and the choice were given.
  auto* exchange = dynamic_cast<DlgNodeExchange*>(halt);
  ASSERT_NE(exchange, nullptr);
  EXPECT_FLOAT_EQ(exchange->mPriority, 50.0f);
  EXPECT_EQ(exchange->mhChore.GetObjectName(), Symbol("guard_talk.chore"));
  std::vector<uint32_t> lines;
  for (const DlgNodeExchange::Entry& e : exchange->mEntries) {
    ASSERT_EQ(e.mType, DlgNodeExchange::Entry::eLine);
    ASSERT_NE(exchange->FindLine(e.mID), nullptr);
    lines.push_back(exchange->FindLine(e.mID)->mLangResProxy.mID);
  }
  EXPECT_EQ(lines, (std::vector<uint32_t>{101, 102}));
}

// A description with every node kind, every child kind, every condition type,
// notes, properties and links set by name.
const char* const kEveryKind =
    "dialog every.dlog\n"
    "set mChronology 4\n"
    "folder Main\nprop Mood string calm\n"
    "chain First\nprop Count int 3\nprop Loud bool true\nprop Pace float 0.5\nprop Tag symbol quick\n"
    "node Start begin\n"
    "node Exchange talk\nline 7\nnote aside\nline 8\n"
    "node Choices ask\n"
    "child Pre-Choice before\nnode Script think\n"
    "child Choice yes\ncond DlgConditionTime\ncond DlgConditionInput\ncond DlgConditionRule\nnode Text say\n"
    "child Choice no\nnode Jump back\nset mJumpToLink @talk\nset mJumpToName talk\n"
    "child Post-Choice after\nnode Notes jot\n"
    "end\n"
    "node Conditional pick\nchild Case one\nnode Wait pause\ncond DlgConditionTime\nend\n"
    "node Sequence steps\nchild Element e\nnode Chore act\nend\n"
    "node Parallel both\nchild PElement p\nnode Idle rest\nend\n"
    "node Logic decide\nnode Marker mark\nnode StoryBoard board\nnode \"Cancel Choices\" stop\n"
    "node Exit done\n";

TEST_F(DlgBuildTest, EveryKindItMakesWritesTheSameBytesAfterARead) {
  Dlg made;
  std::string fileName, error;
  ASSERT_TRUE(DlgDescription::Make(kEveryKind, made, fileName, error)) << error;
  EXPECT_EQ(made.GetNumNodes(), 18);  // one of each kind
  std::vector<uint8_t> first = Bytes(made);
  ASSERT_FALSE(first.empty());
  Dlg read;
  std::vector<uint8_t> copy = first;
  ASSERT_EQ(ReadInto(read, copy), eMetaOpResult_Succeeded);
  EXPECT_EQ(read.GetNumNodes(), 18);
  EXPECT_EQ(Bytes(read), first);
  auto* jump = dynamic_cast<DlgNodeJump*>(read.FirstNodeNamed(Symbol("back")));
  ASSERT_NE(jump, nullptr);
  ASSERT_NE(read.FindNode(jump->mJumpToLink.GetID()), nullptr);
  EXPECT_EQ(read.FindNode(jump->mJumpToLink.GetID())->mName, Symbol("talk"));
}

TEST_F(DlgBuildTest, DescriptionsItCannotMakeAreRefusedByLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const char* const chain = "dialog a.dlog\nfolder F\nchain C\n";
  const Case cases[] = {
      {"node Talk x\n", "line 4: no node kind Talk"},
      {"node Choices ask\nchild Chapter c\nend\n", "line 5: no child kind Chapter"},
      {"node Choices ask\nchild Case c\nend\n", "line 5: a Case is no child of that node's kind"},
      {"node Exit x\nset mLoudness 3\n", "line 5: no member mLoudness"},
      {"node Exchange x\nset mPriority loud\n", "line 5: mPriority does not take loud"},
      {"node Exchange x\nset mPriority @x\n", "line 5: mPriority takes no id"},
      {"node Exit x\ncond DlgConditionTime\n", "line 5: node x has no conditions"},
      {"node Wait x\ncond DlgNodeExit\n", "line 5: no condition type DlgNodeExit"},
      {"node Wait x\ncond Nothing\n", "line 5: no condition type Nothing"},
      {"node Exit x\nprop Count int many\n", "line 5: bad int many"},
      {"node Exit x\nprop Loud bool yes\n", "line 5: bad bool yes"},
  };
  for (const Case& c : cases) {
    Dlg dlg;
    std::string fileName, error;
    EXPECT_FALSE(DlgDescription::Make(std::string(chain) + c.text, dlg, fileName, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace dlgbuildtest
