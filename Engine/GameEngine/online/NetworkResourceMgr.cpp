// NetworkResourceMgr: staging, bulk uploads and downloads, and the readers
// of downloaded documents.
#include "online/NetworkResourceMgr.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream_JSON.h"
#include "online/BulkDocumentRequest.h"
#include "online/HttpRequestJob.h"
#include "online/ServiceHeaders.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

NetworkResourceMgr* gNetworkResources = nullptr;

constexpr uint32_t kCopyChunk = 64 * 1024;
constexpr const char* kOffline = "Offline";

// Copies a whole stream; the number of bytes copied.
uint64_t CopyWhole(const Ptr<DataStream>& from, const Ptr<DataStream>& to) {
  const uint64_t size = from->GetSize();
  std::vector<char> buffer(static_cast<size_t>(size < kCopyChunk ? size : kCopyChunk));
  DataStreamCursor in(from), out(to);
  uint64_t copied = 0;
  while (copied < size) {
    const uint32_t n = static_cast<uint32_t>(size - copied < kCopyChunk ? size - copied : kCopyChunk);
    if (!in.ReadExact(buffer.data(), n) || !out.WriteExact(buffer.data(), n)) break;
    copied += n;
  }
  return copied;
}

Ptr<ResourceConcreteLocation> LocationOf(const ResourceAddress& address) {
  const ResourceAddress* root = address.GetRootAddress();
  return root ? ResourceConcreteLocation::FindByAddress(*root) : Ptr<ResourceConcreteLocation>();
}

// "name" or "name:index" split; index 0 without a colon.
void SplitDocumentName(const String& document, String& name, int32_t& index) {
  const char* text = document.c_str();
  const char* colon = std::strchr(text, ':');
  if (!colon) {
    name = document;
    index = 0;
    return;
  }
  name = String(text, colon);
  index = static_cast<int32_t>(std::strtol(colon + 1, nullptr, 10));
}

String IndexedName(const String& name, int32_t index) {
  char text[16];
  std::snprintf(text, sizeof text, ":%d", index);
  return name + text;
}

}  // namespace

// One request's answer record: its completion, user data and bulk request.
struct NetworkResourceMgr::RequestRecord {
  NetworkResourceSetCallback mpCompletion = nullptr;
  void* mpUserData = nullptr;
  BulkDocumentRequest mRequest;
  int32_t mMethod = 0;
  HttpHeaders mHeaders;
};

void NetworkResourceMgr::Create() {
  if (!gNetworkResources) gNetworkResources = new (std::nothrow) NetworkResourceMgr;
}

void NetworkResourceMgr::Destroy() {
  NetworkResourceMgr* manager = gNetworkResources;
  gNetworkResources = nullptr;
  delete manager;
}

NetworkResourceMgr* NetworkResourceMgr::Get() { return gNetworkResources; }

NetworkResourceMgr::~NetworkResourceMgr() {
  // Uploads still queued are dropped; their completions hear so, and free
  // what their user data holds.
  for (const Ptr<NetworkResourceInfo>& record : GetRecords(true)) {
    Remove(record, true);
    if (record->mpCompletion) record->mpCompletion(record.get(), String("Not sent"), record->mpUserData);
  }
  for (const Ptr<NetworkResourceInfo>& record : GetRecords(false)) Remove(record, true);
}

Ptr<ResourceConcreteLocation> NetworkResourceMgr::GetTempLocation() {
  mLock.Enter();
  if (!mpTemp) mpTemp = ResourceConcreteLocation::Find(Symbol("<Temp>/"));
  Ptr<ResourceConcreteLocation> temp = mpTemp;
  mLock.Leave();
  return temp;
}

