// RenderFrame: the provisional frame (a cleared back buffer).
#include "render/scene/RenderFrame.h"

#include "render/device/RenderDevice.h"

bool RenderFrame::Execute(uint64_t /*stamp*/) { return RenderDevice::DrawBackgroundFrame(); }
