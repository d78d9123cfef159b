// The node-dialog script functions driven from Lua, apart from running
// dialogs: registration, the kind names, how dialogs and objects are named
// and returned, walking a dialog's graph, user properties, line listings,
// the editing functions that change nothing, and the answers every function
// gives when the node-dialog system is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LuaDlgTestSupport.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "script/ScriptFunctionGroups.h"

namespace rtluatest {
namespace {

// Ids follow the description's order (1 up).
const char* const kHall =
    "dialog hall.dlog\n"
    "folder Main\n"
    "chain Opening\n"              // 2
    "node Start begin\n"           // 3
    "node Exchange greet\n"        // 4
    "line 11\nline 12\nline 13\nline 14\n"
    "node Choices ask\n"           // 5
    "child Pre-Choice pre\n"       // 6
    "node Text musing\n"           // 7
    "child Choice one\n"           // 8
    "node Exchange answer\n"       // 9
    "child Choice two\n"           // 10
    "node Jump back\n"             // 11
    "set mJumpTargetClass 2\n"
    "set mJumpBehavior 2\n"
    "child Choice three\n"         // 12
    "node Jump named\n"            // 13
    "set mJumpToName begin\n"
    "set mJumpBehavior 3\n"
    "child Post-Choice post\n"     // 14
    "node Exit bye\n"              // 15
    "end\n"
    "node Exit done\n"             // 16
    "folder cut\n"                 // 17
    "chain Hidden\n"               // 18
    "node Text cutaway\n"          // 19
    "folder Extra\n"               // 20
    "chain Side\n"                 // 21
    "node Text 7\n"                // 22
    "node Text one\n"              // 23
    "node Jump nowhere\n"          // 24
    "set mJumpToName nobody\n";

// Every test gets the hall dialog built anew from kHall, so a test may alter its links or
// properties without touching the next one. The "dlg_id: N" texts expected below are the numbers
// noted beside kHall; inserting an object there shifts all later ids and the expectations with
// them. Eval answers the number of results, a colon, then the values with strings in quotes, so
// "1:nil" is one nil while "0:" is no result at all.
class LuaDlgGroupTest : public LuaDlgFixture {
 protected:
  void SetUp() override {
    LuaDlgFixture::SetUp();
    mpHall = MakeDialog(kHall);
  }
  // The same object that scripts reach as 'hall': a link or property changed through this pointer
  // is what the next Lua call sees. The fixture only borrows it and never deletes it.
  Dlg* mpHall = nullptr;
};

// Compared entry by entry with the registration list, so both the order and the length count. A
// function added to the group needs its name here at the same position, not just at the end.
const std::vector<std::string> kNames = {
    "DlgSetBehaviorAllowEndlessLangAliasChain", "DlgEnable20System", "DlgIs20SystemEnabled",
    "DlgAddCallbackChoicesAvailable", "DlgAddCallbackChoicesChanged", "DlgAddCallbackDialogBegin",
    "DlgAddCallbackDialogEnd", "DlgSetCallbackNodeBegin", "DlgSetCallbackNodeEnd", "DlgRun", "DlgRunAndWait",
    "DlgWait", "DlgGetCurPlaybackController", "DlgIsRunning", "DlgStop", "DlgStopAfterNodeCompletes", "DlgPause",
    "DlgResume", "DlgClearRuntimeState", "DlgSetTrace", "DlgGetChoices", "DlgSelectChoice", "DlgGetCurrentDialog",
    "DlgGetCurrentNode", "DlgChoiceLeadsToUnplayedNode", "DlgFindNode", "DlgNodeGetNextNode", "DlgNodeGetPrevNode",
    "DlgNodeGetParentNode", "DlgNodeGetChildNodes", "DlgNodeGetJumpTarget", "DlgObjectLeadsToUnplayedNode",
    "DlgEvaluateToNode", "DlgEvaluateToNodeMultiType", "DlgCollectNodesOfType", "DlgGetChainHeadNodes",
    "DlgGetNodeName", "DlgIsObjVisible", "DlgGetObjUserPropsValue", "DlgUserPropIsLocal", "DlgGetTextNodeText",
    "DlgExchangeGetChore", "DlgGetExchangeNodeText", "DlgGetExchangeNodeTextIDs", "DlgGetExchangeNodeSpeakers",
    "DlgGetExchangeNodeSpeakerNames", "DlgSetExchangeChoreAgentRemap", "DlgClearExchangeChoreAgentRemap",
    "DlgChoicesGetDisplayProps", "DlgGetJumpBehavior", "DlgStartGetOutputIndex", "DlgSetScriptNodeBlockingDefault",
    "DlgAddNode", "DlgSetJumpData", "DlgSetChore", "DlgSetBoolRuleCondition", "DlgNodeSetBoolRuleVisibility",
    "DlgNodeSetIntRuleVisibility", "DlgNodeSetFloatRuleVisibility", "DlgSetNodeName", "DlgSetScriptText",
    "DlgAddExchangeText", "DlgSetTimeCondition", "DlgSetSequenceNodeData", "DlgInsertNode", "DlgTextNodeSetText",
    "DlgSetObjUserPropsValue", "DlgFindAliases", "DlgGetActorAgentNames", "DlgPreload"};

TEST_F(LuaDlgGroupTest, TheSeventyFunctionsAreGlobalsInTheirOrder) {
  std::vector<std::string> names;
  // The registrations form a linked list through mpNext; walking it from the first gives the
  // registered order, which a lookup of each global in Lua could not show.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gNodeDialogs.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, kNames);
  // With no table name the functions are plain globals, which is why the next check can ask for
  // type(name) without a prefix.
  EXPECT_EQ(ScriptFunctionGroups::gNodeDialogs.GetTableName(), nullptr);
  for (const std::string& name : kNames) EXPECT_EQ(Eval("type(" + name + ")"), "1:\"function\"") << name;
}

// The kind a name stands for is read back indirectly: setting a node callback stores the
// callback's name under the kind's number, so the key left in the map is the translated kind. The
// begin and end setters are both tried, since each takes a kind name of its own.
TEST_F(LuaDlgGroupTest, KindNamesGiveTheirClassIdsWithoutRegardToCase) {
  const struct {
    const char* mpName;
    int32_t mKind;  // 20: nothing registered
  } cases[] = {{"choices", 1},  {"Conditional", 2},  {"CHORE", 3},         {"exchange", 4},   {"EXCHANGE", 4},
               {"exit", 5},     {"idle", 6},         {"jump", 7},          {"logic", 8},      {"script", 9},
               {"sequence", 10}, {"start", 11},      {"text", 12},         {"wait", 13},      {"notes", 14},
               {"Cancel Choices", 15}, {"parallel", 16}, {"marker", 17},   {"StoryBoard", 18}, {"ALL", 21},
               {"choices child", 22}, {"conditional child", 23}, {"exchanges", 20}, {"", 20}};
  for (const auto& c : cases) {
    // Both maps are static and keep their entries between passes. Emptying them first makes the
    // entry found by begin() the one this pass added, whatever its number.
    DlgManager::sNodeBeginCallbacks.clear();
    DlgManager::sNodeEndCallbacks.clear();
    EXPECT_EQ(Eval(std::string("DlgSetCallbackNodeBegin('onBegin', '") + c.mpName + "')"), "0:") << c.mpName;
    Run(std::string("DlgSetCallbackNodeEnd('onEnd', '") + c.mpName + "')");
    // An unknown name such as 'exchanges', or the empty name, must leave both maps empty. It
    // raises no Lua error and stores nothing under 20 either.
    if (c.mKind == 20) {
      EXPECT_TRUE(DlgManager::sNodeBeginCallbacks.empty()) << c.mpName;
      EXPECT_TRUE(DlgManager::sNodeEndCallbacks.empty()) << c.mpName;
      continue;
    }
    // The size is asserted, not just expected, because the next lines dereference begin(), which
    // is undefined on an empty map.
    ASSERT_EQ(DlgManager::sNodeBeginCallbacks.size(), 1u) << c.mpName;
    EXPECT_EQ(DlgManager::sNodeBeginCallbacks.begin()->first, c.mKind) << c.mpName;
    EXPECT_EQ(DlgManager::sNodeBeginCallbacks.begin()->second, String("onBegin"));
    ASSERT_EQ(DlgManager::sNodeEndCallbacks.size(), 1u) << c.mpName;
    EXPECT_EQ(DlgManager::sNodeEndCallbacks.begin()->first, c.mKind) << c.mpName;
  }
  Run("DlgSetCallbackNodeBegin('later', 'exchange')");
  EXPECT_EQ(DlgManager::sNodeBeginCallbacks[4], String("later")) << "a later name replaces the earlier one";
  // The maps belong to the class and outlive this test's fixture, so callback names left here
  // could be looked up by dialogs that run in later tests.
  DlgManager::sNodeBeginCallbacks.clear();
  DlgManager::sNodeEndCallbacks.clear();
}

// Each case looks for 'greet', which is object 4 in the hall dialog, so "dlg_id: 4" proves that
// the first argument led to that dialog and "nil" that it led nowhere. A name without an
// extension, or with just the dot, is taken as a .dlog; a different extension is kept, so
// 'hall.prop' finds no dialog. Values that are neither a name nor a resource give nil and no
// error.
TEST_F(LuaDlgGroupTest, DialogArgumentsNameTheDialogResource) {
  const struct {
    const char* mpArgument;
    const char* mpExpected;
  } cases[] = {{"'hall'", "dlg_id: 4"},
               {"'hall.'", "dlg_id: 4"},
               {"'hall.dlog'", "dlg_id: 4"},
               {"'HALL.DLOG'", "dlg_id: 4"},
               {"RtluaSymbol('hall.dlog')", "dlg_id: 4"},
               {"'hall.prop'", "nil"},
               {"'elsewhere'", "nil"},
               {"nil", "nil"},
               {"true", "nil"},
               {"{}", "nil"}};
  for (const auto& c : cases)
    EXPECT_EQ(Eval(std::string("D(DlgFindNode(") + c.mpArgument + ", 'greet'))"), std::string("1:\"") + c.mpExpected + "\"")
        << c.mpArgument;

  // The dialog's own script object names it; another resource's never does.
  EXPECT_EQ(Eval("D(DlgFindNode(DlgFindNode('hall', 'ask').Dlog, 'greet'))"), "1:\"dlg_id: 4\"");
  // A real, loadable resource of another type, so the nil below comes from its not being a dialog
  // and not from a bad handle.
  Handle<PropertySet> other;
  MakeNamed("other.prop", &other);
  // PushHandle must leave exactly one value on the Lua stack, because lua_setglobal pops one value
  // and stores it as the global that the next call uses.
  ASSERT_EQ(ScriptManager::PushHandle(L, other), 1);
  lua_setglobal(L, "otherResource");
  EXPECT_EQ(Eval("D(DlgFindNode(otherResource, 'greet'))"), "1:\"nil\"");
}

// A text that starts with the "dlg_id: " prefix is read as an id, anything else as a name. Digits
// are taken up to the first other character, so 'dlg_id: 4x' is 4 and 'dlg_id: x4' has no id. The
// number 7 finds object 22, the node named "7", and not object 7, which is 'musing'. For names,
// nodes are preferred to children: 'one' is node 23 although the choice 'one' has the lower id 8.
TEST_F(LuaDlgGroupTest, ObjectReferencesReadIdTextsAndNames) {
  const struct {
    const char* mpReference;
    const char* mpExpected;
  } cases[] = {{"'dlg_id: 4'", "dlg_id: 4"},
               {"'greet'", "dlg_id: 4"},
               {"RtluaSymbol('greet')", "dlg_id: 4"},
               {"'dlg_id: 8'", "dlg_id: 8"},          // a child
               {"'two'", "dlg_id: 10"},
               {"'one'", "dlg_id: 23"},               // a node and a child of that name: the node
               {"7", "dlg_id: 22"},                   // a number is a name
               {"'dlg_id: 0'", "nil"},                // the null id
               {"'dlg_id: '", "nil"},
               {"'dlg_id: x4'", "nil"},
               {"'dlg_id:  4'", "nil"},               // a second blank stops the digits
               {"'dlg_id: dlg_id: 4'", "dlg_id: 4"},  // every prefix goes
               {"'DLG_ID: 4'", "nil"},                // other letter case: a name
               {"'dlg_id: 4x'", "dlg_id: 4"},
               {"'dlg_id: 999'", "nil"},
               {"nil", "nil"},
               {"{}", "nil"}};
  for (const auto& c : cases)
    EXPECT_EQ(Eval(std::string("D(DlgFindNode('hall', ") + c.mpReference + "))"), std::string("1:\"") + c.mpExpected + "\"")
        << c.mpReference;
}

// A descriptor carries its id under two keys with equal values, and that id can be handed back to
// DlgFindNode to reach the same object. Children such as 'pre' get the same fields as nodes, with
// the child's kind in Type.
TEST_F(LuaDlgGroupTest, DescriptorsCarryBothIdFieldsTheDialogAndTheKind) {
  Run("d = DlgFindNode('hall', 'greet') c = DlgFindNode('hall', 'pre')");
  EXPECT_EQ(Eval("d['Node ID'], d.NodeID, d.Type == RtluaSymbol('Exchange')"), "3:\"dlg_id: 4\",\"dlg_id: 4\",true");
  EXPECT_EQ(Eval("D(DlgFindNode('hall', d['Node ID'])) == d.NodeID"), "1:true");
  EXPECT_EQ(Eval("c.Type == RtluaSymbol('Pre-Choice'), c['Node ID'] == c.NodeID"), "2:true,true");
  // Two descriptors from one dialog must compare equal in Dlog, so a script can tell whether two
  // objects belong together with a plain ==.
  EXPECT_EQ(Eval("type(d.Dlog), d.Dlog == c.Dlog"), "2:\"table\",true");
  // A failed search still gives one result, nil, so it can stand inside an argument list without
  // shifting the values after it.
  EXPECT_EQ(Eval("DlgFindNode('hall', 'nobody')"), "1:nil");
}

// Links are followed within one chain: 'done' ends its chain and has no next node, even though
// more folders come after it. The choice 'one' has to be addressed as 'dlg_id: 8', because its
// name finds node 23 first. The three jumps cover a target found through the parent, a target
// found by name, and a name that no node has; the last one still reports its behavior, 'Jump',
// which is what a jump has when the description sets none.
TEST_F(LuaDlgGroupTest, NavigationFollowsTheLinks) {
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"D(DlgNodeGetNextNode('hall', 'begin'))", "dlg_id: 4"},
      {"D(DlgNodeGetNextNode('hall', 'one'))", "dlg_id: 24"},    // the node named "one"
      {"D(DlgNodeGetNextNode('hall', 'dlg_id: 8'))", "dlg_id: 9"},  // a choice: the first node under it
      {"D(DlgNodeGetNextNode('hall', 'done'))", "nil"},
      {"D(DlgNodeGetPrevNode('hall', 'greet'))", "dlg_id: 3"},
      // The first node under a folder's chain: the folder child's kind is not
      // registered, so its name is empty and its descriptor is answered.
      {"D(DlgNodeGetPrevNode('hall', 'begin'))", "dlg_id: 2"},
      {"D(DlgNodeGetPrevNode('hall', 'answer'))", "nil"},        // hangs under a choice
      {"D(DlgNodeGetPrevNode('hall', 'two'))", "nil"},           // a child is not answered
      {"D(DlgNodeGetParentNode('hall', 'two'))", "dlg_id: 5"},
      {"D(DlgNodeGetParentNode('hall', 'ask'))", "nil"},
      {"D(DlgNodeGetJumpTarget('hall', 'back'))", "dlg_id: 5"},  // to the node owning its choice
      {"D(DlgNodeGetJumpTarget('hall', 'named'))", "dlg_id: 3"},
      {"D(DlgNodeGetJumpTarget('hall', 'nowhere'))", "nil"},
      {"D(DlgNodeGetJumpTarget('hall', 'greet'))", "nil"},
      {"DlgGetJumpBehavior('hall', 'back')", "JumpAndReturn"},
      {"DlgGetJumpBehavior('hall', 'named')", "Return"},
      {"DlgGetJumpBehavior('hall', 'nowhere')", "Jump"},
      {"tostring(DlgGetJumpBehavior('hall', 'greet'))", "nil"},
      {"DlgStartGetOutputIndex('hall', 'begin')", "10000"},
      {"DlgStartGetOutputIndex('hall', 'musing')", "-1"},
      {"DlgGetNodeName('hall', 'greet')", "?anonymous?"},
      {"DlgGetNodeName('hall', 'nobody')", "?anonymous?"},
  };
  // The outer tostring turns numbers, texts and nil into one quoted string, so 10000 is compared
  // as "10000" and all the cases can share one form of expected value.
  for (const auto& c : cases)
    EXPECT_EQ(Eval(std::string("tostring(") + c.mpCall + ")"), std::string("1:\"") + c.mpExpected + "\"") << c.mpCall;
}

