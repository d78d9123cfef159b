// The software mixer: shared tables the audio thread changes under the lock,
// run tables the mixing thread owns, a sync at the start of each Mix call
// and a publish at its end. Built without floating-point contraction (see
// CMakeLists.txt) so that renders are the same bit for bit everywhere.
#include "Mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace SoundShim {

namespace {

// Bus buffers are allocated for this many stereo frames, so MixChunk must not be asked for more;
// Mix cuts longer requests up.
constexpr int32_t kChunkFrames = 1024;         // the longest stretch mixed at once
constexpr int32_t kScratchFrames = 4096;       // source frames gathered per stretch of a voice
constexpr float kMaxPitch = 64.0f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFractionScale = 4294967296.0;  // 2^32: positions are 32.32 fixed point

// The generation fills the high half and the index plus one the low half: index 2 of generation 5
// is 0x00050003. A low half of zero makes IdIndex wrap to 0xFFFFFFFF, which the range checks of
// FindBus and FindVoice refuse.
uint32_t MakeId(uint32_t index, uint16_t generation) { return (uint32_t(generation) << 16) | (index + 1); }
uint32_t IdIndex(uint32_t id) { return (id & 0xFFFFu) - 1; }
uint16_t IdGeneration(uint32_t id) { return uint16_t(id >> 16); }

// A second-order filter (transposed direct form II) over one or two channels.
struct Biquad {
  float mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
  float mZ1[2] = {0, 0};
  float mZ2[2] = {0, 0};
  float mHz = -1.0f;   // the cut-off the coefficients were made for
  bool mOn = false;

  void Reset() { mZ1[0] = mZ1[1] = mZ2[0] = mZ2[1] = 0.0f; }

  // Q = 1/sqrt(2) (Butterworth), bilinear transform with pre-warping.
  void Design(float hz, bool highPass) {
    // Design is called for every block, so an unchanged cut-off leaves before the trigonometry.
    if (hz == mHz)
      return;
    mHz = hz;
    // A low-pass at or above kFilterOpenHz, or at zero and below, is switched off, as is a
    // high-pass below kFilterMinHz. An off filter costs nothing per sample.
    bool on = highPass ? hz >= kFilterMinHz : (hz > 0.0f && hz < kFilterOpenHz);
    if (!on) {
      mOn = false;
      Reset();
      return;
    }
    // Holding the cut-off to 0.45 of the mix rate keeps w0 at 0.9 pi or less, short of pi, where
    // the design breaks down.
    double f = std::min(double(hz), kMixRate * 0.45);
    double w0 = 2.0 * kPi * f / kMixRate;
    double cosW = std::cos(w0);
    double alpha = std::sin(w0) / (2.0 * 0.70710678118654752);
    double a0 = 1.0 + alpha;
    double b0 = highPass ? (1.0 + cosW) / 2.0 : (1.0 - cosW) / 2.0;
    double b1 = highPass ? -(1.0 + cosW) : (1.0 - cosW);
    mB0 = float(b0 / a0);
    mB1 = float(b1 / a0);
    mB2 = float(b0 / a0);
    mA1 = float(-2.0 * cosW / a0);
    mA2 = float((1.0 - alpha) / a0);
    // The history is cleared when the filter comes on, but kept when a running one changes its
    // cut-off, so that a sweep does not click.
    if (!mOn)
      Reset();
    mOn = true;
  }

  // c picks the channel's history. The order matters: y needs the old mZ1, and the new mZ1 needs
  // the old mZ2, so mZ2 is written last.
  float Run(float x, int c) {
    float y = mB0 * x + mZ1[c];
    mZ1[c] = mB1 * x - mA1 * y + mZ2[c];
    mZ2[c] = mB2 * x - mA2 * y;
    return y;
  }

  // Filter states that decay below the normal range cost a lot on some
  // processors; zero them.
  void Flush() {
    // The threshold lies far above the smallest normal float (about 1.2e-38) and far below
    // anything audible. It runs once per block, not per sample.
    for (int c = 0; c < 2; ++c) {
      if (std::fabs(mZ1[c]) < 1e-20f)
        mZ1[c] = 0.0f;
      if (std::fabs(mZ2[c]) < 1e-20f)
        mZ2[c] = 0.0f;
    }
  }
};

// A slot is reused as soon as its voice or bus is removed, under a new
// generation; the mixing side notices the change of generation at its next
// sync. What the mixing side holds (sources, bus buffers) it holds by its
// own reference, which it drops into the graveyard for the audio thread to
// release, so that nothing is ever freed on the mixing thread.
struct BusSlot {
  bool mLive = false;
  uint16_t mGeneration = 1;
  // Set by the setters and cleared by SyncLocked, which copies the parameters and the parent of
  // dirty slots only.
  bool mDirty = false;
  uint32_t mParent = 0;  // slot index; the master's is its own
  BusParams mParams;
  std::shared_ptr<float[]> mBuffer;  // kChunkFrames stereo frames, filled by the mixing side
};

struct VoiceSlot {
  bool mLive = false;
  uint16_t mGeneration = 1;
  bool mDirty = false;
  bool mSeek = false;
  // Holds the start frame given to AddVoice until a SeekVoice replaces it.
  int64_t mSeekFrame = 0;
  uint32_t mBus = 0;  // slot index
  VoiceParams mParams;
  std::shared_ptr<PcmSource> mSource;
  // Written by PublishLocked after a mix, and by AddVoice and SeekVoice so that a new position
  // shows before the next one.
  VoiceStatus mStatus;
};

// The mixing thread's private copy of a bus. MixChunk works on these without the lock, so a
// parameter changed during a Mix waits for the next sync.
struct BusRun {
  bool mActive = false;
  uint16_t mGeneration = 0;
  uint32_t mParent = 0;
  BusParams mParams;
  std::shared_ptr<float[]> mBufferRef;
  float* mBuffer = nullptr;
  Biquad mLowPass, mHighPass;
  float mLeft = 0.0f, mRight = 0.0f;  // the gains of the last frame mixed
  // False until the first chunk, which then starts at the target gain instead of ramping up from
  // zero.
  bool mStarted = false;
  bool mPausedAll = false;  // this bus or an ancestor is paused
  bool mMutedAll = false;   // this bus or an ancestor is muted or paused
};

struct VoiceRun {
  bool mActive = false;
  uint16_t mGeneration = 0;
  uint32_t mId = kNoMixerId;
  std::shared_ptr<PcmSource> mSourceRef;
  PcmSource* mSource = nullptr;
  int32_t mChannels = 1;
  // Negative means the length is unknown: Walk and Gather then see no end and no loop. It is taken
  // from the source once, when the run starts.
  int64_t mLength = 0;
  uint64_t mRateStep = 0;  // source frames per output frame at pitch 1, 32.32
  uint32_t mBus = 0;
  VoiceParams mParams;
  // The exact position is mFrame + mFraction / 2^32 source frames.
  int64_t mFrame = 0;
  uint32_t mFraction = 0;
  int32_t mLoopsLeft = 0;
  bool mEnded = false;
  // Keeps kEnded to one event per play-through; a seek clears it.
  bool mEndReported = false;
  // Counts output frames: a stretch with any missing source frame adds its whole length.
  uint64_t mStarved = 0;
  float mLeft = 0.0f, mRight = 0.0f;
  bool mStarted = false;
  Biquad mLowPass, mHighPass;
};

// Where a voice is in its source: the frame it plays next and the loops left.
struct Cursor {
  // Gather takes a cursor by value to look ahead without moving the voice; Walk takes it by
  // reference to move it.
  int64_t mFrame;
  int32_t mLoopsLeft;
};

}  // namespace

