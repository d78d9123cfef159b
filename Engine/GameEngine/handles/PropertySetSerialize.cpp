// PropertySet: the type description, the stream layout, the object-cache
// hooks, asynchronous saving and the JSON import.
#include <cmath>
#include <cstdlib>
#include <map>

#include "handles/ObjectCacheManager.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"
#include "meta/MetaCrc.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStream.h"

namespace {

constexpr uint32_t kUnserializedBits = PropertySet::eFlag_Unserialized1000 | PropertySet::eFlag_Unserialized2000;

void* NewSet() { return new PropertySet(); }
void DeleteSet(void* p) { delete static_cast<PropertySet*>(p); }
void ConstructSet(void* p) {
  if (p) ::new (p) PropertySet();
}
void CopyConstructSet(void* p, const void* source) {
  if (!p) return;
  if (source) {
    ::new (p) PropertySet(*static_cast<const PropertySet*>(source));
  } else {
    ::new (p) PropertySet();
  }
}
void DestroySet(void* p) {
  if (p) static_cast<PropertySet*>(p)->~PropertySet();
}

bool IsPropertySetType(const MetaClassDescription* type) {
  return type && type == GetTypeDescriptionAddress<PropertySet>();
}

// Whether a parent handle is written: unloadable handles are; loaded ones
// unless they name a set with a generated name or a transient set.
bool WritesParent(const Handle<PropertySet>& h) {
  HandleObjectInfo* r = h.GetHandleObjectInfo();
  if (!r) return false;
  PropertySet* p = h.GetHandleObjectPointer();
  if (!p) return true;
  if (PropertySet::HasGeneratedName(r)) return false;
  return !p->mPropertyFlags.Test(PropertySet::eFlag_Transient);
}

int32_t SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) { return eMetaOpResult_Succeeded; }

void OnSaveDone(const AsyncStreamCompletion& completion) {
  if (PropertySet* set = static_cast<PropertySet*>(completion.mParams.mpUserData)) set->mPendingSave = 0;
}

int32_t SaveSet(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set) return eMetaOpResult_Failed;
  return Meta::SaveToResourceAsync(pObj, d, m, pUserData, &set->mPendingSave, &OnSaveDone);
}

int32_t DeleteSetResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  DeleteRequest* r = static_cast<DeleteRequest*>(pUserData);
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set && r && r->mpHandleObjectInfo) set = static_cast<PropertySet*>(r->mpHandleObjectInfo->mpObject);
  if (set) set->WaitForPendingSave();
  return Meta::DeleteFromLocation(pObj, d, m, pUserData);
}

int32_t CopySetResource(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  CopyRequest* r = static_cast<CopyRequest*>(pUserData);
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set && r && r->mpHandleObjectInfo) set = static_cast<PropertySet*>(r->mpHandleObjectInfo->mpObject);
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  if (r && set && set->mPendingSave && manager) {
    AsyncStreamParams params;
    // The bytes that the pending save is writing are the set's newest form.
    if (manager->GetParams(set->mPendingSave, params) && params.mpSecondStream) {
      return Meta::CopyThroughStream(params.mpSecondStream, d, r);
    }
  }
  return Meta::CopyFromLocation(pObj, d, m, pUserData);
}

int32_t TouchSet(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  if (!set) return eMetaOpResult_Failed;
  for (auto& entry : set->mKeyMap) {
    PropertyValue& v = entry.second.mValue;
    if (v.GetType()) Meta::PerformOperation(v.GetValuePtr(), v.GetType(), nullptr, eMetaOp_TouchHandles, pUserData);
  }
  for (Handle<PropertySet>& h : set->mParentList) {
    Meta::PerformOperation(&h, GetTypeDescription<Handle<PropertySet>>(), nullptr, eMetaOp_TouchHandles, pUserData);
  }
  return eMetaOpResult_Succeeded;
}

}  // namespace