// The jump 'back' finds its target by climbing its previous links to the choice it hangs under,
// then to the node that owns the choice. The climb must also stop when the links never reach a
// choice; without a stop this test would hang instead of failing.
TEST_F(LuaDlgGroupTest, AJumpToItsParentEndsOnLinksThatLoop) {
  // The jump's previous links run in a circle instead of up to its choice.
  DlgNode* back = mpHall->FirstNodeNamed(Symbol("back"));
  DlgNode* answer = mpHall->FirstNodeNamed(Symbol("answer"));
  ASSERT_TRUE(back && answer);
  // Objects 11 and 9 now name each other as previous, a loop of two. Links are stored as ids and
  // not as pointers, so setting the id is enough for the walk to follow it.
  back->mPrev.mDlgObjID = answer->GetID();
  answer->mPrev.mDlgObjID = back->GetID();
  EXPECT_EQ(Eval("DlgNodeGetJumpTarget('hall', 'back')"), "1:nil");
  // The shortest loop, a node that is its own previous node. A check that only noticed a return to
  // some earlier, different node would miss it.
  back->mPrev.mDlgObjID = back->GetID();
  EXPECT_EQ(Eval("DlgNodeGetJumpTarget('hall', 'back')"), "1:nil");
}

// Choices sit under the whole numbers from 1 in the dialog's order, and the pre- and post-choice
// children under text keys. A script that uses ipairs or # therefore meets just the three choices,
// although 'pre' has the lowest id, 6, and comes first in the description.
TEST_F(LuaDlgGroupTest, ChildListsKeyTheChoicesAndTheirPrePostChildren) {
  EXPECT_EQ(Eval("DL(DlgNodeGetChildNodes('hall', 'ask'))"),
            "1:\"1=dlg_id: 8 2=dlg_id: 10 3=dlg_id: 12 PostChoice=dlg_id: 14 PreChoice=dlg_id: 6\"");
  EXPECT_EQ(Eval("DL(DlgNodeGetChildNodes('hall', 'ask', false, 1))"),
            "1:\"1=dlg_id: 8 2=dlg_id: 10 3=dlg_id: 12 PostChoice=dlg_id: 14 PreChoice=dlg_id: 6\"")
      << "with four arguments the flag is not read";
  EXPECT_EQ(Eval("DlgNodeGetChildNodes('hall', 'greet')"), "1:nil") << "no child sets: nil, not an empty table";
  EXPECT_EQ(Eval("DlgNodeGetChildNodes('hall', 'two')"), "1:nil") << "a child is not answered";
}

