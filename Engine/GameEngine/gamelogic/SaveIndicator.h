// SaveIndicator: the small animated picture shown in a corner of the screen
// while a game is saved: a flip-book (up to 32 textures shown in turn) or a
// spinner (one texture turned in steps). Once shown it stays for a minimum
// time after it was first drawn, and it may pulse between two colours.
//
// Scripts set it up; the save operations raise and lower it (Show); the
// scene render frame asks whether it is visible and draws it into the
// frame's overlay pass.
//
// Ownership: held by the save manager. Each loaded frame texture is held by
// a lock, and its record is marked dirty (SetNonPurgable) while it is a
// frame. The mark is one bit that another holder of the texture, or a
// script, may clear; the lock is counted, so neither an unload nor a cache
// flush (UnloadAll) frees a texture while the indicator may draw it.
// Threads: every operation takes the indicator's lock; frames load only on
// the main thread (a show elsewhere succeeds only with frames loaded).
#pragma once

#include <cstdint>
#include <mutex>

#include "core/Color.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "gamelogic/SaveLoadManager.h"

class R7Texture;
class RenderPass;

class SaveIndicator : public SaveIndicatorSource {
 public:
  static constexpr int32_t kMaxFrames = 32;
  enum Mode : int32_t { eMode_None = 0, eMode_FlipBook = 1, eMode_Spinner = 2 };
  enum Corner : int32_t { eCorner_TopLeft = 0, eCorner_TopRight = 1, eCorner_BottomLeft = 2, eCorner_BottomRight = 3 };
  static constexpr int32_t kHidden = -2;                 // current frame while hidden
  static constexpr int32_t kStarting = -1;               // current frame until the next draw

  SaveIndicator();
  ~SaveIndicator() override;                             // frames released

  bool SetupFlipBook(const String& format, int32_t first, int32_t last);  // refused while visible
  bool SetupSpinner(const String& name, int32_t segments);                // refused while visible
  bool SetupDisplay(int32_t corner, float size, float minimumDisplayTime, float framesPerSecond);  // refused while visible
  bool SetColors(const Color& a, int32_t cycles, const Color& b);         // true
  void Show(bool show);                                  // raises or lowers the show count
  bool IsVisible() override;                             // not hidden
  void Draw(RenderPass* pass) override;                  // advances the animation, draws the frame
  void DrawAt(RenderPass* pass, int64_t now);            // the same at a given counter value (tests)

  // State, read by tests under no lock.
  HandleLock<R7Texture> mFrames[kMaxFrames];            // locked while loaded
  String mNameFormat;
  int32_t mFirstFrame = 0;
  int32_t mLastFrame = 0;
  int32_t mSegments = 0;
  int32_t mColorCycles = 0;
  int32_t mFrameCount = 0;
  int32_t mCorner = eCorner_TopRight;
  float mSize = 0.035f;
  float mFrameInterval = 0.1f;
  float mMinimumDisplayTime = 1.5f;
  int32_t mShowCount = 0;
  int32_t mCurrentFrame = kHidden;
  int32_t mColorStep = 0;
  int64_t mLastFrameChange = 0;
  int64_t mFirstShown = 0;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  float mX = 0.0f;
  float mY = 0.0f;
  Color mColorA{1.0f, 1.0f, 1.0f, 1.0f};
  Color mColorB{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t mMode = eMode_None;
  bool mbStampFirstShown = false;
  // What the last draw would have drawn (tests): frame index, angle, colour.
  int32_t mDrawnFrame = -1;
  float mDrawnAngle = 0.0f;
  Color mDrawnColor;
  bool mbDrew = false;

  // The texture a frame name gives; replaceable so that tests need no device.
  using FrameLoader = Handle<R7Texture> (*)(const String& name, uint32_t* width, uint32_t* height);
  static void SetFrameLoader(FrameLoader loader);        // null: the object cache's textures

 private:
  bool LoadFrames();
  void ReleaseFrames();
  void UpdateLayout();
  bool IsVisibleLocked() const { return mCurrentFrame != kHidden; }

  std::mutex mLock;
  uint32_t mFirstWidth = 0;                              // the first frame's size
  uint32_t mFirstHeight = 0;
};
