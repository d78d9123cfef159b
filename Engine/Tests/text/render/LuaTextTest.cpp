// The text script functions driven from Lua: their registration order, the
// key functions on a "text2" agent (whose object follows), the answers for
// agents without a text object, and the functions that find the older text
// object first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../render/scene/TextTestFont.h"
#include "animation/playback/PlaybackController.h"
#include "core/MemoryPool.h"
#include "render/scene/RenderObject_Text.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "text/LuaResultsSupport.h"
#include "text/render/RenderObject_Text2.h"
#include "types/EngineTypeRegistration.h"

namespace textrendertest {

class LuaTextTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterEngineTypes();
    RegisterTextAgentModules();
    SetAgentModuleCreateFunction(eStep_Text, &RenderObject_Text::CreateForAgent);
    LoadAgentModuleProps();
    for (AgentModule module : {eModule_Text, eModule_Text2}) {
      Handle<PropertySet> props = GetAgentModuleProps(module);
      props.GetHandleObjectInfo()->SetObject(new PropertySet);
      props.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    }
    mParent.SetObject(ResourceAddress(Symbol("sign_parent.prop")));
    mParent.GetHandleObjectInfo()->SetObject(new PropertySet);
    mParent.GetHandleObjectInfo()->SetFlags(HandleObjectInfo::eFlag_Loaded);
    mParent.Get()->AddParent(GetAgentModuleProps(eModule_Text2), false, false, false, false);
    scenetest::SetKey<String>(mParent, "Text String", String("From the parent"));
    mScene.mbActive = false;
    mScene.AddAgent(String("Sign"), mParent);
    mScene.AddAgent(String("Old"), GetAgentModuleProps(eModule_Text));
    mScene.AddAgent(String("Plain"), Handle<PropertySet>());
    mScene.InstantiateAgents();
    textluatest::DefineShowResults();
    texttest::FillTestFont(*mpFont);
    mFontRecord = Cache().AddObject(ResourceAddress(Symbol("test.font")), mpFont, GetTypeDescription<Font>());
    mFont = Handle<Font>(mFontRecord);
  }
  void TearDown() override {
    mScene.Close();
    mScene.DeleteAllAgentInfos();
    mParent.Clear();
    mFont.Clear();
    if (HandleObjectInfo* record = mFontRecord.GetHandleObjectInfo()) record->SetObject(nullptr);
    mFontRecord.Clear();
    R7RenderResource::Delete(mpFont);
    ReleaseAgentModuleProps();
    SetAgentModuleCreateFunction(eStep_Text, nullptr);
    SetAgentModuleCreateFunction(eStep_Text2, nullptr);
    PlaybackController::KillAll();
    SceneFixture::TearDown();
    PlaybackController::DeleteReleased();
  }
  // Key changes reach the objects through the deferred callbacks, as at the
  // end of a frame.
  static std::string Eval(const std::string& expression) {
    std::string shown = textluatest::EvalShown(expression);
    PropertySet::ProcessDeferredCallbacks();
    return shown;
  }
  static void Run(const std::string& script) {
    ScriptManager::DoString(String(script.c_str()));
    PropertySet::ProcessDeferredCallbacks();
  }
  static RenderObject_Text2* Text2(const char* name) {
    Agent* agent = Agent::FindAgent(Symbol(name));
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<RenderObject_Text2>(Symbol()) : nullptr;
  }
  static RenderObject_Text* Older(const char* name) {
    Agent* agent = Agent::FindAgent(Symbol(name));
    return agent && agent->GetNode() ? agent->GetNode()->GetObjData<RenderObject_Text>(Symbol()) : nullptr;
  }

  Handle<PropertySet> mParent;
  Font* mpFont = new Font;
  HandleBase mFontRecord;
  Handle<Font> mFont;
};

TEST_F(LuaTextTest, TheThirtyFunctionsAreGlobalsInTheirOrder) {
  const std::vector<std::string> expected = {
      "TextRenderEmptyChars", "TextGet", "TextSet", "TextEnableBackground", "TextGetBackgroundColor",
      "TextSetBackgroundColor", "TextSetColor", "TextSetFont", "TextSetKerning", "TextGetMinWidth",
      "TextSetMinWidth", "TextSetScale", "TextSetWidth", "TextSetHorizAlign", "TextSetVertAlign",
      "TextGetNumPages", "TextGetCurPage", "TextGetPageStart", "TextGetPageEnd", "TextSetCurPage",
      "TextAdvancePage", "TextGetHeight", "TextGetWidth", "TextSetPlaybackController",
      "TextCreatePlaybackController", "TextGetLines", "TextGetNumLines", "TextGetLineHeight",
      "TextRefreshRenderedText", "TextGetExtents"};
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gText.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
  for (const std::string& name : expected) EXPECT_EQ(Eval("type(" + name + ")"), "1:\"function\"") << name;
}

