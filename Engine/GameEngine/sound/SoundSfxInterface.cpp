// The sound-effects interface module (SoundSfxInterface.h).
#include "sound/SoundSfxInterface.h"

#include <new>

#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Scene.h"

namespace {

void DeleteInterface(void* p) { delete static_cast<SoundSfxInterface*>(p); }
void DestroyInterface(void* p) {
  if (p) static_cast<SoundSfxInterface*>(p)->~SoundSfxInterface();
}

}  // namespace

const MetaObjectOperations MetaBuilder<SoundSfxInterface>::kOperations = {
    nullptr, &DeleteInterface, nullptr, nullptr, &DestroyInterface, nullptr};

void CreateSoundSfxInterfaceModule(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  if (agent->GetNode()->GetObjData<SoundSfxInterface>(Symbol())) return;
  auto* module = new (std::nothrow) SoundSfxInterface(agent);
  if (module && !agent->GetNode()->AddObjData(module, Symbol())) delete module;
}

bool SoundSfxInterface::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

SoundSfxInterface::SoundSfxInterface(Agent* agent) : mpAgent(agent) {
  if (Scene* scene = agent ? agent->GetScene() : nullptr) scene->mSfxInterfaceAgent = agent->GetNameSymbol();
}

SoundSfxInterface::~SoundSfxInterface() {
  if (mpAgent) {
    Scene* scene = mpAgent->GetScene();
    if (scene && scene->mSfxInterfaceAgent == mpAgent->GetNameSymbol()) scene->mSfxInterfaceAgent = Symbol();
  }
  mpAgent = nullptr;
}
