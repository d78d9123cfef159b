// HandleForLineId: the resource a spoken line derives for its voice or its
// animation when it names none: "<id>.<extension of T's type>", the id in
// decimal. Both line records (LanguageRes and LanguageResource) use it.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"

template <class T>
Handle<T> HandleForLineId(int64_t id) {
  const char* extension = GetTypeDescription<T>()->mpExt;
  Handle<T> handle;
  handle.SetObject(Symbol(String::Format("%lld.%s", static_cast<long long>(id), extension ? extension : "")));
  return handle;
}
