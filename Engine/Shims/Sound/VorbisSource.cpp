// Vorbis decoding with libvorbisfile over bytes in memory: the stream source
// with its head and ring, the whole-file decode, and the shared decode thread.
#include "VorbisSource.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

namespace SoundShim {

namespace {

// A seek request packs two values into one 64-bit word: the low 40 bits hold the frame and the 24
// bits above hold the seek number. Seek 3 to frame 48000 is (3 << 40) | 48000. One atomic store
// then hands over both together, so the decoder can't pair a new number with an old frame.
constexpr uint64_t kFrameMask = (uint64_t(1) << 40) - 1;
constexpr uint32_t kSeekMask = 0xFFFFFFu;
// The count starts afresh in each DecodeFrames call and after each good read, so it is the 65th
// hole in a row that ends the decode.
constexpr int32_t kMaxHolesInRow = 64;  // a file that is nothing but damage ends there

// The bytes as libvorbisfile's file: every read stays inside them.
struct MemoryFile {
  const uint8_t* mData = nullptr;
  size_t mSize = 0;
  size_t mPosition = 0;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  MemoryFile& file = *static_cast<MemoryFile*>(source);
  if (size == 0 || count == 0)
    return 0;
  // mPosition never passes mSize, because SeekMemory refuses such targets and this function
  // advances by whole items that fit. The subtraction therefore can't wrap.
  size_t left = file.mSize - file.mPosition;
  // Dividing what is left, rather than multiplying size by count, keeps huge arguments from
  // overflowing. A partial item at the end is not delivered.
  size_t items = std::min(count, left / size);
  if (items == 0)
    return 0;
  std::memcpy(out, file.mData + file.mPosition, items * size);
  file.mPosition += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  MemoryFile& file = *static_cast<MemoryFile*>(source);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(file.mPosition) : int64_t(file.mSize);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
    return -1;
  // Bounding the offset by the file size first keeps base + offset from overflowing. In a 100-byte
  // file at position 90, SEEK_CUR with 20 passes this check, gives 110, and is refused below with
  // the position unchanged.
  if (offset > int64_t(file.mSize) || offset < -int64_t(file.mSize))
    return -1;
  int64_t to = base + offset;
  if (to < 0 || to > int64_t(file.mSize))
    return -1;
  file.mPosition = size_t(to);
  return 0;
}

int CloseMemory(void*) { return 0; }

long TellMemory(void* source) { return long(static_cast<MemoryFile*>(source)->mPosition); }

const ov_callbacks kMemoryCallbacks = {ReadMemory, SeekMemory, CloseMemory, TellMemory};

// On success the caller owns the open file and must call ov_clear. On any other result there is
// nothing to clear, and format is untouched. The library keeps the address of memory as its data
// source, so that object must stay in place for as long as the file is open.
VorbisOpenResult OpenFile(MemoryFile& memory, OggVorbis_File& file, PcmFormat& format) {
  int opened = ov_open_callbacks(&memory, &file, nullptr, 0, kMemoryCallbacks);
  if (opened == OV_ENOTVORBIS)
    return VorbisOpenResult::kNotVorbis;
  if (opened != 0)
    return VorbisOpenResult::kDamaged;
  const vorbis_info* info = ov_info(&file, -1);
  ogg_int64_t total = ov_pcm_total(&file, -1);
  VorbisOpenResult result = VorbisOpenResult::kOk;
  if (!info || info->rate <= 0 || total < 0)
    result = VorbisOpenResult::kDamaged;
  else if (info->channels < 1 || info->channels > 2)
    result = VorbisOpenResult::kUnsupported;
  if (result != VorbisOpenResult::kOk) {
    // The open itself succeeded here, so the library's state has to be released before the file is
    // turned down.
    ov_clear(&file);
    return result;
  }
  format.mChannels = info->channels;
  format.mSampleRate = int32_t(info->rate);
  format.mLength = total;
  return result;
}

// Decodes up to frames frames into out (interleaved), contiguous in the
// file: it stops early at a hole in the data. Answers the frames decoded;
// ended is set at the end of the data or at damage it cannot pass.
int32_t DecodeFrames(OggVorbis_File& file, int32_t channels, float* out, int32_t frames, bool& ended,
                     bool& damaged) {
  int32_t done = 0;
  int32_t holes = 0;
  while (done < frames) {
    float** pcm = nullptr;
    int section = 0;
    // The library answers with its own planar buffers, one per channel. They are copied out below
    // before the next read.
    long got = ov_read_float(&file, &pcm, frames - done, &section);
    if (got == OV_HOLE) {
      // A hole is reported once and reading can go on behind it. With nothing decoded yet the loop
      // simply tries again; with frames already in out it stops, as the caller numbers them all
      // from one first frame.
      damaged = true;
      if (++holes > kMaxHolesInRow) {
        ended = true;
        break;
      }
      if (done > 0)
        break;  // keep a slot contiguous; the next one starts after the hole
      continue;
    }
    if (got < 0) {
      damaged = true;
      ended = true;
      break;
    }
    if (got == 0) {
      ended = true;
      break;
    }
    const vorbis_info* info = ov_info(&file, section);
    // Both out and the indexing of pcm below rely on the channel count found at opening, so a
    // section with another count can't be copied.
    if (!info || info->channels != channels) {
      damaged = true;  // a chained stream whose channels change: stop there
      ended = true;
      break;
    }
    got = std::min<long>(got, frames - done);
    float* to = out + size_t(done) * channels;
    for (long i = 0; i < got; ++i)
      for (int32_t c = 0; c < channels; ++c)
        to[i * channels + c] = pcm[c][i];
    done += int32_t(got);
    holes = 0;
  }
  return done;
}

// The one thread that pumps every threaded stream. It runs while streams
// exist and polls them every two milliseconds.
class DecodeThread {
 public:
  // The thread object is made at first use and joined when statics are destroyed at exit.
  static DecodeThread& Get() {
    static DecodeThread thread;
    return thread;
  }

