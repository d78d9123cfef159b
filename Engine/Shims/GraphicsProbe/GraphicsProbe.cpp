// GraphicsProbe: present unless a test says otherwise.
#include "GraphicsProbe/GraphicsProbe.h"

namespace {
int gForced = -1;
}

bool GraphicsProbeAvailable() { return gForced < 0 ? true : gForced != 0; }
void GraphicsProbeForce(int answer) { gForced = answer < 0 ? -1 : (answer != 0 ? 1 : 0); }
