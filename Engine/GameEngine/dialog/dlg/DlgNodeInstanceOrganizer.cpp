// The node-instance organizer (DlgNodeInstanceOrganizer.h).
#include "dialog/dlg/DlgNodeInstanceOrganizer.h"

#include "dialog/dlg/DlgNodeInstance.h"

int32_t DlgNodeInstanceOrganizer::Update(const Ptr<DlgNodeInstance>&) { return 3; }  // TODO(rt)
