// Selects FX_CreateOutlineSrc in the shared plain post-effect program.
#define OUTLINE_SRC 1
