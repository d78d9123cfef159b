// PendingSystemMessages: the queue of deferred calls. Code that must not act
// at once (while handling a platform notification, say) adds a plain
// function; the frame calls every queued function once, in the order they
// were added, near the end of the frame, then empties the queue. A function
// added while the queue runs is appended and runs in the same pass.
//
// Ownership: one global queue (Get), made at the first call to Get and
// destroyed at exit. Threads: main thread only; nothing locks.
#pragma once

#include <cstdint>
#include <map>

#include "containers/DCArray.h"
#include "core/UID.h"

class PendingSystemMessages : public UID::Generator {
 public:
  using Function = void (*)();

  static PendingSystemMessages& Get();  // the engine's queue

  int32_t Add(Function function);       // queues it; its unique id
  void Update();                        // calls every queued function, then empties the queue
  int32_t GetCount() const { return mOrder.GetSize(); }  // queued calls

 private:
  std::map<int32_t, Function> mCalls;   // id -> function
  DCArray<int32_t> mOrder;              // ids in the order they were added
};

// The abstract bases of a platform's system-message dialogs and of their
// collections. This platform shows no such dialog, so nothing derives from
// them and nothing makes one; they carry no behaviour of their own.
class SystemMessageBase {
 public:
  virtual ~SystemMessageBase() = 0;
};
inline SystemMessageBase::~SystemMessageBase() {}

class SystemMessageCollectionBase {
 public:
  virtual ~SystemMessageCollectionBase() = 0;
};
inline SystemMessageCollectionBase::~SystemMessageCollectionBase() {}
