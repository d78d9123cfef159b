// The text module on the agents of a scene: one RenderObject_Text per agent
// whose set inherits "module_text.prop", every one of its 34 keys followed,
// and the module file the engine writes.
#include <gtest/gtest.h>

#include "dialog/dlg/Dlg.h"
#include "dialog/legacy/DialogResource.h"
#include "platform/EngineTestSupport.h"
#include "platform/program/GameEngine.h"
#include "render/scene/RenderModuleKeys.h"
#include "render/scene/RenderObject_Text.h"
#include "resources/LocationTestSupport.h"
#include "scene/TextModuleTestSupport.h"
#include "text/language/LanguageDatabase.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

// Drives a text object through the property set of the agent "sign" and checks what arrives in its
// fields and flags. The fixture instantiates the scene first, so each test starts with the object
// already made and holding "Hello" and a width. Key writes go through Set, which also runs the
// deferred callbacks; the object's fields are therefore current when the expectations follow.
// Dialog text differs: a key change only marks it dirty, and GetDisplayText resolves it on the
// next call. The last test reads the written module file into a set of its own.
class TextModuleTest : public TextModuleFixture<RenderObject_Text> {
 protected:
  // The width key counts in hundredths of the object's unit: 0.11 here becomes an mTextWidth of
  // 11.
  TextModuleTest() : TextModuleFixture(eModule_Text, 0.11f) {}
};

