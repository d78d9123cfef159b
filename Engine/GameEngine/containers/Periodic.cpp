#include "containers/Periodic.h"

namespace {
// Constant-initialised, so Periodic objects built by static initialisers find
// it ready whatever the order of those initialisers.
constinit LinkedList<Periodic, 0> sPeriodicList;

// One UpdateAll in progress: the object it visits next. A destructor that
// unlinks that object moves the walk on to the object after it, so an update
// may destroy any object, not only its own. Walks nest (an update that walks
// the list again), innermost first.
struct Walk {
  Periodic* mpNext = nullptr;
  Walk* mpOuter = nullptr;
};
constinit Walk* sWalks = nullptr;
}  // namespace

Periodic::Periodic() { sPeriodicList.InsertBefore(sPeriodicList.GetHead(), this); }

Periodic::Periodic(const Periodic&) : ListNode<Periodic, 0>() {
  sPeriodicList.InsertBefore(sPeriodicList.GetHead(), this);
}

Periodic::~Periodic() {
  for (Walk* walk = sWalks; walk != nullptr; walk = walk->mpOuter) {
    if (walk->mpNext == this) walk->mpNext = mpNext;
  }
  sPeriodicList.Remove(this);
}

LinkedList<Periodic, 0>& Periodic::GetList() { return sPeriodicList; }

// The next object is taken before the update runs and kept where destructors
// see it, so an update may destroy its own object or any later one. Objects
// made during the walk join at the head and wait for the next one.
void Periodic::UpdateAll() {
  Walk walk;
  walk.mpOuter = sWalks;
  sWalks = &walk;
  Periodic* object = sPeriodicList.GetHead();
  while (object != nullptr) {
    walk.mpNext = object->mpNext;
    object->Update();
    object = walk.mpNext;
  }
  sWalks = walk.mpOuter;
}
