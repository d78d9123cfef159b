#include "dialog/dlg/Dlg.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "core/Symbol.h"
#include "dialog/DialogSystemInfo.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgObjectReader.h"
#include "handles/PropertySet.h"
#include "meta/MetaStream.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7Texture.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

const String kDialogSystemInfoName("dialog_system_info.prop");
const Symbol kDialogSystemVersionKey("Dialog System Version");

bool gDlgDebuggingMode = false;

// The kind names in the order they are tried; the first match decides.
struct NodeKindName {
  const char* mpName;
  int32_t mID;
};
const NodeKindName kNodeKindNames[] = {
    {"choices", 1},     {"conditional", 2},     {"chore", 3},  {"exchange", 4},  {"exit", 5},
    {"idle", 6},        {"jump", 7},            {"logic", 8},  {"script", 9},    {"sequence", 10},
    {"parallel", 16},   {"start", 11},          {"text", 12},  {"wait", 13},     {"cancel choices", 15},
    {"notes", 14},      {"marker", 17},         {"storyboard", 18},
    {"choices child", 22}, {"conditional child", 23}, {"all", 21},
};
constexpr int32_t kUnknownNodeKind = 20;

bool SameNodeKindName(const String& text, const char* name) {
  const size_t length = std::strlen(name);
  if (text.size() != length) return false;
  for (uint32_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(name[i])) return false;
  }
  return true;
}

}  // namespace

// --- The dialog-system switch --------------------------------------------------------------------

bool Dlg::Is20SystemEnabled() {
  if (gDialogSystemVersion < 0) {
    gDialogSystemVersion = 1;
    const Symbol name(kDialogSystemInfoName);
    Ptr<ResourceConcreteLocation> location;
    ResourceLogicalLocation::LocateConcreteLocation(name, location);
    if (location) {
      Handle<PropertySet> info;
      info.SetObject(name);
      int32_t version = 0;
      if (PropertySet* set = info.Get()) {
        if (set->GetKeyValue<int32_t>(kDialogSystemVersionKey, &version, 1)) gDialogSystemVersion = version;
      }
    }
  }
  return gDialogSystemVersion == 2;
}

void Dlg::Enable20System(bool on) {
  if (on) gDialogSystemVersion = 2;
}

void Dlg::ResetSystemVersionCache() { gDialogSystemVersion = -1; }

// --- Kind names ----------------------------------------------------------------------------------

int32_t Dlg::NodeClassIDFromName(const String& name) {
  for (const NodeKindName& kind : kNodeKindNames) {
    if (SameNodeKindName(name, kind.mpName)) return kind.mID;
  }
  return kUnknownNodeKind;
}

// --- Default module file -------------------------------------------------------------------------

bool Dlg::WriteChoicePresentationModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  // Provisional: "Choice Display Text" (an empty LanguageResProxy) joins the
  // file when the localised-text proxy type exists.
  const Handle<R7Texture> noIcon;
  set.SetKeyValue<Handle<R7Texture>>(Symbol(kChoiceIconKey), &noIcon, true);
  return WritePropertySetToLocation(location, kChoicePresentationModuleName, set);
}

// --- Preference callbacks ------------------------------------------------------------------------

void Dlg::OnGameLanguageChanged(const String&) {
  // Provisional: walks the list of loaded dialogs (under its lock) and, for
  // each that keeps its lines in a separate database, points that database's
  // handle at the new language's "<dialog>_<language>.landb" and loads it;
  // the list comes with the dialog resource.
}

void Dlg::OnChoicePresentationPropertiesChanged(const Handle<PropertySet>&) { LinkChoicePresentationProperties(); }

void Dlg::SetDebuggingMode(bool on) { gDlgDebuggingMode = on; }

bool Dlg::GetDebuggingMode() { return gDlgDebuggingMode; }

// --- Type description ----------------------------------------------------------------------------

void MetaBuilder<Dlg>::BuildTypeDescription(MetaClassDescription& d) { d.mpExt = "dlog"; }

// --- Node reader ---------------------------------------------------------------------------------

int32_t Dlg::ReadNodeObject(MetaStream& stream, Ptr<DlgNode>& out) {
  out = nullptr;
  if (stream.GetMode() != MetaStream::eMode_Read) return eMetaOpResult_Succeeded;
  void* node = nullptr;
  const int32_t result = DlgObjectReader::ReadObjectAs(stream, GetTypeDescription<DlgNode>(), &node);
  out = static_cast<DlgNode*>(node);
  return result;
}
