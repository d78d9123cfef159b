/*
 * Holds one process-wide pointer to the current hook table, which starts at and falls back to a
 * table of do-nothing answers, so callers need no null check.
 */
#include "handles/ScriptRuntimeHooks.h"

#include <atomic>

namespace {

// The answers without a script state.
bool NoReference(lua_State*, int, int32_t*) { return false; }
int32_t NoGlobal(const char*) { return -1; }
void ReleaseNothing(int32_t) {}
bool NeverEqual(int32_t, int32_t) { return false; }
void CallNothing(int32_t, const void*, MetaClassDescription*) {}
void NoCallbacks(PropertySet*) {}
void NoCollector() {}
void NoWrapper(HandleObjectInfo*) {}

// Positional: a hook added to the struct without an entry here would be null.
constexpr ScriptRuntimeHooks kNoScriptRuntime = {
    &NoReference, &NoGlobal, &ReleaseNothing, &NeverEqual, &CallNothing, &NoCallbacks, &NoCollector, &NoWrapper,
};

std::atomic<const ScriptRuntimeHooks*> gpHooks{&kNoScriptRuntime};

}  // namespace

void SetScriptRuntimeHooks(const ScriptRuntimeHooks* hooks) {
  // Release pairs with the getter's acquire, so a table filled before installation is read
  // complete.
  gpHooks.store(hooks ? hooks : &kNoScriptRuntime, std::memory_order_release);
}

const ScriptRuntimeHooks& GetScriptRuntimeHooks() { return *gpHooks.load(std::memory_order_acquire); }
