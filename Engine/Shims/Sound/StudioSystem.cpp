// The Studio system: creation over a low-level system, bank loading, look-ups
// by id and path, dialog sound info, the listener, and the update that runs
// the timelines and the snapshots on the low-level clock.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Sound/StudioInternal.h"

namespace StudioImpl {

using SoundCore::ObjectKind;
using SoundLow::Call;
using SoundCore::Args;

// Copies field by field, so the public id and the bank format's id need not share a memory layout.
// The byte copy is sized by the destination array, here and in ToFmod, so both arrays must keep
// the same length.
SoundBank::Guid FromFmod(const FMOD_GUID& id) {
  SoundBank::Guid g;
  g.mData1 = id.Data1;
  g.mData2 = id.Data2;
  g.mData3 = id.Data3;
  std::memcpy(g.mData4, id.Data4, sizeof(g.mData4));
  return g;
}

FMOD_GUID ToFmod(const SoundBank::Guid& id) {
  FMOD_GUID g;
  g.Data1 = id.mData1;
  g.Data2 = id.mData2;
  g.Data3 = id.mData3;
  std::memcpy(g.Data4, id.mData4, sizeof(g.Data4));
  return g;
}

// Reads a whole bank file into a block from SoundCore::Alloc, through the low-level system's hooks
// if it has an open hook, otherwise with stdio. On FMOD_OK the caller receives the block and its
// size; on failure both outputs stay null and 0, and whatever was opened or allocated on the way
// is given back here.
FMOD_RESULT ReadWholeFile(FMOD::System* lowLevel, const char* name, uint8_t** bytes, uint32_t* size) {
  *bytes = nullptr;
  *size = 0;
  SoundLow::SystemImpl* s = SoundLow::AsSystem(lowLevel);
  if (s == nullptr) return FMOD_ERR_INVALID_HANDLE;
  // Tested before the choice between hooks and disk, so an injected open failure acts alike on
  // both routes.
  if (SoundCore::InjectedOpenFailure(name)) return FMOD_ERR_FILE_NOTFOUND;
  if (s->mFileOpen == nullptr) {
    // No hooks: the file system itself.
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return FMOD_ERR_FILE_NOTFOUND;
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell answers a negative value on failure. The upper bound keeps the length within a
    // positive 32-bit int, so the casts to uint32_t below lose nothing.
    if (length < 0 || length > 0x7fffffff) {
      std::fclose(file);
      return FMOD_ERR_FILE_BAD;
    }
    auto* block = static_cast<uint8_t*>(SoundCore::Alloc(static_cast<uint32_t>(length), FMOD_MEMORY_NORMAL, "Bank"));
    // A null block counts as out of memory only when bytes were asked for; an empty file goes on
    // and succeeds with size 0.
    if (block == nullptr && length > 0) {
      std::fclose(file);
      return FMOD_ERR_MEMORY;
    }
    const size_t got = length > 0 ? std::fread(block, 1, static_cast<size_t>(length), file) : 0;
    std::fclose(file);
    if (got != static_cast<size_t>(length)) {
      SoundCore::Free(block, FMOD_MEMORY_NORMAL, "Bank");
      return FMOD_ERR_FILE_BAD;
    }
    *bytes = block;
    *size = static_cast<uint32_t>(length);
    return FMOD_OK;
  }
  uint32_t fileSize = 0;
  void* handle = nullptr;
  FMOD_RESULT result = s->mFileOpen(name, &fileSize, &handle, nullptr);
  if (result != FMOD_OK) return result;
  auto* block = static_cast<uint8_t*>(SoundCore::Alloc(fileSize, FMOD_MEMORY_NORMAL, "Bank"));
  if (block == nullptr && fileSize > 0) result = FMOD_ERR_MEMORY;
  uint32_t done = 0;
  while (result == FMOD_OK && done < fileSize) {
    // Reads at most 65536 bytes per call: a 150000-byte file takes reads of 65536, 65536 and
    // 18928. A hook may deliver less than asked, as the next read starts at the bytes received so
    // far.
    const uint32_t want = std::min<uint32_t>(fileSize - done, 65536u);
    uint32_t got = 0;
    const FMOD_RESULT r = s->mFileRead(handle, block + done, want, &got, nullptr);
    // The reported count is clamped to what was asked, so done cannot pass fileSize and the next
    // write stays inside the block. It is added before the result is tested, because a read can
    // deliver its last bytes together with FMOD_ERR_FILE_EOF.
    done += std::min(got, want);
    // A successful read of zero bytes also ends the loop; without this test a hook that has
    // nothing more to give would keep it spinning.
    if (r == FMOD_ERR_FILE_EOF || (r == FMOD_OK && got == 0)) break;
    if (r != FMOD_OK) result = r;
  }
  // Reached after every successful open, including a failed allocation or read, so the handle is
  // closed on each of those paths.
  if (s->mFileClose != nullptr) s->mFileClose(handle, nullptr);
  if (result == FMOD_OK && done != fileSize) result = FMOD_ERR_FILE_EOF;  // shorter than it said
  if (result != FMOD_OK) {
    SoundCore::Free(block, FMOD_MEMORY_NORMAL, "Bank");
    return result;
  }
  *bytes = block;
  *size = fileSize;
  return FMOD_OK;
}

// Searches the banks from the last loaded to the first, so when two loaded banks hold the same bus
// id, the later one answers. Null means no loaded bank has it.
BusRec* FindBus(SystemRec* system, const SoundBank::Guid& id) {
  for (auto bank = system->mBanks.rbegin(); bank != system->mBanks.rend(); ++bank) {
    for (BusRec* bus : (*bank)->mBuses) {
      if (bus->mId == id) return bus;
    }
  }
  return nullptr;
}

// Same newest-first order as FindBus. Snapshots are found too, as they sit in mEvents with the
// ordinary events.
DescriptionRec* FindDescription(SystemRec* system, const SoundBank::Guid& id) {
  for (auto bank = system->mBanks.rbegin(); bank != system->mBanks.rend(); ++bank) {
    for (DescriptionRec* d : (*bank)->mEvents) {
      if (d->mData.mId == id) return d;
    }
  }
  return nullptr;
}

// Picks the group that an event's instances go under, in three steps: the event's own bus, then
// the first loaded bus whose path is "bus:/", then the low-level master group. An event that names
// a bus no loaded bank holds falls through just like one that names none.
FMOD::ChannelGroup* EventParentGroup(SystemRec* system, const DescriptionRec* description) {
  if (description->mData.mHasBus) {
    if (BusRec* bus = FindBus(system, description->mData.mBus)) return bus->mGroup;
  }
  for (BankRec* bank : system->mBanks) {
    for (BusRec* bus : bank->mBuses) {
      if (bus->mPath == "bus:/") return bus->mGroup;
    }
  }
  FMOD::ChannelGroup* master = nullptr;
  system->mLowLevel->getMasterChannelGroup(&master);
  return master;
}

// Lets the low-level system treat a bank as a container whose sub-sounds are the bank's blobs. It
// answers -1 for data that is not a readable bank, otherwise the full blob count, even if fewer
// ranges fit: with 5 blobs and capacity 2 it fills two ranges and returns 5.
int32_t ReadBankContainer(const void* data, uint32_t size, FMOD_SUBSOUND_RANGE* ranges, int32_t capacity) {
  // The size is tested first, so the four tag bytes are compared only when a full header is
  // present.
  if (size < SoundBank::kHeaderSize || std::memcmp(data, "EBNK", 4) != 0) return -1;
  SoundBank::Bank bank;
  std::string error;
  if (!SoundBank::Read(static_cast<const uint8_t*>(data), size, bank, error)) return -1;
  const int32_t count = static_cast<int32_t>(std::min<size_t>(bank.mBlobs.size(), 0x7fffffff));
  for (int32_t i = 0; i < count && i < capacity; ++i) {
    ranges[i] = FMOD_SUBSOUND_RANGE{bank.mBlobs[static_cast<size_t>(i)].mOffset, bank.mBlobs[static_cast<size_t>(i)].mSize};
  }
  return count;
}

// Every bus's snapshot factor from the playing snapshots, then its level.
static void ApplySnapshots(SystemRec* system) {
  // All factors go back to 1 before any snapshot is applied. The factors are multiplied up below,
  // so without the reset each update would scale the result of the one before, and a stopped
  // snapshot would never let go of its buses.
  for (BankRec* bank : system->mBanks) {
    for (BusRec* bus : bank->mBuses) bus->mSnapshotFactor = 1.0f;
  }
  for (BankRec* bank : system->mBanks) {
    for (DescriptionRec* d : bank->mEvents) {
      if (!d->mData.mSnapshot) continue;
      int32_t intensityIndex = -1;
      for (size_t i = 0; i < d->mData.mParameters.size(); ++i) {
        if (d->mData.mParameters[i].mName == "Intensity") intensityIndex = static_cast<int32_t>(i);
      }
      for (InstanceRec* instance : d->mInstances) {
        if (instance->mState == FMOD_STUDIO_PLAYBACK_STOPPED) continue;
        // A snapshot without an "Intensity" parameter works at full strength.
        float t = 1.0f;
        if (intensityIndex >= 0) {
          const SoundBank::Parameter& p = d->mData.mParameters[static_cast<size_t>(intensityIndex)];
          const float range = p.mMaximum - p.mMinimum;
          // Maps the value onto 0 to 1 within the parameter's range: 50 in a range of 0 to 100
          // gives t = 0.5. A range that is empty or nearly so counts as full strength, which
          // avoids dividing by zero.
          t = range > 1e-6f ? (instance->mParameters[static_cast<size_t>(intensityIndex)]->mValue - p.mMinimum) / range
                            : 1.0f;
        }
        if (instance->mState == FMOD_STUDIO_PLAYBACK_STOPPING && d->mData.mFadeMs > 0) {
          // While stopping, the strength shrinks with the fade: 250 ms into a 1000 ms fade leaves
          // 0.75 of it, so t = 0.5 becomes 0.375. The floor at 0 keeps an overrun fade from
          // turning the effect round.
          t *= static_cast<float>(std::max(0.0, 1.0 - instance->mFadeElapsedMs / d->mData.mFadeMs));
        }
        for (const SoundBank::BusLevel& level : d->mData.mLevels) {
          // With level 0.5 and t = 0.5 the factor is 1 + (0.5 - 1) x 0.5 = 0.75. Snapshots on the
          // same bus multiply, so two of these give 0.5625, and their order does not matter. The
          // bus may belong to another bank; a level whose bus is not loaded is skipped.
          if (BusRec* bus = FindBus(system, level.mBus)) bus->mSnapshotFactor *= 1.0f + (level.mLevel - 1.0f) * t;
        }
      }
    }
  }
  // Volumes are set only after all snapshots have been counted, so no bus is given a half-built
  // factor.
  for (BankRec* bank : system->mBanks) {
    for (BusRec* bus : bank->mBuses) ApplyBusVolume(bus);
  }
}

// True while the instance's bus or one above it is paused.
static bool BusPaused(SystemRec* system, const DescriptionRec* d) {
  BusRec* bus = d->mData.mHasBus ? FindBus(system, d->mData.mBus) : nullptr;
  for (; bus != nullptr; bus = bus->mParent) {
    if (bus->mPaused) return true;
  }
  return false;
}

}  // namespace StudioImpl

