#include "render/scene/LightGroupInstance.h"

#include "scene/LightGroup.h"

LightGroupInstance::~LightGroupInstance() { LeaveGroup(); }

void LightGroupInstance::SetGroup(LightGroup* group) {
  if (group == mpLightGroup) return;
  LeaveGroup();
  mpLightGroup = group;
  if (group) group->AddInstance(this);
}

void LightGroupInstance::LeaveGroup() {
  if (mpLightGroup) mpLightGroup->RemoveInstance(this);
  mpLightGroup = nullptr;
  ResetLights();
}

void LightGroupInstance::DetachGroup() {
  mpLightGroup = nullptr;
  ResetLights();
}

void LightGroupInstance::ResetLights() { mbNeedsUpdate = true; }

void LightGroupInstance::OnLightChanged(LightInstance*) {
  // Provisional: refreshing the slot that holds the light comes with the slots.
  mbNeedsUpdate = true;
}
