// Stub until the real class lands.
// The class registries filled and emptied (DlgClassRegistry.h).
#include "dialog/dlg/DlgClassRegistry.h"

#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgConditionalCase.h"
#include "dialog/dlg/DlgNodeCancelChoices.h"
#include "dialog/dlg/DlgNodeChoices.h"
#include "dialog/dlg/DlgNodeChore.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "dialog/dlg/DlgNodeConditional.h"
#include "dialog/dlg/DlgNodeExchange.h"
#include "dialog/dlg/DlgNodeExit.h"
#include "dialog/dlg/DlgNodeIdle.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgNodeLogic.h"
#include "dialog/dlg/DlgNodeMarker.h"
#include "dialog/dlg/DlgNodeNotes.h"
#include "dialog/dlg/DlgNodeParallel.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/dlg/DlgNodeSequence.h"
#include "dialog/dlg/DlgNodeStart.h"
#include "dialog/dlg/DlgNodeStoryBoard.h"
#include "dialog/dlg/DlgNodeText.h"
#include "dialog/dlg/DlgNodeWait.h"

// Calls run one after another, and each class enters itself, so the line order here is the order
// in which the registries receive their entries. Moving a line moves that kind's place.
void RegisterDlgClasses() {
  DlgNodeCancelChoices::RegisterClass();
  DlgNodeChoices::RegisterClass();
  DlgNodeConditional::RegisterClass();
  DlgNodeChore::RegisterClass();
  DlgNodeExchange::RegisterClass();
  DlgNodeExit::RegisterClass();
  DlgNodeIdle::RegisterClass();
  DlgNodeJump::RegisterClass();
  DlgNodeLogic::RegisterClass();
  // Notes goes in before Marker, although the includes above list them the other way round; the
  // order of the calls is the one that counts.
  DlgNodeNotes::RegisterClass();
  DlgNodeMarker::RegisterClass();
  DlgNodeScript::RegisterClass();
  DlgNodeSequence::RegisterClass();
  DlgNodeParallel::RegisterClass();
  DlgNodeStart::RegisterClass();
  DlgNodeText::RegisterClass();
  DlgNodeWait::RegisterClass();
  DlgNodeStoryBoard::RegisterClass();
  // The child kinds start here, after the last node kind.
  DlgChoice::RegisterClass();
  DlgChoicesChildPre::RegisterClass();
  DlgChoicesChildPost::RegisterClass();
  DlgConditionalCase::RegisterClass();
  // These two are nested in the sequence and parallel node classes, so they come in with those
  // headers and have no include of their own.
  DlgNodeSequence::Element::RegisterClass();
  DlgNodeParallel::PElement::RegisterClass();
}

// Nodes and children are held in separate registries, so both need the call; clearing one leaves
// the other's kinds registered.
void ClearDlgClasses() {
  DlgNodeClassInfo::ClearRegistry();
  DlgChildClassInfo::ClearRegistry();
}
