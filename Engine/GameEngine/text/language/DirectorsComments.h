// The preference that decides whether the texts handed to scripts lose their
// bracketed director's comments: the bool key "Strip director's comments" of
// the game preferences.
//
// Threads: main thread.
#pragma once

#include "core/String.h"

extern const String kStripDirectorsCommentsKey;     // "Strip director's comments"

// The key's value in the game preferences (own keys, then the parents); true
// when the key is missing or the preferences are not loaded.
bool ShouldStripDirectorsComments();
