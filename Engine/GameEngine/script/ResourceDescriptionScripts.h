// ResourceDescriptionScripts: the script layer's run of the resource
// framer's description scripts, which the framer below it asks for through
// resources/ResourceDescriptionHooks.h. A run uses the script manager's state,
// or initialises the script manager for the run when none is running and
// shuts it down afterwards.
//
// The program installs it when it starts (platform/program/ScriptLayerHooks),
// before the framer's first run, which comes before the script manager starts.
// Threads: main thread.
#pragma once

void InstallResourceDescriptionScripts();   // idempotent
