#include "meta/Meta.h"

#include <cstring>

#include "containers/ContainerInterface.h"
#include "containers/Set.h"
#include "core/Color.h"
#include "core/ScopedCriticalSection.h"
#include "core/Vector.h"
#include "meta/ContainerInterfaceDescription.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/EnumBase.h"
#include "meta/TextAlignmentType.h"
#include "platform/base/Console.h"

namespace {

template <class T>
bool Is(const MetaClassDescription* d) {
  return d == GetTypeDescriptionAddress<T>();
}

// A value of type made for one element or key of a conversion, and deleted
// with it.
class TemporaryValue {
 public:
  TemporaryValue() = default;
  ~TemporaryValue() {
    if (mpType) mpType->Delete(mpObject);
  }
  TemporaryValue(const TemporaryValue&) = delete;
  TemporaryValue& operator=(const TemporaryValue&) = delete;

  // A new value of type converted from source; false when it could not be made
  // or the conversion failed (the value is kept either way).
  bool Convert(MetaClassDescription* type, const void* source, MetaClassDescription* sourceType) {
    mpType = type;
    mpObject = type->New();
    if (!mpObject) return false;
    return Meta::ConvertValue(mpObject, type, source, sourceType) != eMetaOpResult_Failed;
  }
  void* Get() const { return mpObject; }

