// ScriptSleepHandler: something a script thread can wait for. The thread that
// waits owns the handler; ScriptManager::Update polls it every frame, and when
// it reports finished pushes its results as the values the script's wait
// answers. A handler whose wait ends early (kill, wake) is told Cancel and
// parked until it finishes, so it is never deleted while its work may run.
//
// Ownership: the waiting thread's ThreadData, then the script manager's list
// of cancelled handlers. Threads: every call on the main thread; subclasses
// may do their work elsewhere and report it through Update.
#pragma once

struct lua_State;

class ScriptSleepHandler {
 public:
  virtual ~ScriptSleepHandler() = default;
  virtual void Update() {}                       // polls the work; sets mbFinished when done
  virtual void Cancel() {}                       // the wait ended before the work did
  virtual void PushResults(lua_State* L) {}      // values the waiting script receives

  bool mbFinished = false;                       // written on the main thread only
};
