// DlgClassRegistry: fills and empties the node and child class registries.
//
// RegisterDlgClasses enters the eighteen node kinds, then the six child
// kinds, each through its own RegisterClass, in the registries' fixed order
// ("Cancel Choices" first, "StoryBoard" last; "Choice" to "PElement"). The
// folder child is never entered. ClearDlgClasses empties both registries;
// the records keep their values, and a later RegisterDlgClasses enters the
// same records again.
//
// Only the node-dialog manager's start-up and shutdown call these.
// Threads: main thread.
#pragma once

void RegisterDlgClasses();
void ClearDlgClasses();
