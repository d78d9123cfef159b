#include "dialog/legacy/TimedText.h"

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/legacy/DialogExchange.h"
#include "text/language/LanguageResource.h"
#include "text/subtitles/Subtitle.h"

uint32_t TimedText::sTimedTextFlags = 0;

TimedText::TimedText(int32_t dialogInstanceID, const Ptr<DialogExchange>& exchange)
    : mDialogInstanceID(dialogInstanceID) {
  // TODO(rt): line and chore modes.
  (void)exchange;
  mbStepDue = true;
}

TimedText::~TimedText() {
  delete mpSubtitle;
  mpSubtitle = nullptr;
}

void TimedText::Update() {
  // TODO(rt): the steps.
  if (mbStepDue) mbFinished = true;
}

void TimedText::Stop() {}  // TODO(rt)

void TimedText::OnControllerEnd(PlaybackController*) { mbStepDue = true; }

void TimedText::BuildChore(Handle<Chore>& chore, const Ptr<DialogExchange>& exchange) {
  // TODO(rt): the generated chore.
  (void)exchange;
  chore = Handle<Chore>();
}

void TimedText::ConstructLines(const Ptr<DialogExchange>&) {}  // TODO(rt)
void TimedText::ConstructChore(const Ptr<DialogExchange>&) {}  // TODO(rt)
void TimedText::StepLine() {}  // TODO(rt)

bool PlayLanguageResourceAnimation(const Ptr<LanguageResource>& line, const Ptr<PlaybackController>& controller) {
  // TODO(rt): the speaker's animation.
  (void)line;
  (void)controller;
  return false;
}
