// The action chain context (DlgNodeChainContextAction.h).
#include "dialog/dlg/DlgNodeChainContextAction.h"

DlgNodeChainContextAction& DlgNodeChainContextAction::Get() {
  static DlgNodeChainContextAction sContext;
  return sContext;
}
