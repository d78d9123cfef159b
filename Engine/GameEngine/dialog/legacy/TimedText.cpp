/*
 * Runs one dialog exchange as a sequence of timed steps, where a controller measures the time and
 * its end callback merely raises mbStepDue. The constructor either collects the lines to show or
 * starts one generated chore. Update does nothing until a step is due, then either takes the next
 * line from the front of mLanguageResources or ends the dialog instance's current line. Ending
 * that line can destroy the text, so it comes last on its path, after mbFinished is set. The two
 * free functions at the end also serve callers that time a single line themselves.
 */
#include "dialog/legacy/TimedText.h"

#include <new>

#include "animation/playback/AnimationManager.h"
#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/legacy/DialogExchange.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogLine.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogRunScope.h"
#include "handles/FunctionBase.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "platform/base/ProgramServices.h"
#include "scene/ActorAgentMapper.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "sound/SoundSystem.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LanguageResource.h"
#include "text/subtitles/Subtitle.h"

// The mode is not stored in the text: the constructor, Update and Stop each read this flag again.
uint32_t TimedText::sTimedTextFlags = 0;

namespace {

using TimedTextEndCallback = MethodOptimizedImpl<TimedText, void (*)(PlaybackController*)>;

const Symbol kGeneratedChoreName("TimedText-generated chore");
const Symbol kDialogInstanceName("dialog_instance");
constexpr int32_t kGeneratedChorePriority = 9900;
constexpr uint32_t kChoreControllerFlag = 1u << 22;
constexpr uint32_t kVoiceControllerFlags = 0x2000;

bool TimedTextUsesChores() { return (TimedText::sTimedTextFlags & TimedText::eUseCreateChores) != 0; }

// The text a line is timed by: without the bracketed spans.
String TimedTextSpokenText(const LanguageResource& line) {
  // The result decides two things: how long a line stays, and whether it counts as having text at
  // all. A line made up only of bracketed spans comes out empty.
  String text = line.GetText();
  text.RemoveBracketedText();
  return text;
}

// Compares record addresses, so the walk stops at the one record it was asked to take out.
int32_t RemoveGeneratedChoreRecord(HandleObjectInfo* record, void* target) {
  return record == target ? HandleTable::eWalk_RemoveAndStop : HandleTable::eWalk_Continue;
}

// The generated chore leaves the handle table; handles still held keep the
// record until they let go.
void UnregisterGeneratedChore(Chore* chore) {
  // The record is reachable only through the chore here, so this has to run before the chore is
  // deleted. Clearing the field first makes a second call do nothing.
  HandleObjectInfo* record = chore->mpHandleObjectInfo;
  chore->mpHandleObjectInfo = nullptr;
  if (!record) return;
  if (HandleTable* table = HandleTable::Get()) table->ForEach(&RemoveGeneratedChoreRecord, record);
}

// The instance is looked up by ID at the moment of use, because it may have gone while the text
// was running; then nothing is ended.
void EndTimedTextLineOf(int32_t instanceID) {
  if (DialogInstance* instance = DialogManager::GetInstance(instanceID)) instance->EndCurrentLine();
}

}  // namespace

TimedText::TimedText(int32_t dialogInstanceID, const Ptr<DialogExchange>& exchange)
    : mDialogInstanceID(dialogInstanceID) {
  if (TimedTextUsesChores()) {
    ConstructChore(exchange);
  } else {
    ConstructLines(exchange);
  }
}

