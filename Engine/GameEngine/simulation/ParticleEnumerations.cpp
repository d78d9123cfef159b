/*
 * Pairs the enumerator names of the two particle enumeration wrappers with their values and hands
 * each list to DescribeEnumWrapper, which fills in that type's description.
 */
#include "simulation/ParticleEnumerations.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<EnumParticleAffectorType>::BuildTypeDescription(MetaClassDescription& d) {
  // Name and value are listed by hand, so an enumerator added in the header needs its own entry
  // here.
  DescribeEnumWrapper<EnumParticleAffectorType>(d, {
      {"eParticleAffector_Force", EnumParticleAffectorType::eParticleAffector_Force},
      {"eParticleAffector_Attractor", EnumParticleAffectorType::eParticleAffector_Attractor},
      {"eParticleAffector_KillPlane", EnumParticleAffectorType::eParticleAffector_KillPlane},
      {"eParticleAffector_KillBox", EnumParticleAffectorType::eParticleAffector_KillBox},
      {"eParticleAffector_CollisionPlane", EnumParticleAffectorType::eParticleAffector_CollisionPlane},
  });
}

void MetaBuilder<EnumEmitterSpawnShape>::BuildTypeDescription(MetaClassDescription& d) {
  // Numbers repeat between the two wrappers: 2 is the sphere here but the attractor above.
  DescribeEnumWrapper<EnumEmitterSpawnShape>(d, {
      {"eEmitterSpawn_Box", EnumEmitterSpawnShape::eEmitterSpawn_Box},
      {"eEmitterSpawn_Sphere", EnumEmitterSpawnShape::eEmitterSpawn_Sphere},
  });
}
