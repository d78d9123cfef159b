// The low-level system: creation, init, update, the virtual clock, channel
// and group creation, listener and reverb; and the call prologue.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Sound/SoundLibraryControl.h"
#include "Sound/SoundLowLevel.h"

namespace SoundLow {

using SoundCore::ObjectKind;

// ---- Call prologue -------------------------------------------------------------

Call::Call(const void* handle, ObjectKind kind, const char* method)
    : mGuard(SoundCore::Mutex()), mHandle(SoundCore::FromHandle(handle)), mKind(kind), mMethod(method) {
  // A handle of 0 is not looked up. One that does not resolve to this kind leaves mObject null and
  // the result FMOD_ERR_INVALID_HANDLE, so methods must test Ok() before they use Object().
  mObject = mHandle != 0 ? SoundCore::Resolve(mHandle, kind) : nullptr;
  if (mObject == nullptr) {
    mResult = FMOD_ERR_INVALID_HANDLE;
    return;
  }
  mResult = SoundCore::InjectedResult((std::string(SoundCore::KindName(kind)) + "::" + method).c_str());
}

// Serves methods that channels and groups share, where the kind is known only after the lookup.
// kChannel is a provisional value, so a call on a bad handle is journalled under that kind.
Call::Call(const void* handle, const char* method)
    : mGuard(SoundCore::Mutex()), mHandle(SoundCore::FromHandle(handle)), mKind(ObjectKind::kChannel), mMethod(method) {
  ObjectKind kind = ObjectKind::kNone;
  mObject = mHandle != 0 ? SoundCore::ResolveAny(mHandle, &kind) : nullptr;
  // A live sound, system or DSP also resolves through ResolveAny, so its object is dropped here;
  // otherwise it would be read as a channel or group.
  if (mObject == nullptr || (kind != ObjectKind::kChannel && kind != ObjectKind::kChannelGroup)) {
    mObject = nullptr;
    mResult = FMOD_ERR_INVALID_HANDLE;
    return;
  }
  mKind = kind;
  // Injections name either the concrete class or the shared one.
  mResult = SoundCore::InjectedResult((std::string(SoundCore::KindName(kind)) + "::" + method).c_str());
  if (mResult == FMOD_OK) mResult = SoundCore::InjectedResult((std::string("ChannelControl::") + method).c_str());
}

// Writes the journal entry with the result as it stands, so it has to come after the last Fail. It
// needs the handle number only and therefore works after the object has been deleted, as in
// Sound::release.
FMOD_RESULT Call::Finish(const std::string& arguments) {
  SoundCore::Journal(mKind, mHandle, mMethod, arguments, mResult);
  return mResult;
}

// ---- Handles -----------------------------------------------------------------------

SystemImpl* AsSystem(const FMOD::System* h) {
  // This lookup and the ones below give null for a handle that is stale or of another kind, so
  // callers must test the pointer. The reverse functions turn a null object into a null handle.
  return static_cast<SystemImpl*>(SoundCore::Resolve(SoundCore::FromHandle(h), ObjectKind::kSystem));
}
SoundImpl* AsSound(const FMOD::Sound* h) {
  return static_cast<SoundImpl*>(SoundCore::Resolve(SoundCore::FromHandle(h), ObjectKind::kSound));
}
GroupImpl* AsGroup(const FMOD::ChannelGroup* h) {
  return static_cast<GroupImpl*>(SoundCore::Resolve(SoundCore::FromHandle(h), ObjectKind::kChannelGroup));
}
ChannelImpl* AsChannel(const FMOD::Channel* h) {
  return static_cast<ChannelImpl*>(SoundCore::Resolve(SoundCore::FromHandle(h), ObjectKind::kChannel));
}
DspImpl* AsDsp(const FMOD::DSP* h) {
  return static_cast<DspImpl*>(SoundCore::Resolve(SoundCore::FromHandle(h), ObjectKind::kDSP));
}
FMOD::Sound* SoundHandle(const SoundImpl* s) { return s ? SoundCore::ToHandle<FMOD::Sound>(s->mHandle) : nullptr; }
FMOD::Channel* ChannelHandle(const ChannelImpl* c) {
  return c ? SoundCore::ToHandle<FMOD::Channel>(c->mHandle) : nullptr;
}
FMOD::ChannelGroup* GroupHandle(const GroupImpl* g) {
  return g ? SoundCore::ToHandle<FMOD::ChannelGroup>(g->mHandle) : nullptr;
}
FMOD::DSP* DspHandle(const DspImpl* d) { return d ? SoundCore::ToHandle<FMOD::DSP>(d->mHandle) : nullptr; }
FMOD::System* SystemHandle(const SystemImpl* s) {
  return s ? SoundCore::ToHandle<FMOD::System>(s->mHandle) : nullptr;
}

// ---- Live systems ----------------------------------------------------------------------

namespace SystemList {
std::vector<SystemImpl*>& Get() {
  // The vector is allocated once and never deleted, so it stays usable while other static objects
  // are destroyed at exit. Get takes no lock; its callers here hold the mutex.
  static auto* systems = new std::vector<SystemImpl*>;
  return *systems;
}
}  // namespace SystemList

// Hands out a copy, so a caller can loop while systems are added or removed. AdvanceClock calls
// this with the mutex already held, so the mutex has to allow a second lock by the same thread.
std::vector<SystemImpl*> Systems() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return SystemList::Get();
}
void AddSystem(SystemImpl* system) {
  SoundCore::Guard guard(SoundCore::Mutex());
  SystemList::Get().push_back(system);
}
void RemoveSystem(SystemImpl* system) {
  SoundCore::Guard guard(SoundCore::Mutex());
  auto& list = SystemList::Get();
  list.erase(std::remove(list.begin(), list.end(), system), list.end());
}

// ---- Paths through the group tree ------------------------------------------------------

