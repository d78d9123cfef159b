// The descriptions and meta-operations of the core value types
// (CoreTypeDescriptions.h).
#include "core/BinaryBuffer.h"
#include "core/Color.h"
#include "core/DateStamp.h"
#include "core/PhonemeKey.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/UID.h"
#include "core/Vector.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/Meta.h"

namespace {

// The value types' own text and equality forms as meta-operations.
template <class T>
int32_t ValueToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  // Without an output String the conversion is skipped and the answer is still 1; 0 means only
  // that there was no object.
  if (String* out = static_cast<String*>(pUserData)) *out = static_cast<const T*>(pObj)->ToString();
  return eMetaOpResult_Succeeded;
}

// The answer is the type's own verdict on the text, so a caller can tell a refused text from one
// that was read. The text is fetched through Meta::FromStringSourceText instead of being cast from
// pUserData here.
template <class T>
int32_t ValueFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  return static_cast<T*>(pObj)->FromString(Meta::FromStringSourceText(pUserData)) ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// The verdict travels in info->mbEqual; the return value says only whether the question could be
// put. Two different values therefore still answer 1, with mbEqual false, and a caller has to read
// both.
template <class T>
int32_t ValueEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  // The null tests come first because both pointers are dereferenced in the call. A missing object
  // on either side counts as unequal, even when both are missing.
  info->mbEqual = pObj && info->mpOtherObject &&
                  static_cast<const T*>(pObj)->IsEquivalent(*static_cast<const T*>(info->mpOtherObject));
  return eMetaOpResult_Succeeded;
}

// ToString, FromString and Equivalence of a value type.
template <class T>
void AddTextAndEquivalence(MetaOperationList& operations) {
  // T needs ToString, FromString and IsEquivalent members, since taking these addresses
  // instantiates all three templates. The caller's list must have three records free.
  operations.Add(eMetaOp_ToString, &ValueToString<T>);
  operations.Add(eMetaOp_FromString, &ValueFromString<T>);
  operations.Add(eMetaOp_Equivalence, &ValueEquivalence<T>);
}

// The array is taken by reference with its bound, so a builder whose record array is not exactly
// three long does not compile.
template <class T>
void AddTextAndEquivalence(MetaClassDescription& d, MetaOperationDescription (&records)[3]) {
  MetaOperationList operations(d, records);
  AddTextAndEquivalence<T>(operations);
}

// Serialise (its own binary form), then text and equivalence.
template <class T>
void AddSerializeTextAndEquivalence(MetaClassDescription& d, MetaOperationDescription (&records)[4],
                                    MetaOperation serialize) {
  MetaOperationList operations(d, records);
  // One record for the serialise operation plus the three of AddTextAndEquivalence make up the
  // bound of four.
  operations.Add(eMetaOp_Serialize, serialize);
  AddTextAndEquivalence<T>(operations);
}

// --- Symbol ----------------------------------------------------------------------------------

int32_t SymbolEquivalence(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  // Same contract as ValueEquivalence, but the comparison is Symbol's static two-argument
  // function, so the template does not fit.
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  info->mbEqual = pObj && info->mpOtherObject &&
                  Symbol::MetaEquivalence(*static_cast<const Symbol*>(pObj),
                                          *static_cast<const Symbol*>(info->mpOtherObject));
  return eMetaOpResult_Succeeded;
}

// Handles one source type, String, and hands everything else to the default conversion with its
// arguments untouched. That includes a null object or null info, so the answer for those is the
// default's.
int32_t SymbolConvertFrom(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription* pContext,
                          void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  // The source type is recognised by the address of its description, so this is an exact match on
  // String. info is tested before its fields are read.
  if (pObj && info && info->mpFromObject && info->mpFromObjDescription == GetTypeDescriptionAddress<String>()) {
    Symbol::MetaConvertFromString(static_cast<Symbol*>(pObj), *static_cast<const String*>(info->mpFromObject));
    return eMetaOpResult_Succeeded;
  }
  return Meta::ConvertFrom(pObj, pObjDescription, pContext, pUserData);
}

