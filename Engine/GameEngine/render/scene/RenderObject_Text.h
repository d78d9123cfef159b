// RenderObject_Text: a block of text hanging on an agent (a caption, a
// subtitle line, a label). It is placed on the screen from the agent's world
// position, laid out in lines and pages from a bitmap Font, revealed
// character by character under a playback controller or a percentage, and
// drawn with an optional drop shadow and an optional background panel.
//
// Every appearance setting is a key of the agent's property set; a key's
// change reaches the object through its callback and, for the keys that
// change the layout, marks the layout dirty. Pages and geometry are rebuilt
// lazily when the object is next drawn or asked about its pages.
//
// Layout runs in font units on a plane with y up; lines go downward. Each
// draw maps that plane onto an orthographic screen of "Text Reference Screen
// Size" units placed at the agent's projected position.
//
// Ownership: the agent's node owns the object (object data under the empty
// name); the object owns its vertex buffers and arrays and gives them up
// through deferred destruction, since frames in flight may still draw them.
// Threads: main thread only. The render thread only reads the buffers and
// arrays through recorded frames.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/DCArray.h"
#include "core/Color.h"
#include "core/String.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/TextAlignmentType.h"
#include "render/device/Font.h"
#include "render/scene/RenderObjectInterface.h"
#include "scene/SceneForward.h"

class DialogResource;
class Dlg;

class PlaybackController;
class R7VertexArray;
class R7VertexBuffer;
class RenderFrameUpdateList;
class ResourceConcreteLocation;

// Reads one character at cursor (never past end) and moves the cursor past
// it: 0xxxxxxx is itself; 110xxxxx, 1110xxxx and 11110xxx take one, two or
// three more bytes, not validated; any other byte, and a sequence that the
// end cuts short, is one character of that byte's value.
uint32_t Utf8Decode(const char*& cursor, const char* end);
// Moves the cursor over n characters by the same rule, never past end.
const char* Utf8Advance(const char* cursor, const char* end, int32_t n);
// True when a line may end between previous and next: always before white
// space; never between two characters below 256; otherwise unless next may
// not start a line or previous may not end one (the Japanese rules).
bool CanBreakLineBetween(uint32_t next, uint32_t previous);

class RenderObject_Text : public RenderObjectInterface {
 public:
  // Switch bits of mFlags: alignment in TextAlignmentType's layout, then four switches.
  enum : uint32_t {
    eFlag_Left = 0x1, eFlag_Centered = 0x2, eFlag_Right = 0x4,
    eFlag_Top = 0x8, eFlag_Middle = 0x10, eFlag_Bottom = 0x20,
    eFlag_Shadow = 0x40, eFlag_Background = 0x80, eFlag_Wrap = 0x100, eFlag_Confine = 0x200,
    eFlag_Horizontal = 0x7, eFlag_Vertical = 0x38,
  };
  static constexpr uint32_t kRenderType = 0x2;              // the render-object type word of text
  static constexpr int32_t kKeyCount = 34;
  static constexpr int32_t kQuadsPerChunk = 16384;          // quads the shared quad index list covers
  static constexpr int32_t kBackgroundVertices = 12;
  static constexpr int32_t kBackgroundTriangles = 14;

  explicit RenderObject_Text(Scene* scene);                 // every member at its default
  ~RenderObject_Text() override;                            // callbacks removed, resources to deferred release
  RenderObject_Text(const RenderObject_Text&) = delete;
  RenderObject_Text& operator=(const RenderObject_Text&) = delete;

  // The text module's create function: one object per agent whose property
  // set inherits moduleProps and that has none yet.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Binds the 34 key callbacks in their order, then pushes every current value.
  void SetAgent(const Ptr<Agent>& agent);

  // --- RenderObjectInterface ---------------------------------------------------------------------
  void RenderFrame(RenderObjectSubmitContext* context) override;
  MetaClassDescription* GetMetaClassDescription() const override;

  // --- Text, pages and reveal -------------------------------------------------------------------
  String GetDisplayText();                                  // dialog text when it resolves, else "Text String"
  void SetCurPage(int32_t page);                            // ignored outside 0 .. pages - 1
  int32_t GetCurPage() const { return mCurPage; }
  int32_t GetNumPages();                                    // of the shown text
  int32_t GetNumPages(const String& text);                  // of another text; the shown text's table stays
  int32_t GetPageFromProgress();
  int32_t GetPageFromProgress(const String& text);
  bool AdvancePage();                                       // moves the controller to the current page's end
  void SetPlaybackController(const Ptr<PlaybackController>& controller);
  float GetVisibleFraction() const;
  int32_t GetCharCount(const String& text) const;           // characters (UTF-8 fonts) or bytes
  const DCArray<int>& GetPageStarts() const { return mPageStarts; }

