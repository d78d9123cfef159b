// The cursor script functions from Lua, over a fake 800 x 450 desktop window:
// the group's names, showing and enabling, placing, confining the pointer,
// looks from property sets and textures, and the answers without agents,
// scenes or cameras. A row's "mark" is the error mark: the console's channel
// "ScriptError" at level 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeWindowBackend.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "platform/base/Console.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using Results = std::vector<std::string>;

// One script with the text of each result it must return. The rows of a table run on the same
// fixture, so a row sees the cursors as the rows before it left them; moving a row can change its
// answer.
struct Row {
  const char* mLua;
  Results mResults;
  bool mMark;  // the error mark is left
};

class LuaCursorTest : public scripttest::ScriptFixture {
 protected:
  // Types are registered before the handle table exists, because NamedSet later asks for type
  // descriptions. The window's backend works on mState, which is how a test reads the pointer
  // position and confine rectangle that a script caused. Every test starts with the one cursor
  // made here, index 0.
  void SetUp() override {
    RegisterEngineTypes();
    ScriptFixture::SetUp();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    ConsoleBase::SetEngineConsole(&mConsole);
    mpWindow = std::make_unique<GameWindow>(std::make_unique<platformtest::FakeWindowBackend>(mState));
    Cursor::CreateFirst();
  }
  // Undoes SetUp. The cursors and the multiple-cursor flag are static, so both are put back here
  // for the next test, and the engine console is cleared because mConsole dies with the fixture.
  void TearDown() override {
    Cursor::DestroyAll();
    Cursor::SetMultipleEnabled(false);
    mpWindow.reset();
    ConsoleBase::SetEngineConsole(nullptr);
    ScriptFixture::TearDown();  // the Lua state lets go of its handles first
    // The sets are freed while the handle table still stands, since each one adopted a record from
    // that table in NamedSet.
    mSets.clear();
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
  }

  // Runs text; its results, and whether it left the error mark.
  Results Run(const char* text, bool* marked = nullptr) {
    // Clears what an earlier script left, so a mark seen afterwards comes from this text. Level 3
    // differs from the mark's level 0, so both the channel and the level have to be written again.
    mConsole.SetChannel(nullptr);
    mConsole.SetLevel(3);
    Results results = Do(text);
    const char* channel = mConsole.GetChannel();
    // The null test comes first because building a std::string from a null pointer is undefined.
    const bool mark = channel != nullptr && std::string(channel) == "ScriptError" && mConsole.GetLevel() == 0;
    if (marked) *marked = mark;
    return results;
  }

  // Checks results and mark for every row and goes on after a failure; the Lua text is printed to
  // tell which row failed.
  void Rows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      bool marked = false;
      EXPECT_EQ(Run(row.mLua, &marked), row.mResults) << row.mLua;
      EXPECT_EQ(marked, row.mMark) << row.mLua;
    }
  }

  // A property set named in the handle table, owned by the test.
  PropertySet& NamedSet(const char* name) {
    // The set lives on the heap behind a unique_ptr because the handle table keeps its address;
    // that address must not move when mSets grows.
    mSets.push_back(std::make_unique<PropertySet>());
    PropertySet& set = *mSets.back();
    Handle<PropertySet> handle(
        HandleTable::Get()->CreateHandleForObject(&set, GetTypeDescription<PropertySet>(), false, Symbol(name)));
    set.AdoptSelfRecord(handle.GetHandleObjectInfo());
    return set;
  }

  platformtest::FakeWindowBackend::State mState;
  std::unique_ptr<GameWindow> mpWindow;
  ConsoleBase mConsole;
  std::vector<std::unique_ptr<PropertySet>> mSets;
};

