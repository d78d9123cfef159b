// TextDialogHooks: how the text render object reaches the node dialogs, which
// stand above it: the line of a dialog's Text node found by the node's name.
// The node-dialog manager fills the record when it is made and empties it
// when it goes (DlgManager::Create, DlgManager::Destroy).
//
// The record is defined beside the text object (RenderObject_Text.cpp).
//
// A null entry answers as if the node dialogs were off: no node is found and
// the text object shows its plain text.
//
// Ownership: one global record of plain function pointers.
// Threads: main thread only.
#pragma once

#include "core/String.h"

class HandleBase;

struct TextDialogHooks {
  // The text of the first Text node named nodeName that a text-mode
  // look-ahead of the dialog reaches from the node of that name; empty when
  // the dialog is not loaded or no such node is found.
  String (*mpFindTextNodeText)(const HandleBase& dialog, const String& nodeName) = nullptr;
};

TextDialogHooks& GetTextDialogHooks();   // the one record
