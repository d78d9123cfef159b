// The acting-command parser: the forms a direction takes and what each
// fills in, the words that are skipped or held back as phrases, the palette
// classes found through the actor's style guides (the body guide and the
// override map's replacements included), texts of any length, typed
// parameter reads, stops matched to performs, and parses running on several
// threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "chore/ActingCommandParser.h"
#include "chore/ActingCommandSequence.h"
#include "chore/ActingKeys.h"
#include "chore/StyleGuide.h"
#include "chore/StyleGuideMapper.h"
#include "core/Matrix4.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeStreamOperations.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceLogicalLocation.h"
#include "scene/Agent.h"
#include "scene/AgentMap.h"
#include "types/EngineTypeRegistration.h"

namespace {

using Context = ActingCommandSequence::Context;

std::string Text(const String& s) { return std::string(s.c_str(), s.size()); }

// "key=value;" for every parameter, in key order.
std::string Params(const Context& c) {
  std::string out;
  for (const auto& [key, value] : c.mParams) out += Text(key) + "=" + Text(value) + ";";
  return out;
}

// A cast in the project's agent map: the speaker Sam (main guide with the
// classes happy and sad, body guide with happy), his body Sam-body, Bob (a
// guide with happy) and two actors whose names are phrases. Dog is an agent
// in the scene but no actor.
class ActingParserTest : public testing::Test {
 protected:
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();

    auto* preferences = Register<PropertySet>("prefs.prop");
    const String mapName("cast.amap");
    preferences->SetKeyValue<String>(Symbol("Agent Map"), &mapName, true);
    mpMap = Register<AgentMap>("cast.amap");
    AddEntry("SamAgent", "Sam", {"sam", "sam-body"});
    AddEntry("SamBodyAgent", "Sam-body", {"sam-body"});
    AddEntry("BobAgent", "Bob", {"bob"});
    AddEntry("OldManAgent", "Old Man", {});
    AddEntry("CatAgent", "Big Red Cat", {});
    AddGuide("sam.style", {"Happy", "sad"});
    AddGuide("sam-body.style", {"happy"});
    AddGuide("bob.style", {"happy"});
    mDog = Agent::Create(String("Dog"), nullptr);
  }
  void TearDown() override {
    Agent::Destroy(mDog);
    mHeld.clear();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
  }

  template <class T>
  T* Register(const char* name) {
    T* object = new T;
    mHeld.push_back(HandleTable::Get()->CreateHandleForObject(object, GetTypeDescription<T>(), true, Symbol(name)));
    return object;
  }
  void AddEntry(const char* agent, const char* actor, std::initializer_list<const char*> guides) {
    AgentMap::AgentMapEntry& e = mpMap->maAgents[String(agent)];
    e.mzName = agent;
    e.mzActor = actor;
    for (const char* g : guides) e.mazGuides.insert(String(g));
  }
  void AddGuide(const char* name, std::initializer_list<const char*> classes) {
    auto* guide = Register<StyleGuide>(name);
    for (const char* c : classes) guide->CreatePaletteClass(true)->mName = c;
  }

  AgentMap* mpMap = nullptr;
  Ptr<Agent> mDog;
  std::vector<HandleBase> mHeld;
};

// The states a walk passes through on single words, as the parse would feed
// them (phrases aside).
std::string StatesPassed(const char* text, const char* actor) {
  const ActingCommandParser& machine = GetActingCommandParser();
  Context context;
  context.mActor = actor;
  ActingCommandParser::Cursor cursor;
  machine.Start(cursor, &context);
  std::string states = Text(cursor.mCurrentState);
  const std::string all(text);
  size_t pos = 0;
  while ((pos = all.find_first_not_of(' ', pos)) != std::string::npos) {
    const size_t end = std::min(all.find(' ', pos), all.size());
    if (machine.FeedToken(cursor, String(all.substr(pos, end - pos).c_str()))) states += " " + Text(cursor.mCurrentState);
    pos = end;
  }
  return states;
}

