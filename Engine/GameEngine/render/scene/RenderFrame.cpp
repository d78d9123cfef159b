// RenderFrame: the provisional frame (a cleared back buffer).
#include "render/scene/RenderFrame.h"

#include "render/device/RenderDevice.h"

void RenderFrame::CreateFrameParameters() { mBackground = RenderDevice::GetBackgroundColor(); }

bool RenderFrame::Execute(uint64_t /*stamp*/) { return RenderDevice::DrawBackgroundFrame(mBackground); }