const MetaObjectOperations MetaBuilder<PropertySet>::kOperations = {
    &NewSet, &DeleteSet, &ConstructSet, &CopyConstructSet, &DestroySet, nullptr};

void MetaBuilder<PropertySet>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "prop";
  static MetaMemberDescription sMembers[3];
  MetaMemberList<PropertySet> members(d, sMembers);
  members.Add("mPropVersion", &PropertySet::mPropVersion);
  members.Add("mPropertyFlags", &PropertySet::mPropertyFlags);
  members.Add("mParentList", &PropertySet::mParentList);
  // The key map is written by the set's own serialise operation.
  static MetaOperationDescription sOps[10];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &PropertySet::Serialize);
  ops.Add(eMetaOp_PostSerialize, &PropertySet::PostSerialize);
  ops.Add(eMetaOp_SetObjectName, &SetObjectName);
  ops.Add(eMetaOp_AddToCache, &PropertySet::OnAddToCache);
  ops.Add(eMetaOp_RemoveFromCache, &PropertySet::OnRemoveFromCache);
  ops.Add(eMetaOp_Load, &Meta::LoadFromResource);
  ops.Add(eMetaOp_Save, &SaveSet);
  ops.Add(eMetaOp_CopyResource, &CopySetResource);
  ops.Add(eMetaOp_DeleteResource, &DeleteSetResource);
  ops.Add(eMetaOp_TouchHandles, &TouchSet);
}

void RegisterPropertySetTypes() {
  Meta::RegisterToStringOps();
  Meta::RegisterConvertFromOps();
  Meta::RegisterFromStringOps();
  Meta::RegisterEquivalenceOps();
  Meta::RegisterCRC32Ops();
  Meta::RegisterIntrinsicSerializeOps();
  Meta::RegisterCoreTypeStreamOps();
  GetTypeDescription<PropertySet>();
  GetTypeDescription<Handle<PropertySet>>();
}

void PropertySet::WaitForPendingSave() {
  AsyncStreamManager* manager = AsyncStreamManager::Get();
  while (mPendingSave != 0) {
    const uint32_t pending = mPendingSave;
    if (manager) manager->Wait(pending);
    if (mPendingSave == pending) mPendingSave = 0;  // a stale handle must not keep us here
  }
}

// --- Serialize ------------------------------------------------------------------------------