Ptr<NetworkResourceInfo> NetworkResourceMgr::CreateRecord(const String& name, bool outgoing,
                                                         NetworkResourceCallback completion, void* userData) {
  // The name becomes part of a staged file's name and a document's name.
  if (!IsValidDocumentName(name)) return nullptr;
  Ptr<ResourceConcreteLocation> temp = GetTempLocation();
  if (!temp) return nullptr;
  Ptr<NetworkResourceInfo> record(new (std::nothrow) NetworkResourceInfo);
  if (!record) return nullptr;
  record->mName = name;
  record->mpCompletion = completion;
  record->mpUserData = userData;
  record->mFlags = outgoing ? static_cast<uint32_t>(NetworkResourceInfo::eOutgoing) : 0u;
  if (outgoing) {
    // Two staged records of one name must not share a file.
    String staged = String("OUT_") + name;
    for (int32_t n = 1; temp->HasResource(Symbol(staged)); ++n) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "_%d", n);
      staged = String("OUT_") + name + suffix;
    }
    record->mAddress = temp->GetAddress().CreateChildAddress(Symbol(staged));
    record->mFileName = staged;
  }
  return record;
}

void NetworkResourceMgr::AddLocked(const Ptr<NetworkResourceInfo>& record) {
  const bool outgoing = record->mFlags & NetworkResourceInfo::eOutgoing;
  Map<String, int32_t>& counters = outgoing ? mOutgoingCounters : mIncomingCounters;
  auto found = counters.find(record->mName);
  if (found != counters.end()) {
    record->mIndex = ++found->second;
  } else {
    counters[record->mName] = 0;
    record->mIndex = 0;
  }
  (outgoing ? mOutgoing : mIncoming).insert(record);
}

void NetworkResourceMgr::RemoveLocked(const Ptr<NetworkResourceInfo>& record) {
  const bool outgoing = record->mFlags & NetworkResourceInfo::eOutgoing;
  NetworkResourceSet& set = outgoing ? mOutgoing : mIncoming;
  if (set.erase(record) == 0) return;  // removed already
  Map<String, int32_t>& counters = outgoing ? mOutgoingCounters : mIncomingCounters;
  auto found = counters.find(record->mName);
  if (found != counters.end()) {
    if (found->second > 0) {
      --found->second;
    } else {
      counters.erase(found);
    }
  }
}

void NetworkResourceMgr::Add(const Ptr<NetworkResourceInfo>& record) {
  if (!record) return;
  mLock.Enter();
  AddLocked(record);
  mLock.Leave();
}

void NetworkResourceMgr::Remove(const Ptr<NetworkResourceInfo>& record, bool deleteFile) {
  if (!record) return;
  mLock.Enter();
  RemoveLocked(record);
  mLock.Leave();
  if (deleteFile && !record->mFileName.empty()) {
    if (Ptr<ResourceConcreteLocation> location = LocationOf(record->mAddress))
      location->DeleteResource(record->mAddress.GetName());
  }
}

Ptr<NetworkResourceInfo> NetworkResourceMgr::Find(const String& name, int32_t index, bool outgoing) {
  Ptr<NetworkResourceInfo> result;
  mLock.Enter();
  for (const Ptr<NetworkResourceInfo>& record : outgoing ? mOutgoing : mIncoming) {
    if (record->mName == name && record->mIndex == index) {
      result = record;
      break;
    }
  }
  mLock.Leave();
  return result;
}

bool NetworkResourceMgr::HasResource(const String& name, bool outgoing) {
  bool found = false;
  mLock.Enter();
  for (const Ptr<NetworkResourceInfo>& record : outgoing ? mOutgoing : mIncoming) {
    if (record->mName == name) {
      found = true;
      break;
    }
  }
  mLock.Leave();
  return found;
}

NetworkResourceSet NetworkResourceMgr::GetRecords(bool outgoing) {
  mLock.Enter();
  NetworkResourceSet copy = outgoing ? mOutgoing : mIncoming;
  mLock.Leave();
  return copy;
}

// --- Uploads ----------------------------------------------------------------------------------

