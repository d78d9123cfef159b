// SceneTextHooks: the calls the scene step makes into the text layer, kept in
// the scene's folder so that the scene needs no text header. The text layer
// fills them when it starts (InstallSubtitleHooks); until then they are empty
// and a scene open clears nothing, as without subtitles.
//
// Threads: main thread only.
#pragma once

struct SceneTextHooks {
  // A scene open forgets the subtitle sequences that were open (no callback
  // runs for them).
  void (*mpClearOpenSubtitleSequences)() = nullptr;
};

SceneTextHooks& GetSceneTextHooks();
