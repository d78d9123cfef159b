// The issue-tracker records and their stored keys (JiraRecordManager.h).
#include "online/JiraRecordManager.h"

#include <cstdint>

#include "containers/ContainerSerialize.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaStream.h"

namespace {

constexpr int32_t kJiraMetaOp32 = 32;  // does nothing, answers 1

int32_t SerializeJiraRecords(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  MetaStream* stream = static_cast<MetaStream*>(pUserData);
  if (!pObj || !stream) return eMetaOpResult_Failed;
  JiraRecordManager& manager = *static_cast<JiraRecordManager*>(pObj);
  if (!stream->BeginDebugSection()) return eMetaOpResult_Succeeded;
  int32_t result = eMetaOpResult_Succeeded;
  if (stream->GetMode() == MetaStream::eMode_Write) {
    uint32_t count = static_cast<uint32_t>(manager.mRecords.size());
    stream->SerializeUInt32(&count);
    for (const auto& entry : manager.mRecords) {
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
        if (!stream->HasReadFault()) manager.mRecords[key] = Ptr<JiraRecord>(new JiraRecord);
      }
      if (stream->HasReadFault()) result = eMetaOpResult_Failed;
    }
  }
  stream->EndDebugSection();
  return result;
}

}  // namespace

void MetaBuilder<JiraRecordManager>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[2];
  static MetaMemberDescription sMembers[1];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_Serialize, &SerializeJiraRecords);
  operations.Add(kJiraMetaOp32, &Meta::Handled);
  MetaMemberList<JiraRecordManager>(d, sMembers).Add("mRecords", &JiraRecordManager::mRecords);
}
