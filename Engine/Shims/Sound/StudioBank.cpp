// Banks and buses: a loaded bank's records, its unloading, and the bus
// calls (fader, mute, pause, channel group).
#include <algorithm>

#include "Sound/StudioInternal.h"

namespace StudioImpl {

using SoundCore::ObjectKind;

// The bus a path hangs under: "bus:/SFX/Steps" under "bus:/SFX", "bus:/SFX" under "bus:/".
static BusRec* ParentBus(SystemRec* system, const std::string& path) {
  // The root has no parent record; MakeBank hangs its group straight under the master channel
  // group.
  if (path == "bus:/") return nullptr;
  // Cutting at the last slash turns "bus:/SFX/Steps" into "bus:/SFX", but "bus:/SFX" into "bus:",
  // so the next line puts the root's slash back to match its stored path.
  std::string parent = path.substr(0, path.rfind('/'));
  if (parent == "bus:") parent = "bus:/";
  // Newest bank first, so a parent in the bank being loaded wins over one with the same path in an
  // older bank. Only buses already in mBuses are found, so a parent has to come earlier in the
  // manifest than its children.
  for (auto bank = system->mBanks.rbegin(); bank != system->mBanks.rend(); ++bank) {
    for (BusRec* bus : (*bank)->mBuses) {
      if (bus->mPath == parent) return bus;
    }
  }
  return nullptr;
}

// Takes ownership of bytes whatever the result: they are freed here on an early failure, and by
// DestroyBank once the record holds them. The caller gets a bank in out only on FMOD_OK, otherwise
// null.
FMOD_RESULT MakeBank(SystemRec* system, const std::string& fileName, uint8_t* bytes, uint32_t size, BankRec** out) {
  *out = nullptr;
  SoundBank::Bank parsed;
  std::string error;
  if (!SoundBank::Read(bytes, size, parsed, error)) {
    SoundCore::Free(bytes, FMOD_MEMORY_NORMAL, "Bank");
    return FMOD_ERR_FORMAT;
  }
  auto* bank = SoundLow::NewObject<BankRec>("Studio::Bank");
  if (bank == nullptr) {
    SoundCore::Free(bytes, FMOD_MEMORY_NORMAL, "Bank");
    return FMOD_ERR_MEMORY;
  }
  bank->mSystem = system;
  bank->mFileName = fileName;
  bank->mBytes = bytes;
  bank->mSize = size;
  bank->mBank = std::move(parsed);
  bank->mHandle = SoundCore::Register(ObjectKind::kBank, bank);
  // The bank joins mBanks before its buses are made, because ParentBus searches that list, this
  // bank included.
  system->mBanks.push_back(bank);

  FMOD::ChannelGroup* master = nullptr;
  system->mLowLevel->getMasterChannelGroup(&master);
  FMOD_RESULT result = FMOD_OK;
  for (const SoundBank::Bus& data : bank->mBank.mManifest.mBuses) {
    auto* bus = SoundLow::NewObject<BusRec>("Studio::Bus");
    if (bus == nullptr) {
      result = FMOD_ERR_MEMORY;
      break;
    }
    bus->mBank = bank;
    bus->mId = data.mId;
    bus->mPath = data.mPath;
    // Looked up before the bus joins mBuses, so a bus cannot be found as its own parent.
    bus->mParent = ParentBus(system, data.mPath);
    bus->mHandle = SoundCore::Register(ObjectKind::kBus, bus);
    // Listed before its channel group is created, so that if the creation fails DestroyBank still
    // finds the record, unregisters it and deletes it.
    bank->mBuses.push_back(bus);
    result = system->mLowLevel->createChannelGroup(data.mPath.c_str(), &bus->mGroup);
    if (result != FMOD_OK) break;
    FMOD::ChannelGroup* parent = bus->mParent != nullptr ? bus->mParent->mGroup : master;
    if (parent != nullptr) parent->addGroup(bus->mGroup);
  }
  // The result test in the condition skips the events altogether when a bus has failed.
  for (size_t i = 0; result == FMOD_OK && i < bank->mBank.mManifest.mEvents.size(); ++i) {
    auto* d = SoundLow::NewObject<DescriptionRec>("Studio::EventDescription");
    if (d == nullptr) {
      result = FMOD_ERR_MEMORY;
      break;
    }
    d->mBank = bank;
    d->mData = bank->mBank.mManifest.mEvents[i];
    d->mHandle = SoundCore::Register(ObjectKind::kEventDescription, d);
    bank->mEvents.push_back(d);
  }
  if (result != FMOD_OK) {
    // Tears down a half-built bank by the same path as an unload, which also frees the bytes.
    DestroyBank(bank);
    return result;
  }
  *out = bank;
  return FMOD_OK;
}

// Ends everything that came from the bank, then the record itself; the pointer is dead on return.
// The instance loop below relies on DestroyInstance taking each instance out of mInstances.
void DestroyBank(BankRec* bank) {
  SystemRec* system = bank->mSystem;
  for (DescriptionRec* d : bank->mEvents) {
    while (!d->mInstances.empty()) DestroyInstance(d->mInstances.back());
    // With the instances gone, clearing the explicit loads drops the last count held here before
    // ReleaseSoundIfUnused decides about the sound.
    d->mSampleLoads = 0;
    ReleaseSoundIfUnused(d);
    SoundCore::Unregister(d->mHandle);
    SoundLow::DeleteObject(d, "Studio::EventDescription");
  }
  // Children first, so each group's channels and sub-groups move up once.
  for (auto it = bank->mBuses.rbegin(); it != bank->mBuses.rend(); ++it) {
    BusRec* bus = *it;
    // The group is null when MakeBank failed before creating it.
    if (bus->mGroup != nullptr) bus->mGroup->release();
    SoundCore::Unregister(bus->mHandle);
  }
  // Buses of other banks that hung under these lose their parent.
  for (BankRec* other : system->mBanks) {
    for (BusRec* bus : other->mBuses) {
      if (bus->mParent != nullptr && bus->mParent->mBank == bank) bus->mParent = nullptr;
    }
  }
  // Deleted only now, since the loop above still reads mBank through mParent pointers to these
  // records.
  for (BusRec* bus : bank->mBuses) SoundLow::DeleteObject(bus, "Studio::Bus");
  system->mBanks.erase(std::remove(system->mBanks.begin(), system->mBanks.end(), bank), system->mBanks.end());
  SoundCore::Free(bank->mBytes, FMOD_MEMORY_NORMAL, "Bank");
  SoundCore::Unregister(bank->mHandle);
  SoundLow::DeleteObject(bank, "Studio::Bank");
}

void ApplyBusVolume(BusRec* bus) {
  // A fader of 0.5 under a snapshot factor of 0.5 gives the group 0.25. The two are kept apart, so
  // a change to either can be applied again without losing the other.
  if (bus->mGroup != nullptr) bus->mGroup->setVolume(bus->mFader * bus->mSnapshotFactor);
}

}  // namespace StudioImpl

