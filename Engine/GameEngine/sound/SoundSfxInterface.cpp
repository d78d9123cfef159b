// The sound-effects interface module (SoundSfxInterface.h).
#include "sound/SoundSfxInterface.h"

#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "sound/SoundModuleKeys.h"

void CreateSoundSfxInterfaceModule(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachSoundModule<SoundSfxInterface>(agent, moduleProps);
}

bool SoundSfxInterface::WriteModuleDefaults(const Ptr<ResourceConcreteLocation>& location) {
  // The set stays empty, yet the file is written, so the module has a property set that agents can
  // take as a parent.
  PropertySet set;
  return WritePropertySetToLocation(location, String(kModuleFileName), set);
}

SoundSfxInterface::SoundSfxInterface(Agent* agent) : mpAgent(agent) {
  // The scene keeps a name, not a pointer. Without an agent or scene nothing is registered.
  if (Scene* scene = agent ? agent->GetScene() : nullptr) scene->mSfxInterfaceAgent = agent->GetNameSymbol();
}

SoundSfxInterface::~SoundSfxInterface() {
  if (mpAgent) {
    Scene* scene = mpAgent->GetScene();
    // A different name here belongs to an interface made later, and clearing it would unregister
    // that one.
    if (scene && scene->mSfxInterfaceAgent == mpAgent->GetNameSymbol()) scene->mSfxInterfaceAgent = Symbol();
  }
  mpAgent = nullptr;
}
