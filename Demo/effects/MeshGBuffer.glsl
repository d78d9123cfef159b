// Put before MeshPasses.frag: the g-buffer passes.
#define MESH_GBUFFER 1
