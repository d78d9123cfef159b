#include "chore/Style.h"

namespace {
bool gPersistent[Style::kSlotCount] = {};
bool gManualControl = false;
}  // namespace

void Style::SetPersistentBehavior(bool on, int32_t slot) {
  if (slot >= kSlotCount) return;
  if (slot >= 0) {
    gPersistent[slot] = on;
    return;
  }
  for (bool& persistent : gPersistent) persistent = on;
}

void Style::SetManualControl(bool on) {
  gManualControl = on;
  if (on) SetPersistentBehavior(true, -1);
}

bool Style::IsPersistent(int32_t slot) { return slot >= 0 && slot < kSlotCount && gPersistent[slot]; }

bool Style::IsManualControl() { return gManualControl; }
