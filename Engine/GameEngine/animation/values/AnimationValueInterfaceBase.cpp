// AnimationValueInterfaceBase: the counted base of animated values and mixers.
#include "animation/values/AnimationValueInterfaceBase.h"

#include "core/Assert.h"

void PtrRefCountHook(AnimationValueInterfaceBase* value, int delta) {
  if (!value) return;
  value->mRefCount += delta;
  ENGINE_ASSERT(value->mRefCount >= 0, "value released more often than taken");
  if (value->mRefCount == 0) delete value;
}
