// The visitor base, its per-kind defaults and the node-callback visitor's
// factory (DlgContextVisitor.h).
#include "dialog/dlg/DlgContextVisitor.h"

#include <new>

#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgNodeInstanceCancelChoices.h"
#include "dialog/dlg/DlgNodeInstanceChoices.h"
#include "dialog/dlg/DlgNodeInstanceChore.h"
#include "dialog/dlg/DlgNodeInstanceConditional.h"
#include "dialog/dlg/DlgNodeInstanceExchange.h"
#include "dialog/dlg/DlgNodeInstanceExit.h"
#include "dialog/dlg/DlgNodeInstanceIdle.h"
#include "dialog/dlg/DlgNodeInstanceJump.h"
#include "dialog/dlg/DlgNodeInstanceLogic.h"
#include "dialog/dlg/DlgNodeInstanceMarker.h"
#include "dialog/dlg/DlgNodeInstanceNotes.h"
#include "dialog/dlg/DlgNodeInstanceParallel.h"
#include "dialog/dlg/DlgNodeInstanceScript.h"
#include "dialog/dlg/DlgNodeInstanceSequence.h"
#include "dialog/dlg/DlgNodeInstanceStart.h"
#include "dialog/dlg/DlgNodeInstanceStoryBoard.h"
#include "dialog/dlg/DlgNodeInstanceText.h"
#include "dialog/dlg/DlgNodeInstanceWait.h"

void DlgContextVisitor::VisitContext(Ptr<DlgContext> context) { context = nullptr; }

// Each kind's default: the same instance to VisitNodeInstance.
#define DLG_VISIT_AS_NODE_INSTANCE(Operation, Kind)                        \
  void DlgContextVisitor::Operation(Ptr<Kind> instance) {                  \
    Ptr<DlgNodeInstance> node(instance);                                   \
    instance = nullptr;                                                    \
    VisitNodeInstance(static_cast<Ptr<DlgNodeInstance>&&>(node));          \
  }

DLG_VISIT_AS_NODE_INSTANCE(VisitCancelChoices, DlgNodeInstanceCancelChoices)
DLG_VISIT_AS_NODE_INSTANCE(VisitChoices, DlgNodeInstanceChoices)
DLG_VISIT_AS_NODE_INSTANCE(VisitConditional, DlgNodeInstanceConditional)
DLG_VISIT_AS_NODE_INSTANCE(VisitChore, DlgNodeInstanceChore)
DLG_VISIT_AS_NODE_INSTANCE(VisitExchange, DlgNodeInstanceExchange)
DLG_VISIT_AS_NODE_INSTANCE(VisitExit, DlgNodeInstanceExit)
DLG_VISIT_AS_NODE_INSTANCE(VisitIdle, DlgNodeInstanceIdle)
DLG_VISIT_AS_NODE_INSTANCE(VisitJump, DlgNodeInstanceJump)
DLG_VISIT_AS_NODE_INSTANCE(VisitLogic, DlgNodeInstanceLogic)
DLG_VISIT_AS_NODE_INSTANCE(VisitNotes, DlgNodeInstanceNotes)
DLG_VISIT_AS_NODE_INSTANCE(VisitScript, DlgNodeInstanceScript)
DLG_VISIT_AS_NODE_INSTANCE(VisitSequence, DlgNodeInstanceSequence)
DLG_VISIT_AS_NODE_INSTANCE(VisitParallel, DlgNodeInstanceParallel)
DLG_VISIT_AS_NODE_INSTANCE(VisitStart, DlgNodeInstanceStart)
DLG_VISIT_AS_NODE_INSTANCE(VisitWait, DlgNodeInstanceWait)
DLG_VISIT_AS_NODE_INSTANCE(VisitText, DlgNodeInstanceText)
DLG_VISIT_AS_NODE_INSTANCE(VisitMarker, DlgNodeInstanceMarker)
DLG_VISIT_AS_NODE_INSTANCE(VisitStoryBoard, DlgNodeInstanceStoryBoard)

#undef DLG_VISIT_AS_NODE_INSTANCE

void DlgContextVisitor::VisitChildInstance(Ptr<DlgChildInstance> instance) { instance = nullptr; }

void DlgContextVisitor::VisitNodeInstance(Ptr<DlgNodeInstance> instance) { instance = nullptr; }

DlgVisitorNodeCallbackFactory DlgVisitorNodeCallbackFactory::sFactory;

void DlgVisitorNodeCallbackFactory::CreateVisitor(Ptr<DlgContextVisitor>& out) {
  out = new (std::nothrow) DlgVisitorNodeCallback;
}
