// The descriptions of the walk-box resource and of its parts
// (navigation/WalkBoxes.h declares the builders). The member lists are the
// field order of the stored form.
#include "containers/ContainerDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "navigation/WalkBoxes.h"

// Describes the walk-box resource and the four part types nested in it, so that generic code can
// reach their fields by name. The resource alone gets an extension and handlers, for serializing
// and naming; edges, vertices, triangles and quads are plain field lists. Each builder fills
// static arrays sized to its Add calls, so a new field needs both a new Add, at its stored
// position, and a larger array.
void MetaBuilder<WalkBoxes>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "wbox";
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &WalkBoxes::OnSerialize);
  ops.Add(eMetaOp_SetObjectName, &WalkBoxes::OnSetObjectName);

  static MetaMemberDescription sMembers[5];
  MetaMemberList<WalkBoxes> members(d, sMembers);
  members.Add("mName", &WalkBoxes::mName);
  members.Add("mTris", &WalkBoxes::mTris);
  members.Add("mVerts", &WalkBoxes::mVerts);
  members.Add("mNormals", &WalkBoxes::mNormals);
  // The only field here added with a flag value; the four before it pass none.
  members.Add("mQuads", &WalkBoxes::mQuads, 0x20);
}

void MetaBuilder<WalkBoxes::Edge>::BuildTypeDescription(MetaClassDescription& d) {
  using E = WalkBoxes::Edge;
  // Six slots, two for the mV1 and mV2 ends and four for the rest of the edge.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<E> members(d, sMembers);
  members.Add("mV1", &E::mV1);
  members.Add("mV2", &E::mV2);
  members.Add("mEdgeDest", &E::mEdgeDest);
  members.Add("mEdgeDestEdge", &E::mEdgeDestEdge);
  members.Add("mEdgeDir", &E::mEdgeDir);
  members.Add("mMaxRadius", &E::mMaxRadius);
}

void MetaBuilder<WalkBoxes::Vert>::BuildTypeDescription(MetaClassDescription& d) {
  using V = WalkBoxes::Vert;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<V> members(d, sMembers);
  members.Add("mFlags", &V::mFlags);
  members.Add("mPos", &V::mPos);
}

void MetaBuilder<WalkBoxes::Tri>::BuildTypeDescription(MetaClassDescription& d) {
  using T = WalkBoxes::Tri;
  // Nine slots for nine fields; inserting one in the middle shifts the stored order of those after
  // it.
  static MetaMemberDescription sMembers[9];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mFootstepMaterial", &T::mFootstepMaterial);
  members.Add("mFlags", &T::mFlags);
  members.Add("mNormal", &T::mNormal);
  members.Add("mQuadBuddy", &T::mQuadBuddy);
  members.Add("mMaxRadius", &T::mMaxRadius);
  members.Add("mVerts", &T::mVerts);
  members.Add("mEdgeInfo", &T::mEdgeInfo);
  members.Add("mVertOffsets", &T::mVertOffsets);
  members.Add("mVertScales", &T::mVertScales);
}

void MetaBuilder<WalkBoxes::Quad>::BuildTypeDescription(MetaClassDescription& d) {
  using Q = WalkBoxes::Quad;
  // A quad is described by mVerts alone.
  static MetaMemberDescription sMembers[1];
  MetaMemberList<Q> members(d, sMembers);
  members.Add("mVerts", &Q::mVerts);
}
