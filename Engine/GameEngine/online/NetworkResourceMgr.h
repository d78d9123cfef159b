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

class NetworkResourceMgr {
 public:
  static void Initialize();               // makes the manager when there is none (stays null without memory)
  static void Shutdown();                 // destroys it; the pointer becomes null
  static NetworkResourceMgr* Get();       // the manager, or null before Initialize and after Shutdown

 private:
  NetworkResourceMgr() = default;
  ~NetworkResourceMgr() = default;
};