TEST_F(ActingParserTest, MachineHasItsStatesAndEachFormWalksItsPath) {
  const ActingCommandParser& machine = GetActingCommandParser();
  EXPECT_EQ(&machine, &GetActingCommandParser());
  EXPECT_EQ(machine.GetNumStates(), 19);
  EXPECT_EQ(Text(machine.GetInitialState()), "START");
  int32_t transitions = 0;
  for (const char* name : {"START", "ACTOR", "LOOK", "ACT", "STOP", "PAUSE", "SILENT", "STOPLOOK", "STOPACT",
                           "LOOKPREPOSITION", "NATLANGMOD", "PALCLASS", "LOOKTARGET", "MODPALCLASS", "PAUSETIME",
                           "IMMEDIATELY", "LINELENGTH", "ALIAS", "ALIASID"}) {
    const auto* state = machine.FindState(String(name));
    ASSERT_NE(state, nullptr) << name;
    transitions += static_cast<int32_t>(state->mTransitions.size());
  }
  EXPECT_EQ(transitions, 38);

  const struct {
    const char* mpText;
    const char* mpStates;
  } rows[] = {
      {"look at Bob", "START LOOK LOOKPREPOSITION LOOKTARGET"},
      {"looking towards cam", "START LOOK LOOKPREPOSITION LOOKTARGET"},
      {"look Dog", "START LOOK LOOKTARGET"},
      {"act very happy", "START ACT NATLANGMOD MODPALCLASS"},
      {"Bob slightly happy", "START ACTOR NATLANGMOD MODPALCLASS"},
      {"happy", "START PALCLASS"},
      {"stop", "START STOP"},
      {"stop looking", "START STOP STOPLOOK"},
      {"stop acting happy", "START STOP STOPACT PALCLASS"},
      {"pause 1.5", "START PAUSE PAUSETIME"},
      {"immediately", "START IMMEDIATELY"},
      {"silent 3", "START SILENT LINELENGTH"},
      {"s 3", "START SILENT LINELENGTH"},
      {"alias 2", "START ALIAS ALIASID"},
      {"look at", "START LOOK LOOKPREPOSITION"},
  };
  for (const auto& r : rows) EXPECT_EQ(StatesPassed(r.mpText, "Sam"), r.mpStates) << r.mpText;
}

struct ParseRow {
  const char* mpText;
  const char* mpActor;
  bool mbValid;
  int32_t mKind;
  int32_t mCommand;
  const char* mpActorAfter;
  const char* mpParams;
};

void ExpectRows(const std::vector<ParseRow>& rows) {
  for (const ParseRow& r : rows) {
    Context c;
    EXPECT_EQ(c.Parse(String(r.mpText), String(r.mpActor)), r.mbValid) << r.mpText;
    EXPECT_EQ(c.mbValid, r.mbValid) << r.mpText;
    EXPECT_EQ(c.mKind, r.mKind) << r.mpText;
    EXPECT_EQ(c.mCommand, r.mCommand) << r.mpText;
    EXPECT_EQ(Text(c.mActor), r.mpActorAfter) << r.mpText;
    EXPECT_EQ(Params(c), r.mpParams) << r.mpText;
  }
}

