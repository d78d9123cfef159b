// The end callbacks through which a finished playback controller or dialog
// wakes the script thread that waits for it: MethodOptimizedImpl bound to a
// ScriptObject's OnControllerFinished (with the controller) or
// OnLegacyDialogFinished / OnDlgFinished (with the int32 id).
//
// A callback holds one count of its thread's record while it exists, so the
// record outlives every callback that may still wake it (the count never
// deletes the record; dead threads nothing holds are collected).
//
// Ownership: the controller's or dialog's callback list. Threads: main
// thread only.
#pragma once
#include <type_traits>

#include "handles/FunctionBase.h"
#include "script/ScriptHooks.h"
#include "script/ScriptObject.h"

template <class F>
class MethodOptimizedImpl<ScriptObject, F> : public CountedMethodImpl<ScriptObject, F> {
 public:
  using CountedMethodImpl<ScriptObject, F>::CountedMethodImpl;
  // The controller form expects a PlaybackController, whose description the
  // animation layer gives (ScriptHooks); the int32 form, int32's.
  MetaClassDescription* GetArgumentDescription() const override {
    if constexpr (std::is_same_v<F, void (*)(PlaybackController*)>) {
      MetaClassDescription* (*controllerType)() = ScriptHooks::GetAnimation().mGetControllerDescription;
      return controllerType ? controllerType() : nullptr;
    } else {
      return CountedMethodImpl<ScriptObject, F>::GetArgumentDescription();
    }
  }
};

using ScriptControllerWakeCallback = MethodOptimizedImpl<ScriptObject, void (*)(PlaybackController*)>;
using ScriptDialogWakeCallback = MethodOptimizedImpl<ScriptObject, void (*)(int32_t)>;
