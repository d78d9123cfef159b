#include "meta/SerializedVersionInfo.h"

#include <atomic>
#include <map>
#include <new>
#include <vector>

#include "core/CriticalSection.h"
#include "core/Crc.h"
#include "core/ScopedCriticalSection.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaStream.h"
#include "platform/base/Console.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

// Guards both caches and every computation and load; re-entered by the same
// thread while member types are computed.
CriticalSection& VersionLock() {
  static CriticalSection* sLock = new CriticalSection();
  return *sLock;
}

// A record read from a version file, or the failed attempt at one.
struct LoadedRecord {
  SerializedVersionInfo mInfo;
  bool mbLoaded = false;
};
using LoadedCache = std::map<uint64_t, std::map<uint32_t, LoadedRecord>>;

// Kept for the life of the process (never destroyed, so records handed out
// stay valid through exit).
LoadedCache& LoadedRecords() {
  static LoadedCache* sCache = new LoadedCache();
  return *sCache;
}

// Every current record, by the description it was computed for. The
// description's pointer is only a cache of this: the registry's shutdown
// forgets descriptions, and a record is freed either through
// ReleaseSerializedVersionInfo or when its description is computed anew.
using OwnedRecords = std::map<const MetaClassDescription*, SerializedVersionInfo*>;
OwnedRecords& CurrentRecords() {
  static OwnedRecords* sRecords = new OwnedRecords();
  return *sRecords;
}

// Descriptions whose record is being computed right now (under the lock): a
// member graph that loops back finds its type here instead of recursing.
std::vector<const MetaClassDescription*>& InProgress() {
  static std::vector<const MetaClassDescription*>* sTypes = new std::vector<const MetaClassDescription*>();
  return *sTypes;
}

String Base36(uint32_t value) {
  char digits[8];
  int n = 0;
  do {
    const uint32_t d = value % 36;
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    value /= 36;
  } while (value != 0);
  String text;
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

// The Symbol of a type named in a format-0 file: its own name, else its name
// after the legacy translation; 0 when neither is registered.
uint64_t FindStoredType(const String& name) {
  if (MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(name))) return d->mHash.GetCRC();
  if (MetaClassDescription* d = MetaClassDescription::FindBySymbol(Symbol(MapLegacyTypeName(name))))
    return d->mHash.GetCRC();
  return 0;
}

uint64_t BytesLeft(MetaStream& stream) {
  const uint64_t pos = stream.GetPos();
  const uint64_t size = stream.GetSize();
  return size > pos ? size - pos : 0;
}

}  // namespace

// --- Computing records ----------------------------------------------------------------------

namespace Meta {

int32_t ComputeVersionInfo(void*, MetaClassDescription* type, MetaMemberDescription* member, void* pUserData) {
  SerializedVersionInfo* info = static_cast<SerializedVersionInfo*>(pUserData);
  if (!type || !info) return eMetaOpResult_Failed;
  if (type->HasFlags(eMetaClassFlag_NotSerialized) || (member && (member->mFlags & eMetaMemberFlag_NotSerialized)))
    return eMetaOpResult_NotHandled;

  info->mTypeSymbolCrc = type->mHash.GetCRC();
  info->mSize = static_cast<int32_t>(type->mClassSize);
  info->mbBlocked = !type->HasFlags(eMetaClassFlag_NoBlock);
  const uint8_t blockWord[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t bareWord[4] = {0, 0, 0, 0};
  info->mVersionCrc = CRC32(info->mVersionCrc, info->mbBlocked ? blockWord : bareWord, 4);

  if (!type->mpFirstMember) {
    const uint64_t symbol = info->mTypeSymbolCrc;
    info->mVersionCrc = CRC32(info->mVersionCrc, &symbol, 8);
    return eMetaOpResult_Succeeded;
  }
  for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember) {
    MetaClassDescription* memberType = m->mpMemberDesc;
    if (!memberType || (m->mFlags & eMetaMemberFlag_NotSerialized) || memberType->HasFlags(eMetaClassFlag_NotSerialized))
      continue;
    SerializedVersionInfo::MemberDesc record;
    record.mName = m->mpName;
    record.mTypeName = memberType->GetTypeName();
    record.mTypeSymbolCrc = memberType->mHash.GetCRC();
    record.mSize = static_cast<int32_t>(memberType->mClassSize);
    record.mbBlocked = !memberType->HasFlags(eMetaClassFlag_NoBlock) && (m->mFlags & eMetaMemberFlag_NoBlock) == 0;
    const SerializedVersionInfo* memberInfo = GetSerializedVersionInfo(memberType);
    record.mVersionCrc = memberInfo ? memberInfo->mVersionCrc : 0;

    const uint8_t blocked = record.mbBlocked ? 1 : 0;
    info->mVersionCrc = CRC32(info->mVersionCrc, record.mName.data(), record.mName.size());
    info->mVersionCrc = CRC32(info->mVersionCrc, &record.mTypeSymbolCrc, 8);
    info->mVersionCrc = CRC32(info->mVersionCrc, &blocked, 1);
    info->mVersionCrc = CRC32(info->mVersionCrc, &record.mVersionCrc, 4);
    info->mMembers.push_back(std::move(record));
  }
  return eMetaOpResult_Succeeded;
}

}  // namespace Meta