void TimedText::ConstructLines(const Ptr<DialogExchange>& exchange) {
  mpController = PlaybackController::New();
  if (mpController) {
    mpController->SetTime(0.0f);
    mpController->SetContribution(1.0f);
    mpController->SetFlag(PlaybackController::eTextDriven);
    // RemoveCallback is later given a separately built callback with the same object and method,
    // so the two must be built alike for the removal to match.
    mpController->mFinishedCallbacks.AddCallback(new TimedTextEndCallback(this, &TimedText::OnControllerEnd));
    auto* tag = new (std::nothrow) DialogInstance::InstanceID;
    if (tag) {
      tag->mID = mDialogInstanceID;
      // The tag passes to the controller only if it is attached; otherwise it is still ours to
      // delete.
      if (!mpController->AddObjData(tag, kDialogInstanceName)) delete tag;
    }
  }
  mpSubtitle = new Subtitle();

  mLanguageResources.ClearElements();
  mFirstTextLine = -1;
  mLastTextLine = -1;
  // The proxies find their lines in the game database: it stays loaded
  // until they are shown.
  mhLinesDatabase = LanguageDatabase::GetGameLangDB();
  // Turns exchange positions into positions in mLanguageResources. With an action actor at 0, text
  // at 1, brackets only at 2 and text at 3, skipped is 1, so the first text line is 0, the last is
  // 2 and mLineCount is 3.
  int32_t skipped = 0;
  const int32_t count = exchange ? exchange->GetNumLines() : 0;
  for (int32_t i = 0; i < count; ++i) {
    Ptr<DialogLine> line = exchange->GetLine(i);
    if (!line) {
      ++skipped;
      continue;
    }
    if (ActorAgentMapper::IsActionActor(line->mLangResProxy.GetPrefix(true))) {
      ++skipped;
      continue;
    }
    Ptr<LanguageResource> resource = line->mLangResProxy.GetResource();
    // A null resource is added too, so that i - skipped stays the position of the entry just
    // added.
    mLanguageResources.Add(resource);
    if (resource && !TimedTextSpokenText(*resource).empty()) {
      mLastTextLine = i - skipped;
      if (mFirstTextLine == -1) mFirstTextLine = mLastTextLine;
    }
  }
  mLineCount = mLanguageResources.GetSize();
  mbStepDue = true;
}

void TimedText::ConstructChore(const Ptr<DialogExchange>& exchange) {
  Handle<Chore> handle;
  BuildChore(handle, exchange);
  Chore* chore = handle.Get();
  // Without a chore to play (none made, or no controller for it) the first
  // step is due at once and ends the line.
  if (!chore) {
    mbStepDue = true;
    return;
  }
  mpChoreController = PlaybackController::New();
  if (!mpChoreController) {
    // Order matters: the record leaves the table while the chore can still name it, our handle
    // lets go, and only then is the chore freed.
    UnregisterGeneratedChore(chore);
    handle.Clear();
    delete chore;
    mbStepDue = true;
    return;
  }
  mpChoreController->SetFlag(kChoreControllerFlag);
  mpChoreController->SetTime(0.0f);
  mpChoreController->SetContribution(1.0f);
  mpChoreController->mFinishedCallbacks.AddCallback(new TimedTextEndCallback(this, &TimedText::OnControllerEnd));
  mpChoreController->AddResourceLock(handle.GetHandleObjectInfo());  // for the controller's life
  chore->CreateInstance(kGeneratedChorePriority, nullptr, mpChoreController.get());
  // Attached after the chore instance: a controller deletes its objects in
  // the order they were attached, and the instance reads its chore when it
  // goes. The controller owns the chore from here.
  if (!mpChoreController->AddObjData(chore, kGeneratedChoreName)) {
    // The callback goes before Stop and Kill so that nothing they set off reaches OnControllerEnd.
    // The controller is released before the chore is deleted, since the chore instance on it still
    // refers to the chore.
    mpChoreController->mFinishedCallbacks.RemoveCallback(TimedTextEndCallback(this, &TimedText::OnControllerEnd));
    mpChoreController->Stop();
    mpChoreController->Kill();
    mpChoreController = nullptr;
    UnregisterGeneratedChore(chore);
    handle.Clear();
    delete chore;
    mbStepDue = true;
    return;
  }
  mpChoreController->Play();
}

TimedText::~TimedText() {
  // Others may hold the controllers longer than this text lives, so the callbacks that point at it
  // are taken off before anything else.
  const TimedTextEndCallback callback(this, &TimedText::OnControllerEnd);
  if (mpController) mpController->mFinishedCallbacks.RemoveCallback(callback);
  if (mpChoreController) mpChoreController->mFinishedCallbacks.RemoveCallback(callback);
  delete mpSubtitle;
  mpSubtitle = nullptr;
  mLanguageResources.ClearElements();
  mhLinesDatabase = HandleBase::kNullHandle;
  if (mpChoreController) {
    // Only the table record is dropped here. The chore belongs to the controller and must not be
    // deleted as well, and the lookup needs the controller, so it precedes the release below.
    if (Chore* chore = mpChoreController->GetObjData<Chore>(kGeneratedChoreName)) UnregisterGeneratedChore(chore);
  }
  mpController = nullptr;
  mpChoreController = nullptr;
}