// Of the chains held by folders, Opening starts at 3, Hidden at 19 and Side at 22, and 19 is
// dropped because its folder is 'cut'. Chains that hang under a choice, such as the one starting
// at 9, are not heads here either.
TEST_F(LuaDlgGroupTest, ChainHeadsLeaveOutTheCutFolder) {
  EXPECT_EQ(Eval("table.concat(DlgGetChainHeadNodes('hall'), ',')"), "1:\"dlg_id: 3,dlg_id: 22\"");
  EXPECT_EQ(Eval("#DlgGetChainHeadNodes('hall', 'Extra'), DlgGetChainHeadNodes('hall', 'Extra')[1]"),
            "2:1,\"dlg_id: 22\"");
  // Naming the cut folder does not bring its chain back: the answer is an empty table, unlike the
  // missing result for a dialog that cannot be loaded.
  EXPECT_EQ(Eval("#DlgGetChainHeadNodes('hall', 'cut')"), "1:0");
  EXPECT_EQ(Eval("DlgGetChainHeadNodes('elsewhere')"), "0:") << "no result at all for an unloadable dialog";
}

// A read looks through the object's own set and then its parents, while the local check counts
// only the own set. 'mood' is put in the own set and 'inherited' in the parent so that the two
// questions give different answers for the same object.
TEST_F(LuaDlgGroupTest, UserPropertiesAreReadFromTheObjectsOwnSet) {
  DlgNode* greet = mpHall->FirstNodeNamed(Symbol("greet"));
  DlgNode* musing = mpHall->FirstNodeNamed(Symbol("musing"));
  ASSERT_TRUE(greet && musing);
  PropertySet& parent = MakeNamed("hall parent.prop");
  Put<int32_t>(parent, "inherited", 7);
  PropertySet* own = greet->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);
  Put<int32_t>(*own, "mood", 3);
  own->AddParent(HandleOf(parent), false, false, false, false);

  EXPECT_EQ(Eval("DlgGetObjUserPropsValue('hall', 'greet', 'mood')"), "1:3");
  EXPECT_EQ(Eval("DlgGetObjUserPropsValue('hall', 'greet', RtluaSymbol('inherited'))"), "1:7");
  EXPECT_EQ(Eval("DlgGetObjUserPropsValue('hall', 'greet', 'absent')"), "1:nil");
  EXPECT_EQ(Eval("DlgGetObjUserPropsValue('hall', 'greet', {})"), "1:nil");
  EXPECT_EQ(Eval("DlgUserPropIsLocal('hall', 'greet', 'mood'), DlgUserPropIsLocal('hall', 'greet', 'inherited')"),
            "2:true,false");

  // The order of these checks matters. The read has to come before the local check, because the
  // latter creates the missing set and would hide whether the read had done so.
  EXPECT_FALSE(musing->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
  EXPECT_EQ(Eval("DlgGetObjUserPropsValue('hall', 'musing', 'mood')"), "1:nil");
  EXPECT_FALSE(musing->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps)) << "reading makes no set";
  EXPECT_EQ(Eval("DlgUserPropIsLocal('hall', 'musing', 'mood')"), "1:false");
  EXPECT_TRUE(musing->mDlgObjectProps.HasProps(DlgObjectProps::eUserProps)) << "asking for a local key makes one";

  // The setter answers false and the stored 3 survives, which the read after it confirms.
  EXPECT_EQ(Eval("DlgSetObjUserPropsValue('hall', 'greet', 'mood', 9)"), "1:false");
  EXPECT_EQ(Eval("DlgGetObjUserPropsValue('hall', 'greet', 'mood')"), "1:3");
}

