/*
 * Builds, drives and tears down the buses that AudioThreadState keeps in mBuses, either as
 * wrappers of Studio buses or as a tree of channel groups; mbStudioBuses picks the branch and also
 * decides which static casts are valid. CreateBuses fills the map and the five named pointers,
 * then reports each bus to the main thread. ReleaseForShutdown and RebuildAfterShutdown bracket a
 * restart: Studio wrappers survive it with their fader and mute state, while low-level buses are
 * made anew. The named pointers hold no count, so they must be cleared or reassigned whenever the
 * map loses its entries.
 */
#include "sound/AudioBus.h"

#include <cmath>
#include <cstring>
#include <deque>

#include "Sound/SoundLibrary.h"
#include "Sound/StudioLibrary.h"
#include "platform/base/Timer.h"
#include "sound/AudioThreadState.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"

namespace SoundSystemInternal::AudioThread {

namespace AudioBusDetail {

// 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10.
float DbToGain(float db) { return static_cast<float>(std::pow(10.0, double(db) / 20.0)); }

// The description of a bus made without one: shared, never changed.
const SoundBusSystem::BusDescription& DefaultDescription() {
  // Static because buses store a pointer to their description, which has to outlive them.
  static const SoundBusSystem::BusDescription description;
  return description;
}

FMOD::Studio::Bus* ResolveStudioBus(AudioThreadState& state, const FMOD_GUID* guid) {
  // A null guid is accepted, so the result of LookupBusGuid can be passed straight in; the bus
  // then simply stays unresolved.
  if (state.mpStudioSystem == nullptr || guid == nullptr) return nullptr;
  const FMOD_GUID id = *guid;
  FMOD::Studio::Bus* bus = nullptr;
  if (state.mpStudioSystem->getBusByID(&id, &bus) != FMOD_OK) return nullptr;
  return bus;
}

// The kind a Studio bus path names: "/" master, "/Music", "/Voice",
// "/Ambience", "/SFX"; -1 for any other path.
int32_t SpecialKindOfPath(Symbol path) {
  // The position in this array is the Kind value, so the order must match the enum: "/Voice" at
  // index 2 is kVoice.
  static const Symbol kPaths[] = {Symbol("/"), Symbol("/Music"), Symbol("/Voice"), Symbol("/Ambience"),
                                  Symbol("/SFX")};
  for (int32_t kind = 0; kind < 5; ++kind)
    if (path == kPaths[kind]) return kind;
  return Bus::kOther;
}

// Answers the pointer itself, so that callers can assign to it. Any kind outside 0 to 3 lands on
// the sfx pointer, which is why callers rule out kOther first.
Bus*& SpecialReference(AudioThreadState& state, int32_t kind) {
  switch (kind) {
    case Bus::kMaster: return state.mpMasterBus;
    case Bus::kMusic: return state.mpMusicBus;
    case Bus::kVoice: return state.mpVoiceBus;
    case Bus::kAmbience: return state.mpAmbienceBus;
    default: return state.mpSfxBus;
  }
}

void ClearSpecialReferences(AudioThreadState& state) {
  state.mpMasterBus = state.mpMusicBus = state.mpSfxBus = state.mpVoiceBus = state.mpAmbienceBus = nullptr;
}

Bus* FindBus(AudioThreadState& state, Symbol key) {
  auto it = state.mBuses.find(key);
  return it == state.mBuses.end() ? nullptr : it->second.Get();
}

// Binds a Studio bus to one of the five special roles.
void BindSpecial(AudioThreadState& state, EventSystemBus& bus, const FMOD_GUID& guid, int32_t kind) {
  bus.mpStudioBus = ResolveStudioBus(state, &guid);
  bus.mKind = kind;
  SpecialReference(state, kind) = &bus;
  // Studio creates a bus's channel group on demand; the lock keeps it in existence while no event
  // plays, so that GetAttachGroup has a group to give. Each lock needs an unlock before the handle
  // is dropped.
  if (bus.mpStudioBus != nullptr) bus.mpStudioBus->lockChannelGroup();
}

FMOD::ChannelGroup* MakeGroup(AudioThreadState& state, const String& name) {
  FMOD::ChannelGroup* group = nullptr;
  if (state.mpLowLevelSystem == nullptr || state.mpLowLevelSystem->createChannelGroup(name.c_str(), &group) != FMOD_OK)
    return nullptr;
  FMOD::DSP* head = nullptr;
  // Index -1 is the head of the group's DSP chain; fixing its format there sets the group's output
  // to the raw speaker count.
  if (group->getDSP(-1, &head) == FMOD_OK && head != nullptr)
    head->setChannelFormat(0, state.RawSpeakerCount(), FMOD_SPEAKERMODE_DEFAULT);
  return group;
}

FMOD::DSP* MakeFilter(AudioThreadState& state, FMOD::ChannelGroup* group, FMOD_DSP_TYPE type, float parameter) {
  FMOD::DSP* dsp = nullptr;
  // The group test also covers a missing low-level system, since MakeGroup gives no group without
  // one.
  if (group == nullptr || state.mpLowLevelSystem->createDSPByType(type, &dsp) != FMOD_OK) return nullptr;
  group->addDSP(0, dsp);
  // Parameter 0 is the cut-off frequency for both filter types used here.
  dsp->setParameterFloat(0, parameter);
  return dsp;
}

// The product of the reverb scales of the bus and all its ancestors.
float ChainReverbScale(const LowLevelBus& bus) {
  // A bus at 0.5 under a parent at 0.4 under a master at 1 gives 0.2.
  float product = 1.0f;
  for (const LowLevelBus* at = &bus; at != nullptr; at = at->mpParent) product *= at->mReverbScale;
  return product;
}

}  // namespace AudioBusDetail

// --- EventSystemBus -----------------------------------------------------------------------

void EventSystemBus::SetUserControlVolume(float volume) {
  // Stored even while the bus is unresolved; RebuildStudioBusesAfterShutdown pushes it to the
  // Studio bus of a special role.
  mFaderLevel = volume;
  if (mpStudioBus != nullptr) mpStudioBus->setFaderLevel(volume);
}

void EventSystemBus::SetPaused(bool paused) {
  if (mpStudioBus != nullptr) mpStudioBus->setPaused(paused);
}

FMOD::ChannelGroup* EventSystemBus::GetAttachGroup() {
  // A handle can outlive the bank it came from, so validity is asked each time and not only null.
  if (mpStudioBus == nullptr || !mpStudioBus->isValid()) return nullptr;
  FMOD::ChannelGroup* group = nullptr;
  mpStudioBus->getChannelGroup(&group);
  return group;
}

void EventSystemBus::ApplyMute() {
  // Reads the combined flags, so a caller changes mbOverrideMute or mbSystemMute first and then
  // calls this.
  if (mpStudioBus != nullptr) mpStudioBus->setMute(IsMuted());
}

// --- LowLevelBus ------------------------------------------------------------------------------

LowLevelBus::~LowLevelBus() {
  if (mpHighPass != nullptr) mpHighPass->release();
  if (mpLowPass != nullptr) mpLowPass->release();
  if (mpGroup != nullptr) mpGroup->release();
  if (mpUserGroup != nullptr) mpUserGroup->release();
}

void LowLevelBus::Update(int64_t counterNow) {
  // The first update only records the stamp, as there is no earlier time to measure from; a
  // counter that has not moved on advances nothing either.
  if (mUpdateStamp != 0 && counterNow > mUpdateStamp)
    mSnapshotFade.Advance(static_cast<float>(double(counterNow - mUpdateStamp) * SecondsPerTick()));
  mUpdateStamp = counterNow;
  // The exact comparison is enough because mAppliedSnapshotDb is a plain copy of the level last
  // used; an unchanged level costs no library call.
  if (mSnapshotFade.GetLevel() != mAppliedSnapshotDb) ApplyGroupVolume();
}

float LowLevelBus::GetVolume() { return mVolume; }

void LowLevelBus::SetVolume(float volume) {
  mVolume = volume;
  ApplyGroupVolume();
}

void LowLevelBus::ApplyGroupVolume() {
  mAppliedSnapshotDb = mSnapshotFade.GetLevel();
  // With base gain 0.5, volume 0.8 and a snapshot at -20 dB the group gets 0.5 x 0.8 x 0.1 = 0.04.
  if (mpGroup != nullptr) mpGroup->setVolume(mBaseGain * mVolume * AudioBusDetail::DbToGain(mSnapshotFade.GetLevel()));
}

void LowLevelBus::SetUserControlVolume(float volume) {
  // Has no effect on a kOther bus, which is made without a user group.
  if (mpUserGroup != nullptr) mpUserGroup->setVolume(volume);
}

void LowLevelBus::SetPaused(bool paused) {
  if (mpGroup != nullptr) mpGroup->setPaused(paused);
}

bool LowLevelBus::HasLowPass() const { return mpDescription != nullptr && mpDescription->bEnableLowPass; }
bool LowLevelBus::HasHighPass() const { return mpDescription != nullptr && mpDescription->bEnableHighPass; }

// An accumulated level of -20 dB and an effective scale of 0.5 give 0.05.
float LowLevelBus::GetReverbGain() { return AudioBusDetail::DbToGain(mAccumulatedWetLeveldB) * mEffectiveReverbScale; }

void LowLevelBus::ApplyMute() {
  if (mpGroup != nullptr) mpGroup->setMute(IsMuted());
}

void LowLevelBus::ApplyFilters() {
  // Changing a cut-off or an amount has no audible effect until this runs; a filter the
  // description did not enable is skipped.
  if (mpLowPass != nullptr) mpLowPass->setParameterFloat(0, LowPassParameter());
  if (mpHighPass != nullptr) mpHighPass->setParameterFloat(0, HighPassParameter());
}

// --- The bus map --------------------------------------------------------------------------------

Bus* MakeBus(AudioThreadState& state, const String& name, LowLevelBus* parent,
             const SoundBusSystem::BusDescription& description, int32_t kind) {
  using namespace AudioBusDetail;
  const Symbol key(name.c_str());
  // A second bus of a known name would be left outside the map, its groups
  // still in the tree: the first one stays and nothing is made.
  if (Bus* existing = FindBus(state, key)) return existing;
  // The name overrides the kind passed in, so a "Music" bus nested in a description still gets
  // kMusic and with it a user group.
  if (name.EqualsIgnoreCase(String("music"))) kind = Bus::kMusic;

  auto* bus = new LowLevelBus;
  state.mBuses.emplace(key, AudioRef<Bus>(bus));  // held from here, so a sub-bus cannot take the name
  bus->mName = name;
  bus->mKind = kind;
  bus->mpParent = parent;
  // Only the address is kept, so the description, including those nested in its children, must
  // stay in place as long as the bus.
  bus->mpDescription = &description;
  bus->mBaseGain = DbToGain(description.fVolumedB);
  bus->mReverbWetLeveldB = description.fReverbWetLeveldB;
  // Levels in dB add up along the chain: -6 under a parent at -3 gives -9. The parent's sum must
  // be final before its children are made.
  bus->mAccumulatedWetLeveldB = description.fReverbWetLeveldB + (parent != nullptr ? parent->mAccumulatedWetLeveldB : 0.0f);
  bus->mLowPassCutoff = description.fLowPassFrequencyCutoff;
  bus->mHighPassCutoff = description.fHighPassFrequencyCutoff;

  String groupName = name;
  groupName.ToLower();
  bus->mpGroup = MakeGroup(state, groupName);
  // The default attach point; it also remains in use when the user group below cannot be created.
  bus->mpAttachGroup = bus->mpGroup;
  if (kind != Bus::kOther) {
    bus->mpUserGroup = MakeGroup(state, groupName + "_User");
    if (bus->mpGroup != nullptr && bus->mpUserGroup != nullptr) bus->mpGroup->addGroup(bus->mpUserGroup);
    if (bus->mpUserGroup != nullptr) bus->mpAttachGroup = bus->mpUserGroup;
  }
  // Joining the parent's attach group, not its main group, puts this bus under the parent's
  // user-control volume as well.
  if (parent != nullptr && parent->mpAttachGroup != nullptr && parent->mpAttachGroup != bus->mpGroup &&
      bus->mpGroup != nullptr)
    parent->mpAttachGroup->addGroup(bus->mpGroup);
  if (description.bEnableLowPass) bus->mpLowPass = MakeFilter(state, bus->mpGroup, FMOD_DSP_TYPE_LOWPASS, bus->LowPassParameter());
  if (description.bEnableHighPass)
    bus->mpHighPass = MakeFilter(state, bus->mpGroup, FMOD_DSP_TYPE_HIGHPASS, bus->HighPassParameter());

  // Pushes the base gain to the new group, which would otherwise stay at its default volume.
  bus->SetVolume(1.0f);
  if (parent != nullptr) parent->mChildren.push_back(bus);
  // Comes last because each child reads this bus's attach group and accumulated wet level.
  for (const auto& child : description.children) MakeBus(state, child.first, bus, child.second, Bus::kOther);
  return bus;
}

void CreateLowLevelBuses(AudioThreadState& state) {
  using namespace AudioBusDetail;
  const SoundBusSystem::BusDescription& none = DefaultDescription();
  // Reads the master pointer when called, not here, so it may be used only once the master has
  // been assigned.
  auto master = [&state]() { return static_cast<LowLevelBus*>(state.mpMasterBus); };
  if (state.mpBusHolder != nullptr) {
    MakeBus(state, String("master"), nullptr, state.mpBusHolder->masterBus, Bus::kMaster);
    state.mpMasterBus = FindBus(state, Symbol("master"));
    if (state.mpMasterBus == nullptr) state.mpMasterBus = MakeBus(state, String("master"), nullptr, none, Bus::kMaster);
    struct Special { const char* mName; Bus** mpRef; int32_t mKind; };
    // The kinds apply only to buses that the bus holder's tree did not supply; one found there
    // keeps the kind it was made with.
    const Special specials[] = {{"music", &state.mpMusicBus, Bus::kMusic},
                                {"sfx", &state.mpSfxBus, Bus::kOther},
                                {"voice", &state.mpVoiceBus, Bus::kVoice},
                                {"ambient", &state.mpAmbienceBus, Bus::kAmbience}};
    for (const Special& special : specials) {
      Bus* bus = FindBus(state, Symbol(special.mName));
      *special.mpRef = bus != nullptr ? bus : MakeBus(state, String(special.mName), master(), none, special.mKind);
    }
    // Makes SelectUserControlBus refuse voice, ambience and sfx.
    state.mbBusHolder = true;
  } else {
    state.mpMasterBus = MakeBus(state, String("master"), nullptr, none, Bus::kMaster);
    state.mpMusicBus = MakeBus(state, String("music"), master(), none, Bus::kMusic);
    state.mpSfxBus = MakeBus(state, String("sfx"), master(), none, Bus::kSfx);
    state.mpAmbienceBus = MakeBus(state, String("ambient"), master(), none, Bus::kAmbience);
    state.mpVoiceBus = MakeBus(state, String("voice"), master(), none, Bus::kVoice);
    state.mbBusHolder = false;
  }
}

void CreateStudioBuses(AudioThreadState& state) {
  using namespace AudioBusDetail;
  for (const auto& entry : state.mGuidTables.mBusGuidMap) {
    auto* bus = new EventSystemBus;
    // The name is the formatted GUID; the path is used only to recognise the special roles.
    bus->mName = FmodGuidTables::FormatGuidKey(entry.second.mGuid);
    bus->mpStudioBus = ResolveStudioBus(state, state.LookupBusGuid(entry.first));
    state.mBuses.emplace(entry.first, AudioRef<Bus>(bus));
    const int32_t kind = SpecialKindOfPath(entry.second.mPath);
    if (kind != Bus::kOther) BindSpecial(state, *bus, entry.second.mGuid, kind);
  }
  // Without a "/SFX" bus, whatever acts on sfx acts on the master; the pointer stays null if there
  // is no master either.
  if (state.mpSfxBus == nullptr) state.mpSfxBus = state.mpMasterBus;
}

void CreateBuses(AudioThreadState& state) {
  // Cleared first because the Studio branch sets only the roles whose paths it finds, and its sfx
  // fallback tests for null.
  AudioBusDetail::ClearSpecialReferences(state);
  if (state.mbStudioBuses)
    CreateStudioBuses(state);
  else
    CreateLowLevelBuses(state);
  for (const auto& [key, bus] : state.mBuses) {
    SoundMsgCreateBus message{};
    // The message is zeroed and the last byte is left alone, so a name that is too long is cut but
    // still terminated; mKey identifies the bus regardless.
    std::strncpy(message.mName, bus->mName.c_str(), sizeof message.mName - 1);
    message.mKey = key;
    message.mKind = bus->mKind;
    message.mbHasLowPass = bus->HasLowPass();
    message.mbHasHighPass = bus->HasHighPass();
    state.PostToMain(SoundMessageKind::kCreateBus, &message, sizeof message);
  }
}

Bus* SelectUserControlBus(AudioThreadState& state, int32_t index) {
  switch (index) {
    case 0: return state.mpMasterBus;
    case 1: return state.mpMusicBus;
    default: break;
  }
  // Past this point the buses are low-level ones made with their default kinds, each of which asks
  // for a user group.
  if (state.mbStudioBuses || state.mbBusHolder) return nullptr;
  switch (index) {
    case 2: return state.mpVoiceBus;
    case 3: return state.mpAmbienceBus;
    case 4: return state.mpSfxBus;
    default: return nullptr;
  }
}

Bus* SelectOverrideBus(AudioThreadState& state, int32_t index) {
  switch (index) {
    case 0: return state.mpMasterBus;
    case 1: return state.mpMusicBus;
    case 2: return state.mpVoiceBus;
    case 3: return state.mpAmbienceBus;
    case 4: return state.mpSfxBus;
    default: return nullptr;
  }
}

void SetReverbScale(LowLevelBus& bus, float scale) {
  // Kept before the overwrite, as the ratio below needs it. The new scale must in turn be stored
  // before the loop, because ChainReverbScale reads it.
  const float previous = bus.mReverbScale;
  bus.mReverbScale = scale;
  std::deque<LowLevelBus*> queue{&bus};
  while (!queue.empty()) {
    LowLevelBus* at = queue.front();
    queue.pop_front();
    // Near zero counts as silence, which keeps the later division away from tiny values. Otherwise
    // the ratio applies: going from 0.5 to 1 takes a child's effective 0.25 to 0.25 x 1 / 0.5 =
    // 0.5.
    if (scale <= 1e-6f)
      at->mEffectiveReverbScale = 0.0f;
    else if (previous > 1e-6f)
      at->mEffectiveReverbScale = at->mEffectiveReverbScale * scale / previous;
    else  // from silence no ratio applies: each bus takes the product along its own chain
      at->mEffectiveReverbScale = AudioBusDetail::ChainReverbScale(*at);
    // Parents are handled before their children, and the whole subtree is visited, since every
    // descendant's product contains the changed scale.
    for (LowLevelBus* child : at->mChildren) queue.push_back(child);
  }
}

void ReleaseForShutdown(AudioThreadState& state) {
  if (state.mbStudioBuses) {
    for (auto& [key, bus] : state.mBuses) {
      auto* studio = static_cast<EventSystemBus*>(bus.Get());
      if (studio->mpStudioBus != nullptr) studio->mpStudioBus->unlockChannelGroup();
      // The wrapper stays in the map with its fader level and mute flags; only the Studio handle
      // goes, to be resolved again on the restart.
      studio->mpStudioBus = nullptr;
    }
  } else {
    // Before the map is emptied, since these pointers hold no count and would be left pointing at
    // deleted buses.
    AudioBusDetail::ClearSpecialReferences(state);
    state.mBuses.clear();
  }
}

void RebuildStudioBusesAfterShutdown(AudioThreadState& state) {
  using namespace AudioBusDetail;
  if (!state.mbStudioBuses) return;
  const FmodGuidTables::Table& table = state.mGuidTables.mBusGuidMap;
  // Drops the wrappers whose key the current table no longer has; erase answers the next iterator,
  // so the walk goes on from there.
  for (auto it = state.mBuses.begin(); it != state.mBuses.end();)
    it = table.find(it->first) == table.end() ? state.mBuses.erase(it) : std::next(it);
  ClearSpecialReferences(state);
  for (const auto& entry : table) {
    EventSystemBus* bus = static_cast<EventSystemBus*>(FindBus(state, entry.first));
    if (bus == nullptr) {
      bus = new EventSystemBus;
      bus->mName = FmodGuidTables::FormatGuidKey(entry.second.mGuid);
      state.mBuses.emplace(entry.first, AudioRef<Bus>(bus));
    } else if (bus->mpStudioBus != nullptr && bus->mKind != Bus::kOther) {
      bus->mpStudioBus->unlockChannelGroup();  // still bound (the banks changed): locked again below
    }
    // Every bus is resolved again by its key, not only new and special ones.
    bus->mpStudioBus = ResolveStudioBus(state, state.LookupBusGuid(entry.first));
    // Reset because the table may now give this key another path; a bus that lost its role must
    // not keep the old kind.
    bus->mKind = Bus::kOther;
    const int32_t kind = SpecialKindOfPath(entry.second.mPath);
    if (kind != Bus::kOther) {
      bus->mpStudioBus = ResolveStudioBus(state, &entry.second.mGuid);
      // The fresh handle knows nothing of earlier settings, so the stored fader level and mute are
      // pushed again, after the handle is assigned.
      bus->SetUserControlVolume(bus->mFaderLevel);
      bus->ApplyMute();
      bus->mKind = kind;
      SpecialReference(state, kind) = bus;
      if (bus->mpStudioBus != nullptr) bus->mpStudioBus->lockChannelGroup();
    }
  }
  // The references were cleared above, so the fallback from CreateStudioBuses has to be applied
  // again.
  if (state.mpSfxBus == nullptr) state.mpSfxBus = state.mpMasterBus;
}

void DestroyBuses(AudioThreadState& state) {
  // Runs while the Studio handles are still in the wrappers, as the unlocking needs them; clearing
  // the map afterwards drops its counts.
  ReleaseForShutdown(state);
  AudioBusDetail::ClearSpecialReferences(state);
  state.mBuses.clear();
}

void RebuildAfterShutdown(AudioThreadState& state) {
  RebuildStudioBusesAfterShutdown(state);
  if (!state.mbStudioBuses) {
    state.mBuses.clear();
    AudioBusDetail::ClearSpecialReferences(state);
    // The new buses start with default volume, mute and reverb scale, so earlier settings must be
    // applied again by the caller. No kCreateBus messages are posted on this path.
    CreateLowLevelBuses(state);
  }
}

}  // namespace SoundSystemInternal::AudioThread
