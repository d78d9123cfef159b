// Selects FX_DownSampleDepth in the shared plain post-effect program.
#define DOWNSAMPLE_DEPTH 1