TEST_F(LuaTextTest, KeyFunctionsReachTheText2Object) {
  RenderObject_Text2* text = Text2("Sign");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Eval("TextGet('Sign')"), "1:\"From the parent\"") << "a key held only by a parent is found";
  Run("TextSet('Sign', 'Hello')");
  EXPECT_STREQ(text->GetLayout().text.c_str(), "Hello");
  Run("TextSet('Sign', 42)");
  EXPECT_EQ(Eval("TextGet('Sign')"), "1:\"42\"");
  Run("TextSet('Sign', {})");
  EXPECT_EQ(Eval("TextGet('Sign')"), "1:\"\"");
  Run("TextSetWidth('Sign', 4)");
  EXPECT_FLOAT_EQ(text->GetLayout().maxWidth, 400.0f);
  Run("TextSetMinWidth('Sign', 2)");
  EXPECT_EQ(Eval("TextGetMinWidth('Sign')"), "1:2");
  EXPECT_FLOAT_EQ(text->mMinWidth, 200.0f);
  Run("TextSetScale('Sign', 3)");
  EXPECT_EQ(text->mScale, 3.0f);
  Run("TextSetKerning('Sign', 1.5)");
  EXPECT_EQ(text->GetLayout().kerning, 1.5f);
  Run("TextEnableBackground('Sign', 1)");
  EXPECT_NE(text->GetFlags() & eTextFlag_Background, 0u);
  Run("TextSetColor('Sign', {r = 1, g = 0.5})");
  EXPECT_EQ(text->mColor, Color(1.0f, 0.5f, 0.0f, 0.0f)) << "missing fields read as 0";
  Run("TextSetBackgroundColor('Sign', 'red')");
  EXPECT_EQ(text->mBackgroundColor, Color(0.0f, 0.0f, 0.0f, 1.0f)) << "not a table";
  Run("TextSetBackgroundColor('Sign', {r = 0.25, g = 0.5, b = 0.75, a = 1})");
  EXPECT_EQ(Eval("TextGetBackgroundColor('Sign').b"), "1:0.75");
}

TEST_F(LuaTextTest, AlignmentArgumentsAreTruncatedAndOthersAreNone) {
  RenderObject_Text2* text = Text2("Sign");
  ASSERT_NE(text, nullptr);
  struct Case {
    const char* argument;
    uint32_t horizontal, vertical;
  };
  const Case cases[] = {
      {"1", eTextFlag_Left, eTextFlag_Top},
      {"2.9", eTextFlag_Centered, eTextFlag_Middle},
      {"3", eTextFlag_Right, eTextFlag_Bottom},
      {"4", 0, 0},
      {"-1", 0, 0},
      {"'2'", eTextFlag_Centered, eTextFlag_Middle},
      {"nil", 0, 0},
  };
  for (const Case& c : cases) {
    Run(std::string("TextSetHorizAlign('Sign', ") + c.argument + ") TextSetVertAlign('Sign', " + c.argument + ")");
    EXPECT_EQ(text->GetFlags() & eTextFlag_Horizontal, c.horizontal) << c.argument;
    EXPECT_EQ(text->GetFlags() & eTextFlag_Vertical, c.vertical) << c.argument;
  }
}

TEST_F(LuaTextTest, WithoutAnAgentOrTextObjectGettersGiveTheirEmptyResult) {
  const struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"TextGet", "1:nil"},           {"TextGetBackgroundColor", "1:nil"}, {"TextGetMinWidth", "1:nil"},
      {"TextGetNumPages", "1:nil"},   {"TextGetCurPage", "1:nil"},         {"TextGetPageStart", "1:nil"},
      {"TextGetPageEnd", "1:nil"},    {"TextAdvancePage", "1:false"},      {"TextGetHeight", "1:0"},
      {"TextGetWidth", "1:0"},        {"TextCreatePlaybackController", "1:nil"}, {"TextGetLines", "0:"},
      {"TextGetNumLines", "1:0"},     {"TextGetLineHeight", "1:0"},        {"TextGetExtents", "2:table,table"},
      {"TextSet", "0:"},              {"TextSetCurPage", "0:"},            {"TextSetPlaybackController", "0:"},
  };
  for (const auto& c : cases) {
    for (const char* agent : {"'Nobody'", "nil", "'Plain'"}) {
      std::string expected = c.expected;
      // "Plain" has no text object but its keys can be read and written.
      if (std::string(agent) == "'Plain'" && std::string(c.call) == "TextGet") continue;
      EXPECT_EQ(Eval(std::string(c.call) + "(" + agent + ", 1)"), expected) << c.call << " " << agent;
    }
  }
  EXPECT_EQ(Eval("TextGetExtents('Nobody').x"), "1:0");
}

