// Dlg: the node dialog. Here only the switch between the two dialog systems,
// kept in gDialogSystemVersion (dialog/DialogSystemInfo.h): the node-dialog
// system is on when the version is 2.
//
// Provisional: the node dialog itself (its nodes, children, indexes, type
// description and the list of loaded dialogs) does not exist yet; only the
// static switch operations are here.
//
// Threads: main thread; the switch has no lock.
#pragma once

class Dlg {
 public:
  // Below 0 (not read yet): the version becomes 1, then the int32 key
  // "Dialog System Version" of "dialog_system_info.prop" when a location holds
  // that resource and it loads as a property set with the key. True for 2.
  static bool Is20SystemEnabled();
  static void Enable20System(bool on);          // on: the version becomes 2; off changes nothing
  static void ResetSystemVersionCache();        // -1: the next Is20SystemEnabled reads the resource again
};