// The four lines cover the flag combinations that matter: 11 and 14 are listed, 12 is listed but
// hidden, 13 has no flag. Passing true adds 12 between its neighbours, in the order of the
// exchange, but never 13. The speaker names follow another rule: they ignore the flags, so KEEPER
// appears, each name comes once, and they are sorted.
TEST_F(LuaDlgGroupTest, LineListsTakeListedLinesAndShowHiddenOnesOnRequest) {
  // Bits of the last field given to AddLines. The first admits a line to the listings; the second
  // holds an admitted line back until the caller passes true.
  constexpr uint32_t kListed = 0x8;
  constexpr uint32_t kHidden = 0x10;
  AddLines({{11, "GUARD", "Halt.", kListed},
            {12, "GUARD", "Who goes there?", kListed | kHidden},
            {13, "KEEPER", "Never listed.", 0},
            {14, "BAKER", "Bread!", kListed}});
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"DlgGetExchangeNodeText('hall', 'greet')", "\"Halt.\",\"Bread!\""},
      {"DlgGetExchangeNodeText('hall', 'greet', true)", "\"Halt.\",\"Who goes there?\",\"Bread!\""},
      {"DlgGetExchangeNodeTextIDs('hall', 'greet', true)", "\"11\",\"12\",\"14\""},
      {"DlgGetExchangeNodeSpeakers('hall', 'greet')", "\"GUARD\",\"BAKER\""},
      {"DlgGetExchangeNodeSpeakerNames('hall', 'greet')", "\"BAKER\",\"GUARD\",\"KEEPER\""},
      {"DlgGetExchangeNodeSpeakerNames('hall', 'musing')", ""},
  };
  // The expected number of results is worked out from the text: each value has two quotes, so
  // "Halt.","Bread!" has four and gives "2:". An empty text gives "0:", matching an empty table
  // unpacked. This holds only while no line text contains a quote itself.
  for (const auto& c : cases)
    EXPECT_EQ(Eval(std::string("table.unpack(") + c.mpCall + ")"),
              std::to_string(std::count(c.mpExpected, c.mpExpected + std::strlen(c.mpExpected), '"') / 2) + ":" +
                  c.mpExpected)
        << c.mpCall;
  // Ids come back as strings, and in Lua "11" == 11 is false, so a script has to compare them as
  // text.
  EXPECT_EQ(Eval("type(DlgGetExchangeNodeTextIDs('hall', 'greet')[1])"), "1:\"string\"");
  EXPECT_EQ(Eval("DlgGetExchangeNodeText('hall', 'answer')"), "1:nil") << "no lines";
  EXPECT_EQ(Eval("DlgGetExchangeNodeText('hall', 'musing')"), "1:nil") << "not an exchange";
  EXPECT_EQ(Eval("DlgGetTextNodeText('hall', 'greet')"), "1:\"\"") << "an exchange has no node text";
  EXPECT_EQ(Eval("DlgExchangeGetChore('hall', 'greet')"), "1:nil") << "no chore";
}

