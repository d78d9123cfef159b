// What the sound agent modules share: the create function's shape, the
// object operations of their type descriptions, and binding a key to one
// of their setters.
//
// BindSoundModuleKey: the callback takes
// only values of the setter's own type: a key whose value has another type
// (a module file written with a float where a bool belongs) leaves the
// module alone, and binding such a key prints one console line naming the
// module file, the key and both types.
// Threads: main thread only.
#pragma once

#include <new>

#include "core/Symbol.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/Console.h"
#include "scene/Agent.h"
#include "scene/Node.h"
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

// The create function of a module T constructed with its agent: nothing
// unless the agent (with a node) has moduleProps among its properties'
// parents at any depth and carries no T yet; else a new T hangs on the
// agent's node under the empty name.
template <class T>
void AttachSoundModule(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  if (agent->GetNode()->template GetObjData<T>(Symbol())) return;
  auto* module = new (std::nothrow) T(agent);
  if (module && !agent->GetNode()->AddObjData(module, Symbol())) delete module;
}

// The modules' object operations: no New, Construct or copy; Delete and
// Destroy run the destructor.
template <class T>
struct SoundModuleOperations {
  static void Delete(void* p) { delete static_cast<T*>(p); }
  static void Destroy(void* p) {
    if (p) static_cast<T*>(p)->~T();
  }
  static constexpr MetaObjectOperations kTable{nullptr, &Delete, nullptr, nullptr, &Destroy, nullptr};
};
