// DrawCursors: rollover checks and the cursor quads.
#include "render/device/DrawCursors.h"

#include "platform/Cursor.h"
#include "platform/GameWindow.h"
#include "render/device/RenderDevice.h"

namespace {

// Emptied at the start of each DrawCursors; GetDrawnCursorQuads returns a reference to this list,
// so its contents change with the next call.
std::vector<CursorQuad> gDrawnQuads;

// Provisional: stands in for the render pass's 2D quad drawing.
void DrawCursorQuad(void*, const CursorQuad& quad) { gDrawnQuads.push_back(quad); }

// Both ends are included: with a limit of 800, 950 gives 800 and -5 gives 0.
int32_t Clamp(int32_t value, int32_t limit) {
  if (value > limit) value = limit;
  return value > 0 ? value : 0;
}

}  // namespace

void DrawCursors(void* renderContext) {
  gDrawnQuads.clear();
  for (int32_t i = 0; i < Cursor::GetCount(); ++i) {
    Cursor* cursor = Cursor::Get(i);
    if (!cursor->IsVisible()) continue;
    int32_t x = 0, y = 0;
    cursor->GetPosition(x, y);
    // Picking uses the position before clamping, and runs ahead of the texture and window checks,
    // so a cursor that ends up drawing nothing still gets its rollover update.
    Agent* agent = GameWindow::PickAt(x, y, true);
    if (agent == nullptr) {
      cursor->RollOff();
    } else if (agent != cursor->GetRolledOverAgent()) {
      cursor->RollOff();
      cursor->RollOn(agent);
    }

    HandleLock<R7Texture> texture(cursor->GetTexture());
    if (!texture.IsLoaded()) {
      const Cursor* first = Cursor::GetFirst();
      texture = first->GetTexture();
      if (!texture.IsLoaded()) continue;
    }
    int32_t width = 0, height = 0;
    RenderDevice::GetWindowSize(width, height);
    // Keeps the divisions below from dividing by zero.
    if (width <= 0 || height <= 0) continue;
    x = Clamp(x, width);
    y = Clamp(y, height);
    float offsetX = 0.0f, offsetY = 0.0f;
    cursor->GetOffset(offsetX, offsetY);

    CursorQuad quad;
    quad.mCursorIndex = i;
    quad.mpTexture = texture.Get();
    quad.mColor = cursor->GetColor();
    quad.mSize = cursor->GetSize();
    // The offset is applied after the clamp, so the result may leave 0..1: x 800, offset 8 and
    // width 800 give 1.01.
    quad.mX = (static_cast<float>(x) + offsetX) / static_cast<float>(width);
    quad.mY = (static_cast<float>(y) - offsetY) / static_cast<float>(height);
    quad.mWindowWidth = width;
    quad.mWindowHeight = height;
    DrawCursorQuad(renderContext, quad);
  }
}

const std::vector<CursorQuad>& GetDrawnCursorQuads() { return gDrawnQuads; }
