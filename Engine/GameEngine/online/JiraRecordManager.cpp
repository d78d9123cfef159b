// The issue-tracker records and their stored keys (JiraRecordManager.h).
#include "online/JiraRecordManager.h"

#include <cstdint>

#include "containers/ContainerSerialize.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaStream.h"

namespace {

constexpr int32_t kJiraMetaOp32 = 32;  // does nothing, answers 1

using JiraRecordMap = Map<String, Ptr<JiraRecord>>;

int32_t SerializeJiraKeys(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  JiraRecordMap& records = *static_cast<JiraRecordMap*>(pObj);
  if (!stream->BeginDebugSection()) return eMetaOpResult_Succeeded;
  int32_t result = eMetaOpResult_Succeeded;
  if (stream->GetMode() == MetaStream::eMode_Write) {
    uint32_t count = static_cast<uint32_t>(records.size());
    stream->SerializeUInt32(&count);
    for (const auto& entry : records) {
      String copy = entry.first;
      stream->SerializeString(&copy);
    }
  } else {
    const int32_t n = ContainerMeta::SerializeCount(*stream, 0);
    if (stream->HasReadFault() || n < 0 || !ContainerMeta::StoredCountFits(*stream, n)) {
      result = eMetaOpResult_Failed;
    } else {
      for (int32_t i = 0; i < n && !stream->HasReadFault(); ++i) {
        String key;
        stream->SerializeString(&key);
        if (!stream->HasReadFault()) records[key] = Ptr<JiraRecord>(new JiraRecord);
      }
      if (stream->HasReadFault()) result = eMetaOpResult_Failed;
    }
  }
  stream->EndDebugSection();
  return result;
}

// The members; a manager written before the map had a member block left its
// own block empty, with the keys alone in the debug section.
int32_t SerializeJiraRecordManager(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  if (stream->GetMode() == MetaStream::eMode_Read && stream->GetBytesLeftInBlock() == 0) {
    return SerializeJiraKeys(&static_cast<JiraRecordManager*>(pObj)->mRecords, nullptr, nullptr, pUserData);
  }
  return Meta::SerializeMembers(pObj, d, m, pUserData);
}

}  // namespace

MetaClassDescription* JiraRecordManager::GetTypeDescription() const { return ::GetTypeDescription<JiraRecordManager>(); }

void MetaBuilder<JiraRecordMap>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[4];
  d.AddFlags(eMetaClassFlag_Container);
  MetaMemberList<JiraRecordMap> members(d, sMembers);
  ContainerMeta::AddContainerBase(members);
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &SerializeJiraKeys);
  operations.Add(eMetaOp_PostSerialize, &ContainerMeta::PostSerializeMap<String, Ptr<JiraRecord>, std::less<String>>);
  operations.Add(eMetaOp_AddToCRC32, &ContainerMeta::MapAddToCRC32<String, Ptr<JiraRecord>, std::less<String>>);
  operations.Add(eMetaOp_Equivalence, &ContainerMeta::MapEquivalence<String, Ptr<JiraRecord>, std::less<String>>);
}

void MetaBuilder<JiraRecordManager>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  static MetaMemberDescription sMembers[1];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &SerializeJiraRecordManager);
  operations.Add(kJiraMetaOp32, &Meta::Handled);
  MetaMemberList<JiraRecordManager>(d, sMembers).Add("mRecords", &JiraRecordManager::mRecords);
}
