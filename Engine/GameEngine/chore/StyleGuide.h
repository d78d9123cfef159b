// StyleGuide: the resource (extension "style") that describes how a character
// acts: its palette classes, one per acting class or mood, with their
// palettes and idle groups, and the guide-level acting settings every class
// inherits.
//
// Loaded through Handle<StyleGuide> and owned by the object cache; the guide
// owns its classes and deletes them with itself. Reading repairs what is
// inconsistent (ids, default class and group, group membership, legacy
// layouts) and reports each repair in the stream; counts beyond the bytes
// left are refused.
// Threads: main thread, or the loading thread that reads it.
#pragma once

#include <cstdint>

#include "chore/ActingOverridablePropOwner.h"
#include "chore/ActingPaletteClass.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/UID.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class MetaMemberDescription;
class StyleGuide;

// A request to merge the classes of one guide into another. The rename
// members are carried but not applied.
class MergeInGuideInfo {
 public:
  MergeInGuideInfo() = default;
  MergeInGuideInfo(const MergeInGuideInfo&) = default;
  MergeInGuideInfo& operator=(const MergeInGuideInfo&) = default;
  virtual ~MergeInGuideInfo() = default;
  virtual MetaClassDescription* GetMetaClassDescription() const;
  virtual void* GetObjectAddress() { return this; }

  // Two undescribed words that lead the request: a weak reference, empty in
  // this engine, and a second handle no merge uses. Both are copied with the
  // request; the weak reference lets go with it.
  WeakPtr<WeakPointerID> mpWeakRef;
  HandleBase mhSecondHandle;
  Handle<StyleGuide> mhSrcGuide;                    // the guide whose classes are merged
  bool mbRenameChoresAndAgents = false;
  bool mbRenameJoints = false;
  String mCurrentAgentName;
  String mNewAgentName;
  Map<String, String> mRemapInChoreName;
  Map<String, String> mRemapInJointName;
};

// A merge of only the classes named in mMoodNames (letter case counts).
class MergeInMoodInfo : public MergeInGuideInfo {
 public:
  MetaClassDescription* GetMetaClassDescription() const override;
  Set<String> mMoodNames;
};

// The user data of the resource-name collection (id 37): names are added
// to mNames.
struct CollectResourceNamesInfo {
  void* mpReserved = nullptr;
  Set<String> mNames;
};

class StyleGuide : public UID::Generator, public ActingOverridablePropOwner {
 public:
  static constexpr int32_t kMetaOp_CollectResourceNames = 37;
  static constexpr const char* kUserClassName = "__uSeR_pAl_cLaSS___";

  StyleGuide();                                     // no class; the eleven settings filled
  ~StyleGuide() override;                           // deletes the classes
  StyleGuide(const StyleGuide&) = delete;
  StyleGuide& operator=(const StyleGuide&) = delete;

  MetaClassDescription* GetTypeDescription() const override;  // the "style" description
  void* GetMetaObject() override { return this; }
  MetaClassDescription* GetMetaClassDescription() const override;

  // --- Lookups (first match in class order, or null) --------------------------------------
  ActingPaletteClass* GetPaletteClassByUID(int32_t id) const;
  ActingPaletteClass* GetDefaultPaletteClass() const;              // the class of mDefPaletteClassID
  ActingPaletteClass* FindPaletteClass(const String& name) const;  // by name, then alternate name; any case

  // --- Changes ----------------------------------------------------------------------------
  ActingPaletteClass* CreatePaletteClass(bool makeDefaultIfOnly);  // appended with the next id
  bool SetDefaultPaletteClass(int32_t id);                         // false when no class has it
  void DeletePaletteClass(int32_t id);                             // the default moves to the first left
  ActingPaletteClass* GetUserPaletteClass();                       // made when missing
  void CopyTo(StyleGuide& dest);                                   // dest a copy; onto itself nothing
  void MergeIn(const MergeInGuideInfo& request);                   // copies of the source's classes
  int32_t ClearPendingGroupChoices();                              // answers the class count
  void DeleteAllPalettes();                                        // classes and groups stay

  // --- Names by which style keys reach a guide -----------------------------------------------
  // The guide file a "Style Guide" value names: its extension replaced by
  // "style" (bob.txt -> bob.style; bob -> bob.style).
  static String GetFileName(const String& guideName);
  // A "Style Idle" value "Class (Group)": the class name without the
  // parenthesised runs, trimmed, and the group name between the first '('
  // and the first ')' (empty when the ')' comes first); without both
  // parentheses the whole text is the class and there is no group.
  static void SplitClassAndGroup(const String& text, String& className, String& groupName, bool& hasGroup);

  // --- Meta-operations --------------------------------------------------------------------
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t LoadDependantResources(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void*);
  static int32_t CollectResourceNames(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

  DCArray<Ptr<ActingPaletteClass>> mPaletteClassPtrs;  // the classes in order (owned)
  int32_t mDefPaletteClassID = -1;                  // id of the default class
  bool mbGeneratesLookAts = true;
  Flags mFlags;                                     // bit 0: classes stored after the members
  DCArray<ActingPaletteClass> mPaletteClasses;      // legacy by-value classes; empty after a read
  int32_t mDefPaletteClassIndex = -1;               // legacy position of the default class

 private:
  void DeleteAllClasses();
  int32_t ReadOrWriteClasses(MetaStream& stream);
  void RepairAfterSerialize(MetaStream& stream, bool changed);
};

template <> struct MetaTypeName<StyleGuide> { static constexpr MetaName kName{"StyleGuide"}; };
template <> struct MetaTypeName<MergeInGuideInfo> { static constexpr MetaName kName{"MergeInGuideInfo"}; };
template <> struct MetaTypeName<MergeInMoodInfo> { static constexpr MetaName kName{"MergeInMoodInfo"}; };

// Extension "style"; members Baseclass_UID::Generator,
// Baseclass_ActingOverridablePropOwner, mDefPaletteClassID,
// mbGeneratesLookAts, mPaletteClassPtrs (1), mFlags, mPaletteClasses (0x20),
// mDefPaletteClassIndex (0x20); ids 13, 37, 74.
template <> struct MetaBuilder<StyleGuide> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<MergeInGuideInfo> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<MergeInMoodInfo> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
