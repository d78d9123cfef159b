// DlgSystemSettings: the dialog-system settings resource (extension "dss",
// the one resource "dialog_system_settings.dss"): the project's property
// groups of dialog objects, one map for user properties (kind 1) and one for
// production properties (kind 2). Extra properties (kind 4) have no groups.
//
// A new settings object makes the choice presentation module a group of every
// child in the user map, when the handle table already holds that module's
// record.
//
// WriteDialogModuleProps writes the dialog module's default property files.
//
// Ownership: an ordinary cached resource. Threads: main thread, or the
// loading thread that reads it.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgObjectPropsMap.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class ResourceConcreteLocation;

class DlgSystemSettings {
 public:
  DlgSystemSettings();                              // empty maps, then the choice presentation group
  DlgObjectPropsMap* GetPropsMap(int32_t kind);     // user map for 1, production map for 2, else null

  DlgObjectPropsMap mPropsMapUser;
  DlgObjectPropsMap mPropsMapProduction;
};

template <> struct MetaTypeName<DlgSystemSettings> { static constexpr MetaName kName{"DlgSystemSettings"}; };

// Extension "dss"; members mPropsMapUser, mPropsMapProduction.
template <> struct MetaBuilder<DlgSystemSettings> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

Handle<DlgSystemSettings> GetDlgSystemSettings();   // the handle of "dialog_system_settings.dss"
// The group map of kind (1 user, 2 production) of the settings, loading them
// when they can be; null when they do not load or for any other kind. Nodes,
// children and folders find their groups through it.
DlgObjectPropsMap* GetDlgSystemPropsMap(int32_t kind);
void ClearDlgSystemSettings();                      // empties both maps when the settings load

// Creates each of the 28 dialog property files that the location does not
// hold as an empty property set, then writes the script-output, output-index
// and outdated-chore defaults (an existing file is saved only when changed).
// False when any file could not be written.
bool WriteDialogModuleProps(const Ptr<ResourceConcreteLocation>& location);
