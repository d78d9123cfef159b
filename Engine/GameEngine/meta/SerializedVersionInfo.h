// SerializedVersionInfo: the serialised layout of one type at one version,
// and the version files that keep older layouts.
//
// Every stream's version table records, per type, a 32-bit version CRC that
// summarises the type's serialised layout: whether it stands in a block, and
// for each serialised member its name, type Symbol, block flag and the member
// type's own version CRC (recursively). A reader meeting a CRC that differs
// from the running type's loads the old layout from its version file
// "<type>(<CRC in base 36>).vers" and remaps member by member.
//
// Records of the running types are computed on first request and cached in
// the type's description; records read from version files are cached in a
// process-wide map keyed by type Symbol and CRC. Neither cache is ever
// emptied while the process runs (a description's record is released with
// the description).
//
// Version file format 1 (a binary meta stream with an empty version table;
// the main section holds): u32 0xFFFFFFFF, u32 1, u64 type Symbol, u32 CRC,
// int32 size, bool blocked, int32 member count M, M x {String name, u64 type
// Symbol, int32 size, bool blocked, u32 CRC}, then M x String type name.
// Format 0 (no marker) is read too; later formats are refused.
//
// Ownership: records returned by the functions below stay owned by their
// cache; callers never free them.
// Threads: any thread. One process-wide re-entrant lock guards both caches
// and every computation and load (the recursion over member types re-enters
// it on the same thread).
#pragma once

#include <cstdint>
#include <vector>

#include "core/StdAllocator.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;
class MetaStream;

class SerializedVersionInfo {
 public:
  // One serialised member.
  struct MemberDesc {
    String mName;                   // the member's name
    String mTypeName;               // the member type's name as its description gives it
    uint64_t mTypeSymbolCrc = 0;    // Symbol of that name (0: a file names an unregistered type)
    bool mbBlocked = false;         // neither the member type nor the member carries flag 2
    int32_t mSize = 0;              // the member type's size
    uint32_t mVersionCrc = 0;       // the member type's own version CRC
  };
  using MemberArray = std::vector<MemberDesc, StdAllocator<MemberDesc>>;

  static constexpr uint32_t kFormatMarker = 0xFFFFFFFFu;  // first word of a numbered format
  static constexpr uint32_t kFileFormat = 1;              // the format written and the newest read

  String mFileName;                 // the version file it came from; empty for running types
  uint64_t mTypeSymbolCrc = 0;      // Symbol of the type's name
  uint32_t mVersionCrc = 0;         // the layout's CRC
  int32_t mSize = 0;                // the type's size
  bool mbBlocked = false;           // the type is serialised inside a block (lacks flag 2)
  MemberArray mMembers;             // serialised members in member order

  bool WriteVersionFile(MetaStream& stream) const;  // format 1 into the main section
  bool ReadVersionFile(MetaStream& stream);         // format 0 or 1; false for others or short data
};

// The running type's record, computed once (null for a null type).
SerializedVersionInfo* GetSerializedVersionInfo(MetaClassDescription* type);
// An older layout read from its version file; null when none can be read
// (each pair is tried once: after a failed attempt later requests answer
// null too, never a record without members).
SerializedVersionInfo* LoadSerializedVersionInfo(uint64_t typeSymbol, uint32_t versionCrc);
// "<name>(<crc base 36>).vers": the registered type's cleaned name (its raw
// registered name when rawName is set), "class " removed and the characters
// : " < > blank * ? made "_". An unregistered type is named by its Symbol's
// decimal text.
String MakeVersionFileName(uint64_t typeSymbol, uint32_t versionCrc, bool rawName);
// Writes the record's version file into "<Tool>/Meta/" unless a resource of
// that name exists anywhere; true when a file was written.
bool SaveSerializedVersionInfo(const SerializedVersionInfo& info);
// Frees a record that a type description held (registry shutdown). Records
// are freed only through this, never with delete: the version records keep
// their own list of them.
void ReleaseSerializedVersionInfo(SerializedVersionInfo* info);

// The Symbol type's record is fixed whatever its description computes.
constexpr uint64_t kSymbolTypeSymbol = 0x004F023463D89FB0ull;  // Symbol of "symbol"
constexpr uint32_t kSymbolVersionCrc = 0x8472F3D3u;

namespace Meta {
// Default of eMetaOp_GetVersionInfo: fills the record (pUserData) from the
// type's description and continues its CRC. 2 for a type or member flagged
// not serialised, else 1.
int32_t ComputeVersionInfo(void* pObj, MetaClassDescription* pObjDescription,
                           MetaMemberDescription* pContext, void* pUserData);
}  // namespace Meta

template <> struct MetaTypeName<SerializedVersionInfo> { static constexpr MetaName kName{"SerializedVersionInfo"}; };
// No members of its own; only its object operations are used.
template <> struct MetaBuilder<SerializedVersionInfo> {
  static void BuildTypeDescription(MetaClassDescription& d) { (void)d; }
};
