/*
 * Keeps a dialog's folders and nodes, the look-ups between them, the walks along node chains, and
 * the reading and writing of the whole. AddNode indexes a node by id and name as it arrives;
 * BuildChildIndex then maps children to their owners, and the look-ups and walks rely on both.
 * Dialogs link themselves into one global list under the LanguageDB list lock, through which a
 * language change finds those with a separate database. Handles are made and loads requested
 * outside that lock.
 */
#include "dialog/dlg/Dlg.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "containers/ContainerSerialize.h"
#include "core/Symbol.h"
#include "dialog/DialogSystemInfo.h"
#include "dialog/dlg/AssignLockedByName.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgLine.h"
#include "dialog/dlg/DlgLineCollection.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgObjectReader.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaCrc.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/ResourceAddress.h"
#include "script/LuaEngineFunctions.h"
#include "platform/base/ProgramServices.h"
#include "render/device/R7Texture.h"
#include "scene/ActorAgentMapper.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "text/language/LanguageResProxy.h"

namespace {

const String kDialogSystemInfoName("dialog_system_info.prop");
const Symbol kGameLanguageKey("Game Language");
const char kPreloadDataSuffix[] = ".preloadpackagertd";

// The loaded dialogs; only under LanguageDB::GetListLock().
LinkedList<Dlg, 0> gDialogs;

using ListLock = std::lock_guard<std::recursive_mutex>;

// The "Game Language" preference, or the empty text when it is not set.
String CurrentGameLanguage() {
  String language;
  Handle<PropertySet> preferences = ProgramServices::GetPreferences();
  if (PropertySet* set = preferences.Get()) set->GetKeyValue<String>(kGameLanguageKey, &language, 1);
  return language;
}

// A node's or folder's complete object and description, through its id part.
struct Concrete {
  MetaClassDescription* mpType;
  void* mpObject;
};
Concrete ConcreteOf(DlgObjIDOwner* object) { return {object->GetTypeDescription(), object->GetMetaObject()}; }

// True when at least one bit of flags is set, not necessarily all of them.
bool HoldsClassFlags(DlgNode* node, uint32_t flags) { return (node->GetClassFlags().mFlags & flags) != 0; }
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

// Only the text is lower-cased, so the names in kNodeKindNames must stay in lower case to be
// found. The unsigned casts matter because tolower is undefined for negative values other than
// EOF.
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
    // Set before the search, so a missing resource or key leaves the system off and later calls do
    // not search again. A stored 2 turns the system on; a stored 1 keeps it off.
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
  // Passing false leaves the cached version as it is. Passing true also spares Is20SystemEnabled
  // its look-up, because the version is no longer negative.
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
  const LanguageResProxy noText;
  // Both keys are written with empty values, so the module file carries them before a text or an
  // icon has been chosen.
  set.SetKeyValue<LanguageResProxy>(Symbol(kChoiceDisplayTextKey), &noText, true);
  const Handle<R7Texture> noIcon;
  set.SetKeyValue<Handle<R7Texture>>(Symbol(kChoiceIconKey), &noIcon, true);
  return WritePropertySetToLocation(location, kChoicePresentationModuleName, set);
}

// --- Preference callbacks ------------------------------------------------------------------------

void Dlg::OnGameLanguageChanged(const String& language) {
  // The handles are re-pointed under the lock; the loads run after it, so
  // that a load never waits on a loading thread that waits on the lock.
  // The database names are taken under the lock, their handles made after
  // it (the handle table's lock is never taken under the list lock), and
  // the dialogs re-pointed under it again: a dialog gone or renamed
  // meanwhile is passed over.
  struct Repoint {
    Dlg* mpDlg;
    String mName;
    Handle<LanguageDB> mTarget;
  };
  std::vector<Repoint> repoints;
  {
    ListLock lock(LanguageDB::GetListLock());
    for (Dlg* dlg = gDialogs.GetHead(); dlg; dlg = LinkedList<Dlg, 0>::Next(dlg)) {
      // A dialog still being read is left out because Serialize picks its database itself once the
      // body is in.
      if (dlg->mbReading || !dlg->mFlags.Test(eFlag_SeparateLanguageDB)) continue;
      repoints.push_back(Repoint{dlg, MakeLanguageDatabaseName(dlg->mName, language), Handle<LanguageDB>()});
    }
  }
  for (Repoint& r : repoints) r.mTarget.SetObject(ResourceAddress(r.mName));
  std::vector<Handle<LanguageDB>> toLoad;
  {
    ListLock lock(LanguageDB::GetListLock());
    for (Dlg* dlg = gDialogs.GetHead(); dlg; dlg = LinkedList<Dlg, 0>::Next(dlg)) {
      if (dlg->mbReading || !dlg->mFlags.Test(eFlag_SeparateLanguageDB)) continue;
      for (Repoint& r : repoints) {
        // mpDlg is only compared here, never followed, since that dialog may be gone by now. The
        // name is worked out again so that a renamed dialog, or another one at the same address,
        // does not get the old target.
        if (r.mpDlg != dlg || MakeLanguageDatabaseName(dlg->mName, language) != r.mName) continue;
        // A null answer means the dialog already named this database, so no load is requested for
        // it.
        Handle<LanguageDB> target = dlg->RepointLanguageDatabase(r.mTarget);
        if (!target.IsNull()) toLoad.push_back(target);
        break;
      }
    }
  }
  for (Handle<LanguageDB>& target : toLoad) target.GetHandleObjectInfo()->RequestLoad();
}