bool NetworkResourceMgr::Send(RequestRecord* request) {
  String url;
  if (!BuildServiceURL(eServiceRequest_BulkResource, url)) {
    // Offline (no service configured): nothing is sent. Uploads stay queued
    // for a later UploadPending; a download answers at once.
    if (request->mMethod == eHttpMethod_Post) {
      mLock.Enter();
      for (auto& [documentName, document] : request->mRequest.GetDocuments()) {
        String name;
        int32_t index = 0;
        SplitDocumentName(documentName, name, index);
        for (const Ptr<NetworkResourceInfo>& record : mOutgoing) {
          if (record->mName == name && record->mIndex == index)
            record->mFlags &= ~static_cast<uint32_t>(NetworkResourceInfo::eInFlight);
        }
      }
      mLock.Leave();
    } else if (request->mpCompletion) {
      request->mpCompletion(NetworkResourceSet(), String(kOffline), request->mpUserData);
    }
    delete request;
    return false;
  }
  ServiceHeaders::Add(request->mHeaders);
  if (request->mMethod == eHttpMethod_Post) request->mRequest.CloseBody();
  const String body = request->mMethod == eHttpMethod_Post ? request->mRequest.GetBody() : String();
  auto* job = new (std::nothrow) HttpRequestJob(url, String(),
                                                request->mMethod == eHttpMethod_Post ? &OnUploadDone : &OnDownloadDone,
                                                request, request->mMethod, body, kTimeoutSeconds, &request->mHeaders);
  if (!job) {
    // No job: answer as a failed request, so every record still ends.
    HttpRequestJob failed(url, request->mMethod, body, kTimeoutSeconds, nullptr);
    failed.mResponse.mError = String("Out of memory");
    (request->mMethod == eHttpMethod_Post ? OnUploadDone : OnDownloadDone)(&failed, request);
    return true;
  }
  HttpRequestJob::Queue(job);
  return true;
}

bool NetworkResourceMgr::Submit(const Ptr<NetworkResourceInfo>& record, bool deferred) {
  if (!record) return false;
  mLock.Enter();
  AddLocked(record);
  const bool wait = deferred || (record->mFlags & NetworkResourceInfo::eInFlight);
  if (!wait) record->mFlags |= NetworkResourceInfo::eInFlight;
  mLock.Leave();
  if (wait) return true;
  auto* request = new (std::nothrow) RequestRecord;
  if (!request) {
    Remove(record, true);
    return false;
  }
  request->mMethod = eHttpMethod_Post;
  // A record of another index is sent as "name:index", which its answer
  // names back, so it is found when the answer comes.
  const String document = record->mIndex ? IndexedName(record->mName, record->mIndex) : record->mName;
  request->mRequest.AddDocumentFromResource(document, record->mAddress);
  Send(request);
  return true;
}

bool NetworkResourceMgr::Stage(const Ptr<NetworkResourceInfo>& record, Ptr<DataStream>& stream) {
  Ptr<ResourceConcreteLocation> temp = GetTempLocation();
  if (!temp || !record) return false;
  stream = temp->CreateResource(record->mFileName, eResourceAccess_Write);
  return static_cast<bool>(stream);
}

bool NetworkResourceMgr::UploadObject(const HandleBase& handle, const String& name, bool deferred,
                                      NetworkResourceCallback completion, void* userData) {
  void* object = handle.GetHandleObjectPointer();
  MetaClassDescription* type = handle.GetTypeDescription();
  if (!object || !type) return false;
  Ptr<NetworkResourceInfo> record = CreateRecord(name, true, completion, userData);
  Ptr<DataStream> stream;
  if (!record || !Stage(record, stream)) return false;
  bool written = false;
  {
    MetaStream_JSON json(0);
    if (json.Open(stream, MetaStream::eMode_Write, 0)) {
      const int32_t result = Meta::SerializeObject(object, type, nullptr, &json);
      written = result == eMetaOpResult_Succeeded && json.Close() > 0;
    }
  }
  stream = nullptr;
  if (!written) {
    if (Ptr<ResourceConcreteLocation> temp = GetTempLocation()) temp->DeleteResource(record->mAddress.GetName());
    return false;
  }
  return Submit(record, deferred);
}