// Compares whole vectors, so a missing, extra or swapped function fails the test, not only a
// misspelt one.
TEST(CursorScriptGroup, RegistersTheTwentyTwoFunctionsInDeclarationOrder) {
  const std::vector<std::string> expected = {
      "CursorEnableMultiple", "CursorHide",           "CursorHidden",          "CursorEnable",
      "CursorIsEnabled",      "CursorGetPos",         "CursorGetDevicePos",    "CursorSetPos",
      "CursorSetAtScreenCenter", "CursorConfine",     "CursorSet",             "CursorReset",
      "CursorSetSize",        "CursorSetOffset",      "CursorSetColor",        "CursorSetTexture",
      "CursorGetTexture",     "CursorGetAgent",       "CursorGet3DOrigin",     "CursorGet3DDirection",
      "ScreenPosToWorldDir",  "CursorGetPointOnAgent",
  };
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gCursor.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ScriptFunctionGroups::gCursor.GetTableName(), nullptr);  // Lua globals
}

// The first cursor starts hidden and enabled. Until more are made, indices 2 and 5 name no cursor.
// CursorHidden then answers nil quietly, while CursorIsEnabled answers nil and leaves the mark.
TEST_F(LuaCursorTest, ShowingEnablingAndMoreCursors) {
  Rows({
              {"return CursorHidden()", {"true"}, false},
              {"CursorHide(false) return CursorHidden(), CursorHidden(0)", {"false", "false"}, false},
              {"return CursorHidden(5)", {"nil"}, false},  // unknown: nil without the mark
              {"CursorHide(true, 5)", {}, true},
              {"return CursorIsEnabled()", {"true"}, false},
              {"CursorEnable(false) return CursorIsEnabled()", {"false"}, false},
              {"CursorEnable(true, 2)", {}, true},
              {"return CursorIsEnabled(5)", {"nil"}, true},
          });
  // Three cursors means indices 0 to 2, which is why the next table can use index 2 without the
  // mark although it was refused above.
  Run("CursorEnableMultiple(true, 3)");
  EXPECT_EQ(Cursor::GetCount(), 3);
  EXPECT_TRUE(Cursor::IsMultipleEnabled());
  Run("CursorEnableMultiple(false)");  // keeps every cursor, only clears the flag
  EXPECT_EQ(Cursor::GetCount(), 3);
  EXPECT_FALSE(Cursor::IsMultipleEnabled());
  Rows({
              {"CursorEnable(false, 2) return CursorIsEnabled(2), CursorHidden(2)", {"false", "true"}, false},
              {"CursorEnableMultiple(true, 2000000000)", {}, true},  // bounded, with the mark
              {"CursorEnableMultiple(true, 0/0)", {}, false},
          });
  // The request for two billion cursors stopped at the limit, and the NaN request after it did not
  // change the count.
  EXPECT_EQ(Cursor::GetCount(), Cursor::kMaxCount);
}

TEST_F(LuaCursorTest, PlacingCursorsInWindowFractionsAndPixels) {
  // Adds a second cursor, index 1, beside the one from SetUp.
  Cursor::Create();
  // Fractions are held to 0..1 and scaled by the 800 x 450 window: x 1.5 becomes 1 and gives 800,
  // y -0.2 becomes 0. A NaN fraction counts as 0, so {0/0, 1} lands on 0, 450. Negative and too
  // large indices leave the mark.
  Rows({
              {"CursorSetPos({x = 1.5, y = -0.2}) local p = CursorGetDevicePos() return p.x, p.y, p.z",
               {"800", "0", "0"}, false},
              {"CursorSetPos({x = 0.25, y = 0.5}) local p = CursorGetPos() return p.x, p.y, p.z",
               {"0.25", "0.5", "0"}, false},
              {"CursorSetPos({x = 0/0, y = 1}) local p = CursorGetDevicePos() return p.x, p.y", {"0", "450"}, false},
              {"CursorSetPos({x = 0.5, y = 0.5}, 1) local p = CursorGetDevicePos(1) return p.x, p.y",
               {"400", "225"}, false},
              {"CursorSetPos({x = 0.5, y = 0.5}, 7)", {}, true},
              {"return CursorGetPos(7)", {"nil"}, true},
              {"return CursorGetDevicePos(-1)", {"nil"}, true},
              {"CursorSetPos({x = 0.1, y = 0.1}) CursorSetAtScreenCenter() local p = CursorGetDevicePos() "
               "return p.x, p.y",
               {"400", "225"}, false},
              {"CursorSetAtScreenCenter(4)", {}, true},
          });
  EXPECT_EQ(std::make_tuple(mState.mMouseX, mState.mMouseY), std::make_tuple(400, 225));  // the pointer followed

  mpWindow.reset();  // no game window: positions stay, nothing is normalised
  Rows({
              {"CursorSetAtScreenCenter()", {}, true},
              {"CursorSetPos({x = 0.5, y = 0.5}) local p = CursorGetDevicePos() return p.x, p.y", {"0", "0"}, false},
          });
}