SerializedVersionInfo* GetSerializedVersionInfo(MetaClassDescription* type) {
  if (!type) return nullptr;
  // Writers ask for a record per object written: once made, it is read
  // without the lock (published below with release order).
  if (SerializedVersionInfo* made = std::atomic_ref(type->mpVersionInfo).load(std::memory_order_acquire)) return made;
  ScopedCriticalSection lock(VersionLock());
  if (type->mpVersionInfo) return type->mpVersionInfo;
  std::vector<const MetaClassDescription*>& inProgress = InProgress();
  for (const MetaClassDescription* d : inProgress) {
    if (d == type) return nullptr;  // a member graph that loops: the inner use gets no record
  }
  SerializedVersionInfo* info = new (std::nothrow) SerializedVersionInfo();
  if (!info) return nullptr;
  inProgress.push_back(type);
  MetaOperation compute = type->GetOperationSpecialization(eMetaOp_GetVersionInfo);
  if (!compute) compute = &Meta::ComputeVersionInfo;
  compute(nullptr, type, nullptr, info);
  inProgress.pop_back();
  if (type == GetTypeDescriptionAddress<Symbol>()) {
    info->mTypeSymbolCrc = kSymbolTypeSymbol;
    info->mVersionCrc = kSymbolVersionCrc;
  }
  SerializedVersionInfo*& owned = CurrentRecords()[type];
  delete owned;  // left from a description that the registry forgot
  owned = info;
  std::atomic_ref(type->mpVersionInfo).store(info, std::memory_order_release);  // as SetVersionInfo, published
  return info;
}

void ReleaseSerializedVersionInfo(SerializedVersionInfo* info) {
  if (!info) return;
  ScopedCriticalSection lock(VersionLock());
  OwnedRecords& records = CurrentRecords();
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->second == info) {
      records.erase(it);
      break;
    }
  }
  delete info;
}

// --- Version files --------------------------------------------------------------------------

String MakeVersionFileName(uint64_t typeSymbol, uint32_t versionCrc, bool rawName) {
  String typeName;
  if (MetaClassDescription* d = MetaClassDescription::FindBySymbol(typeSymbol)) {
    typeName = rawName ? String(d->mpTypeInfoName) : d->GetTypeName();
  } else {
    typeName = Symbol(typeSymbol).AsString();
  }
  String name = String::Format("%s(%s).vers", typeName.c_str(), Base36(versionCrc).c_str());
  name.ReplaceAll("class ", "");
  name.MakeFileNameSafe();
  return name;
}

bool SerializedVersionInfo::WriteVersionFile(MetaStream& stream) const {
  if (stream.GetMode() != MetaStream::eMode_Write) return false;
  uint32_t marker = kFormatMarker;
  uint32_t format = kFileFormat;
  uint64_t symbol = mTypeSymbolCrc;
  uint32_t crc = mVersionCrc;
  int32_t size = mSize;
  bool blocked = mbBlocked;
  int32_t count = static_cast<int32_t>(mMembers.size());
  stream.SerializeUInt32(&marker);
  stream.SerializeUInt32(&format);
  stream.SerializeUInt64(&symbol);
  stream.SerializeUInt32(&crc);
  stream.SerializeInt32(&size);
  stream.SerializeBool(&blocked);
  stream.SerializeInt32(&count);
  for (const MemberDesc& m : mMembers) {
    String name = m.mName;
    uint64_t memberSymbol = m.mTypeSymbolCrc;
    int32_t memberSize = m.mSize;
    bool memberBlocked = m.mbBlocked;
    uint32_t memberCrc = m.mVersionCrc;
    stream.SerializeString(&name);
    stream.SerializeUInt64(&memberSymbol);
    stream.SerializeInt32(&memberSize);
    stream.SerializeBool(&memberBlocked);
    stream.SerializeUInt32(&memberCrc);
  }
  for (const MemberDesc& m : mMembers) {
    String typeName = m.mTypeName;
    stream.SerializeString(&typeName);
  }
  return true;
}