bool PausedOnPath(const ChannelImpl* channel) {
  // The walk goes from the channel up to the group without a parent, so a paused master holds
  // still the channels below it. The result is worked out on each call; nothing is cached in the
  // channel.
  if (channel->mPaused) return true;
  for (const GroupImpl* g = channel->mGroup; g != nullptr; g = g->mParent) {
    if (g->mPaused) return true;
  }
  return false;
}

bool MutedOnPath(const ChannelImpl* channel) {
  // Same walk as for pause, but with another effect: AdvanceSystem does not ask about mute, so a
  // muted channel keeps moving and can still reach its end.
  if (channel->mMute) return true;
  for (const GroupImpl* g = channel->mGroup; g != nullptr; g = g->mParent) {
    if (g->mMute) return true;
  }
  return false;
}

float VolumeOnPath(const ChannelImpl* channel) {
  // Volumes multiply along the path: a channel at 0.5 in a group at 0.8 under a master at 0.5
  // gives 0.2. Mute and pause are not part of the product.
  float volume = channel->mVolume;
  for (const GroupImpl* g = channel->mGroup; g != nullptr; g = g->mParent) volume *= g->mVolume;
  return volume;
}

// Distance gain that falls from 1 at mMinDistance to 0 at mMaxDistance along a squared line. With
// distances 1 and 11 and the listener 6 away, t is 1 - 5 / 10 = 0.5 and the gain 0.25.
float RollOff(const ChannelImpl* channel) {
  if ((channel->mMode & FMOD_3D) == 0) return 1.0f;
  const FMOD_VECTOR& l = channel->mSystem->mListenerPosition;
  const float dx = channel->m3DPosition.x - l.x;
  const float dy = channel->m3DPosition.y - l.y;
  const float dz = channel->m3DPosition.z - l.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float lo = channel->mMinDistance;
  const float hi = channel->mMaxDistance;
  if (d <= lo) return 1.0f;
  // The hi <= lo test keeps the division below from getting a zero or negative range; such a
  // channel is either full, within lo, or silent.
  if (d >= hi || hi <= lo) return 0.0f;
  const float t = 1.0f - (d - lo) / (hi - lo);
  return t * t;
}

// ---- Destruction ---------------------------------------------------------------------------

void DetachDsp(DspImpl* dsp) {
  // The DSP leaves its chain but stays alive and registered, so its handle keeps working. Without
  // an owner there is nothing to do, which lets callers detach twice.
  if (dsp->mOwner == nullptr) return;
  auto& chain = dsp->mOwner->mDsps;
  chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
  dsp->mOwner = nullptr;
}

void DestroyDsp(DspImpl* dsp) {
  DetachDsp(dsp);
  SoundCore::Unregister(dsp->mHandle);
  DeleteObject(dsp, "DSP");
}

// A channel's or group's chain when it goes: user DSPs stay alive, detached; the fader goes.
static void DropChain(ControlImpl* control) {
  for (DspImpl* dsp : std::vector<DspImpl*>(control->mDsps)) DetachDsp(dsp);
  if (control->mFader != nullptr) {
    // With no owner, the detach inside DestroyDsp has nothing to do. The fader belongs to its
    // channel or group, so unlike the user DSPs it is deleted here.
    control->mFader->mOwner = nullptr;
    DestroyDsp(control->mFader);
    control->mFader = nullptr;
  }
}

// The way a channel ends, whether it finished, lost its voice or its sound or system goes. The END
// callback runs first, while the handle still resolves; then the channel leaves the bridge, its
// group and its slot before it is deleted. Callers that tear down pass fireEnd false, so no user
// code runs in the middle.
void EndChannel(ChannelImpl* channel, bool fireEnd) {
  const uintptr_t handle = channel->mHandle;
  if (fireEnd && channel->mCallback != nullptr) {
    channel->mCallback(SoundCore::ToHandle<FMOD::ChannelControl>(handle), FMOD_CHANNELCONTROL_CHANNEL,
                       FMOD_CHANNELCONTROL_CALLBACK_END, nullptr, nullptr);
    // The callback may have ended it already.
    if (SoundCore::Resolve(handle, ObjectKind::kChannel) != channel) return;
  }
  SystemImpl* system = channel->mSystem;
  BridgeRemoveVoice(system, channel);
  if (channel->mGroup != nullptr) {
    auto& list = channel->mGroup->mChannels;
    list.erase(std::remove(list.begin(), list.end(), channel), list.end());
  }
  // The slot is emptied only if it still holds this channel, so another channel's slot is left
  // alone. A null slot is what playSound takes as free.
  if (channel->mIndex >= 0 && channel->mIndex < static_cast<int32_t>(system->mVoices.size()) &&
      system->mVoices[channel->mIndex] == channel) {
    system->mVoices[channel->mIndex] = nullptr;
  }
  DropChain(channel);
  SoundCore::Unregister(handle);
  DeleteObject(channel, "Channel");
}

// Tears down from the outside in: sub-sounds first, then the channels that play the sound, then
// its data. Channels keep a plain pointer to the sound, so they have to end before it is deleted.
void DestroySound(SoundImpl* sound) {
  SystemImpl* system = sound->mSystem;
  for (uintptr_t sub : std::vector<uintptr_t>(sound->mSubSounds)) {
    if (auto* s = static_cast<SoundImpl*>(SoundCore::Resolve(sub, ObjectKind::kSound))) DestroySound(s);
  }
  sound->mSubSounds.clear();
  if (system != nullptr) {
    for (ChannelImpl* channel : std::vector<ChannelImpl*>(system->mVoices)) {
      if (channel != nullptr && channel->mSound == sound) EndChannel(channel, false);
    }
  }
  SoundCore::Free(sound->mDataBlock, FMOD_MEMORY_SAMPLEDATA, "Sound data");
  sound->mDataBlock = nullptr;
  SoundCore::Unregister(sound->mHandle);
  DeleteObject(sound, "Sound");
}