// Holds two sets of tables that share slot indices. The shared half needs mLock; the run half
// belongs to the thread in Mix, which takes the lock to sync and to publish but not while it
// renders.
struct Mixer::Impl {
  // Shared side: under mLock.
  mutable std::mutex mLock;
  std::vector<BusSlot> mBuses;
  std::vector<VoiceSlot> mVoices;
  std::vector<uint32_t> mFreeBuses, mFreeVoices;
  std::vector<VoiceEvent> mEvents;
  std::vector<std::shared_ptr<void>> mGraveyard;  // let go of by the mixing side
  int32_t mLiveVoices = 0;
  // Starts true so that the first sync builds mBusOrder.
  bool mTreeChanged = true;

  // Mixing side: only the thread in Mix.
  std::vector<BusRun> mBusRuns;
  std::vector<VoiceRun> mVoiceRuns;
  std::vector<uint32_t> mBusOrder;  // children before parents, the master last
  std::vector<int32_t> mDepth;
  // Events are collected here while the lock is not held; PublishLocked hands them over.
  std::vector<VoiceEvent> mMixEvents;
  std::unique_ptr<float[]> mScratch;  // kScratchFrames + 2 source frames, stereo
  std::atomic<uint64_t> mMixedFrames{0};

  Impl() {
    // Room is reserved up front so that the mixing thread does not allocate until a table outgrows
    // it.
    mBuses.reserve(64);
    mVoices.reserve(256);
    mBusRuns.reserve(64);
    mVoiceRuns.reserve(256);
    mBusOrder.reserve(64);
    mDepth.reserve(64);
    mMixEvents.reserve(1024);
    mEvents.reserve(1024);
    mGraveyard.reserve(256);
    mScratch.reset(new float[(kScratchFrames + 2) * 2]);
    // Slot 0 is the master. Its mParent stays 0, its own index, which is where walks up the tree
    // stop.
    BusSlot& master = mBuses.emplace_back();
    master.mLive = true;
    master.mBuffer = std::shared_ptr<float[]>(new float[kChunkFrames * 2]);
  }

  // ---- shared side helpers (lock held) ----
  BusSlot* FindBus(uint32_t id) {
    uint32_t index = IdIndex(id);
    if (id == kNoMixerId || index >= mBuses.size())
      return nullptr;
    BusSlot& slot = mBuses[index];
    // A slot may have been given to another bus since the id was handed out; the generation tells
    // the stale id from the current one. The pointer is good until mBuses grows.
    return slot.mLive && slot.mGeneration == IdGeneration(id) ? &slot : nullptr;
  }
  VoiceSlot* FindVoice(uint32_t id) {
    uint32_t index = IdIndex(id);
    if (id == kNoMixerId || index >= mVoices.size())
      return nullptr;
    VoiceSlot& slot = mVoices[index];
    return slot.mLive && slot.mGeneration == IdGeneration(id) ? &slot : nullptr;
  }
  uint32_t BusIndex(const BusSlot* slot) const { return uint32_t(slot - mBuses.data()); }

  // Releases what the mixing side has let go of (audio thread, lock held).
  void ReleaseDropped() {
    if (!mGraveyard.empty())
      mGraveyard.clear();
  }

  // ---- mixing side ----
  void SyncLocked();
  void PublishLocked();
  void OrderBuses();
  void MixChunk(float* out, int32_t frames);
  void RenderVoice(VoiceRun& voice, float* bus, int32_t frames);
  void AdvanceVoice(VoiceRun& voice, int32_t frames);
  void Walk(VoiceRun& voice, Cursor& cursor, int64_t frames, bool report);
  int64_t Gather(VoiceRun& voice, Cursor cursor, int64_t frames, float* out);
};

// ---------------------------------------------------------------------------
// Sync and publish (mixing thread, lock held)

