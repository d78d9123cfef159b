// HandleScriptHooks: the script runtime's answers to the handle layer below it,
// which may not include it (ScriptRuntimeHooks.h): script function objects
// referencing and calling Lua functions, property sets dropping their script
// key callbacks, the object cache's garbage collection and the emptying of a
// deleted resource's script wrapper.
//
// Installed when the script manager starts and left in place afterwards: each
// answer asks the script manager for its state and answers as "no state" once
// it is closed.
// Threads: main thread.
#pragma once

void InstallHandleScriptHooks();                                 // idempotent