// Keeps both directions in step: mParent of the group and mChildren of the two parents. A null
// parent takes the group out of the tree. The caller must not create a cycle, because the path
// walks above end only at a null mParent.
void Reparent(GroupImpl* group, GroupImpl* parent) {
  if (group->mParent != nullptr) {
    auto& list = group->mParent->mChildren;
    list.erase(std::remove(list.begin(), list.end(), group), list.end());
  }
  group->mParent = parent;
  if (parent != nullptr) parent->mChildren.push_back(group);
}

// What played through the group goes on through its parent, or through the master when it has no
// parent, so destroying a group stops no channel.
void DestroyGroup(GroupImpl* group) {
  GroupImpl* parent = group->mParent != nullptr ? group->mParent : group->mSystem->mMaster;
  // For the master itself the fallback is the group being destroyed, so its contents get no parent
  // instead of a dangling one.
  if (parent == group) parent = nullptr;
  for (GroupImpl* child : std::vector<GroupImpl*>(group->mChildren)) Reparent(child, parent);
  for (ChannelImpl* channel : std::vector<ChannelImpl*>(group->mChannels)) {
    channel->mGroup = parent;
    if (parent != nullptr) parent->mChannels.push_back(channel);
  }
  group->mChannels.clear();
  Reparent(group, nullptr);
  BridgeRemoveBus(group->mSystem, group);
  DropChain(group);
  SoundCore::Unregister(group->mHandle);
  DeleteObject(group, "ChannelGroup");
}

// Takes the system apart in order of dependence: pending opens, channels, the bridge, sounds,
// groups, user DSPs, and last the system, which the earlier steps still use.
void DestroySystem(SystemImpl* system) {
  CancelOpens(system);
  for (ChannelImpl* channel : std::vector<ChannelImpl*>(system->mVoices)) {
    if (channel != nullptr) EndChannel(channel, false);
  }
  BridgeClose(system);
  // Sounds, groups and DSPs of this system.
  std::vector<SoundImpl*> sounds;
  std::vector<GroupImpl*> groups;
  std::vector<DspImpl*> dsps;
  for (void* p : SoundCore::ObjectsOfKind(ObjectKind::kSound)) {
    if (static_cast<SoundImpl*>(p)->mSystem == system) sounds.push_back(static_cast<SoundImpl*>(p));
  }
  for (void* p : SoundCore::ObjectsOfKind(ObjectKind::kChannelGroup)) {
    if (static_cast<GroupImpl*>(p)->mSystem == system) groups.push_back(static_cast<GroupImpl*>(p));
  }
  for (void* p : SoundCore::ObjectsOfKind(ObjectKind::kDSP)) {
    auto* d = static_cast<DspImpl*>(p);
    // Faders are left out because DropChain deletes them with their group; listing them would
    // delete them twice.
    if (d->mSystem == system && !d->mIsFader) dsps.push_back(d);
  }
  for (SoundImpl* s : sounds) {
    if (s->mParent == 0 && SoundCore::Resolve(s->mHandle, ObjectKind::kSound) == s) DestroySound(s);
  }
  // The whole tree goes, so the groups are unlinked at once instead of being moved up one by one
  // as DestroyGroup does. The master is among them, as it is registered like any other group.
  for (GroupImpl* g : groups) {
    g->mParent = nullptr;
    g->mChildren.clear();
    g->mChannels.clear();
  }
  for (GroupImpl* g : groups) {
    DropChain(g);
    SoundCore::Unregister(g->mHandle);
    DeleteObject(g, "ChannelGroup");
  }
  // DSPs come after the groups: DropChain has detached them by now, so DestroyDsp does not reach
  // into the chain of a deleted group.
  for (DspImpl* d : dsps) {
    if (SoundCore::Resolve(d->mHandle, ObjectKind::kDSP) == d) DestroyDsp(d);
  }
  RemoveSystem(system);
  SoundCore::Unregister(system->mHandle);
  DeleteObject(system, "System");
}

// ---- The virtual clock ------------------------------------------------------------------------

// The first sync point in [from, to), or (from, to) when `after` is set; -1 when none.
static int32_t NextSync(const SoundImpl* sound, double from, double to, bool after) {
  // Scans in list order, so the hit is the earliest point only if mSyncPoints is ascending. The
  // end is excluded: stepping from 100 to 200 with points at both finds 100, and the step that
  // starts at 200 finds the other. With after set, a start at 100 skips the point there.
  for (size_t i = 0; i < sound->mSyncPoints.size(); ++i) {
    const double at = sound->mSyncPoints[i];
    if ((after ? at > from : at >= from) && at < to) return static_cast<int32_t>(i);
  }
  return -1;
}

