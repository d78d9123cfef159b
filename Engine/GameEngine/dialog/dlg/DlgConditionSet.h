// DlgConditionSet: an ordered list of conditions that the set owns. A Choice
// child and a Wait node are condition sets (their second base).
//
// Stored form: the int32 count, then per condition the Symbol of its type's
// name followed by the condition through its type's serialiser. Reading
// makes each condition through the registered type of that name; a name
// that is no condition type, a condition that cannot be made and a read
// that fails end the reading there with a failure and store nothing for
// that place (the owner's member block then puts the stream back at its
// next member).
//
// Ownership: the set deletes its conditions; a copy holds copies of them,
// never the same objects. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgCondition.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class DlgConditionSet {
 public:
  DlgConditionSet() = default;                    // no conditions
  DlgConditionSet(const DlgConditionSet& other);  // a copy of each condition
  DlgConditionSet& operator=(const DlgConditionSet& other);  // the old ones deleted, then copies
  virtual ~DlgConditionSet();                     // deletes every condition

  virtual MetaClassDescription* GetTypeDescription();  // of the complete object
  virtual void* GetMetaObject() { return this; }  // the complete object

  void ClearConditions();                         // deletes every condition; the block stays
  DlgCondition* FindCondition(const DlgObjID& id);  // the condition with this id, or null
  int32_t GetNumConditions() const { return mConditions.GetSize(); }
  DlgCondition* GetCondition(int32_t index);      // null outside 0 to count - 1

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 74
  static int32_t OnRenewDlgObjIDs(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData);  // 31

  DCArray<Ptr<DlgCondition>> mConditions;         // owned, in order
};

template <> struct MetaTypeName<DlgConditionSet> { static constexpr MetaName kName{"DlgConditionSet"}; };

// No flags and no members; operations 74 and 31; the cast goes through the
// set's own GetMetaObject and GetTypeDescription.
template <> struct MetaBuilder<DlgConditionSet> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
