// The Sequence node at run time: which element each run plays by the play
// positions, repeat counts, playback and lifetime modes; the shuffle; the
// position kept in the dialog state across runs; a stale saved order; and a
// look-ahead that uses no play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "DlgKinds2TestSupport.h"
#include "core/Random.h"
#include "dialog/dlg/DlgNodeInstanceSequence.h"
#include "dialog/dlg/DlgNodeSequence.h"

namespace kinds2test {
namespace {

// One element of a test sequence: its letter, play position and repeat.
struct SeqElem {
  char mLetter;
  const char* mPosition;
  const char* mRepeat;
};

// Ids in description order: folder 1, chain 2, the Sequence node 3, then
// per element its id 4 + 2i and its marker node 5 + 2i.
constexpr uint64_t kSequenceNode = 3;
// Ids go up in steps of two from 4, so the element at index 1 has id 6 and its marker node id 7.
// Both helpers depend on the order in which SequenceDialog writes its lines; a node or child added
// ahead of the elements there would shift every id.
uint64_t ElementId(size_t i) { return 4 + 2 * i; }
uint64_t MarkerId(size_t i) { return 5 + 2 * i; }

// Builds the description text that MakeDialog takes: folder, chain and Sequence node first, then a
// child and its marker node for each element, in the order of elems. That order is the description
// order, which differs from the play order when a position is eFirst or eLast. An empty elems
// gives a Sequence node without children.
std::string SequenceDialog(const char* playback, const char* lifetime, const std::vector<SeqElem>& elems,
                           const std::string& name = "seq.dlog") {
  std::string text = "dialog " + name + "\nfolder F\nchain C\nnode Sequence seq\n";
  text += std::string("set mPlaybackMode ") + playback + "\nset mLifetimeMode " + lifetime + "\n";
  for (const SeqElem& e : elems) {
    // Adding 32 turns an upper-case ASCII letter into its lower-case one, 'A' into 'a', so mLetter
    // must be in 'A' to 'Z'. The node's name thus differs from its element's.
    text += std::string("child Element ") + e.mLetter + "\nset mPlayPosition " + e.mPosition + "\nset mRepeat " +
            e.mRepeat + "\nnode \"Cancel Choices\" " + static_cast<char>(e.mLetter + 32) + "\n";
  }
  return text + "end\n";
}

class DlgSequenceRunTest : public Kinds2Fixture {
 protected:
  // Plays the sequence runs times; per run the letter of the element that
  // played, or '-' when none did.
  std::string Play(const Handle<Dlg>& dlg, const std::vector<SeqElem>& elems, int32_t runs) {
    std::string played;
    for (int32_t run = 0; run < runs; ++run) {
      std::vector<int32_t> before;
      // Execution counts add up in the dialog state across runs, so a count alone does not tell
      // what this run played. Only the difference from this snapshot does.
      for (size_t i = 0; i < elems.size(); ++i) before.push_back(Count(MarkerId(i)));
      // The run must come to an end even when no element is left to play; such a run is recorded
      // as '-'.
      EXPECT_GT(RunToEnd(dlg, kSequenceNode), 0);
      char letter = '-';
      // Compares each marker's count with the snapshot. If two markers changed in one run, the
      // later in description order would win, so each run adds exactly one character.
      for (size_t i = 0; i < elems.size(); ++i)
        if (Count(MarkerId(i)) != before[i]) letter = elems[i].mLetter;
      played += letter;
    }
    return played;
  }

