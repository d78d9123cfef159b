// PerfCounter: a named profiling scope, one node of a call tree that knows its
// children and, per child, a ChildCallInfo. No timing is collected: the tree
// is the scaffold of a profiler whose report lines are empty. What the engine
// can observe is the counters' registration in the global list, the stack of
// active counters (which holds the root "top" alone) and the report's walk.
//
// Ownership: counters are globals or function-level statics and live until
// program exit; each stays in the global list (construction order) from its
// construction to its destruction. The root "top" is built before the program's
// entry and pushed onto the stack of active counters.
// Threads: main thread only; the global list, the report indentation and the
// stack are not locked.
#pragma once

#include <cstdint>
#include "containers/Map.h"
#include "core/String.h"

class PerfCounter {
 public:
  // What a counter keeps per child: a creation stamp and the child's share.
  struct ChildCallInfo {
    ChildCallInfo();                                // stamped now; count 0, share 0
    int64_t mStamp;                                 // performance-counter ticks at creation
    int32_t mCount;                                 // 0 at creation
    float mShare;                                   // handed to the child by the report

    // Object operations for the type description.
    static void* MetaNew();                         // a stamped record from the main heap, or null
    static void MetaDelete(void* object);           // frees a record made by MetaNew
    static void MetaConstruct(void* address);       // a stamped record in place
    static void MetaCopyConstruct(void* address, const void* source);  // copies all three fields
    static void MetaDestroy(void* object);          // nothing to release
  };

  // Children by address; the nodes come from the size class that fits them.
  using ChildMap = Map<PerfCounter*, ChildCallInfo>;

  // The stack of active counters: a growable array of counter pointers whose
  // storage comes from the main heap (capacity 0, 8, 16, 32 ...).
  class ActiveStack {
   public:
    ActiveStack();                                  // empty, no storage
    ~ActiveStack();                                 // count 0, storage back to the main heap
    bool Push(PerfCounter* counter);                // false when the storage could not grow
    int32_t GetCount() const { return mCount; }     // pointers held
    int32_t GetCapacity() const { return mCapacity; }  // pointers the storage holds
    PerfCounter* Get(int32_t index) const;          // the pointer at index, or null out of range

   private:
    ActiveStack(const ActiveStack&) = delete;
    ActiveStack& operator=(const ActiveStack&) = delete;

    int32_t mCount;
    int32_t mCapacity;
    PerfCounter** mpStorage;
  };

  PerfCounter();                                    // the root "top", pushed onto the active stack
  explicit PerfCounter(const char* name);           // a named counter at the end of the global list
  ~PerfCounter();                                   // leaves the global list

  void Print(float share);                          // the report of this counter's subtree
  const String& GetName() const { return mName; }   // the counter's name
  ChildMap& GetChildren() { return mChildren; }     // children by address
  PerfCounter* GetNext() const { return mpNext; }   // the next counter of the global list

  static PerfCounter* GetFirst();                   // the first counter of the global list
  static int32_t GetCount();                        // counters in the global list
  static int32_t GetReportIndent();                 // the report's indentation, 0 outside a report
  static const ActiveStack& GetActiveStack();       // the stack of active counters
  static PerfCounter& GetRoot();                    // the root "top"
  static void MetaDelete(void* object);             // object operation: destroy and free to the main heap

 private:
  PerfCounter(const PerfCounter&) = delete;
  PerfCounter& operator=(const PerfCounter&) = delete;

  void LinkAtEnd();

  PerfCounter* mpPrev;                              // global list links
  PerfCounter* mpNext;
  String mName;
  ChildMap mChildren;
};
