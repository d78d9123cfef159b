// The engine's cursors over a headless game window: the record's own look,
// looks read from property sets and the module file's defaults, positions
// with the viewport offset, devices feeding the enabled cursors (the
// controller cursor included), the segment clip used for points on agents,
// and the ones table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "EngineTestSupport.h"
#include "FakeControllerBackend.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/program/Cursor.h"
#include "platform/program/GameWindow.h"
#include "platform/program/InputDevices.h"
#include "platform/program/InputMapper.h"
#include "platform/base/OnesTable.h"
#include "platform/program/PlatformInputMapper.h"
#include "render/device/RenderDevice.h"
#include "resources/ResourceDirectory.h"

namespace {

using Pixels = std::tuple<int32_t, int32_t>;

class CursorTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    PropertySetFixture::SetUp();
    mpWindow = std::make_unique<GameWindow>(GameWindow::Backend::kHeadless);  // client 800 x 450
    Cursor::CreateFirst();
  }
  void TearDown() override {
    Cursor::DestroyAll();
    Cursor::SetMultipleEnabled(false);
    mpWindow.reset();
    RenderDevice::SetWindowSize(0, 0);
    RenderDevice::SetAspectLock(false);
    RenderDevice::SetLockedAspect(RenderDevice::kDefaultAspect);
    ControllerCursor::SetJoystickEnabled(true);
    ControllerCursor::SetPosition(640.0f, 480.0f);  // other tests start from the controller cursor's start
    InputMapper::ClearQueue();
    InputMapper::SetInputEnabled(false);
    PropertySetFixture::TearDown();
  }

  static Pixels Position(int32_t index = 0) {
    int32_t x = 0, y = 0;
    Cursor::GetPositionOf(index, x, y);
    return {x, y};
  }
  // A texture object named in the handle table.
  Handle<R7Texture> Texture(R7Texture& texture, const char* name) {
    return Handle<R7Texture>(Table().CreateHandleForObject(&texture, GetTypeDescription<R7Texture>(), false,
                                                           Symbol(name)));
  }

  std::unique_ptr<GameWindow> mpWindow;
};

TEST_F(CursorTest, CursorZeroStartsInvisibleAndEnabledWithTheRecordsOwnLook) {
  Cursor::CreateFirst();  // a second call makes nothing
  ASSERT_EQ(Cursor::GetCount(), 1);
  const Cursor* cursor = Cursor::GetFirst();
  EXPECT_EQ(cursor->GetIndex(), 0);
  EXPECT_FALSE(cursor->IsVisible());
  EXPECT_TRUE(cursor->IsEnabled());
  EXPECT_EQ(cursor->GetSize(), 24.0f);
  float x = 0, y = 0;
  cursor->GetOffset(x, y);
  EXPECT_EQ(std::make_tuple(x, y), std::make_tuple(1.0f, 1.0f));
  EXPECT_EQ(cursor->GetColor(), Color(1, 1, 1, 1));
  EXPECT_TRUE(cursor->GetTexture().IsNull());
  EXPECT_EQ(Position(), Pixels(0, 0));

  EXPECT_EQ(Cursor::Get(-1), nullptr);
  EXPECT_EQ(Cursor::Get(1), nullptr);
  EXPECT_EQ(Position(5), Pixels(0, 0));
  float nx = 1, ny = 1;
  Cursor::GetNormalizedPositionOf(5, nx, ny);
  EXPECT_EQ(std::make_tuple(nx, ny), std::make_tuple(0.0f, 0.0f));
}

TEST_F(CursorTest, CreatingStopsAtTheMostCursorsKept) {
  while (Cursor::GetCount() < Cursor::kMaxCount) ASSERT_NE(Cursor::Create(), nullptr);
  EXPECT_EQ(Cursor::Get(Cursor::kMaxCount - 1)->GetIndex(), Cursor::kMaxCount - 1);
  EXPECT_EQ(Cursor::Create(), nullptr);
  EXPECT_EQ(Cursor::GetCount(), Cursor::kMaxCount);
}

TEST_F(CursorTest, TheModuleFileHoldsTheModuleDefaults) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Modules>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(WriteCursorModuleProps(location));

  PropertySet& stored = Make();
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_cursor.prop", stored));
  EXPECT_EQ(stored.GetNumKeys(false), 5);
  EXPECT_EQ(Get<float>(stored, "Cursor Size"), 32.0f);
  EXPECT_EQ(Get<float>(stored, "Cursor Offset X", 9.0f), 0.0f);
  EXPECT_EQ(Get<float>(stored, "Cursor Offset Y", 9.0f), 0.0f);
  EXPECT_EQ(Get<Color>(stored, "Cursor Color"), Color(1, 1, 1, 1));
  EXPECT_EQ(stored.GetKeyMetaClassDescription(Symbol("Cursor Texture")), GetTypeDescription<Handle<R7Texture>>());

  // The file's defaults replace the record's own look once applied.
  Handle<PropertySet> module;
  PropertySet& named = MakeNamed("module_cursor_copy.prop", &module);
  named.MergeKeysFrom(stored);
  Cursor* cursor = Cursor::GetFirst();
  cursor->SetProperties(module);
  float x = 9, y = 9;
  cursor->GetOffset(x, y);
  EXPECT_EQ(std::make_tuple(cursor->GetSize(), x, y), std::make_tuple(32.0f, 0.0f, 0.0f));
  ResourceDirectory::DeleteAll();
}

