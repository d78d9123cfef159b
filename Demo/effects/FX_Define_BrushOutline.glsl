// Selects FX_BrushOutline in the shared plain post-effect program.
#define BRUSH_OUTLINE 1