int32_t PropertySet::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  MetaStream* s = static_cast<MetaStream*>(pStream);
  if (!set || !s) return eMetaOpResult_Failed;
  const uint32_t saved = set->mPropertyFlags.mFlags & kUnserializedBits;

  if (s->GetMode() == MetaStream::eMode_Write) {
    if (set->mPropVersion == 0) set->mPropVersion = 1;
    if (set->mPropertyFlags.Test(eFlag_Modified) && set->mpSelfRecord) set->mpSelfRecord->SetNonPurgable(false);
    set->mPropertyFlags.Clear(eFlag_Modified);
    set->mPropertyFlags.Clear(kUnserializedBits);
    List<Handle<PropertySet>> aside;
    aside.swap(set->mParentList);
    if (!set->mPropertyFlags.Test(eFlag_RunTime)) {
      for (const Handle<PropertySet>& h : aside) {
        if (WritesParent(h)) set->mParentList.push_back(h);
      }
    }
    const int32_t walked = Meta::SerializeMembers(set, d, m, s);
    set->mParentList.swap(aside);
    set->mPropertyFlags.Set(saved);
    if (walked != eMetaOpResult_Succeeded) return walked;

    int32_t result = eMetaOpResult_Succeeded;
    s->BeginBlock();
    // Groups by type; within a group, keys ascend (the map's order).
    std::map<MetaClassDescription*, std::vector<KeyInfo*, StdAllocator<KeyInfo*>>> groups;
    std::vector<MetaClassDescription*, StdAllocator<MetaClassDescription*>> order;
    for (auto& entry : set->mKeyMap) {
      MetaClassDescription* type = entry.second.mValue.GetType();
      if (!type) continue;
      auto& group = groups[type];
      if (group.empty()) order.push_back(type);
      group.push_back(&entry.second);
    }
    int32_t groupCount = static_cast<int32_t>(order.size());
    s->SerializeInt32(&groupCount);
    for (MetaClassDescription* type : order) {
      Symbol typeSymbol = type->GetDescriptionSymbol();
      s->SerializeSymbol(&typeSymbol);
      auto& group = groups[type];
      int32_t count = static_cast<int32_t>(group.size());
      s->SerializeInt32(&count);
      for (KeyInfo* info : group) {
        Symbol key = info->mKeyName;
        s->SerializeSymbol(&key);
        s->BeginKeySymbol(key, 0);
        const int32_t r = Meta::PerformSerialize(info->mValue.GetValuePtr(), type, nullptr, s);
        if (!Meta::IsSuccess(r)) result = eMetaOpResult_Failed;
        s->EndKeySymbol(key);
      }
    }
    s->EndBlock();
    return result;
  }

  // Reading.
  set->mPropVersion = 0;
  const uint32_t kept = set->mPropertyFlags.mFlags & eFlag_KeptByRead;
  const int32_t walked = Meta::SerializeMembers(set, d, m, s);
  if (walked != eMetaOpResult_Succeeded) {
    set->mPropertyFlags.Clear(kUnserializedBits);
    set->mPropertyFlags.Set(saved);
    return walked;
  }
  set->mPropertyFlags.Clear(eFlag_KeptByRead | eFlag_OwnsSelfRecord | kUnserializedBits);
  set->mPropertyFlags.Set(saved);
  const bool legacy = set->mPropVersion == 0;

  int32_t result = eMetaOpResult_Succeeded;
  s->BeginBlock();
  int32_t groupCount = 0;
  s->SerializeInt32(&groupCount);
  bool keysDone = false;
  for (int32_t g = 0; g < groupCount && !keysDone; ++g) {
    Symbol typeSymbol;
    if (legacy) {
      String name;
      s->SerializeString(&name);
      typeSymbol = Symbol(MapLegacyTypeName(name));
    } else {
      s->SerializeSymbol(&typeSymbol);
    }
    int32_t count = 0;
    s->SerializeInt32(&count);
    MetaClassDescription* type = MetaClassDescription::FindBySymbol(typeSymbol);
    if (!type || s->HasReadFault()) {
      set->mPropertyFlags.Clear(eFlag_KeptByRead);
      set->mPropertyFlags.Set(kept);
      return eMetaOpResult_Failed;
    }
    for (int32_t i = 0; i < count; ++i) {
      Symbol key;
      if (legacy) {
        String text;
        s->SerializeString(&text);
        key = Symbol(text);
      } else {
        s->SerializeSymbol(&key);
      }
      if (s->HasReadFault()) {
        keysDone = true;
        break;
      }
      PropertySet* holder = nullptr;
      KeyInfo* info = set->GetKeyInfo(key, eLookup_Create, &holder);
      if (!info || !holder) {
        keysDone = true;
        break;
      }
      s->BeginKeySymbol(key, 0);
      info->SetValue(holder, nullptr, type);
      const int32_t r = Meta::PerformSerialize(info->mValue.GetValuePtr(), type, nullptr, s);
      s->EndKeySymbol(key);
      if (!Meta::IsSuccess(r) || s->HasReadFault()) {
        // The keys read so far stay; the rest of the block is skipped. An answer
        // of 2 (nothing to read for the type) counts as success.
        keysDone = true;
        break;
      }
    }
  }
  if (keysDone) {
    s->SkipToEndOfBlock();
  } else if (set->mPropertyFlags.Test(eFlag_ExtraEmbeddedSet)) {
    PropertySet extra;
    if (Meta::SerializeObject(&extra, d, nullptr, s) != eMetaOpResult_Succeeded) result = eMetaOpResult_Failed;
  }
  s->EndBlock();

  for (Handle<PropertySet>& h : set->mParentList) {
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    if (!r || r->mObjectName == Symbol::EmptySymbol) continue;
    // Provisional: the asynchronous object-load service is not wired here; a
    // read off the main thread queues the record's own load request.
    r->RequestLoad();
  }
  set->mPropertyFlags.Clear(eFlag_KeptByRead);
  set->mPropertyFlags.Set(kept);
  return result;
}

