// The run-time visibility test of node and child instances
// (DlgVisibilityConditionsOwnerInstance.h).
#include "dialog/dlg/DlgVisibilityConditionsOwnerInstance.h"

#include "core/String.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "dialog/dlg/DlgVisibilityConditions.h"
#include "gamelogic/Rule.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"
#include "script/ScriptManager.h"

namespace {

// The state set of the context and the owner's died-off key in it; false
// when either is missing.
bool DiedOffKey(DlgStatePropKeyOwner* keys, const Ptr<DlgContext>& context, PropertySet** set, Symbol* key) {
  // The context is tested before GetStateProps is called through it. On false, set and key stay as
  // the caller left them, so neither may be used.
  if (!keys || !context || !context->GetStateProps()) return false;
  *set = context->GetStateProps().get();
  *key = keys->GetStatePropKey(DlgStatePropKeyOwner::eVisDiedOff);
  return true;
}

}  // namespace

DlgVisibilityConditionsOwnerInstance::DlgVisibilityConditionsOwnerInstance(
    const WeakPtr<DlgVisibilityConditions>& conditions)
    : mpVisCond(conditions) {}

DlgVisibilityConditionsOwnerInstance::~DlgVisibilityConditionsOwnerInstance() { mpVisCond = nullptr; }

bool DlgVisibilityConditionsOwnerInstance::EvaluateDownstreamVisibility() { return true; }

bool DlgVisibilityConditionsOwnerInstance::EvaluateVisibility(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) {
  DlgVisibilityConditions* conditions = mpVisCond.Get();
  if (!conditions) return true;
  // The stored state is read first, so a fresh instance learns that an earlier one died off; with
  // no stored key, the flag already held here stands.
  if (HasDiedOffState(keys, context)) LoadDiedOff(keys, context);
  bool visible = true;
  if (conditions->mFlags.Test(DlgVisibilityConditions::eFlag_HasRule)) visible = conditions->GetRule()->TestConditions();
  if (conditions->mbDiesOff) visible = visible && !mbDiedOff;
  // A zero kind mask asks for no search, and an owner already hidden by its rule or died-off state
  // skips it.
  if (conditions->mDownstreamVisCond.mNodeTypeFlags.mFlags != 0) visible = visible && EvaluateDownstreamVisibility();

  String script(conditions->mScriptVisCond);
  script.Trim();
  if (script.empty()) return visible;
  // For example, "x > 3" runs as "return x > 3" plus a newline, while text holding "return "
  // anywhere runs unchanged.
  if (script.find("return ") == String::npos) script = String("return ") + script + "\n";
  // The chunk runs even when visible is already false, so its side effects do not depend on the
  // earlier tests.
  const DCArray<String> results = ScriptManager::DoString(script);
  for (const String& result : results) {
    // One such result is enough, in any letter case. Other results, such as "0", keep the earlier
    // verdict, so a script can hide the owner but cannot reveal one that its rule hid.
    if (result.EqualsIgnoreCase(String("false")) || result.EqualsIgnoreCase(String("nil"))) return false;
  }
  return visible;
}

void DlgVisibilityConditionsOwnerInstance::MarkDiedOff(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) {
  const DlgVisibilityConditions* conditions = mpVisCond.Get();
  // Conditions that do not die off leave both the flag and the context's state set untouched.
  if (!conditions || !conditions->mbDiesOff) return;
  mbDiedOff = true;
  StoreDiedOff(keys, context);
}

void DlgVisibilityConditionsOwnerInstance::LoadDiedOff(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) {
  PropertySet* set = nullptr;
  Symbol key;
  if (!DiedOffKey(keys, context, &set, &key)) return;
  bool diedOff = mbDiedOff;
  // The flag changes only when the read succeeds; a missing key does not reset it to false.
  if (set->GetKeyValue(key, &diedOff, 1)) mbDiedOff = diedOff;
}

void DlgVisibilityConditionsOwnerInstance::StoreDiedOff(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) {
  PropertySet* set = nullptr;
  Symbol key;
  if (!DiedOffKey(keys, context, &set, &key)) return;
  const bool diedOff = mbDiedOff;
  set->SetKeyValue(key, &diedOff, true);
}

bool DlgVisibilityConditionsOwnerInstance::HasDiedOffState(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) {
  PropertySet* set = nullptr;
  Symbol key;
  // The short circuit matters: set is still null when DiedOffKey fails.
  return DiedOffKey(keys, context, &set, &key) && set->ExistKey(key, true);
}

void DlgVisibilityConditionsOwnerInstance::RegisterStatePropKeys(DlgStatePropKeyOwner* keys, const DlgObjID& id) {
  if (keys) keys->RegisterStatePropKey(id.mID, DlgStatePropKeyOwner::eVisDiedOff, DlgStatePropKeyOwner::kVisDiedOffName);
}
