// ContainerInterface: the abstract base of every engine container (DCArray,
// Map, Set, List, Deque). It lets code that does not know the element type
// count, name, read, walk, insert, replace and remove elements; each element is
// handed over as an untyped address plus the type description of what lies
// there.
//
// Ownership: holds only the virtual table and the watch mark below. Copying
// a container never copies anything through this base. A container deleted
// through a ContainerInterface pointer runs its own destructor (the
// destructor is virtual) and is freed by the global operator delete (the main
// heap).
// Threads: a container is used by one thread at a time; nothing here locks.
// Never throws; an index out of range is answered with null, an empty name or
// no change, never by touching memory outside the container.
//
// Two additions serve walks that outlive a step (script iterators): the
// change count of a container whose walk position is a node (Map, List), and
// a hook told of the destruction of each container a script table watches.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/String.h"

class MetaClassDescription;

class ContainerInterface {
public:
  // A walk position owned by the caller. Create it empty (both words null), let
  // the container fill it with CreateIterator, and when done call
  // mDestroy(mState) when mDestroy is not null, also when a walk ends early.
  struct Iterator {
    void* mState = nullptr;                // position, kept by the container
    void (*mDestroy)(void*) = nullptr;     // releases mState; null while empty
  };

  ContainerInterface() = default;
  ContainerInterface(const ContainerInterface&) {}                           // copies nothing
  ContainerInterface& operator=(const ContainerInterface&) { return *this; } // copies nothing
  // Inline and shaped so that a container in a function's frame stays in
  // registers. Once `this` reaches a call on any path, even one never taken,
  // the compiler treats the container as escaped for the whole function and
  // keeps its members in memory (an element store may alias the count): a
  // hook called with `this` made a loop of DCArray::Add half as slow again.
  // So the test reads only the watch mark, and the slow path is handed the
  // address the mark holds, never `this`. A container no table watches has
  // a null mark from its construction on, and the test and call fold away.
  virtual ~ContainerInterface() {
    if (mpWatchedSelf != nullptr) [[unlikely]] NoteWatchedDestroyed(mpWatchedSelf);
  }

  // Told of each watched container as it is destroyed, on whichever thread
  // destroys it (the container is no longer whole then: only its address is
  // useful). One hook at a time; null uninstalls.
  using DestroyHook = void (*)(ContainerInterface*);
  static void SetDestroyHook(DestroyHook hook) { sDestroyHook.store(hook, std::memory_order_relaxed); }
  // Whether the destroy hook hears of this container's destruction. Set by
  // script tables over it; a copy or an assignment never carries it over.
  void SetWatched(bool watched) { mpWatchedSelf = watched ? this : nullptr; }
  bool IsWatched() const { return mpWatchedSelf != nullptr; }

  // Virtual operations in slot order. Indexes are int32 positions.
  virtual MetaClassDescription* GetElementDescription() const = 0;  // element (Map: value) type
  virtual int32_t GetNumElements() const = 0;                       // count, never negative
  virtual String GetElementName(int32_t index) const = 0;           // "%d", or a Map's key text
  virtual void* GetElement(int32_t index) = 0;                      // element address or null
  virtual void CreateIterator(Iterator& it);                        // fills an empty record
  virtual void ResetIterator(Iterator& it);                         // releases, then creates
  virtual bool IteratorAtEnd(Iterator& it);                         // no element under it
  virtual bool IteratorNext(Iterator& it);                          // step; is there one now
  virtual String IteratorGetElementName(Iterator& it);              // name at the position
  virtual void* IteratorGetElement(Iterator& it);                   // element at the position
  virtual void* IteratorGetKey(Iterator& it);                       // key at the position or null
  virtual bool IsKeyed() const;                                     // true for Map only
  virtual void* GetKey(int32_t index);                              // key address or null
  virtual MetaClassDescription* GetKeyDescription() const;          // key type or null
  virtual bool ReservedQuery() const;                               // always true
  virtual bool AllocateElements(int32_t count);                     // DCArray in-place reading
  virtual void ClearElements();                                     // DCArray only
  virtual void RemoveElement(int32_t index) = 0;                    // later elements keep order
  virtual void AddElement(int32_t index, const void* key, const void* value,
                          MetaClassDescription* description) = 0;   // insert a copy (or default)
  virtual void SetElement(int32_t index, const void* key, const void* value,
                          MetaClassDescription* description) = 0;   // replace with a copy
  // Bumped by every change that frees or moves a node a walk may stand on
  // (removal, clear, assignment, swap); a walk that saw the same count may
  // trust its position. Index-walked containers never bump: their position
  // is a number. A slot beyond the 21 of the interface, queried by the
  // script iterators only.
  virtual uint32_t GetChangeCount() const { return 0; }

protected:
  // Index positions live in the record's state word itself, so making an
  // iterator never allocates and cannot fail; the release is a no-op.
  static int32_t IteratorIndex(const Iterator& it);
  static void SetIteratorIndex(Iterator& it, int32_t index);
  static void ReleaseNothing(void* state);

private:
  static void NoteWatchedDestroyed(ContainerInterface* container) noexcept;  // out of line: tells the hook

  static inline std::atomic<DestroyHook> sDestroyHook{nullptr};
  // The container's own address while a script table watches it, else null.
  // Beyond the interface's bare virtual table: a mark kept outside the
  // container (a table keyed by address) needs `this` in the destructor.
  ContainerInterface* mpWatchedSelf = nullptr;
};
