// ScriptSleepHandler: something a script thread can wait for. The thread that
// waits owns the handler; ScriptManager::Update polls it every frame, and when
// it reports finished pushes its results as the values the script's wait
// answers. A handler whose wait ends early (kill, wake) is told Cancel and
// parked until it finishes, so it is never deleted while its work may run.
//
// ScriptSleepHandlerThreaded does its work (DoWork) as one job of the "IO"
// thread pool and signals an event when done; Update turns the event into
// the finished flag. A started job always runs to its end: Cancel does
// nothing, and the destructor waits for a started job's event, so even a
// handler deleted early is never freed under its running job.
//
// Ownership: the waiting thread's ThreadData, then the script manager's list
// of cancelled handlers. Threads: every call on the main thread, except
// DoWork (a pool worker). DoWork writes its results before the event is
// signalled; the main thread reads them only after it has seen the event.
#pragma once
#include "core/SyncEvent.h"

struct lua_State;

class ScriptSleepHandler {
 public:
  virtual ~ScriptSleepHandler() = default;
  virtual void Update() {}                       // polls the work; sets mbFinished when done
  virtual void Cancel() {}                       // the wait ended before the work did
  virtual void PushResults(lua_State* L) {}      // values the waiting script receives

  bool mbFinished = false;                       // written on the main thread only
};

class ScriptSleepHandlerThreaded : public ScriptSleepHandler {
 public:
  ScriptSleepHandlerThreaded() = default;        // not started; event unsignalled
  ~ScriptSleepHandlerThreaded() override;        // waits for a started job to end
  ScriptSleepHandlerThreaded(const ScriptSleepHandlerThreaded&) = delete;
  ScriptSleepHandlerThreaded& operator=(const ScriptSleepHandlerThreaded&) = delete;

  void Update() override;                        // finished once the event is signalled
  void Cancel() override {}                      // a started job runs to its end
  // Queues DoWork on the "IO" pool. Without that pool (or without memory for
  // the job) the work runs here and now, so the waiting thread still wakes.
  virtual void Start();
  virtual void DoWork() = 0;                     // the blocking work, on a worker thread

  bool IsStarted() const { return mbStarted; }

 private:
  static void RunJob(void* handler);             // DoWork, then the event

  SyncEvent mDoneEvent;                          // manual reset; set by the job
  bool mbStarted = false;                        // main thread only
};
