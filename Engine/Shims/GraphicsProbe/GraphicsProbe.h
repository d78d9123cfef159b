// GraphicsProbe: whether the machine can draw at all, asked once at start-up
// before any window exists.
//
// On this platform graphics are always present (a headless run draws into
// nothing); tests force an answer to walk the "no graphics" path.
// Threads: main thread.
#pragma once

bool GraphicsProbeAvailable();               // the forced answer, else true
void GraphicsProbeForce(int answer);         // 1 present, 0 absent, -1 back to the real probe
