// Selects FX_CompositeQuarter in the shared plain post-effect program.
#define COMPOSITE_QUARTER 1
