// JiraRecord: one issue-tracker record, six texts that the engine keeps empty
// (reading a resource makes one per stored key and fills nothing). Records
// are shared through Ptr<JiraRecord>; the last reference deletes the record.
//
// Threads: the owner's; the count is atomic so copies may live on any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/String.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class JiraRecord {
 public:
  JiraRecord() = default;                                     // six empty texts
  JiraRecord(const String& first, const String& fourth)       // the first and the fourth text given
      : mText0(first), mText3(fourth) {}
  JiraRecord(const JiraRecord&) = delete;
  JiraRecord& operator=(const JiraRecord&) = delete;
  virtual ~JiraRecord() = default;

  String mText0;
  String mText1;
  String mText2;
  String mText3;
  String mText4;
  String mText5;
  std::atomic<int32_t> mRefCount{0};                          // Ptr references
};

template <> struct MetaTypeName<JiraRecord> { static constexpr MetaName kName{"JiraRecord"}; };

// Counted: the last reference deletes the record.
inline void PtrRefCountHook(JiraRecord* record, int delta) {
  if (record && record->mRefCount.fetch_add(delta) + delta == 0) delete record;
}
