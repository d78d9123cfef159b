/*
 * Runs an animated picture as a small state machine kept in the current frame: hidden, starting,
 * or a step number from zero up. The setup calls store parameters and load textures through a
 * replaceable loader; all but the colours are refused until the picture is hidden. Show only
 * counts requests and moves hidden to starting. Drawing does the rest: it stamps the first-shown
 * time, advances the steps, blends the colours and hides the picture once the count is zero and
 * the minimum time has passed. The private helpers take no lock themselves, because the mutex is
 * not recursive and their callers already hold it.
 */
#include "gamelogic/SaveIndicator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/Vector.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Thread.h"
#include "platform/base/Timer.h"
#include "render/device/DebugDraw.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMinimumAlpha = 0.003921569f;  // 1/255

Handle<R7Texture> CacheFrameLoader(const String& name, uint32_t* width, uint32_t* height) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return Handle<R7Texture>();
  const HandleBase handle = cache->GetHandleForAddressText(name);
  // The type must match before the cast below, since the name comes from a script and may address
  // another kind of resource.
  if (handle.GetTypeDescription() != GetTypeDescription<R7Texture>()) return Handle<R7Texture>();
  R7Texture* texture = static_cast<R7Texture*>(handle.GetHandleObjectPointer());
  // Zero sizes are refused here because the layout divides by the height and by the resulting
  // aspect.
  if (!texture || texture->mWidth == 0 || texture->mHeight == 0) return Handle<R7Texture>();
  *width = texture->mWidth;
  *height = texture->mHeight;
  return Handle<R7Texture>(handle);
}

SaveIndicator::FrameLoader gFrameLoader = &CacheFrameLoader;

// The frame name for a number. Scripts give the format, so it may hold one
// integer conversion (flags and width allowed) and "%%", nothing else; any
// other conversion gives no name.
bool FormatFrameName(const String& format, int32_t number, String& out) {
  out = String();
  bool converted = false;
  const char* p = format.c_str();
  while (*p) {
    if (*p != '%') {
      out.append(String(p, p + 1));
      ++p;
      continue;
    }
    if (p[1] == '%') {
      out.append("%");
      p += 2;
      continue;
    }
    const char* start = p++;
    while (*p == '-' || *p == '0' || *p == '+' || *p == ' ') ++p;
    // At most three width digits are taken; a fourth fails the conversion test below. The cast
    // matters because isdigit is undefined for negative char values.
    for (int digits = 0; std::isdigit(static_cast<unsigned char>(*p)) && digits < 3; ++digits) ++p;
    // Only one integer is passed to snprintf, so a second conversion, a length modifier or a lone
    // percent sign at the end is refused. With number 7, "frame%02d" gives "frame07".
    if (converted || (*p != 'd' && *p != 'i' && *p != 'u')) return false;
    char spec[16] = {};
    const size_t length = static_cast<size_t>(p - start) + 1;
    if (length >= sizeof(spec)) return false;
    std::copy(start, p + 1, spec);
    char text[64];
    std::snprintf(text, sizeof(text), spec, number);
    out.append(text);
    converted = true;
    ++p;
  }
  return true;
}

void MarkFrameKept(const Handle<R7Texture>& frame, bool on) {
  if (HandleObjectInfo* record = frame.GetHandleObjectInfo()) record->SetNonPurgable(on);
}

}  // namespace

void SaveIndicator::SetFrameLoader(FrameLoader loader) { gFrameLoader = loader ? loader : &CacheFrameLoader; }

SaveIndicator::SaveIndicator() {
  mLastFrameChange = PerformanceTimer::ReadCounter();
  mFirstShown = mLastFrameChange;
}

SaveIndicator::~SaveIndicator() { ReleaseFrames(); }

bool SaveIndicator::SetupFlipBook(const String& format, int32_t first, int32_t last) {
  std::lock_guard<std::mutex> lock(mLock);
  if (IsVisibleLocked()) return false;
  // The sum is made in 64 bits so that a large first number cannot overflow. First 1 and last 100
  // become 1 to 32. Clamping before the comparison below lets a repeated identical setup keep its
  // loaded frames.
  last = std::min<int64_t>(last, static_cast<int64_t>(first) + kMaxFrames - 1);
  if (format != mNameFormat || first != mFirstFrame || last != mLastFrame || mMode != eMode_FlipBook) {
    mNameFormat = format;
    mFirstFrame = first;
    mLastFrame = last;
    mMode = eMode_FlipBook;
    ReleaseFrames();
    // The result is ignored: a setup off the main thread still succeeds, and the first Show tries
    // the load again.
    LoadFrames();
  }
  mSegments = 0;
  return true;
}

