// DlgRequestList: the prioritised requests of one node-dialog run (jump,
// return, exit, stop; DlgContext's request kinds) that node instances and
// visitors post and the dialog instance carries out, first entry first.
//
// A doubly linked list kept in descending priority; among equal priorities
// the older entry stays in front. Each entry carries its arguments in an
// embedded property set (a jump's target). Copies (Assign, and so the
// snapshots of DlgContext) carry each entry's kind, priority and arguments.
//
// Ownership: the list owns its entries (main heap). Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgContext.h"
#include "handles/PropertySet.h"

struct DlgContext::Request {
  Request* mpPrev = nullptr;
  Request* mpNext = nullptr;
  int32_t mKind = 0;                               // eRequestJump ... eRequestStop
  int32_t mPriority = 0;                           // the list stays in descending order
  PropertySet mArgs;                               // the request's arguments; empty when made
};

class DlgRequestList {
 public:
  DlgRequestList() = default;                      // empty
  DlgRequestList(const DlgRequestList&) = delete;
  DlgRequestList& operator=(const DlgRequestList&) = delete;
  ~DlgRequestList() { Clear(); }

  // A new entry of that kind and priority with empty arguments, placed
  // before the first entry of lower priority (else at the tail); the caller
  // fills its arguments. Null when it cannot be made.
  DlgContext::Request* Insert(int32_t kind, int32_t priority);
  DlgContext::Request* Front() const { return mpHead; }  // null when empty
  bool PopFront();                                 // unlinks and frees the first; false when empty
  void Clear();                                    // frees every entry, from the head
  // Clear, then a copy of each of other's entries (kind, priority and
  // arguments), from its head.
  void Assign(const DlgRequestList& other);

  int32_t GetCount() const { return mCount; }
  bool IsEmpty() const { return mCount == 0; }

  int32_t mCount = 0;
  DlgContext::Request* mpHead = nullptr;
  DlgContext::Request* mpTail = nullptr;
};

struct DlgContext::RequestSnapshot {
  bool mbHasList = false;                          // the run had a list when it was taken
  DlgRequestList mList;                            // copies of its entries
};
