// DlgContextVisitor: inspects the run-time objects of a dialog run while the
// run walks through the dialog. Attached to a context (AddVisitor), a
// visitor is inherited by every context derived from it, and each node
// instance of the run applies it to itself once (VisitOnce): the instance's
// Accept calls the visitor's operation for its own kind, whose default
// hands the instance on to VisitNodeInstance, so a visitor can treat kinds
// separately or all node instances alike. Child instances reach
// VisitChildInstance, the dialog instance VisitContext.
//
// DlgContextVisitorFactory makes visitors of one kind; one static factory
// object of each kind exists, and users pass its address to AddVisitor.
//
// Ownership: reference-counted through Ptr<DlgContextVisitor> (mRefCount;
// the last one deletes the visitor); contexts hold their visitors. Threads:
// main thread; the count changes with atomic additions.
#pragma once

#include <atomic>
#include <cstdint>

#include "handles/Callbacks.h"
#include "handles/Ptr.h"

class DlgChildInstance;
class DlgContext;
class DlgNodeInstance;
class DlgNodeInstanceCancelChoices;
class DlgNodeInstanceChoices;
class DlgNodeInstanceConditional;
class DlgNodeInstanceChore;
class DlgNodeInstanceExchange;
class DlgNodeInstanceExit;
class DlgNodeInstanceIdle;
class DlgNodeInstanceJump;
class DlgNodeInstanceLogic;
class DlgNodeInstanceNotes;
class DlgNodeInstanceScript;
class DlgNodeInstanceSequence;
class DlgNodeInstanceParallel;
class DlgNodeInstanceStart;
class DlgNodeInstanceWait;
class DlgNodeInstanceText;
class DlgNodeInstanceMarker;
class DlgNodeInstanceStoryBoard;

class DlgContextVisitor {
 public:
  DlgContextVisitor() = default;
  DlgContextVisitor(const DlgContextVisitor&) = delete;
  DlgContextVisitor& operator=(const DlgContextVisitor&) = delete;

  // --- Virtual operations, in slot order ------------------------------------------------------
  // Each takes its instance by value and lets it go before returning.
  virtual ~DlgContextVisitor() = default;
  virtual void VisitContext(Ptr<DlgContext> context);  // nothing
  // The kinds' operations: VisitNodeInstance with the same instance.
  virtual void VisitCancelChoices(Ptr<DlgNodeInstanceCancelChoices> instance);
  virtual void VisitChoices(Ptr<DlgNodeInstanceChoices> instance);
  virtual void VisitConditional(Ptr<DlgNodeInstanceConditional> instance);
  virtual void VisitChore(Ptr<DlgNodeInstanceChore> instance);
  virtual void VisitExchange(Ptr<DlgNodeInstanceExchange> instance);
  virtual void VisitExit(Ptr<DlgNodeInstanceExit> instance);
  virtual void VisitIdle(Ptr<DlgNodeInstanceIdle> instance);
  virtual void VisitJump(Ptr<DlgNodeInstanceJump> instance);
  virtual void VisitLogic(Ptr<DlgNodeInstanceLogic> instance);
  virtual void VisitNotes(Ptr<DlgNodeInstanceNotes> instance);
  virtual void VisitScript(Ptr<DlgNodeInstanceScript> instance);
  virtual void VisitSequence(Ptr<DlgNodeInstanceSequence> instance);
  virtual void VisitParallel(Ptr<DlgNodeInstanceParallel> instance);
  virtual void VisitStart(Ptr<DlgNodeInstanceStart> instance);
  virtual void VisitWait(Ptr<DlgNodeInstanceWait> instance);
  virtual void VisitText(Ptr<DlgNodeInstanceText> instance);
  virtual void VisitMarker(Ptr<DlgNodeInstanceMarker> instance);
  virtual void VisitStoryBoard(Ptr<DlgNodeInstanceStoryBoard> instance);
  virtual void VisitChildInstance(Ptr<DlgChildInstance> instance);  // nothing
  virtual void VisitNodeInstance(Ptr<DlgNodeInstance> instance);    // nothing

  std::atomic<int32_t> mRefCount{0};               // Ptrs holding the visitor
  int32_t mVisitCount = 0;                         // visits counted
};

inline void PtrRefCountHook(DlgContextVisitor* visitor, int delta) {
  if (visitor && visitor->mRefCount.fetch_add(delta) + delta == 0) delete visitor;
}

class DlgContextVisitorFactory {
 public:
  virtual ~DlgContextVisitorFactory() = default;
  // A new visitor of the factory's kind in out (count 1 through out).
  virtual void CreateVisitor(Ptr<DlgContextVisitor>& out) = 0;
};

// A visitor holding a callback list; nothing asks its factory for one.
class DlgVisitorNodeCallback : public DlgContextVisitor {
 public:
  Callbacks mCallbacks;
};

class DlgVisitorNodeCallbackFactory : public DlgContextVisitorFactory {
 public:
  void CreateVisitor(Ptr<DlgContextVisitor>& out) override;
  static DlgVisitorNodeCallbackFactory sFactory;
};
