// Dlg: the node dialog. Here only the switch between the two dialog systems,
// kept in gDialogSystemVersion (dialog/DialogSystemInfo.h): the node-dialog
// system is on when the version is 2.
//
// Provisional: the node dialog itself (its nodes, children, indexes, type
// description and the list of loaded dialogs) does not exist yet; only the
// static switch operations and the node reader are here.
//
// Threads: main thread; the switch has no lock.
#pragma once

#include <cstdint>

#include "handles/FunctionBase.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

class DlgNode;
class MetaStream;

class Dlg {
 public:
  // Reads one node of a dialog's node list from a stream being read: its
  // type's name Symbol, then the node through that type. Answers 1 with the
  // node in out; otherwise out is null, nothing is left behind, and the
  // answer is 0 (the type is not registered, or it is no node kind), 3 (no
  // object could be made) or the node's own failure. Writing does nothing and
  // answers 1.
  static int32_t ReadNodeObject(MetaStream& stream, Ptr<DlgNode>& out);

  // Below 0 (not read yet): the version becomes 1, then the int32 key
  // "Dialog System Version" of "dialog_system_info.prop" when a location holds
  // that resource and it loads as a property set with the key. True for 2.
  static bool Is20SystemEnabled();
  static void Enable20System(bool on);          // on: the version becomes 2; off changes nothing
  static void ResetSystemVersionCache();        // -1: the next Is20SystemEnabled reads the resource again
};

// A member function of a dialog taking an id, bound to one dialog; two are
// equal when they bind the same dialog and the same member function. The
// dialog makes these for its own use.
using DlgObjIDCallback = MethodOptimizedImpl<Dlg, void (*)(const DlgObjID&)>;
