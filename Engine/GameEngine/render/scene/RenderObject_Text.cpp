// RenderObject_Text: construction, key callbacks, shown text, pages and reveal.
#include "render/scene/RenderObject_Text.h"

#include <algorithm>

#include "animation/playback/PlaybackController.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/legacy/DialogResource.h"
#include "handles/FunctionBase.h"
#include "handles/HandleDescriptions.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/RenderModuleKeys.h"
#include "render/scene/TextDialogHooks.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace {

// Shared by every text object, and -1 until RefreshRenderedText first stores a frame number.
int32_t gRefreshStamp = -1;

void DeleteText(void* pObj) { delete static_cast<RenderObject_Text*>(pObj); }
// Ends the object's life but leaves its memory to the caller, where DeleteText also frees it. The
// null test is needed because an explicit destructor call, unlike delete, may not be made on null.
void DestroyText(void* pObj) {
  if (pObj) static_cast<RenderObject_Text*>(pObj)->~RenderObject_Text();
}

// F spells out the setter's signature, so its argument type must match the method bound with it in
// SetAgent.
template <class F>
using TextCallback = MethodOptimizedImpl<RenderObject_Text, F>;

// Sets the bits of one alignment direction: value 1, 2 or 3 picks one of the
// three bits, anything else clears them. True when the bits changed.
bool SetAlignmentBits(uint32_t& flags, uint32_t firstBit, int32_t value) {
  // firstBit has to be the lowest of three adjacent bits, since 7 times it masks all three. With
  // firstBit 8 the mask is 56, and value 2 picks 16; value 0 or 4 picks nothing and leaves the
  // direction cleared.
  const uint32_t all = firstBit * 7u;
  const uint32_t wanted = value >= 1 && value <= 3 ? firstBit << (value - 1) : 0u;
  const uint32_t old = flags;
  flags = (flags & ~all) | wanted;
  return flags != old;
}

}  // namespace

// The hooks are built on the first call and handed out by reference, so a function stored here by
// one caller is what GetDisplayText finds later.
TextDialogHooks& GetTextDialogHooks() {
  static TextDialogHooks sHooks;
  return sHooks;
}

const MetaObjectOperations MetaBuilder<RenderObject_Text>::kOperations = {
    nullptr, &DeleteText, nullptr, nullptr, &DestroyText, nullptr};

void MetaBuilder<RenderObject_Text>::BuildTypeDescription(MetaClassDescription&) {}

// --- Life ------------------------------------------------------------------------------------------------

RenderObject_Text::RenderObject_Text(Scene* scene) : RenderObjectInterface(scene, kRenderType, 0) {}

// The key callbacks hold a raw pointer to this object, so they are taken off the agent's
// properties before anything is torn down; a later property change would otherwise call into a
// dead object.
RenderObject_Text::~RenderObject_Text() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  ReleaseGeometry();
  // The buffers are destroyed by hand before the list is cleared, because the chunks are what lead
  // to them.
  for (GlyphChunk& chunk : mGlyphChunks) R7RenderResource::Destroy(chunk.mpVertexBuffer);
  R7RenderResource::Destroy(mpBackgroundVertexBuffer);
  mGlyphChunks.clear();
  mpBackgroundVertexBuffer = nullptr;
  mpPlaybackController = nullptr;
}

MetaClassDescription* RenderObject_Text::GetMetaClassDescription() const {
  return GetTypeDescription<RenderObject_Text>();
}

// Gives an agent a text object only if its properties descend from the module's. An agent without
// a node or properties, or with a text object already on its node, is left as it is, so repeated
// calls do not stack up objects.
void RenderObject_Text::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  if (agent->GetNode()->GetObjData<RenderObject_Text>(Symbol())) return;
  auto* text = new RenderObject_Text(agent->GetScene());
  text->SetAgent(Ptr<Agent>(agent));
  // The node keeps the object when it accepts it. On refusal it is still ours to delete, and the
  // destructor then removes the callbacks that SetAgent has just bound.
  if (!agent->GetNode()->AddObjData(text, Symbol())) delete text;
}

