// Selects FX_BrushOffsetApply in the shared plain post-effect program.
#define BRUSH_OFFSET 1