void Dlg::OnChoicePresentationPropertiesChanged(const Handle<PropertySet>&) { LinkChoicePresentationProperties(); }

void Dlg::SetDebuggingMode(bool on) { gDlgDebuggingMode = on; }

bool Dlg::GetDebuggingMode() { return gDlgDebuggingMode; }

// --- Type description ----------------------------------------------------------------------------

namespace {

Dlg* AsDlg(void* pObj) { return static_cast<Dlg*>(pObj); }

int32_t DlgSerializeOp(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  return AsDlg(pObj)->Serialize(*static_cast<MetaStream*>(pStream), d);
}

int32_t DlgPostSerializeOp(void* pObj, MetaClassDescription* d, MetaMemberDescription*, void* pStream) {
  // Unlike the serialize operation, this one accepts a null stream; PostSerialize tests the stream
  // before asking for its mode.
  if (!pObj) return eMetaOpResult_Failed;
  return AsDlg(pObj)->PostSerialize(static_cast<MetaStream*>(pStream), d);
}

// 28: the members, then every node, then every folder; answers 1.
int32_t DlgGetObjectsOfTypeOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj) return eMetaOpResult_Failed;
  Dlg& dlg = *AsDlg(pObj);
  Meta::GetObjectsOfType(pObj, d, m, pInfo);
  for (int32_t i = 0; i < dlg.mNodes.GetSize(); ++i) {
    const Concrete c = ConcreteOf(dlg.mNodes[i].get());
    // Nodes are of different classes, so the operation is looked up for each one; the folders
    // below share one description and need a single look-up.
    MetaOperation f = c.mpType->GetOperationSpecialization(eMetaOp_GetObjectsOfType);
    (f ? f : &Meta::GetObjectsOfType)(c.mpObject, c.mpType, nullptr, pInfo);
  }
  MetaClassDescription* folderType = GetTypeDescription<DlgFolder>();
  MetaOperation folderOp = folderType->GetOperationSpecialization(eMetaOp_GetObjectsOfType);
  for (int32_t i = 0; i < dlg.mFolders.GetSize(); ++i) {
    (folderOp ? folderOp : &Meta::GetObjectsOfType)(dlg.mFolders[i].get(), folderType, nullptr, pInfo);
  }
  return eMetaOpResult_Succeeded;
}

int32_t DlgSetObjectNameOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  AsDlg(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}

