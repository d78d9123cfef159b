// DialogSoundNames: what the audio thread asks of the dialog bank registry:
// the sound name of a dialog line, i.e. the file name its bank's wave map
// gives the line's wave. The dialog channel opens that sound from the loaded
// dialog bank by this name.
//
// The main thread's registry answers it; the audio thread's state holds a
// pointer to it (set before the thread starts). The main thread changes the
// registry only while the audio thread is held by "Synchronize", so the
// audio thread reads it without a lock.
//
// Threads: FindDialogSoundName on the audio thread.
#pragma once

#include "core/String.h"
#include "core/Symbol.h"

class DialogSoundNames {
 public:
  virtual ~DialogSoundNames() = default;
  // The file name of `wave` in the wave map of `bank` (in any registered
  // bank when `bank` is empty or does not list it); null when no wave map
  // has the wave. The String lives until the registry next changes.
  virtual const String* FindDialogSoundName(Symbol bank, Symbol wave) const = 0;
};
