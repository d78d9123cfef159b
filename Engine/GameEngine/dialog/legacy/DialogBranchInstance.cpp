#include "dialog/legacy/DialogBranchInstance.h"

#include "dialog/legacy/DialogItemInstance.h"

DialogBranchInstance::DialogBranchInstance(const Ptr<DialogBranch>& branch, const String& stateKeyName,
                                           int32_t dialogInstanceID, int32_t bgChorePriority)
    : DialogBaseInstance<DialogBranch>(branch, stateKeyName, dialogInstanceID, bgChorePriority) {}

DialogBranchInstance::~DialogBranchInstance() {
  StopBGChore();
  mChoices.ClearElements();
  delete mpItemInstance;
  mpItemInstance = nullptr;
}

void DialogBranchInstance::Pause() {}   // TODO(rt): stop the branch's chore
void DialogBranchInstance::Resume() {}  // TODO(rt): start it again

MetaClassDescription* DialogBranchInstance::GetMetaClassDescription() {
  return GetTypeDescription<DialogBranchInstance>();
}

void DialogBranchInstance::Advance() {}   // TODO(rt): the entry step
void DialogBranchInstance::Update() {}    // TODO(rt): the per-frame step
void DialogBranchInstance::ExitStep() {}  // TODO(rt): the exit step

void DialogBranchInstance::EndCurrentLine() {
  if (mpItemInstance) mpItemInstance->EndLine(true);
}

void DialogBranchInstance::LeaveForJump() {}  // TODO(rt): stop the chore unless it persists

void DialogBranchInstance::PlayItem(const Ptr<DialogItem>& item) { (void)item; }   // TODO(rt)
void DialogBranchInstance::ResetItem(const Ptr<DialogItem>& item) { (void)item; }  // TODO(rt)

void DialogBranchInstance::SelectChoice(int32_t index) { (void)index; }  // TODO(rt)
String DialogBranchInstance::GetChoiceDispText(int32_t index) { (void)index; return String(); }   // TODO(rt)
String DialogBranchInstance::GetChoiceFirstLine(int32_t index) { (void)index; return String(); }  // TODO(rt)
String DialogBranchInstance::GetChoiceName(int32_t index) { (void)index; return String(); }       // TODO(rt)
Handle<R7Texture> DialogBranchInstance::GetChoiceTexture(int32_t index) { (void)index; return Handle<R7Texture>(); }  // TODO(rt)
Symbol* DialogBranchInstance::GetChoiceUserdata(int32_t index) { (void)index; return nullptr; }  // TODO(rt)

Ptr<DialogItem> DialogBranchInstance::GetPlayableEnterItem() { return nullptr; }  // TODO(rt)
Ptr<DialogItem> DialogBranchInstance::GetFallbackEnterItem() { return nullptr; }  // TODO(rt)
Ptr<DialogItem> DialogBranchInstance::GetPlayableExitItem() { return nullptr; }   // TODO(rt)
Ptr<DialogItem> DialogBranchInstance::GetFallbackExitItem() { return nullptr; }   // TODO(rt)
bool DialogBranchInstance::ListHasNoPlayableItem(int32_t listKind) { (void)listKind; return false; }  // TODO(rt)