// 15: the members, every folder (its own 15 or the default), every node (the
// default over its concrete object). 1 when the members and every node
// answered 1 and no folder answered 0.
int32_t DlgAddToCRC32Op(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  if (!pObj) return eMetaOpResult_Failed;
  Dlg& dlg = *AsDlg(pObj);
  // Failures are only noted, so the remaining folders and nodes still add to pInfo after one of
  // them fails.
  bool all = Meta::ComputeCRC32(pObj, d, m, pInfo) == eMetaOpResult_Succeeded;
  for (int32_t i = 0; i < dlg.mFolders.GetSize(); ++i) {
    if (Meta::PerformOperation(dlg.mFolders[i].get(), GetTypeDescription<DlgFolder>(), nullptr, eMetaOp_AddToCRC32,
                               pInfo) == eMetaOpResult_Failed) {
      all = false;
    }
  }
  for (int32_t i = 0; i < dlg.mNodes.GetSize(); ++i) {
    const Concrete c = ConcreteOf(dlg.mNodes[i].get());
    if (Meta::ComputeCRC32(c.mpObject, c.mpType, nullptr, pInfo) != eMetaOpResult_Succeeded) all = false;
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

// 54: every node through its own 54 (or the default); answers 1.
int32_t DlgTouchHandlesOp(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pTime) {
  if (!pObj) return eMetaOpResult_Failed;
  Dlg& dlg = *AsDlg(pObj);
  for (int32_t i = 0; i < dlg.mNodes.GetSize(); ++i) {
    const Concrete c = ConcreteOf(dlg.mNodes[i].get());
    Meta::PerformOperation(c.mpObject, c.mpType, nullptr, eMetaOp_TouchHandles, pTime);
  }
  return eMetaOpResult_Succeeded;
}

// 72: the embedded objects attached; on 1 the dialog's record is locked.
int32_t DlgAddToCacheOp(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t result = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  // The record is optional: without one the embedded objects are still attached and only the
  // locking is left out.
  if (result == eMetaOpResult_Succeeded && pRecord) static_cast<HandleObjectInfo*>(pRecord)->SetLocked(true);
  return result;
}

}  // namespace

void MetaBuilder<Dlg>::BuildTypeDescription(MetaClassDescription& d) {
  // Static because the description goes on using them after this call. The 8 operations and 14
  // members added below, the two bases included, fill both arrays exactly, so a new entry needs a
  // larger array.
  static MetaOperationDescription sOperations[8];
  static MetaMemberDescription sMembers[14];
  d.mpExt = "dlog";
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &DlgSerializeOp);
  operations.Add(eMetaOp_PostSerialize, &DlgPostSerializeOp);
  operations.Add(eMetaOp_GetObjectsOfType, &DlgGetObjectsOfTypeOp);
  operations.Add(eMetaOp_SetObjectName, &DlgSetObjectNameOp);
  operations.Add(eMetaOp_AddToCRC32, &DlgAddToCRC32Op);
  operations.Add(eMetaOp_TouchHandles, &DlgTouchHandlesOp);
  operations.Add(eMetaOp_Save, &Meta::SaveToResource);
  operations.Add(eMetaOp_AddToCache, &DlgAddToCacheOp);
  // mFolders and mNodes are not listed as members. Serialize, PostSerialize and the operations
  // above walk them by hand, and a new operation that must reach them has to do the same.
  MetaMemberList<Dlg> members(d, sMembers);
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", eMetaMemberFlag_Mark20);
  members.AddBase<TaskOwner>("Baseclass_TaskOwner");
  members.Add("mName", &Dlg::mName, eMetaMemberFlag_Mark20);
  members.Add("mVersion", &Dlg::mVersion, eMetaMemberFlag_Mark20);
  members.Add("mDefFolderID", &Dlg::mDefFolderID, eMetaMemberFlag_Mark20);
  members.Add("mLangDB", &Dlg::mLangDB, eMetaMemberFlag_Mark20);
  members.Add("mProjectID", &Dlg::mProjectID, eMetaMemberFlag_Mark20);
  members.Add("mResourceLocationID", &Dlg::mResourceLocationID, eMetaMemberFlag_Mark20);
  members.Add("mChronology", &Dlg::mChronology);
  members.Add("mFlags", &Dlg::mFlags, eMetaMemberFlag_Mark20);
  members.Add("mDependencies", &Dlg::mDependencies, eMetaMemberFlag_Mark20);
  members.Add("mProdReportProps", &Dlg::mProdReportProps);
  members.Add("mJiraRecordManager", &Dlg::mJiraRecordManager, eMetaMemberFlag_Mark20);
  members.Add("mbHasToolOnlyData", &Dlg::mbHasToolOnlyData, eMetaMemberFlag_Mark20);
}

// --- Node reader ---------------------------------------------------------------------------------

int32_t Dlg::ReadNodeObject(MetaStream& stream, Ptr<DlgNode>& out) {
  // Cleared first, so a stream that is not in read mode answers success with a null node. A caller
  // therefore has to look at the node as well as the result.
  out = nullptr;
  if (stream.GetMode() != MetaStream::eMode_Read) return eMetaOpResult_Succeeded;
  void* node = nullptr;
  const int32_t result = DlgObjectReader::ReadObjectAs(stream, ::GetTypeDescription<DlgNode>(), &node);
  out = static_cast<DlgNode*>(node);
  return result;
}

// --- The dialog ----------------------------------------------------------------------------------

