// The bundle's serialise operation (id 74): the data section with one nested
// meta stream per entry, the member-wise members (mVersion only), then the
// header of entries. Bundles of version 0 have no header; their entries come
// through the legacy member handler from the member-wise form of the removed
// members.
#include <algorithm>
#include <cstring>

#include "containers/ContainerDescriptions.h"
#include "handles/HandleObjectInfo.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceBundle.h"

namespace {

// Bytes of one header entry at the least: offset, size, name text and two
// Symbols (their text records may add more). Bounds the stored count.
constexpr uint64_t kMinHeaderEntryBytes = 4 + 4 + ResourceBundle::kNameTextSize + 8 + 8;
constexpr uint32_t kCopyChunk = 16384;

// State of the legacy member handler while one old bundle is read.
struct LegacyReader {
  ResourceBundle* mpBundle = nullptr;
  int32_t mCursor = 0;     // the entry the next "mResName" and "mDescSymbol" belong to
  int32_t mOffsetCursor = 0;  // the entry the next "mOffset" belongs to
  int32_t mSizeCursor = 0;    // the entry the next "mSize" belongs to
  bool mbFailed = false;   // the entry array could not be read
};

// An entry member stored under its earlier name: read into the entry of that
// member's own count, whatever order the stored entry gave its members in.
void ReadRenamedEntryMember(MetaStream* stream, DCArray<ResourceBundle::ResourceInfo>& entries, int32_t& cursor,
                            uint32_t ResourceBundle::ResourceInfo::*field) {
  uint32_t value = 0;
  stream->SerializeUInt32(&value);
  if (cursor < entries.GetSize()) entries[cursor].*field = value;
  ++cursor;
}

bool IsNamed(const MetaMemberDescription* member, const char* name) {
  return member && member->mpName && std::strcmp(member->mpName, name) == 0;
}

// Offers the members old bundles stored and the running layout no longer has.
bool LegacyMemberHandler(MetaStream* stream, MetaMemberDescription* member, void* pUserData) {
  LegacyReader& reader = *static_cast<LegacyReader*>(pUserData);
  ResourceBundle* bundle = reader.mpBundle;
  if (bundle->mVersion >= 1 || stream->GetMode() != MetaStream::eMode_Read) return false;
  DCArray<ResourceBundle::ResourceInfo>& entries = bundle->mResourceInfo;
  if (IsNamed(member, "mResourceInfo")) {
    const int32_t result = Meta::PerformSerialize(
        &entries, GetTypeDescription<DCArray<ResourceBundle::ResourceInfo>>(), nullptr, stream);
    if (!Meta::IsSuccess(result)) reader.mbFailed = true;
    return true;
  }
  if (IsNamed(member, "mResName")) {
    Symbol name;
    stream->SerializeSymbol(&name);
    if (reader.mCursor < entries.GetSize()) entries[reader.mCursor].mResNameSymbol = name;
    return true;
  }
  // Entries once described their place as "mOffset" and "mSize".
  if (member->mpHostClass == GetTypeDescription<ResourceBundle::ResourceInfo>()) {
    if (IsNamed(member, "mOffset")) {
      ReadRenamedEntryMember(stream, entries, reader.mOffsetCursor, &ResourceBundle::ResourceInfo::mStreamOffset);
      return true;
    }
    if (IsNamed(member, "mSize")) {
      ReadRenamedEntryMember(stream, entries, reader.mSizeCursor, &ResourceBundle::ResourceInfo::mStreamSize);
      return true;
    }
  }
  if (IsNamed(member, "mDescSymbol")) {
    Symbol type;
    stream->SerializeSymbol(&type);
    if (reader.mCursor < entries.GetSize())
      entries[reader.mCursor].mpType = type != Symbol::EmptySymbol ? MetaClassDescription::FindBySymbol(type) : nullptr;
    ++reader.mCursor;
    return true;
  }
  return false;
}

// Copies `size` bytes of `from` at `offset` into the stream's current section.
bool CopyBytes(const Ptr<DataStream>& from, uint64_t offset, uint32_t size, MetaStream& to) {
  uint8_t buffer[kCopyChunk];
  while (size > 0) {
    DataStreamOp op;
    op.mpBuffer = buffer;
    op.mSize = std::min(size, kCopyChunk);
    op.mOffset = offset;
    if (!from->Read(op) || op.mProcessed != op.mSize) return false;
    if (to.WriteData(buffer, op.mSize) != op.mSize) return false;
    offset += op.mSize;
    size -= op.mSize;
  }
  return true;
}

// The handle of the entry's own address in this bundle (a fresh lookup).
HandleBase OwnHandle(ResourceBundle& bundle, ResourceBundle::ResourceInfo& entry) {
  entry.mHandle = HandleBase();
  return bundle.GetEntryHandle(entry);
}

// One entry into the data section at the current position; fills its offset
// and size. False when the entry could not be written whole.
bool WriteEntry(ResourceBundle& bundle, ResourceBundle::ResourceInfo& entry, MetaStream& stream) {
  const uint64_t start = stream.GetPos();
  if (start > UINT32_MAX) return false;

  if (entry.mState == ResourceBundle::eEntry_CarriedOver) {
    Handle<ResourceBundle> sourceHandle = ResourceBundle::GetSaveBundleHooks().mpGetSourceBundle();
    ResourceBundle* source = sourceHandle.GetHandleObjectPointer();
    if (source) {
      source->WaitForPendingRequest();
      ResourceBundle::ResourceInfo* from = source->FindEntry(entry.mResNameSymbol);
      if (from && from->mStreamSize > 0 && source->mpDataStream &&
          !CopyBytes(source->mpDataStream, from->mStreamOffset, from->mStreamSize, stream)) {
        return false;
      }
    }
    if (bundle.mpLocation) {
      OwnHandle(bundle, entry);
      entry.mState = ResourceBundle::eEntry_Stored;
    }
  } else {
    HandleObjectInfo* record = entry.mHandle.GetHandleObjectInfo();
    void* object = record ? record->mpObject : nullptr;
    if (!object && entry.mState == ResourceBundle::eEntry_Linked) object = entry.mHandle.GetHandleObjectPointer();
    MetaClassDescription* type = entry.mpType ? entry.mpType : entry.mHandle.GetTypeDescription();
    if (object && type) {
      if (!stream.BeginNestedStream()) return false;
      const int32_t result = Meta::PerformSerialize(object, type, nullptr, &stream);
      stream.EndNestedStream();
      if (!Meta::IsSuccess(result)) return false;
      if (bundle.mpLocation) {
        if (entry.mState == ResourceBundle::eEntry_Created && record) record->SetNonPurgable(false);
        if (entry.mState == ResourceBundle::eEntry_Linked) OwnHandle(bundle, entry);
      }
      entry.mState = ResourceBundle::eEntry_Stored;
    } else if (entry.mStreamSize > 0 && bundle.mpDataStream) {
      if (!CopyBytes(bundle.mpDataStream, entry.mStreamOffset, entry.mStreamSize, stream)) return false;
    }
  }

  const uint64_t end = stream.GetPos();
  if (end - start > UINT32_MAX) return false;
  entry.mStreamOffset = static_cast<uint32_t>(start);
  entry.mStreamSize = static_cast<uint32_t>(end - start);
  return true;
}

bool WriteDataSection(ResourceBundle& bundle, MetaStream& stream) {
  if (!stream.BeginDataSection()) return false;
  bool ok = true;
  for (ResourceBundle::ResourceInfo& entry : bundle.mResourceInfo) {
    if (!WriteEntry(bundle, entry, stream)) {
      ok = false;
      break;
    }
  }
  stream.EndDataSection();
  return ok;
}

void SerializeHeaderEntry(ResourceBundle::ResourceInfo& entry, MetaStream& stream) {
  stream.SerializeUInt32(&entry.mStreamOffset);
  stream.SerializeUInt32(&entry.mStreamSize);
  stream.Serialize(entry.mNameText, ResourceBundle::kNameTextSize);
  entry.mNameText[ResourceBundle::kNameTextSize - 1] = 0;  // a file may fill all 16 bytes
  stream.SerializeSymbol(&entry.mResNameSymbol);
  Symbol type = entry.mpType ? entry.mpType->mHash : Symbol();
  stream.SerializeSymbol(&type);
  if (stream.GetMode() == MetaStream::eMode_Read)
    entry.mpType = type != Symbol::EmptySymbol ? MetaClassDescription::FindBySymbol(type) : nullptr;
}

// The header: the entry count, then each entry. A stored count is checked
// against the bytes left in the section before the entries are made.
int32_t SerializeHeader(ResourceBundle& bundle, MetaStream& stream) {
  DCArray<ResourceBundle::ResourceInfo>& entries = bundle.mResourceInfo;
  int32_t count = entries.GetSize();
  stream.SerializeInt32(&count);
  if (stream.GetMode() == MetaStream::eMode_Read) {
    const uint64_t size = stream.GetSize();
    const uint64_t pos = stream.GetPos();
    const uint64_t left = size > pos ? size - pos : 0;
    if (stream.HasReadFault() || count < 0 || static_cast<uint64_t>(count) > left / kMinHeaderEntryBytes) {
      stream.AddError(0, String::Format("The bundle lists %d entries; its header cannot hold them", count));
      return eMetaOpResult_Failed;
    }
    for (ResourceBundle::ResourceInfo& entry : entries) bundle.ReleaseEntry(entry);
    entries.ClearElements();
    if (count > 0 && !entries.AllocateElements(count)) return eMetaOpResult_OutOfMemory;
  }
  for (ResourceBundle::ResourceInfo& entry : entries) {
    SerializeHeaderEntry(entry, stream);
    if (stream.HasReadFault()) return eMetaOpResult_Failed;
  }
  return eMetaOpResult_Succeeded;
}

// Every entry must lie inside the data section that was read.
bool EntriesFit(const ResourceBundle& bundle, uint64_t dataSize, MetaStream& stream) {
  for (const ResourceBundle::ResourceInfo& entry : bundle.mResourceInfo) {
    if (static_cast<uint64_t>(entry.mStreamOffset) + entry.mStreamSize > dataSize) {
      stream.AddError(0, String::Format("A bundle entry (offset %u, size %u) lies outside the %llu bytes of data",
                                        entry.mStreamOffset, entry.mStreamSize, static_cast<unsigned long long>(dataSize)));
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t ResourceBundle::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  ResourceBundle* bundle = static_cast<ResourceBundle*>(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!bundle || !stream) return eMetaOpResult_Failed;
  const int32_t mode = stream->GetMode();
  if (mode != MetaStream::eMode_Read && mode != MetaStream::eMode_Write) return eMetaOpResult_Failed;

  if (mode == MetaStream::eMode_Write) {
    bundle->mVersion = 1;
    if (!WriteDataSection(*bundle, *stream)) return eMetaOpResult_Failed;
  }

  LegacyReader reader;
  reader.mpBundle = bundle;
  stream->PushMemberHandler(&LegacyMemberHandler, &reader);
  int32_t result = Meta::SerializeMembers(bundle, d, m, stream);
  stream->PopMemberHandler();
  if (result != eMetaOpResult_Succeeded) return result;
  if (reader.mbFailed) return eMetaOpResult_Failed;

  if (bundle->mVersion >= 1) {
    result = SerializeHeader(*bundle, *stream);
    if (result != eMetaOpResult_Succeeded) return result;
  }

  if (mode == MetaStream::eMode_Read) {
    uint64_t dataSize = 0;
    if (stream->HasDataSection() && stream->BeginDataSection()) {
      dataSize = stream->GetSize();
      bundle->mpDataStream = stream->ReadSubStream(dataSize);
      stream->EndDataSection();
    }
    if (!EntriesFit(*bundle, dataSize, *stream)) return eMetaOpResult_Failed;
    if (stream->HasReadFault()) return eMetaOpResult_Failed;
  }
  return eMetaOpResult_Succeeded;
}
