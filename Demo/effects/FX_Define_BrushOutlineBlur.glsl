// Selects FX_BrushOutlineBlur in the shared plain post-effect program.
#define BRUSH_BLUR 1