Dlg::Dlg() : mProjectID(static_cast<uint32_t>(LuaEngine::GetProjectID())) {
  ListLock lock(LanguageDB::GetListLock());
  // An element alone in the list has no neighbours either, so the links by themselves cannot tell
  // it from an unlinked one; the comparison with the head settles that case.
  if (mpPrev == nullptr && mpNext == nullptr && gDialogs.GetHead() != this) gDialogs.InsertBefore(nullptr, this);
}

Dlg::~Dlg() {
  // Passing false leaves the language database alone: GetLangDB could answer the separate one,
  // which is a resource of its own and not part of this dialog.
  Clear(false);
  UnlinkFromDialogList(this);
  // Gives back the one lock that AssignLocked placed on the separate database.
  if (HandleObjectInfo* target = mhLangDB.GetHandleObjectInfo()) target->ModifyLockCount(-1);
}

MetaClassDescription* Dlg::GetTypeDescription() { return ::GetTypeDescription<Dlg>(); }

// --- Building ------------------------------------------------------------------------------------

DlgFolder* Dlg::AddFolder(const Symbol& name, const DlgObjID& id, bool newID) {
  DlgFolder* folder = new DlgFolder();
  // The dialog owns the folder once Add succeeds, and Clear deletes it. When Add fails, nothing
  // else holds the folder, so it is deleted here.
  if (!mFolders.Add(Ptr<DlgFolder>(folder))) {
    delete folder;
    return nullptr;
  }
  // A given id wins over newID. With a null id and newID false the folder keeps the id it was
  // constructed with, which suits ReadBody, where the stream supplies it next.
  if (!id.IsNull()) {
    folder->mDlgObjID = id;
  } else if (newID) {
    folder->AssignNewID();
  }
  if (name.GetCRC() != 0) folder->mName = name;
  return folder;
}

bool Dlg::AddNode(DlgNode* node) {
  // Ownership passes to the dialog only when the answer is true; after false the caller still has
  // to delete the node, as ReadBody does.
  if (!node || !mNodes.Add(Ptr<DlgNode>(node))) return false;
  RegisterNode(node);
  return true;
}

void Dlg::RegisterNode(DlgNode* node) {
  if (!node) return;
  // The id and name are read once, here, so a node must have its final values before it is
  // registered; a later change would leave it filed under the old ones. With duplicate ids the
  // last node registered wins, while nodes that share a name are all kept in order of arrival.
  mNodeByID[node->GetID()] = Ptr<DlgNode>(node);
  mNodesByName[node->mName].Add(Ptr<DlgNode>(node));
}

// Records the owner's id for each child, for folders first and nodes second, so a node replaces a
// folder that claims the same child. Existing entries are not removed; Clear does that.
void Dlg::BuildChildIndex() {
  for (const Ptr<DlgFolder>& folder : mFolders) {
    for (const Ptr<DlgChild>& child : folder->mChildren) mOwnerByChildID[child->GetID()] = folder->GetID();
  }
  for (const Ptr<DlgNode>& node : mNodes) {
    // Only nodes with class flag 0x20 are asked for children, the same test that FindChildByName
    // uses.
    if (!HoldsClassFlags(node.get(), 0x20)) continue;
    DlgChildPtrSet children;
    node->CollectChildren(&children);
    for (const Ptr<DlgChild>& child : children) mOwnerByChildID[child->GetID()] = node->GetID();
  }
}

void Dlg::Clear(bool clearLanguage) {
  // The indexes hold pointers to the nodes deleted below, so they are emptied first.
  mOwnerByChildID.clear();
  mNodesByName.clear();
  mNodeByID.clear();
  for (Ptr<DlgNode>& node : mNodes) delete node.get();
  mNodes.ClearElements();
  for (Ptr<DlgFolder>& folder : mFolders) delete folder.get();
  mFolders.ClearElements();
  // Empties whichever database GetLangDB picks at this moment, the separate one or the embedded
  // one.
  if (clearLanguage) GetLangDB()->Clear();
}

// --- Look-ups ------------------------------------------------------------------------------------

DlgNode* Dlg::FindNode(const DlgObjID& id) const {
  const auto it = mNodeByID.find(id);
  return it == mNodeByID.end() ? nullptr : it->second.get();
}

DlgNode* Dlg::FirstNodeNamed(const Symbol& name) const {
  const auto it = mNodesByName.find(name);
  if (it == mNodesByName.end() || it->second.GetSize() == 0) return nullptr;
  // The earliest registered node of that name, since RegisterNode appends.
  return it->second[0].get();
}