// Calls that would hand back an object or a text node answer nil, the others false, so scripts
// that test the result see a refusal in either case. The call without arguments shows that the
// answer does not depend on valid input.
TEST_F(LuaDlgGroupTest, TheEditingFunctionsChangeNothing) {
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"DlgAddNode('hall', 'Text', 'added', 'greet')", "1:nil"},
      {"DlgInsertNode('hall', 'greet', 'Text')", "1:nil"},
      {"DlgTextNodeSetText('hall', 'musing', 'new text')", "1:nil"},
      {"DlgSetJumpData('hall', 'back', 'begin', 'Jump')", "1:false"},
      {"DlgSetChore('hall', 'greet', 'other.chore')", "1:false"},
      {"DlgSetBoolRuleCondition('hall', 'greet', 'rule', 'key', true)", "1:false"},
      {"DlgNodeSetBoolRuleVisibility('hall', 'greet', 'rule', 'key', true)", "1:false"},
      {"DlgNodeSetIntRuleVisibility('hall', 'greet', 'rule', 'key', 3)", "1:false"},
      {"DlgNodeSetFloatRuleVisibility('hall', 'greet', 'rule', 'key', 0.5)", "1:false"},
      {"DlgSetNodeName('hall', 'greet', 'renamed')", "1:false"},
      {"DlgSetScriptText('hall', 'greet', 'print(1)')", "1:false"},
      {"DlgAddExchangeText('hall', 'greet', 'GUARD', 'Hello')", "1:false"},
      {"DlgSetTimeCondition('hall', 'two', 2.5)", "1:false"},
      {"DlgSetSequenceNodeData('hall', 'greet', 'a', 'b')", "1:false"},
      {"DlgSetNodeName()", "1:false"},
  };
  // Taken before the calls, so that the comparison after the loop catches an added or inserted
  // node whatever name it was given.
  const int32_t nodes = mpHall->GetNumNodes();
  for (const auto& c : cases) EXPECT_EQ(Eval(c.mpCall), c.mpExpected) << c.mpCall;
  EXPECT_EQ(mpHall->GetNumNodes(), nodes);
  // Three traces an edit could leave are looked for: the new name on 'greet', the added node, and,
  // in the next line, the loss of the old name.
  EXPECT_EQ(Eval("DlgFindNode('hall', 'renamed'), DlgFindNode('hall', 'added')"), "2:nil,nil");
  EXPECT_EQ(Eval("D(DlgFindNode('hall', 'greet'))"), "1:\"dlg_id: 4\"");
}

