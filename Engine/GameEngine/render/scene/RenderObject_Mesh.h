// RenderObject_Mesh: the mesh render object of an agent, attached to the
// agent's node under the empty name. Light groups keep the meshes they light
// and the meshes that cast or receive their shadows in sets of
// Ptr<RenderObject_Mesh> (no count).
//
// Provisional: only the attribute the light groups read exists; the mesh
// keys, instances, light-group binding and drawing come with the mesh
// render object.
//
// Ownership: the agent's node. Threads: main thread only.
#pragma once

class RenderObject_Mesh {
 public:
  bool mbReceiveShadowsNew = true;   // "Receive Shadows"
};

inline void PtrRefCountHook(RenderObject_Mesh*, int) {}
