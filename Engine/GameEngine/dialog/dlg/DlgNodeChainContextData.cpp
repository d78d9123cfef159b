// The data chain context (DlgNodeChainContextData.h).
#include "dialog/dlg/DlgNodeChainContextData.h"

DlgNodeChainContextData& DlgNodeChainContextData::Get() {
  static DlgNodeChainContextData sContext;
  return sContext;
}
