// What the sound script functions (LuaSound.cpp) hang on a controller.
//
// ScriptSoundEventLock: keeps the event data that a script's GUID text made
// in memory for as long as the controller that plays it lives; the data is
// not pinned otherwise, so texts a script plays once do not stay for ever.
//
// Ownership: the controller's object data owns it. Threads: main thread.
#pragma once

#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundEventData.h"

class ScriptSoundEventLock {
 public:
  explicit ScriptSoundEventLock(const HandleBase& event) : mLock(event) {}
  HandleLock<SoundEventData> mLock;
};

template <> struct MetaTypeName<ScriptSoundEventLock> {
  static constexpr MetaName kName{"ScriptSoundEventLock"};
};
template <> struct MetaBuilder<ScriptSoundEventLock> {
  static void BuildTypeDescription(MetaClassDescription&);
};
