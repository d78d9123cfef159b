// Rules: the rules resource (extension "rules"): a set of named rules that
// run together against the game-logic property set.
//
// Ownership: loaded rule sets belong to the object cache like every resource.
// Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "gamelogic/Rule.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "handles/PropertySet.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

// Stored form: mFlags and mhLogicProps, then one block holding the rule
// names (a Set<String>) and each rule in name order. The rule map is a
// described member flagged not serialised (0x1): the member pass skips it,
// and the serialise operation writes that block.
class Rules {
 public:
  enum : uint32_t { eFlag_Inactive = 0x1 };     // mFlags bit 0

  Rules();                                       // no rules, the current game-logic set, then inactive
  Rules(const Rules& other);                     // copies every rule
  Rules& operator=(const Rules& other);
  ~Rules();                                      // deletes its rules

  void SetActive(bool active);                   // clears (true) or sets (false) bit 0
  void SetLogicProps(const Handle<PropertySet>& logic);  // kept and handed to every rule
  void Execute();                                // every rule in name order, whatever bit 0 says
  void DeleteRules();                            // empties the map

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);    // 74
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);  // 22

  Flags mFlags;                                  // bit 0: inactive
  Handle<PropertySet> mhLogicProps;              // the set the rules work on
  Map<String, Rule*> mRuleMap;                   // owned rules by name, in byte order
};

template <> struct MetaTypeName<Rules> { static constexpr MetaName kName{"Rules"}; };
template <> struct MetaTypeName<Rule*> { static constexpr MetaName kName{"Rule*"}; };

// The pointer type of the rule map's values: no object operations, no members.
template <> struct MetaBuilder<Rule*> : PointerTypeBuilder {};

// Extension "rules", no flags; members mFlags, mhLogicProps and mRuleMap
// (flag 1: the member serialiser skips it, op 74 writes the rules); ids 74, 22.
template <> struct MetaBuilder<Rules> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