  // A new instance of the Sequence node on a context of that mode.
  Ptr<DlgNodeInstanceSequence> NewInstance(const Handle<Dlg>& dlg, int32_t mode) {
    Ptr<DlgNodeInstance> made;
    // CreateInstance hands back the base type. The cast gives an empty Ptr for another kind of
    // instance, which is why callers assert the result before using it.
    mpDlg->FindNode(Id(kSequenceNode))->CreateInstance(made, MakeContext(dlg, mode), Handle<Dlg>());
    return Ptr<DlgNodeInstanceSequence>(dynamic_cast<DlgNodeInstanceSequence*>(made.get()));
  }
};

// Each row is one dialog and the letters its runs must give. In the first row the description
// order is E B A C D; eFirst moves A to the front, eLast moves E to the end, and B, C, D keep
// their order, so five runs give ABCDE and runs six and seven begin again with AB.
TEST_F(DlgSequenceRunTest, RunsPlayTheElementsByPositionRepeatAndLifetime) {
  struct Row {
    const char* mName;
    const char* mLifetime;
    std::vector<SeqElem> mElems;
    int32_t mRuns;
    const char* mPlayed;
  };
  const Row rows[] = {
      {"first and last placed, looping",
       "eLooping",
       {{'E', "eLast", "eOne"}, {'B', "eUnspecified", "eOne"}, {'A', "eFirst", "eOne"}, {'C', "eUnspecified", "eOne"},
        {'D', "eUnspecified", "eOne"}},
       7,
       "ABCDEAB"},
      {"repeat the final element", "eSingleSequenceRepeatFinal",
       {{'F', "eUnspecified", "eOne"}, {'S', "eUnspecified", "eOne"}}, 5, "FSSSS"},
      {"single sequence finishes", "eSingleSequence",
       {{'F', "eUnspecified", "eOne"}, {'S', "eUnspecified", "eOne"}}, 4, "FS--"},
      {"two plays in a row", "eLooping", {{'X', "eUnspecified", "eTwo"}, {'Y', "eUnspecified", "eOne"}}, 6,
       "XXYXXY"},
      {"unlimited plays", "eLooping", {{'U', "eUnspecified", "eIndefinitely"}, {'V', "eUnspecified", "eOne"}}, 3,
       "UUU"},
      // A repeat value past the known ones counts as one play.
      {"out-of-range repeat", "eLooping", {{'P', "eUnspecified", "eMaxPlusOne"}, {'Q', "eUnspecified", "eOne"}}, 4,
       "PQPQ"},
  };
  int32_t n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mName);
    // Ids are the same in every row's dialog, so each row begins with an empty state and its own
    // dialog name.
    mpState->ClearAll();
    const std::string name = "seq" + std::to_string(++n) + ".dlog";
    const Handle<Dlg> dlg = MakeDialog(SequenceDialog("eSequential", row.mLifetime, row.mElems, name));
    EXPECT_EQ(Play(dlg, row.mElems, row.mRuns), row.mPlayed);
  }
}

TEST_F(DlgSequenceRunTest, CountsACompleteCycleAndMarksAFinishedSequenceInvisible) {
  const std::vector<SeqElem> elems = {{'F', "eUnspecified", "eOne"}, {'S', "eUnspecified", "eOne"}};
  const Handle<Dlg> dlg = MakeDialog(SequenceDialog("eSequential", "eSingleSequence", elems));
  EXPECT_EQ(Play(dlg, elems, 2), "FS");
  // Two runs have used up both elements. This third instance is not updated, so the finished flag
  // and the cycle count checked below come from what those runs left behind.
  Ptr<DlgNodeInstanceSequence> sequence = NewInstance(dlg, DlgContext::eModeRun);
  ASSERT_TRUE(sequence);
  EXPECT_TRUE(sequence->mbFinished);
  EXPECT_EQ(sequence->mCompleteCycles, 1);
  DlgNode* node = mpDlg->FindNode(Id(kSequenceNode));
  EXPECT_FALSE(sequence->EvaluateVisibility(node, Ptr<DlgContext>(sequence.get())));
}

TEST_F(DlgSequenceRunTest, SkipsHiddenElementsAndPlaysNothingWhenAllAreHidden) {
  const std::vector<SeqElem> elems = {
      {'A', "eUnspecified", "eOne"}, {'B', "eUnspecified", "eOne"}, {'C', "eUnspecified", "eOne"}};
  const Handle<Dlg> dlg = MakeDialog(SequenceDialog("eSequential", "eLooping", elems));
  // Hides B, the element at index 1. The cycle shrinks to A and C, and B costs no run: four runs
  // give ACAC, not A-CA.
  Hide(ElementId(1));
  EXPECT_EQ(Play(dlg, elems, 4), "ACAC");
  Hide(ElementId(0));
  Hide(ElementId(2));
  EXPECT_EQ(Play(dlg, elems, 2), "--");
}

