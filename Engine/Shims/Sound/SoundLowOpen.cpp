// Opening sounds: reading a file through the installed file hooks (or from
// memory), finding what it holds (WAV, Ogg Vorbis, a container of
// sub-sounds), and the file thread that runs non-blocking opens.
//
// An open runs in two halves: Read (no library lock: file hooks and
// decoding) and Finish (under the lock: the sound's record is filled, its
// sub-sounds made, the non-blocking callback called). Finish drops the
// results when the sound or its system went meanwhile.
//
// Lock order: the file thread's own mutex is never held while the library's
// lock is taken.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include "Sound/SoundLibraryControl.h"
#include "Sound/SoundLowLevel.h"
#include "Sound/WaveReader.h"

namespace SoundLow {

using SoundCore::ObjectKind;

namespace OpenState {

// Atomic because ReadJob loads it on the file thread without the library lock, while
// FMOD_Container_SetReader may be storing a new reader.
std::atomic<FMOD_CONTAINER_READ_CALLBACK> gContainerReader{nullptr};
// Not atomic: SetOpenMode writes it under the library lock, so StartOpen, which reads it without
// locking, relies on its caller holding that lock.
SoundLibraryControl::OpenMode gOpenMode = SoundLibraryControl::OpenMode::kFileThread;
std::atomic<int32_t> gOpenFiles{0};  // files open through the hooks right now

// The library's default file access when no hooks are installed: the C library's files.
FMOD_RESULT StdOpen(const char* name, uint32_t* filesize, void** handle, void*) {
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return FMOD_ERR_FILE_NOTFOUND;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // ftell answers -1 on failure. The upper bound of 2 GiB less one byte keeps every offset into
  // the file inside a 32-bit long, which StdSeek casts to.
  if (size < 0 || size > 0x7FFFFFFFL) {
    std::fclose(file);
    return FMOD_ERR_FILE_BAD;
  }
  *filesize = static_cast<uint32_t>(size);
  *handle = file;
  return FMOD_OK;
}
FMOD_RESULT StdClose(void* handle, void*) {
  std::fclose(static_cast<FILE*>(handle));
  return FMOD_OK;
}
FMOD_RESULT StdRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*) {
  FILE* file = static_cast<FILE*>(handle);
  *read = static_cast<uint32_t>(std::fread(buffer, 1, size, file));
  // A short read still reports its byte count in *read. ReadBytes adds that count before it looks
  // at the result, so the tail of a file is not lost when end of file comes back.
  if (*read < size) return std::ferror(file) ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_EOF;
  return FMOD_OK;
}
FMOD_RESULT StdSeek(void* handle, uint32_t pos, void*) {
  return std::fseek(static_cast<FILE*>(handle), static_cast<long>(pos), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

}  // namespace OpenState

// ---- Reading -------------------------------------------------------------------------

static void CountOpenFile(int32_t delta) { OpenState::gOpenFiles += delta; }

// Reads the job's bytes into a block through the memory hooks.
static FMOD_RESULT ReadBytes(OpenJob& job, void** block, uint32_t* size) {
  *block = nullptr;
  *size = 0;
  // A memory open touches neither the file hooks nor the open-file count. The caller gets a fresh
  // block of its own, and job.mMemory stays with the job until FinishJob frees it.
  if (job.mMemory != nullptr) {
    if (job.mOffset > job.mMemorySize) return FMOD_ERR_FILE_BAD;
    uint32_t length = job.mMemorySize - job.mOffset;
    // A length of 0 means up to the end, and a longer one is clamped. With 1000 bytes and offset
    // 200, length 0 or 900 gives 800 bytes and length 300 gives 300.
    if (job.mLength != 0 && job.mLength < length) length = job.mLength;
    void* bytes = SoundCore::Alloc(length, FMOD_MEMORY_STREAM_FILE, "Sound file");
    if (bytes == nullptr) return FMOD_ERR_MEMORY;
    std::memcpy(bytes, static_cast<uint8_t*>(job.mMemory) + job.mOffset, length);
    *block = bytes;
    *size = length;
    return FMOD_OK;
  }
  if (SoundCore::InjectedOpenFailure(job.mName.c_str())) return FMOD_ERR_FILE_NOTFOUND;
  // All four functions are picked by whether an open hook exists, so a handle made by a hook never
  // reaches the C library's functions, nor the other way round.
  FMOD_FILE_OPEN_CALLBACK open = job.mOpen ? job.mOpen : OpenState::StdOpen;
  FMOD_FILE_CLOSE_CALLBACK close = job.mOpen ? job.mClose : OpenState::StdClose;
  FMOD_FILE_READ_CALLBACK read = job.mOpen ? job.mRead : OpenState::StdRead;
  FMOD_FILE_SEEK_CALLBACK seek = job.mOpen ? job.mSeek : OpenState::StdSeek;
  uint32_t fileSize = 0;
  void* handle = nullptr;
  FMOD_RESULT result = open(job.mName.c_str(), &fileSize, &handle, nullptr);
  // Nothing was opened, so this return skips both close and the count. A "not ready" from the hook
  // is turned into "file not found".
  if (result != FMOD_OK) return result == FMOD_ERR_NOTREADY ? FMOD_ERR_FILE_NOTFOUND : result;
  CountOpenFile(1);
  if (job.mOffset > fileSize) {
    result = FMOD_ERR_FILE_BAD;
  } else {
    uint32_t length = fileSize - job.mOffset;
    if (job.mLength != 0 && job.mLength < length) length = job.mLength;
    // The seek is skipped at offset 0, so a hook's seek function is called only when an open asks
    // for an offset.
    if (job.mOffset != 0) result = seek(handle, job.mOffset, nullptr);
    void* bytes = result == FMOD_OK ? SoundCore::Alloc(length, FMOD_MEMORY_STREAM_FILE, "Sound file") : nullptr;
    if (result == FMOD_OK && bytes == nullptr) result = FMOD_ERR_MEMORY;
    uint32_t done = 0;
    while (result == FMOD_OK && done < length) {
      // Reads go in pieces of at most 65536 bytes: a 150000-byte file is asked for as 65536, 65536
      // and 18928.
      const uint32_t want = length - done < 65536u ? length - done : 65536u;
      uint32_t got = 0;
      const FMOD_RESULT r = read(handle, static_cast<uint8_t*>(bytes) + done, want, &got, nullptr);
      if (got > want) got = want;  // a hook that claims more than it was asked for
      done += got;
      if (r == FMOD_ERR_FILE_EOF || (r == FMOD_OK && got == 0)) break;  // shorter than it said: take what came
      // An error other than end of file ends the loop through its condition, and the partly filled
      // block is freed below instead of being handed out.
      if (r != FMOD_OK) result = r;
    }
    if (result == FMOD_OK) {
      *block = bytes;
      *size = done;
    } else {
      SoundCore::Free(bytes, FMOD_MEMORY_STREAM_FILE, "Sound file");
    }
  }
  // Reached on every path after a successful open, including a bad offset, a failed seek and a
  // failed allocation, so each counted file is closed and uncounted once.
  close(handle, nullptr);
  CountOpenFile(-1);
  return result;
}

// Finds what one sound's bytes hold. Keeps `bytes` (as out.mBlock) when the
// sound needs them; else frees them.
static void ParseOne(const uint8_t* bytes, uint32_t size, FMOD_MODE mode, ParsedSound& out) {
  // ParseOne reports through out.mResult, which starts as FMOD_OK, so the early returns for an
  // open-only or empty sound count as success.
  const bool openOnly = (mode & FMOD_OPENONLY) != 0;
  // The size test comes first so that memcmp never reads past a block shorter than four bytes.
  if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) {
    out.mResult = BridgeOpenVorbis(bytes, size, mode, out);
    return;
  }
  SoundShim::WaveInfo info;
  const SoundShim::WaveResult wave = SoundShim::WaveReader::Read(bytes, size, info);
  if (wave != SoundShim::WaveResult::kOk) {
    out.mResult = FMOD_ERR_FORMAT;
    return;
  }
  out.mType = FMOD_SOUND_TYPE_WAV;
  // The integer formats follow each other in the enum by byte width: 8 bits gives PCM8 + 0, 16
  // bits gives PCM8 + 1 (PCM16), 24 bits gives PCM8 + 2 (PCM24).
  out.mFormat = info.mFormatTag == 3 ? FMOD_SOUND_FORMAT_PCMFLOAT
                                     : static_cast<FMOD_SOUND_FORMAT>(FMOD_SOUND_FORMAT_PCM8 + info.mBitsPerSample / 8 - 1);
  out.mChannels = info.mChannels;
  out.mBits = info.mBitsPerSample;
  out.mRate = info.mSampleRate;
  out.mFrames = info.mFrames;
  out.mLoopStart = info.mHasLoop ? info.mLoopStart : 0;
  // The loop end is inclusive, so a sound of 48000 frames without loop points runs from 0 to
  // 47999. The test for zero frames keeps 0 - 1 from wrapping to a huge unsigned value.
  out.mLoopEnd = info.mHasLoop ? info.mLoopEnd : (info.mFrames > 0 ? info.mFrames - 1 : 0);
  out.mSyncPoints = info.mSyncPoints;
  if (openOnly || info.mFrames == 0) return;
  // The decoded frames are charged to the memory hooks as sample data.
  const uint64_t decodedBytes = static_cast<uint64_t>(info.mFrames) * static_cast<uint32_t>(info.mChannels) * 4u;
  // Four bytes are counted per frame and channel: 48000 stereo frames make 384000 bytes. The
  // product is 64-bit and checked before the cast below, which would otherwise cut a large size
  // down to a small one.
  if (decodedBytes > 0xFFFFFF00u) {
    out.mResult = FMOD_ERR_MEMORY;
    return;
  }
  // Nothing is written to this block here. It carries the memory charge, while the samples that
  // get played go into the source made below.
  out.mBlock = SoundCore::Alloc(static_cast<uint32_t>(decodedBytes), FMOD_MEMORY_SAMPLEDATA, "Sample data");
  if (out.mBlock == nullptr) {
    out.mResult = FMOD_ERR_MEMORY;
    return;
  }
  out.mSource = BridgeMemorySource(info.mChannels, info.mSampleRate, out.mLoopStart, out.mLoopEnd,
                                   SoundShim::WaveReader::Decode(bytes, size, info), info.mSyncPoints);
}

static void FreeParsed(ParsedSound& parsed) {
  SoundCore::Free(parsed.mBlock, FMOD_MEMORY_SAMPLEDATA, "Sample data");
  parsed.mBlock = nullptr;
  parsed.mSource.reset();
}

// The first half of an open: no library lock is held.
static void ReadJob(OpenJob& job) {
  void* bytes = nullptr;
  uint32_t size = 0;
  job.mResult = ReadBytes(job, &bytes, &size);
  if (job.mResult != FMOD_OK) return;
  const auto* data = static_cast<const uint8_t*>(bytes);
  // Loaded once, so the pointer tested is the pointer called even if another thread changes the
  // reader in between.
  const FMOD_CONTAINER_READ_CALLBACK reader = OpenState::gContainerReader.load();
  // A negative count means the bytes are not a container, which is also the case without a reader.
  // Zero is a valid container with no sub-sounds.
  int32_t count = -1;
  std::vector<FMOD_SUBSOUND_RANGE> ranges(256);
  if (reader != nullptr) count = reader(data, size, ranges.data(), static_cast<int32_t>(ranges.size()));
  if (count >= 0) {
    job.mIsContainer = true;
    job.mWhole.mType = FMOD_SOUND_TYPE_CONTAINER;
    // A reader may report more entries than it had room for; only the 256 in the array exist.
    if (count > static_cast<int32_t>(ranges.size())) count = static_cast<int32_t>(ranges.size());
    for (int32_t i = 0; i < count; ++i) {
      ParsedSound sub;
      const FMOD_SUBSOUND_RANGE r = ranges[static_cast<size_t>(i)];
      // Compared by subtraction because offset + size could wrap around in 32 bits. With 1000
      // bytes, offset 900 and size 200, 200 is more than the 100 left and the range is refused.
      if (r.offset > size || r.size > size - r.offset) {
        sub.mResult = FMOD_ERR_FORMAT;
      } else {
        ParseOne(data + r.offset, r.size, job.mMode, sub);
      }
      // A bad sub-sound is still added with its own error, so later ones keep their index and the
      // container itself opens successfully.
      job.mSubs.push_back(std::move(sub));
    }
    // The container keeps its bytes as its own data.
    job.mWhole.mBlock = bytes;
    return;
  }
  ParseOne(data, size, job.mMode, job.mWhole);
  // Decides who owns the raw file bytes. An Ogg Vorbis sound opened for playing keeps them unless
  // it already has a block; in all other cases they are freed here, as a decoded WAV no longer
  // needs them.
  if (job.mWhole.mType == FMOD_SOUND_TYPE_OGGVORBIS && job.mWhole.mResult == FMOD_OK &&
      (job.mMode & FMOD_OPENONLY) == 0 && job.mWhole.mBlock == nullptr) {
    job.mWhole.mBlock = bytes;  // the compressed bytes stay charged while the stream lives
  } else {
    SoundCore::Free(bytes, FMOD_MEMORY_STREAM_FILE, "Sound file");
  }
  job.mResult = job.mWhole.mResult;
}

// Moves the source and the block from the parse result into the sound and clears parsed.mBlock, so
// the block has one owner. The sound's record is shared, so the library lock must be held.
static void FillSound(SoundImpl* sound, ParsedSound& parsed, FMOD_MODE mode) {
  sound->mType = parsed.mType;
  sound->mFormat = parsed.mFormat;
  sound->mChannels = parsed.mChannels;
  sound->mBits = parsed.mBits;
  sound->mRate = parsed.mRate;
  sound->mFrames = parsed.mFrames;
  sound->mLoopStart = parsed.mLoopStart;
  sound->mLoopEnd = parsed.mLoopEnd;
  sound->mSyncPoints = parsed.mSyncPoints;
  sound->mSource = std::move(parsed.mSource);
  sound->mDataBlock = parsed.mBlock;
  parsed.mBlock = nullptr;
  sound->mPlayable = (mode & FMOD_OPENONLY) == 0 && parsed.mRate > 0 && parsed.mType != FMOD_SOUND_TYPE_CONTAINER;
  sound->mOpenResult = parsed.mResult;
  sound->mOpenState = parsed.mResult == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
}

// The second half of an open, under the library lock. Answers the open's result.
static FMOD_RESULT FinishJob(OpenJob& job, bool callBack) {
  SoundCore::Guard guard(SoundCore::Mutex());
  // Looked up by handle, not by a kept pointer, because the sound may have been destroyed while
  // ReadJob ran without the lock.
  auto* sound = static_cast<SoundImpl*>(SoundCore::Resolve(job.mSound, ObjectKind::kSound));
  FMOD_RESULT result = job.mResult;
  if (sound == nullptr) {
    FreeParsed(job.mWhole);
    SoundCore::Free(job.mWhole.mBlock, FMOD_MEMORY_STREAM_FILE, "Sound file");
    for (ParsedSound& sub : job.mSubs) FreeParsed(sub);
  } else if (result != FMOD_OK) {
    FreeParsed(job.mWhole);
    sound->mOpenResult = result;
    sound->mOpenState = FMOD_OPENSTATE_ERROR;
  } else {
    FillSound(sound, job.mWhole, job.mMode);
    for (ParsedSound& parsed : job.mSubs) {
      auto* sub = NewObject<SoundImpl>("Sound");
      if (sub == nullptr) {
        FreeParsed(parsed);
        result = FMOD_ERR_MEMORY;
        // Goes on with the remaining sub-sounds, so each parsed block is either handed to a record
        // or freed. The whole open then ends as a memory error.
        continue;
      }
      sub->mSystem = sound->mSystem;
      sub->mName = sound->mName;
      // The sub-sound is filled on the spot, so it does not inherit the non-blocking flag.
      sub->mMode = sound->mMode & ~FMOD_NONBLOCKING;
      sub->mParent = sound->mHandle;
      sub->mHandle = SoundCore::Register(ObjectKind::kSound, sub);
      FillSound(sub, parsed, job.mMode);
      sound->mSubSounds.push_back(sub->mHandle);
    }
    // FillSound has already marked the container ready; a sub-sound that could not be made
    // overrides that.
    if (result != FMOD_OK) {
      sound->mOpenResult = result;
      sound->mOpenState = FMOD_OPENSTATE_ERROR;
    }
  }
  SoundCore::Free(job.mMemory, FMOD_MEMORY_STREAM_FILE, "Sound memory");
  job.mMemory = nullptr;
  SoundCore::Journal(ObjectKind::kSound, job.mSound, "openDone", job.mName, result);
  // Runs last, after the state is set and the call journaled, and the sound is not touched
  // afterwards, since the callback may release it. Blocking opens pass false and get the result
  // from createSound instead.
  if (sound != nullptr && callBack && sound->mNonBlockCallback != nullptr) {
    sound->mNonBlockCallback(SoundHandle(sound), result);
  }
  return result;
}

// ---- The file thread --------------------------------------------------------------------

namespace FileThread {

struct State {
  std::mutex mMutex;                     // guards the fields below only
  std::condition_variable mWake;
  std::condition_variable mIdle;
  std::deque<OpenJob*> mQueue;
  OpenJob* mReading = nullptr;           // the job whose file hooks run now
  bool mBusy = false;                    // a job is between taken and finished
  bool mStop = false;
  std::thread* mThread = nullptr;
};

// Created on first use and never deleted, so the file thread can still use the mutex and queue
// while static objects are being destroyed at exit.
State& Get() {
  static auto* state = new State;
  return *state;
}

void Main() {
  State& s = Get();
  for (;;) {
    OpenJob* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(s.mMutex);
      s.mWake.wait(lock, [&] { return s.mStop || !s.mQueue.empty(); });
      // A stop request takes effect only once the queue is empty, so jobs already queued are still
      // run.
      if (s.mQueue.empty()) return;  // stopping and idle
      job = s.mQueue.front();
      s.mQueue.pop_front();
      s.mReading = job;
      // Set under the same lock that took the job off the queue, so WaitForFileThread never sees
      // an empty queue and an idle thread while a job is in hand.
      s.mBusy = true;
    }
    ReadJob(*job);
    {
      std::lock_guard<std::mutex> lock(s.mMutex);
      // Cleared before FinishJob asks for the library lock. CancelOpens waits only on mReading, so
      // a caller that holds the library lock there does not wait for a thread that is itself
      // waiting for that lock.
      s.mReading = nullptr;
    }
    s.mIdle.notify_all();
    FinishJob(*job, true);
    DeleteObject(job, "Open");
    {
      std::lock_guard<std::mutex> lock(s.mMutex);
      s.mBusy = false;
    }
    s.mIdle.notify_all();
  }
}

void Post(OpenJob* job) {
  State& s = Get();
  std::lock_guard<std::mutex> lock(s.mMutex);
  // The thread is started by the first job and again by the first one after StopFileThreadIfIdle.
  // The new thread blocks on the mutex held here until the job is queued.
  if (s.mThread == nullptr) {
    s.mStop = false;
    s.mThread = new std::thread(Main);
  }
  s.mQueue.push_back(job);
  s.mWake.notify_one();
}

}  // namespace FileThread

