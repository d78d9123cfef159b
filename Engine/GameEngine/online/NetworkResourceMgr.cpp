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
