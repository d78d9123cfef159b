// Put before Mesh.vert: the outline passes push the surface outwards.
#define MESH_OUTLINE 1