// Answers false on timeout. Idle means finished too, callbacks included, because mBusy is cleared
// after FinishJob. Another thread holding the library lock during the wait stalls FinishJob.
// Deferred opens are not counted.
bool WaitForFileThread(double seconds) {
  FileThread::State& s = FileThread::Get();
  std::unique_lock<std::mutex> lock(s.mMutex);
  return s.mIdle.wait_for(lock, std::chrono::duration<double>(seconds),
                          [&] { return s.mQueue.empty() && !s.mBusy; });
}

void CancelOpens(SystemImpl* system) {
  // Cancelled jobs get no callback. A job already past its read is not in either list; FinishJob
  // drops its result if the sound's handle no longer resolves.
  std::vector<OpenJob*> dropped(system->mDeferredOpens.begin(), system->mDeferredOpens.end());
  system->mDeferredOpens.clear();
  FileThread::State& s = FileThread::Get();
  {
    std::unique_lock<std::mutex> lock(s.mMutex);
    for (auto it = s.mQueue.begin(); it != s.mQueue.end();) {
      if ((*it)->mSystem == system->mHandle) {
        dropped.push_back(*it);
        it = s.mQueue.erase(it);
      } else {
        ++it;
      }
    }
    // The system's file hooks must not run once it is gone: wait out a read in flight.
    s.mIdle.wait(lock, [&] { return s.mReading == nullptr || s.mReading->mSystem != system->mHandle; });
  }
  for (OpenJob* job : dropped) {
    // These jobs were never read, so the copied memory is the only block they own.
    SoundCore::Free(job->mMemory, FMOD_MEMORY_STREAM_FILE, "Sound memory");
    DeleteObject(job, "Open");
  }
}

