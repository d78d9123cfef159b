// SubtitleHooks: connects the subtitles to the layers below the text layer
// that must reach them: the scene step (a scene open forgets the open
// sequences) and the script manager's shutdown (every display ends, the
// callback lists let go of their script functions). The program installs
// them when it starts and clears them at its shutdown; a test that opens
// scenes or shuts scripts down with subtitles installs them the same way.
//
// Threads: main thread only.
#pragma once

void InstallSubtitleHooks();   // both hook tables filled
void ClearSubtitleHooks();     // both emptied: scenes and scripts see no subtitles
