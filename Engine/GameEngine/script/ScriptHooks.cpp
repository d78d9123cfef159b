// ScriptHooks: the hooks' storage; all null until the program fills them.
#include "script/ScriptHooks.h"

namespace {
// The members default to null constants, so these objects are ready before any static initialiser
// runs, whatever the order of the source files.
ScriptHooks::Agents gAgents;
ScriptHooks::WalkAnimators gWalkAnimators;
ScriptHooks::Animation gAnimation;
ScriptHooks::Screen gScreen;
ScriptHooks::Notes gNotes;
ScriptHooks::Subtitles gSubtitleHooks;
ScriptHooks::Localization gLocalizationHooks;
ScriptHooks::Dialogs gDialogHooks;
}  // namespace

// The getters return references, so the program fills the hooks in place and callers see a change
// at their next read.
ScriptHooks::Agents& ScriptHooks::GetAgents() { return gAgents; }
ScriptHooks::WalkAnimators& ScriptHooks::GetWalkAnimators() { return gWalkAnimators; }
ScriptHooks::Animation& ScriptHooks::GetAnimation() { return gAnimation; }
ScriptHooks::Screen& ScriptHooks::GetScreen() { return gScreen; }
ScriptHooks::EventLogs& ScriptHooks::GetEventLogs() {
  static constinit EventLogs sEventLogs;
  return sEventLogs;
}
ScriptHooks::Notes& ScriptHooks::GetNotes() { return gNotes; }
ScriptHooks::Subtitles& ScriptHooks::GetSubtitles() { return gSubtitleHooks; }
ScriptHooks::Localization& ScriptHooks::GetLocalization() { return gLocalizationHooks; }
ScriptHooks::Dialogs& ScriptHooks::GetDialogs() { return gDialogHooks; }

void ScriptHooks::ClearAll() {
  // Assigning a fresh object restores the null defaults without moving the storage: references
  // taken earlier stay valid and now read null.
  gAgents = Agents();
  gWalkAnimators = WalkAnimators();
  gAnimation = Animation();
  gScreen = Screen();
  gNotes = Notes();
  gSubtitleHooks = Subtitles();
  gLocalizationHooks = Localization();
  gDialogHooks = Dialogs();
}