int32_t PropertySet::PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  PropertySet* set = static_cast<PropertySet*>(pObj);
  const int32_t r = Meta::PostSerializeMembers(pObj, d, m, pStream);
  MetaStream* s = static_cast<MetaStream*>(pStream);
  if (set && s && s->GetMode() == MetaStream::eMode_Read) {
    // Parents that would close a cycle (this set, or a set that already
    // reaches this one) are dropped from the list read.
    const Symbol selfName = s->GetName();
    for (auto it = set->mParentList.begin(); it != set->mParentList.end();) {
      HandleObjectInfo* r = it->GetHandleObjectInfo();
      const bool self = r && selfName != Symbol::EmptySymbol && r->mObjectName == selfName;
      PropertySet* p = self ? nullptr : it->GetHandleObjectPointer();
      if (self || (p && (p == set || p->ReachesSetOrName(set, selfName)))) {
        it = set->mParentList.erase(it);
        continue;
      }
      if (p) p->AddChild(set, *it, false);
      ++it;
    }
  }
  return r == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : r;
}

// --- Object cache ---------------------------------------------------------------------------

int32_t PropertySet::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t r = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (r != eMetaOpResult_Succeeded) return r;
  PropertySet* set = static_cast<PropertySet*>(pObj);
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(pRecord);
  if (!set || !record) return eMetaOpResult_Succeeded;
  set->AdoptSelfRecord(record);
  if (!HasGeneratedName(record)) set->RegisterEmbeddedSets(record);
  return eMetaOpResult_Succeeded;
}

int32_t PropertySet::OnRemoveFromCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                       void* pRecord) {
  const int32_t r = HandleObjectInfo::DetachEmbeddedObjects(pObj, d, m, pRecord);
  if (r != eMetaOpResult_Succeeded) return r;
  PropertySet* set = static_cast<PropertySet*>(pObj);
  HandleObjectInfo* record = static_cast<HandleObjectInfo*>(pRecord);
  if (!set) return eMetaOpResult_Succeeded;
  if (!set->mpSelfRecord || !HasGeneratedName(set->mpSelfRecord)) set->ReleaseEmbeddedRecords();
  if (record && record->HasFlags(HandleObjectInfo::eFlag_CacheName)) set->DetachChildren();
  return eMetaOpResult_Succeeded;
}

void PropertySet::RegisterEmbeddedSets(HandleObjectInfo* ownerRecord) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache || !ownerRecord) return;
  for (auto& entry : mKeyMap) {
    if (!IsPropertySetType(entry.second.mValue.GetType())) continue;
    PropertySet* e = static_cast<PropertySet*>(entry.second.mValue.GetValuePtr());
    HandleBase h = cache->RegisterEmbeddedObject(MakeEmbeddedName(ownerRecord->mObjectName, entry.second.mKeyName),
                                                 e, GetTypeDescription<PropertySet>());
    HandleObjectInfo* r = h.GetHandleObjectInfo();
    if (r && r != cache->GetEmptyHandle().GetHandleObjectInfo()) e->AdoptSelfRecord(r);
    e->mPropertyFlags.Set(eFlag_Embedded);
  }
}

void PropertySet::ReleaseEmbeddedRecords() {
  for (auto& entry : mKeyMap) {
    if (!IsPropertySetType(entry.second.mValue.GetType())) continue;
    PropertySet* e = static_cast<PropertySet*>(entry.second.mValue.GetValuePtr());
    if (!e->mpSelfRecord) continue;
    e->ReleaseEmbeddedRecords();
    HandleObjectInfo* r = e->TakeSelfRecord();
    ReleaseRecordFromCache(r);
    r->ModifyHandleCount(-1);
  }
}

