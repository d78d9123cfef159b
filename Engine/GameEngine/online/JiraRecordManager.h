// JiraRecordManager: the keys of a resource's issue-tracker records. A node
// dialog holds one. The engine only keeps the keys: they are stored in the
// debug section of a meta stream (a count, then each key), and a stream
// without a debug section neither reads nor writes them.
//
// Provisional: the records themselves (six text fields each, shared by
// reference) and the manager's resource address are missing; only the keys
// are kept, which is all that is stored.
//
// Ownership: a plain value of its owner. Threads: the owner's.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/Set.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

class JiraRecordManager {
 public:
  JiraRecordManager() = default;                    // no records
  JiraRecordManager(const JiraRecordManager&) = default;
  JiraRecordManager& operator=(const JiraRecordManager&) = default;
  virtual ~JiraRecordManager() = default;

  Set<String> mRecords;                             // the record keys, in key order
};

template <> struct MetaTypeName<JiraRecordManager> { static constexpr MetaName kName{"JiraRecordManager"}; };

// Member "mRecords"; 74 reads and writes the keys in the debug section (a
// uint32 count, then each key; a repeated key counts once); 32 does nothing
// and answers 1.
template <> struct MetaBuilder<JiraRecordManager> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
