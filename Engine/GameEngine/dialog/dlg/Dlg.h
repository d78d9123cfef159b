// Dlg: the node dialog ("dlog"), a resource that owns its folders and its
// nodes, an embedded language database with its lines, and three indexes
// that turn ids and names into objects. Objects inside a dialog name each
// other only by id; the dialog is where ids are resolved (FindNode,
// FindChild, FindChildOwner, ...), and a missing target is an ordinary answer
// of none.
//
// Also here, the node-dialog system's process-wide operations:
//   - the switch between the two dialog systems, kept in gDialogSystemVersion
//     (dialog/DialogSystemInfo.h): -1 not decided yet, 2 the node-dialog
//     system on, any other value (1 unless the project file said otherwise)
//     off;
//   - the kind names that scripts use for node kinds;
//   - the default choice-presentation module file;
//   - the change callbacks of the dialog preferences;
//   - the reader of one node of a dialog's node list.
//
// Stored form: the 14 reflected members (the description's order), then the
// folder count and each folder, then the node count and, per node, the Symbol
// of its concrete type's name followed by the node. The indexes, the handles
// of the separate language database and of the preload data are not stored:
// reading rebuilds and sets them.
//
// Every constructed dialog is in the global list of dialogs, which the
// language switch walks. Dialogs are not copyable (the description has no
// copy entry).
//
// Walks along chains are bounded: a malformed dialog whose links loop ends a
// walk after as many steps as the dialog has nodes (FindChainFirstNode
// answers none), and VisitChain visits every node at most once.
//
// Ownership: owns its folders and nodes (the arrays and indexes hold plain
// pointers; Clear deletes). Threads: created and read on the main thread or
// on a loading thread; look-ups, the language switch and destruction on the
// main thread. The global list of dialogs (and the language databases' list)
// is touched only under LanguageDB::GetListLock(); a dialog being read is
// skipped by the language switch until its reading has chosen its database.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "core/SharedTemplateCode.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgFolder.h"
#include "dialog/dlg/DlgIndexMaps.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgObjIDOwner.h"
#include "dialog/dlg/TaskOwner.h"
#include "handles/Callbacks.h"
#include "handles/FunctionBase.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/DependencyLoader.h"
#include "meta/DlgObjID.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "online/JiraRecordManager.h"
#include "resources/PreloadPackage.h"
#include "resources/ResourceConcreteLocation.h"
#include "text/language/LanguageDB.h"

class MetaStream;

class Dlg : public DlgObjIDOwner, public ListNode<Dlg, 0>, public TaskOwner {
 public:
  enum : uint32_t { eFlag_SeparateLanguageDB = 4 };  // mFlags: lines in a per-language database

  // The defaults (version 1, the current project id, everything else empty
  // or null), then linked at the tail of the global list of dialogs.
  Dlg();
  Dlg(const Dlg&) = delete;
  Dlg& operator=(const Dlg&) = delete;
  // Clear (the language database kept), unlinked, then the members released
  // (the separate language database's lock dropped first).
  ~Dlg() override;

