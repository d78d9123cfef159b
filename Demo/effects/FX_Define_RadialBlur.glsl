// Selects FX_RadialBlur in the shared plain post-effect program.
#define RADIAL_BLUR 1
