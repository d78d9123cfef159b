// RenderObject_Text2: the rich text of a "text2" agent: a caption over a
// head, a sign in the world or a line on the screen. The text ("Text
// String", or a node dialog's "Text" node) is laid out by a TextLayout into
// lines and pages; the page on show is kept as a TextGeometry, rebuilt only
// when a setting changed, the timed page changed or a refresh was asked for.
// A playback controller turns time into the page and into the count of
// glyphs revealed, which only changes the draws' triangle counts.
//
// 37 keys of the agent's property set drive it; each key's callback is one
// setter, and the setters compare before they store.
//
// Ownership: the agent's node owns the object (object data under the empty
// name); the object owns its layout and geometry and holds a count on its
// controller. Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/Quaternion.h"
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
#include "text/EnumTextOrientationType.h"
#include "text/layout/TextLayout.h"
#include "text/render/TextGeometry.h"

class Camera;
class Dlg;
class PlaybackController;
class RenderFrameUpdateList;
class ResourceConcreteLocation;

class RenderObject_Text2 : public RenderObjectBase_PerView {
 public:
  static constexpr uint32_t kRenderType = 0x2;
  static constexpr int32_t kKeyCount = 37;
  static const char* const kKeyNames[kKeyCount];            // in binding order
  static constexpr const char* kModuleFileName = "module_text2.prop";

  // Tells the owner that a texture of its geometry went.
  class ForceRebuildGeometryCallback : public TextGeometry::IDeletedCallback {
   public:
    explicit ForceRebuildGeometryCallback(RenderObject_Text2* owner) : mpOwner(owner) {}
    void OnDeleted() override { mpOwner->mbDirty = true; }
    RenderObject_Text2* mpOwner;
  };

  explicit RenderObject_Text2(Scene* scene);
  ~RenderObject_Text2() override;
  RenderObject_Text2(const RenderObject_Text2&) = delete;
  RenderObject_Text2& operator=(const RenderObject_Text2&) = delete;

  // The module's create function: one object per agent of the module that has none.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Binds the 37 key callbacks in their order, then pushes every current value.
  void AttachToAgent(const Ptr<Agent>& agent);

  // --- Render object ------------------------------------------------------------------------------
  void Update(void* argument) override;                      // Prepare
  void RenderFrame(RenderObjectSubmitContext* context) override;   // Prepare when visible, then every view
  MetaClassDescription* GetMetaClassDescription() const override;
  void Prepare();
  void RenderView(::RenderView* view) override;

  // --- Pages, reveal, extents --------------------------------------------------------------------------
  float GetDisplayFraction() const;
  int32_t GetNumPages();
  int32_t GetCurPage() const { return mCurPage; }
  void SetCurPage(int32_t page);
  int32_t GetPageFromTime();
  bool AdvancePage();
  void GetExtents(Vector2& min, Vector2& max);
  void SetPlaybackController(const Ptr<PlaybackController>& controller);
  const Ptr<PlaybackController>& GetPlaybackController() const { return mpController; }
  // Rebuilds the geometry into the update list (none: built on the CPU only).
  void RebuildGeometry(RenderFrameUpdateList* updates);
  // Where the text goes in a view; false when it is culled.
  bool ComputePlacement(::RenderView* view, Vector3& position, Quaternion& rotation, Vector3& scale,
                        Camera*& camera);
  // Glyphs first .. last - 1 of the whole text that the current page shows now.
  void GetVisibleGlyphRange(int32_t& first, int32_t& last);

  static void RefreshRenderedText(int32_t frameNumber);      // every object rebuilds before it next draws
  static int32_t GetRefreshStamp();