bool SaveIndicator::SetupSpinner(const String& name, int32_t segments) {
  std::lock_guard<std::mutex> lock(mLock);
  if (IsVisibleLocked()) return false;
  const bool changed = name != mNameFormat || mMode != eMode_Spinner;
  mMode = eMode_Spinner;
  // The sign gives the direction of turning and the magnitude the number of steps, so zero, which
  // would divide by zero in the angle, becomes one still step.
  mSegments = segments == 0 || segments == -1 ? 1 : segments;
  if (changed) {
    mNameFormat = name;
    ReleaseFrames();
    LoadFrames();
  }
  return true;
}

bool SaveIndicator::SetupDisplay(int32_t corner, float size, float minimumDisplayTime, float framesPerSecond) {
  std::lock_guard<std::mutex> lock(mLock);
  if (IsVisibleLocked()) return false;
  mSize = size;
  mMinimumDisplayTime = minimumDisplayTime;
  mCorner = corner;
  // The floor of 0.01 keeps zero or negative rates from giving an infinite or negative interval;
  // the longest step is 100 seconds.
  mFrameInterval = 1.0f / std::max(framesPerSecond, 0.01f);
  UpdateLayout();
  return true;
}

bool SaveIndicator::SetColors(const Color& a, int32_t cycles, const Color& b) {
  std::lock_guard<std::mutex> lock(mLock);
  mColorA = a;
  mColorCycles = cycles;
  mColorB = b;
  return true;
}

void SaveIndicator::Show(bool show) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mMode == eMode_None) return;
  if (!show) {
    // Lowering never hides the picture directly; the next draws do so when the minimum time is
    // over.
    if (mShowCount > 0) --mShowCount;
    return;
  }
  if (++mShowCount == 1) {
    if (!LoadFrames()) {
      mbStampFirstShown = false;
      mShowCount = 0;
      return;
    }
    // A picture still lingering from an earlier show keeps its step, so its animation goes on
    // without a jump.
    if (mCurrentFrame < 0) mCurrentFrame = kStarting;
  }
  // Nested shows stamp again too, so the minimum time restarts at the next draw.
  mbStampFirstShown = true;
}

bool SaveIndicator::IsVisible() {
  std::lock_guard<std::mutex> lock(mLock);
  return IsVisibleLocked();
}

void SaveIndicator::Draw(RenderPass* pass) { DrawAt(pass, PerformanceTimer::ReadCounter()); }

void SaveIndicator::DrawAt(RenderPass* pass, int64_t now) {
  std::lock_guard<std::mutex> lock(mLock);
  mbDrew = false;
  if (mMode == eMode_None || mFrameCount == 0) return;
  if (mbStampFirstShown) {
    mFirstShown = now;
    mbStampFirstShown = false;
  }
  const double tick = SecondsPerTick();
  // Starting is exempt, so a show raised and lowered between two draws still appears. The stamp
  // above must come first, or the elapsed time would be measured from an older show.
  if (mShowCount == 0 && mCurrentFrame != kHidden && mCurrentFrame != kStarting &&
      static_cast<double>(now - mFirstShown) * tick >= mMinimumDisplayTime)
    mCurrentFrame = kHidden;
  if (mCurrentFrame == kHidden) return;
  const int32_t steps = std::max(1, mMode == eMode_FlipBook ? mFrameCount : std::abs(mSegments));
  if (mCurrentFrame == kStarting) {
    mCurrentFrame = 0;
    mColorStep = 0;
    mLastFrameChange = now;
  } else if (static_cast<double>(now - mLastFrameChange) * tick >= mFrameInterval) {
    // One step at most per draw, however late it comes; missed steps are not caught up.
    mCurrentFrame = (mCurrentFrame + 1) % steps;
    mColorStep = mColorCycles > 0 ? (mColorStep + 1) % (2 * mColorCycles) : 0;
    mLastFrameChange = now;
  }
  const int32_t frame = mMode == eMode_FlipBook ? std::min(mCurrentFrame, mFrameCount - 1) : 0;
  Color color = mColorA;
  if (mColorCycles > 0) {
    float t = static_cast<float>(mColorStep) / static_cast<float>(mColorCycles);
    // The second half of the cycle runs backwards. With 4 cycles the step goes 0 to 7: step 2
    // gives t 0.5, step 4 gives 1, and step 6 gives 1.5, folded to 0.5. The cosine then eases u
    // from 0 to 1.
    if (t >= 1.0f) t = 2.0f - t;
    const float u = (std::cos(t * kPi + kPi) + 1.0f) * 0.5f;
    color = Color(mColorA.r * (1 - u) + mColorB.r * u, mColorA.g * (1 - u) + mColorB.g * u,
                  mColorA.b * (1 - u) + mColorB.b * u, mColorA.a * (1 - u) + mColorB.a * u);
  }
  float angle = 0.0f;
  if (mMode == eMode_Spinner && steps > 1) {
    // With 8 segments, step 3 gives about -2.36 radians; step 5 gives -3.93, wrapped below to
    // 2.36.
    angle = -(2.0f * kPi / static_cast<float>(mSegments)) * static_cast<float>(mCurrentFrame);
    if (angle < -kPi) angle += 2.0f * kPi;
    if (angle > kPi) angle -= 2.0f * kPi;
  }
  // Recorded before the alpha test, so a fully faded draw still reports its frame, angle and
  // colour.
  mDrawnFrame = frame;
  mDrawnAngle = angle;
  mDrawnColor = color;
  if (color.a < kMinimumAlpha) return;
  mbDrew = true;
  if (HandleObjectInfo* record = mFrames[frame].GetHandleObjectInfo()) record->StampLastUsed();
  R7Texture* texture = mFrames[frame].GetHandleObjectPointer();
  if (pass && texture) DebugDraw::DrawSprite(pass, texture, Vector2(mX, mY), Vector2(mWidth, mHeight), angle, color);
}

