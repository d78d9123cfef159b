/*
 * Fills and resets the function tables through which scene and script code reach Subtitle's static
 * functions.
 */
#include "text/subtitles/SubtitleHooks.h"

#include "scene/SceneTextHooks.h"
#include "script/ScriptHooks.h"
#include "text/subtitles/Subtitle.h"

void InstallSubtitleHooks() {
  GetSceneTextHooks().mpClearOpenSubtitleSequences = &Subtitle::ClearOpenSequences;
  ScriptHooks::Subtitles& script = ScriptHooks::GetSubtitles();
  script.mEndAllDisplays = &Subtitle::EndAllDisplays;
  script.mClearCallbacks = &Subtitle::ClearAllCallbacks;
}

// Replaces each table whole, so hooks set there by other code go too.
void ClearSubtitleHooks() {
  GetSceneTextHooks() = SceneTextHooks();
  ScriptHooks::GetSubtitles() = ScriptHooks::Subtitles();
}
