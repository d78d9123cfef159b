#include "dialog/legacy/DialogRunScope.h"

int32_t DialogRunScope::sDepth = 0;
DCArray<DialogRunScope::Waiting> DialogRunScope::sWaiting;

DialogRunScope::DialogRunScope() { ++sDepth; }

DialogRunScope::~DialogRunScope() {
  if (sDepth == 1) DeleteWaiting();
  --sDepth;
}

bool DialogRunScope::IsOpen() { return sDepth > 0; }

int32_t DialogRunScope::CountWaiting() { return sWaiting.GetSize(); }

bool DialogRunScope::IsDeleted(const void* object) {
  for (int32_t i = 0; i < sWaiting.GetSize(); ++i)
    if (sWaiting[i].mpObject == object) return true;
  return false;
}

void DialogRunScope::Defer(void* object, void (*deleter)(void*)) {
  if (sDepth == 0) {
    deleter(object);
    return;
  }
  Waiting waiting;
  waiting.mpObject = object;
  waiting.mpDelete = deleter;
  // Without room in the list the object is kept: never freed under a caller.
  sWaiting.Add(waiting);
}

// Runs with the outermost scope still open: a destructor that deletes more
// (a branch its item, an instance its dialogs) or calls back into dialog work
// adds to the list, which is emptied in order until nothing is left.
void DialogRunScope::DeleteWaiting() {
  for (int32_t i = 0; i < sWaiting.GetSize(); ++i) {
    const Waiting waiting = sWaiting[i];
    waiting.mpDelete(waiting.mpObject);
  }
  sWaiting.ClearElements();
}
