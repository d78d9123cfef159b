// ScriptLayerHooks: the program's side of what the script layer asks of the
// subsystems above it (ProgramServices::ScriptQueries, ScriptHooks and the
// property-value converters of ScriptPropertyValues), and of what the
// resource framer below asks of the script layer (its description scripts,
// resources/ResourceDescriptionHooks.h). The program fills them when it
// starts, before any script runs, and clears them at its shutdown.
// A tool or test that runs scripts against these subsystems without starting
// the program fills them the same way.
// Threads: main thread only.
#pragma once

void InstallScriptLayerHooks();   // every hook filled; filling again replaces them
void ClearScriptLayerHooks();     // every hook null again: the subsystems read as absent