// Moves one channel by `frames` source frames. A sync point's callback sees
// the channel at the point; when it moves, stops or frees the channel, the
// step ends there. Past the loop end a looping channel wraps to the loop
// start; past the end of the sound the channel ends (END callback).
static void AdvanceChannel(ChannelImpl* channel, double frames) {
  const uintptr_t handle = channel->mHandle;
  SoundImpl* sound = channel->mSound;
  const double length = sound->mFrames;
  double left = frames;
  bool after = false;  // a sync point at the position itself has fired already
  // Looping for ever with nothing to report on the way: wrap arithmetically.
  const double loopStart = sound->mLoopStart;
  // mLoopEnd is the last frame played, so one is added to get the exclusive end: 47999 becomes
  // 48000.
  const double loopEnd = static_cast<double>(sound->mLoopEnd) + 1.0;
  // The shortcut is allowed only where each lap is the same: the count is negative and so never
  // falls, no sync point needs a callback, and the position lies inside the loop.
  if ((channel->mMode & FMOD_LOOP_NORMAL) != 0 && channel->mLoopCount < 0 &&
      (channel->mCallback == nullptr || sound->mSyncPoints.empty()) && loopEnd > loopStart &&
      channel->mPosition >= loopStart && channel->mPosition < loopEnd) {
    const double to = channel->mPosition + left;
    // With a loop from 1000 to 5000 and a move from 4500 by 1000, to is 5500 and the result 1000 +
    // fmod(4500, 4000) = 1500. fmod also covers steps of several laps.
    channel->mPosition = to < loopEnd ? to : loopStart + std::fmod(to - loopStart, loopEnd - loopStart);
    return;
  }
  // Each pass handles one sync point or one stretch up to an end. The guard bounds the work for
  // tiny loops and long steps; frames left after 100000 passes are dropped.
  for (int guard = 0; guard < 100000 && left > 0.0; ++guard) {
    // Worked out again on each pass, because wraps lower mLoopCount and a callback may change the
    // channel. A count of 2 wraps twice, reaches 0, and the third run goes on past the loop end to
    // the end of the sound.
    const bool looping = (channel->mMode & FMOD_LOOP_NORMAL) != 0 && channel->mLoopCount != 0;
    double end = looping ? static_cast<double>(sound->mLoopEnd) + 1.0 : length;
    if (channel->mPosition >= end) {
      if (!looping) break;
      end = length;  // moved past the loop by a seek: play on to the end
    }
    const double from = channel->mPosition;
    const double to = std::min(from + left, end);
    const int32_t sync = channel->mCallback != nullptr ? NextSync(sound, from, to, after) : -1;
    if (sync >= 0) {
      const double at = sound->mSyncPoints[static_cast<size_t>(sync)];
      left -= at - from;
      channel->mPosition = at;
      // Cleared before the callback, so finding it set afterwards means that it was set during the
      // callback.
      channel->mSeekPending = false;
      channel->mCallback(SoundCore::ToHandle<FMOD::ChannelControl>(handle), FMOD_CHANNELCONTROL_CHANNEL,
                         FMOD_CHANNELCONTROL_CALLBACK_SYNCPOINT, reinterpret_cast<void*>(static_cast<intptr_t>(sync)),
                         nullptr);
      if (SoundCore::Resolve(handle, ObjectKind::kChannel) != channel || channel->mSeekPending) return;
      // The channel now stands on a point that has been reported, so the next search has to begin
      // just past it.
      after = true;
      continue;
    }
    left -= to - from;
    channel->mPosition = to;
    after = false;
    // Wraps only when the end reached is the loop end, not the sound's end put in after a seek
    // past the loop. The half frame is slack for a loop that ends with the sound: 48000 < 48000.5.
    if (to >= end && looping && end < length + 0.5 && end == static_cast<double>(sound->mLoopEnd) + 1.0) {
      if (channel->mLoopCount > 0) channel->mLoopCount--;
      channel->mPosition = sound->mLoopStart;
      channel->mSeekPending = false;
      // A loop without length uses up no frames, so going on would only spin.
      if (end - sound->mLoopStart <= 0.0) break;
    } else if (to >= end) {
      break;
    }
  }
  const bool looping = (channel->mMode & FMOD_LOOP_NORMAL) != 0 && channel->mLoopCount != 0;
  if (channel->mPosition >= length && (!looping || static_cast<double>(sound->mLoopEnd) + 1.0 <= channel->mPosition)) {
    EndChannel(channel, true);
  }
}

// Moves the clock and the channels by the same time. mClock also runs while channels are paused,
// and an amount of zero or less changes nothing, as in the first update after init.
void AdvanceSystem(SystemImpl* system, double seconds) {
  if (seconds <= 0.0) return;
  system->mClock += seconds;
  for (ChannelImpl* channel : std::vector<ChannelImpl*>(system->mVoices)) {
    if (channel == nullptr || SoundCore::Resolve(channel->mHandle, ObjectKind::kChannel) != channel) continue;
    if (PausedOnPath(channel) || channel->mSound == nullptr) continue;
    // Source frames, so the sound's own rate counts: 0.02 s at 48000 Hz and pitch 1.5 is 1440
    // frames. A negative pitch is taken as 0, so nothing plays backwards.
    const double frames = seconds * channel->mSound->mRate * std::max(0.0f, channel->mPitch);
    AdvanceChannel(channel, frames);
  }
}

void DeliverSystemEvents(SystemImpl* system) {
  if (SoundCore::TakeAllocationFailure() && system->mCallback != nullptr &&
      (system->mCallbackMask & FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED) != 0) {
    system->mCallback(SystemHandle(system), FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED, nullptr, nullptr,
                      system->mUserData);
  }
}

}  // namespace SoundLow

// ---- Controls of the clock, output and queries ----------------------------------------------

namespace SoundLibraryControl {

namespace ClockState {
ClockMode gClockMode = ClockMode::kRealTime;
OutputMode gOutputMode = OutputMode::kAuto;
}  // namespace ClockState

// In a mode other than kRealTime, System::update passes a step of zero, so time moves through
// AdvanceClock alone.
void SetClockMode(ClockMode mode) {
  SoundCore::Guard guard(SoundCore::Mutex());
  ClockState::gClockMode = mode;
}
ClockMode GetClockMode() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return ClockState::gClockMode;
}

void AdvanceClock(double seconds) {
  SoundCore::Guard guard(SoundCore::Mutex());
  for (SoundLow::SystemImpl* system : SoundLow::Systems()) {
    if (SoundCore::Resolve(system->mHandle, SoundCore::ObjectKind::kSystem) != system) continue;
    SoundLow::AdvanceSystem(system, seconds);
    SoundLow::BridgeSync(system);
  }
}

double ClockSeconds(FMOD::System* handle) {
  SoundCore::Guard guard(SoundCore::Mutex());
  SoundLow::SystemImpl* system = SoundLow::AsSystem(handle);
  return system != nullptr ? system->mClock : 0.0;
}

void SetOutputMode(OutputMode mode) {
  SoundCore::Guard guard(SoundCore::Mutex());
  ClockState::gOutputMode = mode;
}
OutputMode GetOutputMode() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return ClockState::gOutputMode;
}

bool RenderOffline(FMOD::System* handle, float* interleaved, uint32_t frames) {
  SoundCore::Guard guard(SoundCore::Mutex());
  SoundLow::SystemImpl* system = SoundLow::AsSystem(handle);
  if (system == nullptr || interleaved == nullptr) return false;
  return SoundLow::BridgeRender(system, interleaved, frames);
}