int32_t SymbolToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  Symbol::MetaToString(*static_cast<const Symbol*>(pObj), static_cast<String*>(pUserData));
  return eMetaOpResult_Succeeded;
}

// The answer is 1 for every text, so unlike ValueFromString this conversion never reports a text
// as unreadable.
int32_t SymbolFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  Symbol::MetaFromString(static_cast<Symbol*>(pObj), static_cast<const String*>(pUserData));
  return eMetaOpResult_Succeeded;
}

// --- Transform: through the text operations of its two members' types ---------------------------

int32_t TransformToString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  const Transform& t = *static_cast<const Transform*>(pObj);
  String rotation;
  String translation;
  // Each half is produced by its member type's registered text operation, so a change to the
  // Quaternion or Vector3 format also changes this one. An identity rotation with translation (1,
  // 2, 3) gives 0.000000,0.000000,0.000000,1.000000|1.000000,2.000000,3.000000.
  Meta::ToString(t.mRot, rotation);
  Meta::ToString(t.mTrans, translation);
  if (String* out = static_cast<String*>(pUserData)) *out = rotation + "|" + translation;
  return eMetaOpResult_Succeeded;
}

int32_t TransformFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj) return eMetaOpResult_Failed;
  const String* text = static_cast<const String*>(pUserData);
  // No text at all leaves the transform as it is and answers 1, whereas a text without the bar
  // answers 0.
  if (!text) return eMetaOpResult_Succeeded;
  // The first bar splits the text. In "0,0,0,1|1,2,3" it is at index 7, so the rotation gets the 7
  // characters before it and the translation everything from index 8. A second bar would end up in
  // the translation text.
  const uint32_t bar = text->find('|');
  // A text without the bar is not a transform's: nothing changes, and the
  // answer is 0 rather than 1, so that a caller (a script conversion, a
  // property read from text) does not take the unchanged value for the one
  // it asked to read. The member conversions' answers are not looked at.
  if (bar == String::npos) return eMetaOpResult_Failed;
  Transform& t = *static_cast<Transform*>(pObj);
  Meta::FromString(t.mRot, text->Substr(0, bar));
  Meta::FromString(t.mTrans, text->Substr(bar + 1));
  return eMetaOpResult_Succeeded;
}

// --- Unique-id bases: the object answers its complete object and description ----------------------

template <class T>
void UIDCastToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  // Pointer and description are replaced together or not at all, because a new address paired with
  // the old description would be read as the wrong type.
  if (!ppObj || !*ppObj || !ppObjDescription) return;
  // A cast from void* applies no offset, so *ppObj must be the address of the T part itself. The
  // address GetMetaObject gives back can differ from it when the id base is not at the start of
  // the complete object.
  T* object = static_cast<T*>(*ppObj);
  MetaClassDescription* concrete = object->GetTypeDescription();
  if (!concrete) return;  // the class does not tell: the value stays as it is
  *ppObjDescription = concrete;
  *ppObj = object->GetMetaObject();
}

// Copies the type's standard table and replaces the cast entry alone, so the other object
// operations stay those of MetaObjectOps<T>. Being constexpr, it lets the tables below be filled
// at compile time, independent of the order in which sources initialise.
template <class T>
constexpr MetaObjectOperations WithUIDCast() {
  MetaObjectOperations table = MetaObjectOps<T>::kTable;
  table.mpCastToConcrete = &UIDCastToConcrete<T>;
  return table;
}

}  // namespace

void MetaBuilder<Symbol>::BuildTypeDescription(MetaClassDescription& d) {
  // The record arrays here and in the other builders are static so that they outlive the call.
  // Each bound equals the number of Add calls that use the array; a new member or operation needs
  // a larger bound.
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[4];
  d.AddFlags(eMetaClassFlag_Mark400000 | eMetaClassFlag_NoBlock);
  // Serialise is not among these four: Meta::RegisterCoreTypeStreamOps installs it separately, so
  // the description lacks it until that has run.
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Equivalence, &SymbolEquivalence);
  operations.Add(eMetaOp_ConvertFrom, &SymbolConvertFrom);
  operations.Add(eMetaOp_ToString, &SymbolToString);
  operations.Add(eMetaOp_FromString, &SymbolFromString);
  MetaMemberList<Symbol>(d, sMembers).Add("mCrc64", &Symbol::mCrc64);
}

