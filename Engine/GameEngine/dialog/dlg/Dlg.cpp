#include "dialog/dlg/Dlg.h"

#include "dialog/DialogSystemInfo.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgObjectReader.h"
#include "handles/PropertySet.h"
#include "meta/MetaStream.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

bool Dlg::Is20SystemEnabled() {
  if (gDialogSystemVersion < 0) {
    gDialogSystemVersion = 1;
    const Symbol name("dialog_system_info.prop");
    Ptr<ResourceConcreteLocation> location;
    ResourceLogicalLocation::LocateConcreteLocation(name, location);
    if (location) {
      Handle<PropertySet> info;
      info.SetObject(name);
      int32_t version = 0;
      if (PropertySet* set = info.Get()) {
        if (set->GetKeyValue<int32_t>(Symbol("Dialog System Version"), &version, 1)) gDialogSystemVersion = version;
      }
    }
  }
  return gDialogSystemVersion == 2;
}

void Dlg::Enable20System(bool on) {
  if (on) gDialogSystemVersion = 2;
}

void Dlg::ResetSystemVersionCache() { gDialogSystemVersion = -1; }

int32_t Dlg::ReadNodeObject(MetaStream& stream, Ptr<DlgNode>& out) {
  out = nullptr;
  if (stream.GetMode() != MetaStream::eMode_Read) return eMetaOpResult_Succeeded;
  void* node = nullptr;
  const int32_t result = DlgObjectReader::ReadObjectAs(stream, GetTypeDescription<DlgNode>(), &node);
  out = static_cast<DlgNode*>(node);
  return result;
}
