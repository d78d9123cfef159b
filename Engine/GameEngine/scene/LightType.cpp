/*
 * Sorts light types into kinds, turns text into a type and describes the type to the meta system.
 * Two name tables map onto the same values: the description publishes one, while parsing tries the
 * other first and then falls back to the published one. The meta operation for reading text is a
 * thin adapter over FromString, so both share the same matching rules.
 */
#include "scene/LightType.h"

#include <iterator>

#include "core/String.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"

namespace {

// One row of either table; a value may carry a different name in each.
struct NamedType {
  const char* mpName;
  int32_t mValue;
};

// The names the description gives, in value order.
constexpr NamedType kDescriptionNames[] = {
    {"Directional", LightType::eDirectional},
    {"Point Light", LightType::ePointLight},
    {"Local Ambient Light", LightType::eLocalAmbientLight},
    {"Directional shadows", LightType::eDirectionalShadows},
    {"Point shadows", LightType::ePointShadows},
    {"Gobo Shadows", LightType::eGoboShadows},
    {"Point Light Simple", LightType::ePointLightSimple},
    {"Local Ambient Falloff", LightType::eLocalAmbientFalloff},
    {"Directional scene shadows", LightType::eDirectionalSceneShadows},
    {"Lightmap Specular", LightType::eLightmapSpecular},
};

// The names the parser has always accepted, in the order it compares them.
constexpr NamedType kParserNames[] = {
    {"Directional", LightType::eDirectional},
    {"Point Light", LightType::ePointLight},
    {"Local Ambient Light", LightType::eLocalAmbientLight},
    {"Directional casting shadows", LightType::eDirectionalShadows},
    {"Directional scene shadows", LightType::eDirectionalSceneShadows},
    {"Point casting shadows", LightType::ePointShadows},
    {"Gobo shadows", LightType::eGoboShadows},
    {"Point Light Simple", LightType::ePointLightSimple},
    {"Local Ambient Falloff", LightType::eLocalAmbientFalloff},
    {"Lightmap Specular", LightType::eLightmapSpecular},
};

// Untyped entry point for the meta system: pObj must be a LightType and pUserData a String. A null
// pointer or an unknown name reports failure.
int32_t LightTypeFromString(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  const String* text = static_cast<const String*>(pUserData);
  if (!pObj || !text) return eMetaOpResult_Failed;
  return static_cast<LightType*>(pObj)->FromString(*text) ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

}  // namespace

// Overlaps IsDirectionalKind: the two directional shadow types satisfy both.
bool LightType::IsShadowKind() const {
  return mLightType == eDirectionalShadows || mLightType == ePointShadows || mLightType == eGoboShadows ||
         mLightType == eDirectionalSceneShadows;
}

bool LightType::IsDirectionalKind() const {
  return mLightType == eDirectional || mLightType == eDirectionalShadows || mLightType == eDirectionalSceneShadows;
}

// Not the complement of the directional kinds: eLocalAmbientLight, ePointShadows and eGoboShadows
// are in neither group.
bool LightType::IsLocalKind() const {
  return mLightType == ePointLight || mLightType == ePointLightSimple || mLightType == eLocalAmbientFalloff ||
         mLightType == eLightmapSpecular;
}

bool LightType::FromString(const String& text) {
  // The parser's names first, so that every text read before still reads the
  // same; the description's own names after them, so that a value written
  // out by name reads back ("Point shadows", "Gobo Shadows").
  const auto find = [this, &text](const auto& names) {
    for (const NamedType& n : names) {
      // Case is ignored, but the rest of the text must match in full.
      if (!text.EqualsIgnoreCase(String(n.mpName))) continue;
      // Written only on a match, so unknown text leaves the previous type in place.
      mLightType = n.mValue;
      return true;
    }
    return false;
  };
  // The second table is searched only when the first has no match. "Point casting shadows" is
  // found in the first; "Point shadows" misses there and is found in the second, and both give
  // ePointShadows.
  return find(kParserNames) || find(kDescriptionNames);
}

void MetaBuilder<LightType>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  // Sized from the table, so a new row there needs no change here.
  static MetaEnumDescription sValues[std::size(kDescriptionNames)];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<LightType> members(d, sMembers);
  MetaEnumList values(members.Add("mLightType", &LightType::mLightType, eMetaMemberFlag_EnumInt), sValues);
  // Only description names are published; the parser's variants remain input spellings.
  for (const NamedType& v : kDescriptionNames) values.Add(v.mpName, v.mValue);
  MetaOperationList(d, sOperations).Add(eMetaOp_FromString, &LightTypeFromString);
}
