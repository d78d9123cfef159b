#include "handles/FunctionBase.h"

bool LUAFunction::Equals(const FunctionBase& other) const {
  const auto* same = dynamic_cast<const LUAFunction*>(&other);
  return same && same->mReference == mReference;
}

void LUAFunction::Call(const void*, MetaClassDescription*) {
  // Provisional: there is no script state to call into yet.
}