void Mixer::Impl::SyncLocked() {
  // The run tables follow the slot tables in size, so that one index serves both.
  if (mBusRuns.size() < mBuses.size())
    mBusRuns.resize(mBuses.size());
  if (mVoiceRuns.size() < mVoices.size())
    mVoiceRuns.resize(mVoices.size());

  for (uint32_t i = 0; i < mBuses.size(); ++i) {
    BusSlot& slot = mBuses[i];
    BusRun& run = mBusRuns[i];
    // Retiring the old run comes before starting a new one, so a slot that was removed and reused
    // between two Mix calls goes through both steps in a single sync.
    if (run.mActive && (!slot.mLive || run.mGeneration != slot.mGeneration)) {
      // The reference has to be moved out before the run is overwritten; otherwise the assignment
      // could drop the last one and free the buffer on this thread.
      mGraveyard.push_back(std::move(run.mBufferRef));
      run = BusRun();
      mTreeChanged = true;
    }
    if (!slot.mLive)
      continue;
    if (!run.mActive) {
      run.mActive = true;
      run.mGeneration = slot.mGeneration;
      run.mBufferRef = slot.mBuffer;
      run.mBuffer = run.mBufferRef.get();
      // AddBus leaves the slot clean, so it is marked here to make the copy below run for a new
      // bus.
      slot.mDirty = true;
      mTreeChanged = true;
    }
    if (!slot.mDirty)
      continue;
    // A new gain or filter does not call for a new order; a new parent does.
    if (run.mParent != slot.mParent)
      mTreeChanged = true;
    run.mParent = slot.mParent;
    run.mParams = slot.mParams;
    slot.mDirty = false;
  }

  for (uint32_t i = 0; i < mVoices.size(); ++i) {
    VoiceSlot& slot = mVoices[i];
    VoiceRun& run = mVoiceRuns[i];
    if (run.mActive && (!slot.mLive || run.mGeneration != slot.mGeneration)) {
      mGraveyard.push_back(std::move(run.mSourceRef));
      run = VoiceRun();
    }
    if (!slot.mLive)
      continue;
    if (!run.mActive) {
      run.mActive = true;
      run.mGeneration = slot.mGeneration;
      run.mId = MakeId(i, slot.mGeneration);
      run.mSourceRef = slot.mSource;
      run.mSource = run.mSourceRef.get();
      const PcmFormat& format = run.mSource->Format();
      run.mChannels = format.mChannels;
      run.mLength = format.mLength;
      // A source at half the mix rate gets 0x80000000, half a source frame per output frame.
      run.mRateStep = uint64_t(std::llround(double(format.mSampleRate) / kMixRate * kFractionScale));
      run.mLoopsLeft = slot.mParams.mLoopCount;
      run.mParams = slot.mParams;
      run.mBus = slot.mBus;
      // Covers both the start frame and a seek made before the first sync, so the pending seek can
      // be dropped. Negative frames start at 0.
      run.mFrame = std::max<int64_t>(0, slot.mSeekFrame);
      slot.mSeek = false;
    }
    if (slot.mDirty) {
      // The loops left are renewed when the count itself changes. With a count of 3 and one loop
      // played, a new gain keeps the 2 that remain.
      if (slot.mParams.mLoopCount != run.mParams.mLoopCount)
        run.mLoopsLeft = slot.mParams.mLoopCount;
      run.mParams = slot.mParams;
      run.mBus = slot.mBus;
    }
    // A seek brings an ended voice back to life, since MixChunk skips those with mEnded set. The
    // loops left, the filter history and the gains carry on as they were.
    if (slot.mSeek) {
      run.mFrame = std::max<int64_t>(0, slot.mSeekFrame);
      run.mFraction = 0;
      run.mEnded = run.mEndReported = false;
      slot.mSeek = false;
    }
    slot.mDirty = false;
  }

  // The order must be fresh before the pass below, which goes by it.
  if (mTreeChanged) {
    OrderBuses();
    mTreeChanged = false;
  }
  // Pause and mute of each bus and its ancestors, parents first.
  for (auto it = mBusOrder.rbegin(); it != mBusOrder.rend(); ++it) {
    BusRun& run = mBusRuns[*it];
    // The master is its own parent, so it must not look itself up as one.
    bool root = *it == 0;
    const BusRun* parent = root ? nullptr : &mBusRuns[run.mParent];
    run.mPausedAll = run.mParams.mPaused || (parent && parent->mPausedAll);
    run.mMutedAll = run.mParams.mMuted || run.mPausedAll || (parent && parent->mMutedAll);
  }
}

// Children before parents: deeper buses first, by index within a depth.
void Mixer::Impl::OrderBuses() {
  mBusOrder.clear();
  mDepth.assign(mBusRuns.size(), 0);
  for (uint32_t i = 0; i < mBusRuns.size(); ++i) {
    if (!mBusRuns[i].mActive)
      continue;
    int32_t depth = 0;
    // Counts the steps up to slot 0: the master has depth 0, its children 1, theirs 2. The bound
    // on depth ends the walk even if parents formed a ring.
    for (uint32_t b = i; b != 0 && depth <= int32_t(mBusRuns.size()); b = mBusRuns[b].mParent)
      ++depth;
    mDepth[i] = depth;
    mBusOrder.push_back(i);
  }
  std::stable_sort(mBusOrder.begin(), mBusOrder.end(),
                   [this](uint32_t a, uint32_t b) { return mDepth[a] > mDepth[b]; });
}

void Mixer::Impl::PublishLocked() {
  for (uint32_t i = 0; i < mVoices.size() && i < mVoiceRuns.size(); ++i) {
    VoiceSlot& slot = mVoices[i];
    const VoiceRun& run = mVoiceRuns[i];
    // The lock was free during the mix, so a slot may have been removed or reused meanwhile; the
    // old run must not write its position into a new voice's status.
    if (!slot.mLive || !run.mActive || run.mGeneration != slot.mGeneration)
      continue;
    slot.mStatus.mFrame = run.mFrame;
    slot.mStatus.mFraction = run.mFraction;
    slot.mStatus.mLoopsLeft = run.mLoopsLeft;
    slot.mStatus.mEnded = run.mEnded;
    slot.mStatus.mStarvedFrames = run.mStarved;
  }
  // Swapping avoids a copy when the last events have been taken; otherwise the new ones go behind
  // the old, in order.
  if (mEvents.empty())
    mEvents.swap(mMixEvents);
  else
    mEvents.insert(mEvents.end(), mMixEvents.begin(), mMixEvents.end());
  mMixEvents.clear();
}

// ---------------------------------------------------------------------------
// Voices (mixing thread)

