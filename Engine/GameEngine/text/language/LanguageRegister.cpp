/*
 * Finds the project's id generator through a name kept in the preferences and describes it to the
 * meta system. The description adds only the generator base, so a field added to the class is not
 * stored until it is listed there.
 */
#include "text/language/LanguageRegister.h"

#include "core/String.h"
#include "handles/PropertySet.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceAddress.h"

MetaClassDescription* LanguageRegister::GetTypeDescription() const {
  return ::GetTypeDescription<LanguageRegister>();
}

Handle<LanguageRegister> LanguageRegister::Get() {
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  PropertySet* set = preferences.Get();
  if (!set) return Handle<LanguageRegister>();
  String name;
  // The result isn't checked: without the key, name stays empty and the handle is made from the
  // empty name.
  set->GetKeyValue<String>(Symbol("Language Register Name"), &name, 1);
  return Handle<LanguageRegister>(ResourceAddress(Symbol(name)));
}

void MetaBuilder<LanguageRegister>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "lanreg";
  static MetaMemberDescription sMembers[1];
  MetaMemberList<LanguageRegister>(d, sMembers).AddBase<UID::Generator>("Baseclass_UID::Generator");
}