void StopFileThreadIfIdle() {
  if (!Systems().empty()) return;
  FileThread::State& s = FileThread::Get();
  std::thread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mMutex);
    if (s.mThread == nullptr || !s.mQueue.empty() || s.mBusy) return;
    s.mStop = true;
    thread = s.mThread;
    // Taken out of the state under the lock, so just one caller joins and deletes it. The join
    // happens after the lock is released, because Main needs the mutex to wake and leave.
    s.mThread = nullptr;
  }
  s.mWake.notify_all();
  thread->join();
  delete thread;
}

int32_t OpenFiles() { return OpenState::gOpenFiles.load(); }

// ---- Starting an open --------------------------------------------------------------------

FMOD_RESULT StartOpen(SoundImpl* sound, const char* nameOrData, FMOD_CREATESOUNDEXINFO* exinfo) {
  SystemImpl* system = sound->mSystem;
  auto* job = NewObject<OpenJob>("Open");
  if (job == nullptr) return FMOD_ERR_MEMORY;
  // The job carries handles and copies of the hooks, not pointers to the records, so ReadJob can
  // run without the lock and without touching the system or the sound.
  job->mSystem = system->mHandle;
  job->mSound = sound->mHandle;
  job->mMode = sound->mMode;
  job->mOffset = exinfo != nullptr ? exinfo->fileoffset : 0;
  job->mLength = exinfo != nullptr ? exinfo->length : 0;
  job->mOpen = system->mFileOpen;
  job->mClose = system->mFileClose;
  job->mRead = system->mFileRead;
  job->mSeek = system->mFileSeek;
  if ((sound->mMode & FMOD_OPENMEMORY) != 0) {
    // The caller may free its bytes once createSound returns: take a copy.
    job->mMemorySize = job->mOffset + job->mLength;
    job->mMemory = SoundCore::Alloc(job->mMemorySize, FMOD_MEMORY_STREAM_FILE, "Sound memory");
    if (job->mMemory == nullptr) {
      DeleteObject(job, "Open");
      return FMOD_ERR_MEMORY;
    }
    std::memcpy(job->mMemory, nameOrData, job->mMemorySize);
  } else {
    job->mName = nameOrData;
  }
  // A blocking open runs both halves on the calling thread and skips the queue, whatever the open
  // mode is.
  if ((sound->mMode & FMOD_NONBLOCKING) == 0) {
    ReadJob(*job);
    const FMOD_RESULT result = FinishJob(*job, false);
    DeleteObject(job, "Open");
    return result;
  }
  if (OpenState::gOpenMode == SoundLibraryControl::OpenMode::kDeterministic) {
    system->mDeferredOpens.push_back(job);
  } else {
    FileThread::Post(job);
  }
  // For a non-blocking open this only says the job was queued. Its outcome shows later in the
  // sound's open state and through the callback.
  return FMOD_OK;
}