void MetaBuilder<Vector2>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[3];
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock);
  // No serialise operation goes in here, so streaming a Vector2 uses the member-wise default.
  AddTextAndEquivalence<Vector2>(d, sOperations);
  MetaMemberList<Vector2> members(d, sMembers);
  members.Add("x", &Vector2::x);
  members.Add("y", &Vector2::y);
}

void MetaBuilder<Vector3>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  static MetaOperationDescription sOperations[4];
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock);
  // SerializeVector3 writes the three floats directly and does not consult the members described
  // below. A change to the member list alone would not change the stream form.
  AddSerializeTextAndEquivalence<Vector3>(d, sOperations, &Meta::SerializeVector3);
  MetaMemberList<Vector3> members(d, sMembers);
  members.Add("x", &Vector3::x);
  members.Add("y", &Vector3::y);
  members.Add("z", &Vector3::z);
}

void MetaBuilder<Polar>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  static MetaOperationDescription sOperations[3];
  AddTextAndEquivalence<Polar>(d, sOperations);
  MetaMemberList<Polar> members(d, sMembers);
  members.Add("mR", &Polar::mR);
  members.Add("mTheta", &Polar::mTheta);
  members.Add("mPhi", &Polar::mPhi);
}

void MetaBuilder<Color>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  static MetaOperationDescription sOperations[3];
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock);
  AddTextAndEquivalence<Color>(d, sOperations);
  MetaMemberList<Color> members(d, sMembers);
  members.Add("r", &Color::r);
  members.Add("g", &Color::g);
  members.Add("b", &Color::b);
  members.Add("a", &Color::a);
}

void MetaBuilder<ColorHDR>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  static MetaOperationDescription sOperations[3];
  d.AddFlags(eMetaClassFlag_NoBlock);
  // Equivalence counts the intensity but the text form leaves it out, so text cannot stand in for
  // the whole value.
  AddTextAndEquivalence<ColorHDR>(d, sOperations);
  MetaMemberList<ColorHDR> members(d, sMembers);
  members.Add("r", &ColorHDR::r);
  members.Add("g", &ColorHDR::g);
  members.Add("b", &ColorHDR::b);
  members.Add("intensity", &ColorHDR::intensity);
}

void MetaBuilder<Quaternion>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  static MetaOperationDescription sOperations[4];
  d.AddFlags(eMetaClassFlag_Mark4 | eMetaClassFlag_NoBlock);
  // Equivalence compares components, not rotations: (0, 0, 0, 1) and (0, 0, 0, -1) turn nothing
  // and still count as different.
  AddSerializeTextAndEquivalence<Quaternion>(d, sOperations, &Meta::SerializeQuaternion);
  MetaMemberList<Quaternion> members(d, sMembers);
  members.Add("x", &Quaternion::x);
  members.Add("y", &Quaternion::y);
  members.Add("z", &Quaternion::z);
  members.Add("w", &Quaternion::w);
}

void MetaBuilder<Transform>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  static MetaOperationDescription sOperations[2];
  // Only the text forms are special. Equivalence and serialise have no record here and fall to the
  // defaults.
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_ToString, &TransformToString);
  operations.Add(eMetaOp_FromString, &TransformFromString);
  MetaMemberList<Transform> members(d, sMembers);
  members.Add("mRot", &Transform::mRot);
  members.Add("mTrans", &Transform::mTrans);
}