// Moves a cursor frames source frames on in play order, wrapping at the loop
// end while loops are left; reports the sync points it passes.
void Mixer::Impl::Walk(VoiceRun& voice, Cursor& cursor, int64_t frames, bool report) {
  const VoiceParams& p = voice.mParams;
  const std::vector<uint32_t>& syncs = voice.mSource->SyncPoints();
  // mLoopEnd is the last frame of the loop, held to the last frame of the sound. An empty sound or
  // one of unknown length gives a negative loopEnd and so does not loop.
  int64_t loopEnd = std::min<int64_t>(p.mLoopEnd, voice.mLength - 1);
  int64_t loopStart = std::min<int64_t>(p.mLoopStart, loopEnd);
  while (frames > 0) {
    // A negative loop count is never zero and never counted down, so it loops for good. A cursor
    // already past the loop end plays on to the end of the sound.
    bool looping = cursor.mLoopsLeft != 0 && loopEnd >= 0 && cursor.mFrame <= loopEnd;
    int64_t segmentEnd = looping ? loopEnd + 1 : voice.mLength;
    if (voice.mLength < 0)
      segmentEnd = cursor.mFrame + frames;  // length unknown yet: no end
    int64_t take = std::min(frames, segmentEnd - cursor.mFrame);
    // Nothing is left to play: the cursor rests at the length, or stays where it is if a seek put
    // it beyond.
    if (take <= 0) {
      cursor.mFrame = std::max(cursor.mFrame, voice.mLength);  // at the end
      return;
    }
    if (report && !syncs.empty()) {
      // The points reported lie from the cursor up to but not including cursor + take, so a
      // stretch of 50 from 100 covers 100 to 149 and leaves 150 to the next. A point inside a loop
      // is reported on each pass.
      auto it = std::lower_bound(syncs.begin(), syncs.end(), uint32_t(std::max<int64_t>(0, cursor.mFrame)));
      for (; it != syncs.end() && int64_t(*it) < cursor.mFrame + take; ++it)
        mMixEvents.push_back({voice.mId, VoiceEventKind::kSyncPoint, int32_t(it - syncs.begin())});
    }
    cursor.mFrame += take;
    frames -= take;
    if (looping && cursor.mFrame == loopEnd + 1) {  // the loop's end: back to its start
      // With a loop from 100 to 199, 2 loops left and the cursor at 150, a walk of 120 takes 50
      // frames to 200, jumps back to 100 with 1 loop left, and takes the other 70 to end at 170.
      cursor.mFrame = loopStart;
      if (cursor.mLoopsLeft > 0)
        --cursor.mLoopsLeft;
    }
  }
}

// Copies frames source frames in play order (loops unrolled) from cursor
// into out; past the end they are zeros. Answers the frames that were
// inside the sound but not at hand.
int64_t Mixer::Impl::Gather(VoiceRun& voice, Cursor cursor, int64_t frames, float* out) {
  const VoiceParams& p = voice.mParams;
  const int32_t channels = voice.mChannels;
  // The segment rules below must match those of Walk: Gather decides what is heard, Walk where the
  // voice then stands, and a difference would make the two drift apart.
  int64_t loopEnd = std::min<int64_t>(p.mLoopEnd, voice.mLength - 1);
  int64_t loopStart = std::min<int64_t>(p.mLoopStart, loopEnd);
  int64_t starved = 0;
  while (frames > 0) {
    bool looping = cursor.mLoopsLeft != 0 && loopEnd >= 0 && cursor.mFrame <= loopEnd;
    int64_t segmentEnd = looping ? loopEnd + 1 : voice.mLength;
    if (voice.mLength < 0)
      segmentEnd = cursor.mFrame + frames;
    int64_t take = std::min(frames, segmentEnd - cursor.mFrame);
    if (take <= 0) {
      // Silence past the end gives the interpolation a next frame to read after the last real one.
      std::memset(out, 0, size_t(frames * channels) * sizeof(float));
      break;
    }
    int32_t got = voice.mSource->Read(cursor.mFrame, int32_t(take), out);
    starved += take - got;
    // Moves on by what was asked for, not by what was got, so that later frames keep their place
    // in time when the source falls behind.
    out += take * channels;
    cursor.mFrame += take;
    frames -= take;
    if (looping && cursor.mFrame == loopEnd + 1) {
      cursor.mFrame = loopStart;
      if (cursor.mLoopsLeft > 0)
        --cursor.mLoopsLeft;
    }
  }
  return starved;
}

// Moves a voice on without sound (muted).
void Mixer::Impl::AdvanceVoice(VoiceRun& voice, int32_t frames) {
  // The step is worked out just as in RenderVoice, so that muting does not shift a voice in time.
  // Sync points are still reported and the end is still reached.
  uint64_t step = voice.mRateStep;
  float pitch = std::clamp(voice.mParams.mPitch, 0.0f, kMaxPitch);
  if (pitch != 1.0f)
    step = uint64_t(double(step) * double(pitch));
  // With the fraction at one half, a step of 1.5 and 3 frames, the position is 0.5 + 4.5 = 5: the
  // voice walks 5 source frames and the fraction becomes 0.
  uint64_t position = uint64_t(voice.mFraction) + step * uint64_t(frames);
  Cursor cursor{voice.mFrame, voice.mLoopsLeft};
  Walk(voice, cursor, int64_t(position >> 32), true);
  voice.mFrame = cursor.mFrame;
  voice.mLoopsLeft = cursor.mLoopsLeft;
  // The cast keeps the low 32 bits, the part of a frame left over.
  voice.mFraction = uint32_t(position);
}

// One stretch of a voice: resampled from the scratch by linear
// interpolation, filtered, placed with a linear gain ramp and added into the
// bus. One loop per channel count and set of active filters, with the
// filters' coefficients and state held in locals for the stretch, so the
// inner loop neither tests the switches nor goes through memory for the
// state; the arithmetic and its order are those of Biquad::Run.
struct StretchArgs {
  // Must hold the frame after the last one a position falls in, because the interpolation reads
  // both.
  const float* mScratch;
  float* mOut;
  int32_t mFrames;
  uint64_t mStep;
  // Gain added per output frame, left and right.
  float mStepL, mStepR;
};

struct LocalFilter {
  float b0, b1, b2, a1, a2;
  float z10, z11, z20, z21;
  explicit LocalFilter(const Biquad& q)
      : b0(q.mB0), b1(q.mB1), b2(q.mB2), a1(q.mA1), a2(q.mA2), z10(q.mZ1[0]), z11(q.mZ1[1]), z20(q.mZ2[0]),
        z21(q.mZ2[1]) {}
  // For the left or only channel; Run1 is the same for the right one.
  float Run0(float x) {
    float y = b0 * x + z10;
    z10 = b1 * x - a1 * y + z20;
    z20 = b2 * x - a2 * y;
    return y;
  }
  float Run1(float x) {
    float y = b0 * x + z11;
    z11 = b1 * x - a1 * y + z21;
    z21 = b2 * x - a2 * y;
    return y;
  }
  // The history alone goes back, as the coefficients do not change during a stretch.
  void Store(Biquad& q) const {
    q.mZ1[0] = z10;
    q.mZ1[1] = z11;
    q.mZ2[0] = z20;
    q.mZ2[1] = z21;
  }
};

