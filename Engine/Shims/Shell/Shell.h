// Shell: hands a web address to the desktop's opener.
//
// Spawns "xdg-open <url>" with an argument vector (never through a shell) and
// reaps the child in the background. The caller checks what may be opened.
// Tests switch to recording: the address is kept and nothing is spawned.
// Threads: main thread.
#pragma once

#include <string>
#include <vector>

bool ShellOpenAddress(const std::string& url);     // true when the opener was started (or recorded)
void ShellSetRecording(bool recording);            // tests: record instead of spawning
std::vector<std::string> ShellGetRecorded();       // the addresses recorded, oldest first
void ShellClearRecorded();