// Computes the gain from the current state rather than measuring output. A pause or mute on the
// path gives 0; otherwise a path volume of 0.5 and a roll-off of 0.25 give 0.125.
float EffectiveGain(FMOD::Channel* handle) {
  SoundCore::Guard guard(SoundCore::Mutex());
  SoundLow::ChannelImpl* channel = SoundLow::AsChannel(handle);
  if (channel == nullptr || SoundLow::PausedOnPath(channel) || SoundLow::MutedOnPath(channel)) return 0.0f;
  return SoundLow::VolumeOnPath(channel) * SoundLow::RollOff(channel);
}

std::vector<FMOD_DSP_TYPE> DspChain(FMOD::ChannelControl* handle) {
  SoundCore::Guard guard(SoundCore::Mutex());
  SoundCore::ObjectKind kind = SoundCore::ObjectKind::kNone;
  // The cast is made before the kind is known, so control must not be read until the test below
  // has passed.
  auto* control = static_cast<SoundLow::ControlImpl*>(SoundCore::ResolveAny(SoundCore::FromHandle(handle), &kind));
  std::vector<FMOD_DSP_TYPE> out;
  if (control == nullptr || (kind != SoundCore::ObjectKind::kChannel && kind != SoundCore::ObjectKind::kChannelGroup)) {
    return out;
  }
  for (const SoundLow::DspImpl* dsp : control->mDsps) out.push_back(dsp->mType);
  return out;
}

int32_t LiveSounds() { return SoundCore::LiveCount(SoundCore::ObjectKind::kSound); }
int32_t LiveChannels() { return SoundCore::LiveCount(SoundCore::ObjectKind::kChannel); }
int32_t LiveChannelGroups() { return SoundCore::LiveCount(SoundCore::ObjectKind::kChannelGroup); }
int32_t LiveDSPs() { return SoundCore::LiveCount(SoundCore::ObjectKind::kDSP); }
int32_t LiveSystems() { return SoundCore::LiveCount(SoundCore::ObjectKind::kSystem); }
int32_t OpenFileCount() { return SoundLow::OpenFiles(); }

}  // namespace SoundLibraryControl

// ---- FMOD::System ----------------------------------------------------------------------------------

namespace FMOD {

using SoundCore::Args;
using SoundCore::ObjectKind;
using SoundLow::Call;
using SoundLow::SystemImpl;

// There is no handle yet, so Call cannot be used: the lock, the injected result and the journal
// entry are done by hand. A system exists either complete with its master group or not at all.
FMOD_RESULT System_Create(System** system) {
  SoundCore::Guard guard(SoundCore::Mutex());
  FMOD_RESULT result = SoundCore::InjectedResult("System::create");
  SystemImpl* impl = nullptr;
  if (system == nullptr) {
    result = FMOD_ERR_INVALID_PARAM;
  } else if (result == FMOD_OK) {
    impl = SoundLow::NewObject<SystemImpl>("System");
    if (impl == nullptr) result = FMOD_ERR_MEMORY;
  }
  if (impl != nullptr) {
    impl->mHandle = SoundCore::Register(ObjectKind::kSystem, impl);
    impl->mMaster = SoundLow::NewObject<SoundLow::GroupImpl>("ChannelGroup");
    if (impl->mMaster == nullptr) {
      SoundCore::Unregister(impl->mHandle);
      SoundLow::DeleteObject(impl, "System");
      impl = nullptr;
      result = FMOD_ERR_MEMORY;
    } else {
      impl->mMaster->mKind = ObjectKind::kChannelGroup;
      impl->mMaster->mSystem = impl;
      impl->mMaster->mName = "master";
      impl->mMaster->mIsMaster = true;
      impl->mMaster->mHandle = SoundCore::Register(ObjectKind::kChannelGroup, impl->mMaster);
      SoundLow::AddSystem(impl);
    }
  }
  if (system != nullptr) *system = impl != nullptr ? SoundLow::SystemHandle(impl) : nullptr;
  SoundCore::Journal(ObjectKind::kSystem, impl != nullptr ? impl->mHandle : 0, "create", "", result);
  return result;
}

FMOD_RESULT System::release() {
  Call call(this, ObjectKind::kSystem, "release");
  const uintptr_t handle = SoundCore::FromHandle(this);
  if (call.Ok()) SoundLow::DestroySystem(static_cast<SystemImpl*>(call.Object()));
  const FMOD_RESULT result = call.Result();
  SoundCore::Journal(ObjectKind::kSystem, handle, "release", "", result);
  SoundLow::StopFileThreadIfIdle();
  return result;
}

FMOD_RESULT System::init(int32_t maxchannels, FMOD_INITFLAGS flags, void* extradriverdata) {
  Call call(this, ObjectKind::kSystem, "init");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    if (s->mInitialized) {
      call.Fail(FMOD_ERR_INITIALIZED);
    } else if (maxchannels < 1 || maxchannels > 4093) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      s->mMaxChannels = maxchannels;
      s->mInitFlags = flags;
      // One slot per channel, null meaning free; the index is the id that getChannel takes. The
      // size is fixed here, before the bridge opens.
      s->mVoices.assign(static_cast<size_t>(maxchannels), nullptr);
      const FMOD_RESULT opened = SoundLow::BridgeOpen(s);
      if (opened != FMOD_OK) {
        call.Fail(opened);
      } else {
        s->mInitialized = true;
        // Makes the first update after init measure no time, so a pause between close and a new
        // init does not move the channels.
        s->mUpdatedOnce = false;
      }
    }
  }
  return call.Finish(Args("%d, 0x%x, %p", maxchannels, flags, extradriverdata));
}

// Less than release: channels end without callbacks and the bridge closes, but sounds, groups and
// DSPs stay alive for another init. Channels go before the bridge, because EndChannel still calls
// it.
FMOD_RESULT System::close() {
  Call call(this, ObjectKind::kSystem, "close");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    for (SoundLow::ChannelImpl* channel : std::vector<SoundLow::ChannelImpl*>(s->mVoices)) {
      if (channel != nullptr) SoundLow::EndChannel(channel, false);
    }
    SoundLow::BridgeClose(s);
    s->mInitialized = false;
    s->mVoices.clear();
  }
  return call.Finish("");
}