// Position and gains are passed in and out by reference, so that the next stretch carries on
// exactly where this one stops.
template <int32_t kChannels, bool kLowPass, bool kHighPass>
void RenderStretch(const StretchArgs& a, uint64_t& positionInOut, float& glInOut, float& grInOut, Biquad& lowPass,
                   Biquad& highPass) {
  LocalFilter lp(lowPass), hp(highPass);
  const float* scratch = a.mScratch;
  float* out = a.mOut;
  const uint64_t step = a.mStep;
  const float stepL = a.mStepL, stepR = a.mStepR;
  uint64_t position = positionInOut;
  float gl = glInOut, gr = grInOut;
  for (int32_t i = 0; i < a.mFrames; ++i) {
    // The low half of the position becomes the blend factor: 0x380000000 is frame 3.5 and gives
    // the mean of frames 3 and 4.
    float t = float(uint32_t(position)) * (1.0f / 4294967296.0f);
    if constexpr (kChannels == 1) {
      size_t at = size_t(position >> 32);
      float x = scratch[at];
      float s = x + (scratch[at + 1] - x) * t;
      // The filters run on resampled sound, so their cut-offs are in terms of the mix rate and do
      // not move with the pitch.
      if constexpr (kLowPass) s = lp.Run0(s);
      if constexpr (kHighPass) s = hp.Run0(s);
      // The gain is stepped before it is used, so the last frame of the block arrives at the
      // target.
      gl += stepL;
      gr += stepR;
      // Added, not assigned, because other voices and child buses share the buffer.
      out[2 * i] += s * gl;
      out[2 * i + 1] += s * gr;
    } else {
      size_t at = size_t(position >> 32) * 2;
      float x = scratch[at], y = scratch[at + 1];
      float sl = x + (scratch[at + 2] - x) * t;
      float sr = y + (scratch[at + 3] - y) * t;
      if constexpr (kLowPass) {
        sl = lp.Run0(sl);
        sr = lp.Run1(sr);
      }
      if constexpr (kHighPass) {
        sl = hp.Run0(sl);
        sr = hp.Run1(sr);
      }
      gl += stepL;
      gr += stepR;
      out[2 * i] += sl * gl;
      out[2 * i + 1] += sr * gr;
    }
    position += step;
  }
  positionInOut = position;
  glInOut = gl;
  grInOut = gr;
  // An inactive filter was not run, so it has no new history to store.
  if constexpr (kLowPass) lp.Store(lowPass);
  if constexpr (kHighPass) hp.Store(highPass);
}

using StretchKernel = void (*)(const StretchArgs&, uint64_t&, float&, float&, Biquad&, Biquad&);
// By (stereo ? 4 : 0) + (low-pass ? 2 : 0) + (high-pass ? 1 : 0).
constexpr StretchKernel kStretchKernels[8] = {
    RenderStretch<1, false, false>, RenderStretch<1, false, true>, RenderStretch<1, true, false>,
    RenderStretch<1, true, true>,   RenderStretch<2, false, false>, RenderStretch<2, false, true>,
    RenderStretch<2, true, false>,  RenderStretch<2, true, true>,
};

// Resamples, filters and places a voice and adds it into its bus.
void Mixer::Impl::RenderVoice(VoiceRun& voice, float* bus, int32_t frames) {
  const VoiceParams& p = voice.mParams;
  float gain = p.mMuted ? 0.0f : p.mGain * p.m3DGain;
  float left, right;
  // Explicit left and right gains take the place of the pan.
  if (p.mUseLevels) {
    left = gain * p.mLeftGain;
    right = gain * p.mRightGain;
  } else if (voice.mChannels == 1) {
    // An equal-power pan for mono: -1 gives angle 0 and all left, 0 gives pi/4 and about 0.707 on
    // both sides, 1 gives all right.
    double angle = (double(std::clamp(p.mPan, -1.0f, 1.0f)) + 1.0) * kPi / 4.0;
    left = gain * float(std::cos(angle));
    right = gain * float(std::sin(angle));
  } else {
    float pan = std::clamp(p.mPan, -1.0f, 1.0f);
    // A stereo source gets a balance instead: a pan of 0.25 lowers the left to 0.75 and leaves the
    // right at 1, and the centre changes nothing.
    left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    right = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
  }
  // A new voice begins at its gains; a ramp from zero would soften the attack.
  if (!voice.mStarted) {
    voice.mLeft = left;
    voice.mRight = right;
    voice.mStarted = true;
  }
  voice.mLowPass.Design(p.mLowPassHz, false);
  voice.mHighPass.Design(p.mHighPassHz, true);

  uint64_t step = voice.mRateStep;
  float pitch = std::clamp(p.mPitch, 0.0f, kMaxPitch);
  if (pitch != 1.0f)
    step = uint64_t(double(step) * double(pitch));
  // Output frames per stretch, so that a stretch's source frames fit the scratch.
  int32_t perStretch = step == 0 ? frames : int32_t(std::min<uint64_t>(frames, (uint64_t(kScratchFrames - 2) << 32) / step));
  // At pitch 8 from a source at the mix rate, 4094 / 8 gives 511 output frames, so a block of 1024
  // goes in stretches of 511, 511 and 2. A step of 0 has been kept out of the division above, and
  // at least one frame keeps the loop moving.
  perStretch = std::max(perStretch, 1);

  // A linear gain ramp over the whole block towards the new gains.
  const float stepL = (left - voice.mLeft) / float(frames);
  const float stepR = (right - voice.mRight) / float(frames);
  float* scratch = mScratch.get();
  const int32_t channels = voice.mChannels;
  int32_t done = 0;
  while (done < frames) {
    int32_t n = std::min(perStretch, frames - done);
    uint64_t end = uint64_t(voice.mFraction) + step * uint64_t(n - 1);
    // The last output frame needs the source frame it falls in and the one after it; counting from
    // 0, that is its index plus 2.
    int64_t needed = int64_t(end >> 32) + 2;
    Cursor cursor{voice.mFrame, voice.mLoopsLeft};
    int64_t starved = Gather(voice, cursor, needed, scratch);
    if (starved > 0)
      voice.mStarved += uint64_t(n);

    float gl = voice.mLeft, gr = voice.mRight;
    uint64_t position = voice.mFraction;
    float* out = bus + size_t(done) * 2;
    // Must match the order of kStretchKernels: stereo with just the low-pass on is 4 + 2 = 6.
    const int32_t kernel = (channels == 1 ? 0 : 4) + (voice.mLowPass.mOn ? 2 : 0) + (voice.mHighPass.mOn ? 1 : 0);
    kStretchKernels[kernel](StretchArgs{scratch, out, n, step, stepL, stepR}, position, gl, gr, voice.mLowPass,
                            voice.mHighPass);
    voice.mLeft = gl;
    voice.mRight = gr;
    // The stretch consumed the whole source frames below position.
    cursor = Cursor{voice.mFrame, voice.mLoopsLeft};
    // Gather read ahead on a copy, so the voice moves here. Sync points are reported in this step
    // alone, so none comes twice.
    Walk(voice, cursor, int64_t(position >> 32), true);
    voice.mFrame = cursor.mFrame;
    voice.mLoopsLeft = cursor.mLoopsLeft;
    voice.mFraction = uint32_t(position);
    done += n;
    // Once the end is passed the rest of the block stays as it is, which adds silence from this
    // voice.
    if (voice.mLength >= 0 && voice.mFrame >= voice.mLength)
      break;
  }
  // Set outright, since the ramp may have been cut short by the end of the sound, and summing many
  // small steps leaves a rounding error.
  voice.mLeft = left;
  voice.mRight = right;
  voice.mLowPass.Flush();
  voice.mHighPass.Flush();
}