bool NetworkResourceMgr::UploadStream(const Ptr<DataStream>& source, const String& name, bool deferred,
                                      NetworkResourceCallback completion, void* userData) {
  if (!source || source->GetSize() == 0) return false;
  Ptr<NetworkResourceInfo> record = CreateRecord(name, true, completion, userData);
  Ptr<DataStream> stream;
  if (!record || !Stage(record, stream)) return false;
  const bool copied = CopyWhole(source, stream) == source->GetSize();
  stream = nullptr;
  if (!copied) {
    if (Ptr<ResourceConcreteLocation> temp = GetTempLocation()) temp->DeleteResource(record->mAddress.GetName());
    return false;
  }
  return Submit(record, deferred);
}

bool NetworkResourceMgr::UploadFile(const ResourceAddress& address, const String& name, bool deferred,
                                    NetworkResourceCallback completion, void* userData) {
  // The caller's file is copied into the staging folder: the answer deletes
  // the copy, never the caller's own file.
  Ptr<ResourceConcreteLocation> location = LocationOf(address);
  Ptr<DataStream> source = location ? location->OpenStream(address.GetName(), eResourceAccess_Read, 0) : nullptr;
  if (!source) return false;
  return UploadStream(source, name, deferred, completion, userData);
}

bool NetworkResourceMgr::UploadPending(NetworkResourceSetCallback completion, void* userData) {
  auto* request = new (std::nothrow) RequestRecord;
  if (!request) return false;
  request->mpCompletion = completion;
  request->mpUserData = userData;
  request->mMethod = eHttpMethod_Post;
  int32_t added = 0;
  mLock.Enter();
  for (const Ptr<NetworkResourceInfo>& record : mOutgoing) {
    if (record->mFlags & NetworkResourceInfo::eInFlight) continue;
    auto count = mOutgoingCounters.find(record->mName);
    const bool shared = count != mOutgoingCounters.end() && count->second > 0;
    const String document = shared || record->mIndex ? IndexedName(record->mName, record->mIndex) : record->mName;
    if (request->mRequest.AddDocumentFromResource(document, record->mAddress)) {
      record->mFlags |= NetworkResourceInfo::eInFlight;
      ++added;
    }
  }
  mLock.Leave();
  if (added == 0) {
    delete request;
    return false;
  }
  return Send(request);
}

void NetworkResourceMgr::OnUploadDone(HttpRequestJob* job, void* requestRecord) {
  auto* request = static_cast<RequestRecord*>(requestRecord);
  NetworkResourceMgr* manager = Get();
  const String parseError = request->mRequest.ParseResponse(job->mResponse.mResult, ServiceHeaders::GetItemKey(job->mResponse.mHeaders));
  NetworkResourceSet collected;
  for (auto& [documentName, document] : request->mRequest.GetDocuments()) {
    String name;
    int32_t index = 0;
    SplitDocumentName(documentName, name, index);
    Ptr<NetworkResourceInfo> record = manager ? manager->Find(name, index, true) : nullptr;
    if (!record) continue;
    manager->mLock.Enter();
    record->mFlags &= ~static_cast<uint32_t>(NetworkResourceInfo::eInFlight);
    manager->mLock.Leave();
    collected.insert(record);
    if (record->mpCompletion) {
      const String error = !parseError.empty()                               ? parseError
                           : (document->mFlags & NetworkDocument::eFailed) ? document->mStatus
                                                                            : String();
      record->mpCompletion(record.get(), error, record->mpUserData);
    }
  }
  if (request->mpCompletion) request->mpCompletion(collected, job->mResponse.mError, request->mpUserData);
  // An upload is never retried.
  for (const Ptr<NetworkResourceInfo>& record : collected) manager->Remove(record, true);
  delete request;
}

// --- Downloads --------------------------------------------------------------------------------

