// NetworkResourceMgr: the global pointer and the manager's life.
#include "online/NetworkResourceMgr.h"

#include <new>

namespace {

NetworkResourceMgr* sManager = nullptr;

}  // namespace

void NetworkResourceMgr::Initialize() {
  if (sManager == nullptr) sManager = new (std::nothrow) NetworkResourceMgr;
}

void NetworkResourceMgr::Shutdown() {
  NetworkResourceMgr* manager = sManager;
  sManager = nullptr;
  delete manager;
}

NetworkResourceMgr* NetworkResourceMgr::Get() { return sManager; }

bool NetworkResourceMgr::UploadFile(const ResourceAddress& address, const String& name, bool deferred,
                                    NetworkResourceCallback completion, void* userData) {
  mUploads.push_back({address, name, deferred, completion, userData});
  return true;
}

bool NetworkResourceMgr::UploadPending(void*, void*) { return !mUploads.empty(); }

NetworkResourceMgr::~NetworkResourceMgr() {
  for (RecordedUpload& upload : mUploads) {
    if (upload.mpCompletion) upload.mpCompletion(nullptr, String("Not sent"), upload.mpUserData);
  }
}
