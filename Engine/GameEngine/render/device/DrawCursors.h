// DrawCursors: the frame's cursor step, run by the game window's play mode
// while the frame is built. For every visible cursor in index order it
// checks what the cursor rolled onto or off, picks its texture (cursor 0's
// when its own cannot be loaded; nothing is drawn when neither loads),
// clamps its position into the window and draws one square quad tinted with
// its colour at ((x + offset x) / W, (y - offset y) / H) of the window.
//
// Provisional: the 2D quad drawing of the render pass "DrawCursors" comes with
// the render layer. Until then each quad is kept, for the frame, in the list
// that GetDrawnCursorQuads answers.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "render/device/R7Texture.h"

struct CursorQuad {
  int32_t mCursorIndex = 0;
  const R7Texture* mpTexture = nullptr;  // the texture drawn (locked while it is drawn)
  Color mColor;
  float mSize = 0.0f;                // both extents, pixels
  float mX = 0.0f, mY = 0.0f;        // screen fractions of the window
  int32_t mWindowWidth = 0, mWindowHeight = 0;
};

void DrawCursors(void* renderContext);
const std::vector<CursorQuad>& GetDrawnCursorQuads();  // the last DrawCursors' quads, in drawing order