// ---------------------------------------------------------------------------
// Buses (mixing thread)

void Mixer::Impl::MixChunk(float* out, int32_t frames) {
  // Voices and child buses add into these buffers, so each chunk has to start from zero.
  for (uint32_t index : mBusOrder)
    std::memset(mBusRuns[index].mBuffer, 0, size_t(frames) * 2 * sizeof(float));

  // A paused voice keeps its position, whether the pause is its own or comes from a bus.
  for (VoiceRun& voice : mVoiceRuns) {
    if (!voice.mActive || voice.mEnded || voice.mParams.mPaused)
      continue;
    const BusRun& bus = mBusRuns[voice.mBus];
    if (bus.mPausedAll)
      continue;
    // A muted voice moves on in silence. The pause test must come first, because mMutedAll is set
    // for paused buses too.
    if (bus.mMutedAll || voice.mParams.mMuted)
      AdvanceVoice(voice, frames);
    else
      RenderVoice(voice, bus.mBuffer, frames);
    // A voice of unknown length does not end here. The flag keeps an ended voice out of later
    // chunks until a seek clears it.
    if (voice.mLength >= 0 && voice.mFrame >= voice.mLength) {
      voice.mEnded = true;
      if (!voice.mEndReported) {
        mMixEvents.push_back({voice.mId, VoiceEventKind::kEnded, 0});
        voice.mEndReported = true;
      }
    }
  }

  // Going children first, a bus has received everything below it by the time it is filtered and
  // passed on.
  for (uint32_t index : mBusOrder) {
    BusRun& bus = mBusRuns[index];
    const BusParams& p = bus.mParams;
    // The bus's own switches are enough here, because its sound still passes through the gain of
    // every ancestor.
    float gain = bus.mParams.mMuted || bus.mParams.mPaused ? 0.0f : p.mGain;
    float pan = std::clamp(p.mPan, -1.0f, 1.0f);
    float left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    float right = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
    if (!bus.mStarted) {
      bus.mLeft = left;
      bus.mRight = right;
      bus.mStarted = true;
    }
    bus.mLowPass.Design(p.mLowPassHz, false);
    bus.mHighPass.Design(p.mHighPassHz, true);
    float* buffer = bus.mBuffer;
    if (bus.mLowPass.mOn || bus.mHighPass.mOn) {
      // Low-pass before high-pass, as in the voices. The filters work on the sum, ahead of the bus
      // gain.
      for (int32_t i = 0; i < frames; ++i) {
        float l = buffer[2 * i], r = buffer[2 * i + 1];
        if (bus.mLowPass.mOn) {
          l = bus.mLowPass.Run(l, 0);
          r = bus.mLowPass.Run(r, 1);
        }
        if (bus.mHighPass.mOn) {
          l = bus.mHighPass.Run(l, 0);
          r = bus.mHighPass.Run(r, 1);
        }
        buffer[2 * i] = l;
        buffer[2 * i + 1] = r;
      }
      bus.mLowPass.Flush();
      bus.mHighPass.Flush();
    }
    float* target = index == 0 ? out : mBusRuns[bus.mParent].mBuffer;
    float stepL = (left - bus.mLeft) / float(frames);
    float stepR = (right - bus.mRight) / float(frames);
    float gl = bus.mLeft, gr = bus.mRight;
    // The master assigns, so the caller need not clear the output first; other buses add, since
    // siblings share the parent's buffer.
    if (index == 0) {
      for (int32_t i = 0; i < frames; ++i) {
        gl += stepL;
        gr += stepR;
        target[2 * i] = buffer[2 * i] * gl;
        target[2 * i + 1] = buffer[2 * i + 1] * gr;
      }
    } else {
      for (int32_t i = 0; i < frames; ++i) {
        gl += stepL;
        gr += stepR;
        target[2 * i] += buffer[2 * i] * gl;
        target[2 * i + 1] += buffer[2 * i + 1] * gr;
      }
    }
    // Stored exactly, so that the rounding of the ramp does not build up from chunk to chunk.
    bus.mLeft = left;
    bus.mRight = right;
  }
}

// ---------------------------------------------------------------------------
// Placement