// Links the object to its agent, takes the agent's name and binds one setter to each text key. A
// null agent just clears the link.
void RenderObject_Text::SetAgent(const Ptr<Agent>& agent) {
  mpAgent = agent;
  if (!agent) return;
  SetName(Symbol(agent->GetName()));
  PropertySet* props = agent->GetAgentProperties();
  if (!props) return;
  const Symbol* k = RenderModuleKeys::Get().mText;
  using T = RenderObject_Text;
  int32_t i = 0;
  // Keys are taken by position: the n-th bind call gets k[n], counted from 0. The calls below must
  // therefore keep the order of the key table, which WriteTextModuleProps indexes too; one
  // inserted midway would shift each later setter onto the wrong key.
  const auto bind = [&](FunctionBase* callback) { props->AddKeyCallback(k[i++], callback); };
  bind(new TextCallback<void (*)(bool)>(this, &T::SetVisible));
  bind(new TextCallback<void (*)(const Color&)>(this, &T::SetColor));
  bind(new TextCallback<void (*)(const Handle<Font>&)>(this, &T::SetFont));
  bind(new TextCallback<void (*)(float)>(this, &T::SetScale));
  bind(new TextCallback<void (*)(const Vector3&)>(this, &T::SetNonProportionalScale));
  bind(new TextCallback<void (*)(float)>(this, &T::SetKerning));
  bind(new TextCallback<void (*)(float)>(this, &T::SetLeading));
  bind(new TextCallback<void (*)(float)>(this, &T::SetSkew));
  bind(new TextCallback<void (*)(const String&)>(this, &T::SetText));
  bind(new TextCallback<void (*)(const EnumHTextAlignmentType&)>(this, &T::SetAlignmentHorizontal));
  bind(new TextCallback<void (*)(const EnumVTextAlignmentType&)>(this, &T::SetAlignmentVertical));
  bind(new TextCallback<void (*)(bool)>(this, &T::SetBackground));
  bind(new TextCallback<void (*)(const Color&)>(this, &T::SetBackgroundColor));
  bind(new TextCallback<void (*)(const Color&)>(this, &T::SetShadowColor));
  bind(new TextCallback<void (*)(float)>(this, &T::SetShadowHeight));
  bind(new TextCallback<void (*)(float)>(this, &T::SetTextWidth));
  bind(new TextCallback<void (*)(float)>(this, &T::SetTextMinWidth));
  bind(new TextCallback<void (*)(float)>(this, &T::SetTextMinHeight));
  bind(new TextCallback<void (*)(float)>(this, &T::SetExtrudeX));
  bind(new TextCallback<void (*)(float)>(this, &T::SetExtrudeY));
  bind(new TextCallback<void (*)(const Vector3&)>(this, &T::SetOffset));
  bind(new TextCallback<void (*)(bool)>(this, &T::SetConfine));
  bind(new TextCallback<void (*)(const Vector2&)>(this, &T::SetReferenceScreenSize));
  bind(new TextCallback<void (*)(int32_t)>(this, &T::SetMaxLinesToDisplay));
  bind(new TextCallback<void (*)(float)>(this, &T::SetPlaybackSpeed));
  bind(new TextCallback<void (*)(float)>(this, &T::SetPercentToDisplay));
  bind(new TextCallback<void (*)(int32_t)>(this, &T::SetTextRenderLayer));
  bind(new TextCallback<void (*)(const HandleBase&)>(this, &T::SetDialogFile));
  bind(new TextCallback<void (*)(const String&)>(this, &T::SetDialogTextName));
  bind(new TextCallback<void (*)(const HandleBase&)>(this, &T::SetDlgFile));
  bind(new TextCallback<void (*)(const String&)>(this, &T::SetDlgNodeName));
  bind(new TextCallback<void (*)(bool)>(this, &T::SetWorldSpaceZ));
  bind(new TextCallback<void (*)(float)>(this, &T::SetAlphaMultiply));
  bind(new TextCallback<void (*)(float)>(this, &T::SetBackgroundAlphaMultiply));
  // Comes after the last bind, since a setter bound later would miss this call.
  props->CallCallbacks(this);
}

