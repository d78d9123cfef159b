// Put in front of SceneSimple.frag for SceneSimple_Texture_AlphaOnly: the
// texture gives the pixel its alpha only.
#define TEXTURE_ALPHA_ONLY 1