bool NetworkResourceMgr::DownloadDocuments(const Set<String>* names, NetworkResourceSetCallback completion,
                                           void* userData) {
  auto* request = new (std::nothrow) RequestRecord;
  if (!request) return false;
  request->mpCompletion = completion;
  request->mpUserData = userData;
  request->mMethod = eHttpMethod_Get;
  String joined;
  if (names) {
    for (const String& name : *names) {
      if (!joined.empty()) joined += ",";
      joined += name;
    }
  }
  if (!joined.empty()) request->mHeaders[String("X-KVX-includeOnly")] = joined;
  Send(request);
  return true;
}

void NetworkResourceMgr::OnDownloadDone(HttpRequestJob* job, void* requestRecord) {
  auto* request = static_cast<RequestRecord*>(requestRecord);
  NetworkResourceMgr* manager = Get();
  request->mRequest.ParseResponse(job->mResponse.mResult, ServiceHeaders::GetItemKey(job->mResponse.mHeaders));
  NetworkResourceSet collected;
  for (auto& [name, document] : request->mRequest.GetDocuments()) {
    if (!manager || !(document->mFlags & NetworkDocument::eReceived)) continue;
    if (Ptr<NetworkResourceInfo> old = manager->Find(name, 0, false)) manager->Remove(old, false);
    Ptr<NetworkResourceInfo> record = manager->CreateRecord(name, false, nullptr, nullptr);
    if (!record) continue;
    record->mAddress = ResourceAddress();
    if (const ResourceAddress* root = document->mAddress.GetRootAddress())
      record->mAddress = root->CreateChildAddress(Symbol(document->mAddress.GetName()));
    record->mFileName = document->mAddress.GetName();
    manager->Add(record);
    collected.insert(record);
  }
  if (request->mpCompletion) request->mpCompletion(collected, job->mResponse.mError, request->mpUserData);
  delete request;
}

// --- Reading downloaded documents -------------------------------------------------------------

Ptr<DataStream> NetworkResourceMgr::OpenIncoming(const String& name, Ptr<NetworkResourceInfo>& record) {
  record = Find(name, 0, false);
  if (!record) return nullptr;
  Ptr<ResourceConcreteLocation> location = LocationOf(record->mAddress);
  return location ? location->OpenStream(record->mAddress.GetName(), eResourceAccess_Read, 0) : nullptr;
}

bool NetworkResourceMgr::RetrieveText(String& text, const String& name, bool remove) {
  Ptr<NetworkResourceInfo> record = Find(name, 0, false);
  if (!record) return false;
  String read;
  if (!ReadResourceText(LocationOf(record->mAddress), record->mFileName, read)) return false;
  uint32_t end = read.length();
  while (end > 0 && (read[end - 1] == '\n' || read[end - 1] == '\r')) --end;
  text = read.Substr(0, end);
  if (remove) Remove(record, true);
  return true;
}

bool NetworkResourceMgr::LoadPropertySet(PropertySet& set, const String& name, bool remove) {
  Ptr<NetworkResourceInfo> record;
  Ptr<DataStream> stream = OpenIncoming(name, record);
  if (!stream || !set.ReadJSON(*stream)) return false;
  stream = nullptr;
  if (remove) Remove(record, true);
  return true;
}

bool NetworkResourceMgr::SerializeDownloadedObject(const HandleBase& handle, const String& name, bool remove) {
  Ptr<NetworkResourceInfo> record;
  Ptr<DataStream> stream = OpenIncoming(name, record);
  void* object = handle.GetHandleObjectPointer();
  MetaClassDescription* type = handle.GetTypeDescription();
  if (!stream || !object || !type) return false;
  bool read = false;
  {
    MetaStream_JSON json(0);
    if (json.Open(stream, MetaStream::eMode_Read, 0)) {
      read = Meta::SerializeObject(object, type, nullptr, &json) == eMetaOpResult_Succeeded;
      if (json.ReportErrors()) {
        if (HandleObjectInfo* info = handle.GetHandleObjectInfo()) info->Unload();
        read = false;
      }
    }
  }
  stream = nullptr;
  if (!read) return false;
  if (remove) Remove(record, true);
  return true;
}