namespace FMOD {
namespace Studio {

using SoundCore::Args;
using SoundCore::ObjectKind;
using SoundLow::Call;
using namespace StudioImpl;

// ---- Bank ---------------------------------------------------------------------------

bool Bank::isValid() {
  // The this pointer is a handle value, not a record, so it is looked up under the lock and never
  // dereferenced.
  SoundCore::Guard guard(SoundCore::Mutex());
  return As<BankRec>(this, ObjectKind::kBank) != nullptr;
}

FMOD_RESULT Bank::getLoadingState(FMOD_STUDIO_LOADING_STATE* state) {
  Call call(this, ObjectKind::kBank, "getLoadingState");
  // MakeBank finishes its work before it returns, so a bank is either loaded or, when the handle
  // no longer resolves, unloaded; no state in between is reported.
  if (state != nullptr) *state = call.Ok() ? FMOD_STUDIO_LOADING_STATE_LOADED : FMOD_STUDIO_LOADING_STATE_UNLOADED;
  return call.Finish("");
}

FMOD_RESULT Bank::unload() {
  Call call(this, ObjectKind::kBank, "unload");
  // The bank's descriptions, instances and buses go with it. The record is deleted here, so
  // call.Object() must not be used afterwards.
  if (call.Ok()) DestroyBank(static_cast<BankRec*>(call.Object()));
  return call.Finish("");
}

FMOD_RESULT Bank::getEventCount(int32_t* count) {
  Call call(this, ObjectKind::kBank, "getEventCount");
  // A failed call still writes 0, so the caller does not read a stale count.
  if (count != nullptr) *count = call.Ok() ? static_cast<int32_t>(static_cast<BankRec*>(call.Object())->mEvents.size()) : 0;
  return call.Finish("");
}

FMOD_RESULT Bank::getEventList(EventDescription** array, int32_t capacity, int32_t* count) {
  Call call(this, ObjectKind::kBank, "getEventList");
  int32_t n = 0;
  // A capacity of 0 is allowed and yields a count of 0; a null array or a negative capacity is an
  // error.
  if (call.Ok() && (array == nullptr || capacity < 0)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    for (DescriptionRec* d : static_cast<BankRec*>(call.Object())->mEvents) {
      if (n >= capacity) break;
      array[n++] = Handle<EventDescription>(d->mHandle);
    }
  }
  // The number written, not the number there are: 5 events with a capacity of 3 give 3.
  // getEventCount tells the full size.
  if (count != nullptr) *count = n;
  return call.Finish(Args("%d", capacity));
}

FMOD_RESULT Bank::getBusCount(int32_t* count) {
  Call call(this, ObjectKind::kBank, "getBusCount");
  if (count != nullptr) *count = call.Ok() ? static_cast<int32_t>(static_cast<BankRec*>(call.Object())->mBuses.size()) : 0;
  return call.Finish("");
}

FMOD_RESULT Bank::getBusList(Bus** array, int32_t capacity, int32_t* count) {
  Call call(this, ObjectKind::kBank, "getBusList");
  int32_t n = 0;
  if (call.Ok() && (array == nullptr || capacity < 0)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    for (BusRec* b : static_cast<BankRec*>(call.Object())->mBuses) {
      if (n >= capacity) break;
      // Handles go out in manifest order, which puts a parent from this bank ahead of its
      // children.
      array[n++] = Handle<Bus>(b->mHandle);
    }
  }
  if (count != nullptr) *count = n;
  return call.Finish(Args("%d", capacity));
}

// ---- Bus --------------------------------------------------------------------------------

bool Bus::isValid() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return As<BusRec>(this, ObjectKind::kBus) != nullptr;
}

FMOD_RESULT Bus::getID(FMOD_GUID* id) {
  Call call(this, ObjectKind::kBus, "getID");
  if (call.Ok() && id == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (id != nullptr) *id = ToFmod(call.Ok() ? static_cast<BusRec*>(call.Object())->mId : SoundBank::Guid{});
  return call.Finish("");
}

FMOD_RESULT Bus::setFaderLevel(float level) {
  Call call(this, ObjectKind::kBus, "setFaderLevel");
  // Written as a negated range so that NaN, which fails both comparisons, is refused too; 0 and
  // 1000 themselves pass.
  if (call.Ok() && !(level >= 0.0f && level <= 1000.0f)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* bus = static_cast<BusRec*>(call.Object());
    // Stored first, because ApplyBusVolume reads the fader from the record.
    bus->mFader = level;
    ApplyBusVolume(bus);
  }
  return call.Finish(Args("%g", level));
}

FMOD_RESULT Bus::getFaderLevel(float* level) {
  Call call(this, ObjectKind::kBus, "getFaderLevel");
  // Answers the level that was set, without the snapshot factor that ApplyBusVolume multiplies in.
  if (level != nullptr) *level = call.Ok() ? static_cast<BusRec*>(call.Object())->mFader : 0.0f;
  return call.Finish("");
}

FMOD_RESULT Bus::setMute(bool mute) {
  Call call(this, ObjectKind::kBus, "setMute");
  if (call.Ok()) {
    auto* bus = static_cast<BusRec*>(call.Object());
    bus->mMute = mute;
    if (bus->mGroup != nullptr) bus->mGroup->setMute(mute);
  }
  return call.Finish(mute ? "true" : "false");
}

FMOD_RESULT Bus::getMute(bool* mute) {
  Call call(this, ObjectKind::kBus, "getMute");
  if (mute != nullptr) *mute = call.Ok() && static_cast<BusRec*>(call.Object())->mMute;
  return call.Finish("");
}

FMOD_RESULT Bus::setPaused(bool paused) {
  Call call(this, ObjectKind::kBus, "setPaused");
  if (call.Ok()) {
    auto* bus = static_cast<BusRec*>(call.Object());
    bus->mPaused = paused;
    if (bus->mGroup != nullptr) bus->mGroup->setPaused(paused);
  }
  return call.Finish(paused ? "true" : "false");
}

FMOD_RESULT Bus::getPaused(bool* paused) {
  Call call(this, ObjectKind::kBus, "getPaused");
  // Reports this bus's own flag only; a paused parent bus does not show here.
  if (paused != nullptr) *paused = call.Ok() && static_cast<BusRec*>(call.Object())->mPaused;
  return call.Finish("");
}

FMOD_RESULT Bus::getChannelGroup(FMOD::ChannelGroup** group) {
  Call call(this, ObjectKind::kBus, "getChannelGroup");
  if (call.Ok() && group == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  // The group belongs to the bus and is released when its bank unloads, so the pointer must not be
  // kept beyond that. No lock is needed first, as MakeBank creates the group with the bus.
  if (group != nullptr) *group = call.Ok() ? static_cast<BusRec*>(call.Object())->mGroup : nullptr;
  return call.Finish("");
}

FMOD_RESULT Bus::lockChannelGroup() {
  Call call(this, ObjectKind::kBus, "lockChannelGroup");
  // Only counts, to be paired with unlockChannelGroup; the group's lifetime does not depend on it.
  if (call.Ok()) ++static_cast<BusRec*>(call.Object())->mLocks;
  return call.Finish("");
}

FMOD_RESULT Bus::unlockChannelGroup() {
  Call call(this, ObjectKind::kBus, "unlockChannelGroup");
  if (call.Ok()) {
    auto* bus = static_cast<BusRec*>(call.Object());
    // After two locks a third unlock fails, and the count stays at 0 rather than going below it.
    if (bus->mLocks == 0) call.Fail(FMOD_ERR_BADCOMMAND);  // more unlocks than locks
    else --bus->mLocks;
  }
  return call.Finish("");
}

}  // namespace Studio
}  // namespace FMOD
