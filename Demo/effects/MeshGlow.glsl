// Put before MeshPasses.frag: the glow passes.
#define MESH_GLOW 1
