// ResourceDescriptionHooks: what the resource framer asks of the script layer,
// which stands above it: one run of the game's description scripts
// ("_res*.lua", ResourceFramer.h) in a Lua state. The framer finds the
// scripts, orders them and names them; the script layer runs them.
//
// The program installs the table when it starts, before the framer's first
// run (platform/program/ScriptLayerHooks), and clears it at its shutdown.
// Until a table is installed the framer behaves as without a script layer: it
// still scans its folders and makes their mount points, but runs no script
// and assembles nothing.
//
// Ownership: the installed table is the installer's, with static storage.
// Threads: main thread only, as the framer itself.
#pragma once

#include <cstdint>

#include "core/String.h"

// One description script of a run, with the names it is announced by.
struct ResourceDescriptionScript {
  String mDirectory;   // its folder ('/' separators, ending with '/'): "_currentDirectory"
  String mFile;        // its file name: "_currentFile"
  String mFullPath;    // the file that runs
};

struct ResourceDescriptionHooks {
  // Runs the prelude (Lua text), then each script in order with its names
  // announced, then the prelude's "AssembleResources": in the script
  // manager's state, or in one made for the run and closed after it.
  void (*mpRunDescriptionScripts)(const char* prelude, const ResourceDescriptionScript* scripts, int32_t count);
};

void SetResourceDescriptionHooks(const ResourceDescriptionHooks* hooks);  // null: no script layer
const ResourceDescriptionHooks& GetResourceDescriptionHooks();            // never null
