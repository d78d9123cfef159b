// RenderHooks: the render layer's answers to the layers below it, which may
// not include it: the object cache (render memory in use, pooled buffers to
// give back, queued frames to finish before unloaded resources go) and the
// stream manager (whether a waiting thread owns rendering, and its
// keep-alive).
//
// Installed with the resource registry, the render layer's first start-up
// step, and left in place afterwards: each answer is the render layer's own,
// which already knows when its registry, thread or device is gone.
// Threads: main thread, at start-up.
#pragma once

void InstallRenderHooks();                                 // idempotent
