// LightType: the kind of a light (the value of the light key "Light Type").
// The light collection, the light kinds of a group and the shadow-set
// assignment branch on it (LightGroup.h); the world position of a light
// depends on it (LightInstance.h). Value 6 has no name: a light of that
// kind takes part in nothing.
//
// Text form: the description names the values "Directional" ... "Lightmap
// Specular"; parsing (eMetaOp_FromString) ignores case and accepts the
// parser's own names ("Directional casting shadows", "Point casting
// shadows", "Gobo shadows") and, after them, the description's names, so
// every name the description gives reads back as its value.
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/MetaClassDescription.h"

class String;

struct LightType {
  enum : int32_t {
    eDirectional = 0,
    ePointLight = 1,
    eLocalAmbientLight = 2,
    eDirectionalShadows = 3,
    ePointShadows = 4,
    eGoboShadows = 5,
    eNone = 6,                       // no name; ignored by the engine
    ePointLightSimple = 7,
    eLocalAmbientFalloff = 8,
    eDirectionalSceneShadows = 9,
    eLightmapSpecular = 10,
  };
  int32_t mLightType = eNone;

  constexpr bool operator==(const LightType&) const = default;
  bool IsShadowKind() const;         // 3, 4, 5 or 9
  bool IsDirectionalKind() const;    // 0, 3 or 9: placed far back along the direction
  bool IsLocalKind() const;          // 1, 7, 8 or 10: lights depend on the lit object's place
  // The first name equal to text (ignoring case); false and value unchanged when none.
  bool FromString(const String& text);
};

template <> struct MetaTypeName<LightType> { static constexpr MetaName kName{"LightType"}; };

// A 4-byte enumeration: member "mLightType" with the ten named values, and
// the parser above as its eMetaOp_FromString.
template <> struct MetaBuilder<LightType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
