// Selects FX_MotionBlur in the shared plain post-effect program.
#define MOTION_BLUR 1
