// NetworkResourceMgr: the service that fetches and stages resources over the
// network, reached through one global pointer.
//
// Provisional: the manager's records, requests and staged files do not exist
// yet; only its global pointer and its life (made by the engine's start-up,
// destroyed by its shutdown) are here.
//
// Ownership: the global pointer owns the one manager (main heap).
// Threads: Initialize and Shutdown run on the main thread during engine start
// and shutdown; Get takes no lock and may be called from any thread.
#pragma once

#include <vector>

#include "core/String.h"
#include "resources/ResourceAddress.h"

class NetworkResourceInfo;

// Called when the upload that carried a record is answered: the record, the
// error text (empty on success) and the user data.
using NetworkResourceCallback = void (*)(NetworkResourceInfo* record, const String& error, void* userData);

class NetworkResourceMgr {
 public:
  static void Initialize();               // makes the manager when there is none (stays null without memory)
  static void Shutdown();                 // destroys it; the pointer becomes null
  static NetworkResourceMgr* Get();       // the manager, or null before Initialize and after Shutdown

  // Provisional: nothing is sent. An upload is recorded and answered only at
  // Shutdown, with the error text "Not sent", so that its completion frees
  // its user data; UploadPending answers whether anything is recorded.
  struct RecordedUpload {
    ResourceAddress mAddress;
    String mName;
    bool mbDeferred = false;
    NetworkResourceCallback mpCompletion = nullptr;
    void* mpUserData = nullptr;
  };
  bool UploadFile(const ResourceAddress& address, const String& name, bool deferred,
                  NetworkResourceCallback completion, void* userData);   // recorded; true
  bool UploadPending(void* requestCompletion, void* userData);          // true when uploads are recorded
  const std::vector<RecordedUpload>& GetRecordedUploads() const { return mUploads; }

 private:
  NetworkResourceMgr() = default;
  ~NetworkResourceMgr();                  // answers the recorded uploads

  std::vector<RecordedUpload> mUploads;
};
