// Selects FX_BrushOutlineBlurPrepare in the shared plain post-effect program.
#define BRUSH_BLUR_PREPARE 1
