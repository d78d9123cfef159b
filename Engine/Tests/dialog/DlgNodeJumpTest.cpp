// The Jump node: its stored form and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "DlgKindATestSupport.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "support/RecordingMetaStream.h"

namespace {

using namespace dlgkindatest;

class DlgNodeJumpTest : public KindAFixture {
 protected:
  static void Fill(DlgNodeJump& node) {
    FillNodeBase(node, 90);
    node.mJumpToLink = DlgNodeLink(Id(95), 2);
    node.mJumpToName = Symbol("the gate");
    node.mJumpTargetClass = DlgNodeJump::eToParent;
    node.mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
    node.mVisibilityBehavior = DlgNodeJump::eObeyVisibility;
    node.mChoiceTransparency = 5;
    node.mhJumpToDlg = Handle<Dlg>(ResourceAddress("other.dlog"));
  }
};

// All eight members come back; the transparency is stored right before the
// visibility behaviour, the reverse of their order in the node.
TEST_F(DlgNodeJumpTest, RoundTripsByteForByteWithTheTransparencyFirst) {
  DlgNodeJump node;
  Fill(node);
  DlgNodeJump read;
  ExpectByteRoundTrip(node, read);
  EXPECT_EQ(read.GetID(), Id(90));
  EXPECT_EQ(read.mJumpToLink.GetID(), Id(95));
  EXPECT_EQ(read.mJumpToLink.mRequiredCCType, 2);
  EXPECT_EQ(read.mJumpToName, Symbol("the gate"));
  EXPECT_EQ(read.mJumpTargetClass, DlgNodeJump::eToParent);
  EXPECT_EQ(read.mJumpBehavior, DlgNodeJump::eJumpExecuteAndReturn);
  EXPECT_EQ(read.mVisibilityBehavior, DlgNodeJump::eObeyVisibility);
  EXPECT_EQ(read.mChoiceTransparency, 5);
  EXPECT_EQ(read.mhJumpToDlg.GetObjectName(), Symbol("other.dlog"));

  RecordingMetaStream out;
  ASSERT_EQ(Meta::PerformSerialize(&node, GetTypeDescription<DlgNodeJump>(), nullptr, &out), 1);
  const typetest::Bytes run = typetest::Expect().U32(2).U32(5).U32(2).b;
  EXPECT_NE(std::search(out.bytes.begin(), out.bytes.end(), run.begin(), run.end()), out.bytes.end())
      << "behaviour 2, transparency 5, then visibility behaviour 2";
}

TEST_F(DlgNodeJumpTest, CopyTakesEveryFieldAndTheSameDialog) {
  DlgNodeJump node;
  Fill(node);
  const DlgNodeJump copy(node);
  EXPECT_EQ(copy.GetID(), Id(90));
  EXPECT_EQ(copy.mJumpToLink.GetID(), Id(95));
  EXPECT_EQ(copy.mJumpToLink.mRequiredCCType, 2);
  EXPECT_EQ(copy.mJumpToName, Symbol("the gate"));
  EXPECT_EQ(copy.mJumpTargetClass, DlgNodeJump::eToParent);
  EXPECT_EQ(copy.mJumpBehavior, DlgNodeJump::eJumpExecuteAndReturn);
  EXPECT_EQ(copy.mVisibilityBehavior, DlgNodeJump::eObeyVisibility);
  EXPECT_EQ(copy.mChoiceTransparency, 5);
  EXPECT_EQ(copy.mhJumpToDlg.GetHandleObjectInfo(), node.mhJumpToDlg.GetHandleObjectInfo());
  EXPECT_EQ(copy.mpWeakPointerSlot, nullptr);
}

}  // namespace