TEST_F(LuaTextTest, ExtentsComeOnlyFromTheText2Object) {
  ASSERT_NE(Older("Old"), nullptr);
  Run("TextSet('Old', 'abc')");
  EXPECT_EQ(Eval("TextGetExtents('Old').y"), "1:0");
  Run("local a, b = TextGetExtents('Old') Result = b.x + b.y + a.y");
  EXPECT_EQ(Eval("Result"), "1:0");
}

TEST_F(LuaTextTest, APlaybackControllerIsMadeForTheTextObjectOnly) {
  EXPECT_EQ(Eval("TextCreatePlaybackController('Plain')"), "1:nil");
  RenderObject_Text2* text = Text2("Sign");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Eval("TextCreatePlaybackController('Sign') ~= nil"), "1:true");
  ASSERT_TRUE(text->GetPlaybackController());
  EXPECT_EQ(text->GetPlaybackController()->mName, Symbol("ScriptTextPBC_Sign"));
  EXPECT_EQ(text->GetPlaybackController()->mLength, 0.0f);
  // The older object is found first.
  EXPECT_EQ(Eval("TextCreatePlaybackController('Old') ~= nil"), "1:true");
  ASSERT_NE(Older("Old"), nullptr);
  EXPECT_TRUE(Older("Old")->mpPlaybackController);
  Run("TextSetPlaybackController('Sign', nil)");
  EXPECT_TRUE(text->GetPlaybackController()) << "a missing controller changes nothing";

  // Out of memory: nil, and the text keeps the controller it has.
  PlaybackController* kept = text->GetPlaybackController().get();
  PooledBlock::FailNextAllocations(&gPoolPlaybackController, 1);
  EXPECT_EQ(Eval("TextCreatePlaybackController('Sign')"), "1:nil");
  PooledBlock::FailNextAllocations(&gPoolPlaybackController, 0);
  EXPECT_EQ(text->GetPlaybackController(), kept);
}

TEST_F(LuaTextTest, AdvancingWithoutAControllerAnswersFalseOnPageZero) {
  EXPECT_EQ(Eval("TextAdvancePage('Sign')"), "1:false");
  EXPECT_EQ(Eval("TextGetCurPage('Sign')"), "1:0");
}

TEST_F(LuaTextTest, PagesRevealAndExtentsOfAText2AgentFromLua) {
  RenderObject_Text2* text = Text2("Sign");
  ASSERT_NE(text, nullptr);
  Run("TextSet('Sign', 'ab\\ncd\\nef')");
  EXPECT_EQ(Eval("TextGetNumPages('Sign')"), "1:0") << "without a font nothing is laid out";
  ASSERT_TRUE(mFont.IsLoaded());
  scenetest::SetKey<Handle<Font>>(Agent::FindAgent(Symbol("Sign"))->GetAgentPropertiesHandle(), "Text Font", mFont);
  scenetest::SetKey<int32_t>(Agent::FindAgent(Symbol("Sign"))->GetAgentPropertiesHandle(),
                             "Text Max Lines To Display", 1);
  PropertySet::ProcessDeferredCallbacks();
  EXPECT_EQ(Eval("TextGetNumPages('Sign')"), "1:3");
  Run("TextSetCurPage('Sign', 2)");
  EXPECT_EQ(Eval("TextGetCurPage('Sign')"), "1:2");
  Run("TextSetCurPage('Sign', 3)");
  EXPECT_EQ(Eval("TextGetCurPage('Sign')"), "1:2") << "outside the pages: unchanged";
  Run("TextSetHorizAlign('Sign', 1)");
  Run("local a, b = TextGetExtents('Sign') Width = b.x - a.x");
  EXPECT_EQ(Eval("Width"), "1:20") << "the timed page (0, no controller): two advances of 10";
  EXPECT_EQ(Eval("TextGetCurPage('Sign')"), "1:0") << "the rebuild put the timed page back";
  Run("Controller = TextCreatePlaybackController('Sign')");
  EXPECT_EQ(Eval("TextAdvancePage('Sign')"), "1:true");
}

}  // namespace textrendertest