  // Both parts answer the dialog's description and the dialog itself.
  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }

  // --- Building -------------------------------------------------------------------------------------
  // A new default folder appended to the folder array, with id when it is not
  // null, else a new id (AssignNewID: the value 0) when newID is set; a name
  // that is not 0 becomes its mName. The child index is not touched. Null
  // when the array cannot grow.
  DlgFolder* AddFolder(const Symbol& name, const DlgObjID& id, bool newID);
  // Appends a node to the node array (the dialog takes it) and registers it;
  // false (node not taken) when the array cannot grow or node is null.
  bool AddNode(DlgNode* node);
  // Enters node in the id index under its id (replacing an earlier entry)
  // and appends it to the list of its mName in the name index.
  void RegisterNode(DlgNode* node);
  // Rebuilds the child index: every folder's children, then every composite
  // node's (class flags 0x20) children, map to their holder's id.
  void BuildChildIndex();
  // Empties the three indexes, deletes every node and folder; with
  // clearLanguage also clears the database GetLangDB answers.
  void Clear(bool clearLanguage);

  // --- Look-ups (none: null, the null id or false; only GetLangDB may load) ------------------------
  DlgNode* FindNode(const DlgObjID& id) const;
  DlgNode* FirstNodeNamed(const Symbol& name) const;       // the first registered under the name
  DlgObjID GetPrevNodeID(const DlgObjID& nodeID) const;     // its mPrev's target
  bool FindChildOwner(const DlgObjID& childID, DlgNode** outNode, DlgFolder** outFolder) const;
  DlgObjID GetOwnerNodeID(const DlgObjID& childID) const;   // null when a folder holds it
  DlgChild* FindChild(const DlgObjID& childID) const;
  DlgChild* FindChildByName(const Symbol& name) const;      // composite nodes only, in array order
  DlgFolder* GetFolder(int32_t index) const;                // null out of range
  DlgFolder* FindFolder(const DlgObjID& id, int32_t* pIndex = nullptr) const;
  // The first node of the top-level chain above a node, or above the node
  // that holds a child; null when the walk back does not reach a folder's
  // chain (a missing node, a child with no holder, a loop).
  DlgNode* FindChainFirstNode(const DlgObjID& id) const;
  // 2 when the last node in VisitChain's order from the node whose class
  // flags hold 1 or 4 holds 1, 3 when it holds 4; 1 when none does.
  int32_t GetChainContextType(const DlgObjID& nodeID);
  // The separate database when mFlags holds 4 and it can be had (loaded on
  // demand), else the embedded mLangDB.
  LanguageDB* GetLangDB();

  int32_t GetNumNodes() const { return mNodes.GetSize(); }
  DlgNode* GetNode(int32_t index) const;                    // null out of range
  int32_t GetNumFolders() const { return mFolders.GetSize(); }

  // --- Walks --------------------------------------------------------------------------------------
  // Depth first from a node: calls the callbacks with each node's id, then
  // goes on with its downstream nodes (each child's chain in order, then
  // mNext). Each node is visited once, so a loop ends the walk.
  void VisitChain(const DlgObjID& nodeID, Callbacks& callbacks);
  // For every Exchange node in node order and each of its lines (a node
  // without lines gets an empty collection), the agent name of the line's
  // speaker (its proxy's prefix); empty speakers and speakers without an
  // agent name are left out.
  void CollectActorAgentNames(Set<String>& names);

  // --- Languages ----------------------------------------------------------------------------------
  // The dialog name up to its last ".", "_", the language, ".landb", all
  // lower case: Intro.dlog with English gives intro_english.landb.
  static String MakeLanguageDatabaseName(const String& dialogName, const String& language);
  // When mFlags holds 4 and the name for language differs from the separate
  // database handle's target: re-points it (one lock kept) and loads it.
  void UpdateLanguageDatabase(const String& language);

  // --- The global list of dialogs ------------------------------------------------------------------
  // Removes a dialog from the list; false (nothing changed) when it is not
  // in it. Takes the list lock.
  static bool UnlinkFromDialogList(Dlg* dlg);
  static int32_t GetDialogCount();                          // dialogs in the list
  static Dlg* GetDialogListHead();                          // main thread: the first dialog, or null
  static Dlg* GetDialogListTail();                          // main thread: the last dialog, or null

  // --- Reading and writing (the description's operations) -----------------------------------------
  int32_t Serialize(MetaStream& stream, MetaClassDescription* description);
  int32_t PostSerialize(MetaStream* stream, MetaClassDescription* description);

  // --- Reflected members, in stored order (after the DlgObjIDOwner and TaskOwner parts) ------------
  String mName;                                             // the resource name
  int32_t mVersion = 1;
  DlgObjID mDefFolderID;                                    // null
  LanguageDB mLangDB;                                       // the embedded lines
  uint32_t mProjectID;                                      // the current project id at construction
  Symbol mResourceLocationID;
  int32_t mChronology = 0;
  Flags mFlags;                                             // 4: eFlag_SeparateLanguageDB
  DependencyLoader<1> mDependencies;
  PropertySet mProdReportProps;
  JiraRecordManager mJiraRecordManager;
  bool mbHasToolOnlyData = false;

  // --- Owned state that is not stored -------------------------------------------------------------
  DCArray<Ptr<DlgNode>> mNodes;                             // file order; owned
  DCArray<Ptr<DlgFolder>> mFolders;                         // file order; owned
  DlgNodesByName mNodesByName;
  DlgNodeByID mNodeByID;
  DlgOwnerByChildID mOwnerByChildID;
  Handle<LanguageDB> mhLangDB;                              // the separate database; one lock on its target
  // Read as a member, with no getter: the script functions only copy the handle.
  Handle<PreloadPackage::RuntimeDataDialog> mhPreloadData;  // "<mName>.preloadpackagertd"

  // --- Node reader ------------------------------------------------------------------------------
  // Reads one node of a dialog's node list from a stream being read: its
  // type's name Symbol, then the node through that type. Answers 1 with the
  // node in out; otherwise out is null, nothing is left behind, and the
  // answer is 0 (the type is not registered, or it is no node kind), 3 (no
  // object could be made) or the node's own failure. Writing does nothing and
  // answers 1.
  static int32_t ReadNodeObject(MetaStream& stream, Ptr<DlgNode>& out);

  // --- The dialog-system switch ------------------------------------------------------------------
  // Below 0 (not decided): the version becomes 1, then the int32 key
  // "Dialog System Version" of "dialog_system_info.prop" (with its parents)
  // when a location holds that resource and it loads as a property set with
  // the key. True for 2. The file is thus read at most once per run.
  static bool Is20SystemEnabled();
  static void Enable20System(bool on);          // on: the version becomes 2; off changes nothing
  static void ResetSystemVersionCache();        // -1: the next Is20SystemEnabled reads the resource again

  // --- Kind names ------------------------------------------------------------------------------------
  // Compared without regard to case: a node kind's name ("choices",
  // "cancel choices", "storyboard", ...) gives its class id (1 to 18);
  // "choices child" 22, "conditional child" 23, "all" 21; any other name 20.
  static int32_t NodeClassIDFromName(const String& name);

  // --- Default module file ---------------------------------------------------------------------------
  // Stores "module_dlg_choice_presentation.prop" in the location holding the
  // module's keys with empty values. False when it could not be stored.
  static bool WriteChoicePresentationModuleProps(const Ptr<ResourceConcreteLocation>& location);

  // --- Preference callbacks --------------------------------------------------------------------------
  // "Game Language": points every loaded dialog that keeps its lines in a
  // separate database at the database of the new language.
  static void OnGameLanguageChanged(const String& language);
  // "Choice Presentation Properties": links the set that the preference
  // names (looked up again in the preferences) as the only parent of the
  // choice-presentation module (LinkChoicePresentationProperties).
  static void OnChoicePresentationPropertiesChanged(const Handle<PropertySet>& properties);
  // "Dialog Debugging Mode": stores the dialog debugging flag (false at
  // program start).
  static void SetDebuggingMode(bool on);
  static bool GetDebuggingMode();

 private:
  void NoteChainContextOf(const DlgObjID& nodeID);         // GetChainContextType's callback
  // The handle of the language's separate database. Made outside the list
  // lock: the cache holds the handle table's lock while it deletes a
  // database, which takes the list lock.
  Handle<LanguageDB> MakeLanguageDatabaseHandle(const String& language) const;
  // Re-points the separate database at target unless it names it already:
  // the handle to load, or a null handle. Under the list lock.
  Handle<LanguageDB> RepointLanguageDatabase(const Handle<LanguageDB>& target);
  // Reading's steps from Clear to the child index; the combined answer.
  int32_t ReadBody(MetaStream& stream, MetaClassDescription* description);

  int32_t mChainContextScratch = 1;                         // GetChainContextType's value during its walk
  bool mbReading = false;                                   // under the list lock: being read
};

inline void PtrRefCountHook(Dlg*, int) {}  // dialogs belong to the object cache or their maker

template <> struct MetaTypeName<Dlg> { static constexpr MetaName kName{"Dlg"}; };
// Extension "dlog", flag 8; members "Baseclass_DlgObjIDOwner" (0x30),
// "Baseclass_TaskOwner" (0x10), "mName", "mVersion", "mDefFolderID",
// "mLangDB", "mProjectID", "mResourceLocationID", "mChronology", "mFlags",
// "mDependencies", "mProdReportProps", "mJiraRecordManager",
// "mbHasToolOnlyData" (0x20 each but mChronology and mProdReportProps);
// operations 74, 75, 28, 22, 15, 54, 68, 72. Made on the heap, destroyed
// through the virtual destructor; no copy entry.
template <> struct MetaBuilder<Dlg> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<Dlg>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Dlg>())
ENGINE_EXTERN_TEMPLATE(MetaClassDescription* GetTypeDescription<Handle<Dlg>>())

// A member function of a dialog taking an id, bound to one dialog; two are
// equal when they bind the same dialog and the same member function. The
// dialog makes these for its own use.
using DlgObjIDCallback = MethodOptimizedImpl<Dlg, void (*)(const DlgObjID&)>;
