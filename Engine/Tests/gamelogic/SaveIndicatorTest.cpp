// The save indicator without a device: frames come from a stand-in loader
// (a fixed size per name), draws are given counter values, and the state
// each draw leaves is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "gamelogic/SaveIndicator.h"
#include "handles/HandleTestSupport.h"
#include "platform/base/Timer.h"
#include "render/device/R7Texture.h"
#include "types/EngineTypeRegistration.h"

namespace {

std::set<std::string> gKnown;  // names the loader answers

Handle<R7Texture> FakeLoader(const String& name, uint32_t* width, uint32_t* height) {
  if (!gKnown.count(name.c_str())) return Handle<R7Texture>();
  *width = 64;
  *height = 32;
  return Handle<R7Texture>(ResourceAddress(Symbol(name)));
}

class SaveIndicatorTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
    gKnown.clear();
    for (int i = 0; i < 120; ++i) gKnown.insert("save_" + std::to_string(i) + ".d3dtx");
    gKnown.insert("spin.d3dtx");
  gKnown.insert("spin_0.d3dtx");
  gKnown.insert("100%.d3dtx");
    SaveIndicator::SetFrameLoader(&FakeLoader);
    mIndicator = new SaveIndicator;
  }
  void TearDown() override {
    delete mIndicator;
    SaveIndicator::SetFrameLoader(nullptr);
    HandleFixture::TearDown();
  }
  static int64_t Ticks(double seconds) { return static_cast<int64_t>(seconds / SecondsPerTick()); }

  SaveIndicator* mIndicator = nullptr;
};

TEST_F(SaveIndicatorTest, DefaultsAndTheFlipBookLimits) {
  EXPECT_EQ(mIndicator->mCorner, 1);
  EXPECT_FLOAT_EQ(mIndicator->mSize, 0.035f);
  EXPECT_FLOAT_EQ(mIndicator->mFrameInterval, 0.1f);
  EXPECT_FLOAT_EQ(mIndicator->mMinimumDisplayTime, 1.5f);
  EXPECT_EQ(mIndicator->mColorA, Color(1, 1, 1, 1));
  EXPECT_EQ(mIndicator->mColorB, Color(0, 0, 0, 1));
  EXPECT_FALSE(mIndicator->IsVisible());

  EXPECT_TRUE(mIndicator->SetupFlipBook(String("save_%d.d3dtx"), 1, 100));
  EXPECT_EQ(mIndicator->mFrameCount, 32) << "frames 1 to 32";
  EXPECT_EQ(mIndicator->mLastFrame, 32);
  EXPECT_TRUE(mIndicator->SetupFlipBook(String("save_1.d3dtx"), 1, 100));
  EXPECT_EQ(mIndicator->mFrameCount, 1) << "no placeholder: one frame";
  EXPECT_TRUE(mIndicator->SetupFlipBook(String("save_%s.d3dtx"), 1, 3));
  EXPECT_EQ(mIndicator->mFrameCount, 0) << "a text conversion is refused";
  EXPECT_TRUE(mIndicator->SetupFlipBook(String("save_%02d%%.d3dtx"), 1, 3));
  EXPECT_EQ(mIndicator->mFrameCount, 0) << "formatted as \"save_01%.d3dtx\": not a frame";
  // Half as high as wide, in the top-right corner with a margin of the height.
  EXPECT_TRUE(mIndicator->SetupFlipBook(String("save_%d.d3dtx"), 0, 3));
  EXPECT_FLOAT_EQ(mIndicator->mWidth, 0.035f);
  EXPECT_FLOAT_EQ(mIndicator->mHeight, 0.0175f);
  EXPECT_FLOAT_EQ(mIndicator->mX, 1.0f - 0.035f - 0.0175f);
  EXPECT_FLOAT_EQ(mIndicator->mY, 0.0175f);
}

TEST_F(SaveIndicatorTest, AShortSaveStaysOnScreenForTheMinimumTime) {
  ASSERT_TRUE(mIndicator->SetupFlipBook(String("save_%d.d3dtx"), 0, 3));
  const int64_t start = 1000;
  mIndicator->Show(true);
  EXPECT_TRUE(mIndicator->IsVisible());
  EXPECT_FALSE(mIndicator->SetupDisplay(0, 0.1f, 1.0f, 10.0f)) << "refused while visible";
  mIndicator->DrawAt(nullptr, start);
  EXPECT_EQ(mIndicator->mCurrentFrame, 0);
  mIndicator->Show(false);  // the save took no time at all
  mIndicator->DrawAt(nullptr, start + Ticks(0.2));
  EXPECT_TRUE(mIndicator->IsVisible());
  EXPECT_EQ(mIndicator->mCurrentFrame, 1) << "the animation goes on";
  mIndicator->DrawAt(nullptr, start + Ticks(1.49));
  EXPECT_TRUE(mIndicator->IsVisible());
  mIndicator->DrawAt(nullptr, start + Ticks(1.51));
  EXPECT_FALSE(mIndicator->IsVisible());

  // Two overlapping shows need two hides.
  mIndicator->Show(true);
  mIndicator->Show(true);
  mIndicator->DrawAt(nullptr, start + Ticks(2));
  mIndicator->Show(false);
  mIndicator->DrawAt(nullptr, start + Ticks(5));
  EXPECT_TRUE(mIndicator->IsVisible());
  mIndicator->Show(false);
  mIndicator->DrawAt(nullptr, start + Ticks(5.1));
  EXPECT_FALSE(mIndicator->IsVisible());
}

