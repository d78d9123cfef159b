// ProgramTypes: the program's own types in the engine's start-up type
// registration, the input mapper's event mapping and its handle type.
// ConnectProgramTypes hands their getters to the registration, which forces
// them at their places in its lists; whatever registers the engine types
// and needs these names found (the engine at start-up, tests) connects them
// first. Main thread only.
#pragma once

void ConnectProgramTypes();
