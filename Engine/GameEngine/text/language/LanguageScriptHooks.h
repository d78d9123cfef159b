// LanguageScriptHooks: connects the localised lines to the script layer below
// the text layer, which asks for a line's text by id (the take-sheet export
// of the engine-wide script functions). The program installs them when it
// starts and clears them at its shutdown; a test that needs line texts in
// the script layer installs them the same way.
//
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/String.h"

void InstallLanguageScriptHooks();   // the line-text hook filled
void ClearLanguageScriptHooks();     // emptied: scripts see no line texts

// The text, in the game language, of the line of that id in the loaded
// language databases; empty when none has it.
String GetLocalizedLineText(int32_t lineId);