TEST_F(SaveIndicatorTest, SpinnersTurnByTheirSegmentsAndColoursEaseBetweenTwo) {
  for (int32_t segments : {8, -8}) {
    SaveIndicator spinner;
    ASSERT_TRUE(spinner.SetupSpinner(String("spin.d3dtx"), segments));
    spinner.Show(true);
    spinner.DrawAt(nullptr, 0);
    spinner.DrawAt(nullptr, Ticks(0.101));
    EXPECT_NEAR(spinner.mDrawnAngle, -(2 * 3.14159265f / segments), 1e-5f) << segments;
  }
  SaveIndicator still;
  ASSERT_TRUE(still.SetupSpinner(String("spin.d3dtx"), 0));
  EXPECT_EQ(still.mSegments, 1);

  // A spinner's name is formatted with the number 0, as a flip-book's are.
  const struct {
    const char* mName;
    const char* mLoaded;  // null: no frame
  } names[] = {
      {"spin_%d.d3dtx", "spin_0.d3dtx"},
      {"100%%.d3dtx", "100%.d3dtx"},
      {"spin_%s.d3dtx", nullptr},
  };
  for (const auto& n : names) {
    SaveIndicator named;
    ASSERT_TRUE(named.SetupSpinner(String(n.mName), 8));
    ASSERT_EQ(named.mFrameCount, n.mLoaded ? 1 : 0) << n.mName;
    if (n.mLoaded) {
      EXPECT_EQ(named.mFrames[0].GetObjectName(), Symbol(n.mLoaded)) << n.mName;
    }
  }

  SaveIndicator pulse;
  ASSERT_TRUE(pulse.SetupSpinner(String("spin.d3dtx"), 4));
  pulse.SetColors(Color(1, 1, 1, 1), 10, Color(0, 0, 0, 0.002f));
  pulse.Show(true);
  int64_t now = 0;
  pulse.DrawAt(nullptr, now);
  for (int i = 0; i < 10; ++i) pulse.DrawAt(nullptr, now += Ticks(0.101));
  EXPECT_EQ(pulse.mColorStep, 10);
  EXPECT_NEAR(pulse.mDrawnColor.r, 0.0f, 1e-5f) << "colour B at the middle of the cycle";
  EXPECT_FALSE(pulse.mbDrew) << "alpha below 1/255 draws nothing";
  for (int i = 0; i < 10; ++i) pulse.DrawAt(nullptr, now += Ticks(0.101));
  EXPECT_NEAR(pulse.mDrawnColor.r, 1.0f, 1e-5f) << "and back to colour A";
  EXPECT_TRUE(pulse.mbDrew);
}

// A cache flush while the indicator shows frees none of its frames, even
// after their dirty mark was cleared elsewhere (a script's
// ResourceSetNonPurgable); it animates on and hides as usual. Once the
// frames are released a flush frees them.
TEST_F(SaveIndicatorTest, AFlushWhileItShowsKeepsItsFramesUntilTheyAreReleased) {
  SaveIndicator::SetFrameLoader(nullptr);  // the object cache's textures
  auto* texture = new R7Texture;
  texture->mWidth = 64;
  texture->mHeight = 64;
  const ResourceAddress address(Symbol("wheel_0.d3dtx"));
  ASSERT_FALSE(Cache().AddObject(address, texture, GetTypeDescription<R7Texture>()).IsNull());

  SaveIndicator spinner;
  ASSERT_TRUE(spinner.SetupSpinner(String("wheel_%d.d3dtx"), 8));
  ASSERT_EQ(spinner.mFrameCount, 1);
  HandleObjectInfo* record = spinner.mFrames[0].GetHandleObjectInfo();
  ASSERT_NE(record, nullptr);
  spinner.Show(true);
  spinner.DrawAt(nullptr, 0);
  spinner.Show(false);  // the save is done; the picture stays its minimum time

  record->SetNonPurgable(false);
  FrameCounters::AdvanceRenderFrame();  // a later frame: nothing was drawn in this one
  Cache().FlushAll();
  EXPECT_EQ(record->mpObject, texture) << "the frame outlives the flush";
  spinner.DrawAt(nullptr, Ticks(0.5));
  EXPECT_TRUE(spinner.mbDrew);
  EXPECT_EQ(spinner.mCurrentFrame, 1);
  spinner.DrawAt(nullptr, Ticks(1.6));
  EXPECT_FALSE(spinner.IsVisible());

  ASSERT_TRUE(spinner.SetupSpinner(String("spin.d3dtx"), 8));  // the old frame is released
  FrameCounters::AdvanceRenderFrame();
  Cache().FlushAll();
  EXPECT_FALSE(Table().HasObject(address)) << "nothing holds it now: it goes";
}

}  // namespace
