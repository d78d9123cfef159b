// ActingPaletteClass: one acting class (mood) of a style guide, found by its
// id or its name. The guide owns its classes.
// Threads: main thread.
#pragma once

#include "core/String.h"
#include "core/UID.h"

// Provisional: only the id and the name exist; the palettes, groups,
// overridable settings, serialisation and the description are missing until
// the acting subsystem is built.
class ActingPaletteClass : public UID::Generator, public UID::Owner {
 public:
  ActingPaletteClass() : mName("please enter class name") {}

  String mName;                                     // compared ignoring case by lookups
};

// The guide owns its classes; pointers to them count nothing.
inline void PtrRefCountHook(ActingPaletteClass*, int) {}
