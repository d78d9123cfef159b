// Selects FX_CreateOutline in the shared plain post-effect program.
#define CREATE_OUTLINE 1
