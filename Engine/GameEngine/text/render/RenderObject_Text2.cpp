// RenderObject_Text2: construction, the key setters, pages and reveal, and
// the module's create function and file.
#include "text/render/RenderObject_Text2.h"

#include <algorithm>

#include "animation/playback/PlaybackController.h"
#include "dialog/dlg/Dlg.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Connects an agent's text properties to a paged text object and turns its pages over time.
// CreateForAgent makes the object, and AttachToAgent binds a setter to each key and pushes the
// stored values; later property changes arrive through the same setters. Values held by the
// TextLayout clear its valid flag, and mbDirty leaves the geometry rebuild to the drawing side, so
// several changes cost one rebuild. With a controller, time becomes a fraction and the fraction a
// page; AdvancePage goes the other way, from page to time. WriteText2ModuleProps walks the same
// key list to store the defaults.
int32_t gText2RefreshStamp = -1;

void DeleteText2(void* pObj) { delete static_cast<RenderObject_Text2*>(pObj); }
void DestroyText2(void* pObj) {
  // Runs the destructor without freeing the memory, which stays with the caller. Unlike delete, an
  // explicit destructor call does not accept null, hence the test.
  if (pObj) static_cast<RenderObject_Text2*>(pObj)->~RenderObject_Text2();
}

// F is written as a plain function type, but its parameter has to match that of the member setter
// bound with it.
template <class F>
using Text2Callback = MethodOptimizedImpl<RenderObject_Text2, F>;

// Stores a changed value into a layout setting and asks for a new layout;
// true when it changed. NaN never compares equal, so it is always taken.
template <class T>
bool StoreLayoutSetting(TextLayout& layout, T& field, const T& value) {
  if (field == value) return false;
  field = value;
  // Clearing valid only marks the layout; the lines and pages are worked out at its next Update(),
  // so a run of setters does not lay the text out again each time.
  layout.valid = false;
  return true;
}

}  // namespace

// The position in this table is the link between a key and its setter: AttachToAgent and
// WriteText2ModuleProps both walk it with a running index. A key added, removed or moved here
// needs the same change at the same place in both, and in kKeyCount. With too few names the array
// still compiles and ends in null pointers.
const char* const RenderObject_Text2::kKeyNames[kKeyCount] = {
    "Runtime: Visible", "Text String", "Text Dialog 2.0 File", "Text Dialog 2.0 Node Name", "Text Font",
    "Text Kerning", "Text Leading", "Text Skew", "Text Width", "Text Max Lines To Display", "Text Color",
    "Text Image Color", "Text Shadow Color", "Text Shadow Height", "Text Alignment Horizontal",
    "Text Alignment Vertical", "Text Scale", "Text Glyph Scale", "Text Image Scale", "Text Scale Non-Proportional",
    "Text Orientation", "Text Background", "Text Background Color", "Text Min Width", "Text Min Height",
    "Text Extrude X", "Text Extrude Y", "Text Offset", "Text Confine", "Text Reference Screen Size",
    "Text Playback Speed", "Text Percent To Display", "Text Render Layer", "Text Distance Field Smoothness",
    "Text Alpha Multiply", "Text Background Alpha Multiply", "Text Pixels Per World Unit",
};

const MetaObjectOperations MetaBuilder<RenderObject_Text2>::kOperations = {
    nullptr, &DeleteText2, nullptr, nullptr, &DestroyText2, nullptr};

void MetaBuilder<RenderObject_Text2>::BuildTypeDescription(MetaClassDescription&) {}

// --- Life ------------------------------------------------------------------------------------------------

RenderObject_Text2::RenderObject_Text2(Scene* scene)
    : RenderObjectBase_PerView(scene, kRenderType, 0), mpLayout(std::make_unique<TextLayout>()) {}

RenderObject_Text2::~RenderObject_Text2() {
  // The callbacks bound in AttachToAgent hold a raw pointer to this object, and the agent's
  // property set can outlive it. Left in place, the next key change would call a setter on freed
  // memory.
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpLayout.reset();
  // Released here rather than by the member destructors: the geometry was given a pointer to
  // mRebuildCallback, which is declared last and so would be destroyed before mpGeometry.
  mpGeometry.reset();
  mpController = nullptr;
  mpAgent = nullptr;
}

MetaClassDescription* RenderObject_Text2::GetMetaClassDescription() const {
  return GetTypeDescription<RenderObject_Text2>();
}