namespace FMOD {
namespace Studio {

using SoundCore::Args;
using SoundCore::ObjectKind;
using SoundLow::Call;
using namespace StudioImpl;

// There is no object yet for a Call to check, so this method takes the lock, asks for an injected
// result and writes the journal itself. The handle is registered only once the low-level system
// exists; if making that fails, the record is deleted and the caller gets null.
FMOD_RESULT System::create(System** system, uint32_t headerversion) {
  SoundCore::Guard guard(SoundCore::Mutex());
  FMOD_RESULT result = SoundCore::InjectedResult("Studio::System::create");
  SystemRec* rec = nullptr;
  if (system == nullptr) result = FMOD_ERR_INVALID_PARAM;
  if (result == FMOD_OK) {
    rec = SoundLow::NewObject<SystemRec>("Studio::System");
    if (rec == nullptr) result = FMOD_ERR_MEMORY;
  }
  if (rec != nullptr) {
    result = FMOD::System_Create(&rec->mLowLevel);
    if (result != FMOD_OK) {
      SoundLow::DeleteObject(rec, "Studio::System");
      rec = nullptr;
    } else {
      rec->mHeaderVersion = headerversion;
      rec->mHandle = SoundCore::Register(ObjectKind::kStudioSystem, rec);
      // Installed here so that a bank's file name from getSoundInfo can be opened by the low-level
      // createSound as a container.
      FMOD_Container_SetReader(&ReadBankContainer);
    }
  }
  if (system != nullptr) *system = rec != nullptr ? Handle<System>(rec->mHandle) : nullptr;
  SoundCore::Journal(ObjectKind::kStudioSystem, rec != nullptr ? rec->mHandle : 0, "create",
                     Args("0x%08x", headerversion), result);
  return result;
}

FMOD_RESULT System::getLowLevelSystem(FMOD::System** system) {
  Call call(this, ObjectKind::kStudioSystem, "getLowLevelSystem");
  if (system == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  // The low-level system still belongs to the Studio system, whose release() frees it.
  if (system != nullptr) *system = call.Ok() ? static_cast<SystemRec*>(call.Object())->mLowLevel : nullptr;
  return call.Finish("");
}

FMOD_RESULT System::initialize(int32_t maxchannels, FMOD_STUDIO_INITFLAGS studioflags, FMOD_INITFLAGS flags,
                               void* extradriverdata) {
  Call call(this, ObjectKind::kStudioSystem, "initialize");
  auto* s = static_cast<SystemRec*>(call.Object());
  if (call.Ok() && s->mInitialized) call.Fail(FMOD_ERR_INITIALIZED);
  if (call.Ok()) {
    // The initialised flag is set only when this succeeds, so a failed attempt can be repeated.
    const FMOD_RESULT r = s->mLowLevel->init(maxchannels, flags, extradriverdata);
    if (r != FMOD_OK) {
      call.Fail(r);
    } else {
      s->mInitialized = true;
      SoundLow::SystemImpl* low = SoundLow::AsSystem(s->mLowLevel);
      // The first update measures its step from this reading, not from zero.
      s->mLastClock = low != nullptr ? low->mClock : 0.0;
    }
  }
  return call.Finish(Args("%d, 0x%x, 0x%x", maxchannels, studioflags, flags));
}

FMOD_RESULT System::release() {
  Call call(this, ObjectKind::kStudioSystem, "release");
  // Kept for the journal entry, which is written after the record has been deleted.
  const uintptr_t handle = SoundCore::FromHandle(this);
  if (call.Ok()) {
    // Banks go first, newest to oldest, while the low-level system that holds their buses' groups
    // still exists. The loop relies on DestroyBank taking the bank out of mBanks.
    auto* s = static_cast<SystemRec*>(call.Object());
    while (!s->mBanks.empty()) DestroyBank(s->mBanks.back());
    s->mLowLevel->release();
    SoundCore::Unregister(s->mHandle);
    SoundLow::DeleteObject(s, "Studio::System");
  }
  const FMOD_RESULT result = call.Result();
  SoundCore::Journal(ObjectKind::kStudioSystem, handle, "release", "", result);
  return result;
}

// Moves the low-level clock, steps the instances by the time that passed, then applies the
// snapshots, in that order, so the bus levels reflect this update's fades and stops. An error from
// the low-level update is reported, but the instances are still stepped.
FMOD_RESULT System::update() {
  Call call(this, ObjectKind::kStudioSystem, "update");
  auto* s = static_cast<SystemRec*>(call.Object());
  if (call.Ok() && !s->mInitialized) call.Fail(FMOD_ERR_UNINITIALIZED);
  double dt = 0.0;
  if (call.Ok()) {
    const FMOD_RESULT r = s->mLowLevel->update();
    if (r != FMOD_OK) call.Fail(r);
    SoundLow::SystemImpl* low = SoundLow::AsSystem(s->mLowLevel);
    if (low != nullptr) {
      // The clock is in seconds and instances step in milliseconds: a move from 2.00 to 2.02 gives
      // a step of 20 ms. The floor at 0 means a clock that went back never rewinds a timeline.
      dt = std::max(0.0, low->mClock - s->mLastClock);
      s->mLastClock = low->mClock;
    }
    // The step may free instances (released and stopped): walk copies.
    for (BankRec* bank : std::vector<BankRec*>(s->mBanks)) {
      for (DescriptionRec* d : bank->mEvents) {
        const bool busPaused = BusPaused(s, d);
        for (InstanceRec* instance : std::vector<InstanceRec*>(d->mInstances)) {
          // Instances under a paused bus are still stepped, but by 0 ms, so their timelines hold
          // their place.
          StepInstance(instance, busPaused ? 0.0 : dt * 1000.0);
        }
      }
    }
    ApplySnapshots(s);
  }
  return call.Finish(Args("dt %.6f", dt));
}

FMOD_RESULT System::flushCommands() {
  Call call(this, ObjectKind::kStudioSystem, "flushCommands");
  return call.Finish("");
}

FMOD_RESULT System::loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank) {
  Call call(this, ObjectKind::kStudioSystem, "loadBankFile");
  auto* s = static_cast<SystemRec*>(call.Object());
  if (bank != nullptr) *bank = nullptr;
  if (call.Ok() && (filename == nullptr || bank == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok() && !s->mInitialized) call.Fail(FMOD_ERR_UNINITIALIZED);
  if (call.Ok()) {
    for (BankRec* loaded : s->mBanks) {
      // Names are compared exactly as given, so two spellings of one path count as different
      // banks. For a name already loaded the caller gets the existing bank's handle along with the
      // error, and nothing is read.
      if (loaded->mFileName == filename) {
        *bank = Handle<Bank>(loaded->mHandle);
        call.Fail(FMOD_ERR_STUDIO_ALREADY_LOADED);
      }
    }
  }
  if (call.Ok()) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    FMOD_RESULT r = ReadWholeFile(s->mLowLevel, filename, &bytes, &size);
    BankRec* made = nullptr;
    if (r == FMOD_OK) r = MakeBank(s, filename, bytes, size, &made);
    if (r != FMOD_OK) {
      call.Fail(r);
    } else {
      *bank = Handle<Bank>(made->mHandle);
    }
  }
  return call.Finish(Args("\"%s\", 0x%x", filename != nullptr ? filename : "", flags));
}

FMOD_RESULT System::getBankCount(int32_t* count) {
  Call call(this, ObjectKind::kStudioSystem, "getBankCount");
  if (count == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (count != nullptr) *count = call.Ok() ? static_cast<int32_t>(static_cast<SystemRec*>(call.Object())->mBanks.size()) : 0;
  return call.Finish("");
}

FMOD_RESULT System::getBankList(Bank** array, int32_t capacity, int32_t* count) {
  Call call(this, ObjectKind::kStudioSystem, "getBankList");
  int32_t n = 0;
  if (call.Ok() && (array == nullptr || capacity < 0)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    for (BankRec* bank : static_cast<SystemRec*>(call.Object())->mBanks) {
      // A list longer than the array is cut without an error, and count then tells how many
      // handles were written: 3 banks with capacity 2 give 2. getBankCount tells the full number.
      if (n >= capacity) break;
      array[n++] = Handle<Bank>(bank->mHandle);
    }
  }
  if (count != nullptr) *count = n;
  return call.Finish(Args("%d", capacity));
}

FMOD_RESULT System::getEventByID(const FMOD_GUID* id, EventDescription** event) {
  Call call(this, ObjectKind::kStudioSystem, "getEventByID");
  if (event != nullptr) *event = nullptr;
  if (call.Ok() && (id == nullptr || event == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  std::string text;
  if (call.Ok()) {
    // The id's text is formatted before the look-up, so the journal names the id even when it is
    // not found.
    text = SoundBank::FormatGuid(FromFmod(*id));
    DescriptionRec* d = FindDescription(static_cast<SystemRec*>(call.Object()), FromFmod(*id));
    if (d == nullptr) call.Fail(FMOD_ERR_STUDIO_NOT_FOUND);
    else *event = Handle<EventDescription>(d->mHandle);
  }
  return call.Finish(text);
}

FMOD_RESULT System::getBusByID(const FMOD_GUID* id, Bus** bus) {
  Call call(this, ObjectKind::kStudioSystem, "getBusByID");
  if (bus != nullptr) *bus = nullptr;
  if (call.Ok() && (id == nullptr || bus == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  std::string text;
  if (call.Ok()) {
    text = SoundBank::FormatGuid(FromFmod(*id));
    BusRec* b = FindBus(static_cast<SystemRec*>(call.Object()), FromFmod(*id));
    if (b == nullptr) call.Fail(FMOD_ERR_STUDIO_NOT_FOUND);
    else *bus = Handle<Bus>(b->mHandle);
  }
  return call.Finish(text);
}

FMOD_RESULT System::lookupPath(const FMOD_GUID* id, char* path, int32_t size, int32_t* retrieved) {
  Call call(this, ObjectKind::kStudioSystem, "lookupPath");
  // Outputs are cleared before the checks, so a failed call leaves an empty string and a count of
  // 0.
  if (retrieved != nullptr) *retrieved = 0;
  if (path != nullptr && size > 0) path[0] = '\0';
  if (call.Ok() && (id == nullptr || size < 0 || (path == nullptr && size != 0))) call.Fail(FMOD_ERR_INVALID_PARAM);
  std::string text;
  if (call.Ok()) {
    text = SoundBank::FormatGuid(FromFmod(*id));
    const std::string* found = nullptr;
    auto* s = static_cast<SystemRec*>(call.Object());
    // Newest bank first, as in FindBus; the extra loop condition stops the outer walk once the
    // inner one has a match.
    for (auto bank = s->mBanks.rbegin(); bank != s->mBanks.rend() && found == nullptr; ++bank) {
      for (const SoundBank::PathEntry& e : (*bank)->mBank.mManifest.mStrings) {
        if (e.mId == FromFmod(*id)) {
          found = &e.mPath;
          break;
        }
      }
    }
    if (found == nullptr) {
      call.Fail(FMOD_ERR_STUDIO_NOT_FOUND);
    } else {
      const int32_t needed = static_cast<int32_t>(found->size()) + 1;
      // Set before any cut, so a caller whose buffer was too small learns the size to come back
      // with.
      if (retrieved != nullptr) *retrieved = needed;
      if (path != nullptr && size > 0) {
        // Leaves room for the terminating zero. "bus:/" with size 3 copies "bu" and a zero,
        // reports 6 and fails; size 6 takes the whole path.
        const size_t copy = std::min<size_t>(found->size(), static_cast<size_t>(size) - 1);
        std::memcpy(path, found->data(), copy);
        path[copy] = '\0';
        if (size < needed) call.Fail(FMOD_ERR_INVALID_PARAM);  // cut short: the caller asks the length first
      }
    }
  }
  return call.Finish(Args("%s, %d", text.c_str(), size));
}

FMOD_RESULT System::getSoundInfo(const char* key, FMOD_STUDIO_SOUND_INFO* info) {
  Call call(this, ObjectKind::kStudioSystem, "getSoundInfo");
  if (info != nullptr) {
    *info = FMOD_STUDIO_SOUND_INFO{};
    info->subsoundindex = -1;
  }
  if (call.Ok() && (key == nullptr || info == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    BankRec* found = nullptr;
    int32_t index = -1;
    for (BankRec* bank : static_cast<SystemRec*>(call.Object())->mBanks) {
      for (const SoundBank::NamedSound& sound : bank->mBank.mManifest.mSounds) {
        // The first match in load order wins, unlike the id look-ups, which prefer the newest
        // bank.
        if (found == nullptr && sound.mName == key) {
          found = bank;
          index = sound.mSound;
        }
      }
    }
    if (found == nullptr) {
      call.Fail(FMOD_ERR_STUDIO_NOT_FOUND);
    } else {
      // Points into the bank's record, so the name must not be used after the bank is unloaded.
      info->name_or_data = found->mFileName.c_str();
      info->mode = FMOD_DEFAULT;
      info->exinfo.cbsize = static_cast<int32_t>(sizeof(FMOD_CREATESOUNDEXINFO));
      info->subsoundindex = index;
    }
  }
  return call.Finish(Args("\"%s\"", key != nullptr ? key : ""));
}

FMOD_RESULT System::setListenerAttributes(int32_t listener, const FMOD_3D_ATTRIBUTES* attributes) {
  Call call(this, ObjectKind::kStudioSystem, "setListenerAttributes");
  if (call.Ok() && (listener != 0 || attributes == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    const FMOD_RESULT r = static_cast<SystemRec*>(call.Object())
                              ->mLowLevel->set3DListenerAttributes(0, &attributes->position, &attributes->velocity,
                                                                   &attributes->forward, &attributes->up);
    if (r != FMOD_OK) call.Fail(r);
  }
  return call.Finish(attributes != nullptr ? Args("%d, %g %g %g", listener, attributes->position.x,
                                                  attributes->position.y, attributes->position.z)
                                           : Args("%d", listener));
}

}  // namespace Studio
}  // namespace FMOD
