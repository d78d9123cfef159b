// Selects FX_OcclusionFilter in the shared plain post-effect program.
#define OCCLUSION_FILTER 1