void MetaBuilder<PhonemeKey>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[5];
  static MetaOperationDescription sOperations[4];
  MetaOperationList operations(d, sOperations);
  // Text works in one direction only: a key can be read from text but not written to it. The
  // records are added singly because AddTextAndEquivalence would register ValueToString instead.
  operations.Add(eMetaOp_ToString, &Meta::ToStringNotImplemented);
  // This operation runs the member pass, so the five members below decide what a stream holds,
  // unlike Vector3. It also turns every answer but 1 into 0, so an out-of-memory 3 from a member
  // reaches the caller as 0.
  operations.Add(eMetaOp_Serialize, &Meta::SerializePhonemeKey);
  operations.Add(eMetaOp_FromString, &ValueFromString<PhonemeKey>);
  operations.Add(eMetaOp_Equivalence, &ValueEquivalence<PhonemeKey>);
  MetaMemberList<PhonemeKey> members(d, sMembers);
  members.Add("mPhoneme", &PhonemeKey::mPhoneme);
  members.Add("mFadeInTime", &PhonemeKey::mFadeInTime);
  members.Add("mHoldTime", &PhonemeKey::mHoldTime);
  members.Add("mFadeOutTime", &PhonemeKey::mFadeOutTime);
  members.Add("mTargetContribution", &PhonemeKey::mTargetContribution);
}

void MetaBuilder<DateStamp>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[9];
  // The nine fields carry the names and order of the C library's tm structure. No operation list
  // is made, so the defaults serve this type.
  MetaMemberList<DateStamp> members(d, sMembers);
  members.Add("mSec", &DateStamp::mSec);
  members.Add("mMin", &DateStamp::mMin);
  members.Add("mHour", &DateStamp::mHour);
  members.Add("mMday", &DateStamp::mMday);
  members.Add("mMon", &DateStamp::mMon);
  members.Add("mYear", &DateStamp::mYear);
  members.Add("mWday", &DateStamp::mWday);
  members.Add("mYday", &DateStamp::mYday);
  members.Add("mIsdst", &DateStamp::mIsdst);
}

void MetaBuilder<BinaryBuffer>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  // Only the count is described, so a walk over the members never meets the bytes. Streaming them
  // depends on BinaryBufferSerialize, which Meta::RegisterCoreTypeStreamOps installs.
  MetaMemberList<BinaryBuffer>(d, sMembers).Add("mDataSize", &BinaryBuffer::mDataSize);
}

// The header's kObjectOperations points at this object, so it needs one definition that lasts as
// long as the program.
const MetaObjectOperations MetaBuilder<UID::Generator>::kOperations = WithUIDCast<UID::Generator>();

void MetaBuilder<UID::Generator>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<UID::Generator>(d, sMembers).Add("miNextUniqueID", &UID::Generator::miNextUniqueID);
}

const MetaObjectOperations MetaBuilder<UID::Owner>::kOperations = WithUIDCast<UID::Owner>();

void MetaBuilder<UID::Owner>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  // The 0x20 mark belongs to this member, not to the class; the generator's counter is added
  // without it.
  MetaMemberList<UID::Owner>(d, sMembers).Add("miUniqueID", &UID::Owner::miUniqueID, eMetaMemberFlag_Mark20);
}

void MetaBuilder<BoundingBox>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_NoBlock);
  // Both corners are described as Vector3 members, so each brings that type's own operations,
  // while the box itself registers none.
  MetaMemberList<BoundingBox> members(d, sMembers);
  members.Add("mMin", &BoundingBox::mMin);
  members.Add("mMax", &BoundingBox::mMax);
}

void MetaBuilder<Sphere>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Sphere> members(d, sMembers);
  members.Add("mCenter", &Sphere::mCenter);
  members.Add("mRadius", &Sphere::mRadius);
}

// This list must match the ENGINE_EXTERN_TEMPLATE list in the header: a type declared there
// without an instance here would leave its getter undefined at link time. ColorHDR, DateStamp,
// BinaryBuffer and the unique-id bases are in neither list.
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Symbol>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Vector2>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Vector3>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Polar>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Color>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Quaternion>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Transform>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<PhonemeKey>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<BoundingBox>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Sphere>())
