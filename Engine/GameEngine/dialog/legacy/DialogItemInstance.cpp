#include "dialog/legacy/DialogItemInstance.h"

#include "animation/playback/PlaybackController.h"
#include "dialog/legacy/DialogExchange.h"
#include "gamelogic/Rule.h"

DialogItemInstance::DialogItemInstance(const Ptr<DialogItem>& item, const String& stateKeyName,
                                       int32_t dialogInstanceID, int32_t bgChorePriority)
    : DialogBaseInstance<DialogItem>(item, stateKeyName, dialogInstanceID, bgChorePriority) {
  InitState();
}

DialogItemInstance::~DialogItemInstance() { ReleaseController(true); }

MetaClassDescription* DialogItemInstance::GetMetaClassDescription() {
  return GetTypeDescription<DialogItemInstance>();
}

void DialogItemInstance::Begin() {}   // TODO(rt): start a play
void DialogItemInstance::Update() {}  // TODO(rt): the per-frame step
void DialogItemInstance::EndLine(bool done) { mbLineDone = done; }  // TODO(rt): let the chore go, callbacks
void DialogItemInstance::End() { mbFinished = true; }  // TODO(rt): rules, scripts, link, next exchange

bool DialogItemInstance::GetBranchLink(String& link) const {
  if (mbFinished) link = mBranchLink;
  return mbFinished;
}

bool DialogItemInstance::IsVisible() {
  if (!mpElement) return false;
  bool visible = GetVisible();
  const bool playable = mpElement->mExchanges.GetSize() > 0 ? HasPlayableExchange() : true;
  visible = visible && playable && mpElement->IsDependentVisBranchOpen();
  if (mpElement->HasRule()) return mpElement->GetRule()->TestConditions() && visible;
  return visible;
}

bool DialogItemInstance::HasPlayableExchange() {
  // TODO(rt): the current exchange, moved by AdvanceExchange
  if (!mpElement) return false;
  for (int32_t i = 0; i < mpElement->mExchanges.GetSize(); ++i) {
    Ptr<DialogExchange> exchange = mpElement->GetExchange(i);
    if (exchange && exchange->IsVisible()) return true;
  }
  return false;
}

bool DialogItemInstance::AdvanceExchange() { return false; }  // TODO(rt): the playback modes
void DialogItemInstance::ResetShuffle(int32_t avoidIndex) { (void)avoidIndex; }  // TODO(rt)
void DialogItemInstance::Reset() {}      // TODO(rt)
void DialogItemInstance::InitState() {}  // TODO(rt)

String DialogItemInstance::GetDisplayText() { return String(); }    // TODO(rt)
String DialogItemInstance::GetFirstLineText() { return String(); }  // TODO(rt)
Handle<R7Texture> DialogItemInstance::GetTexture() { return mpElement ? mpElement->mhTexture : Handle<R7Texture>(); }  // TODO(rt)

bool DialogItemInstance::GetVisible() { return true; }  // TODO(rt): "dlg visible"
void DialogItemInstance::SetVisible(bool visible) { (void)visible; }  // TODO(rt)
int32_t DialogItemInstance::GetCurrentExchangeIndex() { return mpElement && mpElement->mExchanges.GetSize() > 0 ? 0 : -1; }  // TODO(rt)
void DialogItemInstance::SetCurrentExchangeIndex(int32_t index) { (void)index; }  // TODO(rt)

String DialogItemInstance::GetShuffleKeyName(int32_t index) {
  String name(kShufflePrefix);
  name.append(String(index));
  return name;
}

bool DialogItemInstance::IsShufflePlayed(int32_t index) { (void)index; return false; }  // TODO(rt)
void DialogItemInstance::SetShufflePlayed(int32_t index, bool played) { (void)index; (void)played; }  // TODO(rt)
DCArray<int32_t> DialogItemInstance::CollectUnplayed(int32_t first, int32_t last) { (void)first; (void)last; return DCArray<int32_t>(); }  // TODO(rt)
int32_t DialogItemInstance::CountVisibleExchanges() { return 0; }  // TODO(rt)

void DialogItemInstance::RunDialogScript(const String& script) { (void)script; }  // TODO(rt)

void DialogItemInstance::OnChoreEnd(PlaybackController* controller) { (void)controller; EndLine(true); }

void DialogItemInstance::ReleaseController(bool kill) { (void)kill; mpController = nullptr; }  // TODO(rt)
