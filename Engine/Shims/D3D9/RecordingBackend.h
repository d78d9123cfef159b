// Makers of the two back ends' Direct3D objects (used by CreateDirect3D9).
#pragma once

#include <string>

#include "D3D9/D3D9Shim.h"

namespace D3D9Shim {

// A recording Direct3D object answering from `profile`; null when the profile says creation fails.
IDirect3D9* CreateRecordingDirect3D(const RecordingProfile& profile, std::string* error);
// A GL Direct3D object for the window (0: headless), current on the calling thread; null with a reason.
IDirect3D9* CreateGLDirect3D(HWND window, std::string* error);

}  // namespace D3D9Shim