bool SaveIndicator::LoadFrames() {
  if (mFrameCount > 0 || !Thread::IsMainThread()) return mFrameCount > 0;
  const int32_t first = mMode == eMode_FlipBook ? mFirstFrame : 0;
  const int32_t last = mMode == eMode_FlipBook ? mLastFrame : 0;
  String previous;
  bool havePrevious = false;
  // The 64-bit counter can pass the largest 32-bit last number and end the loop.
  for (int64_t number = first; number <= last && mFrameCount < kMaxFrames; ++number) {
    // A spinner's name is formatted too, with the number 0.
    String name;
    if (!FormatFrameName(mNameFormat, static_cast<int32_t>(number), name)) return false;
    // A format without a conversion gives the same name for every number and so loads one texture.
    if (!havePrevious || name != previous) {
      uint32_t width = 0;
      uint32_t height = 0;
      Handle<R7Texture> frame = gFrameLoader(name, &width, &height);
      if (!frame.IsNull()) {
        if (mFrameCount == 0) {
          mFirstWidth = width;
          mFirstHeight = height;
        }
        mFrames[mFrameCount++] = frame;
        MarkFrameKept(frame, true);
      }
    }
    previous = name;
    havePrevious = true;
    // A missing first frame fails the whole load; later missing ones are skipped and the rest
    // close up.
    if (mFrameCount == 0) return false;
  }
  UpdateLayout();
  return mFrameCount > 0;
}

void SaveIndicator::ReleaseFrames() {
  for (int32_t i = 0; i < mFrameCount; ++i) {
    // The mark is cleared first, while the handle still leads to the record.
    MarkFrameKept(mFrames[i], false);
    mFrames[i] = Handle<R7Texture>();
  }
  mFrameCount = 0;
}

// The picture's width is the size (a fraction of the screen width); its
// height follows the first frame's aspect, taken as a float so that frames
// taller than wide are laid out too.
void SaveIndicator::UpdateLayout() {
  if (mFrameCount == 0 || mFirstWidth == 0 || mFirstHeight == 0) return;
  const float aspect = static_cast<float>(mFirstWidth) / static_cast<float>(mFirstHeight);
  mWidth = mSize;
  mHeight = mSize / aspect;
  const float margin = std::min(mWidth, mHeight);
  float viewportAspect = RenderDevice::GetViewportAspect();
  if (!(viewportAspect > 0.0f)) viewportAspect = 1.0f;
  // Both axes are in units of the screen width, so the screen's height is 1 / aspect. At 16:9, a
  // square picture of size 0.035 gets bottom 0.5625 - 0.035 - 0.035 = 0.4925.
  const float bottom = 1.0f / viewportAspect - mHeight - margin;
  const float right = 1.0f - mWidth - margin;
  switch (mCorner) {
    case eCorner_TopLeft: mX = margin; mY = margin; break;
    case eCorner_BottomLeft: mX = margin; mY = bottom; break;
    case eCorner_BottomRight: mX = right; mY = bottom; break;
    // Top right, and also any corner number outside the enum.
    default: mX = right; mY = margin; break;
  }
}
