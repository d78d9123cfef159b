// RenderSceneFrame: the scene-rendering step of one game frame. It fills the
// render-thread frame slot being built with one RenderScene per visible
// scene, the views of each (its camera, its viewports, its camera render
// textures) with their passes, the scene passes and post effects of the
// first scene when it has after effects, and the game window's overlay
// views; lets every render object record itself into the views it joined;
// then finalises the frame and hands it to the render thread.
//
// Kept between calls: only the camera, position and forward direction that
// CheckCameraMotionBlur remembers.
//
// Threads: the main thread, once per frame while the game window exists.
#pragma once

#include <cstdint>
#include <vector>

class R7Texture;
class RenderFrame;
class Scene;
class RenderView;

// True when the frame received at least one RenderScene.
bool RenderSceneFrame();
// Everything the driver records into an open frame, up to and including
// finalising it: answers the number of RenderScenes and lists their scenes
// (which PostRender once the frame is submitted).
int32_t RecordSceneFrame(RenderFrame* frame, bool motionBlur, std::vector<Scene*>& drawnScenes);
// True when motion blur may be drawn this frame (the bottom scene's camera
// did not change, was not told to wait, and moved and turned within its
// thresholds).
bool CheckCameraMotionBlur();

// A plain view over the game viewport with the default passes, cleared to
// the background colour: what tools and tests draw into without a scene.
// Null when the frame heap refused it.
RenderView* AddGameView(RenderFrame* frame);
// A frame of its own that shows one texture over the whole game viewport,
// keeping its aspect (the rest cleared to the background colour), with the
// save indicator over it while that is visible, drawn and submitted now.
// True when a frame was opened.
bool RenderFullscreenTextureFrame(R7Texture* texture);
