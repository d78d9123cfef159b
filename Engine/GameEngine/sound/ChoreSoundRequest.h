// The part of a chore track's play request that every sound resource fills
// the same way: the track's controller and resource, and the track's blocks
// as time windows on the chore's clock (one play at once when it has none).
//
// Threads: main thread.
#pragma once

#include <cstdint>

#include "sound/SoundSystem.h"

struct AddToChoreContext;

// Fills those fields of `request` from `context` and hands it to the
// scheduler; -1 when nothing was scheduled.
int32_t ScheduleChoreTrackSound(SoundSystem& system, SoundSystem::PlayRequest& request,
                                const AddToChoreContext& context);