void RenderObject_Text2::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  // Only agents whose properties descend from the module's property set get a text object; the
  // others pass through here untouched.
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // Keeps the creation repeatable: a node that already carries a text object under the empty name
  // is left as it is.
  if (agent->GetNode()->GetObjData<RenderObject_Text2>(Symbol())) return;
  auto* text = new RenderObject_Text2(agent->GetScene());
  text->AttachToAgent(Ptr<Agent>(agent));
  // The node becomes the owner only when it accepts the object. On refusal the object is deleted
  // here, and its destructor takes back the callbacks that AttachToAgent has just bound.
  if (!agent->GetNode()->AddObjData(text, Symbol())) delete text;
}

// The agent is kept even when it has no property set; the object then stays on its member
// defaults, and the destructor checks for the missing set again.
void RenderObject_Text2::AttachToAgent(const Ptr<Agent>& agent) {
  mpAgent = agent;
  if (!agent) return;
  SetName(Symbol(agent->GetName()));
  PropertySet* props = agent->GetAgentProperties();
  if (!props) return;
  using T = RenderObject_Text2;
  int32_t i = 0;
  // Takes the next key name for each call, so the order of the bind calls below is what pairs
  // them. The sixth call, for example, reads index 5, "Text Kerning", and binds SetKerning. Two
  // swapped setters of the same parameter type would still compile and would silently exchange
  // their keys.
  const auto bind = [&](FunctionBase* callback) { props->AddKeyCallback(Symbol(kKeyNames[i++]), callback); };
  bind(new Text2Callback<void (*)(bool)>(this, &T::SetVisible));
  bind(new Text2Callback<void (*)(const String&)>(this, &T::SetString));
  bind(new Text2Callback<void (*)(const Handle<Dlg>&)>(this, &T::SetDlgFile));
  bind(new Text2Callback<void (*)(const String&)>(this, &T::SetDlgNodeName));
  bind(new Text2Callback<void (*)(const Handle<Font>&)>(this, &T::SetFont));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetKerning));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetLeading));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetSkew));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetWidth));
  bind(new Text2Callback<void (*)(int32_t)>(this, &T::SetMaxLinesToDisplay));
  bind(new Text2Callback<void (*)(const Color&)>(this, &T::SetColor));
  bind(new Text2Callback<void (*)(const Color&)>(this, &T::SetImageColor));
  bind(new Text2Callback<void (*)(const Color&)>(this, &T::SetShadowColor));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetShadowHeight));
  bind(new Text2Callback<void (*)(const EnumHTextAlignmentType&)>(this, &T::SetHorizontalAlignment));
  bind(new Text2Callback<void (*)(const EnumVTextAlignmentType&)>(this, &T::SetVerticalAlignment));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetScale));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetGlyphScale));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetImageScale));
  bind(new Text2Callback<void (*)(const Vector3&)>(this, &T::SetScaleNonProportional));
  bind(new Text2Callback<void (*)(const EnumTextOrientationType&)>(this, &T::SetOrientation));
  bind(new Text2Callback<void (*)(bool)>(this, &T::SetBackground));
  bind(new Text2Callback<void (*)(const Color&)>(this, &T::SetBackgroundColor));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetMinWidth));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetMinHeight));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetExtrudeX));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetExtrudeY));
  bind(new Text2Callback<void (*)(const Vector3&)>(this, &T::SetOffset));
  bind(new Text2Callback<void (*)(bool)>(this, &T::SetConfine));
  bind(new Text2Callback<void (*)(const Vector2&)>(this, &T::SetReferenceScreenSize));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetPlaybackSpeed));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetPercentToDisplay));
  bind(new Text2Callback<void (*)(int32_t)>(this, &T::SetTextRenderLayer));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetDistanceFieldSmoothness));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetAlphaMultiply));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetBackgroundAlphaMultiply));
  bind(new Text2Callback<void (*)(float)>(this, &T::SetPixelsPerWorldUnit));
  // Comes after the last bind, so that the values already in the property set reach their setters;
  // without it the object would keep its defaults until a key changed.
  props->CallCallbacks(this);
}

// --- Key setters ------------------------------------------------------------------------------------------

void RenderObject_Text2::SetVisible(bool value) { SetRenderFlags(kRenderFlag_SceneViews, value); }

void RenderObject_Text2::SetString(const String& value) {
  if (!StoreLayoutSetting(*mpLayout, mpLayout->text, value)) return;
  // A page number of the old text means nothing in the new one, so a changed string starts again
  // at the first page. An equal string returns above and keeps the page.
  mCurPage = 0;
  mbDirty = true;
}

