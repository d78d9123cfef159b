#include "handles/FunctionBase.h"

#include "handles/ScriptRuntimeHooks.h"

namespace {
LinkedList<LUAFunction, 0> sLiveFunctions;
// The object ReleaseAll visits next; a destructor that removes it moves the
// walk on to its successor, so the walk never reaches a freed object.
LUAFunction* sReleaseAllNext = nullptr;
}  // namespace

LUAFunction::LUAFunction() { sLiveFunctions.InsertBefore(nullptr, this); }

LUAFunction::LUAFunction(int32_t reference) : mRef(reference) { sLiveFunctions.InsertBefore(nullptr, this); }

LUAFunction::LUAFunction(lua_State* L, int index) {
  sLiveFunctions.InsertBefore(nullptr, this);
  SetFromStack(L, index);
}

LUAFunction::LUAFunction(const String& globalName) {
  sLiveFunctions.InsertBefore(nullptr, this);
  SetByName(globalName);
}

LUAFunction::~LUAFunction() {
  if (sReleaseAllNext == this) sReleaseAllNext = LinkedList<LUAFunction, 0>::Next(this);
  sLiveFunctions.Remove(this);
  LUAFunction::Release();
}

int32_t LUAFunction::GetLiveCount() { return sLiveFunctions.GetCount(); }

namespace {
void DeleteLUAFunction(void* object) { delete static_cast<LUAFunction*>(object); }
void DestroyLUAFunction(void* object) {
  if (object) static_cast<LUAFunction*>(object)->~LUAFunction();
}
}  // namespace

// New, Construct and CopyConstruct stay null.
const MetaObjectOperations MetaBuilder<LUAFunction>::kObjectOperationsTable{
    nullptr, &DeleteLUAFunction, nullptr, nullptr, &DestroyLUAFunction, nullptr};

MetaClassDescription* LUAFunction::GetArgumentDescription() const { return GetTypeDescription<LUAFunction>(); }

bool LUAFunction::Equals(const FunctionBase& other) const {
  const auto* same = dynamic_cast<const LUAFunction*>(&other);
  if (!same) return false;
  if (same->mRef == mRef) return true;
  if (mRef == -1 || same->mRef == -1) return false;
  return GetScriptRuntimeHooks().mpReferencesRawEqual(mRef, same->mRef);
}

void LUAFunction::Call(const void* value, MetaClassDescription* valueType) {
  if (mRef == -1) return;
  GetScriptRuntimeHooks().mpCallReference(mRef, value, valueType);
}

void LUAFunction::SetFromStack(lua_State* L, int index) {
  if (L) GetScriptRuntimeHooks().mpReferenceStackValue(L, index, &mRef);
}

void LUAFunction::SetByName(const String& globalName) {
  Release();
  if (globalName.empty()) return;
  mRef = GetScriptRuntimeHooks().mpReferenceGlobal(globalName.c_str());
}

void LUAFunction::Release() {
  if (mRef == -1) return;
  GetScriptRuntimeHooks().mpReleaseReference(mRef);
  mRef = -1;
}

void LUAFunction::ReleaseAll() {
  for (LUAFunction* function = sLiveFunctions.GetHead(); function;) {
    sReleaseAllNext = LinkedList<LUAFunction, 0>::Next(function);
    function->Release();
    function = sReleaseAllNext;
  }
  sReleaseAllNext = nullptr;
}
