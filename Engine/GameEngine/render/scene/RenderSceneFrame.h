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

class R7Texture;
class RenderFrame;
class RenderTargetUsage;
class RenderView;

bool RenderSceneFrame();
// The provisional frame's graph: one view over the game viewport with the
// default passes, cleared to the background colour. Null when the frame
// heap refused it.
RenderView* AddGameView(RenderFrame* frame);
// A frame of its own that shows one texture over the whole game viewport,
// keeping its aspect (the rest cleared to the background colour), drawn and
// submitted now. True when a frame was opened.
// Provisional: the save-and-load manager adds no draws of its own to it yet.
bool RenderFullscreenTextureFrame(R7Texture* texture);
