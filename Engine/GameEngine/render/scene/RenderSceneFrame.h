// RenderSceneFrame: the per-frame scene render driver, called by the
// engine's rendering step: opens a frame slot, builds the frame's graph,
// finishes and submits it. True when a frame was opened now.
//
// Provisional: scenes, their views and passes, render objects and post
// effects are not drawn yet; the frame is one view over the game viewport
// whose default passes clear it to the background colour, and the game
// window's overlay records into it.
//
// Threads: the main thread.
#pragma once

class RenderFrame;
class RenderTargetUsage;
class RenderView;

bool RenderSceneFrame();
// The provisional frame's graph: one view over the game viewport with the
// default passes, cleared to the background colour. Null when the frame
// heap refused it.
RenderView* AddGameView(RenderFrame* frame);
