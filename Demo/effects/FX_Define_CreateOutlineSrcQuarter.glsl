// Selects FX_CreateOutlineSrcQuarter in the shared plain post-effect program.
#define OUTLINE_SRC_QUARTER 1
