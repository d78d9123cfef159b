// RenderDevice::RenderTargetStackEntry: what PushRenderTargets keeps so that
// PopRenderTargets can go back to it: the targets bound before the push and
// the viewport set on them. Its type description has no members; it is made,
// copied and destroyed as a plain record (the targets are not counted
// references).
//
// Threads: the device thread, as the target stack.
#pragma once

#include "meta/MetaClassDescription.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTargets.h"

struct RenderDevice::RenderTargetStackEntry {
  RenderSurfaceRef mBinding;
  RenderViewport mViewport;
};

template <> struct MetaTypeName<RenderDevice::RenderTargetStackEntry> {
  static constexpr MetaName kName{"RenderDevice::RenderTargetStackEntry"};
};
template <> struct MetaBuilder<RenderDevice::RenderTargetStackEntry> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