void RenderObject_Text2::SetDlgFile(const Handle<Dlg>& value) {
  if (mpLayout->SetDlg(value)) mbDirty = true;
}

void RenderObject_Text2::SetDlgNodeName(const String& value) {
  if (!StoreLayoutSetting(*mpLayout, mpLayout->dialogNodeName, value)) return;
  // StoreLayoutSetting clears just the valid flag. The text taken from the dialog depends on the
  // node name too, so it is marked stale separately.
  mpLayout->dialogTextDirty = true;
  mbDirty = true;
}

void RenderObject_Text2::SetFont(const Handle<Font>& value) {
  if (mpLayout->SetFont(value)) mbDirty = true;
}

void RenderObject_Text2::SetKerning(float value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->kerning, value)) mbDirty = true;
}

void RenderObject_Text2::SetLeading(float value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->leading, value)) mbDirty = true;
}

void RenderObject_Text2::SetSkew(float value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->skew, value)) mbDirty = true;
}

void RenderObject_Text2::SetWidth(float value) {
  // The key's value is scaled by 100 before it is compared and stored: 3.5 becomes a maxWidth of
  // 350. Zero stays zero, which means no wrapping.
  if (StoreLayoutSetting(*mpLayout, mpLayout->maxWidth, value * 100.0f)) mbDirty = true;
}

void RenderObject_Text2::SetMaxLinesToDisplay(int32_t value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->maxLinesPerPage, value)) mbDirty = true;
}

void RenderObject_Text2::SetColor(const Color& value) {
  // A second copy of the colour, beside the layout's. RenderView reads its alpha to skip text that
  // cannot be seen, and WriteText2ModuleProps reads its default.
  mColor = value;
  if (StoreLayoutSetting(*mpLayout, mpLayout->color, value)) mbDirty = true;
}

void RenderObject_Text2::SetImageColor(const Color& value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->imageColor, value)) mbDirty = true;
}

void RenderObject_Text2::SetShadowColor(const Color& value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->shadowColor, value)) mbDirty = true;
}

void RenderObject_Text2::SetShadowHeight(float value) {
  // Heights under 0.1 count as no shadow: 0.05 clears the flag and is stored as 0, so moving
  // between such small values asks for no rebuild. NaN fails the comparison and ends there too.
  if (value >= 0.1f) {
    mFlags |= eTextFlag_Shadow;
  } else {
    mFlags &= ~static_cast<uint32_t>(eTextFlag_Shadow);
    value = 0.0f;
  }
  if (StoreLayoutSetting(*mpLayout, mpLayout->shadowHeight, value)) mbDirty = true;
}

// Keeps the alignment in two forms that have to agree: a flag bit, from which RebuildGeometry
// takes each line's starting x, and the layout's own number. Values outside 1 to 3 select no bit
// and alignment 3.
void RenderObject_Text2::SetHorizontalAlignment(const EnumHTextAlignmentType& value) {
  // Layout alignment: 0 left, 1 centred, 2 right, 3 none.
  uint32_t bit = 0;
  int32_t alignment = 3;
  switch (value.mVal) {
    case 1: bit = eTextFlag_Left, alignment = 0; break;
    case 2: bit = eTextFlag_Centered, alignment = 1; break;
    case 3: bit = eTextFlag_Right, alignment = 2; break;
    default: break;
  }
  // With a bit chosen, the test is whether that bit is already set; with none chosen, whether the
  // whole horizontal group is already clear. Either way an unchanged setting costs no rebuild.
  if (bit ? (mFlags & bit) != 0 : (mFlags & eTextFlag_Horizontal) == 0) return;
  // The group is cleared before the new bit goes in, so at most one horizontal flag is set at a
  // time.
  mFlags = (mFlags & ~static_cast<uint32_t>(eTextFlag_Horizontal)) | bit;
  StoreLayoutSetting(*mpLayout, mpLayout->alignment, alignment);
  mbDirty = true;
}

void RenderObject_Text2::SetVerticalAlignment(const EnumVTextAlignmentType& value) {
  // Relies on the three vertical flags being neighbouring bits that begin at eTextFlag_Top: value
  // 1 shifts by 0, value 3 by 2. Other values give 0, which means no vertical alignment.
  const uint32_t bit = value.mVal >= 1 && value.mVal <= 3 ? eTextFlag_Top << (value.mVal - 1) : 0u;
  if (bit ? (mFlags & bit) != 0 : (mFlags & eTextFlag_Vertical) == 0) return;
  mFlags = (mFlags & ~static_cast<uint32_t>(eTextFlag_Vertical)) | bit;
  // The layout stays valid, since lines and page breaks do not depend on the vertical alignment.
  // The rebuild is needed because the first line's y does.
  mbDirty = true;
}

