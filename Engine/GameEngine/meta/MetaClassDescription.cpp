#include "meta/MetaClassDescription.h"
#include "meta/SerializedVersionInfo.h"

#include <atomic>
#include <cstring>

#include "core/Assert.h"
#include "core/Crc.h"
#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "core/ScopedCriticalSection.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/EventLogHooks.h"
#include "platform/base/Thread.h"

namespace {

// The registry: a singly linked list through mpNext. Its lock is re-entrant
// because the alias lookup of FindBySymbol looks up again under it.
MetaClassDescription* gpRegistryHead = nullptr;

CriticalSection& RegistryLock() {
  static CriticalSection sLock;  // made on first use, thread-safely
  return sLock;
}

// The Symbol under which an old phoneme-table map name was stored; it finds
// the description of the current map type.
constexpr uint64_t kPhonemeMapAliasSymbol = 0x864794AA58A0278Bull;
constexpr const char* kPhonemeMapName = "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>";

// Extensions of sound files that no description claims; they are loaded as
// "SoundData". Compared ignoring case, as the registered extensions are.
constexpr const char* kSoundExtensions[] = {"wav", "vox", "aud", "mp3", "ogg",
                                            "aif", "wma", "wmv", "mid", "mod"};

// Old type names of stored data, then their current names.
constexpr const char* kLegacyTypeNames[][2] = {
    {"D3DTexture", "R7Texture"},
    {"D3DVertexBuffer", "R7VertexBuffer"},
    {"D3DIndexBuffer", "R7IndexBuffer"},
    {"D3DPixelShader", "R7PixelShader"},
    {"R7VertexBufferSample<R7PositionSampleData>", "R7VertexBufferSample<R7PositionSampleData,R7HeapAllocator>"},
    {"R7VertexBufferSample<R7NormalSampleData>", "R7VertexBufferSample<R7NormalSampleData,R7HeapAllocator>"},
};

// Records the event "Meta Class Initialized" with the name Symbol (level 10).
void RecordClassInitializedEvent(const Symbol& name) {
  EventLogCalls::BeginEvent("Engine\\GameEngine\\Meta", 616);
  EventLogCalls::AddEventDatumSymbol("Meta Class Initialized", name, 10, 0);
  EventLogCalls::EndEvent();
}

// The cached version record is owned by the version-record store.
void ReleaseVersionInfo(SerializedVersionInfo* info) { ReleaseSerializedVersionInfo(info); }

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const uint8_t ca = gCaseFoldTable[static_cast<uint8_t>(*a)];
    const uint8_t cb = gCaseFoldTable[static_cast<uint8_t>(*b)];
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// Moves d (found after prev, or the head when prev is null) to the front.
// Called under the registry lock.
void MoveToFront(MetaClassDescription* prev, MetaClassDescription* d) {
  if (!prev) return;
  prev->mpNext = d->mpNext;
  d->mpNext = gpRegistryHead;
  gpRegistryHead = d;
}

String MapNames(const String& name, int from, int to) {
  String result = name;
  for (const auto& pair : kLegacyTypeNames) {
    const uint32_t position = result.find(pair[from]);
    if (position != String::npos) {
      result.replace(position, static_cast<uint32_t>(std::strlen(pair[from])), pair[to]);
    }
  }
  return result;
}

std::atomic_ref<uint32_t> FlagsWord(const uint32_t& flags) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(flags));
}

}  // namespace

// --- Identity --------------------------------------------------------------------------

void MetaClassDescription::Initialize(const char* typeInfoName) {
  mpTypeInfoName = typeInfoName;
  mHash = Symbol(GetTypeName());
  RecordClassInitializedEvent(mHash);
}

String MetaClassDescription::GetTypeName() const {
  String name(mpTypeInfoName);
  StripTypeNamePrefixes(name);
  return name;
}

// Initialize keeps it in mHash; the name is cleaned and hashed only before.
Symbol MetaClassDescription::GetDescriptionSymbol() const {
  return mHash != Symbol::EmptySymbol ? mHash : Symbol(GetTypeName());
}

bool MetaClassDescription::IsInitialized() const {
  return (FlagsWord(mFlags).load(std::memory_order_acquire) & eMetaClassFlag_Initialized) != 0;
}

void MetaClassDescription::AddFlags(uint32_t flags) {
  FlagsWord(mFlags).fetch_or(flags, std::memory_order_relaxed);
}

// --- Registry ----------------------------------------------------------------------------