FMOD_RESULT System::update() {
  Call call(this, ObjectKind::kSystem, "update");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok() && !s->mInitialized) call.Fail(FMOD_ERR_UNINITIALIZED);
  double dt = 0.0;
  if (call.Ok()) {
    const auto now = std::chrono::steady_clock::now();
    // The step stays 0 in other clock modes and on the first update, when mLastUpdate holds no
    // useful time.
    if (SoundLibraryControl::GetClockMode() == SoundLibraryControl::ClockMode::kRealTime && s->mUpdatedOnce) {
      dt = std::chrono::duration<double>(now - s->mLastUpdate).count();
    }
    // Stored in each mode, so a switch back to real time counts only from the latest update and
    // causes no jump.
    s->mLastUpdate = now;
    s->mUpdatedOnce = true;
    SoundLow::RunDeferredOpens(s);
    // The system may have been released while the deferred opens ran, so the handle is looked up
    // again before s is used.
    if (SoundCore::Resolve(SoundCore::FromHandle(this), ObjectKind::kSystem) == s) {
      SoundLow::DeliverSystemEvents(s);
      SoundLow::AdvanceSystem(s, dt);
      SoundLow::BridgeSync(s);
    }
  }
  return call.Finish(Args("dt %.6f", dt));
}

FMOD_RESULT System::setSoftwareFormat(int32_t samplerate, FMOD_SPEAKERMODE speakermode, int32_t numrawspeakers) {
  Call call(this, ObjectKind::kSystem, "setSoftwareFormat");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    if (s->mInitialized) {
      call.Fail(FMOD_ERR_INITIALIZED);
    } else if (samplerate < 8000 || samplerate > 192000 || numrawspeakers < 0 || numrawspeakers > 32) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      // The mixer runs at 48 kHz stereo whatever is asked; the numbers are kept and answered.
      s->mSampleRate = samplerate;
      s->mSpeakerMode = speakermode;
      // Zero means derive it from the mode: 1 for mono and 2 for any other, so
      // FMOD_SPEAKERMODE_DEFAULT keeps 2.
      s->mRawSpeakers = numrawspeakers != 0 ? numrawspeakers : (speakermode == FMOD_SPEAKERMODE_MONO ? 1 : 2);
    }
  }
  return call.Finish(Args("%d, %d, %d", samplerate, speakermode, numrawspeakers));
}

FMOD_RESULT System::getSoftwareFormat(int32_t* samplerate, FMOD_SPEAKERMODE* speakermode, int32_t* numrawspeakers) {
  Call call(this, ObjectKind::kSystem, "getSoftwareFormat");
  auto* s = static_cast<SystemImpl*>(call.Object());
  const bool ok = call.Ok();
  if (samplerate != nullptr) *samplerate = ok ? s->mSampleRate : 0;
  if (speakermode != nullptr) *speakermode = ok ? s->mSpeakerMode : FMOD_SPEAKERMODE_DEFAULT;
  if (numrawspeakers != nullptr) *numrawspeakers = ok ? s->mRawSpeakers : 0;
  return call.Finish("");
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPEN_CALLBACK useropen, FMOD_FILE_CLOSE_CALLBACK userclose,
                                  FMOD_FILE_READ_CALLBACK userread, FMOD_FILE_SEEK_CALLBACK userseek,
                                  FMOD_FILE_ASYNCREAD_CALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCEL_CALLBACK userasynccancel, int32_t blockalign) {
  Call call(this, ObjectKind::kSystem, "setFileSystem");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    // The four hooks are one set: all given, or all null, which removes earlier ones. blockalign
    // is only journalled.
    const bool all = useropen && userclose && userread && userseek;
    const bool none = !useropen && !userclose && !userread && !userseek;
    if (userasyncread != nullptr || userasynccancel != nullptr) {
      call.Fail(FMOD_ERR_UNSUPPORTED);
    } else if (!all && !none) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      s->mFileOpen = useropen;
      s->mFileClose = userclose;
      s->mFileRead = userread;
      s->mFileSeek = userseek;
    }
  }
  return call.Finish(Args("%s, %d", useropen != nullptr ? "callbacks" : "none", blockalign));
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback, FMOD_SYSTEM_CALLBACK_TYPE callbackmask) {
  Call call(this, ObjectKind::kSystem, "setCallback");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    s->mCallback = callback;
    s->mCallbackMask = callbackmask;
  }
  return call.Finish(Args("%s, 0x%x", callback != nullptr ? "callback" : "none", callbackmask));
}

FMOD_RESULT System::getVersion(uint32_t* version) {
  Call call(this, ObjectKind::kSystem, "getVersion");
  if (version != nullptr) *version = call.Ok() ? 0x00010506u : 0u;
  return call.Finish("");
}

FMOD_RESULT System::getNumDrivers(int32_t* numdrivers) {
  Call call(this, ObjectKind::kSystem, "getNumDrivers");
  if (numdrivers != nullptr) *numdrivers = call.Ok() ? 1 : 0;
  return call.Finish("");
}

FMOD_RESULT System::setDriver(int32_t driver) {
  Call call(this, ObjectKind::kSystem, "setDriver");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    if (driver != 0) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      s->mDriver = driver;
    }
  }
  return call.Finish(Args("%d", driver));
}

FMOD_RESULT System::getDriver(int32_t* driver) {
  Call call(this, ObjectKind::kSystem, "getDriver");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (driver != nullptr) *driver = call.Ok() ? s->mDriver : 0;
  return call.Finish("");
}