// --- Key callbacks ------------------------------------------------------------------------------------------

void RenderObject_Text::SetVisible(bool value) { SetRenderFlags(kRenderFlag_SceneViews, value); }

// A colour change does not mark the layout dirty, in contrast to font, spacing or text.
void RenderObject_Text::SetColor(const Color& value) {
  if (!(value == mColor)) mColor = value;
}

// An unchanged font returns early, which spares a new layout when the same value is set again.
void RenderObject_Text::SetFont(const Handle<Font>& value) {
  if (value == mhFont) return;
  mhFont = value;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetKerning(float value) {
  if (value == mKerning) return;
  mKerning = value;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetLeading(float value) {
  if (value == mLeading) return;
  mLeading = value;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetSkew(float value) {
  if (value == mSkew) return;
  mSkew = value;
  mbLayoutDirty = true;
}

// A page number only has meaning for the text it was counted in, so new text starts at page 0
// again. Setting an equal text keeps the current page.
void RenderObject_Text::SetText(const String& value) {
  if (value == mText) return;
  mText = value;
  mCurPage = 0;
  mbLayoutDirty = true;
}

// eFlag_Left serves as the lowest of the three horizontal bits, so mVal 1 sets that bit itself and
// 2 and 3 set the next two. The layout is marked only if the bits really changed.
void RenderObject_Text::SetAlignmentHorizontal(const EnumHTextAlignmentType& value) {
  if (SetAlignmentBits(mFlags, eFlag_Left, value.mVal)) mbLayoutDirty = true;
}

void RenderObject_Text::SetAlignmentVertical(const EnumVTextAlignmentType& value) {
  if (SetAlignmentBits(mFlags, eFlag_Top, value.mVal)) mbLayoutDirty = true;
}

void RenderObject_Text::SetBackground(bool value) {
  const uint32_t old = mFlags;
  mFlags = value ? mFlags | eFlag_Background : mFlags & ~eFlag_Background;
  if (mFlags != old) mbLayoutDirty = true;
}

void RenderObject_Text::SetBackgroundColor(const Color& value) {
  if (!(value == mBackgroundColor)) mBackgroundColor = value;
}

void RenderObject_Text::SetShadowColor(const Color& value) {
  if (!(value == mShadowColor)) mShadowColor = value;
}

// The height is stored as given, but the shadow is switched on only from 0.1 upwards: 0.05 is kept
// in mShadowHeight with the flag cleared.
void RenderObject_Text::SetShadowHeight(float value) {
  mShadowHeight = value;
  mFlags = value >= 0.1f ? mFlags | eFlag_Shadow : mFlags & ~eFlag_Shadow;
}

// The property is scaled by 100, and wrapping starts above 10 scaled units. A value of 2 becomes
// 200 and wraps; 0.05 becomes 5 and does not, so 0 means no wrapping. The layout is marked even
// when the value is the same.
void RenderObject_Text::SetTextWidth(float value) {
  mTextWidth = value * 100.0f;
  mFlags = mTextWidth > 10.0f ? mFlags | eFlag_Wrap : mFlags & ~eFlag_Wrap;
  mbLayoutDirty = true;
}

// Uses the same factor of 100 as SetTextWidth, so both widths are held in the same units.
void RenderObject_Text::SetTextMinWidth(float value) {
  mTextMinWidth = value * 100.0f;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetTextMinHeight(float value) {
  mTextMinHeight = value * 100.0f;
  mbLayoutDirty = true;
}

// Negative values become 0 before the comparison, so going from -1 to -2 counts as no change and
// causes no new layout.
void RenderObject_Text::SetExtrudeX(float value) {
  value = value <= 0.0f ? 0.0f : value;
  if (value == mExtrudeX) return;
  mExtrudeX = value;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetExtrudeY(float value) {
  value = value <= 0.0f ? 0.0f : value;
  if (value == mExtrudeY) return;
  mExtrudeY = value;
  mbLayoutDirty = true;
}

// Changes the flag alone and does not ask for a new layout.
void RenderObject_Text::SetConfine(bool value) {
  mFlags = value ? mFlags | eFlag_Confine : mFlags & ~eFlag_Confine;
}

void RenderObject_Text::SetMaxLinesToDisplay(int32_t value) {
  mMaxLinesToDisplay = value;
  mbLayoutDirty = true;
}

// Takes the untyped HandleBase and converts it to a typed handle when storing. Two flags are
// raised: one makes GetDisplayText look the dialog text up again, the other has the layout redone
// for the result.
void RenderObject_Text::SetDialogFile(const HandleBase& value) {
  if (value == mhDialogResource) return;
  mhDialogResource = Handle<DialogResource>(value);
  mbDialogTextDirty = true;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetDialogTextName(const String& value) {
  if (value == mDialogTextName) return;
  mDialogTextName = value;
  mbDialogTextDirty = true;
  mbLayoutDirty = true;
}

void RenderObject_Text::SetDlgFile(const HandleBase& value) {
  if (value == mhDlg) return;
  mhDlg = Handle<Dlg>(value);
  mbDialogTextDirty = true;
  mbLayoutDirty = true;
}

// The name matters only to the Dlg branch of GetDisplayText, which is skipped while the name is
// empty.
void RenderObject_Text::SetDlgNodeName(const String& value) {
  if (value == mDlgNodeName) return;
  mDlgNodeName = value;
  mbDialogTextDirty = true;
  mbLayoutDirty = true;
}

// --- Shown text, reveal and pages ------------------------------------------------------------------------

String RenderObject_Text::GetDisplayText() {
  // The lookup runs once per change and its result is cached in mDialogText. The flag drops before
  // the search, so a search that finds nothing is remembered as well and is not repeated until the
  // flag is raised again.
  if (mbDialogTextDirty) {
    mbDialogTextDirty = false;
    mDialogText = String();
    // A legacy dialog resource's stand-alone text of exactly that name,
    // refreshed from the game's line database.
    if (mhDialogResource.IsLoaded()) {
      // Held for the whole search, because the resource is used through a raw pointer inside the
      // loop.
      HandleLock<DialogResource> lock(mhDialogResource);
      const DialogResource* resource = mhDialogResource.Get();
      for (int32_t i = 0; resource && i < resource->mTexts.GetSize(); ++i) {
        const Ptr<DialogText> text = resource->GetTextAt(i);
        // The first text with the name wins. If none matches, mDialogText stays empty, and the Dlg
        // branch is still not tried, as a loaded resource takes precedence.
        if (!text || !(text->mName == mDialogTextName)) continue;
        mDialogText = text->mLangResProxy.GetText(true);
        mDialogText.RemoveBracketedText();
        break;
      }
    } else if (const auto findTextNode = GetTextDialogHooks().mpFindTextNodeText;
               findTextNode && mhDlg.IsLoaded() && !mDlgNodeName.empty()) {
      // Otherwise a node dialog's Text node of that name, searched by the
      // node dialogs (no search while they are off), cleaned the same way.
      HandleLock<Dlg> lock(mhDlg);
      mDialogText = findTextNode(mhDlg, mDlgNodeName);
      mDialogText.RemoveBracketedText();
    }
  }
  // Dialog text overrides the text property. The fallback to mText covers a failed lookup and also
  // a line left empty once its bracketed parts are removed.
  return mDialogText.empty() ? mText : mDialogText;
}

// Share of the text to reveal, from 0 to 1. An explicit percentage below 1 takes precedence over
// the playback time.
float RenderObject_Text::GetVisibleFraction() const {
  // The small amount added offsets fractions that rounded slightly low; the clamp keeps the sum
  // from passing 1 and turns negative input into 0.
  if (mPercentToDisplay < 1.0f) return std::clamp(mPercentToDisplay + 0.000001f, 0.0f, 1.0f);
  // The reveal finishes 0.75 before the controller's end, leaving the full text up for the rest.
  // With length 4.75, time 2 gives 2 / 4 = 0.5, and from time 4 on it is 1. The length test keeps
  // the divisor positive; shorter playbacks show everything at once.
  if (mpPlaybackController && mpPlaybackController->mLength > 0.75f) {
    const float fraction = mpPlaybackController->mTime / (mpPlaybackController->mLength - 0.75f);
    return std::clamp(fraction, 0.0f, 1.0f);
  }
  return 1.0f;
}

// mPageStarts holds one entry more than there are pages, so the last valid page is its size minus
// 2: four entries mean pages 0 to 2. With an empty list the limit is negative and each request is
// refused.
void RenderObject_Text::SetCurPage(int32_t page) {
  if (page == mCurPage || page < 0 || page > mPageStarts.GetSize() - 2) return;
  mCurPage = page;
  mbLayoutDirty = true;
}

// Skips playback ahead to where the current page ends. It moves the time and leaves mCurPage
// alone; without a controller there is nothing to move and it returns false.
bool RenderObject_Text::AdvancePage() {
  if (!mpPlaybackController) return false;
  const String text = GetDisplayText();
  // The page starts may be absent or belong to an older layout, so they are rebuilt before being
  // read.
  if (mPageStarts.GetSize() == 0 || mbLayoutDirty) BuildPages(text);
  const int32_t entries = mPageStarts.GetSize();
  const int32_t total = GetCharCount(text);
  float endFraction = 1.0f;
  // True only if another page follows; on the last page endFraction stays 1 and the skip goes to
  // the end. With starts 0, 40, 100 and 100 characters, page 0 ends at 0.4. The test on total
  // avoids a division by zero.
  if (mCurPage + 2 < entries && total > 0)
    endFraction = static_cast<float>(mPageStarts[mCurPage + 1]) / static_cast<float>(total);
  PlaybackController& controller = *mpPlaybackController;
  // For length 10, end fraction 0.4 and time 1, delta is 3. The root's clock may read differently
  // from this controller's, so the difference is added to the root's time, capped at its length,
  // instead of copying the target time.
  const float delta = controller.mLength * endFraction - controller.mTime;
  Ptr<PlaybackController> root = controller.GetRoot();
  if (root) {
    root->SetTime(std::min(root->mTime + delta, root->mLength));
    root->SetFlag(PlaybackController::eTimeSet);
  }
  // The skip is flagged on the text's own controller, while the new time goes to the root.
  controller.SetFlag(PlaybackController::eTimeSkipped);
  return true;
}

// Passing null detaches the playback: GetVisibleFraction then falls back to the whole text, unless
// a percentage is set, and AdvancePage returns false.
void RenderObject_Text::SetPlaybackController(const Ptr<PlaybackController>& controller) {
  mpPlaybackController = controller;  // the Ptr takes the new count and drops the old
}

// Just records the frame number; no text object is touched here.
void RenderObject_Text::RefreshRenderedText(int32_t frameNumber) { gRefreshStamp = frameNumber; }
int32_t RenderObject_Text::GetRefreshStamp() { return gRefreshStamp; }

// --- Module file ------------------------------------------------------------------------------------------

bool WriteTextModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  // A throwaway object without a scene or agent, used to read the members' initial values, so the
  // written defaults follow the class when those change.
  const RenderObject_Text defaults(nullptr);
  // The same key table SetAgent binds from, so each index below must name the property its setter
  // expects: k[8] is the text in both places.
  const Symbol* k = RenderModuleKeys::Get().mText;
  // SetKeyValue takes a pointer to the value, so defaults not read from the object need named
  // locals. Visibility, background and confine are flag bits in the object, with no bool member to
  // point at.
  const bool visible = true;
  const Handle<Font> noFont;
  const EnumHTextAlignmentType horizontal;   // "None"
  const EnumVTextAlignmentType vertical;
  const bool off = false;
  // In property units, before the setters multiply by 100; a width of 0 leaves wrapping off.
  const float noWidth = 0.0f, zero = 0.0f;
  const int32_t layer = 0;
  set.SetKeyValue<bool>(k[0], &visible, true);
  set.SetKeyValue<Color>(k[1], &defaults.mColor, true);
  set.SetKeyValue<Handle<Font>>(k[2], &noFont, true);
  set.SetKeyValue<float>(k[3], &defaults.mScale, true);
  set.SetKeyValue<Vector3>(k[4], &defaults.mNonProportionalScale, true);
  set.SetKeyValue<float>(k[5], &defaults.mKerning, true);
  set.SetKeyValue<float>(k[6], &defaults.mLeading, true);
  set.SetKeyValue<float>(k[7], &defaults.mSkew, true);
  set.SetKeyValue<String>(k[8], &defaults.mText, true);
  set.SetKeyValue<EnumHTextAlignmentType>(k[9], &horizontal, true);
  set.SetKeyValue<EnumVTextAlignmentType>(k[10], &vertical, true);
  set.SetKeyValue<bool>(k[11], &off, true);
  set.SetKeyValue<Color>(k[12], &defaults.mBackgroundColor, true);
  set.SetKeyValue<Color>(k[13], &defaults.mShadowColor, true);
  set.SetKeyValue<float>(k[14], &defaults.mShadowHeight, true);
  set.SetKeyValue<float>(k[15], &noWidth, true);
  set.SetKeyValue<float>(k[16], &zero, true);
  set.SetKeyValue<float>(k[17], &zero, true);
  set.SetKeyValue<float>(k[18], &defaults.mExtrudeX, true);
  set.SetKeyValue<float>(k[19], &defaults.mExtrudeY, true);
  set.SetKeyValue<Vector3>(k[20], &defaults.mOffset, true);
  set.SetKeyValue<bool>(k[21], &off, true);
  set.SetKeyValue<Vector2>(k[22], &defaults.mReferenceScreenSize, true);
  set.SetKeyValue<int32_t>(k[23], &defaults.mMaxLinesToDisplay, true);
  set.SetKeyValue<float>(k[24], &defaults.mPlaybackSpeed, true);
  set.SetKeyValue<float>(k[25], &defaults.mPercentToDisplay, true);
  set.SetKeyValue<int32_t>(k[26], &layer, true);
  // Written as a typed handle, although SetDialogFile receives the value as HandleBase.
  set.SetKeyValue<Handle<DialogResource>>(k[27], &defaults.mhDialogResource, true);
  set.SetKeyValue<String>(k[28], &defaults.mDialogTextName, true);
  set.SetKeyValue<Handle<Dlg>>(k[29], &defaults.mhDlg, true);
  set.SetKeyValue<String>(k[30], &defaults.mDlgNodeName, true);
  set.SetKeyValue<bool>(k[31], &defaults.mbWorldSpaceZ, true);
  set.SetKeyValue<float>(k[32], &defaults.mAlphaMultiply, true);
  set.SetKeyValue<float>(k[33], &defaults.mBackgroundAlphaMultiply, true);
  // The set is complete in memory before anything is written, and the result of the write is
  // passed on to the caller.
  return WritePropertySetToLocation(location, String("module_text.prop"), set);
}