TEST_F(DlgSequenceRunTest, ShufflesTheMiddleAndNeverOpensACycleWithTheLastOne) {
  // Puts the global generator back to its default-constructed state, so that numbers drawn by
  // earlier tests do not change the shuffles seen here.
  Random::Global() = Random();
  const std::vector<SeqElem> elems = {{'A', "eFirst", "eOne"},
                                      {'B', "eUnspecified", "eOne"},
                                      {'C', "eUnspecified", "eOne"},
                                      {'D', "eUnspecified", "eOne"},
                                      {'E', "eLast", "eOne"}};
  const Handle<Dlg> dlg = MakeDialog(SequenceDialog("eShuffle", "eLooping", elems));
  // Twelve cycles of five runs, kept as one string so that neighbouring cycles can be compared.
  // Cycle k takes the characters from 5k to 5k + 4.
  const std::string played = Play(dlg, elems, 5 * 12);
  std::set<std::string> middles;
  for (size_t cycle = 0; cycle < 12; ++cycle) {
    const std::string c = played.substr(cycle * 5, 5);
    SCOPED_TRACE(c);
    EXPECT_EQ(c.front(), 'A');
    EXPECT_EQ(c.back(), 'E');
    std::string middle = c.substr(1, 3);
    middles.insert(middle);
    std::string sorted = middle;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the middle must be BCD: each of the three plays exactly once per cycle, in whatever
    // order.
    EXPECT_EQ(sorted, "BCD");
    if (cycle > 0) {
      // Index 5 * cycle - 2 is the last middle letter of the cycle before: for cycle 1 it is index
      // 3, just ahead of the closing E at index 4.
      EXPECT_NE(middle.front(), played[cycle * 5 - 2]);
    }
  }
  EXPECT_GT(middles.size(), 1u);  // the order does change
}

TEST_F(DlgSequenceRunTest, KeepsItsPositionInTheStateAndRebuildsAStaleOrder) {
  const std::vector<SeqElem> elems = {
      {'A', "eUnspecified", "eOne"}, {'B', "eUnspecified", "eOne"}, {'C', "eUnspecified", "eOne"}};
  const Handle<Dlg> dlg = MakeDialog(SequenceDialog("eSequential", "eLooping", elems));
  EXPECT_EQ(Play(dlg, elems, 2), "AB");

  // The saved records: every element in play order, A and B used up.
  auto* node = static_cast<DlgNodeSequence*>(mpDlg->FindNode(Id(kSequenceNode)));
  DCArray<DlgNodeInstanceSequence::ElemInstanceData> saved;
  ASSERT_TRUE(mpState->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eElemData), &saved, 1));
  ASSERT_EQ(saved.GetSize(), 3);
  EXPECT_EQ(saved[0].mElemID, Id(ElementId(0)));
  EXPECT_EQ(saved[0].miCurNumUsesRemaining, 0);
  // C has not played yet, so its single use is still there.
  EXPECT_EQ(saved[2].miCurNumUsesRemaining, 1);
  int32_t index = -1;
  ASSERT_TRUE(mpState->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eCurElemIndex), &index, 1));
  // The index counts from 0 and names the element to play next: after A and B it is 2, for C.
  EXPECT_EQ(index, 2);

  // B leaves the data: the saved order no longer fits and starts again.
  Ptr<DlgChild> removed = node->mElements.mChildren[1];
  node->mElements.mChildren.RemoveElement(1);
  delete removed.get();
  const std::vector<SeqElem> left = {elems[0], elems[2]};
  std::string played;
  for (int32_t run = 0; run < 3; ++run) {
    // Play cannot be used here, as it derives ids from list positions: with only A and C it would
    // look for C at marker 7, which was B's. The remaining nodes keep their first ids, so C is
    // still counted at MarkerId(2).
    const int32_t a = Count(MarkerId(0)), c = Count(MarkerId(2));
    ASSERT_GT(RunToEnd(dlg, kSequenceNode), 0);
    played += Count(MarkerId(0)) != a ? 'A' : Count(MarkerId(2)) != c ? 'C' : '-';
  }
  // The saved index 2 lies past the two elements left. The rebuilt order starts at A instead of
  // going on with C, plays C, then loops to A.
  EXPECT_EQ(played, "ACA");
}

TEST_F(DlgSequenceRunTest, AnEvaluatingLookAheadNamesTheElementWithoutUsingAPlay) {
  const std::vector<SeqElem> elems = {{'A', "eUnspecified", "eOne"}, {'B', "eUnspecified", "eOne"}};
  const Handle<Dlg> dlg = MakeDialog(SequenceDialog("eSequential", "eLooping", elems));
  // Asking twice shows that nothing is used up: had the first look-ahead taken a play, the second
  // would name B. The real runs afterwards still begin with A.
  for (int32_t ask = 0; ask < 2; ++ask) {
    Ptr<DlgNodeInstanceSequence> sequence = NewInstance(dlg, DlgContext::eModeEvaluate);
    ASSERT_TRUE(sequence);
    DlgObjID child;
    EXPECT_TRUE(sequence->HasRunningChild(child));
    EXPECT_EQ(child, Id(ElementId(0)));
  }
  EXPECT_EQ(Play(dlg, elems, 2), "AB");
}

}  // namespace
}  // namespace kinds2test
