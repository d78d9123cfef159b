// Selects FX_BlurUp in the shared plain post-effect program.
#define BLUR_UP 1