Placement3D Place3D(const Listener3D& listener, const float position[3], float minDistance,
                    float maxDistance) {
  Placement3D placement;
  double d[3];
  for (int i = 0; i < 3; ++i)
    d[i] = double(position[i]) - double(listener.mPosition[i]);
  double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (distance <= minDistance) {
    placement.mGain = 1.0f;
  } else if (distance >= maxDistance || maxDistance <= minDistance) {
    // A maximum at or below the minimum is caught here as well, so the division below never has a
    // zero or negative range. Such a sound is at full gain inside the minimum and silent outside
    // it.
    placement.mGain = 0.0f;
  } else {
    // Falls off as the square of the distance left: with a range of 1 to 21, a sound at 11 has 10
    // / 20 = 0.5 left and a gain of 0.25.
    double g = (double(maxDistance) - distance) / (double(maxDistance) - double(minDistance));
    placement.mGain = float(g * g);
  }
  // At the listener's own place there is no direction to pan to, so the default of Placement3D
  // stands.
  if (distance > 1e-6) {
    const float* u = listener.mUp;
    const float* f = listener.mForward;
    // Up cross forward: up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0).
    double right[3] = {double(u[1]) * f[2] - double(u[2]) * f[1], double(u[2]) * f[0] - double(u[0]) * f[2],
                       double(u[0]) * f[1] - double(u[1]) * f[0]};
    double length = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    // Parallel or zero vectors give no usable right, so the x axis stands in and the division
    // below stays finite.
    if (length < 1e-9) {
      right[0] = 1.0;
      right[1] = right[2] = 0.0;
      length = 1.0;
    }
    // Dividing by both lengths leaves the cosine of the angle to the right axis: 1 straight to the
    // right, 0 ahead and also behind.
    double pan = (d[0] * right[0] + d[1] * right[1] + d[2] * right[2]) / (distance * length);
    placement.mPan = float(std::clamp(pan, -1.0, 1.0));
  }
  return placement;
}

// ---------------------------------------------------------------------------
// The public face

Mixer::Mixer() : mImpl(new Impl) {}
Mixer::~Mixer() = default;

uint32_t Mixer::MasterBus() const {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  return MakeId(0, mImpl->mBuses[0].mGeneration);
}

// Answers kNoMixerId when the parent is not live or the table is full. The mixing thread picks the
// bus up at its next sync.
uint32_t Mixer::AddBus(uint32_t parent) {
  Impl& m = *mImpl;
  std::lock_guard<std::mutex> lock(m.mLock);
  m.ReleaseDropped();
  BusSlot* parentSlot = m.FindBus(parent);
  if (!parentSlot)
    return kNoMixerId;
  // Taken as an index now, because emplace_back below may move the slots and leave parentSlot
  // dangling.
  uint32_t parentIndex = m.BusIndex(parentSlot);
  uint32_t index;
  if (!m.mFreeBuses.empty()) {
    index = m.mFreeBuses.back();
    m.mFreeBuses.pop_back();
  } else {
    // Keeps index + 1 within the 16 bits it has in an id.
    if (m.mBuses.size() >= 0xFFFFu)
      return kNoMixerId;
    index = uint32_t(m.mBuses.size());
    m.mBuses.emplace_back();
  }
  BusSlot& slot = m.mBuses[index];
  slot.mLive = true;
  slot.mDirty = false;
  slot.mParent = parentIndex;
  slot.mParams = BusParams();
  // A fresh buffer each time, since the mixing side may still be writing into the one this slot
  // had before.
  slot.mBuffer = std::shared_ptr<float[]>(new float[kChunkFrames * 2]);
  return MakeId(index, slot.mGeneration);
}

bool Mixer::RemoveBus(uint32_t bus) {
  Impl& m = *mImpl;
  std::lock_guard<std::mutex> lock(m.mLock);
  m.ReleaseDropped();
  BusSlot* slot = m.FindBus(bus);
  if (!slot)
    return false;
  uint32_t index = m.BusIndex(slot);
  // The master has no parent to pass its children to, so it cannot be removed.
  if (index == 0)
    return false;
  uint32_t parent = slot->mParent;
  // Children and voices move up to the removed bus's parent and play on; they are marked dirty so
  // that the next sync sees it.
  for (BusSlot& child : m.mBuses) {
    if (child.mLive && child.mParent == index && &child != slot) {
      child.mParent = parent;
      child.mDirty = true;
    }
  }
  for (VoiceSlot& voice : m.mVoices) {
    if (voice.mLive && voice.mBus == index) {
      voice.mBus = parent;
      voice.mDirty = true;
    }
  }
  slot->mLive = false;
  slot->mGeneration = uint16_t(slot->mGeneration + 1 == 0 ? 1 : slot->mGeneration + 1);
  // This gives up one reference. A mix under way still holds its own, so its buffer stays valid
  // until the next sync.
  slot->mBuffer.reset();
  m.mFreeBuses.push_back(index);
  return true;
}

bool Mixer::SetBusParent(uint32_t bus, uint32_t parent) {
  Impl& m = *mImpl;
  std::lock_guard<std::mutex> lock(m.mLock);
  BusSlot* slot = m.FindBus(bus);
  BusSlot* parentSlot = m.FindBus(parent);
  if (!slot || !parentSlot)
    return false;
  uint32_t index = m.BusIndex(slot);
  uint32_t parentIndex = m.BusIndex(parentSlot);
  if (index == 0)
    return false;
  // Climbs from the new parent to the master. Meeting the bus itself, at once if the two are the
  // same, means the move would close a ring and cut the branch off from the master.
  for (uint32_t b = parentIndex;; b = m.mBuses[b].mParent) {
    if (b == index)
      return false;  // the parent lies below the bus
    if (b == 0)
      break;
  }
  slot->mParent = parentIndex;
  slot->mDirty = true;
  return true;
}

// The whole set is replaced and takes effect at the next Mix; of several calls in between, the
// last one counts.
bool Mixer::SetBusParams(uint32_t bus, const BusParams& params) {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  BusSlot* slot = mImpl->FindBus(bus);
  if (!slot)
    return false;
  slot->mParams = params;
  slot->mDirty = true;
  return true;
}

// Answers what was last set, which the mixing side may not have taken over yet.
bool Mixer::GetBusParams(uint32_t bus, BusParams& out) const {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  BusSlot* slot = mImpl->FindBus(bus);
  if (!slot)
    return false;
  out = slot->mParams;
  return true;
}

