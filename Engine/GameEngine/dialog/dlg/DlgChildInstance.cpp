// The reference hook of child instances (DlgChildInstance.h).
#include "dialog/dlg/DlgChildInstance.h"

void PtrRefCountHook(DlgChildInstance* instance, int delta) {
  if (instance && instance->mRefCount.fetch_add(delta) + delta == 0) delete instance;
}
