// The handler lists of the three sound queues: which function each consuming
// side calls for each kind it takes.
//
// The audio thread handles 26 kinds from the frame queue and 13 from the
// immediate queue (the four bank kinds in both); the main thread handles 6
// from the audio thread. These lists are the one place that says so; the
// tables are filled from them once, when their owners are made.
//
// Threads: the lists are constants; Register* on the owner's thread before
// its queue runs.
#pragma once

#include <cstdint>

#include "sound/SoundMessageHandlerTable.h"

// The lists, in the order the handlers are registered.
const SoundMessageHandlerTable::Entry* GetFrameQueueHandlers(int32_t* count);
const SoundMessageHandlerTable::Entry* GetImmediateQueueHandlers(int32_t* count);
const SoundMessageHandlerTable::Entry* GetToMainQueueHandlers(int32_t* count);

// Fills the audio thread's two tables with `context` (the audio thread's
// state); false when a table was already filled.
bool RegisterAudioThreadHandlers(void* context, SoundMessageHandlerTable& frameTable,
                                 SoundMessageHandlerTable& immediateTable);
// Fills the main thread's table with `context` (the main-thread sound
// system); false when it was already filled.
bool RegisterMainThreadHandlers(void* context, SoundMessageHandlerTable& toMainTable);
