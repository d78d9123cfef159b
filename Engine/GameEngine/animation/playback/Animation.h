// Animation: a resource of animated values with a length (extension "anm").
//
// Loaded through its handle (Handle<Animation>) and owned by the object cache
// like every resource; chores and the animation mixers read it. Loading,
// playing and mixing belong to the playback subsystem.
//
// Threads: as every cached resource, one thread changes it at a time.
#pragma once

#include <cstdint>

#include "animation/playback/ToolProps.h"
#include "core/Symbol.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;

// Provisional: the animated values (mValues, a DCArray of
// Ptr<AnimationValueInterfaceBase>) and their section of the stream, the
// chore and cache operations (3, 15, 72) and loading are missing until the
// animated-value and playback subsystems exist.
class Animation {
 public:
  Animation() = default;
  Animation(const Animation&) = default;
  Animation& operator=(const Animation&) = default;
  virtual ~Animation() = default;

  // The concrete type's description and the complete object (the cast to the
  // concrete type); derived resources answer their own description.
  virtual MetaClassDescription* GetTypeDescription();
  virtual void* GetCompleteObject() { return this; }

  // Meta-operations: 11 (mLength), 22 (mName from the name text), 74 (the
  // members, mVersion written as 4).
  static int32_t GetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

  int32_t mVersion = 0;                             // written as 4
  Flags mFlags;                                     // no named bits
  Symbol mName;                                     // resource name (set by SetObjectName)
  float mLength = 0.0f;                             // length in seconds
  float mAdditiveMask = 0.0f;
  ToolProps mToolProps;                             // editor properties (never kept)
};

template <> struct MetaTypeName<Animation> { static constexpr MetaName kName{"Animation"}; };

// Described in types/AnimationTypeDescriptions.cpp.
// Extension "anm"; members mVersion, mFlags, mName, mLength, mAdditiveMask,
// mToolProps; ids 11, 22, 74.
template <> struct MetaBuilder<Animation> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