void MetaClassDescription::Insert() {
  ScopedCriticalSection lock(RegistryLock());
  mpNext = gpRegistryHead;
  gpRegistryHead = this;
  // Last, with release order: a getter that sees the flag sees every field.
  FlagsWord(mFlags).fetch_or(eMetaClassFlag_Initialized, std::memory_order_release);
}

MetaClassDescription* MetaClassDescription::FindBySymbol(uint64_t symbol) {
  ScopedCriticalSection lock(RegistryLock());
  MetaClassDescription* prev = nullptr;
  for (MetaClassDescription* d = gpRegistryHead; d; prev = d, d = d->mpNext) {
    if (d->MatchesSymbol(symbol)) {
      MoveToFront(prev, d);
      return d;
    }
  }
  if (symbol == kPhonemeMapAliasSymbol) return FindBySymbol(Symbol(kPhonemeMapName));
  return nullptr;
}

MetaClassDescription* MetaClassDescription::FindBySymbol(const Symbol& symbol) {
  return FindBySymbol(symbol.GetCRC());
}

MetaClassDescription* MetaClassDescription::FindByExtension(const char* extension) {
  if (!extension || !*extension) return nullptr;
  {
    ScopedCriticalSection lock(RegistryLock());
    MetaClassDescription* prev = nullptr;
    for (MetaClassDescription* d = gpRegistryHead; d; prev = d, d = d->mpNext) {
      if (d->mpExt && EqualsIgnoringCase(d->mpExt, extension)) {
        MoveToFront(prev, d);
        return d;
      }
    }
  }
  for (const char* sound : kSoundExtensions) {
    if (EqualsIgnoringCase(sound, extension)) return FindBySymbol(Symbol("SoundData"));
  }
  return nullptr;
}

MetaClassDescription* MetaClassDescription::GetFirstRegistered() {
  ScopedCriticalSection lock(RegistryLock());
  return gpRegistryHead;
}

void MetaClassDescription::Release() {
  if (mpVersionInfo) {
    ReleaseVersionInfo(mpVersionInfo);
    mpVersionInfo = nullptr;
  }
  MetaMemberDescription* member = mpFirstMember;
  while (member) {
    MetaMemberDescription* next = member->mpNextMember;
    member->ReleaseValueLists();
    if (member->mFlags & eMetaMemberFlag_HeapBuilt) {
      MainHeap::Free(member);
    } else {
      *member = MetaMemberDescription{};
    }
    member = next;
  }
  mpFirstMember = nullptr;
}

void MetaClassDescription::ShutdownRegistry() {
  MetaClassDescription* d = gpRegistryHead;
  while (d) {
    MetaClassDescription* next = d->mpNext;
    if (d->mFlags & eMetaClassFlag_HeapBuilt) {
      MetaOperationDescription* op = d->mpFirstOperation;
      while (op) {
        MetaOperationDescription* nextOp = op->mpNext;
        MainHeap::Free(op);
        op = nextOp;
      }
      d->mpFirstOperation = nullptr;
      d->Release();
      MainHeap::Free(const_cast<char*>(d->mpTypeInfoName));
      MainHeap::Free(d->mpSerializeAccel);
      delete d;
    } else {
      d->Release();
      MainHeap::Free(d->mpSerializeAccel);
      // Every field zero, the flags included: the getter builds it anew on its
      // next call (an engine restart registers every type again).
      *d = MetaClassDescription{};
    }
    d = next;
  }
  gpRegistryHead = nullptr;
}

// --- Members -------------------------------------------------------------------------------

MetaMemberDescription* MetaClassDescription::GetMemberDescription(const char* name) const {
  if (!name) return nullptr;
  for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) {
    if (m->mpName && std::strcmp(m->mpName, name) == 0) return m;
  }
  return nullptr;
}

MetaMemberDescription* MetaClassDescription::GetMemberDescription(const String& name) const {
  return GetMemberDescription(name.c_str());
}

void* MetaClassDescription::CastToBaseClass(void* pObj, const MetaClassDescription* pBase) {
  if (this == pBase) return pObj;
  for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) {
    if (!(m->mFlags & eMetaMemberFlag_BaseClass) || !m->mpMemberDesc) continue;
    void* sub = m->mpMemberDesc->CastToBaseClass(static_cast<char*>(pObj) + m->mOffset, pBase);
    if (sub) return sub;
  }
  return nullptr;
}

bool MetaClassDescription::IsDerivedFrom(const MetaClassDescription* pBase) const {
  if (this == pBase) return true;
  if (!pBase) return false;
  for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) {
    if ((m->mFlags & eMetaMemberFlag_BaseClass) && m->mpMemberDesc &&
        m->mpMemberDesc->IsDerivedFrom(pBase)) {
      return true;
    }
  }
  return false;
}

