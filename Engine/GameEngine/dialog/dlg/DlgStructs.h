// DlgStructs::DlgObjIDAndDlg: one object of one dialog, named by its id and
// a handle to the dialog; the dialog runtime keeps these in its lists.
//
// Threads: plain data; the owner's thread.
#pragma once

#include "dialog/dlg/Dlg.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

namespace DlgStructs {

struct DlgObjIDAndDlg {
  DlgObjID mID;                                     // null by default
  Handle<Dlg> mDlg;                                 // empty by default; released with the pair
};

}  // namespace DlgStructs

template <> struct MetaTypeName<DlgStructs::DlgObjIDAndDlg> {
  static constexpr MetaName kName{"DlgStructs::DlgObjIDAndDlg"};
};

// Members "mID", "mDlg"; no operations of its own.
template <> struct MetaBuilder<DlgStructs::DlgObjIDAndDlg> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