void RenderObject_Text2::SetGlyphScale(float value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->glyphScale, value)) mbDirty = true;
}

void RenderObject_Text2::SetImageScale(float value) {
  if (StoreLayoutSetting(*mpLayout, mpLayout->imageScale, value)) mbDirty = true;
}

void RenderObject_Text2::SetOrientation(const EnumTextOrientationType& value) {
  mFlags &= ~static_cast<uint32_t>(eTextFlag_Orientation);
  // Values other than 1 and 2 fall back to the screen. mbDirty is left alone because
  // ComputePlacement tests these bits anew for each view.
  mFlags |= value.mVal == 1 ? eTextFlag_ScreenDepth : value.mVal == 2 ? eTextFlag_World : eTextFlag_Screen;
}

void RenderObject_Text2::SetBackground(bool value) {
  if (value == ((mFlags & eTextFlag_Background) != 0)) return;
  // The toggle is correct only because the line above has returned when the flag already has the
  // wanted state.
  mFlags ^= eTextFlag_Background;
  mbDirty = true;
}

void RenderObject_Text2::SetMinWidth(float value) {
  // Scaled by 100 like the width, so 2.5 becomes 250. Together with mMinHeight it also decides in
  // RenderView whether a background without text is drawn.
  mMinWidth = value * 100.0f;
  mbDirty = true;
}

void RenderObject_Text2::SetMinHeight(float value) {
  mMinHeight = value * 100.0f;
  mbDirty = true;
}

void RenderObject_Text2::SetExtrudeX(float value) {
  // Written as a negated comparison so that NaN becomes 0 along with the negatives. A stored NaN
  // would never equal the next value and would ask for a rebuild on every call.
  if (!(value > 0.0f)) value = 0.0f;
  if (value == mExtrudeX) return;
  mExtrudeX = value;
  mbDirty = true;
}

void RenderObject_Text2::SetExtrudeY(float value) {
  if (!(value > 0.0f)) value = 0.0f;
  if (value == mExtrudeY) return;
  mExtrudeY = value;
  mbDirty = true;
}

void RenderObject_Text2::SetConfine(bool value) {
  // Needs no rebuild: confining moves the finished text inside the view, and ComputePlacement does
  // that at draw time.
  mFlags = value ? mFlags | eTextFlag_Confine : mFlags & ~static_cast<uint32_t>(eTextFlag_Confine);
}

// --- Pages and reveal -------------------------------------------------------------------------------------

// The controller's time is the one it plays at (mEffectiveTime): a spoken
// line's controller is a track of its chore, which follows the chore's time
// and keeps none of its own in mTime. For a controller that runs by itself
// the two are the same.
float RenderObject_Text2::GetDisplayFraction() const {
  // A percentage under 1 takes precedence over the controller. The small addition keeps a value
  // that sits on a glyph boundary from being rounded just below it and losing a glyph when
  // GetVisibleGlyphRange truncates.
  if (mPercentToDisplay < 1.0f) return std::clamp(mPercentToDisplay + 0.000001f, 0.0f, 1.0f);
  // The text is complete 0.75 before the controller ends. With a length of 4.75, time 2 gives 2 /
  // 4 = 0.5, and from time 4 on the result is 1. The length test also keeps the divisor above
  // zero; shorter controllers show everything at once.
  if (mpController && mpController->mLength > 0.75f)
    return std::clamp(mpController->mEffectiveTime / (mpController->mLength - 0.75f), 0.0f, 1.0f);
  return 1.0f;
}

int32_t RenderObject_Text2::GetNumPages() {
  // The page list may be stale after a setter, so the layout is brought up to date before it is
  // counted.
  mpLayout->Update();
  return static_cast<int32_t>(mpLayout->pages.size());
}

void RenderObject_Text2::SetCurPage(int32_t page) {
  if (page == mCurPage) return;
  const int32_t pages = GetNumPages();
  // Out-of-range pages are ignored rather than clamped. Three pages accept 0 to 2; with no pages
  // the upper bound is -1 and nothing is accepted.
  if (page < 0 || page > pages - 1) return;
  mCurPage = page;
  mbDirty = true;
}

int32_t RenderObject_Text2::GetPageFromTime() {
  // Without a controller the page is always the first, even when mPercentToDisplay is below 1.
  if (!mpController) return 0;
  return mpLayout->GetPageForFraction(GetDisplayFraction());
}

