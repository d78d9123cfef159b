// Dlg: the node dialog. Here only the node-dialog system's process-wide
// operations, kept together so that the dialog resource can join them:
//   - the switch between the two dialog systems, kept in gDialogSystemVersion
//     (dialog/DialogSystemInfo.h): -1 not decided yet, 2 the node-dialog
//     system on, any other value (1 unless the project file said otherwise)
//     off;
//   - the kind names that scripts use for node kinds;
//   - the default choice-presentation module file;
//   - the change callbacks of the dialog preferences;
//   - the reader of one node of a dialog's node list.
//
// Provisional: the node dialog itself (its members, nodes, children, indexes
// and the list of loaded dialogs) does not exist yet beyond its node reader;
// its type description has only its name and extension (so that handles to
// dialogs can be held and stored), and the callbacks that walk that list
// (OnGameLanguageChanged) do nothing until it does.
//
// Threads: main thread; the switch and the debugging flag have no lock.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "handles/FunctionBase.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"
#include "resources/ResourceConcreteLocation.h"

class DlgNode;
class MetaStream;

class Dlg {
 public:
  // --- Node reader ------------------------------------------------------------------------------
  // Reads one node of a dialog's node list from a stream being read: its
  // type's name Symbol, then the node through that type. Answers 1 with the
  // node in out; otherwise out is null, nothing is left behind, and the
  // answer is 0 (the type is not registered, or it is no node kind), 3 (no
  // object could be made) or the node's own failure. Writing does nothing and
  // answers 1.
  static int32_t ReadNodeObject(MetaStream& stream, Ptr<DlgNode>& out);

  // --- The dialog-system switch ------------------------------------------------------------------
  // Below 0 (not decided): the version becomes 1, then the int32 key
  // "Dialog System Version" of "dialog_system_info.prop" (with its parents)
  // when a location holds that resource and it loads as a property set with
  // the key. True for 2. The file is thus read at most once per run.
  static bool Is20SystemEnabled();
  static void Enable20System(bool on);          // on: the version becomes 2; off changes nothing
  static void ResetSystemVersionCache();        // -1: the next Is20SystemEnabled reads the resource again

  // --- Kind names ------------------------------------------------------------------------------------
  // Compared without regard to case: a node kind's name ("choices",
  // "cancel choices", "storyboard", ...) gives its class id (1 to 18);
  // "choices child" 22, "conditional child" 23, "all" 21; any other name 20.
  static int32_t NodeClassIDFromName(const String& name);

  // --- Default module file ---------------------------------------------------------------------------
  // Stores "module_dlg_choice_presentation.prop" in the location holding the
  // module's keys with empty values. False when it could not be stored.
  static bool WriteChoicePresentationModuleProps(const Ptr<ResourceConcreteLocation>& location);

  // --- Preference callbacks --------------------------------------------------------------------------
  // "Game Language": points every loaded dialog that keeps its lines in a
  // separate database at the database of the new language.
  static void OnGameLanguageChanged(const String& language);
  // "Choice Presentation Properties": links the set that the preference
  // names (looked up again in the preferences) as the only parent of the
  // choice-presentation module (LinkChoicePresentationProperties).
  static void OnChoicePresentationPropertiesChanged(const Handle<PropertySet>& properties);
  // "Dialog Debugging Mode": stores the dialog debugging flag (false at
  // program start).
  static void SetDebuggingMode(bool on);
  static bool GetDebuggingMode();
};

template <> struct MetaTypeName<Dlg> { static constexpr MetaName kName{"Dlg"}; };
// Extension "dlog". Provisional: no members yet.
template <> struct MetaBuilder<Dlg> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// A member function of a dialog taking an id, bound to one dialog; two are
// equal when they bind the same dialog and the same member function. The
// dialog makes these for its own use.
using DlgObjIDCallback = MethodOptimizedImpl<Dlg, void (*)(const DlgObjID&)>;
