// Stub until the real class lands.
// DlgClassRegistry: fills and empties the node and child class registries.
// RegisterDlgClasses enters the eighteen node kinds, then the six child
// kinds, each through its own RegisterClass, in the registries' fixed order;
// ClearDlgClasses empties both registries.
#pragma once

void RegisterDlgClasses();
void ClearDlgClasses();
