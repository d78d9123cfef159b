// IdleManager: the one registry of named idle groups. An idle group holds
// the idle instances of one owner (a dialog run), one per slot; the manager
// finds or creates groups by name and, once per frame, deletes every group
// none of whose instances is active any more. It also writes the default
// project file of the idle slots' defaults, "project_idle.prop".
//
// Ownership: the manager owns its groups, a group its instances. The global
// manager lives from program start to exit. Threads: main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "containers/Periodic.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"

class IdleInstance;
class ResourceConcreteLocation;

inline void PtrRefCountHook(IdleInstance*, int) {}

class IdleGroup {
 public:
  IdleGroup() = default;                                      // no instances
  ~IdleGroup();                                               // RemoveAllIdleInstances
  IdleGroup(const IdleGroup&) = delete;
  IdleGroup& operator=(const IdleGroup&) = delete;

  IdleInstance* FindIdleInstance(int32_t slot) const;         // null when the slot has none
  IdleInstance* CreateIdleInstance(int32_t slot);             // null when the slot has one already
  IdleInstance* GetIdleInstance(int32_t slot);                // found, else created
  bool RemoveIdleInstance(int32_t slot);                      // deletes it; false when none
  void RemoveAllIdleInstances();                              // in ascending slot order
  int32_t CountActiveInstances() const;
  void StopAll(int32_t style, float time);                    // IdleInstance::Stop on each, ascending slots

  std::map<int32_t, Ptr<IdleInstance>> mIdleInstances;
};

inline void PtrRefCountHook(IdleGroup*, int) {}

class IdleManager : public Periodic {
 public:
  IdleManager() = default;
  ~IdleManager() override;                                    // RemoveAllGroups

  static IdleManager& Get();                                  // the global manager

  IdleGroup* FindGroup(const Symbol& name) const;             // null when there is none
  IdleGroup* GetOrCreateGroup(const Symbol& name);            // a missing one is made empty
  IdleGroup* GetGroup(const Symbol& name, bool create);
  bool RemoveGroup(const Symbol& name);                       // deletes it; false when none
  void RemoveAllGroups();
  void Update() override;                                     // deletes the groups with no active instance

  // Writes "project_idle.prop": the eleven slots' defaults.
  static bool WriteDefaultProjectProperties(const Ptr<ResourceConcreteLocation>& location);

  std::map<Symbol, Ptr<IdleGroup>> mIdleGroups;
};
