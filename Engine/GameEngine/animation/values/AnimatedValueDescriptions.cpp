// AnimatedValueDescriptions: the shared entries of the animated-value
// families, and the descriptions of KeyframedValueInterface, ScriptEnum and
// the path key.
#include "animation/values/AnimatedValueDescriptions.h"

#include "animation/playback/MixerFactories.h"
#include "animation/values/ComputedValues.h"
#include "core/MainHeap.h"
#include "meta/SerializedVersionInfo.h"

// Provides the shared, non-template part of how animated values are described, created, compared
// and read. The templates in the header call the version and key-count checks here before they
// trust stored keys, and use the cast and tangent names when they build their descriptions.
// ScriptEnum gets its operations by two routes, static records for its own description and heap
// records for a description built at run time. The end of the code instantiates the templates for
// the common value types.
void ObjectOpConstructNothing(void*) {}
void ObjectOpCopyConstructNothing(void*, const void*) {}

void ObjectOpCastToConcreteKeyframed(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj || !ppObjDescription) return;
  // A void pointer carries no base-class offset, so *ppObj must address the
  // KeyframedValueInterface part itself. Both results are read through keyed, so replacing *ppObj
  // last loses nothing.
  auto* keyed = static_cast<KeyframedValueInterface*>(*ppObj);
  *ppObjDescription = keyed->GetTypeDescription();
  *ppObj = keyed->GetMetaObject();
}

namespace AnimatedValueMeta {

bool StoredVersionMatches(MetaStream* stream, MetaClassDescription* d) {
  if (stream->GetFlags() & MetaStream::eStreamFlag_VersionsMatch) return true;
  const MetaVersionInfo* entry = stream->GetVersionInfo(d);
  // An unknown version on either side counts as a mismatch, which only sends SerializeKeyframed to
  // the member-by-member reader.
  if (!entry) return false;
  const SerializedVersionInfo* current = GetSerializedVersionInfo(d);
  return current && current->mVersionCrc == entry->mVersionCrc;
}

bool AcceptKeyCount(MetaStream* stream, uint32_t count, MetaClassDescription* d) {
  // Tested before the cast, because a count such as 3000000000 would turn negative as an int32_t.
  // ReadKeyframedDirect relies on this answer before it reserves memory for the keys.
  if (count <= static_cast<uint32_t>(INT32_MAX)) {
    return ContainerMeta::StoredCountFits(*stream, static_cast<int32_t>(count));  // reports a misfit
  }
  stream->AddError(0, String::Format("%s: a stored count of %u keys is more than the data holds",
                                     d ? d->GetTypeName().c_str() : "keyframed value", count));
  return false;
}

// The caller owns the five records and must keep them alive as long as the member; each key type
// passes its own static array, since the records are linked into one list.
void AddTangentModeNames(MetaMemberDescription& member, MetaEnumDescription (&records)[5]) {
  MetaEnumList(member, records)
      .Add("eTangentUnknown", eTangentUnknown)
      .Add("eTangentStepped", eTangentStepped)
      .Add("eTangentKnot", eTangentKnot)
      .Add("eTangentSmooth", eTangentSmooth)
      .Add("eTangentFlat", eTangentFlat);
}

}  // namespace AnimatedValueMeta

// --- KeyframedValueInterface -------------------------------------------------------------------

MetaClassDescription* KeyframedValueInterface::GetTypeDescription() const {
  return ::GetTypeDescription<KeyframedValueInterface>();
}

// The interface holds nothing but its virtual table, so a made or copied one
// is that table alone; building it in place keeps Destroy's virtual call valid.
const MetaObjectOperations MetaBuilder<KeyframedValueInterface>::kOperations = {
    &MetaObjectOps<KeyframedValueInterface>::New,
    &ObjectOpDeleteVirtual<KeyframedValueInterface>,
    &MetaObjectOps<KeyframedValueInterface>::Construct,
    &MetaObjectOps<KeyframedValueInterface>::CopyConstruct,
    &ObjectOpDestroyVirtual<KeyframedValueInterface>,
    &ObjectOpCastToConcreteKeyframed};

void MetaBuilder<KeyframedValueInterface>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NotSerialized);
  d.mpFirstMember = nullptr;
}

// --- ScriptEnum --------------------------------------------------------------------------------

namespace {

int32_t ScriptEnumEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  auto* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  // Success means only that the comparison ran; the verdict is in mbEqual. A null object on either
  // side compares unequal, even when both are null.
  info->mbEqual = pObj && info->mpOtherObject &&
                  *static_cast<const ScriptEnum*>(pObj) == *static_cast<const ScriptEnum*>(info->mpOtherObject);
  return eMetaOpResult_Succeeded;
}