DlgObjID Dlg::GetPrevNodeID(const DlgObjID& nodeID) const {
  DlgNode* node = FindNode(nodeID);
  return node ? node->mPrev.GetID() : DlgObjID::Null;
}

// Finds the owner's id in the child index, then resolves it as a node and, failing that, as a
// folder. Both outputs are nulled first, so on success at most one is set, and an owner id that no
// longer resolves answers false.
bool Dlg::FindChildOwner(const DlgObjID& childID, DlgNode** outNode, DlgFolder** outFolder) const {
  if (outNode) *outNode = nullptr;
  if (outFolder) *outFolder = nullptr;
  const auto it = mOwnerByChildID.find(childID);
  if (it == mOwnerByChildID.end()) return false;
  if (DlgNode* node = FindNode(it->second)) {
    if (outNode) *outNode = node;
    return true;
  }
  DlgFolder* folder = FindFolder(it->second);
  if (outFolder) *outFolder = folder;
  return folder != nullptr;
}

DlgObjID Dlg::GetOwnerNodeID(const DlgObjID& childID) const {
  DlgNode* node = nullptr;
  // No folder output is asked for, so a child that belongs to a folder ends as the null id here.
  FindChildOwner(childID, &node, nullptr);
  return node ? node->GetID() : DlgObjID::Null;
}

DlgChild* Dlg::FindChild(const DlgObjID& childID) const {
  DlgNode* node = nullptr;
  DlgFolder* folder = nullptr;
  if (!FindChildOwner(childID, &node, &folder)) return nullptr;
  if (node) {
    Symbol setName;
    Ptr<DlgChildSet> set = node->FindChildSetOfChild(childID, setName);
    return set ? set->FindChild(childID).get() : nullptr;
  }
  // A true answer without a node means that the folder was found, so it can be used without a
  // test.
  return folder->FindChild(childID).get();
}

DlgChild* Dlg::FindChildByName(const Symbol& name) const {
  // Searches node by node in list order and stops at the first match; the children of folders are
  // not looked at.
  for (const Ptr<DlgNode>& node : mNodes) {
    if (!HoldsClassFlags(node.get(), 0x20)) continue;
    if (Ptr<DlgChild> child = node->FindChildByName(name)) return child.get();
  }
  return nullptr;
}

DlgFolder* Dlg::GetFolder(int32_t index) const {
  return index >= 0 && index < mFolders.GetSize() ? mFolders[index].get() : nullptr;
}

DlgNode* Dlg::GetNode(int32_t index) const {
  return index >= 0 && index < mNodes.GetSize() ? mNodes[index].get() : nullptr;
}

DlgFolder* Dlg::FindFolder(const DlgObjID& id, int32_t* pIndex) const {
  for (int32_t i = 0; i < mFolders.GetSize(); ++i) {
    if (mFolders[i]->GetID() == id) {
      if (pIndex) *pIndex = i;
      return mFolders[i].get();
    }
  }
  if (pIndex) *pIndex = -1;
  return nullptr;
}

// Climbs from a node, or from the node that owns a child, to the first node of the chain that a
// folder holds. Take C after B, B heading a chain under a child of A, and A heading a folder's
// chain: the walk goes C, B, A and answers A. A child held directly by a folder has no node to
// start from and gives null.
DlgNode* Dlg::FindChainFirstNode(const DlgObjID& id) const {
  DlgNode* current = FindNode(id);
  if (!current) FindChildOwner(id, &current, nullptr);
  // A well-formed dialog reaches its folder chain in fewer steps than it has
  // nodes; more steps mean the links loop.
  for (int32_t steps = 0; current; ++steps) {
    if (steps >= mNodes.GetSize()) return nullptr;
    // Flag 4 marks the head of a chain. Its chain owner is a child, so the climb goes on from the
    // node holding that child, or ends when a folder holds it. Other nodes step back through
    // mPrev.
    if (current->mFlags.Test(4)) {
      DlgNode* holder = nullptr;
      DlgFolder* folder = nullptr;
      if (!FindChildOwner(current->GetChainOwnerID(), &holder, &folder)) return nullptr;
      if (folder) return current;
      current = holder;
    } else {
      current = FindNode(current->mPrev.GetID());
    }
  }
  return nullptr;
}