  // --- Measures (font units) --------------------------------------------------------------------
  float GetWidth();                                         // first line of the shown text
  float GetWidth(const String& text);
  float GetHeight();
  float GetHeight(const String& text);                      // (lines - 2) x line height: one line is -height
  float GetLineHeight() const;                              // leading x height; 0 without a font
  int32_t GetNumLines();
  int32_t GetNumLines(const String& text);
  int32_t GetLines(DCArray<String>* out, const String& text);
  // Position-based measures, a byte offset into the text.
  float GetNextWordWidth(const String& text, int32_t offset);
  float GetLineWidth(const String& text, int32_t offset);
  float GetLineStartX(const String& text, int32_t offset);
  float GetTextStartY(const String& text);

  // --- Building -------------------------------------------------------------------------------
  void BuildPages(const String& text);
  // Rebuilds the current page's quads and the panel. Without an update list
  // the geometry is only built on the CPU (tools, tests).
  void BuildGeometry(RenderFrameUpdateList* updates, const String& text);
  int32_t GetVisibleGlyphCount(const String& text, int32_t texturePage);
  // The vertices of the last build: 5 floats (x, y, z, u, v) per glyph vertex,
  // 2 floats per panel vertex.
  const std::vector<float>& GetGlyphVertices() const { return mGlyphVertices; }
  const float* GetBackgroundVertices() const { return mBackgroundVertices; }
  int32_t GetTextVertexCount() const { return mTextVertexCount; }
  // Indices written up to the end of each font texture page (cumulative).
  const std::vector<int32_t>& GetTexturePageIndexEnd() const { return mTexturePageIndexEnd; }
  const std::vector<int32_t>& GetGlyphTexturePage() const { return mGlyphTexturePage; }
  const Vector2& GetBoundsMin() const { return mBoundsMin; }
  const Vector2& GetBoundsMax() const { return mBoundsMax; }
  bool IsLayoutDirty() const { return mbLayoutDirty; }
  int32_t GetBuildFrame() const { return mBuildFrame; }
  uint32_t GetFlags() const { return mFlags; }
  Font* GetFont() const { return mhFont.Get(); }

  // Records the draws of one view (its pass of kind 4).
  void RenderToView(RenderView* view, RenderFrameUpdateList* updates);

  // --- Switches of the text script functions ---------------------------------------------------------
  static void RefreshRenderedText(int32_t frameNumber);    // every object built before rebuilds
  static int32_t GetRefreshStamp();
  static void SetRenderEmptyChars(bool on);                 // zero-width glyphs make quads and advance
  static bool GetRenderEmptyChars();

  // --- Key callbacks, in registration order -------------------------------------------------------------
  void SetVisible(bool value);
  void SetColor(const Color& value);
  void SetFont(const Handle<Font>& value);
  void SetScale(float value) { mScale = value; }
  void SetNonProportionalScale(const Vector3& value) { mNonProportionalScale = value; }
  void SetKerning(float value);
  void SetLeading(float value);
  void SetSkew(float value);
  void SetText(const String& value);
  void SetAlignmentHorizontal(const EnumHTextAlignmentType& value);
  void SetAlignmentVertical(const EnumVTextAlignmentType& value);
  void SetBackground(bool value);
  void SetBackgroundColor(const Color& value);
  void SetShadowColor(const Color& value);
  void SetShadowHeight(float value);
  void SetTextWidth(float value);
  void SetTextMinWidth(float value);
  void SetTextMinHeight(float value);
  void SetExtrudeX(float value);
  void SetExtrudeY(float value);
  void SetOffset(const Vector3& value) { mOffset = value; }
  void SetConfine(bool value);
  void SetReferenceScreenSize(const Vector2& value) { mReferenceScreenSize = value; }
  void SetMaxLinesToDisplay(int32_t value);
  void SetPlaybackSpeed(float value) { mPlaybackSpeed = value; }
  void SetPercentToDisplay(float value) { mPercentToDisplay = value; }
  void SetTextRenderLayer(int32_t value) { SetRenderLayer(value); }
  void SetDialogFile(const HandleBase& value);
  void SetDialogTextName(const String& value);
  void SetDlgFile(const HandleBase& value);
  void SetDlgNodeName(const String& value);
  void SetWorldSpaceZ(bool value) { mbWorldSpaceZ = value; }
  void SetAlphaMultiply(float value) { mAlphaMultiply = value; }
  void SetBackgroundAlphaMultiply(float value) { mBackgroundAlphaMultiply = value; }