// --- JSON -----------------------------------------------------------------------------------

namespace {

// A small JSON reader with the callbacks of an event parser (null, boolean,
// integer, double, string, map start, key and end, array start and end).
// Comments ("//" and "/* */") are allowed; UTF-8 is not checked. Nesting is
// limited so that hostile text cannot exhaust the stack.
class JsonReader {
 public:
  JsonReader(PropertySet& root, const char* text, uint32_t length) : mText(text), mEnd(text + length) {
    mSets.push_back(&root);
  }
  bool Parse() {
    SkipSpace();
    if (!Value(0)) return false;
    SkipSpace();
    return mText == mEnd;
  }

 private:
  static constexpr int32_t kMaxDepth = 256;

  void SkipSpace() {
    for (;;) {
      while (mText < mEnd && (*mText == ' ' || *mText == '\t' || *mText == '\n' || *mText == '\r')) ++mText;
      if (mEnd - mText >= 2 && mText[0] == '/' && mText[1] == '/') {
        while (mText < mEnd && *mText != '\n') ++mText;
      } else if (mEnd - mText >= 2 && mText[0] == '/' && mText[1] == '*') {
        mText += 2;
        while (mEnd - mText >= 2 && !(mText[0] == '*' && mText[1] == '/')) ++mText;
        if (mEnd - mText < 2) {
          mText = mEnd;
          return;
        }
        mText += 2;
      } else {
        return;
      }
    }
  }

  bool Literal(const char* word) {
    const char* p = mText;
    for (; *word; ++word, ++p) {
      if (p >= mEnd || *p != *word) return false;
    }
    mText = p;
    return true;
  }

  // The key of the next value: the pending map key, else the array index.
  bool TakeKey(Symbol& key, bool& hasKey) {
    hasKey = false;
    if (mbHasPendingKey) {
      key = Symbol(mPendingKey.empty() ? String("Zero length JSON Key String") : mPendingKey);
      mbHasPendingKey = false;
      hasKey = true;
      return true;
    }
    if (!mIndexes.empty() && mInArray.back()) {
      key = Symbol(String(mIndexes.back()));
      ++mIndexes.back();
      hasKey = true;
    }
    return true;
  }

  template <class T>
  void Store(const T& value) {
    Symbol key;
    bool hasKey = false;
    TakeKey(key, hasKey);
    mSets.back()->SetKeyValue<T>(key, &value, true);
  }

  bool String_(String& out) {
    if (mText >= mEnd || *mText != '"') return false;
    ++mText;
    while (mText < mEnd && *mText != '"') {
      char c = *mText++;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (mText >= mEnd) return false;
      c = *mText++;
      switch (c) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          if (mEnd - mText < 4) return false;
          uint32_t code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = *mText++;
            code <<= 4;
            if (h >= '0' && h <= '9') code |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') code |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') code |= static_cast<uint32_t>(h - 'A' + 10);
            else return false;
          }
          AppendUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
    if (mText >= mEnd) return false;
    ++mText;
    return true;
  }