 private:
  MetaClassDescription* mpType = nullptr;
  void* mpObject = nullptr;
};

// Rule 1 of ConvertFrom: every element (and key) of the source added to the
// target, converted where the element (or key) types differ.
int32_t ConvertContainer(ContainerInterface* target, ContainerInterface* source) {
  // Adding a container to itself while walking it would never end.
  if (target == source) return eMetaOpResult_Succeeded;
  MetaClassDescription* targetElement = target->GetElementDescription();
  MetaClassDescription* sourceElement = source->GetElementDescription();
  MetaClassDescription* targetKey = target->GetKeyDescription();
  MetaClassDescription* sourceKey = source->GetKeyDescription();
  // Without descriptions nothing tells what the elements are; copying them
  // blindly could read past a smaller element.
  if (!targetElement || !sourceElement) return eMetaOpResult_Failed;
  if (target->IsKeyed() && (!targetKey || (source->IsKeyed() && !sourceKey))) return eMetaOpResult_Failed;

  MetaClassDescription* indexType = GetTypeDescription<int32_t>();
  bool allOk = true;
  // The count is read again before each element, as elements are added.
  for (int32_t i = 0; i < source->GetNumElements(); ++i) {
    TemporaryValue convertedKey;
    const void* key = nullptr;
    bool keyOk = true;
    if (source->IsKeyed()) {
      key = source->GetKey(i);
      if (target->IsKeyed() && targetKey != sourceKey) {
        keyOk = convertedKey.Convert(targetKey, key, sourceKey);
        key = convertedKey.Get();
      }
    } else if (target->IsKeyed()) {
      keyOk = convertedKey.Convert(targetKey, &i, indexType);
      key = convertedKey.Get();
    }

    TemporaryValue convertedValue;
    const void* value = source->GetElement(i);
    bool valueOk = value != nullptr;
    if (valueOk && targetElement != sourceElement) {
      valueOk = convertedValue.Convert(targetElement, value, sourceElement);
      value = convertedValue.Get();
    }

    // An element whose key or value could not be made is left out; one whose
    // conversion failed is added as the conversion left it, and the whole
    // conversion answers failure.
    if ((target->IsKeyed() && !key) || !value) {
      allOk = false;
      continue;
    }
    if (!keyOk || !valueOk) allOk = false;
    target->AddElement(i, key, value, targetElement);
  }
  return allOk ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t HorizontalAlignment(int32_t value) {
  switch (value) {
    case TextAlignmentType::eLeftJustified: return 1;
    case TextAlignmentType::eCentered: return 2;
    case TextAlignmentType::eRightJustified: return 3;
    default: return 0;
  }
}

int32_t VerticalAlignment(int32_t value) {
  switch (value) {
    case TextAlignmentType::eTop: return 1;
    case TextAlignmentType::eMiddle: return 2;
    case TextAlignmentType::eBottom: return 3;
    default: return 0;
  }
}

// Reports text once per process: each report set is made on first use and
// freed at exit.
void ReportOnce(Set<String>& reported, CriticalSection& lock, const String& text) {
  {
    ScopedCriticalSection scoped(lock);
    if (!reported.insert(text).second) return;
  }
  ConsoleErrorPrintf("%s\n", text.c_str());
}

}  // namespace

namespace Meta {

int32_t ConvertValue(void* target, MetaClassDescription* targetType, const void* source,
                     MetaClassDescription* sourceType) {
  if (!target || !targetType) return eMetaOpResult_Failed;
  ConvertFromInfo info{source, sourceType};
  MetaOperation f = targetType->GetOperationSpecialization(eMetaOp_ConvertFrom);
  if (!f) f = &ConvertFrom;
  return f(target, targetType, nullptr, &info);
}

int32_t ConvertFrom(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*, void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  if (!pObj || !pObjDescription || !info || !info->mpFromObject || !info->mpFromObjDescription) {
    return eMetaOpResult_Failed;
  }
  MetaClassDescription* T = pObjDescription;
  MetaClassDescription* S = info->mpFromObjDescription;
  const void* s = info->mpFromObject;

  // 1. Container into container.
  const MetaClassDescription* containerType = GetTypeDescriptionAddress<ContainerInterface>();
  void* targetContainer = T->CastToBaseClass(pObj, containerType);
  void* sourceContainer = S->CastToBaseClass(const_cast<void*>(s), containerType);
  if (targetContainer && sourceContainer) {
    return ConvertContainer(static_cast<ContainerInterface*>(targetContainer),
                            static_cast<ContainerInterface*>(sourceContainer));
  }
  // 2. An enumeration wrapper's value into int32.
  if (Is<int32_t>(T) && S->IsDerivedFrom(GetTypeDescriptionAddress<EnumBase>())) {
    std::memcpy(pObj, s, sizeof(int32_t));
    return eMetaOpResult_Succeeded;
  }
  // 3. uint64 into uint32: the low 32 bits.
  if (Is<uint32_t>(T) && Is<uint64_t>(S)) {
    *static_cast<uint32_t*>(pObj) = static_cast<uint32_t>(*static_cast<const uint64_t*>(s));
    return eMetaOpResult_Succeeded;
  }
  // 4. int32 into int16: the low 16 bits.
  if (Is<int16_t>(T) && Is<int32_t>(S)) {
    *static_cast<int16_t*>(pObj) = static_cast<int16_t>(*static_cast<const int32_t*>(s));
    return eMetaOpResult_Succeeded;
  }
  // 5. int32 into int32.
  if (Is<int32_t>(T) && Is<int32_t>(S)) {
    *static_cast<int32_t*>(pObj) = *static_cast<const int32_t*>(s);
    return eMetaOpResult_Succeeded;
  }
  // 6. A combined text alignment into its horizontal or vertical part (the
  //    whole word compared, so combined bits give "None").
  if (Is<TextAlignmentType>(S)) {
    const int32_t value = static_cast<const TextAlignmentType*>(s)->mAlignmentType;
    if (Is<EnumHTextAlignmentType>(T)) {
      static_cast<EnumHTextAlignmentType*>(pObj)->mVal = HorizontalAlignment(value);
      return eMetaOpResult_Succeeded;
    }
    if (Is<EnumVTextAlignmentType>(T)) {
      static_cast<EnumVTextAlignmentType*>(pObj)->mVal = VerticalAlignment(value);
      return eMetaOpResult_Succeeded;
    }
  }
  // 7. A float into both components of a Vector2.
  if (Is<Vector2>(T) && Is<float>(S)) {
    const float f = *static_cast<const float*>(s);
    *static_cast<Vector2*>(pObj) = Vector2(f, f);
    return eMetaOpResult_Succeeded;
  }
  // 8. Color into ColorHDR at intensity 1.
  if (Is<ColorHDR>(T) && Is<Color>(S)) {
    const Color& c = *static_cast<const Color*>(s);
    *static_cast<ColorHDR*>(pObj) = ColorHDR(c.r, c.g, c.b, 1.0f);
    return eMetaOpResult_Succeeded;
  }
  // 9. ColorHDR into Color: the intensity applied, alpha 1.
  if (Is<Color>(T) && Is<ColorHDR>(S)) {
    const ColorHDR& c = *static_cast<const ColorHDR*>(s);
    *static_cast<Color*>(pObj) = Color(c.r * c.intensity, c.g * c.intensity, c.b * c.intensity, 1.0f);
    return eMetaOpResult_Succeeded;
  }
  return eMetaOpResult_Failed;
}

int32_t Equivalence(void* pObj, MetaClassDescription* pObjDescription, MetaMemberDescription*, void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  if (!pObj || !pObjDescription || !info->mpOtherObject) {
    info->mbEqual = false;
    return eMetaOpResult_Failed;
  }
  if (pObjDescription->mpFirstMember) {
    info->mbEqual = true;
    for (MetaMemberDescription* m = pObjDescription->mpFirstMember; m; m = m->mpNextMember) {
      MetaClassDescription* type = m->mpMemberDesc;
      if (!type) continue;
      EquivalenceInfo sub{false, static_cast<const char*>(info->mpOtherObject) + m->mOffset};
      MetaOperation f = type->GetOperationSpecialization(eMetaOp_Equivalence);
      if (!f) f = &Equivalence;
      f(static_cast<char*>(pObj) + m->mOffset, type, m, &sub);
      if (!sub.mbEqual) {
        info->mbEqual = false;
        break;
      }
    }
    return eMetaOpResult_Succeeded;
  }
  info->mbEqual = std::memcmp(pObj, info->mpOtherObject, pObjDescription->mClassSize) == 0;
  return eMetaOpResult_Failed;
}

int32_t ComparisonNotImplemented(void*, MetaClassDescription* pObjDescription, MetaMemberDescription*, void*) {
  static CriticalSection sLock;
  static Set<String> sReported;
  const String name = pObjDescription ? pObjDescription->GetTypeName() : String();
  ReportOnce(sReported, sLock, String::Format("Need to implement MetaOperation_Comparison for \"%s\"", name.c_str()));
  return eMetaOpResult_Failed;
}

int32_t ArithmeticNotImplemented(void*, MetaClassDescription* pObjDescription, MetaMemberDescription*, void*) {
  static CriticalSection sLock;
  static Set<String> sReported;
  const String name = pObjDescription ? pObjDescription->GetTypeName() : String();
  ReportOnce(sReported, sLock, String::Format("Need to implement MetaOperation_Arithmetic for \"%s\"", name.c_str()));
  return eMetaOpResult_Failed;
}

}  // namespace Meta