// The callback receives nothing but an id, so the result travels through mChainContextScratch, and
// two calls on one dialog must not overlap. It starts at 1 and each matching node overwrites it,
// so the last one visited decides.
int32_t Dlg::GetChainContextType(const DlgObjID& nodeID) {
  mChainContextScratch = 1;
  Callbacks callbacks;
  callbacks.AddCallback(new DlgObjIDCallback(this, &Dlg::NoteChainContextOf));
  VisitChain(nodeID, callbacks);
  return mChainContextScratch;
}

void Dlg::NoteChainContextOf(const DlgObjID& nodeID) {
  DlgNode* node = FindNode(nodeID);
  if (!node) return;
  // Class flag 1 is tested before 4, so a node carrying both gives 2. Nodes with neither leave the
  // value from earlier nodes in place.
  if (HoldsClassFlags(node, 1)) {
    mChainContextScratch = 2;
  } else if (HoldsClassFlags(node, 4)) {
    mChainContextScratch = 3;
  }
}

LanguageDB* Dlg::GetLangDB() {
  if (mFlags.Test(eFlag_SeparateLanguageDB) && !mhLangDB.IsNull()) {
    if (LanguageDB* separate = mhLangDB.Get()) return separate;
  }
  // Also reached when the separate database is named but Get answers null, so callers never
  // receive a null pointer.
  return &mLangDB;
}

// --- Walks ---------------------------------------------------------------------------------------

void Dlg::VisitChain(const DlgObjID& nodeID, Callbacks& callbacks) {
  std::vector<DlgNode*> stack;
  std::unordered_set<DlgNode*> visited;
  if (DlgNode* start = FindNode(nodeID)) stack.push_back(start);
  DCArray<DlgObjID> following;
  while (!stack.empty()) {
    DlgNode* node = stack.back();
    stack.pop_back();
    // A node can be pushed by several predecessors before it is first popped, so the test on
    // pushing is not enough and this one decides.
    if (!visited.insert(node).second) continue;
    DlgObjID id = node->GetID();
    // The callback runs before the following ids are collected, so it must not delete the node;
    // links that it changes on the node do steer the walk.
    callbacks.Call(&id, ::GetTypeDescription<DlgObjID>());
    following.ClearElements();
    node->CollectFollowingIDs(&following);
    // Pushed backwards so that the first following node is popped first: for B and C, C goes in
    // before B, and B's whole branch is visited before C.
    for (int32_t i = following.GetSize() - 1; i >= 0; --i) {
      DlgNode* next = FindNode(following[i]);
      if (next && visited.find(next) == visited.end()) stack.push_back(next);
    }
  }
}

void Dlg::CollectActorAgentNames(Set<String>& names) {
  for (const Ptr<DlgNode>& node : mNodes) {
    // The class id test is what makes the static_cast below valid.
    if (!node || node->GetClassID() != DlgNodeExchange::kClassID) continue;
    DlgLineCollection* lines = static_cast<DlgNodeExchange*>(node.get())->GetLines();
    if (!lines) continue;
    for (const auto& [id, line] : lines->mLines) {
      const String speaker = line.mLangResProxy.GetPrefix(false);
      if (speaker.empty()) continue;
      const String agent = ActorAgentMapper::ActorToAgentName(speaker);
      // Adds to what the set already holds, and a speaker with many lines appears once.
      if (!agent.empty()) names.insert(agent);
    }
  }
}

// --- Languages -----------------------------------------------------------------------------------

String Dlg::MakeLanguageDatabaseName(const String& dialogName, const String& language) {
  return LanguageDB::MakeLanguageFileName(dialogName, language);
}

Handle<LanguageDB> Dlg::MakeLanguageDatabaseHandle(const String& language) const {
  Handle<LanguageDB> handle;
  handle.SetObject(ResourceAddress(MakeLanguageDatabaseName(mName, language)));
  return handle;
}

// Moves the handle and its lock, and answers the handle to load, or a null one when the name is
// unchanged. The callers hold the list lock here and request the load after releasing it.
Handle<LanguageDB> Dlg::RepointLanguageDatabase(const Handle<LanguageDB>& target) {
  if (target.GetObjectName() == mhLangDB.GetObjectName()) return Handle<LanguageDB>();
  AssignLocked(mhLangDB, target);
  return mhLangDB;
}

void Dlg::UpdateLanguageDatabase(const String& language) {
  // Made before the lock is taken, even though the flag test below may leave it unused, because
  // making a handle can take the handle table's lock.
  const Handle<LanguageDB> wanted = MakeLanguageDatabaseHandle(language);
  Handle<LanguageDB> target;
  {
    ListLock lock(LanguageDB::GetListLock());
    if (!mFlags.Test(eFlag_SeparateLanguageDB)) return;
    target = RepointLanguageDatabase(wanted);
  }
  if (HandleObjectInfo* record = target.GetHandleObjectInfo()) record->RequestLoad();
}

