// LightGroupInstance: one lit object's view of a light group: the lights
// chosen for that object at its last evaluation. The instance is linked
// into its group's instance list while it belongs to the group; the group
// tells it when one of its lights changes (OnLightChanged) and when the
// group itself goes away (DetachGroup).
//
// Provisional: only the group binding and the change flags exist; the
// light slots, the spherical-harmonics lists and the evaluation come with
// the scene renderer's light choice.
//
// Ownership: the lit object (mesh, particle emitter). Threads: main thread only.
#pragma once

#include "containers/LinkedList.h"

class LightGroup;
class LightInstance;

class LightGroupInstance : public ListNode<LightGroupInstance, 0> {
 public:
  LightGroupInstance() = default;
  LightGroupInstance(const LightGroupInstance&) : LightGroupInstance() {}  // a copy belongs to no group
  LightGroupInstance& operator=(const LightGroupInstance&) = delete;
  virtual ~LightGroupInstance();                            // leaves the group

  void SetGroup(LightGroup* group);                         // leaves the current group, joins group
  void LeaveGroup();                                        // unregisters and resets
  void DetachGroup();                                       // the group is being destroyed: forget it, reset
  void ResetLights();                                       // forgets the chosen lights; needs an update
  void OnLightChanged(LightInstance* light);                // a light of the group changed (null: all)
  LightGroup* GetGroup() const { return mpLightGroup; }

  LightGroup* mpLightGroup = nullptr;                       // null when in no group
  bool mbChanged = false;                                   // a chosen light changed
  bool mbNeedsUpdate = true;                                // read and cleared by the owner
};