// Some of these settings live in static data and others in the manager, and the C++ side is asked
// directly whether each Lua call reached it. Two of the functions, the alias switch and the
// runtime clear, also hand their arguments back as results.
TEST_F(LuaDlgGroupTest, SwitchesCallbacksAndTheRemapWorkAsSet) {
  EXPECT_EQ(Eval("DlgIs20SystemEnabled()"), "1:true");
  EXPECT_EQ(Eval("DlgSetBehaviorAllowEndlessLangAliasChain(1, 'two')"), "2:1,\"two\"");
  EXPECT_TRUE(DlgManager::Get()->AllowsEndlessLangAliasChain());
  EXPECT_EQ(Eval("DlgClearRuntimeState('kept')"), "1:\"kept\"");
  EXPECT_EQ(Eval("DlgSetTrace(true)"), "0:");

  // Both directions are tried, with false last, so the shared static default is left off for
  // whatever runs next.
  Run("DlgSetScriptNodeBlockingDefault(true)");
  EXPECT_TRUE(DlgNodeScript::GetBlockingDefault());
  Run("DlgSetScriptNodeBlockingDefault(false)");
  EXPECT_FALSE(DlgNodeScript::GetBlockingDefault());

  // The callback list is static and may already hold entries, so the growth is compared and not
  // the total.
  const int32_t before = DlgManager::sDialogBeginCallbacks.Count();
  Run("function onBegin(id) end DlgAddCallbackDialogBegin('onBegin') DlgAddCallbackDialogBegin('onBegin')");
  EXPECT_EQ(DlgManager::sDialogBeginCallbacks.Count(), before + 2) << "duplicates are kept";

  // Arguments are read in pairs, from and to. Three pairs with 'Guard' twice leave two entries,
  // because the last 'Guard' overwrites the value 'Guard2' with 'Guard3'.
  Run("DlgSetExchangeChoreAgentRemap('Guard', 'Guard2', 'Keeper', 'Keeper2', 'Guard', 'Guard3')");
  Map<String, String>* remap = DlgNodeExchange::GetChoreAgentRemap();
  ASSERT_NE(remap, nullptr);
  EXPECT_EQ(remap->size(), 2u);
  EXPECT_EQ((*remap)[String("Guard")], String("Guard3")) << "a later pair replaces the earlier";
  // Three arguments make one full pair and a leftover. The full pair is not kept either, and the
  // entries of the earlier call are gone too.
  Run("DlgSetExchangeChoreAgentRemap('Guard', 'Guard2', 'Keeper')");
  EXPECT_TRUE(DlgNodeExchange::GetChoreAgentRemap()->empty()) << "an odd count empties the remap";
  // One pair is put in first so that the clear has something to remove; the remap was already
  // empty after the odd call.
  Run("DlgSetExchangeChoreAgentRemap('Guard', 'Guard2')");
  Run("DlgClearExchangeChoreAgentRemap()");
  EXPECT_TRUE(DlgNodeExchange::GetChoreAgentRemap()->empty());
}

