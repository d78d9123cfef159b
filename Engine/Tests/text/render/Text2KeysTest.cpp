// The "text2" object on the agents of a scene: made by its module, its 37
// keys followed with the rules of each setter, its flags, and the module
// file with the defaults.
#include <gtest/gtest.h>

#include <cmath>

#include "dialog/dlg/Dlg.h"
#include "platform/EngineTestSupport.h"
#include "platform/program/GameEngine.h"
#include "resources/LocationTestSupport.h"
#include "scene/TextModuleTestSupport.h"
#include "text/render/RenderObject_Text2.h"
#include "types/EngineTypeRegistration.h"

namespace {

using namespace scenetest;

// Drives the "text2" object of one agent through its property keys and checks what the object then
// holds, which flag bits are set and whether it wants its geometry rebuilt. Most tests fetch the
// object with Text("sign"), push values in with Set and read the object or its layout back, so
// they cover the path from a key to its setter. Values stay on the object within a test, so later
// checks build on earlier ones. The module file test works apart from the scene: it writes the
// property file into a scratch folder and reads the keys and defaults back.
class Text2KeysTest : public TextModuleFixture<RenderObject_Text2> {
 protected:
  Text2KeysTest() : TextModuleFixture(eModule_Text2, 4.0f, RegisterTextAgentModules) {}
  // Sets a key and answers whether the object became dirty (cleared first).
  template <class T>
  bool DirtiedBy(RenderObject_Text2& text, const char* key, const T& value) {
    // A flag left over from creation or from an earlier Set would otherwise make the answer true
    // whatever this key does.
    text.RebuildGeometry(nullptr);  // clears the dirty flag
    Set<T>(key, value);
    return text.IsDirty();
  }
};

TEST_F(Text2KeysTest, AgentsWithTheModuleGetOneObjectStartingFromTheirKeys) {
  RenderObject_Text2* text = Text("sign");
  ASSERT_NE(text, nullptr);
  // Being in the scene is not enough: an agent without the module gets no object.
  EXPECT_EQ(Text("plain"), nullptr);
  RenderObject_Text2::CreateForAgent(Find("sign"), mModule);
  EXPECT_EQ(Text("sign"), text) << "set-up again makes no second object";
  EXPECT_EQ(text->GetName(), Symbol("sign"));
  EXPECT_EQ(text->GetScene(), &mScene);
  EXPECT_STREQ(text->GetLayout().text.c_str(), "Hello");
  EXPECT_FLOAT_EQ(text->GetLayout().maxWidth, 400.0f) << "\"Text Width\" 4 lays out at 400 units";
  // No RebuildGeometry has run yet, so the object still has to ask for its first one.
  EXPECT_TRUE(text->IsDirty());
  // The keys the set does not hold leave the constructor's values.
  EXPECT_EQ(text->GetFlags(), 0u);
  EXPECT_EQ(text->GetCurPage(), 0);
  EXPECT_EQ(text->mExtrudeX, 20.0f);
  EXPECT_EQ(text->mPixelsPerWorldUnit, 100.0f);
  EXPECT_EQ(text->mReferenceScreenSize, Vector2(800.0f, 450.0f));
  EXPECT_EQ(text->mBackgroundColor, Color(0.5f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(text->mPlaybackSpeed, 1.0f);
  EXPECT_EQ(text->GetDisplayFraction(), 1.0f) << "percent 1 and no controller show everything";
  EXPECT_EQ(text->GetPageFromTime(), 0);
}

TEST_F(Text2KeysTest, SettersStoreWhatTheirKeySays) {
  RenderObject_Text2* t = Text("sign");
  ASSERT_NE(t, nullptr);
  TextLayout& layout = t->GetLayout();
  // A negative extrusion is clamped, here -3 to 0.
  Set<float>("Text Extrude X", -3.0f);
  EXPECT_EQ(t->mExtrudeX, 0.0f);
  // NaN compares false with everything, so a clamp that looks for values below 0 would let it
  // through. The setter has to keep only what is above 0.
  Set<float>("Text Extrude Y", std::nanf(""));
  EXPECT_EQ(t->mExtrudeY, 0.0f) << "a value not above 0 becomes 0";
  // Minimum sizes are stored at 100 units for each 1 in the key: 2 becomes 200 and 0.5 becomes 50.
  Set<float>("Text Min Width", 2.0f);
  EXPECT_FLOAT_EQ(t->mMinWidth, 200.0f);
  Set<float>("Text Min Height", 0.5f);
  EXPECT_FLOAT_EQ(t->mMinHeight, 50.0f);
  // Height and flag move together. 0.05 is stored as 0 and leaves the shadow off, 0.1 is kept and
  // turns it on, so the smallest height that counts lies above 0.05 and is at most 0.1.
  Set<float>("Text Shadow Height", 0.05f);
  EXPECT_EQ(layout.shadowHeight, 0.0f);
  EXPECT_EQ(t->GetFlags() & eTextFlag_Shadow, 0u);
  Set<float>("Text Shadow Height", 0.1f);
  EXPECT_FLOAT_EQ(layout.shadowHeight, 0.1f);
  EXPECT_NE(t->GetFlags() & eTextFlag_Shadow, 0u);
  // The colour is held twice, by the object and by its layout, and the one key has to update both.
  Set<Color>("Text Color", Color(1, 0, 0, 0.5f));
  EXPECT_EQ(t->mColor, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(layout.color, Color(1, 0, 0, 0.5f));
  Set<int32_t>("Text Max Lines To Display", 3);
  EXPECT_EQ(layout.maxLinesPerPage, 3);
  Set<float>("Text Glyph Scale", 2.0f);
  EXPECT_EQ(layout.glyphScale, 2.0f);
  Set<int32_t>("Text Render Layer", 7);
  EXPECT_EQ(t->GetRenderLayer(), 7);
  // Hiding works through the render flags: the scene view bits are taken out.
  Set<bool>("Runtime: Visible", false);
  EXPECT_EQ(t->GetRenderFlags() & RenderObjectInterface::kRenderFlag_SceneViews, 0u);
  Set<float>("Text Pixels Per World Unit", 50.0f);
  EXPECT_EQ(t->mPixelsPerWorldUnit, 50.0f);
  Set<Vector3>("Text Scale Non-Proportional", Vector3(1, 2, 3));
  EXPECT_EQ(t->mScaleNonProportional, Vector3(1, 2, 3));
}

TEST_F(Text2KeysTest, OnlyChangesThatShapeTheTextAskForARebuild) {
  RenderObject_Text2* t = Text("sign");
  ASSERT_NE(t, nullptr);
  EnumHTextAlignmentType centred;
  centred.mVal = 2;
  EXPECT_TRUE(DirtiedBy(*t, "Text Alignment Horizontal", centred));
  // Key values count from 1 and layout alignments from 0, so the 2 for centred becomes 1.
  EXPECT_EQ(t->GetLayout().alignment, 1);
  EXPECT_FALSE(DirtiedBy(*t, "Text Alignment Horizontal", centred)) << "the same alignment twice: dirty once";
  EXPECT_TRUE(DirtiedBy(*t, "Text String", String("Other")));
  EXPECT_FALSE(DirtiedBy(*t, "Text String", String("Other")));
  EXPECT_TRUE(DirtiedBy(*t, "Text Kerning", 1.5f));
  EXPECT_FALSE(DirtiedBy(*t, "Text Kerning", 1.5f));
  EXPECT_TRUE(DirtiedBy(*t, "Text Min Width", 0.0f)) << "minimum sizes always ask";
  // The panel is part of the geometry, so switching it on needs a rebuild; setting it on again
  // does not.
  EXPECT_TRUE(DirtiedBy(*t, "Text Background", true));
  EXPECT_FALSE(DirtiedBy(*t, "Text Background", true));
  // Stored only: read when drawing.
  EXPECT_FALSE(DirtiedBy(*t, "Text Scale", 3.0f));
  EXPECT_FALSE(DirtiedBy(*t, "Text Confine", true));
  EXPECT_FALSE(DirtiedBy(*t, "Text Offset", Vector3(0, 1, 0)));
  EXPECT_FALSE(DirtiedBy(*t, "Text Percent To Display", 0.5f));
  EnumTextOrientationType world;
  world.mVal = 2;
  EXPECT_FALSE(DirtiedBy(*t, "Text Orientation", world));
}

TEST_F(Text2KeysTest, AlignmentAndOrientationKeepOneBitOfEachGroup) {
  RenderObject_Text2* t = Text("sign");
  ASSERT_NE(t, nullptr);
  struct Case {
    int32_t horizontal, vertical, orientation;
    uint32_t flags;
    int32_t layoutAlignment;
  };
  // The rows run in order on one object, so each also shows that the bits of the row before are
  // gone: after {3, 3, 2} the fourth row may keep neither Right, Bottom nor World.
  const Case cases[] = {
      {1, 1, 0, eTextFlag_Left | eTextFlag_Top | eTextFlag_Screen, 0},
      {2, 2, 1, eTextFlag_Centered | eTextFlag_Middle | eTextFlag_ScreenDepth, 1},
      {3, 3, 2, eTextFlag_Right | eTextFlag_Bottom | eTextFlag_World, 2},
      {7, -1, 9, eTextFlag_Screen, 3},  // any other value acts as 0
      {0, 0, 0, eTextFlag_Screen, 3},
  };
  for (const Case& c : cases) {
    EnumHTextAlignmentType h;
    h.mVal = c.horizontal;
    EnumVTextAlignmentType v;
    v.mVal = c.vertical;
    EnumTextOrientationType o;
    o.mVal = c.orientation;
    Set("Text Alignment Horizontal", h);
    Set("Text Alignment Vertical", v);
    Set("Text Orientation", o);
    // The mask spans all three groups, so a second bit left in a group fails the compare. For {7,
    // -1, 9} the horizontal and vertical groups end with no bit, while orientation falls back to
    // Screen.
    EXPECT_EQ(t->GetFlags() & (eTextFlag_Horizontal | eTextFlag_Vertical | eTextFlag_Orientation), c.flags)
        << c.horizontal << " " << c.vertical << " " << c.orientation;
    // The layout has a value of its own for no horizontal bit, 3, next to 0, 1 and 2 for left,
    // centred and right.
    EXPECT_EQ(t->GetLayout().alignment, c.layoutAlignment);
  }
}

TEST_F(Text2KeysTest, TheObjectGoesWithItsAgentAndItsCallbacksWithIt) { ExpectTheObjectGoesWithItsAgent(); }

TEST_F(Text2KeysTest, TheModuleFileHoldsTheKeysWithTheirDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Text2ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WriteText2ModuleProps(location));
  PropertySet set;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_text2.prop", set));
  // Together with the loop below, this shows that the file has no key beyond the listed names, as
  // long as those names are distinct.
  EXPECT_EQ(set.GetNumKeys(false), RenderObject_Text2::kKeyCount);
  for (const char* key : RenderObject_Text2::kKeyNames) EXPECT_TRUE(set.ExistKey(Symbol(key), false)) << key;
  EXPECT_EQ(set.GetKeyMetaClassDescription(Symbol("Text Dialog 2.0 File")), GetTypeDescription<Handle<Dlg>>());
  EXPECT_EQ(set.GetKeyMetaClassDescription(Symbol("Text Orientation")),
            GetTypeDescription<EnumTextOrientationType>());
  // An agent of that file starts as a fresh object.
  RenderObject_Text2 fresh(nullptr);
  Color background;
  ASSERT_TRUE(set.GetKeyValue<Color>(Symbol("Text Background Color"), &background, 0));
  EXPECT_EQ(background, fresh.mBackgroundColor);
  float extrude = 0.0f, pixels = 0.0f;
  ASSERT_TRUE(set.GetKeyValue<float>(Symbol("Text Extrude Y"), &extrude, 0));
  ASSERT_TRUE(set.GetKeyValue<float>(Symbol("Text Pixels Per World Unit"), &pixels, 0));
  // 20 and 100 are also the extrusion and pixel values the first test finds on an object whose
  // keys leave them out. A changed constructor default has to be changed in the file too.
  EXPECT_EQ(extrude, 20.0f);
  EXPECT_EQ(pixels, 100.0f);
}

}  // namespace
