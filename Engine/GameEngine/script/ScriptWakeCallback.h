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
#include "handles/FunctionBase.h"
#include "script/ScriptObject.h"

template <class F>
class MethodOptimizedImpl<ScriptObject, F> : public MethodImplBase<F> {
 public:
  using Argument = typename MethodImplBase<F>::Argument;
  using Method = void (ScriptObject::*)(Argument);

  MethodOptimizedImpl(ScriptObject* target, Method method) : mpObject(target), mMethod(method) {
    if (mpObject) PtrRefCountHook(mpObject, 1);
  }
  ~MethodOptimizedImpl() override {
    if (mpObject) PtrRefCountHook(mpObject, -1);
  }
  bool Equals(const FunctionBase& other) const override {
    const auto* same = dynamic_cast<const MethodOptimizedImpl*>(&other);
    return same && same->mpObject == mpObject && same->mMethod == mMethod;
  }
  void* GetTarget() const override { return mpObject; }
  void Call(const void* value, MetaClassDescription*) override {
    if (mpObject) (mpObject->*mMethod)(FunctionDetail::ReadArgument<Argument>(value));
  }

  static void* operator new(size_t size) {
    return PooledBlock::Alloc(&gPoolFunctionBase, size, "MethodOptimizedImpl");
  }
  static void operator delete(void* block, size_t size) { PooledBlock::Free(&gPoolFunctionBase, block, size); }

  ScriptObject* mpObject;
  Method mMethod;
};

using ScriptControllerWakeCallback = MethodOptimizedImpl<ScriptObject, void (*)(PlaybackController*)>;
using ScriptDialogWakeCallback = MethodOptimizedImpl<ScriptObject, void (*)(int32_t)>;