// Scripts may call these functions while the system is off, so each call below must return without
// an error. Lookups answer nil, questions false, DlgRun the id -1, and functions that only act
// give no result. DlgRunAndWait and DlgWait return at once, as there is no run to wait for. The
// name text, the enabled flag and the value passed through DlgClearRuntimeState are the same as
// with the manager present.
TEST_F(LuaDlgGroupTest, WithoutTheManagerEveryFunctionGivesItsEmptyAnswer) {
  // SetUp needs the manager's system up to make the dialog, so it is stopped only here. The assert
  // below keeps the table from being checked against a live manager, where many answers would
  // differ.
  StopManager();
  ASSERT_EQ(DlgManager::Get(), nullptr);
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"DlgRun('hall', 'begin')", "1:-1"},
      {"DlgRunAndWait('hall', 'begin')", "0:"},
      {"DlgWait(1)", "0:"},
      {"DlgIsRunning(1)", "1:false"},
      {"DlgStop(1)", "0:"},
      {"DlgStopAfterNodeCompletes(1)", "0:"},
      {"DlgPause(1)", "0:"},
      {"DlgResume(1)", "0:"},
      {"DlgClearRuntimeState(3)", "1:3"},
      {"DlgSetBehaviorAllowEndlessLangAliasChain()", "0:"},
      {"DlgGetCurrentNode(1)", "1:nil"},
      {"DlgGetCurrentDialog(1)", "1:nil"},
      {"DlgGetCurPlaybackController(1)", "1:nil"},
      {"#DlgGetChoices(1)", "1:0"},
      {"#DlgGetChoices(1, true)", "1:0"},
      {"DlgSelectChoice(1, 1)", "0:"},
      {"DlgChoiceLeadsToUnplayedNode('exchange', 1, 1, 1)", "1:false"},
      {"DlgFindNode('hall', 'greet')", "1:nil"},
      {"DlgNodeGetNextNode('hall', 'begin')", "1:nil"},
      {"DlgNodeGetPrevNode('hall', 'greet')", "1:nil"},
      {"DlgNodeGetParentNode('hall', 'two')", "1:nil"},
      {"DlgNodeGetChildNodes('hall', 'ask')", "1:nil"},
      {"DlgNodeGetJumpTarget('hall', 'named')", "1:nil"},
      {"DlgObjectLeadsToUnplayedNode('exchange', 'hall', 'begin', 3)", "1:false"},
      {"DlgCollectNodesOfType('hall', 'begin', 'exchange')", "1:nil"},
      {"DlgGetChainHeadNodes('hall')", "0:"},
      {"DlgGetNodeName('hall', 'greet')", "1:\"?anonymous?\""},
      {"DlgGetJumpBehavior('hall', 'back')", "1:nil"},
      {"DlgStartGetOutputIndex('hall', 'begin')", "1:-1"},
      {"DlgEvaluateToNode('hall', 'begin', 'exchange')", "1:nil"},
      {"DlgEvaluateToNodeMultiType('hall', 'begin', 'exchange', 'exit')", "1:nil"},
      {"DlgIsObjVisible('hall', 'greet')", "1:false"},
      {"DlgGetObjUserPropsValue('hall', 'greet', 'mood')", "1:nil"},
      {"DlgUserPropIsLocal('hall', 'greet', 'mood')", "1:false"},
      {"DlgSetObjUserPropsValue('hall', 'greet', 'mood', 1)", "1:false"},
      {"DlgGetTextNodeText('hall', 'musing')", "1:\"\""},
      {"DlgExchangeGetChore('hall', 'greet')", "1:nil"},
      {"DlgGetExchangeNodeText('hall', 'greet', true)", "1:nil"},
      {"DlgGetExchangeNodeTextIDs('hall', 'greet', true)", "1:nil"},
      {"DlgGetExchangeNodeSpeakers('hall', 'greet')", "1:nil"},
      {"#DlgGetExchangeNodeSpeakerNames('hall', 'greet')", "1:0"},
      {"DlgChoicesGetDisplayProps('hall', 'ask')", "1:nil"},
      {"DlgFindAliases('hall')", "0:"},
      {"DlgGetActorAgentNames('hall')", "0:"},
      {"DlgPreload('hall', 'begin', 0, 1, 2)", "0:"},
      {"DlgSetNodeName('hall', 'greet', 'x')", "1:false"},
      {"DlgAddNode('hall', 'Text', 'x', 'y')", "1:nil"},
      {"DlgIs20SystemEnabled()", "1:true"},
  };
  // Cases with # in front also prove that a table comes back, since taking the length of nil would
  // raise an error in Lua.
  for (const auto& c : cases) EXPECT_EQ(Eval(c.mpCall), c.mpExpected) << c.mpCall;
}

}  // namespace
}  // namespace rtluatest