// The rows build on each other: a row whose argument does nothing must show the state of the row
// before it, so their order matters.
TEST_F(LuaCursorTest, ConfiningThePointer) {
  // Fractions scale to pixels of the window: 0.25 and 0.75 of 800 give 200 and 600, 0.5 and 1 of
  // 450 give 225 and 450. Releasing the pointer also leaves an all-zero rectangle.
  const struct {
    const char* mLua;
    bool mConfined;
    WindowShim::Rect mRect;
  } rows[] = {
      {"CursorConfine()", true, {0, 0, 800, 450}},  // the game viewport
      {"CursorConfine(false)", false, {}},
      {"CursorConfine(true)", true, {0, 0, 800, 450}},
      {"CursorConfine(1)", true, {0, 0, 800, 450}},  // not a boolean: nothing
      {"CursorConfine({x = 0.25, y = 0.5}, {x = 0.75, y = 1})", true, {200, 225, 600, 450}},
      {"CursorConfine(CursorGetPos(), CursorGetPos())", true, {200, 225, 600, 450}},  // Vector3s, not tables: nothing
      {"CursorConfine(false)", false, {}},
  };
  for (const auto& row : rows) {
    // The added return proves that the call came back without a Lua error, as the text 'ran' is
    // only reached after it.
    EXPECT_EQ(Run((std::string(row.mLua) + " return 'ran'").c_str()), Results{"ran"}) << row.mLua;
    EXPECT_EQ(mState.mConfined, row.mConfined) << row.mLua;
    const WindowShim::Rect& r = mState.mConfineRect;
    EXPECT_EQ(std::make_tuple(r.mLeft, r.mTop, r.mRight, r.mBottom),
              std::make_tuple(row.mRect.mLeft, row.mRect.mTop, row.mRect.mRight, row.mRect.mBottom))
        << row.mLua;
  }
  // Uses Do and not Run: Run clears the channel itself before the script, which would make the
  // null check below pass whatever CursorConfine did.
  mConsole.SetChannel("Render");
  Do("CursorConfine(1, 2, 3)");  // three or more: only the console's channel is cleared
  EXPECT_EQ(mConsole.GetChannel(), nullptr);
  EXPECT_FALSE(mState.mConfined);
}