  void Add(const std::shared_ptr<VorbisSource>& source) {
    std::lock_guard<std::mutex> lock(mLock);
    mSources.push_back(source);
    if (!mRunning) {
      // A finished thread stays joinable, and assigning over a joinable std::thread would
      // terminate the program. Joining with mLock held can't deadlock: Run clears mRunning under
      // that same lock, so by the time it is seen false here the old thread no longer needs the
      // lock.
      if (mThread.joinable())
        mThread.join();
      mRunning = true;
      mThread = std::thread([this] { Run(); });
    }
  }

  ~DecodeThread() {
    {
      std::lock_guard<std::mutex> lock(mLock);
      // Set under the lock, so that Run can't check the flag, miss the change and then sleep
      // through the notification.
      mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
      mThread.join();
  }

 private:
  void Run() {
    std::vector<std::shared_ptr<VorbisSource>> live;
    std::unique_lock<std::mutex> lock(mLock);
    while (!mStop) {
      live.clear();
      // The list holds weak references, so the thread doesn't keep a stream alive. Each round
      // rebuilds it from the sources that still exist, which drops the expired ones.
      std::vector<std::weak_ptr<VorbisSource>> kept;
      for (std::weak_ptr<VorbisSource>& weak : mSources) {
        if (std::shared_ptr<VorbisSource> source = weak.lock()) {
          live.push_back(std::move(source));
          kept.push_back(weak);
        }
      }
      mSources.swap(kept);
      if (live.empty()) {
        // Cleared while the lock is held, so an Add that comes next sees that it must start a new
        // thread, and one that came earlier has its source in the list already.
        mRunning = false;
        return;
      }
      // Decoding runs without the lock, so Add does not wait for it. The strong references in live
      // keep each source valid meanwhile.
      lock.unlock();
      for (const std::shared_ptr<VorbisSource>& source : live)
        source->Pump();
      // Dropping the references before the wait also means a stream released elsewhere isn't held
      // for the length of the sleep.
      live.clear();  // a source may be freed here, on this thread
      lock.lock();
      mWake.wait_for(lock, std::chrono::milliseconds(2), [this] { return mStop; });
    }
    mRunning = false;
  }

  std::mutex mLock;
  std::condition_variable mWake;
  std::vector<std::weak_ptr<VorbisSource>> mSources;
  std::thread mThread;
  bool mRunning = false;
  bool mStop = false;
};

}  // namespace

// Holds the libvorbisfile state. The library points at mMemory and mMemory points at the source's
// mBytes, so neither may move or change while the file is open. mSeek is the number of the last
// seek carried out, and mEnded stays set until a new seek succeeds.
struct VorbisSource::Decoder {
  MemoryFile mMemory;
  OggVorbis_File mFile;
  bool mOpen = false;
  uint32_t mSeek = 0;
  bool mEnded = false;

