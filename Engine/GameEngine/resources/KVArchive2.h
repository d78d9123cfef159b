// KVArchive2: the reader of archive files ("KVA2" and "KVA3"): many resources
// in one file, found by the 64-bit CRC (the Symbol) of each resource's name.
//
// An archive is always a container file (plain, compressed or enciphered);
// inside the container's data (little-endian):
//   0   u32 magic "KVA2"/"KVA3"      4   u32 format option (<= 12, not interpreted)
//   8   u32 name-table size T         12  u32 entry count E (<= 0xFFFFF)
//   16  E entries of 28 bytes         16 + 28E  the name table (T bytes)
//   16 + 28E + T  the resource data; entry offsets count from here.
// Entry v2: u64 name CRC, u64 offset, u32 name offset, u32 size, u32 preload size.
// Entry v3: u64 name CRC, u64 offset, u32 size, u32 preload size, u16 name page,
//           u16 offset in the page.
// Version 2 names are a u32 length and the bytes at the name offset; they are
// rebuilt at load into the version 3 form: 64 KiB pages of 0-terminated names,
// no name crossing a page. Entries are kept sorted by CRC (version 3 stores
// them so; version 2 tables are sorted at load) and found by bisection.
//
// Archives come from disk and are untrusted: Load rejects headers whose entry
// and name tables do not lie inside the container, version 2 names outside
// the name table or too long for a page, and version 3 names whose page is
// not inside the name table. Names are read only on demand, a page at a time.
// Entry data is not checked against the data's size: a window past the end
// reads short.
//
// Ownership: Load returns an archive owned by the caller (normally its
// ResourceLocation_KVArchive). Streams that OpenEntry returns are independent
// windows and may outlive the archive.
// Threads: FindEntry, HasEntry, GetEntryInfo and OpenEntry only read the entry
// array and may run on any thread. GetName and ListNames read names under
// the archive's name lock (GetName keeps the last page it read).
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"
#include "resources/DataStream.h"

struct ResourceInfo;

class KVArchive2 {
 public:
  // One resource; described with the members below, in this order.
  struct ResourceEntry {
    uint64_t mNameCRC;        // Symbol of the name
    uint64_t mOffset;         // from the start of the resource data
    uint32_t mSize;
    uint32_t mPreloadSize;
    uint16_t mNamePageIndex;
    uint16_t mNamePageOffset;
  };

  static constexpr uint32_t kMagicV2 = 0x4B564132u;  // "KVA2"
  static constexpr uint32_t kMagicV3 = 0x4B564133u;  // "KVA3"
  static constexpr uint32_t kMaxFormatOption = 12;
  static constexpr uint32_t kMaxNameTableSize = 0x10000000;
  static constexpr uint32_t kMaxEntryCount = 0xFFFFF;
  static constexpr uint32_t kHeaderSize = 16;
  static constexpr uint32_t kEntrySize = 28;
  static constexpr uint32_t kNamePageSize = 0x10000;
  static constexpr uint32_t kMaxNameLength = kNamePageSize - 1;  // a name and its 0 fill one page at most

  static void* operator new(size_t size) noexcept;               // main heap
  static void operator delete(void* block) noexcept;

  // Null when not a valid archive; *pWhy (when given) then says why.
  static KVArchive2* Load(const Ptr<DataStream>& file, const char** pWhy = nullptr);
  ~KVArchive2();

  const ResourceEntry* FindEntry(const Symbol& name) const;      // bisection; null when absent
  bool HasEntry(const Symbol& name) const;
  bool GetEntryInfo(const Symbol& name, ResourceInfo& info) const;  // size, offset, preload size
  Ptr<DataStream> OpenEntry(const Symbol& name) const;           // its window; a null stream for size 0; null when absent
  String GetName(const Symbol& name);                            // stored name; empty when absent or unreadable
  // Adds the resources whose name matches `pattern` (all when null): the CRC
  // to *pSymbols and the name to *pStrings, each when given. False (and an
  // error report) when memory runs out; what was added stays.
  bool ListNames(Set<Symbol>* pSymbols, Set<String>* pStrings, const String* pattern);
  bool ListCRCs(Set<Symbol>& out, const String* pattern);        // without a pattern, names are not read

  const ResourceAddress& GetAddress() const { return mAddress; } // the "kvarch" container address of the file
  const Ptr<DataStream>& GetDataStream() const { return mpDataStream; }
  const DCArray<ResourceEntry>& GetEntries() const { return mEntries; }
  bool IsVersion3() const { return mbVersion3; }
  uint32_t GetFormatOption() const { return mFormatOption; }
  uint32_t GetNamePageCount() const { return mNamePageCount; }

 private:
  KVArchive2() = default;
  bool ReadEntries(DataStreamCursor& cursor, uint32_t count, uint32_t* nameOffsets);
  bool ConvertVersion2Names(const uint32_t* nameOffsets, uint32_t nameTableSize);
  bool LoadNamePage(uint32_t page, uint8_t* buffer, uint32_t& bytes);  // reads one page; the rest zeroed
  static bool NameInPage(const uint8_t* page, uint32_t bytes, uint32_t offset, String& out);  // false: unterminated
  void ReportOutOfMemory(const char* what) const;                // an error report naming the archive

  ResourceAddress mAddress;
  Ptr<DataStream> mpDataStream;        // the resource data
  Ptr<DataStream> mpNameStream;        // the name pages
  DCArray<ResourceEntry> mEntries;     // sorted by mNameCRC
  bool mbVersion3 = false;
  uint32_t mFormatOption = 0;
  uint32_t mNamePageCount = 0;
  uint8_t* mpNamePage = nullptr;       // one cached page (allocated on first use)
  uint32_t mNamePageBytes = 0;         // bytes of it that hold the page
  int32_t mCachedNamePage = -1;        // -1: none
  CriticalSection mNameLock;           // guards the cached page
};

template <> struct MetaTypeName<KVArchive2::ResourceEntry> { static constexpr MetaName kName{"KVArchive2::ResourceEntry"}; };
template <> struct MetaBuilder<KVArchive2::ResourceEntry> { static void BuildTypeDescription(MetaClassDescription& d); };
