// Rules: the rules resource (extension "rules"): a set of named rules that
// run together against the game-logic property set.
//
// Ownership: loaded rule sets belong to the object cache like every resource.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

// Provisional: Rule and its logic groups do not exist yet, so a rule set holds
// no rules (no mRuleMap) and is not bound to the game-logic set at
// construction; its serialise writes an empty name set and refuses a stored
// set that names rules.
class Rules {
 public:
  enum : uint32_t { eFlag_Inactive = 0x1 };     // mFlags bit 0

  Rules() { mFlags.Set(eFlag_Inactive); }        // inactive, no logic set, no rules
  void SetActive(bool active);                   // clears (true) or sets (false) bit 0

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);    // 74
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);  // 22

  Flags mFlags;                                  // bit 0: inactive
  Handle<PropertySet> mhLogicProps;              // the set the rules work on
};

template <> struct MetaTypeName<Rules> { static constexpr MetaName kName{"Rules"}; };

// Extension "rules", no flags; members mFlags, mhLogicProps; ids 74, 22.
template <> struct MetaBuilder<Rules> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
