#include "dialog/dlg/DlgNodeScript.h"

#include "dialog/DialogSystemInfo.h"

DlgNodeScript::DlgNodeScript() : mbBlocking(GetBlockingDefault()) {}

void DlgNodeScript::SetBlockingDefault(bool blocking) { gDlgNodeScriptBlockingDefault = blocking; }

bool DlgNodeScript::GetBlockingDefault() { return gDlgNodeScriptBlockingDefault; }