// --- The global list of dialogs ------------------------------------------------------------------

bool Dlg::UnlinkFromDialogList(Dlg* dlg) {
  if (!dlg) return false;
  ListLock lock(LanguageDB::GetListLock());
  return gDialogs.Remove(dlg);
}

int32_t Dlg::GetDialogCount() {
  ListLock lock(LanguageDB::GetListLock());
  return gDialogs.GetCount();
}

Dlg* Dlg::GetDialogListHead() {
  ListLock lock(LanguageDB::GetListLock());
  return gDialogs.GetHead();
}

Dlg* Dlg::GetDialogListTail() {
  ListLock lock(LanguageDB::GetListLock());
  return gDialogs.GetTail();
}

// --- Reading and writing -------------------------------------------------------------------------

int32_t Dlg::Serialize(MetaStream& stream, MetaClassDescription* description) {
  // Writes the members, the folder count and folders, then the node count and nodes. ReadBody
  // takes them back in the same order, so a change to one needs the same change in the other.
  if (stream.GetMode() != MetaStream::eMode_Read) {
    int32_t result = Meta::SerializeMembers(this, description, nullptr, &stream) == eMetaOpResult_Succeeded
                         ? eMetaOpResult_Succeeded
                         : eMetaOpResult_Failed;
    auto keep = [&result](int32_t r) {
      // Keeps the first failure and lets the writing go on, so later successes or failures do not
      // replace it.
      if (r != eMetaOpResult_Succeeded && result == eMetaOpResult_Succeeded) result = r;
    };
    ContainerMeta::SerializeCount(stream, mFolders.GetSize());
    for (const Ptr<DlgFolder>& folder : mFolders) {
      keep(Meta::PerformSerialize(folder.get(), ::GetTypeDescription<DlgFolder>(), nullptr, &stream));
    }
    ContainerMeta::SerializeCount(stream, mNodes.GetSize());
    for (const Ptr<DlgNode>& node : mNodes) {
      const Concrete c = ConcreteOf(node.get());
      // The list mixes node classes, so the concrete type's hash goes ahead of each object to tell
      // the reader which class to make. Folders are all of one type and need none.
      Symbol typeName = c.mpType->mHash;
      Meta::PerformSerialize(&typeName, ::GetTypeDescription<Symbol>(), nullptr, &stream);
      keep(Meta::PerformSerialize(c.mpObject, c.mpType, nullptr, &stream));
    }
    return result;
  }

  {
    ListLock lock(LanguageDB::GetListLock());
    // From here until the flag is cleared, OnGameLanguageChanged passes over this dialog, whose
    // name and flags are still changing.
    mbReading = true;
  }
  const int32_t result = ReadBody(stream, description);
  // The separate database and the preload data are chosen even when a
  // folder or node failed: the dialog keeps what was read.
  // This thread alone writes the dialog while it is being read, so its name
  // and flags are read outside the lock.
  const bool separate = mFlags.Test(eFlag_SeparateLanguageDB);
  const Handle<LanguageDB> wanted = separate ? MakeLanguageDatabaseHandle(CurrentGameLanguage()) : Handle<LanguageDB>();
  Handle<LanguageDB> toLoad;
  {
    ListLock lock(LanguageDB::GetListLock());
    if (separate) {
      // Unlinking, re-pointing and clearing mbReading share one hold of the lock, so a language
      // change sees the dialog either as still reading or with its database already chosen.
      mLangDB.Unlink();
      toLoad = RepointLanguageDatabase(wanted);
    }
    mbReading = false;
  }
  if (HandleObjectInfo* record = toLoad.GetHandleObjectInfo()) record->RequestLoad();
  // Needs the name that ReadBody has just read: "intro.dlog" gives "intro.dlog.preloadpackagertd".
  mhPreloadData.SetObject(ResourceAddress(mName + kPreloadDataSuffix));
  return result;
}

