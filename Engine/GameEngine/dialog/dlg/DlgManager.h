// DlgManager: the node-dialog manager, as far as the engine's start-up and
// shutdown need it.
//
// Start-up (only when the node-dialog system is on and no manager exists)
// makes the manager, registers the chain contexts and the node-kind masks of the downstream
// visibility test, enters the node and child kinds in the class
// registries, then marks it started. Shutdown (only when a manager
// exists and has started) empties the runtime's callback lists and maps,
// clears both class registries, marks the manager not started and deletes
// it; a later start-up makes a new one and fills the registries again.
//
// Ownership: the one manager is owned by this class. Threads: main thread.
#pragma once

#include <cstdint>

// Provisional: the node-dialog runtime is not built; the manager keeps only
// its started mark. The runtime adds its state (running dialog instances,
// executors, the id generator, the state property sets) and its release at
// shutdown, the downstream node search, stop-all (which clears the exchange
// nodes' chore-agent remap) and the script functions that reach it.
class DlgManager {
 public:
  static void Startup();                           // see the header block; nothing when off or made
  static void Shutdown();                          // see the header block; nothing unless started
  static DlgManager* Get();                        // the manager, or null

  bool IsStarted() const { return mbStarted; }
  // Provisional: the id of the dialog run whose chore or exchange is being
  // started at this moment (-1 otherwise), which line playback tags a
  // line's controller with. The runtime sets it around each start; until it
  // exists only callers that start a run's chore set it.
  int32_t GetCurrentDlgInstanceID() const { return mCurrentDlgInstanceID; }
  void SetCurrentDlgInstanceID(int32_t id) { mCurrentDlgInstanceID = id; }

  // Provisional: of the behaviour word (0 at construction) only bit 0 is
  // kept, which lets line alias chains run to their end; the runtime's script
  // functions set it.
  enum : uint32_t { eBehavior_AllowEndlessLangAliasChain = 0x1 };
  bool AllowsEndlessLangAliasChain() const { return (mBehavior & eBehavior_AllowEndlessLangAliasChain) != 0; }
  void SetBehavior(uint32_t bits, bool on) { mBehavior = on ? (mBehavior | bits) : (mBehavior & ~bits); }

 private:
  DlgManager() = default;

  bool mbStarted = false;
  int32_t mCurrentDlgInstanceID = -1;
  uint32_t mBehavior = 0;
  static DlgManager* spManager;
};
