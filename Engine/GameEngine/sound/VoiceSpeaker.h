// The voice speaker: how an agent's dialog lines sound. Chores ask it for the
// sound event through which the agent speaks a line.
//
// Threads: main thread.
#pragma once

#include "core/Symbol.h"

class Agent;
class ChoreResource;

// The GUID Symbol of the dialog event through which the agent speaks the
// line that the chore resource holds; the empty Symbol when the agent plays
// its lines as plain voice files. Provisional: the voice speaker module is
// not built, so every agent speaks through plain voice files.
Symbol GetVoiceSpeakerDialogEvent(Agent* agent, ChoreResource* resource);
