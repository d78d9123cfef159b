// NetworkResourceMgr: moves named pieces of data, the network resources,
// between the engine and the services' "bulkresource" endpoint.
//
// Outgoing resources (objects, streams, files) are staged as files in
// "<Temp>/" ("OUT_" + name, with "_<n>" added when that name is staged
// already), queued, and sent at once or all together by UploadPending as one
// bulk request; when the answer comes each record's completion is called and
// the record is removed with its staged file. A file given to UploadFile is
// copied, never deleted: only the manager's own staged copies are. Incoming
// resources are the documents of a downloaded bulk answer ("IN_" + name in
// "<Temp>/"), read back as text, a property set or an object.
//
// With no service URL configured nothing is sent: uploads stay queued and
// UploadPending answers false; a download's completion hears "Offline" at
// once.
//
// Ownership: one manager (Create, Destroy, Get); it owns its registered
// records, which are counted, so a record a reader holds stays valid while an
// answer removes it. Records carry a caller's completion and user data.
// Threads: uploads, downloads and readers on the main thread; answers on an
// "HTTP" pool worker, which calls the completions there, outside the lock.
// The lock guards the two sets and counters; every path out releases it.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/Map.h"
#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "handles/HandleBase.h"
#include "handles/Ptr.h"
#include "resources/ResourceAddress.h"

class DataStream;
class HttpRequestJob;
class NetworkResourceInfo;
class PropertySet;
class ResourceConcreteLocation;
void PtrRefCountHook(DataStream* stream, int delta);
void PtrRefCountHook(ResourceConcreteLocation* location, int delta);

// An upload's answer for one record: the record, the error text (empty on
// success) and the user data.
using NetworkResourceCallback = void (*)(NetworkResourceInfo* record, const String& error, void* userData);

class NetworkResourceInfo {
 public:
  enum Flags : uint32_t { eOutgoing = 1, eInFlight = 4 };

  String mName;                                 // also its document's name
  ResourceAddress mAddress;                     // where its data lies
  String mFileName;                             // the resource name of the address, as text
  NetworkResourceCallback mpCompletion = nullptr;
  void* mpUserData = nullptr;
  uint32_t mFlags = 0;
  int32_t mIndex = 0;                           // among registered records of its name and direction

  void AddRef(int32_t delta) {
    if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
  }

 private:
  std::atomic<int32_t> mRefCount{0};
};
inline void PtrRefCountHook(NetworkResourceInfo* record, int delta) { record->AddRef(delta); }

struct NetworkResourceLess {
  bool operator()(const Ptr<NetworkResourceInfo>& a, const Ptr<NetworkResourceInfo>& b) const { return a.get() < b.get(); }
};
using NetworkResourceSet = Set<Ptr<NetworkResourceInfo>, NetworkResourceLess>;

// A request's answer: its records, the request's error text and the user data.
using NetworkResourceSetCallback = void (*)(const NetworkResourceSet& records, const String& error, void* userData);

class NetworkResourceMgr {
 public:
  static constexpr int32_t kTimeoutSeconds = 600;

  // Create and Destroy, the names every engine-wide manager here uses for
  // its start-up and shutdown.
  static void Create();                         // makes the manager when there is none
  static void Destroy();                        // removes every record with its staged file
  static NetworkResourceMgr* Get();             // the manager, or null

  // A new unregistered record, or null (no "<Temp>/", or a name that is not
  // a plain document name).
  Ptr<NetworkResourceInfo> CreateRecord(const String& name, bool outgoing, NetworkResourceCallback completion,
                                        void* userData);
  void Add(const Ptr<NetworkResourceInfo>& record);                       // registers; sets its index
  void Remove(const Ptr<NetworkResourceInfo>& record, bool deleteFile);    // unregisters
  Ptr<NetworkResourceInfo> Find(const String& name, int32_t index, bool outgoing);
  bool HasResource(const String& name, bool outgoing);
  bool Submit(const Ptr<NetworkResourceInfo>& record, bool deferred);      // registers; sends unless deferred

  bool UploadObject(const HandleBase& handle, const String& name, bool deferred, NetworkResourceCallback completion,
                    void* userData);
  bool UploadStream(const Ptr<DataStream>& stream, const String& name, bool deferred,
                    NetworkResourceCallback completion, void* userData);
  bool UploadFile(const ResourceAddress& address, const String& name, bool deferred,
                  NetworkResourceCallback completion, void* userData);
  bool UploadPending(NetworkResourceSetCallback completion, void* userData);  // true when a request was sent
  bool DownloadDocuments(const Set<String>* names, NetworkResourceSetCallback completion, void* userData);

  bool RetrieveText(String& text, const String& name, bool remove);
  bool LoadPropertySet(PropertySet& set, const String& name, bool remove);
  bool SerializeDownloadedObject(const HandleBase& handle, const String& name, bool remove);

  // Copies of the registered records of a direction.
  NetworkResourceSet GetRecords(bool outgoing);

 private:
  struct RequestRecord;

  NetworkResourceMgr() = default;
  ~NetworkResourceMgr();

  Ptr<ResourceConcreteLocation> GetTempLocation();
  bool Stage(const Ptr<NetworkResourceInfo>& record, Ptr<DataStream>& stream);  // creates its staged file
  void AddLocked(const Ptr<NetworkResourceInfo>& record);
  void RemoveLocked(const Ptr<NetworkResourceInfo>& record);
  bool Send(RequestRecord* request);              // false offline (no service URL): nothing sent
  Ptr<DataStream> OpenIncoming(const String& name, Ptr<NetworkResourceInfo>& record);
  static void OnUploadDone(HttpRequestJob* job, void* requestRecord);
  static void OnDownloadDone(HttpRequestJob* job, void* requestRecord);

  CriticalSection mLock;
  NetworkResourceSet mIncoming;
  NetworkResourceSet mOutgoing;
  Map<String, int32_t> mIncomingCounters;       // per name: registered records - 1
  Map<String, int32_t> mOutgoingCounters;
  Ptr<ResourceConcreteLocation> mpTemp;
};