TEST_F(CursorTest, ALookIsReadFromThePropertySetAndItsParents) {
  R7Texture arrow;
  const Handle<R7Texture> arrowHandle = Texture(arrow, "arrow.d3dtx");
  Handle<PropertySet> base, sized, odd, withTexture;
  PropertySet& baseSet = MakeNamed("base.prop", &base);
  Put<Color>(baseSet, "Cursor Color", Color(0.5f, 0.25f, 1.0f, 1.0f));
  Put<float>(baseSet, "Cursor Offset X", 3.0f);
  PropertySet& sizedSet = MakeNamed("sized.prop", &sized);
  Put<float>(sizedSet, "Cursor Size", 40.0f);  // no texture key
  PropertySet& oddSet = MakeNamed("odd.prop", &odd);
  Put<int32_t>(oddSet, "Cursor Color", 7);     // not a colour
  Put<int32_t>(oddSet, "Cursor Texture", 7);   // not a texture
  PropertySet& textured = MakeNamed("textured.prop", &withTexture);
  Put<Handle<R7Texture>>(textured, "Cursor Texture", arrowHandle);
  textured.AddParent(base, false, false, false, false);

  Cursor* cursor = Cursor::GetFirst();
  struct Case {
    Handle<PropertySet>* mSet;
    float mSize;
    float mOffsetX;
    Color mColor;
    bool mTexture;
  };
  const Case cases[] = {
      {&withTexture, 24.0f, 3.0f, Color(0.5f, 0.25f, 1.0f, 1.0f), true},  // colour and offset from the parent
      {&sized, 40.0f, 3.0f, Color(0.5f, 0.25f, 1.0f, 1.0f), false},       // size set, texture cleared
      {&odd, 40.0f, 3.0f, Color(0.5f, 0.25f, 1.0f, 1.0f), false},         // wrong types: colour kept, no texture
  };
  for (const Case& c : cases) {
    cursor->SetProperties(*c.mSet);
    float x = 0, y = 0;
    cursor->GetOffset(x, y);
    EXPECT_EQ(cursor->GetSize(), c.mSize);
    EXPECT_EQ(x, c.mOffsetX);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(cursor->GetColor(), c.mColor);
    EXPECT_EQ(cursor->GetTexture().GetHandleObjectInfo() == arrowHandle.GetHandleObjectInfo(), c.mTexture);
    EXPECT_TRUE(cursor->GetCurrentProperties() == *c.mSet);
  }

  // A set that cannot be loaded changes nothing but becomes the default.
  cursor->SetSize(50.0f);
  const Handle<PropertySet> missing(ResourceAddress(String("missing.prop")));
  cursor->SetProperties(missing);
  EXPECT_EQ(cursor->GetSize(), 50.0f);
  // A directly set look holds until the properties are applied again.
  cursor->SetProperties(sized);
  cursor->SetSize(10.0f);
  cursor->ApplyProperties();
  EXPECT_EQ(cursor->GetSize(), 40.0f);

  Cursor::ReleaseAllResources();
  EXPECT_TRUE(cursor->GetDefaultProperties().IsNull());
  EXPECT_TRUE(cursor->GetCurrentProperties().IsNull());
  EXPECT_TRUE(cursor->GetTexture().IsNull());
  textured.ClearParents();
}

TEST_F(CursorTest, PositionsCarryTheViewportOffsetThatHeldWhenStored) {
  // 1280 x 1024 locked to 16:9: a 1280 x 720 viewport at (0, 152).
  RenderDevice::SetWindowSize(1280, 1024);
  RenderDevice::SetAspectLock(true);
  Cursor* cursor = Cursor::GetFirst();
  cursor->SetPosition(100, 50);
  EXPECT_EQ(Position(), Pixels(100, 50));
  int32_t px = 0, py = 0;
  mpWindow->GetMousePosition(0, px, py);
  EXPECT_EQ(Pixels(px, py), Pixels(100, 50));  // the pointer moved, without the offset
  float nx = 0, ny = 0;
  cursor->GetNormalizedPosition(nx, ny);
  EXPECT_FLOAT_EQ(nx, 100.0f / 1280.0f);
  EXPECT_FLOAT_EQ(ny, 50.0f / 1024.0f);

  RenderDevice::SetAspectLock(false);  // the offset is gone: the stored position shows it
  EXPECT_EQ(Position(), Pixels(100, 202));

  // The same position again moves no device.
  InputMapper::SetInputEnabled(true);
  InputMapper::ClearQueue();
  cursor->SetPosition(100, 202);
  EXPECT_EQ(InputMapper::GetQueue().GetSize(), 0);
  cursor->SetPosition(10, 20);
  EXPECT_EQ(InputMapper::GetQueue().GetSize(), 1);  // the headless pointer reports its move

  // Without a game window nothing is normalised and no device moves.
  mpWindow.reset();
  cursor->SetPosition(5, 6);
  EXPECT_EQ(Position(), Pixels(5, 6));
  cursor->GetNormalizedPosition(nx, ny);
  EXPECT_EQ(std::make_tuple(nx, ny), std::make_tuple(0.0f, 0.0f));
}