  // --- State read by the draw and the tests ----------------------------------------------------------
  Ptr<Agent> mpAgent;                                       // no count
  Handle<Font> mhFont;
  Handle<DialogResource> mhDialogResource;
  String mDialogTextName;
  Handle<Dlg> mhDlg;
  String mDlgNodeName;
  String mDialogText;
  String mText;
  bool mbDialogTextDirty = false;
  bool mbLayoutDirty = false;
  uint32_t mFlags = 0;
  float mScale = 1.0f;
  Vector3 mNonProportionalScale{1.0f, 1.0f, 1.0f};
  float mKerning = 1.0f;
  float mLeading = 1.0f;
  float mSkew = 0.0f;
  Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
  float mShadowHeight = 2.0f;
  int32_t mBuildFrame = -1;
  float mTextWidth = 0.0f;                                  // set by the first property push
  float mTextMinWidth = 0.0f;
  float mTextMinHeight = 0.0f;
  float mExtrudeX = 20.0f;
  float mExtrudeY = 20.0f;
  float mPercentToDisplay = 1.0f;
  Vector3 mOffset;
  Color mBackgroundColor{0.5f, 0.0f, 0.0f, 1.0f};
  Color mShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
  float mAlphaMultiply = 1.0f;
  float mBackgroundAlphaMultiply = 1.0f;
  int32_t mMaxLinesToDisplay = 2;
  int32_t mCurPage = 0;
  DCArray<int> mPageStarts;
  Vector2 mReferenceScreenSize{800.0f, 450.0f};
  Ptr<PlaybackController> mpPlaybackController;
  float mPlaybackSpeed = 0.0f;
  bool mbWorldSpaceZ = false;

 private:
  // One character of the text being laid out: its code, its bytes and its glyph.
  struct LayoutChar {
    uint32_t mCode;
    int32_t mOffset;                                        // first byte in the text
    int32_t mSize;                                          // bytes
    const Font::GlyphInfo* mpGlyph;                         // null when the font has no glyph 0 either
    float mAdvance;                                         // x advance times kerning
    float mWordWidth;                                       // NextWordWidth from here, where mbBreakBefore
    bool mbDrawn;                                           // has width, or empty characters are drawn
    bool mbBreakBefore;                                     // a line may end before it (CanBreakLineBetween)
  };
  // A run of up to kQuadsPerChunk glyph quads with its own buffer and array.
  struct GlyphChunk {
    R7VertexBuffer* mpVertexBuffer = nullptr;
    R7VertexArray* mpVertexArray = nullptr;
  };

  void Decode(const String& text);                          // into mChars
  int32_t FindCharAtOffset(int32_t offset) const;           // in mChars, by byte offset
  float WrapWidth() const;
  float NextWordWidth(int32_t from) const;                  // mChars positions from here on (kept at breaks)
  float MeasureWord(int32_t from) const;                    // the same, summed afresh
  float LineWidth(int32_t from) const;
  float LineStartX(int32_t from) const;
  float HeightOfChars() const;
  float TextStartY() const;
  void BuildPageTable(DCArray<int>& pages) const;
  int32_t PageFromProgress(int32_t charCount);
  int32_t CountLines(DCArray<String>* out, const String& text);
  void PackPageRuns();
  void BuildBackground(float minX, float minY, float maxX, float maxY);
  void ReleaseGeometry();
  void UploadGeometry(RenderFrameUpdateList* updates);
  bool HasLoadedFont() const { return mhFont.Get() != nullptr; }

  std::vector<GlyphChunk> mGlyphChunks;
  R7VertexArray* mpBackgroundVertexArray = nullptr;
  R7VertexBuffer* mpBackgroundVertexBuffer = nullptr;
  int32_t mTextVertexCount = 0;
  Vector2 mBoundsMin;
  Vector2 mBoundsMax;
  // Per font texture page (every page the font has, not only the first four).
  std::vector<int32_t> mTexturePageIndexEnd;
  std::vector<int32_t> mGlyphTexturePage;
  std::vector<float> mGlyphVertices;
  std::vector<int32_t> mPageRunStart;                       // first quad of each page's run
  std::vector<int32_t> mPageCursor;                         // next quad of each page's run
  std::vector<float> mPageTexelOffsets;                     // du, dv of each texture page
  float mBackgroundVertices[kBackgroundVertices * 2] = {};
  bool mbBackgroundBuilt = false;
  std::vector<LayoutChar> mChars;                           // the text being measured, kept to spare allocations
  String mDecodedText;                                      // what mChars was decoded from, and with what
  uint64_t mDecodedFontSerial = 0;                          // no font has serial 0
  int32_t mDecodedFrame = -1;
  float mDecodedKerning = 0.0f;
  bool mbDecodedEmptyChars = false;
};

template <> struct MetaTypeName<RenderObject_Text> { static constexpr MetaName kName{"RenderObject_Text"}; };

// No members; delete and destroy only (the text module makes the object).
template <> struct MetaBuilder<RenderObject_Text> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Writes "module_text.prop": every key of the text module with its default.
bool WriteTextModuleProps(const Ptr<ResourceConcreteLocation>& location);
