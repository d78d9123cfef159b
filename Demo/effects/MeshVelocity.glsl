// Put before Mesh.vert: the velocity passes also need last frame's position.
#define MESH_VELOCITY 1