// Only marks the step; the work waits for the next Update, so the text is never deleted from
// inside its controller's callback.
void TimedText::OnControllerEnd(PlaybackController*) { mbStepDue = true; }

void TimedText::Update() {
  if (!mbStepDue || mbFinished) return;
  // Ending the line calls the exchange-end callbacks, which may reset the
  // interface and so delete this text.
  const DialogRunScope scope;
  if (TimedTextUsesChores()) {
    // Both flags are set before the line is ended, because no member may be touched after that
    // call.
    mbStepDue = false;
    mbFinished = true;
    EndTimedTextLineOf(mDialogInstanceID);
    return;
  }
  StepLine();
}

void TimedText::StepLine() {
  if (mpSubtitle) delete mpSubtitle;
  mpSubtitle = new Subtitle();
  if (mpController) {
    // The same controller times all the lines, so it is halted and rewound before it takes the
    // next one.
    mpController->Stop();
    mpController->SetTime(0.0f);
  }

  // Taken before an entry is removed: with three lines collected it is 3 - 3 = 0 at the first
  // step, then 3 - 2 = 1. Once the list is empty it equals mLineCount, which matches neither text
  // position.
  const int32_t index = mLineCount - mLanguageResources.GetSize();
  if (index == mFirstTextLine && mFirstTextLine != -1) mpSubtitle->mFlags |= Subtitle::eSubtitleFlag_BeginsSequence;
  if (index == mLastTextLine && mLastTextLine != -1) mpSubtitle->mFlags |= Subtitle::eSubtitleFlag_EndsSequence;

  Ptr<LanguageResource> line;
  // Null entries are passed over within the same step, so line stays null only when the list has
  // run out.
  while (!line && mLanguageResources.GetSize() > 0) {
    line = mLanguageResources[0];
    mLanguageResources.RemoveElement(0);
  }
  // The normal end of the text, and also the way out without a controller, when nothing could time
  // the lines that remain. As in Update, the state is settled before the call that may delete
  // this.
  if (!line || !mpController) {
    mLanguageResources.ClearElements();
    mhLinesDatabase = HandleBase::kNullHandle;
    mbFinished = true;
    mbStepDue = false;
    EndTimedTextLineOf(mDialogInstanceID);
    return;
  }

  // Timed by bytes, as the preferences are written for.
  const float perLetter = ProgramServices::GetPrefTimedTextSecondsPerLetter();
  const float minimum = ProgramServices::GetPrefTimedTextMinSeconds();
  float duration = static_cast<float>(TimedTextSpokenText(*line).size()) * perLetter;
  // Say 0.05 seconds per letter and a minimum of 1.5: 40 bytes give 2.0 and keep it, while 10
  // bytes give 0.5 and are raised to 1.5. A line without spoken text gets the minimum.
  if (minimum >= duration) duration = minimum;

  Handle<SoundData> voice = line->GetVoiceDataHandle();
  // A loaded voice replaces the text time entirely, even when it is shorter than the minimum, and
  // does so without a sound system too. A voice that is not loaded leaves the text time in place.
  if (voice.IsLoaded()) {
    duration = line->GetVoiceLength();
    if (SoundSystem* sound = SoundSystem::Get()) {
      SoundSystem::PlayParams params;
      // The voice shares the line's controller, which is started further down, after its length
      // and subtitle are set.
      params.mpController = mpController;
      params.mControllerFlags = kVoiceControllerFlags;
      params.mbStart = false;
      sound->Play(SoundSystem::AudioResource(voice), params);
    }
  }

  mpController->SetLength(duration);
  Handle<LanguageResource> shown;
  shown.SetObject(line->GetResourceName());
  mpSubtitle->DisplayLanguageResource(mpController, shown);
  mpController->Play();
  // The result is ignored: a line whose speaker has no agent or animation is still shown for its
  // full time.
  PlayLanguageResourceAnimation(line, mpController);
  mbStepDue = false;
  // The line shown is read no more (its subtitle looks it up by name).
  if (mLanguageResources.GetSize() == 0) mhLinesDatabase = HandleBase::kNullHandle;
}