// Checks sound and group, finds a slot, then builds the channel and links it into both its group
// and the slot table. With each slot in use, the oldest channel gives way, so a full table is no
// failure.
FMOD_RESULT System::playSound(Sound* sound, ChannelGroup* channelgroup, bool paused, Channel** channel) {
  Call call(this, ObjectKind::kSystem, "playSound");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (channel != nullptr) *channel = nullptr;
  SoundLow::ChannelImpl* made = nullptr;
  if (call.Ok()) {
    SoundLow::SoundImpl* snd = SoundLow::AsSound(sound);
    // Null asks for the master, while a handle that does not resolve gives a null group and is
    // refused below; a stale group is not replaced by the master.
    SoundLow::GroupImpl* group = channelgroup != nullptr ? SoundLow::AsGroup(channelgroup) : s->mMaster;
    if (!s->mInitialized) {
      call.Fail(FMOD_ERR_UNINITIALIZED);
    } else if (snd == nullptr || group == nullptr || snd->mSystem != s || group->mSystem != s) {
      call.Fail(FMOD_ERR_INVALID_HANDLE);
    } else if (snd->mOpenState == FMOD_OPENSTATE_LOADING) {
      call.Fail(FMOD_ERR_NOTREADY);
    } else if (snd->mOpenState == FMOD_OPENSTATE_ERROR) {
      call.Fail(snd->mOpenResult != FMOD_OK ? snd->mOpenResult : FMOD_ERR_FORMAT);
    } else if (!snd->mPlayable) {
      call.Fail(FMOD_ERR_BADCOMMAND);
    } else {
      // A stream plays on one channel at a time: playing it again restarts it.
      if ((snd->mMode & FMOD_CREATESTREAM) != 0) {
        for (SoundLow::ChannelImpl* other : std::vector<SoundLow::ChannelImpl*>(s->mVoices)) {
          if (other != nullptr && other->mSound == snd) SoundLow::EndChannel(other, true);
        }
      }
      // A free voice, or the oldest one is taken over.
      int32_t index = -1;
      for (int32_t i = 0; i < static_cast<int32_t>(s->mVoices.size()); ++i) {
        if (s->mVoices[i] == nullptr) {
          index = i;
          break;
        }
      }
      if (index < 0) {
        // Reached only when no slot is null, so each one can be read. The lowest start number is
        // the oldest: with 7, 3 and 9 slot 1 is taken, and its channel gets its END callback.
        uint64_t oldest = UINT64_MAX;
        for (int32_t i = 0; i < static_cast<int32_t>(s->mVoices.size()); ++i) {
          if (s->mVoices[i]->mStartOrder < oldest) {
            oldest = s->mVoices[i]->mStartOrder;
            index = i;
          }
        }
        SoundLow::EndChannel(s->mVoices[index], true);
      }
      made = SoundLow::NewObject<SoundLow::ChannelImpl>("Channel");
      if (made == nullptr) {
        call.Fail(FMOD_ERR_MEMORY);
      } else {
        made->mKind = ObjectKind::kChannel;
        made->mSystem = s;
        made->mSound = snd;
        made->mGroup = group;
        made->mIndex = index;
        made->mPaused = paused;
        // Takes over only the loop and 2D/3D bits; flags about opening, such as FMOD_CREATESTREAM,
        // are left behind. The next two lines fill in loop off and 2D where the sound named
        // neither.
        made->mMode = snd->mMode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_2D | FMOD_3D | FMOD_3D_LINEARSQUAREROLLOFF);
        if ((made->mMode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) == 0) made->mMode |= FMOD_LOOP_OFF;
        if ((made->mMode & (FMOD_2D | FMOD_3D)) == 0) made->mMode |= FMOD_2D;
        // Loops without limit if FMOD_LOOP_NORMAL is set; with loop off the count has no effect,
        // as AdvanceChannel tests the mode first.
        made->mLoopCount = -1;
        made->mStartOrder = s->mNextStartOrder++;
        made->mHandle = SoundCore::Register(ObjectKind::kChannel, made);
        group->mChannels.push_back(made);
        s->mVoices[index] = made;
        SoundLow::BridgeSync(s);
        if (channel != nullptr) *channel = SoundLow::ChannelHandle(made);
      }
    }
  }
  return call.Finish(Args("%#llx, %#llx, %s -> %#llx", static_cast<unsigned long long>(SoundCore::FromHandle(sound)),
                          static_cast<unsigned long long>(SoundCore::FromHandle(channelgroup)),
                          paused ? "paused" : "playing",
                          static_cast<unsigned long long>(made != nullptr ? made->mHandle : 0)));
}

// A free slot is no error: the call returns FMOD_OK with a null channel. After close the table is
// empty, so each id is refused.
FMOD_RESULT System::getChannel(int32_t channelid, Channel** channel) {
  Call call(this, ObjectKind::kSystem, "getChannel");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (channel != nullptr) *channel = nullptr;
  if (call.Ok()) {
    if (channel == nullptr || channelid < 0 || channelid >= static_cast<int32_t>(s->mVoices.size())) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      *channel = SoundLow::ChannelHandle(s->mVoices[channelid]);
    }
  }
  return call.Finish(Args("%d", channelid));
}

