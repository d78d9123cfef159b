// KVArchive2: parsing, lookups and name pages.
#include "resources/KVArchive2.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "core/ScopedCriticalSection.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/Console.h"
#include "platform/base/JobMemory.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamContainer.h"
#include "resources/DataStreamMemory.h"
#include "resources/DataStreamNull.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t ReadU64(const uint8_t* p) { return ReadU32(p) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }

// A main-heap block freed at scope end (tables may be far larger than a
// scratch stack).
struct HeapBlock {
  explicit HeapBlock(size_t size) : mpBytes(static_cast<uint8_t*>(MainHeap::Alloc(size ? size : 1, 16))) {}
  ~HeapBlock() { MainHeap::Free(mpBytes); }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  uint8_t* mpBytes;
};

}  // namespace

void* KVArchive2::operator new(size_t size) noexcept { return MainHeap::Alloc(size, alignof(KVArchive2)); }
void KVArchive2::operator delete(void* block) noexcept { MainHeap::Free(block); }

KVArchive2::~KVArchive2() { MainHeap::Free(mpNamePage); }

// --- Loading ------------------------------------------------------------------------

KVArchive2* KVArchive2::Load(const Ptr<DataStream>& file, const char** pWhy) {
  const char* unused = nullptr;
  const char*& why = pWhy ? *pWhy : unused;
  why = nullptr;
  Ptr<DataStream> container = OpenContainer(file, 0, nullptr);
  if (!container) {
    why = "not a container file";
    return nullptr;
  }

  DataStreamCursor cursor(container, 0);
  uint32_t header[4] = {};
  if (!cursor.ReadExact(header, sizeof(header))) {
    why = "the header is cut short";
    return nullptr;
  }
  const uint32_t magic = header[0];
  const uint32_t option = header[1];
  const uint32_t nameTableSize = header[2];
  const uint32_t entryCount = header[3];
  if (magic != kMagicV2 && magic != kMagicV3) {
    why = "not an archive (unknown magic)";
    return nullptr;
  }
  if (option > kMaxFormatOption || nameTableSize > kMaxNameTableSize || entryCount > kMaxEntryCount) {
    why = "a header value is above its limit";
    return nullptr;
  }
  // Both tables must lie inside the container's data before anything is
  // sized by them.
  const uint64_t namesStart = kHeaderSize + static_cast<uint64_t>(kEntrySize) * entryCount;
  const uint64_t dataStart = namesStart + nameTableSize;
  if (dataStart > container->GetSize()) {
    why = "its tables run past the end of the file";
    return nullptr;
  }

  KVArchive2* archive = new KVArchive2();  // the class operator new answers null
  if (!archive) {
    why = "out of memory";
    return nullptr;
  }
  archive->mAddress = file->GetResourceAddress().CreateContainerAddress(eResourceAddressScheme_KVArch);
  archive->mbVersion3 = magic == kMagicV3;
  archive->mFormatOption = option;

  HeapBlock nameOffsets(archive->mbVersion3 ? 0 : sizeof(uint32_t) * entryCount);
  bool ok = nameOffsets.mpBytes != nullptr &&
            archive->ReadEntries(cursor, entryCount, reinterpret_cast<uint32_t*>(nameOffsets.mpBytes));
  if (ok) {
    // A window of size 0 would reach to the end of the container.
    archive->mpNameStream = nameTableSize ? container->GetWindow(namesStart, nameTableSize)
                                          : CreateNullStream(container->GetResourceAddress());
    ok = archive->mpNameStream != nullptr;
  }
  if (ok && !archive->mbVersion3)
    ok = archive->ConvertVersion2Names(reinterpret_cast<const uint32_t*>(nameOffsets.mpBytes), nameTableSize);
  if (ok) {
    const uint64_t nameBytes = archive->mpNameStream->GetSize();
    archive->mNamePageCount = static_cast<uint32_t>((nameBytes + kNamePageSize - 1) / kNamePageSize);
    archive->mpDataStream = container->GetWindow(dataStart, 0);
    ok = archive->mpDataStream != nullptr;
  }
  if (ok && archive->mbVersion3) {
    // Every name must start inside the name table.
    for (const ResourceEntry& entry : archive->mEntries) {
      const uint64_t start = static_cast<uint64_t>(entry.mNamePageIndex) * kNamePageSize + entry.mNamePageOffset;
      if (start >= nameTableSize) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    why = "its entry or name tables cannot be read (corrupt, or out of memory)";
    delete archive;
    return nullptr;
  }
  if (!archive->mbVersion3) {
    std::sort(archive->mEntries.begin(), archive->mEntries.end(),
              [](const ResourceEntry& a, const ResourceEntry& b) { return a.mNameCRC < b.mNameCRC; });
  }
  return archive;
}

bool KVArchive2::ReadEntries(DataStreamCursor& cursor, uint32_t count, uint32_t* nameOffsets) {
  if (count == 0) return true;
  if (!mEntries.AllocateElements(static_cast<int32_t>(count))) return false;
  // Read in slices so that a large table needs no buffer of its own size.
  constexpr uint32_t kSlice = 4096;
  HeapBlock table(static_cast<size_t>(kSlice) * kEntrySize);
  if (!table.mpBytes) return false;
  for (uint32_t first = 0; first < count; first += kSlice) {
    const uint32_t slice = std::min(kSlice, count - first);
    if (!cursor.ReadExact(table.mpBytes, slice * kEntrySize)) return false;
    for (uint32_t i = 0; i < slice; ++i) {
      const uint8_t* p = table.mpBytes + i * kEntrySize;
      ResourceEntry& entry = mEntries[static_cast<int32_t>(first + i)];
      entry.mNameCRC = ReadU64(p);
      entry.mOffset = ReadU64(p + 8);
      if (mbVersion3) {
        entry.mSize = ReadU32(p + 16);
        entry.mPreloadSize = ReadU32(p + 20);
        entry.mNamePageIndex = ReadU16(p + 24);
        entry.mNamePageOffset = ReadU16(p + 26);
      } else {
        nameOffsets[first + i] = ReadU32(p + 16);
        entry.mSize = ReadU32(p + 20);
        entry.mPreloadSize = ReadU32(p + 24);
        entry.mNamePageIndex = 0;
        entry.mNamePageOffset = 0;
      }
    }
  }
  return true;
}

// Rebuilds version 2 names (u32 length + bytes, anywhere in the table) as
// pages of 0-terminated names, in table order, never crossing a page.
bool KVArchive2::ConvertVersion2Names(const uint32_t* nameOffsets, uint32_t nameTableSize) {
  HeapBlock table(nameTableSize);
  HeapBlock page(kNamePageSize);
  if (!table.mpBytes || !page.mpBytes) return false;
  if (nameTableSize > 0) {
    DataStreamCursor cursor(mpNameStream, 0);
    if (!cursor.ReadExact(table.mpBytes, nameTableSize)) return false;
  }
  Ptr<DataStream> pages = CreateMemoryStream(
      mAddress.GetName(), kNamePageSize, JobMemory::Get() ? eMemoryStreamAlloc_JobMemory : eMemoryStreamAlloc_MainHeap);
  if (!pages) return false;

  std::memset(page.mpBytes, 0, kNamePageSize);
  uint32_t pageIndex = 0;
  uint32_t pageOffset = 0;
  bool pageUsed = false;
  DataStreamCursor writer(pages, 0);
  for (int32_t i = 0; i < mEntries.GetSize(); ++i) {
    const uint32_t at = nameOffsets[i];
    // The length and the name must lie inside the table, and a name with its
    // terminator must fit one page.
    if (at > nameTableSize || nameTableSize - at < 4) return false;
    const uint32_t length = ReadU32(table.mpBytes + at);
    if (length > kMaxNameLength || length > nameTableSize - at - 4) return false;
    const uint32_t needed = length + 1;
    if (pageOffset + needed > kNamePageSize) {
      if (!writer.WriteExact(page.mpBytes, kNamePageSize)) return false;
      std::memset(page.mpBytes, 0, kNamePageSize);
      ++pageIndex;
      pageOffset = 0;
      if (pageIndex > 0xFFFF) return false;  // the page index is 16 bits
    }
    mEntries[i].mNamePageIndex = static_cast<uint16_t>(pageIndex);
    mEntries[i].mNamePageOffset = static_cast<uint16_t>(pageOffset);
    std::memcpy(page.mpBytes + pageOffset, table.mpBytes + at + 4, length);
    page.mpBytes[pageOffset + length] = 0;
    pageOffset += needed;
    pageUsed = true;
  }
  if (pageUsed && !writer.WriteExact(page.mpBytes, kNamePageSize)) return false;
  mpNameStream = pages;
  return true;
}

// --- Lookups ------------------------------------------------------------------------

const KVArchive2::ResourceEntry* KVArchive2::FindEntry(const Symbol& name) const {
  const uint64_t crc = name.GetCRC();
  const ResourceEntry* first = mEntries.begin();
  const ResourceEntry* last = mEntries.end();
  const ResourceEntry* found =
      std::lower_bound(first, last, crc, [](const ResourceEntry& e, uint64_t value) { return e.mNameCRC < value; });
  return found != last && found->mNameCRC == crc ? found : nullptr;
}

bool KVArchive2::HasEntry(const Symbol& name) const { return FindEntry(name) != nullptr; }

bool KVArchive2::GetEntryInfo(const Symbol& name, ResourceInfo& info) const {
  const ResourceEntry* entry = FindEntry(name);
  if (!entry) return false;
  info.mSize = entry->mSize;
  info.mOffset = entry->mOffset;
  info.mPreloadSize = entry->mPreloadSize;
  return true;
}

Ptr<DataStream> KVArchive2::OpenEntry(const Symbol& name) const {
  const ResourceEntry* entry = FindEntry(name);
  if (!entry) return nullptr;
  if (entry->mSize == 0) return CreateNullStream(name);
  SubStreamParams params;
  params.mAddress = mAddress.CreateChildAddress(name);
  params.mOffset = entry->mOffset;
  params.mSize = entry->mSize;
  return mpDataStream->GetSubStream(params);
}

// --- Names --------------------------------------------------------------------------

bool KVArchive2::LoadNamePage(uint32_t page, uint8_t* buffer, uint32_t& bytes) {
  bytes = 0;
  DataStreamOp read;
  read.mpBuffer = buffer;
  read.mSize = kNamePageSize;
  read.mOffset = static_cast<uint64_t>(page) * kNamePageSize;
  if (!mpNameStream->Read(read)) return false;
  bytes = read.mProcessed;
  std::memset(buffer + bytes, 0, kNamePageSize - bytes);
  return true;
}

bool KVArchive2::NameInPage(const uint8_t* page, uint32_t bytes, uint32_t offset, String& out) {
  // The name must end inside the bytes the page really has.
  if (offset >= bytes || !std::memchr(page + offset, 0, bytes - offset)) return false;
  out = String(reinterpret_cast<const char*>(page + offset));
  return true;
}

String KVArchive2::GetName(const Symbol& name) {
  const ResourceEntry* entry = FindEntry(name);
  if (!entry) return String();
  ScopedCriticalSection lock(mNameLock);
  if (!mpNamePage) {
    mpNamePage = static_cast<uint8_t*>(MainHeap::Alloc(kNamePageSize, 16));
    if (!mpNamePage) return String();
  }
  if (mCachedNamePage != entry->mNamePageIndex) {
    // A failed read has overwritten the buffer: it then holds no page.
    mCachedNamePage = -1;
    if (!LoadNamePage(entry->mNamePageIndex, mpNamePage, mNamePageBytes)) return String();
    mCachedNamePage = entry->mNamePageIndex;
  }
  String text;
  NameInPage(mpNamePage, mNamePageBytes, entry->mNamePageOffset, text);
  return text;
}

namespace {

// One page read of ListNames: queued with the asynchronous stream manager
// when there is one, else done at once.
struct PageRead {
  uint32_t mHandle = 0;
  bool mbResult = false;
  uint32_t mBytes = 0;

  static void Done(const AsyncStreamCompletion& completion) {
    PageRead* read = static_cast<PageRead*>(completion.mParams.mpUserData);
    read->mbResult = completion.mStatus == eAsyncStream_Done;
    read->mBytes = completion.mBytesProcessed;
  }

  void Start(const Ptr<DataStream>& stream, uint32_t page, uint8_t* buffer) {
    mbResult = false;
    mBytes = 0;
    mHandle = 0;
    if (AsyncStreamManager* streams = AsyncStreamManager::Get()) {
      AsyncStreamParams params;
      params.mpStream = stream;
      params.mPriority = 1;
      params.mOffset = static_cast<uint64_t>(page) * KVArchive2::kNamePageSize;
      params.mSize = KVArchive2::kNamePageSize;
      params.mpBuffer = buffer;
      params.mBufferSize = KVArchive2::kNamePageSize;
      params.mCompletionList = 0;
      params.mpCallback = &PageRead::Done;
      params.mpUserData = this;
      mHandle = streams->Read(params);
    }
    if (mHandle != 0) return;
    DataStreamOp op;
    op.mpBuffer = buffer;
    op.mSize = KVArchive2::kNamePageSize;
    op.mOffset = static_cast<uint64_t>(page) * KVArchive2::kNamePageSize;
    mbResult = stream->Read(op);
    mBytes = op.mProcessed;
  }

  // Waits for the read; the bytes the page really has (0 after a failure),
  // the rest of the buffer zeroed.
  uint32_t Finish(uint8_t* buffer) {
    if (mHandle != 0) AsyncStreamManager::Get()->Wait(mHandle);
    mHandle = 0;
    const uint32_t bytes = mbResult ? std::min(mBytes, KVArchive2::kNamePageSize) : 0;
    std::memset(buffer + bytes, 0, KVArchive2::kNamePageSize - bytes);
    return bytes;
  }
};

}  // namespace

bool KVArchive2::ListNames(Set<Symbol>* pSymbols, Set<String>* pStrings, const String* pattern) {
  const int32_t count = mEntries.GetSize();
  if (count == 0 || mNamePageCount == 0) return true;
  // Entry indexes in page order, so that each page is read once; entries
  // whose page lies outside the name table are left out.
  HeapBlock order(sizeof(int32_t) * static_cast<size_t>(count));
  HeapBlock pages(2 * static_cast<size_t>(kNamePageSize));  // two halves: one read while the other is scanned
  if (!order.mpBytes || !pages.mpBytes) {
    ReportOutOfMemory("its name pages");
    return false;
  }
  int32_t* indexes = reinterpret_cast<int32_t*>(order.mpBytes);
  int32_t listed = 0;
  for (int32_t i = 0; i < count; ++i)
    if (mEntries[i].mNamePageIndex < mNamePageCount) indexes[listed++] = i;
  std::stable_sort(indexes, indexes + listed, [this](int32_t a, int32_t b) {
    return mEntries[a].mNamePageIndex < mEntries[b].mNamePageIndex;
  });
  if (listed == 0) return true;

  ScopedCriticalSection lock(mNameLock);
  bool outOfMemory = false;
  PageRead reads[2];
  int32_t half = 0;
  reads[0].Start(mpNameStream, mEntries[indexes[0]].mNamePageIndex, pages.mpBytes);
  for (int32_t k = 0; k < listed;) {
    const uint32_t page = mEntries[indexes[k]].mNamePageIndex;
    uint8_t* current = pages.mpBytes + half * kNamePageSize;
    const uint32_t bytes = reads[half].Finish(current);
    int32_t next = k;
    while (next < listed && mEntries[indexes[next]].mNamePageIndex == page) ++next;
    if (next < listed)
      reads[1 - half].Start(mpNameStream, mEntries[indexes[next]].mNamePageIndex,
                            pages.mpBytes + (1 - half) * kNamePageSize);
    // The sets and names allocate and throw when memory runs out; the
    // queued page read still writes into the buffer, so the walk goes on to
    // collect it and only the adding stops.
    for (; k < next; ++k) {
      if (outOfMemory) continue;
      const ResourceEntry& entry = mEntries[indexes[k]];
      try {
        String text;
        if (!NameInPage(current, bytes, entry.mNamePageOffset, text)) continue;  // unreadable: skipped
        if (pattern && !pattern->WildcardMatch(text)) continue;
        if (pSymbols) pSymbols->insert(Symbol(entry.mNameCRC));
        if (pStrings) pStrings->insert(text);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    }
    half = 1 - half;
  }
  if (outOfMemory) {
    ReportOutOfMemory("the list of its names");
    return false;
  }
  return true;
}

bool KVArchive2::ListCRCs(Set<Symbol>& out, const String* pattern) {
  if (pattern) return ListNames(&out, nullptr, pattern);
  try {
    for (const ResourceEntry& entry : mEntries) out.insert(Symbol(entry.mNameCRC));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory("the list of its names");
    return false;
  }
  return true;
}

void KVArchive2::ReportOutOfMemory(const char* what) const {
  try {
    ConsoleErrorPrintf("Archive \"%s\": out of memory for %s\n", mAddress.AsString().c_str(), what);
  } catch (const std::bad_alloc&) {  // not even the name's text
    ConsoleErrorPrintf("Archive: out of memory for %s\n", what);
  }
}

void MetaBuilder<KVArchive2::ResourceEntry>::BuildTypeDescription(MetaClassDescription& d) {
  using Entry = KVArchive2::ResourceEntry;
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Entry> members(d, sMembers);
  members.Add("mNameCRC", &Entry::mNameCRC);
  members.Add("mOffset", &Entry::mOffset);
  members.Add("mSize", &Entry::mSize);
  members.Add("mPreloadSize", &Entry::mPreloadSize);
  members.Add("mNamePageIndex", &Entry::mNamePageIndex);
  members.Add("mNamePageOffset", &Entry::mNamePageOffset);
}
