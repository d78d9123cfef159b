// JiraRecordManager: the issue-tracker records of a resource, by key. A node
// dialog holds one, and so does a line database. The engine only stores the
// keys: the record map's own serialiser puts them in the debug section of a
// meta stream (a uint32 count, then each key in key order), and a stream
// without a debug section neither reads nor writes them; in the main
// section the map stands as an empty member block. Reading makes an empty
// record per key (a repeated key replaces the earlier record) and keeps the
// records already held. Files written before the map had its block (the
// manager's own block empty) still read.
//
// Ownership: a plain value of its owner; copies share the records.
// Threads: the owner's.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"
#include "meta/PtrDescription.h"
#include "online/JiraRecord.h"
#include "resources/ResourceAddress.h"

class JiraRecordManager {
 public:
  JiraRecordManager() = default;                    // empty address, no records
  JiraRecordManager(const JiraRecordManager&) = default;
  JiraRecordManager& operator=(const JiraRecordManager&) = default;
  virtual ~JiraRecordManager() { mRecords.clear(); }  // releases every record
  virtual MetaClassDescription* GetTypeDescription() const;  // the JiraRecordManager description
  virtual void* GetMetaObject() { return this; }             // the complete object

  ResourceAddress mAddress;                         // the resource the records belong to
  Map<String, Ptr<JiraRecord>> mRecords;            // the records, in key order
};

template <> struct MetaTypeName<JiraRecordManager> { static constexpr MetaName kName{"JiraRecordManager"}; };

// The record map: the engine map's description, whose 74 reads and writes
// the keys in the debug section.
template <> struct MetaBuilder<Map<String, Ptr<JiraRecord>>> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// Member "mRecords"; 74 is the member serialiser, which also reads the older
// layout (no member block, the keys alone); 32 does nothing and answers 1.
template <> struct MetaBuilder<JiraRecordManager> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