bool SerializedVersionInfo::ReadVersionFile(MetaStream& stream) {
  if (stream.GetMode() != MetaStream::eMode_Read) return false;
  uint32_t first = 0;
  stream.SerializeUInt32(&first);
  int32_t format = 0;
  if (first == kFormatMarker) {
    uint32_t number = 0;
    stream.SerializeUInt32(&number);
    if (number > kFileFormat) return false;
    format = 1;
  } else {
    // Format 0 opens with a text that is not used: skip it.
    if (first > BytesLeft(stream)) return false;
    stream.SetPos(stream.GetPos() + first);
  }

  if (format == 1) {
    stream.SerializeUInt64(&mTypeSymbolCrc);
  } else {
    String typeName;
    stream.SerializeString(&typeName);
    mTypeSymbolCrc = FindStoredType(typeName);
    if (mTypeSymbolCrc == 0) return false;  // neither the name nor its legacy translation is registered
  }
  stream.SerializeUInt32(&mVersionCrc);
  stream.SerializeInt32(&mSize);
  stream.SerializeBool(&mbBlocked);
  int32_t count = 0;
  stream.SerializeInt32(&count);
  // Smallest member record: two lengths (format 0) or a length and a Symbol
  // (format 1), a size, a bool and a CRC. A count the file cannot hold is
  // refused before anything is sized by it.
  const uint64_t smallest = format == 1 ? 4 + 8 + 4 + 1 + 4 : 4 + 4 + 4 + 1 + 4;
  if (stream.HasReadFault() || count < 0 || static_cast<uint64_t>(count) * smallest > BytesLeft(stream)) return false;

  mMembers.clear();
  mMembers.resize(static_cast<size_t>(count));
  for (MemberDesc& m : mMembers) {
    stream.SerializeString(&m.mName);
    if (format == 1) {
      stream.SerializeUInt64(&m.mTypeSymbolCrc);
    } else {
      stream.SerializeString(&m.mTypeName);
      m.mTypeSymbolCrc = FindStoredType(m.mTypeName);
    }
    stream.SerializeInt32(&m.mSize);
    stream.SerializeBool(&m.mbBlocked);
    stream.SerializeUInt32(&m.mVersionCrc);
    if (stream.HasReadFault()) return false;
  }
  if (BytesLeft(stream) > 0) {
    for (MemberDesc& m : mMembers) stream.SerializeString(&m.mTypeName);
  }
  return !stream.HasReadFault();
}

SerializedVersionInfo* LoadSerializedVersionInfo(uint64_t typeSymbol, uint32_t versionCrc) {
  ScopedCriticalSection lock(VersionLock());
  auto [entry, added] = LoadedRecords()[typeSymbol].try_emplace(versionCrc);
  LoadedRecord& record = entry->second;
  // Each pair is tried once; a failed attempt keeps answering none, so a
  // reader never remaps from a record that holds no members.
  if (!added) return record.mbLoaded ? &record.mInfo : nullptr;
  record.mInfo.mTypeSymbolCrc = typeSymbol;
  record.mInfo.mVersionCrc = versionCrc;

  String name = MakeVersionFileName(typeSymbol, versionCrc, false);
  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol(name), location);
  if (!location) {
    name = MakeVersionFileName(typeSymbol, versionCrc, true);
    ResourceLogicalLocation::LocateConcreteLocation(Symbol(name), location);
  }
  if (!location) return nullptr;

  MetaStream stream;
  Ptr<DataStream> data = location->OpenStream(Symbol(name), eResourceAccess_Read, 0);
  if (!data || !stream.Open(data, MetaStream::eMode_Read, 0)) return nullptr;
  SerializedVersionInfo loaded;
  loaded.mFileName = name;
  const bool ok = loaded.ReadVersionFile(stream);
  stream.Close();
  // A file that names another type or version than its file name is not this layout.
  if (!ok || loaded.mTypeSymbolCrc != typeSymbol || loaded.mVersionCrc != versionCrc) return nullptr;
  record.mInfo = std::move(loaded);
  record.mbLoaded = true;
  return &record.mInfo;
}

bool SaveSerializedVersionInfo(const SerializedVersionInfo& info) {
  ScopedCriticalSection lock(VersionLock());
  const String name = MakeVersionFileName(info.mTypeSymbolCrc, info.mVersionCrc, false);
  const Symbol key(name);
  if (ResourceLogicalLocation::ResourceExists(key)) return false;  // never overwritten
  Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(Symbol("<Tool>/Meta/"));
  if (!location || location->HasResource(key)) return false;
  Ptr<DataStream> data = location->CreateResource(name, eResourceAccess_Write);
  MetaStream stream;
  if (!data || !stream.Open(data, MetaStream::eMode_Write, 0)) {
    if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
      console->SetLevel(0);
      console->SetChannel("ResourceLocation");
      console->Printf("Unable to create version file \"%s\"\n", name.c_str());
    }
    return false;
  }
  info.WriteVersionFile(stream);
  return stream.Close() != 0;
}
