// EnumParticleAffectorType and EnumEmitterSpawnShape: the kind of a particle
// affector and the spawn volume of an emitter, as enumeration wrappers
// (meta/EnumBase.h), named by value in particle property files.
//
// Plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

// The affector kinds 1 .. 5.
struct EnumParticleAffectorType : EnumBase {
  enum : int32_t {
    eParticleAffector_Force = 1,
    eParticleAffector_Attractor = 2,
    eParticleAffector_KillPlane = 3,
    eParticleAffector_KillBox = 4,
    eParticleAffector_CollisionPlane = 5,
  };
  int32_t mVal = eParticleAffector_Force;
};

// "eEmitterSpawn_Box" = 1, "eEmitterSpawn_Sphere" = 2.
struct EnumEmitterSpawnShape : EnumBase {
  enum : int32_t {
    eEmitterSpawn_Box = 1,
    eEmitterSpawn_Sphere = 2,
  };
  int32_t mVal = eEmitterSpawn_Box;
};

template <> struct MetaTypeName<EnumParticleAffectorType> { static constexpr MetaName kName{"EnumParticleAffectorType"}; };
template <> struct MetaTypeName<EnumEmitterSpawnShape> { static constexpr MetaName kName{"EnumEmitterSpawnShape"}; };

// The wrapper family's description with the values listed above.
template <> struct MetaBuilder<EnumParticleAffectorType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<EnumEmitterSpawnShape> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
