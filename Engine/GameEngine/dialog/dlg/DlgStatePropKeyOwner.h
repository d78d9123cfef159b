// DlgStatePropKeyOwner: the keys under which a running dialog keeps the
// state of one node or child (how often a sequence cycled, whether a
// visibility died off) in its state property sets. A key is the object's id
// continued over a fixed lower-cased name, so it is the same in every run;
// it is made on first need and kept under a small kind number chosen by the
// code that uses it. Not stored with the dialog.
//
// Threads: the owner's thread.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"

class DlgStatePropKeyOwner {
 public:
  // Kinds and names of the keys in use.
  enum : int32_t {
    eCompleteCycles = 1,                            // "complete cycles" (sequences)
    eCurElemIndex = 2,                              // "cur elem index"
    eFinished = 4,                                  // "finished"
    eFinalShuffle = 5,                              // "final shuffle"
    eElemData = 6,                                  // "elem data"
    eElemUsesInCycle = 7,                           // "elem uses in cycle"
    eVisDiedOff = 256,                              // "vis died off" (every node and child)
  };
  static const String kCompleteCyclesName;
  static const String kCurElemIndexName;
  static const String kFinishedName;
  static const String kFinalShuffleName;
  static const String kElemDataName;
  static const String kElemUsesInCycleName;
  static const String kVisDiedOffName;

  DlgStatePropKeyOwner() = default;
  DlgStatePropKeyOwner(const DlgStatePropKeyOwner&) = default;
  DlgStatePropKeyOwner& operator=(const DlgStatePropKeyOwner&) = default;
  virtual ~DlgStatePropKeyOwner() = default;

  // Stores base continued over name under kind, unless the kind has a key
  // already (the first key stays). Callers pass their own id's value as base.
  void RegisterStatePropKey(const Symbol& base, int32_t kind, const String& name);
  // The key of kind, or Symbol::EmptySymbol when the kind was never registered.
  const Symbol& GetStatePropKey(int32_t kind) const;

  Map<int, Symbol> mStatePropKeys;                  // kind -> key
};