void RunDeferredOpens(SystemImpl* system) {
  const uintptr_t handle = system->mHandle;
  // The callback in FinishJob may release the system, so the handle is resolved again before each
  // look at mDeferredOpens. The order of the two tests matters: the second reads through the
  // pointer.
  while (SoundCore::Resolve(handle, ObjectKind::kSystem) == system && !system->mDeferredOpens.empty()) {
    OpenJob* job = system->mDeferredOpens.front();
    // Removed before it runs, so a CancelOpens called from the callback cannot free the job in
    // use.
    system->mDeferredOpens.erase(system->mDeferredOpens.begin());
    ReadJob(*job);
    FinishJob(*job, true);
    DeleteObject(job, "Open");
  }
}

}  // namespace SoundLow

FMOD_RESULT FMOD_Container_SetReader(FMOD_CONTAINER_READ_CALLBACK reader) {
  SoundCore::Guard guard(SoundCore::Mutex());
  SoundLow::OpenState::gContainerReader = reader;
  SoundCore::Journal(SoundCore::ObjectKind::kNone, 0, "Container_SetReader", reader != nullptr ? "reader" : "none",
                     FMOD_OK);
  return FMOD_OK;
}

namespace SoundLibraryControl {

void SetOpenMode(OpenMode mode) {
  SoundCore::Guard guard(SoundCore::Mutex());
  // Affects later opens only; jobs already deferred or queued stay where they are.
  SoundLow::OpenState::gOpenMode = mode;
}

bool WaitForOpens(double timeoutSeconds) { return SoundLow::WaitForFileThread(timeoutSeconds); }

}  // namespace SoundLibraryControl
