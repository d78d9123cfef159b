#include "dialog/legacy/DialogInstance.h"

#include "animation/playback/PlaybackController.h"
#include "chore/ActingPaletteClass.h"
#include "chore/Chore.h"
#include "containers/ContainerDescriptions.h"
#include "dialog/legacy/DialogItemInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogResource.h"
#include "handles/FunctionBase.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/PtrDescription.h"

DialogInstance::DialogInstance(const Handle<DialogResource>& resource, FunctionBase* newChoiceNotifier)
    : mhDialogResource(resource), mpNewChoiceNotifier(newChoiceNotifier) {}

DialogInstance::~DialogInstance() {
  if (mInstanceID.mID != -1) ActingPaletteClass::StopStatusesOfDialog(mInstanceID.mID);
  StopAllBGChores();
  DeleteDialogInstances();
  delete mpSoloItemInstance;
  mpSoloItemInstance = nullptr;
  delete mpNewChoiceNotifier;
  mpNewChoiceNotifier = nullptr;
  mBGChores.clear();
  mEndCallbacks.Clear();
}

void DialogInstance::Finish() {
  // TODO(rt): end callbacks once, element instances.
  mbFinished = true;
  mActiveDialogName = String();
}

void DialogInstance::Update() {
  // TODO(rt): the element instances.
}

// --- Starting ---------------------------------------------------------------------------------

void DialogInstance::StartDialog(const String& dialogName, const String& branchName) {
  // TODO(rt): dialog instances.
  (void)dialogName;
  (void)branchName;
}

void DialogInstance::StartSoloItem(const String& itemName) {
  // TODO(rt): the solo item instance.
  (void)itemName;
}

void DialogInstance::SetBranch(const String& dialogName, const String& branchName) {
  // TODO(rt): dialog instances.
  (void)dialogName;
  (void)branchName;
}

DialogDialogInstance* DialogInstance::CreateDialogInstance(const String& dialogName, const String& branchName) {
  // TODO(rt): dialog instances.
  (void)dialogName;
  (void)branchName;
  return nullptr;
}

void DialogInstance::DeleteDialogInstances() {
  // TODO(rt): dialog instances.
  mDialogInstances.clear();
}

// --- Finding elements -------------------------------------------------------------------------

DialogDialogInstance* DialogInstance::GetActiveDialogInstance() {
  if (mActiveDialogName.empty()) return nullptr;
  auto found = mDialogInstances.find(mActiveDialogName);
  return found == mDialogInstances.end() ? nullptr : found->second;
}

DialogDialogInstance* DialogInstance::FindDialogInstance(const String& dialogName) {
  // TODO(rt): compare the dialogs' names.
  (void)dialogName;
  return nullptr;
}

DialogItemInstance* DialogInstance::GetActiveItemInstance() {
  // TODO(rt): the active branch's item.
  return mpSoloItemInstance;
}

// --- Choices ----------------------------------------------------------------------------------

int32_t DialogInstance::GetNumChoices() { return 0; }  // TODO(rt)
String DialogInstance::GetChoiceDispText(int32_t) { return String(); }  // TODO(rt)
String DialogInstance::GetChoiceFirstLine(int32_t) { return String(); }  // TODO(rt)
String DialogInstance::GetChoiceName(int32_t) { return String(); }  // TODO(rt)
Handle<R7Texture> DialogInstance::GetChoiceTexture(int32_t) { return Handle<R7Texture>(); }  // TODO(rt)

const Symbol* DialogInstance::GetChoiceUserdata(int32_t) {
  static const Symbol sEmpty;
  return &sEmpty;  // TODO(rt)
}

void DialogInstance::SelectChoice(int32_t) {}  // TODO(rt)

void DialogInstance::NotifyNewChoice() {
  const int32_t id = mInstanceID.mID;
  if (mpNewChoiceNotifier) mpNewChoiceNotifier->Call(&id, GetTypeDescription<int32_t>());
}

void DialogInstance::EndCurrentLine() {}  // TODO(rt)

// --- Background chores ------------------------------------------------------------------------

void DialogInstance::PlayBGChore(const Symbol&, int32_t) {}  // TODO(rt)
void DialogInstance::StopBGChore(const Symbol&) {}  // TODO(rt)
void DialogInstance::StopAllBGChores() {}  // TODO(rt)

bool DialogInstance::HasBGChore(const Symbol& choreName) const { return mBGChores.find(choreName) != mBGChores.end(); }

// --- Type descriptions ------------------------------------------------------------------------

void MetaBuilder<DialogInstance::InstanceID>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DialogInstance::InstanceID> members(d, sMembers);
  members.Add("mID", &DialogInstance::InstanceID::mID);
}

void MetaBuilder<DialogInstance::BGChoreState>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DialogInstance::BGChoreState> members(d, sMembers);
  members.Add("mPriorityStack", &DialogInstance::BGChoreState::mPriorityStack);
  members.Add("mChorePBC", &DialogInstance::BGChoreState::mChorePBC);
}