  static void AppendUtf8(String& out, uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  bool Number() {
    const char* start = mText;
    bool fraction = false;
    if (mText < mEnd && *mText == '-') ++mText;
    while (mText < mEnd && ((*mText >= '0' && *mText <= '9') || *mText == '.' || *mText == 'e' || *mText == 'E' ||
                            *mText == '+' || *mText == '-')) {
      if (*mText == '.' || *mText == 'e' || *mText == 'E') fraction = true;
      ++mText;
    }
    if (mText == start) return false;
    String text(start, mText);
    char* end = nullptr;
    if (!fraction) {
      const long long v = std::strtoll(text.c_str(), &end, 10);
      if (end && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX) {
        Store<int32_t>(static_cast<int32_t>(v));
        return true;
      }
    }
    const double d = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0') return false;
    Store<double>(d);
    return true;
  }

  bool Open(bool array, int32_t depth) {
    if (depth >= kMaxDepth) return false;
    Symbol key;
    bool hasKey = false;
    TakeKey(key, hasKey);
    const bool outermost = mInArray.empty();
    if (!outermost && hasKey) {
      PropertySet empty;
      PropertySet* top = mSets.back();
      top->SetKeyValue<PropertySet>(key, &empty, true);
      PropertySet* embedded = top->GetEmbeddedPropertySet(key, false);
      if (!embedded) return false;
      mSets.push_back(embedded);
    } else {
      mSets.push_back(mSets.back());
    }
    mInArray.push_back(array);
    mIndexes.push_back(0);
    return true;
  }

  void Close() {
    mSets.pop_back();
    mInArray.pop_back();
    mIndexes.pop_back();
  }

  bool Value(int32_t depth) {
    SkipSpace();
    if (mText >= mEnd) return false;
    const char c = *mText;
    if (c == '{') {
      ++mText;
      if (!Open(false, depth)) return false;
      SkipSpace();
      if (mText < mEnd && *mText == '}') {
        ++mText;
        Close();
        return true;
      }
      for (;;) {
        SkipSpace();
        mPendingKey = String();
        if (!String_(mPendingKey)) return false;
        mbHasPendingKey = true;
        SkipSpace();
        if (mText >= mEnd || *mText != ':') return false;
        ++mText;
        if (!Value(depth + 1)) return false;
        SkipSpace();
        if (mText < mEnd && *mText == ',') {
          ++mText;
          continue;
        }
        if (mText < mEnd && *mText == '}') {
          ++mText;
          Close();
          return true;
        }
        return false;
      }
    }
    if (c == '[') {
      ++mText;
      if (!Open(true, depth)) return false;
      SkipSpace();
      if (mText < mEnd && *mText == ']') {
        ++mText;
        Close();
        return true;
      }
      for (;;) {
        if (!Value(depth + 1)) return false;
        SkipSpace();
        if (mText < mEnd && *mText == ',') {
          ++mText;
          continue;
        }
        if (mText < mEnd && *mText == ']') {
          ++mText;
          Close();
          return true;
        }
        return false;
      }
    }
    if (c == '"') {
      String text;
      if (!String_(text)) return false;
      Store<String>(text);
      return true;
    }
    if (Literal("true")) {
      Store<bool>(true);
      return true;
    }
    if (Literal("false")) {
      Store<bool>(false);
      return true;
    }
    if (Literal("null")) {
      Store<int32_t>(0);
      return true;
    }
    return Number();
  }

  const char* mText;
  const char* mEnd;
  std::vector<PropertySet*, StdAllocator<PropertySet*>> mSets;
  std::vector<bool> mInArray;
  std::vector<int32_t, StdAllocator<int32_t>> mIndexes;
  String mPendingKey;
  bool mbHasPendingKey = false;
};

}  // namespace

bool PropertySet::ReadJSONText(const char* text, uint32_t length) {
  if (!text || length == 0) return false;
  JsonReader reader(*this, text, length);
  return reader.Parse();
}

bool PropertySet::ReadJSON(DataStream& stream) {
  const uint64_t size = stream.GetSize();
  if (size == 0 || size > 0x7FFFFFFFu) return false;
  char* buffer = static_cast<char*>(MainHeap::Alloc(static_cast<size_t>(size), 16));
  if (!buffer) return false;
  DataStreamOp op;
  op.mpBuffer = buffer;
  op.mSize = static_cast<uint32_t>(size);
  op.mOffset = 0;
  op.mProcessed = 0;
  const bool read = stream.Read(op) && op.mProcessed == size;
  const bool parsed = read && ReadJSONText(buffer, static_cast<uint32_t>(size));
  MainHeap::Free(buffer);
  return parsed;
}
