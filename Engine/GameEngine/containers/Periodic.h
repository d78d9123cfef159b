// Periodic: the base of every object that the main loop updates once per
// frame (while the game time step is above zero). Constructing one links it at
// the head of one global list (the newest object first); destroying it unlinks
// it.
//
// Ownership: whoever creates a Periodic frees it, at any time, also from
// inside an update; the list only links.
// Threads: main thread only (the global list is not locked).
#pragma once

#include "containers/LinkedList.h"

class Periodic : public ListNode<Periodic, 0> {
public:
  Periodic();                                   // links in at the head of the global list
  Periodic(const Periodic&);                    // a copy is a new object: linked in too
  Periodic& operator=(const Periodic&) { return *this; }  // keeps its own place
  virtual ~Periodic();                          // unlinks
  virtual void Update() = 0;                    // the per-frame update

  static LinkedList<Periodic, 0>& GetList();    // every live Periodic, newest first
  // One Update per object, head to tail. An update may destroy any object,
  // its own or another; objects made meanwhile are updated from the next call.
  static void UpdateAll();
};