// Jumps to the next page by moving time, not mCurPage; the page follows when GetPageFromTime is
// next asked. Returns false when there is no controller to move.
bool RenderObject_Text2::AdvancePage() {
  if (!mpController) return false;
  const float f = mpLayout->GetPageStartFraction(mCurPage + 1);
  PlaybackController& controller = *mpController;
  // The start fraction is applied to the full length, while GetDisplayFraction divides by the
  // length less 0.75, so the jump lands at or slightly past the page's start. With length 10.75
  // and a start at 0.5 the target is 5.375, which reads back as 0.5375.
  const float delta = controller.mLength * f - controller.mEffectiveTime;
  Ptr<PlaybackController> root = controller.GetRoot();
  if (root) {
    // The controller may follow a root, so the root is moved by the difference instead of being
    // set to the controller's own time. With the controller at 2 and a target of 5.375, a root at
    // 12 goes to 15.375, or to its end if that comes first.
    const float t = root->mTime + delta;
    root->SetTime(t >= root->mLength ? root->mLength : t);
    root->SetFlag(PlaybackController::eTimeSet);
  }
  // Set on the text's own controller, and also when it has no root and no time was moved.
  controller.SetFlag(PlaybackController::eTimeSkipped);
  return true;
}

void RenderObject_Text2::SetPlaybackController(const Ptr<PlaybackController>& controller) {
  mpController = controller;  // the Ptr takes the new count before it drops the old
}

// Nothing is rebuilt here. RenderView compares the stamp with the frame of each object's last
// build; both start at -1, so no refresh is pending at first.
void RenderObject_Text2::RefreshRenderedText(int32_t frameNumber) { gText2RefreshStamp = frameNumber; }
int32_t RenderObject_Text2::GetRefreshStamp() { return gText2RefreshStamp; }

// --- Module ----------------------------------------------------------------------------------------------

bool WriteText2ModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  // An object without scene or agent, made just to read its member defaults, so the values written
  // from it follow the header. Defaults kept in the layout are spelled out as constants here.
  const RenderObject_Text2 d(nullptr);
  const char* const* k = RenderObject_Text2::kKeyNames;
  const bool visible = true, off = false;
  const String empty;
  const Handle<Dlg> noDlg;
  const Handle<Font> noFont;
  const float one = 1.0f, zero = 0.0f;
  const int32_t noLines = 0, layer = 0;
  const Color white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
  const EnumHTextAlignmentType horizontal;
  const EnumVTextAlignmentType vertical;
  const EnumTextOrientationType orientation;
  int32_t i = 0;
  const auto put = [&](const auto& value) {
    using V = std::decay_t<decltype(value)>;
    // The key's type is deduced from the argument, so each constant needs the type its setter
    // takes. Passing zero for the line count, for instance, would store a float under a key whose
    // callback expects an int32_t.
    set.SetKeyValue<V>(Symbol(k[i++]), &value, true);
  };
  // One call per key, in the order of kKeyNames. A missing call shifts the values after it onto
  // the wrong keys, and one too many reads past the end of the table.
  put(visible);
  put(empty);
  put(noDlg);
  put(empty);
  put(noFont);
  put(one);                       // kerning
  put(one);                       // leading
  put(zero);                      // skew
  put(zero);                      // width: no wrapping
  put(noLines);
  put(d.mColor);
  put(white);                     // image colour
  put(black);                     // shadow colour
  put(zero);                      // shadow height
  put(horizontal);
  put(vertical);
  put(d.mScale);
  put(one);                       // glyph scale
  put(one);                       // image scale
  put(d.mScaleNonProportional);
  put(orientation);
  put(off);                       // background
  put(d.mBackgroundColor);
  put(zero);                      // min width
  put(zero);                      // min height
  put(d.mExtrudeX);
  put(d.mExtrudeY);
  put(d.mOffset);
  put(off);                       // confine
  put(d.mReferenceScreenSize);
  put(d.mPlaybackSpeed);
  put(d.mPercentToDisplay);
  put(layer);
  put(d.mDistanceFieldSmoothness);
  put(d.mAlphaMultiply);
  put(d.mBackgroundAlphaMultiply);
  put(d.mPixelsPerWorldUnit);
  return WritePropertySetToLocation(location, String(RenderObject_Text2::kModuleFileName), set);
}

void RegisterTextAgentModules() { SetAgentModuleCreateFunction(eStep_Text2, &RenderObject_Text2::CreateForAgent); }
