#include "containers/Periodic.h"

namespace {
// Constant-initialised, so Periodic objects built by static initialisers find
// it ready whatever the order of those initialisers.
constinit LinkedList<Periodic, 0> sPeriodicList;
}  // namespace

Periodic::Periodic() { sPeriodicList.InsertBefore(sPeriodicList.GetHead(), this); }

Periodic::Periodic(const Periodic&) : ListNode<Periodic, 0>() {
  sPeriodicList.InsertBefore(sPeriodicList.GetHead(), this);
}

Periodic::~Periodic() { sPeriodicList.Remove(this); }

LinkedList<Periodic, 0>& Periodic::GetList() { return sPeriodicList; }

// The next object is read before the update runs, so an update may destroy its
// own object.
void Periodic::UpdateAll() {
  Periodic* object = sPeriodicList.GetHead();
  while (object != nullptr) {
    Periodic* next = object->mpNext;
    object->Update();
    object = next;
  }
}