// Counts used slots, so paused and muted channels are included, and both outputs get the same
// number.
FMOD_RESULT System::getChannelsPlaying(int32_t* channels, int32_t* realchannels) {
  Call call(this, ObjectKind::kSystem, "getChannelsPlaying");
  auto* s = static_cast<SystemImpl*>(call.Object());
  int32_t count = 0;
  if (call.Ok()) {
    for (const SoundLow::ChannelImpl* c : s->mVoices) count += c != nullptr ? 1 : 0;
  }
  if (channels != nullptr) *channels = count;
  if (realchannels != nullptr) *realchannels = count;
  return call.Finish("");
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup) {
  Call call(this, ObjectKind::kSystem, "createChannelGroup");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (channelgroup != nullptr) *channelgroup = nullptr;
  if (call.Ok()) {
    if (channelgroup == nullptr) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      auto* group = SoundLow::NewObject<SoundLow::GroupImpl>("ChannelGroup");
      if (group == nullptr) {
        call.Fail(FMOD_ERR_MEMORY);
      } else {
        group->mKind = ObjectKind::kChannelGroup;
        group->mSystem = s;
        group->mName = name != nullptr ? name : "";
        group->mHandle = SoundCore::Register(ObjectKind::kChannelGroup, group);
        SoundLow::Reparent(group, s->mMaster);  // a new group plays into the master
        *channelgroup = SoundLow::GroupHandle(group);
      }
    }
  }
  return call.Finish(Args("\"%s\"", name != nullptr ? name : ""));
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup) {
  Call call(this, ObjectKind::kSystem, "getMasterChannelGroup");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (channelgroup != nullptr) *channelgroup = call.Ok() ? SoundLow::GroupHandle(s->mMaster) : nullptr;
  if (call.Ok() && channelgroup == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  return call.Finish("");
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp) {
  Call call(this, ObjectKind::kSystem, "createDSPByType");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (dsp != nullptr) *dsp = nullptr;
  if (call.Ok()) {
    if (dsp == nullptr ||
        (type != FMOD_DSP_TYPE_LOWPASS && type != FMOD_DSP_TYPE_HIGHPASS && type != FMOD_DSP_TYPE_PAN)) {
      call.Fail(dsp == nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_UNSUPPORTED);
    } else {
      auto* made = SoundLow::NewObject<SoundLow::DspImpl>("DSP");
      if (made == nullptr) {
        call.Fail(FMOD_ERR_MEMORY);
      } else {
        // A new DSP has no owner and belongs to no chain. It outlives the channels it is attached
        // to and goes at the latest with its system.
        made->mSystem = s;
        made->mType = type;
        // Defaults: low-pass open (22 kHz), high-pass open (0 Hz is off), pan centred.
        if (type == FMOD_DSP_TYPE_LOWPASS) made->mFloats[0] = 22000.0f;
        if (type == FMOD_DSP_TYPE_HIGHPASS) made->mFloats[0] = 0.0f;
        made->mHandle = SoundCore::Register(ObjectKind::kDSP, made);
        *dsp = SoundLow::DspHandle(made);
      }
    }
  }
  return call.Finish(Args("%d", type));
}

FMOD_RESULT System::set3DListenerAttributes(int32_t listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up) {
  Call call(this, ObjectKind::kSystem, "set3DListenerAttributes");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    if (listener != 0) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      // A null vector leaves that part as it was, so a caller can move the listener without giving
      // its direction.
      if (pos != nullptr) s->mListenerPosition = *pos;
      if (vel != nullptr) s->mListenerVelocity = *vel;
      if (forward != nullptr) s->mListenerForward = *forward;
      if (up != nullptr) s->mListenerUp = *up;
      SoundLow::BridgeSync(s);
    }
  }
  const FMOD_VECTOR zero{0, 0, 0};
  const FMOD_VECTOR& p = pos != nullptr ? *pos : zero;
  return call.Finish(Args("%d, (%g, %g, %g)", listener, p.x, p.y, p.z));
}

FMOD_RESULT System::get3DListenerAttributes(int32_t listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel,
                                            FMOD_VECTOR* forward, FMOD_VECTOR* up) {
  Call call(this, ObjectKind::kSystem, "get3DListenerAttributes");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok() && listener != 0) call.Fail(FMOD_ERR_INVALID_PARAM);
  const bool ok = call.Ok();
  const FMOD_VECTOR zero{0, 0, 0};
  if (pos != nullptr) *pos = ok ? s->mListenerPosition : zero;
  if (vel != nullptr) *vel = ok ? s->mListenerVelocity : zero;
  if (forward != nullptr) *forward = ok ? s->mListenerForward : zero;
  if (up != nullptr) *up = ok ? s->mListenerUp : zero;
  return call.Finish(Args("%d", listener));
}

FMOD_RESULT System::setReverbProperties(int32_t instance, const FMOD_REVERB_PROPERTIES* prop) {
  Call call(this, ObjectKind::kSystem, "setReverbProperties");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok()) {
    if (instance != 0 || prop == nullptr) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      s->mReverb = *prop;  // kept as values; the mix has no reverb
    }
  }
  return call.Finish(Args("%d, decay %g, wet %g", instance, prop != nullptr ? prop->DecayTime : 0.0f,
                          prop != nullptr ? prop->WetLevel : 0.0f));
}

FMOD_RESULT System::getReverbProperties(int32_t instance, FMOD_REVERB_PROPERTIES* prop) {
  Call call(this, ObjectKind::kSystem, "getReverbProperties");
  auto* s = static_cast<SystemImpl*>(call.Object());
  if (call.Ok() && (instance != 0 || prop == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (prop != nullptr) {
    if (call.Ok()) {
      *prop = s->mReverb;
    } else {
      // A failed call still fills the struct, with zeros, so the caller does not read leftover
      // values.
      std::memset(prop, 0, sizeof(*prop));
    }
  }
  return call.Finish(Args("%d", instance));
}

FMOD_RESULT System::setUserData(void* userdata) {
  Call call(this, ObjectKind::kSystem, "setUserData");
  if (call.Ok()) static_cast<SystemImpl*>(call.Object())->mUserData = userdata;
  return call.Finish(Args("%p", userdata));
}

FMOD_RESULT System::getUserData(void** userdata) {
  Call call(this, ObjectKind::kSystem, "getUserData");
  if (userdata != nullptr) *userdata = call.Ok() ? static_cast<SystemImpl*>(call.Object())->mUserData : nullptr;
  return call.Finish("");
}

}  // namespace FMOD

namespace SoundLibraryControl {

// Puts failures, journal and modes back to fixed defaults under one lock, so no other call sees a
// half-reset state. Systems, sounds and channels that are alive stay as they are. The setters lock
// again, which the mutex has to allow.
void Reset() {
  SoundCore::Guard guard(SoundCore::Mutex());
  ClearFailures();
  ClearJournal();
  SetJournalEnabled(true);
  SetClockMode(ClockMode::kRealTime);
  SetOpenMode(OpenMode::kFileThread);
  SetOutputMode(OutputMode::kAuto);
}

}  // namespace SoundLibraryControl
