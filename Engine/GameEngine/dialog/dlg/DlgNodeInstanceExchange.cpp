// The Exchange node's instance (DlgNodeInstanceExchange.h).
#include "dialog/dlg/DlgNodeInstanceExchange.h"

#include <new>

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "containers/DCArray.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"

namespace {

// Sets the dialog manager's current run id while a chore instance is made,
// so that line playback can tie itself to the run; -1 again afterwards.
class CurrentDlgInstanceScope {
 public:
  explicit CurrentDlgInstanceScope(int32_t id) : mpManager(DlgManager::Get()) {
    if (mpManager) mpManager->SetCurrentDlgInstanceID(id);
  }
  ~CurrentDlgInstanceScope() {
    if (mpManager) mpManager->SetCurrentDlgInstanceID(-1);
  }
  CurrentDlgInstanceScope(const CurrentDlgInstanceScope&) = delete;
  CurrentDlgInstanceScope& operator=(const CurrentDlgInstanceScope&) = delete;

 private:
  DlgManager* mpManager;
};

int32_t RemoveExchangeChoreRecord(HandleObjectInfo* record, void* target) {
  return record == target ? HandleTable::eWalk_RemoveAndStop : HandleTable::eWalk_Continue;
}

// Takes the generated chore's record out of the handle table; handles still
// held (the chore instance's) keep the record until they let go.
void UnregisterExchangeChore(Chore* chore) {
  HandleObjectInfo* record = chore->mpHandleObjectInfo;
  chore->mpHandleObjectInfo = nullptr;
  if (!record) return;
  if (HandleTable* table = HandleTable::Get()) table->ForEach(&RemoveExchangeChoreRecord, record);
}

}  // namespace

const Symbol DlgNodeInstanceExchange::kGeneratedChoreName("Exchange-generated chore");

void DlgNodeInstanceExchange::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitExchange(Ptr<DlgNodeInstanceExchange>(this));
}

Handle<Chore> DlgNodeInstanceExchange::GetChore() {
  const DlgNodeExchange* node = dynamic_cast<const DlgNodeExchange*>(mpNode.Get());
  return node ? node->mhChore : Handle<Chore>();
}

Handle<Chore> DlgNodeInstanceExchange::GenerateChore() {
  const DlgNodeExchange* node = dynamic_cast<const DlgNodeExchange*>(mpNode.Get());
  if (!node) return Handle<Chore>();
  DCArray<int32_t> lines;
  if (node->GetEntryIDsOfType(DlgNodeExchange::Entry::eLine, &lines) == 0) return Handle<Chore>();
  HandleTable* table = HandleTable::Get();
  if (!table) return Handle<Chore>();
  Chore* chore = new (std::nothrow) Chore();
  if (!chore) return Handle<Chore>();
  chore->SetLength(0.0f);  // fitted to no contents: 0
  // Registered, not owned by the cache: the controller it plays on owns it.
  Handle<Chore> handle(table->CreateHandleForObject(chore, ::GetTypeDescription<Chore>(), false, Symbol()));
  if (handle.Get() != chore) {
    delete chore;
    return Handle<Chore>();
  }
  chore->mpHandleObjectInfo = handle.GetHandleObjectInfo();  // its own handle, which its instance takes
  return handle;
}

bool DlgNodeInstanceExchange::StartGeneratedChore() {
  Handle<Chore> handle = GenerateChore();
  Chore* chore = handle.Get();
  if (!chore) return false;
  {
    const CurrentDlgInstanceScope current(miUniqueID);
    mpController = PlaybackController::New();
    if (mpController) {
      mpController->SetFlag(PlaybackController::eTextDriven);
      mpController->AddResourceLock(handle.GetHandleObjectInfo());  // for the controller's life
      chore->CreateInstance(kGeneratedChorePriority, nullptr, mpController.get());
      // Attached after the chore instance: a controller deletes its objects
      // in the order they were attached, and the instance reads its chore
      // when it goes.
      if (mpController->AddObjData(chore, kGeneratedChoreName)) return true;
      mpController->Stop();
      mpController->Kill();
      mpController = nullptr;
    }
  }
  UnregisterExchangeChore(chore);
  handle.Clear();
  delete chore;
  return false;
}

int32_t DlgNodeInstanceExchange::Update() {
  if (!BeginFullFrame() || TakeLookAheadStep()) return mStatus;

  if (mStatus == eStatusReady) {
    mStatus = eStatusDone;  // whatever fails below leaves the node done
    const DlgNodeExchange* node = dynamic_cast<const DlgNodeExchange*>(mpNode.Get());
    if (!node) return mStatus;
    if (Chore* chore = node->mhChore.Get()) {
      const CurrentDlgInstanceScope current(miUniqueID);
      mpController = PlaybackController::New();
      if (mpController) {
        chore->CreateInstance(static_cast<int32_t>(node->mPriority), DlgNodeExchange::GetChoreAgentRemap(),
                              mpController.get());
      }
    } else {
      StartGeneratedChore();
    }
    if (mpController) {
      mpController->ClearFlag(PlaybackController::eLooping);
      mpController->Play();
      ComputeCrossfadeTime();
      mStatus = eStatusRunning;
    }
  } else if (mStatus == eStatusRunning) {
    UpdatePlaying();
  }
  return mStatus;
}

void DlgNodeInstanceExchange::Stop() {
  if (!mpController) return;
  if (!mpController->HasFlag(PlaybackController::eFinished)) {
    mpController->SetFlag(PlaybackController::eTimeSet);  // the stopped-exchange mark
    mpController->Stop();
    mpController->Kill();
  }
  MetaClassDescription* choreType = ::GetTypeDescription<Chore>();
  for (const ObjData* data = mpController->GetFirstObjData(); data; data = data->mpNext) {
    if (data->mpObjDescription == choreType && data->mName == kGeneratedChoreName) {
      if (data->mpObject) UnregisterExchangeChore(static_cast<Chore*>(data->mpObject));
      break;
    }
  }
  mpController = nullptr;
}