int32_t ScriptEnumToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // A null destination is accepted and still succeeds, unlike ScriptEnumFromString, which fails
  // without a text.
  if (auto* out = static_cast<String*>(pUserData)) *out = static_cast<const ScriptEnum*>(pObj)->mCurValue;
  return eMetaOpResult_Succeeded;
}

int32_t ScriptEnumFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  const auto* text = static_cast<const String*>(pUserData);
  if (!pObj || !text) return eMetaOpResult_Failed;
  // The text is taken as it is, with no check against a list of permitted names.
  static_cast<ScriptEnum*>(pObj)->mCurValue = *text;
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<ScriptEnum>::BuildTypeDescription(MetaClassDescription& d) {
  static_assert(sizeof(ScriptEnum) == sizeof(String), "a ScriptEnum is its text");
  d.AddFlags(eMetaClassFlag_ScriptEnum);
  // Creation, copying and destruction are borrowed from String, which works only while a
  // ScriptEnum is exactly one String; a further field would break it, and the size assertion above
  // catches that.
  d.mpObjectOperations = GetTypeDescription<String>()->mpObjectOperations;
  static MetaOperationDescription sOperations[5];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_CreateAnimMixer, &CreateAnimMixer<AnimationMixer<ScriptEnum>>);
  operations.Add(eMetaOp_CreateComputedValue, &CreateScriptEnumComputedValue);
  operations.Add(eMetaOp_Equivalence, &ScriptEnumEquivalence);
  operations.Add(eMetaOp_ToString, &ScriptEnumToString);
  operations.Add(eMetaOp_FromString, &ScriptEnumFromString);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ScriptEnum>(d, sMembers).Add("mCurValue", &ScriptEnum::mCurValue);
}

bool ScriptEnum::RegisterAnimatedOperations(MetaClassDescription& d) {
  struct Operation {
    int32_t mId;
    MetaOperation mpFunction;
  };
  // These are the same five pairs as in BuildTypeDescription, so a change to one list belongs in
  // the other as well.
  const Operation operations[] = {
      {eMetaOp_CreateAnimMixer, &CreateAnimMixer<AnimationMixer<ScriptEnum>>},
      {eMetaOp_CreateComputedValue, &CreateScriptEnumComputedValue},
      {eMetaOp_Equivalence, &ScriptEnumEquivalence},
      {eMetaOp_ToString, &ScriptEnumToString},
      {eMetaOp_FromString, &ScriptEnumFromString},
  };
  // The records live as long as the heap-built description, which frees
  // them when the registry shuts down.
  for (const Operation& op : operations) {
    // Keeps an operation the description already has, and makes repeated calls harmless: after a
    // failed allocation, records installed so far stay and a later call adds only the rest.
    if (d.GetOperationSpecialization(op.mId)) continue;
    void* block = MainHeap::Alloc(sizeof(MetaOperationDescription), alignof(MetaOperationDescription));
    if (!block) return false;
    auto* record = ::new (block) MetaOperationDescription();
    record->id = op.mId;
    record->mpOpFn = op.mpFunction;
    // Installed last, so the description never holds a record whose id or function is still unset.
    d.InstallSpecializedMetaOperation(record);
  }
  return true;
}

// --- CompressedPathBlockingValue::CompressedPathInfoKey ---------------------------------------

void MetaBuilder<CompressedPathBlockingValue::CompressedPathInfoKey>::BuildTypeDescription(MetaClassDescription& d) {
  using K = CompressedPathBlockingValue::CompressedPathInfoKey;
  // One record per Add below; a new member needs a larger array.
  static MetaMemberDescription sMembers[4];
  MetaMemberList<K> members(d, sMembers);
  members.Add("mFocusAgentName", &K::mFocusAgentName);
  members.Add("mFocusAgentBoneName", &K::mFocusAgentBoneName);
  members.Add("mFocusAgentOffset", &K::mFocusAgentOffset);
  members.Add("mfDampingFactor", &K::mfDampingFactor);
}

#define ENGINE_ANIMATED_VALUE_INSTANCES(T) ENGINE_ANIMATED_VALUE_TEMPLATES(ENGINE_TEMPLATE_INSTANCE, T)
// Expands to seven specialisations for each of sixteen value types, 112 in all. The header names
// the same set through ENGINE_EXTERN_TEMPLATE, so a type added to its list is picked up here
// without an edit.
ENGINE_SHARED_ANIMATED_VALUE_TYPES(ENGINE_ANIMATED_VALUE_INSTANCES)
#undef ENGINE_ANIMATED_VALUE_INSTANCES
