// Selects FX_DepthOfFieldPrepare in the shared plain post-effect program.
#define DOF_PREPARE 1