  // --- Key setters, in binding order ---------------------------------------------------------------------
  void SetVisible(bool value);
  void SetString(const String& value);
  void SetDlgFile(const Handle<Dlg>& value);
  void SetDlgNodeName(const String& value);
  void SetFont(const Handle<Font>& value);
  void SetKerning(float value);
  void SetLeading(float value);
  void SetSkew(float value);
  void SetWidth(float value);
  void SetMaxLinesToDisplay(int32_t value);
  void SetColor(const Color& value);
  void SetImageColor(const Color& value);
  void SetShadowColor(const Color& value);
  void SetShadowHeight(float value);
  void SetHorizontalAlignment(const EnumHTextAlignmentType& value);
  void SetVerticalAlignment(const EnumVTextAlignmentType& value);
  void SetScale(float value) { mScale = value; }
  void SetGlyphScale(float value);
  void SetImageScale(float value);
  void SetScaleNonProportional(const Vector3& value) { mScaleNonProportional = value; }
  void SetOrientation(const EnumTextOrientationType& value);
  void SetBackground(bool value);
  void SetBackgroundColor(const Color& value) { mBackgroundColor = value; }
  void SetMinWidth(float value);
  void SetMinHeight(float value);
  void SetExtrudeX(float value);
  void SetExtrudeY(float value);
  void SetOffset(const Vector3& value) { mOffset = value; }
  void SetConfine(bool value);
  void SetReferenceScreenSize(const Vector2& value) { mReferenceScreenSize = value; }
  void SetPlaybackSpeed(float value) { mPlaybackSpeed = value; }
  void SetPercentToDisplay(float value) { mPercentToDisplay = value; }
  void SetTextRenderLayer(int32_t value) { SetRenderLayer(value); }
  void SetDistanceFieldSmoothness(float value) { mDistanceFieldSmoothness = value; }
  void SetAlphaMultiply(float value) { mAlphaMultiply = value; }
  void SetBackgroundAlphaMultiply(float value) { mBackgroundAlphaMultiply = value; }
  void SetPixelsPerWorldUnit(float value) { mPixelsPerWorldUnit = value; }

  // --- State (read by the script functions and the tests) ----------------------------------------------
  TextLayout& GetLayout() { return *mpLayout; }
  TextGeometry* GetGeometry() const { return mpGeometry.get(); }
  uint32_t GetFlags() const { return mFlags; }
  bool IsDirty() const { return mbDirty; }
  int32_t GetBuildStamp() const { return mBuildStamp; }
  const float* GetExtentsRaw() const { return mExtents; }

  Ptr<Agent> mpAgent;
  float mAlphaMultiply = 1.0f;
  float mBackgroundAlphaMultiply = 1.0f;
  float mMinWidth = 0.0f;
  float mMinHeight = 0.0f;
  float mExtrudeX = 20.0f;
  float mExtrudeY = 20.0f;
  Vector3 mOffset{0.0f, 0.0f, 0.0f};
  float mPercentToDisplay = 1.0f;
  float mPlaybackSpeed = 1.0f;
  float mDistanceFieldSmoothness = 0.0f;
  float mScale = 1.0f;
  Vector3 mScaleNonProportional{1.0f, 1.0f, 1.0f};
  Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color mBackgroundColor{0.5f, 0.0f, 0.0f, 1.0f};
  Vector2 mReferenceScreenSize{800.0f, 450.0f};
  float mPixelsPerWorldUnit = 100.0f;

 private:
  // Brings the timed page into the geometry when it is stale.
  void RebuildWhenStale(RenderFrameUpdateList* updates, bool honourRefresh);

  uint32_t mFlags = 0;
  int32_t mBuildStamp = -1;
  Ptr<PlaybackController> mpController;
  int32_t mCurPage = 0;
  bool mbDirty = false;
  std::unique_ptr<TextLayout> mpLayout;
  std::unique_ptr<TextGeometry> mpGeometry;
  float mExtents[4] = {0.0f, 0.0f, 0.0f, 0.0f};              // min X, min Y, max X, max Y
  ForceRebuildGeometryCallback mRebuildCallback{this};
};

template <> struct MetaTypeName<RenderObject_Text2> { static constexpr MetaName kName{"RenderObject_Text2"}; };

// No members; delete and destroy only (the module makes the object).
template <> struct MetaBuilder<RenderObject_Text2> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Writes "module_text2.prop": the 37 keys with the object's defaults.
bool WriteText2ModuleProps(const Ptr<ResourceConcreteLocation>& location);
// Registers the module's create function with the agent modules.
void RegisterTextAgentModules();
