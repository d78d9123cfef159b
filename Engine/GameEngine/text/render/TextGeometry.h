// TextGeometry: the drawable form of one page of a "text2" render object.
// It holds the page's glyph and picture quads in one vertex format-10 buffer,
// grouped by texture into draw ranges (shadow layer first), an optional
// 12-vertex background panel with its corners cut, the per-glyph texture
// tables that let a prefix of the page be drawn without rebuilding, and the
// page's extents. A growing reveal only changes the triangle counts of the
// draws.
//
// A page whose quads outrun the shared quad index list (16,384 quads) is
// kept in several buffers of at most that many quads each; a draw range that
// crosses a buffer's end is drawn as one piece per buffer.
//
// Ownership: the render object owns its geometry; the geometry owns its
// buffers and arrays (handed to the deferred release when it goes), holds
// its fonts' handles, and registers one destruction callback on every
// texture it draws from. Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/Color.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "render/device/Font.h"
#include "text/layout/TextQuadBuilder.h"

class Camera;
class R7Texture;
class R7VertexArray;
class R7VertexBuffer;
class RenderFrameUpdateList;
class RenderView;

// Bits of the render object's flags that the geometry reads.
enum TextRenderFlag : uint32_t {
  eTextFlag_Left = 0x1, eTextFlag_Centered = 0x2, eTextFlag_Right = 0x4,
  eTextFlag_Top = 0x8, eTextFlag_Middle = 0x10, eTextFlag_Bottom = 0x20,
  eTextFlag_Shadow = 0x40, eTextFlag_Background = 0x80, eTextFlag_Confine = 0x200,
  eTextFlag_Screen = 0x400, eTextFlag_ScreenDepth = 0x800, eTextFlag_World = 0x1000,
  eTextFlag_Horizontal = 0x7, eTextFlag_Vertical = 0x38, eTextFlag_Orientation = 0x1C00,
};

class TextGeometry {
 public:
  // Told when a texture of the geometry is destroyed.
  class IDeletedCallback {
   public:
    virtual ~IDeletedCallback() = default;
    virtual void OnDeleted() = 0;
  };

  static constexpr int32_t kGlyphVertexFormat = 10;          // TextVertex: position, uv, colour bytes
  static constexpr int32_t kPanelVertexFormat = 1;           // two floats
  static constexpr int32_t kPanelVertices = 12;
  static constexpr int32_t kPanelTriangles = 14;
  static constexpr int32_t kDrawListKind = 4;
  static constexpr int32_t kQuadsPerBuffer = 16384;          // what the shared quad index list covers

  TextGeometry(int32_t glyphTotal, float minWidth, float minHeight, float extrudeX, float extrudeY, uint32_t flags,
               IDeletedCallback* deletedCallback);
  ~TextGeometry();
  TextGeometry(const TextGeometry&) = delete;
  TextGeometry& operator=(const TextGeometry&) = delete;

  // The builder the page's boxes draw into (the same one until Finish).
  TextQuadBuilder* BeginPage(int32_t glyphCount);
  // Writes the quads into the frame's update list (none: built on the CPU
  // only), builds the panel and registers on the textures.
  void Finish(RenderFrameUpdateList* updates, float minX, float maxX, float minY, float maxY);
  // Records the draws of glyphs first .. last - 1 of the page into the view's
  // list 4; nothing without that list or one of the four effects.
  void Render(RenderView* view, Camera* camera, int32_t renderLayer, const Vector3& position,
              const Quaternion& rotation, const Vector3& scale, const Color& backgroundColor, float alphaMultiply,
              float backgroundAlphaMultiply, float distanceFieldSmoothness, int32_t firstGlyph, int32_t lastGlyph);
  void OnTextureDeleted(R7Texture* texture);

  // --- What the owner and the tests read ------------------------------------------------------------
  float GetMinX() const { return mExtents[0]; }
  float GetMinY() const { return mExtents[1]; }
  float GetMaxX() const { return mExtents[2]; }
  float GetMaxY() const { return mExtents[3]; }
  int32_t GetGlyphTotal() const { return mGlyphTotal; }
  int32_t GetVertexCount() const { return mVertexCount; }
  int32_t GetVerticesWritten() const { return mVerticesWritten; }
  uint32_t GetFlags() const { return mFlags; }
  const TextDrawRangeList& GetMainRanges() const { return mMainRanges; }
  const TextDrawRangeList& GetShadowRanges() const { return mShadowRanges; }
  const TextGlyphTextureTable& GetMainGlyphTextures() const { return mMainGlyphTextures; }
  const TextGlyphTextureTable& GetShadowGlyphTextures() const { return mShadowGlyphTextures; }
  const Set<R7Texture*>& GetTextures() const { return mTextures; }
  const TextFontSet& GetFonts() const { return mFonts; }
  const float* GetPanelVertices() const { return mPanelVertices; }  // 12 x (x, y), valid with the panel
  bool HasPanel() const { return mbPanel; }
  int32_t GetGlyphBufferCount() const { return static_cast<int32_t>(mGlyphBuffers.size()); }
  R7VertexArray* GetGlyphVertexArray(int32_t i) const;
  R7VertexArray* GetPanelVertexArray() const { return mpPanelVertexArray; }
  // The written vertices (kept only for a build without an update list).
  const std::vector<TextVertex>& GetCpuVertices() const { return mCpuVertices; }

 private:
  // One buffer of at most kQuadsPerBuffer quads with its array.
  struct GlyphBuffer {
    R7VertexBuffer* mpVertexBuffer = nullptr;
    R7VertexArray* mpVertexArray = nullptr;
    int32_t mVertexCount = 0;
  };

  void BuildPanel(RenderFrameUpdateList* updates);

  int32_t mGlyphTotal;
  int32_t mVertexCount;
  int32_t mVerticesWritten = 0;
  float mMinWidth;
  float mMinHeight;
  float mExtrudeX;
  float mExtrudeY;
  uint32_t mFlags;
  TextQuadBuilder* mpBuilder = nullptr;
  std::vector<GlyphBuffer> mGlyphBuffers;
  R7VertexBuffer* mpPanelVertexBuffer = nullptr;
  R7VertexArray* mpPanelVertexArray = nullptr;
  TextFontSet mFonts;
  TextDrawRangeList mMainRanges;
  TextDrawRangeList mShadowRanges;
  TextGlyphTextureTable mMainGlyphTextures;
  TextGlyphTextureTable mShadowGlyphTextures;
  float mExtents[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  IDeletedCallback* mpDeletedCallback;
  Set<R7Texture*> mTextures;
  float mPanelVertices[kPanelVertices * 2] = {};
  bool mbPanel = false;
  std::vector<TextVertex> mCpuVertices;
};
