/*
 * Names the choice-presentation property set and its keys, and makes the set named by a preference
 * its only parent. The link does its lookups first: a missing preference, key or set returns false
 * before the module's parents are touched.
 */
#include "dialog/dlg/DlgChoicePresentation.h"

#include "core/Symbol.h"
#include "platform/base/ProgramServices.h"

const String kChoicePresentationModuleName("module_dlg_choice_presentation.prop");
const String kChoiceDisplayTextKey("Choice Display Text");
const String kChoiceIconKey("Choice Icon");

namespace {
const Symbol kChoicePresentationPropertiesKey("Choice Presentation Properties");
}  // namespace

Handle<PropertySet> GetChoicePresentationModule() {
  Handle<PropertySet> module;
  module.SetObject(Symbol(kChoicePresentationModuleName));
  return module;
}

bool LinkChoicePresentationProperties() {
  Handle<PropertySet> properties;
  PropertySet* preferences = ProgramServices::GetPreferences().Get();
  if (!preferences) return false;
  if (!preferences->GetKeyValue<Handle<PropertySet>>(kChoicePresentationPropertiesKey, &properties, 1)) return false;
  if (!properties.Get()) return false;
  Handle<PropertySet> module = GetChoicePresentationModule();
  PropertySet* set = module.Get();
  if (!set) return false;
  // Clearing first keeps a repeated call from piling up parents.
  set->ClearParents();
  return set->AddParent(properties, true, true, false, false);
}