  ~Decoder() {
    // ov_clear may only run on a file that was opened, and after a failed Open mFile was never
    // filled in.
    if (mOpen)
      ov_clear(&mFile);
  }
};

VorbisSource::VorbisSource() : mDecoder(new Decoder) {}

// Defined here because destroying the unique_ptr needs the full Decoder type. mBytes is declared
// before mDecoder and so outlives it.
VorbisSource::~VorbisSource() = default;

std::shared_ptr<VorbisSource> VorbisSource::Open(std::vector<uint8_t> bytes, const VorbisOptions& options,
                                                 VorbisOpenResult& result) {
  std::shared_ptr<VorbisSource> source(new VorbisSource);
  source->mBytes = std::move(bytes);
  Decoder& decoder = *source->mDecoder;
  decoder.mMemory.mData = source->mBytes.data();
  decoder.mMemory.mSize = source->mBytes.size();
  PcmFormat format;
  result = OpenFile(decoder.mMemory, decoder.mFile, format);
  if (result != VorbisOpenResult::kOk)
    return nullptr;
  decoder.mOpen = true;

  // Loop points are frame indexes, so the largest valid one is length - 1. With 1000 frames, a
  // requested end of 5000 becomes 999, and a start beyond the end is pulled back to it. An empty
  // file gives 0 for both.
  int64_t last = std::max<int64_t>(0, format.mLength - 1);
  format.mLoopEnd = uint32_t(std::min<int64_t>(options.mLoopEnd, last));
  format.mLoopStart = std::min(options.mLoopStart, format.mLoopEnd);
  source->mFormat = format;
  source->mSyncPoints = options.mSyncPoints;
  std::sort(source->mSyncPoints.begin(), source->mSyncPoints.end());
  source->mSyncPoints.erase(std::remove_if(source->mSyncPoints.begin(), source->mSyncPoints.end(),
                                           [&](uint32_t frame) { return int64_t(frame) >= format.mLength; }),
                            source->mSyncPoints.end());
  // The buffers are sized once here, so Pump and Read copy samples without allocating.
  for (Slot& slot : source->mSlots)
    slot.mData.assign(size_t(kSlotFrames) * format.mChannels, 0.0f);

  // The head: half a second from the loop start, decoded now.
  bool damaged = false;
  bool ended = false;
  source->mHeadStart = format.mLoopStart;
  // At 48000 Hz this is 24000 frames, or fewer when the file ends sooner.
  int64_t headWanted = std::min<int64_t>(format.mSampleRate / 2, format.mLength - source->mHeadStart);
  source->mHead.assign(size_t(std::max<int64_t>(0, headWanted)) * format.mChannels, 0.0f);
  if (source->mHeadStart > 0 && ov_pcm_seek(&decoder.mFile, source->mHeadStart) != 0) {
    damaged = true;
    headWanted = 0;
  }
  int64_t headDone = 0;
  while (headDone < headWanted && !ended) {
    // Read finds a head frame by its distance from mHeadStart, so the head must have no gaps.
    // Decoding goes on only while the decoder stands exactly at the next frame wanted.
    ogg_int64_t at = ov_pcm_tell(&decoder.mFile);
    if (at != source->mHeadStart + headDone)
      break;  // a hole: the head ends before it
    headDone += DecodeFrames(decoder.mFile, format.mChannels, source->mHead.data() + headDone * format.mChannels,
                             int32_t(headWanted - headDone), ended, damaged);
  }
  // May be less than mHead has room for. Read goes by this count and not by the vector's size.
  source->mHeadFrames = headDone;

  // The ring's first seek goes on from the head's end when the loop starts
  // at the beginning, else from the beginning.
  int64_t ringStart = source->mHeadStart == 0 ? headDone : 0;
  // With a loop start of 0 and 24000 head frames, the decoder normally stands at 24000 already and
  // no seek is needed. In that case an end met while decoding the head still holds for the ring;
  // after a seek it no longer does.
  if (source->mHeadStart != 0 || ov_pcm_tell(&decoder.mFile) != ringStart) {
    if (ov_pcm_seek(&decoder.mFile, ringStart) != 0) {
      damaged = true;
      decoder.mEnded = true;
    }
  } else {
    decoder.mEnded = ended;
  }
  // Floor, request and decoder position must agree before the first Pump. All seek numbers are
  // still 0, so that Pump goes on from here without seeking. Relaxed stores are enough because no
  // other thread has the source yet.
  source->mReaderFloor = ringStart;
  source->mRequest.store(uint64_t(ringStart), std::memory_order_relaxed);
  source->mDecodeError.store(damaged, std::memory_order_relaxed);
  if (options.mDecode == VorbisDecode::kStreamThread)
    DecodeThread::Get().Add(source);
  return source;
}

// Fills empty slots until none is left or the data ends. The lock keeps two pumping threads apart;
// the reader doesn't take it and so is never held up by decoding.
void VorbisSource::Pump() {
  std::lock_guard<std::mutex> lock(mDecodeLock);
  Decoder& decoder = *mDecoder;
  const int32_t channels = mFormat.mChannels;
  for (;;) {
    // Loaded again for every slot, so a seek asked for in the middle of a pump takes effect after
    // one more slot at most.
    uint64_t request = mRequest.load(std::memory_order_acquire);
    uint32_t seek = uint32_t(request >> 40);
    if (seek != decoder.mSeek) {
      decoder.mSeek = seek;
      // A seek that works also clears the ended state, which lets a stream that ran to its end
      // start again after a loop or jump.
      decoder.mEnded = ov_pcm_seek(&decoder.mFile, ogg_int64_t(request & kFrameMask)) != 0;
      if (decoder.mEnded)
        mDecodeError.store(true, std::memory_order_relaxed);
    }
    if (decoder.mEnded)
      return;
    Slot* free = nullptr;
    for (Slot& slot : mSlots) {
      // The acquire pairs with the reader's release when it hands a slot back, so its last copy
      // out of the slot is finished before new samples overwrite it.
      if (slot.mFull.load(std::memory_order_acquire) == 0) {
        free = &slot;
        break;
      }
    }
    if (!free)
      return;
    // Taken before decoding, which moves the position on.
    ogg_int64_t first = ov_pcm_tell(&decoder.mFile);
    bool damaged = false;
    int32_t frames = DecodeFrames(decoder.mFile, channels, free->mData.data(), kSlotFrames, decoder.mEnded, damaged);
    if (damaged)
      mDecodeError.store(true, std::memory_order_relaxed);
    if (frames > 0 && first >= 0) {
      free->mFirst = first;
      free->mFrames = frames;
      // If the reader has asked for another seek meanwhile, this block still carries the old
      // number, and the reader will discard it.
      free->mSeek = decoder.mSeek;
      // Must come last: the release makes the samples and the fields above visible to a reader
      // that sees the slot as full. From then on the decoder leaves the slot alone until it is
      // handed back.
      free->mFull.store(1, std::memory_order_release);
    }
  }
}

// ---------------------------------------------------------------------------
// The reader (mixing thread)

bool VorbisSource::CanSupply(int64_t frame) const {
  // The window is 8 x 3072 = 24576 frames from the floor. With the floor at 24000, frames 24000 to
  // 48575 can be waited for; anything outside calls for a seek.
  return frame >= mReaderFloor && frame < mReaderFloor + int64_t(kSlotCount) * kSlotFrames;
}

void VorbisSource::RequestSeek(int64_t frame) {
  // Wraps from 0xFFFFFF to 0 to stay within its 24 bits. Only equality with a slot's number
  // matters, not order.
  mReaderSeek = (mReaderSeek + 1) & kSeekMask;
  mReaderFloor = frame;
  mRequest.store((uint64_t(mReaderSeek) << 40) | (uint64_t(frame) & kFrameMask), std::memory_order_release);
  // Every full slot now belongs to an older seek: hand them all back so the
  // decoder has room at once.
  for (Slot& slot : mSlots)
    if (slot.mFull.load(std::memory_order_acquire) != 0)
      slot.mFull.store(0, std::memory_order_release);
}

void VorbisSource::FreeSlotsBefore(int64_t frame) {
  for (Slot& slot : mSlots) {
    if (slot.mFull.load(std::memory_order_acquire) == 0)
      continue;
    int64_t end = slot.mFirst + slot.mFrames;
    // This catches a block the decoder finished for an old seek after RequestSeek had already
    // emptied the ring.
    if (slot.mSeek != mReaderSeek) {
      slot.mFull.store(0, std::memory_order_release);
    } else if (end <= frame) {
      // The floor rises with each slot given up, which moves CanSupply's window along. A slot
      // holding frames 24000 to 27071 ends at 27072; once the reader starts there the slot is
      // freed and the floor becomes 27072, so going back below that needs a seek.
      mReaderFloor = std::max(mReaderFloor, end);
      slot.mFull.store(0, std::memory_order_release);
    }
  }
}

// Fills all count frames of out and never waits: each pass serves one run from outside the file,
// the head, a slot or silence. Only frames with real data are counted in the result. Loop points
// are not applied here, so the caller has to pass the wrapped position itself.
int32_t VorbisSource::Read(int64_t first, int32_t count, float* out) {
  const int32_t channels = mFormat.mChannels;
  const int64_t length = mFormat.mLength;
  const int64_t headEnd = mHeadStart + mHeadFrames;
  if (count <= 0)
    return 0;
  // Goes by the start of this call, so slots used up during it are handed back on the next one.
  FreeSlotsBefore(first);
  int32_t got = 0;
  int32_t i = 0;
  while (i < count) {
    int64_t frame = first + i;
    float* to = out + size_t(i) * channels;
    if (frame < 0 || frame >= length) {
      // Starting at -100 with 256 frames wanted gives 100 silent frames and then 156 from frame 0.
      // Past the end all the rest is silent. Neither counts as starved.
      int32_t n = frame < 0 ? int32_t(std::min<int64_t>(count - i, -frame)) : count - i;
      std::memset(to, 0, size_t(n) * channels * sizeof(float));
      i += n;
      continue;
    }
    if (frame >= mHeadStart && frame < headEnd) {
      int32_t n = int32_t(std::min<int64_t>(count - i, headEnd - frame));
      std::memcpy(to, mHead.data() + (frame - mHeadStart) * channels, size_t(n) * channels * sizeof(float));
      got += n;
      i += n;
      // Have the ring ready where the head ends.
      if (headEnd < length && !CanSupply(headEnd))
        RequestSeek(headEnd);
      continue;
    }
    if (!CanSupply(frame))
      RequestSeek(frame);
    int64_t nextStart = length;  // where the next data after frame begins
    if (frame < mHeadStart)
      nextStart = mHeadStart;
    const Slot* found = nullptr;
    for (const Slot& slot : mSlots) {
      // The slot's other fields may be read only after mFull is seen as 1 with acquire. A full
      // slot stays the reader's, so found remains valid through the copy.
      if (slot.mFull.load(std::memory_order_acquire) == 0 || slot.mSeek != mReaderSeek)
        continue;
      if (frame >= slot.mFirst && frame < slot.mFirst + slot.mFrames) {
        found = &slot;
        break;
      }
      if (slot.mFirst > frame)
        nextStart = std::min(nextStart, slot.mFirst);
    }
    if (found) {
      int64_t end = found->mFirst + found->mFrames;
      int32_t n = int32_t(std::min<int64_t>(count - i, end - frame));
      std::memcpy(to, found->mData.data() + (frame - found->mFirst) * channels, size_t(n) * channels * sizeof(float));
      got += n;
      i += n;
      continue;
    }
    // Not decoded yet: silence until the next data.
    int32_t n = int32_t(std::clamp<int64_t>(nextStart - frame, 1, count - i));
    std::memset(to, 0, size_t(n) * channels * sizeof(float));
    mStarved.fetch_add(uint64_t(n), std::memory_order_relaxed);
    i += n;
  }
  return got;
}

// ---------------------------------------------------------------------------
// Whole files

VorbisOpenResult VorbisSource::DecodeAll(const std::vector<uint8_t>& bytes, PcmFormat& format,
                                         std::vector<float>& samples, bool& damaged) {
  MemoryFile memory;
  memory.mData = bytes.data();
  memory.mSize = bytes.size();
  OggVorbis_File file;
  VorbisOpenResult result = OpenFile(memory, file, format);
  if (result != VorbisOpenResult::kOk)
    return result;
  // Set only once the file has opened; on a failed open the caller's damaged and samples stay as
  // they were.
  damaged = false;
  samples.clear();
  // The reservation is capped at 67108864 frames, so a huge stated length doesn't claim memory up
  // front. Longer files still decode, with the vector growing as needed.
  samples.reserve(size_t(std::min<int64_t>(format.mLength, int64_t(1) << 26)) * format.mChannels);
  std::vector<float> block(size_t(4096) * format.mChannels);
  bool ended = false;
  while (!ended) {
    int32_t frames = DecodeFrames(file, format.mChannels, block.data(), 4096, ended, damaged);
    // Frames after a hole are appended straight after those before it, so a damaged file can give
    // fewer frames than format.mLength says.
    samples.insert(samples.end(), block.begin(), block.begin() + size_t(frames) * format.mChannels);
  }
  ov_clear(&file);
  return VorbisOpenResult::kOk;
}

// Clears out first, so it is null on every failed open. Whole mode needs the bytes only during the
// call, while a stream takes them over because it goes on decoding from them.
VorbisOpenResult OpenVorbis(std::vector<uint8_t> bytes, const VorbisOptions& options,
                            std::shared_ptr<PcmSource>& out) {
  out.reset();
  if (options.mDecode == VorbisDecode::kWhole) {
    PcmFormat format;
    std::vector<float> samples;
    bool damaged = false;
    VorbisOpenResult result = VorbisSource::DecodeAll(bytes, format, samples, damaged);
    if (result != VorbisOpenResult::kOk)
      return result;
    format.mLoopStart = options.mLoopStart;
    format.mLoopEnd = options.mLoopEnd;
    out = MakeMemorySource(format, std::move(samples), options.mSyncPoints);
    return out ? VorbisOpenResult::kOk : VorbisOpenResult::kDamaged;
  }
  VorbisOpenResult result = VorbisOpenResult::kOk;
  out = VorbisSource::Open(std::move(bytes), options, result);
  return result;
}

}  // namespace SoundShim