void TimedText::Stop() {
  if (mpSubtitle) mpSubtitle->EndDisplay();
  if (TimedTextUsesChores() && mpChoreController) mpChoreController->End();
  // With the list empty, the next StepLine takes its ending branch. Stop itself neither sets
  // mbFinished nor ends the dialog line. The lines are dropped before the lock on their database.
  mLanguageResources.ClearElements();
  mhLinesDatabase = HandleBase::kNullHandle;
}

void TimedText::BuildChore(Handle<Chore>& chore, const Ptr<DialogExchange>& exchange) {
  // The handle starts empty and each early return leaves it so, which is how ConstructChore learns
  // that there is nothing to play.
  chore = Handle<Chore>();
  if (!exchange) return;
  HandleTable* table = HandleTable::Get();
  if (!table) return;
  Chore* made = new (std::nothrow) Chore();
  if (!made) return;
  made->SetLength(100.0f);
  for (int32_t i = 0; i < exchange->GetNumLines(); ++i) {
    Ptr<DialogLine> line = exchange->GetLine(i);
    if (!line || ActorAgentMapper::IsActionActor(line->mLangResProxy.GetPrefix(true))) continue;
    // The line's resource is loaded and let go again.
    Handle<LanguageResource> resource;
    if (Ptr<LanguageResource> found = line->mLangResProxy.GetResource()) {
      resource.SetObject(found->GetResourceName());
      resource.Get();
    }
  }
  made->SetLength(-1.0f);
  chore = Handle<Chore>(table->CreateHandleForObject(made, GetTypeDescription<Chore>(), false, Symbol()));
  // The handle must lead back to this very object; if not, the chore is freed here and the caller
  // gets an empty handle.
  if (chore.Get() != made) {
    chore = Handle<Chore>();
    delete made;
    return;
  }
  // UnregisterGeneratedChore later finds the record through this field.
  made->mpHandleObjectInfo = chore.GetHandleObjectInfo();  // its own handle
}

bool PlayLanguageResourceAnimation(const Ptr<LanguageResource>& line, const Ptr<PlaybackController>& controller) {
  if (!line || !controller) return false;
  String agentName = ActorAgentMapper::ActorToAgentName(line->GetPrefix());
  auto remapped = DialogManager::mChoreAgentRemap.find(agentName);
  // The remap is applied once, to the mapped agent name and not to the line's prefix; a name
  // without an entry is used as it is.
  if (remapped != DialogManager::mChoreAgentRemap.end()) agentName = remapped->second;
  Agent* agent = Agent::FindAgent(Symbol(agentName));
  Node* node = agent ? agent->GetNode() : nullptr;
  AnimationManager* manager = node ? node->GetObjData<AnimationManager>(Symbol()) : nullptr;
  if (!manager) return false;
  Handle<Animation> animation = line->GetAnimationHandle();
  Animation* loaded = animation.Get();
  if (!loaded) return false;
  manager->ApplyAnimation(controller, loaded, -1);
  return true;
}

bool StartLanguageResourceTimedText(const Ptr<LanguageResource>& line, const Ptr<PlaybackController>& controller) {
  if (!line || !controller) return false;
  controller->SetFlag(PlaybackController::eTextDriven);
  // A failed allocation costs only the subtitle: the animation is still tried and the function
  // still returns true.
  if (auto* subtitle = new (std::nothrow) Subtitle()) {
    // The one line is both the first and the last of its text.
    if (!TimedTextSpokenText(*line).empty())
      subtitle->mFlags |= Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence;
    Handle<LanguageResource> shown;
    shown.SetObject(line->GetResourceName());
    subtitle->DisplayLanguageResource(controller, shown);
    // From here the subtitle goes with the controller, so it is not deleted in this function.
    subtitle->GiveToController(*controller);
  }
  PlayLanguageResourceAnimation(line, controller);
  return true;
}