TEST_F(ActingParserTest, EveryFormFillsItsContext) {
  ExpectRows({
      {"look at Bob", "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      {"looking towards cam", "Sam", true, 1, 0, "Sam", "looktarget=cam;"},
      {"look Dog", "Sam", true, 1, 0, "Sam", "looktarget=Dog;"},
      {"act very happy", "Sam", true, 0, 0, "Sam", "natlangmod=very;palclass=happy;stylename=Sam;"},
      {"Bob SLIGHTLY happy", "Sam", true, 0, 0, "BOB", "natlangmod=slightly;palclass=happy;stylename=BOB;"},
      {"happy", "Sam", true, 0, 0, "Sam", "palclass=happy;stylename=Sam;"},
      {"stop", "Sam", true, 3, 1, "Sam", ""},
      {"stop looking", "Sam", true, 1, 1, "Sam", ""},
      {"stop acting happy", "Sam", true, 0, 1, "Sam", "palclass=happy;stylename=Sam;"},
      {"pause 1.5", "Sam", true, 3, 2, "Sam", "pausetime=1.5;"},
      {"pause", "Sam", true, 3, 2, "Sam", ""},
      {"immediately", "Sam", true, 3, 2, "Sam", "pausetime=0;"},
      {"silent 3", "Sam", true, 3, 3, "Sam", "linelength=3;"},
      {"s 3", "Sam", true, 3, 3, "Sam", "linelength=3;"},
      {"alias 2", "Sam", true, 3, 4, "Sam", "aliasid=2;"},
      {"alias", "Sam", false, 3, 4, "Sam", ""},
      {"look at", "Sam", false, 1, 0, "Sam", ""},
  });
}

TEST_F(ActingParserTest, KeywordsCaseSkippedWordsAndNumbers) {
  ExpectRows({
      // "look" matches in any case; "pause" only as typed, and "2" leads nowhere from the start.
      {"LOOK at Bob", "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      {"Pause 2", "Sam", false, 3, 0, "Sam", ""},
      // Words that fit nowhere are skipped, also after a state without a way on.
      {"look banana at Bob", "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      {"look at Bob now", "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      // Commas and runs of blanks split words; a tab does not.
      {",look,, at   Bob,", "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      {"look\tat Bob", "Sam", false, 3, 0, "BOB", ""},
      // Zero counts as a number only as "0", ".0" or "0.0".
      {"pause 0.00", "Sam", true, 3, 2, "Sam", ""},
      {"pause 0.0", "Sam", true, 3, 2, "Sam", "pausetime=0.0;"},
      {"pause .0", "Sam", true, 3, 2, "Sam", "pausetime=.0;"},
      {"pause 3abc", "Sam", true, 3, 2, "Sam", "pausetime=3abc;"},
      {"pause 1e-9", "Sam", true, 3, 2, "Sam", ""},
      {"silent -2", "Sam", true, 3, 3, "Sam", "linelength=-2;"},
      {"", "Sam", false, 3, 0, "Sam", ""},
  });
  Context c(String("pause 3abc"), String("Sam"));
  float seconds = 0.0f;
  ASSERT_TRUE(c.GetFloatParam(String("pausetime"), seconds));
  EXPECT_FLOAT_EQ(seconds, 3.0f);
}

TEST_F(ActingParserTest, NamesOfSeveralWordsAreTriedAsPhrases) {
  ExpectRows({
      {"look at Old Man", "Sam", true, 1, 0, "Sam", "looktarget=OLD MAN;"},
      // Held-back phrases grow with every failing word: "Big", "Big Red", then "Big Red Cat".
      {"look Big Red Cat", "Sam", true, 1, 0, "Sam", "looktarget=BIG RED CAT;"},
      {"look Red Cat", "Sam", false, 1, 0, "Sam", ""},
      {"look Big Red X Cat", "Sam", false, 1, 0, "Sam", ""},
      // A phrase can be the speaking actor too.
      {"Old Man stop", "Sam", true, 3, 1, "OLD MAN", ""},
  });
}

TEST_F(ActingParserTest, PaletteClassesComeFromTheActorsGuides) {
  ExpectRows({
      // Class names ignore case; the word is stored as typed.
      {"HAPPY", "sam", true, 0, 0, "sam", "palclass=HAPPY;stylename=sam;"},
      {"sad", "Sam", true, 0, 0, "Sam", "palclass=sad;stylename=Sam;"},
      // Bob's guide has no "sad"; nobody speaking has no guide at all.
      {"sad", "Bob", false, 3, 0, "Bob", ""},
      {"happy", "", false, 3, 0, "", ""},
      {"happy", "Stranger", false, 3, 0, "Stranger", ""},
      // The body guide: found through the actor's hyphenated guide, stored for "Sam-body".
      {"body-happy", "Sam", true, 0, 0, "Sam", "palclass=body-happy;stylename=Sam-body;"},
      {"body-sad", "Sam", false, 3, 0, "Sam", ""},
  });

  // Without an agent for "Sam-body" the class is still accepted, with no style name.
  mpMap->maAgents.erase(String("SamBodyAgent"));
  ExpectRows({{"body-happy", "Sam", true, 0, 0, "Sam", "palclass=body-happy;stylename=;"}});
}

// The project's override map replaces an actor's guide only when the
// actor's own guide is available: a class found through the replacement of
// a guide that cannot load is accepted, with no style name.
TEST_F(ActingParserTest, AnOverrideStandsInOnlyForAnAvailableGuide) {
  AddEntry("AnnAgent", "Ann", {"ann"});  // "ann.style" does not exist
  auto* mapper = Register<StyleGuideMapper>("overrides.sgm");
  const Handle<StyleGuide> sam(ResourceAddress(Symbol("sam.style")));
  mapper->mStyleGuideMap[Handle<StyleGuide>(ResourceAddress(Symbol("ann.style")))] = sam;
  mapper->mStyleGuideMap[Handle<StyleGuide>(ResourceAddress(Symbol("bob.style")))] = sam;
  const String mapName("overrides.sgm");
  ProgramServices::GetPreferences().Get()->SetKeyValue<String>(ActingKeys::kStyleGuideOverrideMap, &mapName, true);
  ExpectRows({
      {"sad", "Bob", true, 0, 0, "Bob", "palclass=sad;stylename=Bob;"},
      {"sad", "Ann", true, 0, 0, "Ann", "palclass=sad;stylename=;"},
  });
}

TEST_F(ActingParserTest, TextsOfAnyLengthParseWhole) {
  std::string filler;
  for (int i = 0; i < 400; ++i) filler += "word" + std::to_string(i) + " ";
  ASSERT_GT(filler.size(), 2000u);
  const std::string tail = "look at " + filler + "Bob";
  const std::string phrase = "look " + filler + "Big Red Cat";
  const std::string late = filler + "pause 2";
  const std::string settled = "look at Bob " + filler + "Big Red Cat";  // settled at "Bob"
  ExpectRows({
      {settled.c_str(), "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      {tail.c_str(), "Sam", true, 1, 0, "Sam", "looktarget=BOB;"},
      {phrase.c_str(), "Sam", true, 1, 0, "Sam", "looktarget=BIG RED CAT;"},
      {late.c_str(), "Sam", true, 3, 2, "Sam", "pausetime=2;"},
  });
}

TEST_F(ActingParserTest, ASecondParseAddsToTheFirst) {
  Context c(String("look at Bob"), String("Sam"));
  EXPECT_FALSE(c.Parse(String("alias"), String("Bob")));
  EXPECT_EQ(c.mKind, 1);
  EXPECT_EQ(c.mCommand, 4);
  EXPECT_EQ(Text(c.mActor), "Bob");
  EXPECT_EQ(Params(c), "looktarget=BOB;");
}

TEST_F(ActingParserTest, TypedReadsOfParameters) {
  Context c;
  const struct {
    const char* mpValue;
    int32_t mInt;
    uint32_t mUInt;
    float mFloat;
  } rows[] = {
      {"42", 42, 42u, 42.0f},
      {"3abc", 3, 3u, 3.0f},
      {"abc", 0, 0u, 0.0f},
      {"  -5", -5, 4294967291u, -5.0f},
      {"1.75", 1, 1u, 1.75f},
      {"99999999999", INT32_MAX, 0xFFFFFFFFu, 99999999999.0f},
      {"-99999999999", INT32_MIN, 0xFFFFFFFFu, -99999999999.0f},
      {"-4294967295", INT32_MIN, 1u, -4294967295.0f},
  };
  for (const auto& r : rows) {
    c.mParams[String("v")] = String(r.mpValue);
    int32_t i = 7;
    uint32_t u = 7;
    float f = 7.0f;
    String s;
    EXPECT_TRUE(c.GetIntParam(String("v"), i));
    EXPECT_TRUE(c.GetUIntParam(String("v"), u));
    EXPECT_TRUE(c.GetFloatParam(String("v"), f));
    EXPECT_TRUE(c.GetStringParam(String("v"), s));
    EXPECT_EQ(i, r.mInt) << r.mpValue;
    EXPECT_EQ(u, r.mUInt) << r.mpValue;
    EXPECT_FLOAT_EQ(f, r.mFloat) << r.mpValue;
    EXPECT_EQ(Text(s), r.mpValue);
  }
  // A missing parameter (names are exact) leaves every out value alone.
  int32_t i = 7;
  uint32_t u = 7;
  float f = 7.0f;
  String s("kept");
  EXPECT_FALSE(c.GetIntParam(String("V"), i));
  EXPECT_FALSE(c.GetUIntParam(String("V"), u));
  EXPECT_FALSE(c.GetFloatParam(String("V"), f));
  EXPECT_FALSE(c.GetStringParam(String("V"), s));
  EXPECT_EQ(i, 7);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(Text(s), "kept");
}

TEST_F(ActingParserTest, StopsMatchThePerformsTheyStop) {
  const struct {
    const char* mpPerform;
    const char* mpPerformer;
    const char* mpStop;
    const char* mpStopper;
    bool mbMatches;
  } rows[] = {
      {"act very happy", "Sam", "stop", "Sam", true},              // a bare stop stops anything of the actor
      {"look at Bob", "Sam", "stop", "SAM", true},                 // actors ignore case
      {"happy", "Sam", "stop", "Bob", false},
      {"happy", "Sam", "stop acting happy", "Sam", true},
      {"act very happy", "Sam", "stop acting happy", "Sam", true},  // the perform may say more
      {"sad", "Sam", "stop acting happy", "Sam", false},
      {"happy", "Sam", "stop very happy", "Sam", false},           // the stop says more than the perform
      {"happy", "Sam", "stop looking", "Sam", false},              // other kind
      {"look at Bob", "Sam", "stop looking", "Sam", true},
      {"look at Bob", "Sam", "stop looking at Dog", "Sam", false},
      {"happy", "Sam", "sad", "Sam", false},                       // two performs
  };
  for (const auto& r : rows) {
    const Context perform(String(r.mpPerform), String(r.mpPerformer));
    const Context stop(String(r.mpStop), String(r.mpStopper));
    ASSERT_TRUE(perform.mbValid && stop.mbValid) << r.mpPerform << " / " << r.mpStop;
    EXPECT_EQ(perform.Matches(stop), r.mbMatches) << r.mpPerform << " / " << r.mpStop;
    EXPECT_EQ(stop.Matches(perform), r.mbMatches) << r.mpStop << " / " << r.mpPerform;
  }
  Context empty;
  EXPECT_TRUE(empty.ParamsContainedIn(Context(String("look at Bob"), String("Sam"))));
}

// What is still owned when the program exits was not lost: the cast stays
// alive to the end, as a long fuzzing run keeps it, and the leak check at
// exit must still find the blocks its pooled objects hold (each style
// guide's resource groups live in a heap block). So must it for a pooled
// set kept to the end with a value in a heap block and a list of children.
// The process exits with 0 unless the check reports a leak.
std::vector<PropertySet*>* gKeptToExit = nullptr;

TEST_F(ActingParserTest, WhatTheCastHoldsAtExitIsNotReportedLost) {
  const auto keepSets = [] {
    gKeptToExit = new std::vector<PropertySet*>{new PropertySet, new PropertySet};
    PropertySet& parent = *(*gKeptToExit)[0];
    const Matrix4 large;  // too large to live in the key itself
    parent.SetKeyValue<Matrix4>(Symbol("Large"), &large, true);
    (*gKeptToExit)[1]->AddParent(parent.GetHandleToSelf(), false, false, false, false);
  };
  const struct {
    const char* mpName;
    void (*mpKeep)();
  } rows[] = {
      {"the cast alone", [] {}},
      {"pooled sets with a heap value and a child", keepSets},
  };
  for (const auto& row : rows) {
    EXPECT_EXIT((row.mpKeep(), std::exit(0)), testing::ExitedWithCode(0), "") << row.mpName;
  }
}

// Parses share only the built machine: texts parsed at the same time on
// several threads each get their own result. The cast is left out (the
// scene and the actor maps belong to the main thread), so the words here are
// classified by themselves.
TEST(ActingParserThreadsTest, ParsesOnSeveralThreadsDoNotMeet) {
  const char* texts[] = {"look at cam", "pause 1.5", "silent 3", "alias 7", "stop looking", "immediately"};
  const char* expected[] = {"looktarget=cam;", "pausetime=1.5;", "linelength=3;", "aliasid=7;", "", "pausetime=0;"};
  std::vector<std::thread> threads;
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        Context c(String(texts[t]), String("Sam"));
        if (!c.mbValid || Params(c) != expected[t]) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(failures[t], 0) << texts[t];
}

}  // namespace
