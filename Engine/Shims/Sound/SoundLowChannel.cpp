// Channels and channel groups: the ChannelControl calls they share, the
// Channel calls (position, loops, group) and the ChannelGroup tree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Sound/SoundLowLevel.h"

namespace FMOD {

using SoundCore::Args;
using SoundCore::ObjectKind;
using SoundLow::Call;
using SoundLow::ChannelImpl;
using SoundLow::ControlImpl;
using SoundLow::DspImpl;
using SoundLow::GroupImpl;

// Downcasts the object behind the call's handle with no check of its own, so use it only once
// call.Ok() is true. Channels and groups both derive from ControlImpl, which is why the shared
// calls can work on either without asking which one they hold.
static ControlImpl* Control(const Call& call) { return static_cast<ControlImpl*>(call.Object()); }
static bool IsChannel(const Call& call) { return call.Kind() == ObjectKind::kChannel; }
// Setters call this after their change, just before Finish, so the bridge picks up the new state.
// A failed call has changed nothing and may have no object to read mSystem from, so it is skipped.
static void Sync(const Call& call) {
  if (call.Ok()) SoundLow::BridgeSync(Control(call)->mSystem);
}

// ---- ChannelControl ---------------------------------------------------------------------

FMOD_RESULT ChannelControl::getSystemObject(System** system) {
  Call call(this, "getSystemObject");
  // The getters here share this pattern: a null output pointer is tolerated where the result is
  // optional, and a failed call still writes a neutral value, so the caller never reads an
  // uninitialised variable.
  if (system != nullptr) *system = call.Ok() ? SoundLow::SystemHandle(Control(call)->mSystem) : nullptr;
  return call.Finish("");
}

// Ends the channels of the deepest groups first, then the group's own. Both loops walk copies of
// the lists, because ending a channel may alter the lists it is in, and that would invalidate
// iterators into the originals. The groups themselves stay in the tree.
static void StopGroupTree(GroupImpl* group) {
  for (GroupImpl* child : std::vector<GroupImpl*>(group->mChildren)) StopGroupTree(child);
  for (ChannelImpl* channel : std::vector<ChannelImpl*>(group->mChannels)) SoundLow::EndChannel(channel, true);
}

FMOD_RESULT ChannelControl::stop() {
  Call call(this, "stop");
  if (call.Ok()) {
    // The handle may name either kind, so the kind has to be tested before the cast: a channel
    // ends itself, while a group ends everything below it.
    if (IsChannel(call)) {
      SoundLow::EndChannel(static_cast<ChannelImpl*>(call.Object()), true);
    } else {
      StopGroupTree(static_cast<GroupImpl*>(call.Object()));
    }
  }
  return call.Finish("");
}

// Depth-first search that stops at the first group holding a channel. Only membership counts, so a
// group whose channels are all paused still reports as playing.
static bool GroupTreePlaying(const GroupImpl* group) {
  if (!group->mChannels.empty()) return true;
  for (const GroupImpl* child : group->mChildren) {
    if (GroupTreePlaying(child)) return true;
  }
  return false;
}

FMOD_RESULT ChannelControl::isPlaying(bool* isplaying) {
  Call call(this, "isPlaying");
  // A channel lives while it plays: a stopped one's handle is stale and answers false.
  bool playing = false;
  if (call.Ok()) playing = IsChannel(call) ? true : GroupTreePlaying(static_cast<GroupImpl*>(call.Object()));
  if (isplaying != nullptr) *isplaying = playing;
  return call.Finish(playing ? "-> true" : "-> false");
}

FMOD_RESULT ChannelControl::setPaused(bool paused) {
  Call call(this, "setPaused");
  // Only this object's own flag changes. Pausing a group does not touch the flags of its channels,
  // so getPaused on a channel inside it still answers what was set on the channel itself.
  if (call.Ok()) Control(call)->mPaused = paused;
  Sync(call);
  return call.Finish(paused ? "true" : "false");
}

FMOD_RESULT ChannelControl::getPaused(bool* paused) {
  Call call(this, "getPaused");
  if (paused != nullptr) *paused = call.Ok() && Control(call)->mPaused;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::setVolume(float volume) {
  Call call(this, "setVolume");
  if (call.Ok()) {
    // NaN and infinity are refused because they would spread through every product the gain
    // enters. There is no range limit: values above 1 and negative values are stored as given.
    if (!std::isfinite(volume)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      Control(call)->mVolume = volume;
    }
  }
  Sync(call);
  return call.Finish(Args("%g", volume));
}

FMOD_RESULT ChannelControl::getVolume(float* volume) {
  Call call(this, "getVolume");
  if (volume != nullptr) *volume = call.Ok() ? Control(call)->mVolume : 0.0f;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::setMute(bool mute) {
  Call call(this, "setMute");
  if (call.Ok()) Control(call)->mMute = mute;
  Sync(call);
  return call.Finish(mute ? "true" : "false");
}

FMOD_RESULT ChannelControl::getMute(bool* mute) {
  Call call(this, "getMute");
  if (mute != nullptr) *mute = call.Ok() && Control(call)->mMute;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::setPitch(float pitch) {
  Call call(this, "setPitch");
  if (call.Ok()) {
    // Zero is accepted, while negative and non-finite values are refused and leave the old pitch
    // in place.
    if (!std::isfinite(pitch) || pitch < 0.0f) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      Control(call)->mPitch = pitch;
    }
  }
  Sync(call);
  return call.Finish(Args("%g", pitch));
}

FMOD_RESULT ChannelControl::getPitch(float* pitch) {
  Call call(this, "getPitch");
  if (pitch != nullptr) *pitch = call.Ok() ? Control(call)->mPitch : 0.0f;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::setPan(float pan) {
  Call call(this, "setPan");
  if (call.Ok()) {
    // The finite test must come before the clamp, since std::clamp passes NaN through unchanged. A
    // finite value out of range is not an error: 1.5 is stored as 1.0, though the text given to
    // Finish still shows 1.5.
    if (!std::isfinite(pan)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      Control(call)->mPan = std::clamp(pan, -1.0f, 1.0f);
    }
  }
  Sync(call);
  return call.Finish(Args("%g", pan));
}

FMOD_RESULT ChannelControl::setMode(FMOD_MODE mode) {
  Call call(this, "setMode");
  if (call.Ok()) {
    ControlImpl* c = Control(call);
    // Contradictory pairs are rejected before anything is written, so a refused call leaves the
    // held mode whole. A request with neither bit of a pair is valid and means that pair stays as
    // it is.
    if ((mode & FMOD_LOOP_OFF) != 0 && (mode & FMOD_LOOP_NORMAL) != 0) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else if ((mode & FMOD_2D) != 0 && (mode & FMOD_3D) != 0) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      // Each family of bits that is given replaces the one held.
      FMOD_MODE next = c->mMode;
      // Both bits of the pair are cleared before the requested one is set, so the two never end up
      // set together. For example, a held FMOD_LOOP_OFF | FMOD_3D given FMOD_LOOP_NORMAL becomes
      // FMOD_LOOP_NORMAL | FMOD_3D.
      if ((mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) != 0) {
        next = (next & ~(FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)) | (mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL));
      }
      if ((mode & (FMOD_2D | FMOD_3D)) != 0) next = (next & ~(FMOD_2D | FMOD_3D)) | (mode & (FMOD_2D | FMOD_3D));
      // This bit is added when given and left alone when absent. Bits outside the two pairs and
      // this one are ignored, though the text passed to Finish shows the full argument.
      if ((mode & FMOD_3D_LINEARSQUAREROLLOFF) != 0) next |= FMOD_3D_LINEARSQUAREROLLOFF;
      c->mMode = next;
    }
  }
  Sync(call);
  return call.Finish(Args("0x%08x", mode));
}

FMOD_RESULT ChannelControl::getMode(FMOD_MODE* mode) {
  Call call(this, "getMode");
  if (mode != nullptr) *mode = call.Ok() ? Control(call)->mMode : 0u;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel) {
  Call call(this, "set3DAttributes");
  if (call.Ok()) {
    // Either pointer may be null, which keeps the stored vector, so a caller can update position
    // without touching velocity.
    if (pos != nullptr) Control(call)->m3DPosition = *pos;
    if (vel != nullptr) Control(call)->m3DVelocity = *vel;
  }
  Sync(call);
  // Stands in for a null position in the text only; the stored position is not reset to it. The
  // velocity does not appear in the text.
  const FMOD_VECTOR zero{0, 0, 0};
  const FMOD_VECTOR& p = pos != nullptr ? *pos : zero;
  return call.Finish(Args("(%g, %g, %g)", p.x, p.y, p.z));
}

FMOD_RESULT ChannelControl::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel) {
  Call call(this, "get3DAttributes");
  const FMOD_VECTOR zero{0, 0, 0};
  if (pos != nullptr) *pos = call.Ok() ? Control(call)->m3DPosition : zero;
  if (vel != nullptr) *vel = call.Ok() ? Control(call)->m3DVelocity : zero;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::set3DMinMaxDistance(float mindistance, float maxdistance) {
  Call call(this, "set3DMinMaxDistance");
  if (call.Ok()) {
    // The comparisons are written negated so that NaN, for which every comparison is false, is
    // refused too. Equal distances pass, as in 5 and 5. An infinite minimum needs an infinite
    // maximum to get past the second test, and the finite check then stops it.
    if (!(mindistance >= 0.0f) || !(maxdistance >= mindistance) || !std::isfinite(maxdistance)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      Control(call)->mMinDistance = mindistance;
      Control(call)->mMaxDistance = maxdistance;
    }
  }
  Sync(call);
  return call.Finish(Args("%g, %g", mindistance, maxdistance));
}

FMOD_RESULT ChannelControl::get3DMinMaxDistance(float* mindistance, float* maxdistance) {
  Call call(this, "get3DMinMaxDistance");
  if (mindistance != nullptr) *mindistance = call.Ok() ? Control(call)->mMinDistance : 0.0f;
  if (maxdistance != nullptr) *maxdistance = call.Ok() ? Control(call)->mMaxDistance : 0.0f;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::setReverbProperties(int32_t instance, float wet) {
  Call call(this, "setReverbProperties");
  if (call.Ok()) {
    // Instance 0 is the only one there is. No Sync follows, since the stored value has no effect
    // on the mix.
    if (instance != 0 || !std::isfinite(wet)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      Control(call)->mReverbWet = wet;  // kept; the mix has no reverb
    }
  }
  return call.Finish(Args("%d, %g", instance, wet));
}

FMOD_RESULT ChannelControl::getReverbProperties(int32_t instance, float* wet) {
  Call call(this, "getReverbProperties");
  // The range check comes first, and the read below relies on Ok() being false after Fail, so a
  // wrong instance yields 0 and not the stored wetness.
  if (call.Ok() && instance != 0) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (wet != nullptr) *wet = call.Ok() ? Control(call)->mReverbWet : 0.0f;
  return call.Finish(Args("%d", instance));
}

FMOD_RESULT ChannelControl::addDSP(int32_t index, DSP* dsp) {
  Call call(this, "addDSP");
  if (call.Ok()) {
    ControlImpl* c = Control(call);
    DspImpl* d = SoundLow::AsDsp(dsp);
    // A unit can only join a chain of the system that made it, and a handle that resolves to no
    // unit is answered the same way.
    if (d == nullptr || d->mSystem != c->mSystem) {
      // A unit sits in at most one chain, tracked by mOwner, so moving it takes a removeDSP first.
      // The fader needs its own test because Fader() does not set mOwner.
      call.Fail(FMOD_ERR_INVALID_HANDLE);
    } else if (d->mOwner != nullptr || d->mIsFader) {
      // An index equal to the size is valid and appends. With two units held, 0 inserts at the
      // head and 2 goes behind both, which is still ahead of the fader because the fader is not in
      // mDsps.
      call.Fail(FMOD_ERR_BADCOMMAND);  // already in a chain
    } else if (index < 0 || index > static_cast<int32_t>(c->mDsps.size())) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      // The list entry and mOwner must change together: removeDSP checks the owner, and SyncDsp
      // uses it to tell whether a unit is in a chain.
      c->mDsps.insert(c->mDsps.begin() + index, d);
      d->mOwner = c;
    }
  }
  Sync(call);
  return call.Finish(Args("%d, %#llx", index, static_cast<unsigned long long>(SoundCore::FromHandle(dsp))));
}

FMOD_RESULT ChannelControl::removeDSP(DSP* dsp) {
  Call call(this, "removeDSP");
  if (call.Ok()) {
    DspImpl* d = SoundLow::AsDsp(dsp);
    if (d == nullptr) {
      // Being a valid unit is not enough; it must belong to this very channel or group. A unit
      // from another chain is refused and stays where it is.
      call.Fail(FMOD_ERR_INVALID_HANDLE);
    } else if (d->mOwner != Control(call)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      SoundLow::DetachDsp(d);
    }
  }
  Sync(call);
  return call.Finish(Args("%#llx", static_cast<unsigned long long>(SoundCore::FromHandle(dsp))));
}

// The fader: the last unit of every chain, made on first use.
static DspImpl* Fader(ControlImpl* c) {
  if (c->mFader == nullptr) {
    DspImpl* d = SoundLow::NewObject<DspImpl>("DSP");
    // mFader stays null when the allocation fails, so the next request tries again.
    if (d == nullptr) return nullptr;
    d->mSystem = c->mSystem;
    d->mIsFader = true;
    // Registration gives the unit the handle that callers use for it. mFader is set only
    // afterwards, so the cached fader is already registered, and later calls return the same unit.
    d->mHandle = SoundCore::Register(ObjectKind::kDSP, d);
    c->mFader = d;
  }
  return c->mFader;
}

FMOD_RESULT ChannelControl::getDSP(int32_t index, DSP** dsp) {
  Call call(this, "getDSP");
  if (dsp != nullptr) *dsp = nullptr;
  if (call.Ok()) {
    ControlImpl* c = Control(call);
    // In an empty chain the head is the fader, because 0 then equals the count.
    const int32_t at = index == -1 ? 0 : index;  // -1: the head
    const int32_t count = static_cast<int32_t>(c->mDsps.size());
    // The upper bound is inclusive because the fader sits one past the stored units. With two
    // units, 0 and 1 return them, 2 returns the fader and 3 is refused. An index below -1 is
    // refused as well.
    if (dsp == nullptr || at < 0 || at > count) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else if (at < count) {
      *dsp = SoundLow::DspHandle(c->mDsps[static_cast<size_t>(at)]);
    } else {
      DspImpl* fader = Fader(c);
      if (fader == nullptr) call.Fail(FMOD_ERR_MEMORY);
      *dsp = SoundLow::DspHandle(fader);
    }
  }
  return call.Finish(Args("%d", index));
}

FMOD_RESULT ChannelControl::getNumDSPs(int32_t* numdsps) {
  Call call(this, "getNumDSPs");
  // The extra one is the fader, counted even before it has been created. That keeps the result in
  // step with getDSP, where the last valid index is this count minus one.
  if (numdsps != nullptr) *numdsps = call.Ok() ? static_cast<int32_t>(Control(call)->mDsps.size()) + 1 : 0;
  return call.Finish("");
}

FMOD_RESULT ChannelControl::setCallback(FMOD_CHANNELCONTROL_CALLBACK callback) {
  Call call(this, "setCallback");
  // Null removes the callback. The mix does not depend on it, so there is no Sync.
  if (call.Ok()) Control(call)->mCallback = callback;
  return call.Finish(callback != nullptr ? "callback" : "none");
}

FMOD_RESULT ChannelControl::setUserData(void* userdata) {
  Call call(this, "setUserData");
  if (call.Ok()) Control(call)->mUserData = userdata;
  return call.Finish(Args("%p", userdata));
}

FMOD_RESULT ChannelControl::getUserData(void** userdata) {
  Call call(this, "getUserData");
  if (userdata != nullptr) *userdata = call.Ok() ? Control(call)->mUserData : nullptr;
  return call.Finish("");
}

// ---- Channel -----------------------------------------------------------------------------

static ChannelImpl* ChannelOf(const Call& call) { return static_cast<ChannelImpl*>(call.Object()); }

FMOD_RESULT Channel::setPosition(uint32_t position, FMOD_TIMEUNIT postype) {
  Call call(this, ObjectKind::kChannel, "setPosition");
  if (call.Ok()) {
    ChannelImpl* c = ChannelOf(call);
    // Positions are held in frames as a double, so a millisecond seek keeps its fraction. At 48000
    // Hz, 500 ms becomes 500 x 48000 / 1000 = 24000 frames. An unsupported unit also passes
    // through the millisecond formula, but the next test discards the result.
    double frames = postype == FMOD_TIMEUNIT_PCM ? static_cast<double>(position)
                                                 : static_cast<double>(position) * c->mSound->mRate / 1000.0;
    if (postype != FMOD_TIMEUNIT_PCM && postype != FMOD_TIMEUNIT_MS) {
      // A position exactly at the end of the sound is accepted; only one beyond it is refused.
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else if (frames > static_cast<double>(c->mSound->mFrames)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      // Position and flag are written together and only after both checks, so a refused seek
      // neither moves the channel nor leaves a seek pending.
      c->mPosition = frames;
      c->mSeekPending = true;
    }
  }
  Sync(call);
  return call.Finish(Args("%u, %d", position, postype));
}

FMOD_RESULT Channel::getPosition(uint32_t* position, FMOD_TIMEUNIT postype) {
  Call call(this, ObjectKind::kChannel, "getPosition");
  uint32_t value = 0;
  if (call.Ok()) {
    ChannelImpl* c = ChannelOf(call);
    if (postype == FMOD_TIMEUNIT_PCM) {
      // The fraction is dropped, not rounded.
      value = static_cast<uint32_t>(c->mPosition);
    } else if (postype == FMOD_TIMEUNIT_MS) {
      // The rate test avoids a division by zero. The result is truncated: at 44100 Hz, frame 44 is
      // 0.99 ms and reads as 0, while frame 24000 at 48000 Hz reads as 500.
      value = c->mSound->mRate > 0 ? static_cast<uint32_t>(c->mPosition * 1000.0 / c->mSound->mRate) : 0u;
    } else {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    }
  }
  if (position != nullptr) *position = value;
  return call.Finish(Args("%d -> %u", postype, value));
}

FMOD_RESULT Channel::setLoopCount(int32_t loopcount) {
  Call call(this, ObjectKind::kChannel, "setLoopCount");
  if (call.Ok()) {
    // -1, FMOD's value for looping without end, is the lowest count accepted.
    if (loopcount < -1) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      ChannelOf(call)->mLoopCount = loopcount;
    }
  }
  Sync(call);
  return call.Finish(Args("%d", loopcount));
}

FMOD_RESULT Channel::getLoopCount(int32_t* loopcount) {
  Call call(this, ObjectKind::kChannel, "getLoopCount");
  if (loopcount != nullptr) *loopcount = call.Ok() ? ChannelOf(call)->mLoopCount : 0;
  return call.Finish("");
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup) {
  Call call(this, ObjectKind::kChannel, "setChannelGroup");
  if (call.Ok()) {
    ChannelImpl* c = ChannelOf(call);
    // Null means the system's master group, so a channel can be taken out of a group without
    // looking up the master's handle.
    GroupImpl* group = channelgroup != nullptr ? SoundLow::AsGroup(channelgroup) : c->mSystem->mMaster;
    if (group == nullptr || group->mSystem != c->mSystem) {
      // Setting the group the channel is already in succeeds and does nothing, which keeps its
      // place in the group's list.
      call.Fail(FMOD_ERR_INVALID_HANDLE);
    } else if (group != c->mGroup) {
      // mGroup and the group's mChannels describe the same link from both ends, so the channel
      // leaves the old list before it joins the new one. It goes to the end of the new list, and
      // the channels behind it in the old one move down an index in getChannel.
      if (c->mGroup != nullptr) {
        auto& list = c->mGroup->mChannels;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
      }
      c->mGroup = group;
      group->mChannels.push_back(c);
    }
  }
  Sync(call);
  return call.Finish(Args("%#llx", static_cast<unsigned long long>(SoundCore::FromHandle(channelgroup))));
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup) {
  Call call(this, ObjectKind::kChannel, "getChannelGroup");
  if (channelgroup != nullptr) *channelgroup = call.Ok() ? SoundLow::GroupHandle(ChannelOf(call)->mGroup) : nullptr;
  return call.Finish("");
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound) {
  Call call(this, ObjectKind::kChannel, "getCurrentSound");
  if (sound != nullptr) *sound = call.Ok() ? SoundLow::SoundHandle(ChannelOf(call)->mSound) : nullptr;
  return call.Finish("");
}

FMOD_RESULT Channel::getIndex(int32_t* index) {
  Call call(this, ObjectKind::kChannel, "getIndex");
  // -1 marks failure because 0 could be taken for a real index.
  if (index != nullptr) *index = call.Ok() ? ChannelOf(call)->mIndex : -1;
  return call.Finish("");
}

// ---- ChannelGroup ----------------------------------------------------------------------

static GroupImpl* GroupOf(const Call& call) { return static_cast<GroupImpl*>(call.Object()); }

FMOD_RESULT ChannelGroup::release() {
  Call call(this, ObjectKind::kChannelGroup, "release");
  if (call.Ok()) {
    GroupImpl* g = GroupOf(call);
    if (g->mIsMaster) {
      call.Fail(FMOD_ERR_BADCOMMAND);
    } else {
      // The system is read out first because g must not be touched once destroyed. For the same
      // reason the bridge is called directly here: Sync(call) would go back through the released
      // group.
      SoundLow::SystemImpl* system = g->mSystem;
      SoundLow::DestroyGroup(g);
      SoundLow::BridgeSync(system);
    }
  }
  return call.Finish("");
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group) {
  Call call(this, ObjectKind::kChannelGroup, "addGroup");
  if (call.Ok()) {
    GroupImpl* parent = GroupOf(call);
    GroupImpl* child = SoundLow::AsGroup(group);
    bool cycle = false;
    // Walks from the new parent up to the root looking for the child. If A holds B and B holds C,
    // then C.addGroup(A) visits C, B and A, and finds A. Adding a group to itself is caught on the
    // first step. Without this check the recursive walks in stop and isPlaying would never end.
    for (GroupImpl* p = parent; p != nullptr && child != nullptr; p = p->mParent) cycle = cycle || p == child;
    if (child == nullptr || child->mSystem != parent->mSystem) {
      call.Fail(FMOD_ERR_INVALID_HANDLE);
    } else if (cycle || child->mIsMaster) {
      // A group that is already a child of this parent is left in place and the call succeeds, so
      // its index in getGroup does not change.
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else if (child->mParent != parent) {
      SoundLow::Reparent(child, parent);
    }
  }
  Sync(call);
  return call.Finish(Args("%#llx", static_cast<unsigned long long>(SoundCore::FromHandle(group))));
}

FMOD_RESULT ChannelGroup::getNumGroups(int32_t* numgroups) {
  Call call(this, ObjectKind::kChannelGroup, "getNumGroups");
  // Counts direct children only, which is the range of indexes getGroup accepts.
  if (numgroups != nullptr) *numgroups = call.Ok() ? static_cast<int32_t>(GroupOf(call)->mChildren.size()) : 0;
  return call.Finish("");
}

FMOD_RESULT ChannelGroup::getGroup(int32_t index, ChannelGroup** group) {
  Call call(this, ObjectKind::kChannelGroup, "getGroup");
  if (group != nullptr) *group = nullptr;
  if (call.Ok()) {
    GroupImpl* g = GroupOf(call);
    // A null output pointer is an error here, unlike in the plain getters, since the lookup would
    // have nowhere to put its answer.
    if (group == nullptr || index < 0 || index >= static_cast<int32_t>(g->mChildren.size())) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      *group = SoundLow::GroupHandle(g->mChildren[static_cast<size_t>(index)]);
    }
  }
  return call.Finish(Args("%d", index));
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group) {
  Call call(this, ObjectKind::kChannelGroup, "getParentGroup");
  if (group != nullptr) *group = call.Ok() ? SoundLow::GroupHandle(GroupOf(call)->mParent) : nullptr;
  return call.Finish("");
}

FMOD_RESULT ChannelGroup::getNumChannels(int32_t* numchannels) {
  Call call(this, ObjectKind::kChannelGroup, "getNumChannels");
  // Counts only the channels placed directly in this group. It can be 0 while isPlaying answers
  // true, because that call also looks into the child groups.
  if (numchannels != nullptr) *numchannels = call.Ok() ? static_cast<int32_t>(GroupOf(call)->mChannels.size()) : 0;
  return call.Finish("");
}

FMOD_RESULT ChannelGroup::getChannel(int32_t index, Channel** channel) {
  Call call(this, ObjectKind::kChannelGroup, "getChannel");
  if (channel != nullptr) *channel = nullptr;
  if (call.Ok()) {
    GroupImpl* g = GroupOf(call);
    if (channel == nullptr || index < 0 || index >= static_cast<int32_t>(g->mChannels.size())) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      *channel = SoundLow::ChannelHandle(g->mChannels[static_cast<size_t>(index)]);
    }
  }
  return call.Finish(Args("%d", index));
}

FMOD_RESULT ChannelGroup::getName(char* name, int32_t namelen) {
  Call call(this, ObjectKind::kChannelGroup, "getName");
  // With a usable buffer the name is always terminated, and a stale handle produces an empty
  // string. The length test also keeps namelen - 1 from going negative before it is cast to
  // size_t.
  if (name != nullptr && namelen > 0) {
    const std::string text = call.Ok() ? GroupOf(call)->mName : std::string();
    // One byte is reserved for the terminator. A five-letter name with namelen 4 gives three
    // letters and the zero. Cutting the name short is not reported as an error.
    const size_t n = std::min(text.size(), static_cast<size_t>(namelen - 1));
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
  } else if (call.Ok()) {
    call.Fail(FMOD_ERR_INVALID_PARAM);
  }
  return call.Finish("");
}

// ---- DSP --------------------------------------------------------------------------------

static DspImpl* DspOf(const Call& call) { return static_cast<DspImpl*>(call.Object()); }
// A unit outside any chain has no part in the mix, so changing it needs no sync. Its settings are
// kept on the unit, and addDSP syncs when it joins a chain.
static void SyncDsp(const Call& call) {
  if (call.Ok() && DspOf(call)->mOwner != nullptr) SoundLow::BridgeSync(DspOf(call)->mSystem);
}

FMOD_RESULT DSP::release() {
  Call call(this, ObjectKind::kDSP, "release");
  if (call.Ok()) {
    DspImpl* d = DspOf(call);
    if (d->mIsFader) {
      call.Fail(FMOD_ERR_BADCOMMAND);  // goes with its channel or group
    } else {
      // The system and the attached state are saved before the unit is destroyed, since neither
      // can be read from it afterwards. Only a unit that was in a chain changes the mix, so a
      // loose one is released without a sync.
      SoundLow::SystemImpl* system = d->mSystem;
      const bool attached = d->mOwner != nullptr;
      SoundLow::DestroyDsp(d);
      if (attached) SoundLow::BridgeSync(system);
    }
  }
  return call.Finish("");
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type) {
  Call call(this, ObjectKind::kDSP, "getType");
  if (type != nullptr) *type = call.Ok() ? DspOf(call)->mType : FMOD_DSP_TYPE_UNKNOWN;
  return call.Finish("");
}

FMOD_RESULT DSP::setParameterFloat(int32_t index, float value) {
  Call call(this, ObjectKind::kDSP, "setParameterFloat");
  if (call.Ok()) {
    // Each unit has eight float slots, and the index is checked against that count alone, whatever
    // the unit's type. Non-finite values are kept out as in setVolume.
    if (index < 0 || index >= 8 || !std::isfinite(value)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      DspOf(call)->mFloats[index] = value;
    }
  }
  SyncDsp(call);
  return call.Finish(Args("%d, %g", index, value));
}

FMOD_RESULT DSP::getParameterFloat(int32_t index, float* value) {
  Call call(this, ObjectKind::kDSP, "getParameterFloat");
  // Must run before the read: a bad index makes Ok() false, and that is what keeps the next line
  // from indexing outside the array.
  if (call.Ok() && (index < 0 || index >= 8)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (value != nullptr) *value = call.Ok() ? DspOf(call)->mFloats[index] : 0.0f;
  return call.Finish(Args("%d", index));
}

FMOD_RESULT DSP::setParameterInt(int32_t index, int32_t value) {
  Call call(this, ObjectKind::kDSP, "setParameterInt");
  if (call.Ok()) {
    // The integer slots are a separate array with the same eight indexes, so setting integer 2
    // leaves float 2 unchanged. Any value is accepted.
    if (index < 0 || index >= 8) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      DspOf(call)->mInts[index] = value;
    }
  }
  SyncDsp(call);
  return call.Finish(Args("%d, %d", index, value));
}

FMOD_RESULT DSP::getParameterInt(int32_t index, int32_t* value) {
  Call call(this, ObjectKind::kDSP, "getParameterInt");
  if (call.Ok() && (index < 0 || index >= 8)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (value != nullptr) *value = call.Ok() ? DspOf(call)->mInts[index] : 0;
  return call.Finish(Args("%d", index));
}

FMOD_RESULT DSP::setChannelFormat(FMOD_CHANNELMASK channelmask, int32_t numchannels, FMOD_SPEAKERMODE speakermode) {
  Call call(this, ObjectKind::kDSP, "setChannelFormat");
  if (call.Ok()) {
    // Only the channel count is checked, with 0 and 32 both allowed; the mask and speaker mode are
    // stored as given. The three fields change together or not at all, and no sync follows.
    if (numchannels < 0 || numchannels > 32) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      DspOf(call)->mChannelMask = channelmask;
      DspOf(call)->mNumChannels = numchannels;
      DspOf(call)->mSpeakerMode = speakermode;
    }
  }
  return call.Finish(Args("0x%x, %d, %d", channelmask, numchannels, speakermode));
}

FMOD_RESULT DSP::getChannelFormat(FMOD_CHANNELMASK* channelmask, int32_t* numchannels, FMOD_SPEAKERMODE* speakermode) {
  Call call(this, ObjectKind::kDSP, "getChannelFormat");
  if (channelmask != nullptr) *channelmask = call.Ok() ? DspOf(call)->mChannelMask : 0u;
  if (numchannels != nullptr) *numchannels = call.Ok() ? DspOf(call)->mNumChannels : 0;
  if (speakermode != nullptr) *speakermode = call.Ok() ? DspOf(call)->mSpeakerMode : FMOD_SPEAKERMODE_DEFAULT;
  return call.Finish("");
}

FMOD_RESULT DSP::setBypass(bool bypass) {
  Call call(this, ObjectKind::kDSP, "setBypass");
  // A bypassed unit keeps its place in the chain, so getNumDSPs and the indexes used by getDSP
  // stay the same.
  if (call.Ok()) DspOf(call)->mBypass = bypass;
  SyncDsp(call);
  return call.Finish(bypass ? "true" : "false");
}

FMOD_RESULT DSP::getBypass(bool* bypass) {
  Call call(this, ObjectKind::kDSP, "getBypass");
  if (bypass != nullptr) *bypass = call.Ok() && DspOf(call)->mBypass;
  return call.Finish("");
}

}  // namespace FMOD
