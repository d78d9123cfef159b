// Binding a sound module's key to one of its setters. The callback takes
// only values of the setter's own type: a key whose value has another type
// (a module file written with a float where a bool belongs) leaves the
// module alone, and binding such a key prints one console line naming the
// module file, the key and both types.
// Threads: main thread only.
#pragma once

#include "core/Symbol.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/Console.h"
#include "sound/SoundKeys.h"

// The key's text: the module key tables' name, else the Symbol's own text.
inline String SoundModuleKeyText(const Symbol& key) {
  for (const SoundKeys::Entry& entry : SoundKeys::kModuleKeys) {
    if (entry.mKey == key) return String(entry.mpText);
  }
  for (const SoundKeys::Entry& entry : SoundKeys::kSoundDataKeys) {
    if (entry.mKey == key) return String(entry.mpText);
  }
  return key.AsString();
}

template <class C, class A>
void BindSoundModuleKey(PropertySet& props, const Symbol& key, C* module, void (C::*setter)(A),
                        const char* moduleFile) {
  auto* callback = new TypedMethodImpl<C, A>(module, setter);
  MetaClassDescription* held = props.GetKeyMetaClassDescription(key);
  MetaClassDescription* wanted = callback->GetArgumentDescription();
  if (held && wanted && held != wanted) {
    ConsoleErrorPrintf("%s: key \"%s\" holds a %s where a %s belongs; ignored\n", moduleFile,
                       SoundModuleKeyText(key).c_str(), held->GetTypeName().c_str(), wanted->GetTypeName().c_str());
  }
  props.AddKeyCallback(key, callback);
}
