// WalkBoxes: the walkable floor of a scene, a resource of its own (extension
// "wbox") reached through Handle<WalkBoxes>. A scene names its walk boxes and
// its footstep walk boxes through its scene agent's keys "Walk Boxes" and
// "Footstep Walk Boxes", and keeps one lock on each while it holds them.
//
// Ownership: loaded sets belong to the object cache, like every resource.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;

// Provisional: only the name exists. The triangles, vertices, normals and
// quads, their stored form and the path search come with navigation; until
// then a set is named and held, and nothing walks it.
class WalkBoxes {
 public:
  // Meta-operation 22: the set takes the name it is given.
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  String mName;                                     // the set's name
};

template <> struct MetaTypeName<WalkBoxes> { static constexpr MetaName kName{"WalkBoxes"}; };

// Builder in types/WalkBoxTypeDescriptions.cpp. Extension "wbox", no flags;
// member mName; id 22.
template <> struct MetaBuilder<WalkBoxes> { static void BuildTypeDescription(MetaClassDescription& d); };
