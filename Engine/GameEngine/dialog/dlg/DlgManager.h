// DlgManager: the node-dialog manager, the single root executor of node
// dialogs. It exists only when the node-dialog system is on at the end of
// start-up (Create) and until shutdown (Destroy).
//
// It runs every dialog that scripts start and steps them once per frame as a
// Periodic object: choices are processed, every run is stepped, then the
// stops requested during the stepping are applied in the order asked. It
// draws the unique ids of dialog runs (its UID::Generator part), fires the
// dialog begin and end callbacks of runs in run mode, and cleans up after a
// run ends (choices released, idles ended, post-exit script calls run).
// Evaluation and text runs pass without callbacks or clean-up.
//
// Create registers the chain contexts, the node-kind masks of the
// downstream visibility test and the node and child kinds in the class
// registries; Destroy empties the callback lists, removes every run and
// clears the registries.
//
// Ownership: the one manager is owned by this class; the callback lists are
// process-wide. Threads: main thread only; no lock.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Periodic.h"
#include "core/String.h"
#include "core/UID.h"
#include "dialog/dlg/DlgExecutor.h"
#include "handles/Callbacks.h"

class DlgManager : public DlgExecutor, public UID::Generator, public Periodic {
 public:
  // The arguments of one Stop asked for while the manager steps its runs.
  struct StopCommand {
    int32_t mID = -1;
    bool mbNow = false;
    bool mbFireEndCallbacks = false;
  };

  static void Create();                            // nothing when the system is off or a manager exists
  static void Destroy();                           // nothing unless a manager exists and started
  static DlgManager* Get();                        // the manager, or null

  // Processes the offered choices, steps every run, then applies the stops
  // queued meanwhile.
  void PeriodicUpdate();
  void Update() override { PeriodicUpdate(); }     // the Periodic pass
  // Every run removed at once (without the runs' end callbacks), then the
  // exchange chore agent remap emptied: all scenes removed or a game loaded.
  void StopAllAndResetRemap();
  static void ClearRuntimeState();                 // empties "all_dlg_state.prop"
  static void ClearCallbacks();                    // empties the six lists and maps

  // --- DlgExecutor overrides ------------------------------------------------------------------
  void Stop(int32_t id, bool now, bool fireEndCallbacks) override;  // queued while updating
  void OnInstanceStarted(const Ptr<DlgInstance>& instance) override;
  void OnInstanceRemoved(const Ptr<DlgInstance>& instance) override;
  bool CanStart(DlgVisibilityConditionsOwnerInstance* probeVisibility, DlgVisibilityConditionsOwner* owner,
                const Ptr<DlgContext>& probe) override;
  void OnContextNotice(Ptr<DlgContext> context, int32_t a, int32_t b) override;

  bool IsStarted() const { return mbInitialised; }
  bool IsUpdating() const { return mbUpdating; }
  // The id of the dialog run whose chore or exchange node is making its
  // chore instance at this moment (-1 otherwise); line playback ties itself
  // to that run.
  int32_t GetCurrentDlgInstanceID() const { return mCurrentDlgInstanceID; }
  void SetCurrentDlgInstanceID(int32_t id) { mCurrentDlgInstanceID = id; }

  // mBehaviorFlags bits (0 at construction); scripts set them.
  enum : uint32_t { eBehavior_AllowEndlessLangAliasChain = 0x1 };  // line alias chains run to their end
  bool AllowsEndlessLangAliasChain() const { return (mBehaviorFlags & eBehavior_AllowEndlessLangAliasChain) != 0; }
  void SetBehavior(uint32_t bits, bool on) { mBehaviorFlags = on ? (mBehaviorFlags | bits) : (mBehaviorFlags & ~bits); }

  static Callbacks sDialogBeginCallbacks;          // with the id when a run in run mode starts
  static Callbacks sDialogEndCallbacks;            // with the id when a run in run mode is removed
  static Callbacks sChoicesAvailableCallbacks;     // by the choices instance when choices are offered
  static Callbacks sChoicesChangedCallbacks;       // by the choices instance when the offer changes
  static Map<int32_t, String> sNodeBeginCallbacks; // node class id (21 all) -> Lua function name
  static Map<int32_t, String> sNodeEndCallbacks;
  static constexpr int32_t kAllNodeKinds = 21;     // the node-callback key for every kind

  bool mbInitialised = false;                      // start-up completed
  int32_t mCurrentDlgInstanceID = -1;
  uint32_t mBehaviorFlags = 0;
  bool mbUpdating = false;                         // inside PeriodicUpdate's stepping
  DCArray<StopCommand> mStopCommands;              // stops queued during the stepping

 private:
  DlgManager();
  ~DlgManager() override;
  void ProcessStopCommands();

  static DlgManager* spManager;
};
