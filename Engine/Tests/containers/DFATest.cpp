// The state machine over named states: building it (a taken name, a missing
// source state, a replaced transition), walking it with independent cursors
// (classifier, entry actions with the input as fed, refused inputs leaving
// the cursor alone), and the description of its state record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/DFA.h"
#include "types/EngineTypeRegistration.h"

namespace dfatest {

namespace {

using Machine = DFA<String>;

std::string Text(const String& s) { return std::string(s.c_str(), s.size()); }

// The entry actions append "state:input" to the walk's log.
using Log = std::vector<std::string>;
void EnterWord(const String& input, void* pLog) { static_cast<Log*>(pLog)->push_back("WORD:" + Text(input)); }
void EnterNumber(const String& input, void* pLog) { static_cast<Log*>(pLog)->push_back("NUMBER:" + Text(input)); }

// Digits are "num", everything else is its own category.
void Classify(const String& input, String& category, void*) {
  const bool digits = !input.empty() && Text(input).find_first_not_of("0123456789") == std::string::npos;
  category = digits ? String("num") : input;
}

// START -word-> WORD (accepting) -num-> NUMBER (accepting, no way out).
Machine MakeMachine() {
  Machine m;
  m.AddState(String("START"), false, nullptr);
  m.AddState(String("WORD"), true, &EnterWord);
  m.AddState(String("NUMBER"), true, &EnterNumber);
  m.SetInitialState(String("START"));
  m.AddTransition(String("START"), String("word"), String("WORD"));
  m.AddTransition(String("WORD"), String("num"), String("NUMBER"));
  m.SetClassifier(&Classify);
  return m;
}

TEST(DFATest, BuildingKeepsTheFirstStateOfANameAndReplacesTransitions) {
  Machine m = MakeMachine();
  m.AddState(String("WORD"), false, nullptr);  // taken: unchanged
  ASSERT_NE(m.FindState(String("WORD")), nullptr);
  EXPECT_TRUE(m.FindState(String("WORD"))->mbAccepting);
  EXPECT_EQ(m.FindState(String("WORD"))->mpEntryAction, &EnterWord);
  EXPECT_EQ(m.FindState(String("word")), nullptr);  // names are exact
  EXPECT_EQ(m.GetNumStates(), 3);

  EXPECT_FALSE(m.AddTransition(String("NOWHERE"), String("word"), String("WORD")));
  EXPECT_EQ(m.GetNumStates(), 3);  // no state made for the missing source

  ASSERT_TRUE(m.AddTransition(String("START"), String("word"), String("NUMBER")));
  const auto& transitions = m.FindState(String("START"))->mTransitions;
  ASSERT_EQ(transitions.size(), 1u);
  EXPECT_EQ(Text(transitions.find(String("word"))->second), "NUMBER");
}

TEST(DFATest, CursorsWalkOneMachineIndependently) {
  const Machine m = MakeMachine();
  Log first, second;
  Machine::Cursor a, b;
  m.Start(a, &first);
  m.Start(b, &second);
  EXPECT_EQ(Text(a.mCurrentState), "START");
  EXPECT_FALSE(a.mbAccepting);

  // A refused input (no transition on its category) leaves the cursor as it was.
  EXPECT_FALSE(m.FeedToken(a, String("42")));
  EXPECT_EQ(Text(a.mCurrentState), "START");

  EXPECT_TRUE(m.CanMove(a));
  EXPECT_TRUE(m.FeedToken(a, String("word")));
  EXPECT_TRUE(a.mbAccepting);
  EXPECT_TRUE(m.FeedToken(a, String("0042")));  // the action sees the input, not its category
  EXPECT_EQ(Text(a.mCurrentState), "NUMBER");
  EXPECT_FALSE(m.FeedToken(a, String("word")));  // a state without transitions refuses all
  EXPECT_FALSE(m.CanMove(a));

  EXPECT_EQ(Text(b.mCurrentState), "START");  // the other walk has not moved
  EXPECT_TRUE(m.FeedToken(b, String("word")));
  EXPECT_EQ(first, (Log{"WORD:word", "NUMBER:0042"}));
  EXPECT_EQ(second, (Log{"WORD:word"}));
}

TEST(DFATest, WithoutClassifierOrStartStateInputsAreTheirOwnCategory) {
  Machine m;
  Machine::Cursor c;
  m.Start(c, nullptr);  // no states at all: nothing is accepted
  EXPECT_FALSE(m.FeedToken(c, String("x")));

  m.AddState(String(""), false, nullptr);  // the default start name is empty
  m.AddState(String("X"), true, nullptr);
  m.AddTransition(String(""), String("x"), String("X"));
  m.AddTransition(String("X"), String("y"), String("MISSING"));
  m.Start(c, nullptr);
  EXPECT_FALSE(m.FeedToken(c, String("X")));  // categories are compared exactly
  EXPECT_TRUE(m.FeedToken(c, String("x")));
  EXPECT_TRUE(c.mbAccepting);
  // A transition to a state that does not exist moves the walk there, not
  // accepting, and nothing goes on from it.
  EXPECT_TRUE(m.FeedToken(c, String("y")));
  EXPECT_FALSE(c.mbAccepting);
  EXPECT_FALSE(m.FeedToken(c, String("x")));
}

TEST(DFATest, StateRecordIsMadeAndCopiedThroughItsDescription) {
  RegisterEngineTypes();
  MetaClassDescription* d = GetTypeDescription<Machine::State<String>>();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetTypeName().c_str(), "DFA<String>::State<String>");
  EXPECT_EQ(d->mpFirstMember, nullptr);

  auto* fresh = static_cast<Machine::State<String>*>(d->New());
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->mTransitions.empty());
  EXPECT_TRUE(fresh->mName.empty());
  EXPECT_FALSE(fresh->mbAccepting);
  EXPECT_EQ(fresh->mpEntryAction, nullptr);
  d->Delete(fresh);

  const Machine m = MakeMachine();
  const Machine::State<String>& source = *m.FindState(String("WORD"));
  alignas(Machine::State<String>) unsigned char place[sizeof(Machine::State<String>)];
  d->CopyConstruct(place, &source);
  auto* copy = reinterpret_cast<Machine::State<String>*>(place);
  EXPECT_EQ(Text(copy->mName), "WORD");
  EXPECT_TRUE(copy->mbAccepting);
  EXPECT_EQ(copy->mpEntryAction, &EnterWord);
  ASSERT_EQ(copy->mTransitions.size(), 1u);
  EXPECT_EQ(Text(copy->mTransitions.find(String("num"))->second), "NUMBER");
  d->Destroy(copy);
}

}  // namespace

}  // namespace dfatest
