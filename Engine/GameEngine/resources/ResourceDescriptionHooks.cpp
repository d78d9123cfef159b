/*
 * Keeps the installed hook table in one atomic pointer, which falls back to a do-nothing table so
 * that callers need no null test.
 */
#include "resources/ResourceDescriptionHooks.h"

#include <atomic>

namespace {

// Without a script layer nothing runs.
void RunNoDescriptionScripts(const char*, const ResourceDescriptionScript*, int32_t) {}

constexpr ResourceDescriptionHooks kNoScriptLayer = {&RunNoDescriptionScripts};

std::atomic<const ResourceDescriptionHooks*> gpDescriptionHooks{&kNoScriptLayer};

}  // namespace

void SetResourceDescriptionHooks(const ResourceDescriptionHooks* hooks) {
  // Release pairs with the getter's acquire: whoever reads the pointer sees the table filled.
  gpDescriptionHooks.store(hooks ? hooks : &kNoScriptLayer, std::memory_order_release);
}

const ResourceDescriptionHooks& GetResourceDescriptionHooks() {
  return *gpDescriptionHooks.load(std::memory_order_acquire);
}