TEST_F(TextModuleTest, AgentsWithTheModuleGetOneTextObjectWithTheirValues) {
  RenderObject_Text* text = Text("sign");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Text("plain"), nullptr);
  // The object already exists, made while the fixture instantiated the agents, so this second call
  // must find it and leave it in place.
  RenderObject_Text::CreateForAgent(Find("sign"), mModule);
  EXPECT_EQ(Text("sign"), text) << "set-up again makes no second object";
  EXPECT_EQ(text->GetName(), Symbol("sign"));
  EXPECT_EQ(text->GetScene(), &mScene);
  EXPECT_STREQ(text->mText.c_str(), "Hello");
  EXPECT_FLOAT_EQ(text->mTextWidth, 11.0f);
  // No key turns wrapping on by itself; the flag is expected here with nothing but the text and
  // the width set.
  EXPECT_TRUE(text->GetFlags() & RenderObject_Text::eFlag_Wrap);
  // Keys the set does not hold keep the defaults.
  EXPECT_EQ(text->mMaxLinesToDisplay, 2);
  EXPECT_EQ(text->mReferenceScreenSize, Vector2(800.0f, 450.0f));
  EXPECT_EQ(text->mBackgroundColor, Color(0.5f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(text->GetRenderFlags(), RenderObject_Text::kRenderType | RenderObjectInterface::kRenderFlag_SceneViews);
}

TEST_F(TextModuleTest, EveryKeyReachesTheObject) {
  RenderObject_Text* t = Text("sign");
  ASSERT_NE(t, nullptr);
  // Guards the list below: 31 keys are written here, and the remaining three are the handles "Text
  // Font", "Text Dialog File" and "Text Dialog 2.0 File". A changed key count stops the test until
  // the list is brought up to date.
  ASSERT_EQ(RenderModuleKeys::kTextKeyCount, 34);
  EnumHTextAlignmentType right;
  right.mVal = 3;
  EnumVTextAlignmentType bottom;
  bottom.mVal = 3;
  Set<bool>("Runtime: Visible", false);
  Set<Color>("Text Color", Color(1, 0, 0, 1));
  Set<float>("Text Scale", 2.0f);
  Set<Vector3>("Non-Proportional Text Scale", Vector3(1, 2, 3));
  Set<float>("Text Kerning", 1.5f);
  Set<float>("Text Leading", 1.25f);
  Set<float>("Text Skew", 0.5f);
  Set<String>("Text String", String("Bye"));
  Set<EnumHTextAlignmentType>("Text Alignment Horizontal", right);
  Set<EnumVTextAlignmentType>("Text Alignment Vertical", bottom);
  Set<bool>("Text Background", true);
  Set<Color>("Text Background Color", Color(0, 1, 0, 1));
  Set<Color>("Text Shadow Color", Color(0, 0, 1, 1));
  Set<float>("Text Shadow Height", 0.1f);
  Set<float>("Text Width", 0.1f);
  Set<float>("Text Min Width", 0.5f);
  Set<float>("Text Min Height", 0.25f);
  // Negative on purpose: X is expected to come out as 0, while the positive Y below passes
  // unchanged.
  Set<float>("Text Extrude X", -5.0f);
  Set<float>("Text Extrude Y", 7.0f);
  Set<Vector3>("Text Offset", Vector3(0, 1, 0));
  Set<bool>("Text Confine", true);
  Set<Vector2>("Text Reference Screen Size", Vector2(640, 480));
  Set<int32_t>("Text Max Lines To Display", 3);
  Set<float>("Text Playback Speed", 1.5f);
  Set<float>("Text Percent To Display", 0.25f);
  Set<int32_t>("Text Render Layer", 7);
  Set<String>("Text Dialog Text Resource", String("line"));
  Set<String>("Text Dialog 2.0 Node Name", String("node"));
  Set<bool>("Text World Space Z", true);
  Set<float>("Text Alpha Multiply", 0.5f);
  Set<float>("Text Background Alpha Multiply", 0.25f);

  // Only the scene views bit is masked out, since hiding is expected to clear that bit.
  EXPECT_EQ(t->GetRenderFlags() & RenderObjectInterface::kRenderFlag_SceneViews, 0u);
  EXPECT_EQ(t->mColor, Color(1, 0, 0, 1));
  EXPECT_EQ(t->mScale, 2.0f);
  EXPECT_EQ(t->mNonProportionalScale, Vector3(1, 2, 3));
  EXPECT_EQ(t->mKerning, 1.5f);
  EXPECT_EQ(t->mLeading, 1.25f);
  EXPECT_EQ(t->mSkew, 0.5f);
  EXPECT_STREQ(t->mText.c_str(), "Bye");
  // Compares the whole flag word, so a stray bit fails too. The alignment values of 3 give Right
  // and Bottom, the shadow flag appears though no key names it as a switch, and Wrap, present at
  // width 11, is absent at the width of 10 set here.
  EXPECT_EQ(t->GetFlags(), RenderObject_Text::eFlag_Right | RenderObject_Text::eFlag_Bottom |
                               RenderObject_Text::eFlag_Background | RenderObject_Text::eFlag_Shadow |
                               RenderObject_Text::eFlag_Confine);
  EXPECT_EQ(t->mBackgroundColor, Color(0, 1, 0, 1));
  EXPECT_EQ(t->mShadowColor, Color(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(t->mShadowHeight, 0.1f);
  // Scaled by 100 like the two minimums below: 0.1 gives 10, 0.5 gives 50 and 0.25 gives 25.
  EXPECT_FLOAT_EQ(t->mTextWidth, 10.0f);
  EXPECT_FLOAT_EQ(t->mTextMinWidth, 50.0f);
  EXPECT_FLOAT_EQ(t->mTextMinHeight, 25.0f);
  EXPECT_EQ(t->mExtrudeX, 0.0f);
  EXPECT_EQ(t->mExtrudeY, 7.0f);
  EXPECT_EQ(t->mOffset, Vector3(0, 1, 0));
  EXPECT_EQ(t->mReferenceScreenSize, Vector2(640, 480));
  EXPECT_EQ(t->mMaxLinesToDisplay, 3);
  EXPECT_EQ(t->mPlaybackSpeed, 1.5f);
  EXPECT_EQ(t->mPercentToDisplay, 0.25f);
  EXPECT_EQ(t->GetRenderLayer(), 7);
  EXPECT_STREQ(t->mDialogTextName.c_str(), "line");
  EXPECT_STREQ(t->mDlgNodeName.c_str(), "node");
  // Still set because nothing has asked for the display text since the dialog keys changed.
  EXPECT_TRUE(t->mbDialogTextDirty);
  EXPECT_TRUE(t->mbWorldSpaceZ);
  EXPECT_EQ(t->mAlphaMultiply, 0.5f);
  EXPECT_EQ(t->mBackgroundAlphaMultiply, 0.25f);
  // No dialog text resolves: "Text String" shows.
  EXPECT_STREQ(t->GetDisplayText().c_str(), "Bye");
  // GetDisplayText clears the flag even when the lookup finds nothing.
  EXPECT_FALSE(t->mbDialogTextDirty);
}

// A legacy dialog resource's stand-alone text, named exactly, takes the
// place of "Text String", without its bracketed comments.
TEST_F(TextModuleTest, ALegacyDialogTextNamedExactlyShowsInsteadOfTheTextString) {
  auto* database = new LanguageDatabase();
  LanguageResource& line = database->mLanguageResources[40];
  line.SetId(40);
  line.mText = "[calls] Last orders";
  // Cached under the name that SetGameLangDB is given next, so the object must be in the cache
  // first.
  Cache().AddObject(ResourceAddress(Symbol("signs.langdb")), database, GetTypeDescription<LanguageDatabase>());
  LanguageDatabase::SetGameLangDB(String("signs.langdb"));
  auto* resource = new DialogResource();
  for (const char* name : {"Board", "board"}) {
    auto* text = new DialogText();
    text->mpResource = resource;
    text->mName = name;
    text->mLangResProxy.mLangID = std::string(name) == "board" ? 40 : 41;
    // Ids follow the map's size before the insert: 1 for "Board", 2 for "board". The same id goes
    // into both containers.
    const int32_t id = resource->mResTexts.size() + 1;
    resource->mResTexts[id] = text;
    resource->mTexts.Add(id);
  }
  const HandleBase file = Cache().AddObject(ResourceAddress(Symbol("signs.dlg")), resource, GetTypeDescription<DialogResource>());
  RenderObject_Text* t = Text("sign");
  ASSERT_NE(t, nullptr);
  // SetKey alone runs no callbacks; the Set on the next line delivers both changes.
  SetKey<Handle<DialogResource>>(Find("sign")->GetAgentPropertiesHandle(), "Text Dialog File", Handle<DialogResource>(file));
  Set<String>("Text Dialog Text Resource", String("board"));
  EXPECT_TRUE(t->mbDialogTextDirty);
  EXPECT_STREQ(t->GetDisplayText().c_str(), "Last orders");
  Set<String>("Text Dialog Text Resource", String("BOARD"));  // no text of that exact name
  EXPECT_STREQ(t->GetDisplayText().c_str(), "Hello");
  // The game's language database is global state and would otherwise carry over into later tests.
  LanguageDatabase::ReleaseGameLangDB();
}

// Hiding writes the agent's runtime set, a parent of the set the object
// listens to: the change still reaches it, and showing brings it back.
TEST_F(TextModuleTest, HidingTheAgentTakesTheTextOffTheScenesViews) {
  RenderObject_Text* t = Text("sign");
  ASSERT_NE(t, nullptr);
  PropertySet* runtime = Find("sign")->GetRuntimeProperties();
  ASSERT_NE(runtime, nullptr);
  // The second hide checks that the object still listens after being shown again.
  for (const bool visible : {false, true, false}) {
    runtime->SetKeyValue<bool>(Agent::kRuntimeVisibleKey, &visible, true);
    PropertySet::ProcessDeferredCallbacks();
    EXPECT_EQ((t->GetRenderFlags() & RenderObjectInterface::kRenderFlag_SceneViews) != 0, visible);
  }
}

// The fixture keeps a handle to the property set beyond the agent's destruction and then writes
// "Text String". A callback still registered would run on the destroyed object at that point.
TEST_F(TextModuleTest, TheObjectGoesWithItsAgentAndItsCallbacksWithIt) { ExpectTheObjectGoesWithItsAgent(); }

TEST_F(TextModuleTest, TheModuleFileHoldsTheKeysWithTheirDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<TextModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WriteTextModuleProps(location));
  // A separate set is needed because the fixture's module set holds just the text and the width,
  // not the defaults.
  PropertySet set;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_text.prop", set));
  EXPECT_EQ(set.GetNumKeys(false), 34);
  EXPECT_EQ(set.GetKeyMetaClassDescription(Symbol("Text Dialog File")), GetTypeDescription<Handle<DialogResource>>());
  EXPECT_EQ(set.GetKeyMetaClassDescription(Symbol("Text Font")), GetTypeDescription<Handle<Font>>());
  EXPECT_EQ(set.GetKeyMetaClassDescription(Symbol("Text Dialog 2.0 File")), GetTypeDescription<Handle<Dlg>>());
  EXPECT_EQ(set.GetKeyMetaClassDescription(Symbol("Text Alignment Horizontal")),
            GetTypeDescription<EnumHTextAlignmentType>());
  float shadow = 0.0f;
  ASSERT_TRUE(set.GetKeyValue<float>(Symbol("Text Shadow Height"), &shadow, 0));
  EXPECT_EQ(shadow, 2.0f);
  int32_t lines = 0;
  ASSERT_TRUE(set.GetKeyValue<int32_t>(Symbol("Text Max Lines To Display"), &lines, 0));
  // Two lines and the 800 by 450 reference size match what the first test expects of an object
  // whose set lacks these keys; file and object defaults have to change together.
  EXPECT_EQ(lines, 2);
  Vector2 reference;
  ASSERT_TRUE(set.GetKeyValue<Vector2>(Symbol("Text Reference Screen Size"), &reference, 0));
  EXPECT_EQ(reference, Vector2(800.0f, 450.0f));
}

}  // namespace
