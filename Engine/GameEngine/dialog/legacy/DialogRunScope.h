// DialogRunScope: marks legacy dialog work on the stack, and keeps the objects
// of that work alive until no such work is left.
//
// The running instances (DialogInstance and its dialog, branch and item
// instances) and the timed texts call Lua synchronously: the interface
// callbacks, the enter and exit scripts stored in the resource, the script
// waits woken by a finish. That Lua may set a branch, select a choice, stop
// a dialog or remove every scene, which would delete the very objects whose
// methods called it and which go on with their step when it returns. Each
// entry into that work opens a scope; an object deleted through Delete while
// any scope is open is only taken off its owner and is deleted when the
// outermost scope closes, after the step that was running has ended. With
// no scope open, Delete deletes at once.
//
// An object is always detached from its owner at once, so nothing finds it
// any more; only its destructor (its chore killed, its state pruned) comes
// when the work unwinds. Whatever a later step of the same work must see
// gone is therefore done before the deferral: the branch and item
// instances pop their background chores first, so the branch below a popped
// one starts its chore in the order an immediate deletion gives. A step that
// learns through IsDeleted that its own object went meanwhile stops there
// instead of playing on for nobody.
//
// Ownership: the deferred objects belong to this class until they are
// deleted. Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"

class DialogRunScope {
 public:
  DialogRunScope();                                 // work starts: deletions wait
  ~DialogRunScope();                                // the outermost one deletes what waited
  DialogRunScope(const DialogRunScope&) = delete;
  DialogRunScope& operator=(const DialogRunScope&) = delete;

  // Deletes the object now, or when the outermost scope closes; null is ignored.
  template <class T>
  static void Delete(T* object) {
    if (object) Defer(object, [](void* p) { delete static_cast<T*>(p); });
  }
  static bool IsOpen();                             // some scope is open
  // The object was deleted through Delete and waits for the outermost close:
  // its owner has let go of it, so its step has nothing more to do.
  static bool IsDeleted(const void* object);
  static int32_t CountWaiting();                    // objects deleted at the outermost close

 private:
  struct Waiting {
    void* mpObject = nullptr;
    void (*mpDelete)(void*) = nullptr;
  };
  static void Defer(void* object, void (*deleter)(void*));
  static void DeleteWaiting();

  static int32_t sDepth;
  static DCArray<Waiting> sWaiting;                 // in the order they were deleted
};