TEST_F(CursorTest, DevicesFeedOnlyEnabledCursors) {
  RenderDevice::SetWindowSize(2560, 1080);  // 16:9 lock: a 1920 x 1080 viewport at (320, 0)
  RenderDevice::SetAspectLock(true);
  mpWindow->SetMousePosition(0, 300, 200);
  Cursor::UpdateFromDevices();
  EXPECT_EQ(Position(), Pixels(300, 200));
  RenderDevice::SetAspectLock(false);
  EXPECT_EQ(Position(), Pixels(620, 200));  // stored with the offset of its time

  Cursor::GetFirst()->SetEnabled(false);
  mpWindow->SetMousePosition(0, 10, 10);
  Cursor::GetFirst()->SetPosition(700, 400);  // a disabled cursor is placed by scripts
  Cursor::UpdateFromDevices();
  EXPECT_EQ(Position(), Pixels(700, 400));
}

TEST_F(CursorTest, TheControllerCursorDrivesCursorZeroEightPixelsAFrameUpToItsLimits) {
  platformtest::FakeController pad;
  PlatformInputMapper::Initialize();
  DirectInputController::Initialize(std::make_unique<platformtest::FakeControllerBackend>(pad));
  InputMapper::SetInputEnabled(true);
  InputMapper::Update();  // the first read is the baseline
  ControllerCursor::SetJoystickEnabled(false);
  pad.mState.mAxes[0] = 65535;  // the left stick at full deflection, right and down
  pad.mState.mAxes[1] = 65535;

  const struct {
    int32_t mFrames;  // frames run before the check
    Pixels mExpected;
  } rows[] = {{0, {640, 480}}, {1, {648, 488}}, {9, {720, 560}}, {70, {1280, 960}}, {20, {1280, 960}}};
  Cursor::UpdateFromDevices();
  for (const auto& row : rows) {
    for (int32_t i = 0; i < row.mFrames; ++i) InputMapper::Update();
    EXPECT_EQ(Position(), row.mExpected) << "after " << row.mFrames << " more frames";
  }
  DirectInputController::Shutdown();
  PlatformInputMapper::Shutdown();
}

TEST_F(CursorTest, CallbackNamesAreClearedWhenScriptingStops) {
  Cursor* second = Cursor::Create();
  Cursor::GetFirst()->SetRolledOnCallback(String("OnOver"));
  second->SetRolledOffCallback(String("OnLeave"));
  Cursor::ClearAllRolloverCallbacks();
  EXPECT_TRUE(Cursor::GetFirst()->GetRolledOnCallback().empty());
  EXPECT_TRUE(second->GetRolledOffCallback().empty());
}

TEST(CursorSegmentClip, TheSegmentMeetsTheBoxWhereTheFirstFaceIsCrossed) {
  const Vector3 boxMin(-1, -1, -1), boxMax(1, 1, 1);
  const struct {
    Vector3 mStart, mEnd;
    bool mHit;
    Vector3 mPoint;
  } cases[] = {
      {{0, 0, 0.5f}, {0, 0, 50}, true, {0, 0, 0.5f}},     // the start (a camera) inside the box
      {{0, 0, -50}, {0.5f, 0, 0}, true, {0.5f, 0, 0}},    // only the end inside
      {{1, 0, -50}, {1, 0, 50}, true, {1, 0, -1}},        // along a face: faces count as inside
      {{0, 0, -50}, {0, 0, 50}, true, {0, 0, -1}},        // straight through: the near face
      {{0, 0, 50}, {0, 0, -50}, true, {0, 0, 1}},         // the other way: the other face
      {{-10, 0.5f, 0}, {10, 0.5f, 0}, true, {-1, 0.5f, 0}},
      {{0, 5, -50}, {0, 5, 50}, false, {}},               // above the box all along (a common bit)
      {{-3, 0, -2}, {0, 3, -2}, false, {}},               // outside on z the whole way
      {{-3, 0, 0}, {0, 3, 0}, false, {}},                 // passes beside the corner
  };
  for (const auto& c : cases) {
    Vector3 hit(9, 9, 9);
    EXPECT_EQ(ClipSegmentToBox(c.mStart, c.mEnd, boxMin, boxMax, hit), c.mHit)
        << c.mStart.ToString().c_str() << " -> " << c.mEnd.ToString().c_str();
    if (c.mHit) {
      EXPECT_TRUE(hit.IsEquivalent(c.mPoint)) << hit.ToString().c_str();
    }
  }
}

TEST(OnesTable, EveryEntryIsOne) {
  InitOnesTable();
  for (int32_t i = 0; i < kOnesTableSize; ++i) ASSERT_EQ(OnesTable[i], 1.0f) << i;
}

}  // namespace