// Follows one cursor through three stages: a look taken from a set, direct changes over it, and a
// reset that brings the set's look back.
TEST_F(LuaCursorTest, LooksFromPropertySetsAndDirectChanges) {
  PropertySet& arrow = NamedSet("arrow.prop");
  const float size = 40.0f, offset = 5.0f;
  const Color red(1, 0, 0, 1);
  arrow.SetKeyValue<float>(Symbol("Cursor Size"), &size, true);
  arrow.SetKeyValue<float>(Symbol("Cursor Offset X"), &offset, true);
  arrow.SetKeyValue<Color>(Symbol("Cursor Color"), &red, true);
  R7Texture hand;
  // Named with its extension, while the scripts below ask for plain 'hand'; the lookup has to add
  // the ending as it does for 'arrow'.
  const Handle<R7Texture> handHandle(
      HandleTable::Get()->CreateHandleForObject(&hand, GetTypeDescription<R7Texture>(), false, Symbol("hand.d3dtx")));
  Cursor* cursor = Cursor::GetFirst();

  Rows({
              {"CursorSet('missing.prop')", {}, false},  // cannot be loaded: nothing, no mark
              {"CursorSet('arrow', 3)", {}, true},       // loaded, but no cursor 3
          });
  // Still 24, the size before any set was applied: neither the missing set nor the set aimed at
  // cursor 3 touched the first cursor.
  EXPECT_EQ(cursor->GetSize(), 24.0f);
  Run("CursorSet('arrow')");  // the extension is added
  EXPECT_EQ(cursor->GetSize(), 40.0f);
  EXPECT_EQ(cursor->GetColor(), red);

  // The last argument, where present, is the cursor index. Only index 0 exists, so every call with
  // 2 leaves the mark and the values of the first row must survive.
  Rows({
              {"CursorSetSize(12) CursorSetOffset(2, 3) CursorSetColor(0.5, 0.25, 1, 0.5)", {}, false},
              {"CursorSetSize(12, 2)", {}, true},
              {"CursorSetOffset(2, 3, 2)", {}, true},
              {"CursorSetColor(1, 1, 1, 1, 2)", {}, true},
              {"CursorReset(2)", {}, true},
              {"CursorSetTexture('hand')", {}, false},
              {"return type(CursorGetTexture())", {"table"}, false},
              {"return CursorGetTexture(2)", {"nil"}, true},
              {"CursorSetTexture('hand', 2)", {}, true},
          });
  float x = 0, y = 0;
  cursor->GetOffset(x, y);
  EXPECT_EQ(std::make_tuple(cursor->GetSize(), x, y), std::make_tuple(12.0f, 2.0f, 3.0f));
  EXPECT_EQ(cursor->GetColor(), Color(0.5f, 0.25f, 1.0f, 0.5f));
  // Compares the handle's record and not the texture's content, so it shows that the very object
  // named above was found.
  EXPECT_EQ(cursor->GetTexture().GetHandleObjectInfo(), handHandle.GetHandleObjectInfo());

  Run("CursorReset()");  // the set's look again: no texture key, so no texture
  cursor->GetOffset(x, y);
  // Size 40 and x offset 5 come from the set. It has no key for the y offset, so y keeps the 3
  // given by CursorSetOffset, whereas the missing texture key does clear the texture.
  EXPECT_EQ(std::make_tuple(cursor->GetSize(), x, y), std::make_tuple(40.0f, 5.0f, 3.0f));
  EXPECT_EQ(cursor->GetColor(), red);
  EXPECT_TRUE(cursor->GetTexture().IsNull());
  Run("CursorSetTexture(42)");  // a name without such a texture: the handle names it, unloaded
  EXPECT_EQ(Eval("CursorGetTexture()"), "nil");
}

// Two kinds of empty answer: CursorGetAgent gives nil without the mark, even for the unknown
// cursor 9, while the functions that return a position or direction give a zero vector and leave
// the mark.
TEST_F(LuaCursorTest, WithoutAgentsScenesOrCamerasTheAnswersAreEmpty) {
  Rows({
              {"return CursorGetAgent()", {"nil"}, false},
              {"return CursorGetAgent(9)", {"nil"}, false},
              {"local v = CursorGet3DOrigin() return v.x, v.y, v.z", {"0", "0", "0"}, true},
              {"local v = CursorGet3DOrigin('adv_room.scene') return v.x, v.y, v.z", {"0", "0", "0"}, true},
              {"local v = CursorGet3DDirection() return v.x, v.y, v.z", {"0", "0", "0"}, true},
              {"local v = ScreenPosToWorldDir({x = 0.5, y = 0.5}) return v.x, v.y, v.z", {"0", "0", "0"}, true},
              {"local v = CursorGetPointOnAgent('Guard') return v.x, v.y, v.z", {"0", "0", "0"}, true},
              {"local v = CursorGetPointOnAgent() return v.x, v.y, v.z", {"0", "0", "0"}, true},
          });
}

}  // namespace
