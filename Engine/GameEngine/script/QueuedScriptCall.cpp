/*
 * Packs the arguments of a deferred Lua call as heap copies and later pushes them onto a Lua
 * stack. The float, bool and String overloads funnel into the one taking a description, which
 * appends to mArguments. PushArguments only reads that list, so the copies stay until the
 * destructor releases them.
 */
#include "script/QueuedScriptCall.h"

#include <cstddef>

#include "core/MainHeap.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "script/Lua.h"
#include "script/ScriptPropertyValues.h"

QueuedScriptCall::~QueuedScriptCall() {
  for (const Argument& a : mArguments) {
    // Destroy must come before Free: it runs the value's own cleanup, while Free only gives back
    // the block.
    a.mpDescription->Destroy(a.mpValue);
    MainHeap::Free(a.mpValue);
  }
}

bool QueuedScriptCall::AddArgument(const void* value, MetaClassDescription* description) {
  if (!value || !description || !description->mpObjectOperations || !description->mpObjectOperations->mpCopyConstruct || description->mClassSize == 0) return false;
  // Aligned for any type: copies of pointer-holding values (String) need it.
  void* copy = MainHeap::Alloc(description->mClassSize, alignof(std::max_align_t));
  if (!copy) return false;
  description->CopyConstruct(copy, value);
  mArguments.push_back({copy, description});
  return true;
}

bool QueuedScriptCall::AddArgument(float number) { return AddArgument(&number, GetTypeDescription<float>()); }
bool QueuedScriptCall::AddArgument(bool value) { return AddArgument(&value, GetTypeDescription<bool>()); }
bool QueuedScriptCall::AddArgument(const String& text) { return AddArgument(&text, GetTypeDescription<String>()); }

bool QueuedScriptCall::PushArguments(lua_State* L) const {
  // Room is reserved before the first push, so a refusal leaves the stack untouched; three
  // arguments ask for 7 slots.
  if (!lua_checkstack(L, GetArgumentCount() + 4)) return false;
  Ptr<ScriptObject> pushed;
  for (const Argument& a : mArguments) PushValueToScript(pushed, L, a.mpValue, a.mpDescription);
  return true;
}