// Takes a share in the source, and answers kNoMixerId for a missing source, an unusable format, a
// bus that is not live or a full table. Playback starts with the next Mix.
uint32_t Mixer::AddVoice(std::shared_ptr<PcmSource> source, uint32_t bus, int64_t startFrame,
                         const VoiceParams& params) {
  Impl& m = *mImpl;
  if (!source)
    return kNoMixerId;
  const PcmFormat& format = source->Format();
  // The kernels and the scratch are made for one or two channels, and the rate feeds the step.
  if ((format.mChannels != 1 && format.mChannels != 2) || format.mSampleRate <= 0)
    return kNoMixerId;
  std::lock_guard<std::mutex> lock(m.mLock);
  m.ReleaseDropped();
  BusSlot* busSlot = m.FindBus(bus);
  if (!busSlot)
    return kNoMixerId;
  uint32_t index;
  if (!m.mFreeVoices.empty()) {
    index = m.mFreeVoices.back();
    m.mFreeVoices.pop_back();
  } else {
    if (m.mVoices.size() >= 0xFFFFu)
      return kNoMixerId;
    index = uint32_t(m.mVoices.size());
    m.mVoices.emplace_back();
  }
  VoiceSlot& slot = m.mVoices[index];
  slot.mLive = true;
  slot.mDirty = false;
  slot.mSeek = false;
  slot.mSeekFrame = startFrame;
  slot.mBus = m.BusIndex(busSlot);
  slot.mParams = params;
  slot.mSource = std::move(source);
  slot.mStatus = VoiceStatus();
  // Gives GetVoiceStatus sensible values before the first Mix has published any.
  slot.mStatus.mFrame = std::max<int64_t>(0, startFrame);
  slot.mStatus.mLoopsLeft = params.mLoopCount;
  ++m.mLiveVoices;
  return MakeId(index, slot.mGeneration);
}

bool Mixer::RemoveVoice(uint32_t voice) {
  Impl& m = *mImpl;
  std::lock_guard<std::mutex> lock(m.mLock);
  m.ReleaseDropped();
  VoiceSlot* slot = m.FindVoice(voice);
  if (!slot)
    return false;
  slot->mLive = false;
  slot->mGeneration = uint16_t(slot->mGeneration + 1 == 0 ? 1 : slot->mGeneration + 1);
  slot->mSource.reset();  // the mixing side holds its own reference while it plays
  m.mFreeVoices.push_back(uint32_t(slot - m.mVoices.data()));
  --m.mLiveVoices;
  return true;
}

bool Mixer::SetVoiceParams(uint32_t voice, const VoiceParams& params) {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  VoiceSlot* slot = mImpl->FindVoice(voice);
  if (!slot)
    return false;
  slot->mParams = params;
  slot->mDirty = true;
  return true;
}

bool Mixer::GetVoiceParams(uint32_t voice, VoiceParams& out) const {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  VoiceSlot* slot = mImpl->FindVoice(voice);
  if (!slot)
    return false;
  out = slot->mParams;
  return true;
}

// The voice keeps its position, gains and filter history and adds into the new bus from the next
// Mix on.
bool Mixer::SetVoiceBus(uint32_t voice, uint32_t bus) {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  VoiceSlot* slot = mImpl->FindVoice(voice);
  BusSlot* busSlot = mImpl->FindBus(bus);
  if (!slot || !busSlot)
    return false;
  slot->mBus = mImpl->BusIndex(busSlot);
  slot->mDirty = true;
  return true;
}

// The request waits for the next sync, and a later seek replaces an earlier one. Negative frames
// count as 0.
bool Mixer::SeekVoice(uint32_t voice, int64_t frame) {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  VoiceSlot* slot = mImpl->FindVoice(voice);
  if (!slot)
    return false;
  slot->mSeek = true;
  slot->mSeekFrame = frame;
  slot->mStatus.mFrame = std::max<int64_t>(0, frame);
  slot->mStatus.mFraction = 0;
  slot->mStatus.mEnded = false;
  return true;
}

bool Mixer::GetVoiceStatus(uint32_t voice, VoiceStatus& out) const {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  VoiceSlot* slot = mImpl->FindVoice(voice);
  if (!slot)
    return false;
  out = slot->mStatus;
  return true;
}

// Appends to out without clearing it, oldest first. An event may name a voice that has been
// removed since it was mixed.
void Mixer::TakeEvents(std::vector<VoiceEvent>& out) {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  mImpl->ReleaseDropped();
  out.insert(out.end(), mImpl->mEvents.begin(), mImpl->mEvents.end());
  mImpl->mEvents.clear();
}

// A voice that has ended still counts until RemoveVoice is called.
int32_t Mixer::VoiceCount() const {
  std::lock_guard<std::mutex> lock(mImpl->mLock);
  return mImpl->mLiveVoices;
}

// Read without the lock; the acquire pairs with the release at the end of Mix, so a caller that
// sees the new count also sees what was published before it.
uint64_t Mixer::MixedFrames() const { return mImpl->mMixedFrames.load(std::memory_order_acquire); }

// Needs room for frames stereo pairs in stereoOut. The lock is held to sync and to publish but not
// during the rendering, so other threads do not wait for a whole mix. Two threads must not be in
// here at once, as the run tables have no lock.
void Mixer::Mix(float* stereoOut, int32_t frames) {
  Impl& m = *mImpl;
  if (frames <= 0)
    return;
  {
    std::lock_guard<std::mutex> lock(m.mLock);
    m.SyncLocked();
  }
  for (int32_t done = 0; done < frames;) {
    // A request for 2500 frames is mixed as 1024, 1024 and 452. The parameters stay the same for
    // the whole call, so a change of gain is ramped over the first chunk and holds in the rest.
    int32_t n = std::min(kChunkFrames, frames - done);
    m.MixChunk(stereoOut + size_t(done) * 2, n);
    done += n;
  }
  {
    std::lock_guard<std::mutex> lock(m.mLock);
    m.PublishLocked();
  }
  m.mMixedFrames.fetch_add(uint64_t(frames), std::memory_order_release);
}

}  // namespace SoundShim
