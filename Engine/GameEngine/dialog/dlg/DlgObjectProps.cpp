// DlgObjectProps (DlgObjectProps.h): the sets, their stream form, checksum
// and description.
#include "dialog/dlg/DlgObjectProps.h"

#include <vector>

#include "containers/Set.h"
#include "handles/PropertySet.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

namespace {

// Language resource proxies belong to the text layer above this one: their
// values are recognised by the name of their type.
const Symbol kLangResProxyTypeName("LanguageResProxy");

// The flags and pointers of an object while its empty sets are detached for
// a write or a checksum; Restore puts them back.
class DetachedEmptySets {
 public:
  explicit DetachedEmptySets(DlgObjectProps& props)
      : mProps(props),
        mFlags(props.mFlags),
        mpUser(props.mpUserProps),
        mpProduction(props.mpProductionProps),
        mpExtra(props.mpExtraProps) {
    for (int32_t kind : DlgObjectProps::kKinds) props.DetachPropsIfEmpty(kind);
  }
  void Restore() {
    mProps.mFlags = mFlags;
    mProps.mpUserProps = mpUser;
    mProps.mpProductionProps = mpProduction;
    mProps.mpExtraProps = mpExtra;
  }

 private:
  DlgObjectProps& mProps;
  Flags mFlags;
  PropertySet* mpUser;
  PropertySet* mpProduction;
  PropertySet* mpExtra;
};

// Writes a set through the property-set serialiser. Whether the set holds its
// own handle record depends on who asked for its handle during this run, so
// that flag stays out of the stored form: the same keys write the same bytes.
int32_t SerializeOwnedSet(PropertySet& set, MetaStream& stream) {
  const uint32_t ownsRecord = set.mPropertyFlags.mFlags & PropertySet::eFlag_OwnsSelfRecord;
  set.mPropertyFlags.Clear(PropertySet::eFlag_OwnsSelfRecord);
  const int32_t result = Meta::PerformSerialize(&set, GetTypeDescription<PropertySet>(), nullptr, &stream);
  set.mPropertyFlags.Clear(PropertySet::eFlag_OwnsSelfRecord);
  set.mPropertyFlags.Set(ownsRecord);
  return result;
}

}  // namespace

DlgObjectProps::DlgObjectProps(const DlgObjectProps& other) { CopyFrom(other, true); }

DlgObjectProps& DlgObjectProps::operator=(const DlgObjectProps& other) {
  if (this != &other) CopyFrom(other, true);
  return *this;
}

DlgObjectProps::~DlgObjectProps() { DeleteAllProps(); }

PropertySet** DlgObjectProps::Slot(int32_t kind) {
  switch (kind) {
    case eUserProps: return &mpUserProps;
    case eProductionProps: return &mpProductionProps;
    case eExtraProps: return &mpExtraProps;
    default: return nullptr;
  }
}

PropertySet* const* DlgObjectProps::Slot(int32_t kind) const {
  return const_cast<DlgObjectProps*>(this)->Slot(kind);
}

PropertySet* DlgObjectProps::FindProps(int32_t kind) const {
  PropertySet* const* slot = Slot(kind);
  return slot ? *slot : nullptr;
}

PropertySet* DlgObjectProps::GetProps(int32_t kind) {
  PropertySet** slot = Slot(kind);
  if (!slot) return nullptr;
  if (!*slot) {
    *slot = new PropertySet();
    if (!*slot) return nullptr;
  }
  mFlags.Set(static_cast<uint32_t>(kind));
  return *slot;
}

void DlgObjectProps::DeleteProps(int32_t kind) {
  PropertySet** slot = Slot(kind);
  if (!slot) return;
  PropertySet* set = *slot;
  *slot = nullptr;
  mFlags.Clear(static_cast<uint32_t>(kind));
  delete set;
}

void DlgObjectProps::DeleteAllProps() {
  for (int32_t kind : kKinds) DeleteProps(kind);
}

void DlgObjectProps::DetachPropsIfEmpty(int32_t kind) {
  PropertySet** slot = Slot(kind);
  if (!slot || !*slot || (*slot)->GetNumKeys(false) != 0) return;
  *slot = nullptr;
  mFlags.Clear(static_cast<uint32_t>(kind));
}

void DlgObjectProps::CopyFrom(const DlgObjectProps& other, bool clearFirst) {
  if (&other == this) return;  // an import from itself would clear what it imports
  if (clearFirst) DeleteAllProps();
  for (int32_t kind : kKinds) {
    PropertySet* source = other.FindProps(kind);
    if (!source) continue;
    if (PropertySet* set = GetProps(kind)) set->ImportKeyValues(*source, false, false, Handle<PropertySet>(), true);
  }
}

