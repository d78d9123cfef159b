// The GL back end (being built): until then no GL object can be made and
// the automatic choice falls back to recording.
#include "D3D9/RecordingBackend.h"

namespace D3D9Shim {

IDirect3D9* CreateGLDirect3D(HWND, std::string* error) {
  if (error != nullptr) *error = "the GL back end is not built yet";
  return nullptr;
}

}  // namespace D3D9Shim