// --- Meta-operations ------------------------------------------------------------------------

void MetaClassDescription::InstallSpecializedMetaOperation(MetaOperationDescription* pRecord) {
  if (!pRecord) return;
  for (MetaOperationDescription* r = mpFirstOperation; r; r = r->mpNext) {
    if (r->id == pRecord->id) return;
  }
  pRecord->mpNext = mpFirstOperation;
  mpFirstOperation = pRecord;
}

MetaOperation MetaClassDescription::GetOperationSpecialization(int32_t id) const {
  for (MetaOperationDescription* r = mpFirstOperation; r; r = r->mpNext) {
    if (r->id == id) return r->mpOpFn;
  }
  return nullptr;
}

// --- Object operations ------------------------------------------------------------------------

void* MetaClassDescription::New() const {
  if (!mpObjectOperations || !mpObjectOperations->mpNew) return nullptr;
  return mpObjectOperations->mpNew();
}

void MetaClassDescription::Delete(void* pObj) const {
  if (pObj && mpObjectOperations && mpObjectOperations->mpDelete) mpObjectOperations->mpDelete(pObj);
}

void MetaClassDescription::CastToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) const {
  if (mpObjectOperations && mpObjectOperations->mpCastToConcrete) {
    mpObjectOperations->mpCastToConcrete(ppObj, ppObjDescription);
  }
}

void ObjectOpDeletePlain(void* pObj) { MainHeap::Free(pObj); }

void ObjectOpDestroyNoOp(void*) {}

void* MetaClassDescription::operator new(size_t size) noexcept {
  return PooledBlock::Alloc(nullptr, size, "MetaClassDescription");
}

void MetaClassDescription::operator delete(void* pMemory) noexcept {
  PooledBlock::Free(nullptr, pMemory, sizeof(MetaClassDescription));
}

// --- Names ------------------------------------------------------------------------------------

void StripTypeNamePrefixes(String& name) {
  name.ReplaceAll("class ", "");
  name.ReplaceAll("struct ", "");
  name.ReplaceAll("enum ", "");
  name.ReplaceAll("std::", "");
  name.RemoveSpaces();
}

String MapLegacyTypeName(const String& name) { return MapNames(name, 0, 1); }

String MapToLegacyTypeName(const String& name) { return MapNames(name, 1, 0); }

void Meta::Initialize() {}

// --- Getter lock --------------------------------------------------------------------------------

namespace {
// A number of the calling thread that is never 0 (the free lock word).
uint32_t GetterThreadToken() {
  static std::atomic<uint32_t> sNext{0};
  thread_local uint32_t tToken = 0;
  while (tToken == 0) tToken = sNext.fetch_add(1, std::memory_order_relaxed) + 1;
  return tToken;
}
}  // namespace

MetaGetterLock::MetaGetterLock(uint32_t& word, const char* typeName) : mWord(word) {
  static_cast<void>(typeName);  // read only by the report
  std::atomic_ref<uint32_t> lock(mWord);
  const uint32_t self = GetterThreadToken();
  int32_t tries = 0;
  for (uint32_t owner = 0; !lock.compare_exchange_weak(owner, self, std::memory_order_acquire,
                                                       std::memory_order_relaxed);
       owner = 0) {
    if (owner == self) {
      // The builder of this type asked for the type itself (a member-type
      // cycle): waiting would be waiting for ourselves. The caller answers
      // the description being built; the builders need fixing.
      ENGINE_ASSERT(owner != self, "the description of %s is asked for while it is being built", typeName);
      return;
    }
    if (owner != 0 && tries > 1000) Thread::Sleep(1);
    ++tries;
  }
  mbHeld = true;
}

MetaGetterLock::~MetaGetterLock() {
  if (mbHeld) std::atomic_ref<uint32_t>(mWord).store(0, std::memory_order_release);
}

void MetaDetail::BuildDescription(MetaClassDescription& d, uint32_t& lock, const char* name, uint32_t size,
                                  const MetaObjectOperations* operations,
                                  void (*build)(MetaClassDescription&)) {
  MetaGetterLock held(lock, name);
  if (!held.IsHeld()) return;  // asked for by its own builder: the description being built
  if (d.IsInitialized()) return;
  d.Initialize(name);
  d.mClassSize = size;
  d.mpObjectOperations = operations;
  build(d);
  d.Insert();
}