void DlgObjectProps::VisitLangResProxies(int32_t kind, void (*visit)(void*, void*), void* context) const {
  PropertySet* set = FindProps(kind);
  if (!set) return;
  Set<Symbol> keys;
  set->GetKeys(keys, true);
  for (const Symbol& key : keys) {
    const MetaClassDescription* type = set->GetKeyMetaClassDescription(key);
    if (!type || type->mHash != kLangResProxyTypeName) continue;
    if (void* value = set->GetKeyValuePtr(key, true)) visit(value, context);
  }
}

void DlgObjectProps::RemoveLangResProxyKeys(int32_t kind, bool flush) {
  PropertySet* set = FindProps(kind);
  if (!set) return;
  Set<Symbol> keys;
  set->GetKeys(keys, false);
  bool removed = false;
  for (const Symbol& key : keys) {
    const MetaClassDescription* type = set->GetKeyMetaClassDescription(key);
    if (type && type->mHash == kLangResProxyTypeName) removed = set->RemoveKey(key) || removed;
  }
  if (removed && flush) set->ProcessPendingCallbacks(false);
}

void DlgObjectProps::RemoveLangResProxyKeys(bool flush) {
  for (int32_t kind : kKinds) RemoveLangResProxyKeys(kind, flush);
}

int32_t DlgObjectProps::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* props = static_cast<DlgObjectProps*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  if (stream.GetMode() == MetaStream::eMode_Write) {
    DetachedEmptySets detached(*props);
    int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
    for (int32_t kind : kKinds) {
      if (result != eMetaOpResult_Succeeded) break;
      if (PropertySet* set = props->FindProps(kind)) result = SerializeOwnedSet(*set, stream);
    }
    detached.Restore();
    return result == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : result;
  }
  // Reading replaces whatever sets the object had: their bits are read anew.
  props->DeleteAllProps();
  int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  for (int32_t kind : kKinds) {
    if (result != eMetaOpResult_Succeeded) break;
    if (!props->HasProps(kind)) continue;
    PropertySet* set = props->GetProps(kind);
    result = set ? SerializeOwnedSet(*set, stream) : static_cast<int32_t>(eMetaOpResult_OutOfMemory);
  }
  // After a failure, the bits of kinds not reached name no set.
  for (int32_t kind : kKinds) {
    if (!props->FindProps(kind)) props->mFlags.Clear(static_cast<uint32_t>(kind));
  }
  return result;
}

int32_t DlgObjectProps::PostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  auto* props = static_cast<DlgObjectProps*>(pObj);
  auto* stream = static_cast<MetaStream*>(pStream);
  int32_t result = Meta::PostSerializeMembers(pObj, d, m, pStream);
  for (int32_t kind : kKinds) {
    if (!Meta::IsSuccess(result)) break;
    if (!props->HasProps(kind)) continue;
    if (PropertySet* set = props->FindProps(kind)) {
      result = Meta::PerformPostSerialize(set, GetTypeDescription<PropertySet>(), nullptr, stream);
    }
  }
  return Meta::IsSuccess(result) ? eMetaOpResult_Succeeded : result;
}

int32_t DlgObjectProps::AddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj) return eMetaOpResult_Failed;
  auto* props = static_cast<DlgObjectProps*>(pObj);
  DetachedEmptySets detached(*props);
  int32_t result = Meta::ComputeCRC32(pObj, d, m, pInfo);
  for (int32_t kind : kKinds) {
    if (result == eMetaOpResult_Failed) break;
    if (PropertySet* set = props->FindProps(kind)) {
      result = Meta::PerformOperation(set, GetTypeDescription<PropertySet>(), nullptr, eMetaOp_AddToCRC32, pInfo);
    }
  }
  detached.Restore();
  return result == eMetaOpResult_Failed ? eMetaOpResult_Failed : eMetaOpResult_Succeeded;
}

void MetaBuilder<DlgObjectProps>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark8);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgObjectProps>(d, sMembers).Add("mFlags", &DlgObjectProps::mFlags, eMetaMemberFlag_Mark20);
  static MetaOperationDescription sOps[4];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &DlgObjectProps::Serialize);
  ops.Add(eMetaOp_PostSerialize, &DlgObjectProps::PostSerialize);
  ops.Add(eMetaOp_AddToCRC32, &DlgObjectProps::AddToCRC32);
  ops.Add(4, &Meta::Handled);
}