int32_t Dlg::ReadBody(MetaStream& stream, MetaClassDescription* description) {
  // Reading replaces the old content, so a dialog can be read again without keeping earlier nodes
  // or index entries.
  Clear(true);
  int32_t result = Meta::SerializeMembers(this, description, nullptr, &stream) == eMetaOpResult_Succeeded
                       ? eMetaOpResult_Succeeded
                       : eMetaOpResult_Failed;
  auto keep = [&result](int32_t r) {
    if (r != eMetaOpResult_Succeeded && result == eMetaOpResult_Succeeded) result = r;
  };

  const int32_t folderCount = ContainerMeta::SerializeCount(stream, 0);
  // The count is checked before any memory is reserved for it, so a damaged one ends the read
  // here. No folder exists yet, hence no child index is built on this path.
  if (stream.HasReadFault() || folderCount < 0 || !ContainerMeta::StoredCountFits(stream, folderCount)) {
    keep(eMetaOpResult_Failed);
    return result;
  }
  // Widened to 64 bits because capacity plus count could pass the largest int32_t.
  if (folderCount > 0 && !mFolders.Reserve(static_cast<int64_t>(mFolders.mCapacity) + folderCount)) {
    keep(eMetaOpResult_OutOfMemory);
    return result;
  }
  for (int32_t i = 0; i < folderCount; ++i) {
    DlgFolder* folder = AddFolder(Symbol(), DlgObjID::Null, false);
    if (!folder) {
      keep(eMetaOpResult_OutOfMemory);
      return result;
    }
    // A folder that fails without a read fault is noted in the result, and the loop goes on to the
    // next folder.
    keep(Meta::PerformSerialize(folder, ::GetTypeDescription<DlgFolder>(), nullptr, &stream));
    if (stream.HasReadFault()) {
      keep(eMetaOpResult_Failed);
      // The folders read so far stay in the dialog, so their children are indexed before leaving;
      // the later early returns do the same.
      BuildChildIndex();
      return result;
    }
  }

  const int32_t nodeCount = ContainerMeta::SerializeCount(stream, 0);
  if (stream.HasReadFault() || nodeCount < 0 || !ContainerMeta::StoredCountFits(stream, nodeCount)) {
    keep(eMetaOpResult_Failed);
    BuildChildIndex();
    return result;
  }
  if (nodeCount > 0 && !mNodes.Reserve(static_cast<int64_t>(mNodes.mCapacity) + nodeCount)) {
    keep(eMetaOpResult_OutOfMemory);
    BuildChildIndex();
    return result;
  }
  for (int32_t i = 0; i < nodeCount; ++i) {
    Ptr<DlgNode> node;
    const int32_t r = ReadNodeObject(stream, node);
    // Unlike a failed folder, a failed node ends the loop. The nodes before it remain, and the
    // index is still built below.
    if (r != eMetaOpResult_Succeeded) {
      keep(r);
      break;
    }
    // Added only after it has been read, because RegisterNode files it by the id and name that
    // came from the stream.
    if (!AddNode(node.get())) {
      delete node.get();
      keep(eMetaOpResult_OutOfMemory);
      break;
    }
  }
  // Runs once, after the last node, since it goes through all folders and nodes.
  BuildChildIndex();
  return result;
}

int32_t Dlg::PostSerialize(MetaStream* stream, MetaClassDescription* description) {
  // A failure clears the flag without ending the pass, so every folder and node still gets its own
  // post-serialize step.
  bool all = Meta::PostSerializeMembers(this, description, nullptr, stream) == eMetaOpResult_Succeeded;
  for (const Ptr<DlgFolder>& folder : mFolders) {
    const Concrete c = ConcreteOf(static_cast<DlgObjIDOwner*>(folder.get()));
    if (Meta::PerformPostSerialize(c.mpObject, c.mpType, nullptr, stream) != eMetaOpResult_Succeeded) all = false;
  }
  for (const Ptr<DlgNode>& node : mNodes) {
    const Concrete c = ConcreteOf(node.get());
    if (Meta::PerformPostSerialize(c.mpObject, c.mpType, nullptr, stream) != eMetaOpResult_Succeeded) all = false;
  }
  if (stream && stream->GetMode() == MetaStream::eMode_Read) {
    // Reading the embedded database linked it; a dialog whose lines are
    // stored per language answers from the separate one only.
    {
      ListLock lock(LanguageDB::GetListLock());
      if (mFlags.Test(eFlag_SeparateLanguageDB)) mLangDB.Unlink();
    }
    // Chooses by the language preference as it is now. When Serialize already picked that
    // database, RepointLanguageDatabase finds the same name and no second load is requested.
    UpdateLanguageDatabase(CurrentGameLanguage());
  }
  return all ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Dlg>())
ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Handle<Dlg>>())
