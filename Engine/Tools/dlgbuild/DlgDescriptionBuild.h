// DlgDescriptionBuild: turns a dialog description's model (DlgDescription.h)
// into a real dialog, made by the engine's own code: folders through
// Dlg::AddFolder, nodes through their kinds' registered factories, children
// of the registered child kinds in their composite node's child set,
// conditions of their named types, every node registered with the dialog and
// the child index built. The node and child kinds must be registered
// (RegisterDlgClasses) first.
#pragma once

#include <string>

#include "DlgDescription.h"

class Dlg;
class MetaClassDescription;

namespace DlgDescription {

// Fills an empty dialog from the model; false with "line N: why" in error
// (a kind or type that is not registered, a member that is missing or does
// not take the value, a child its node cannot hold ...). What was made
// before a failure stays in the dialog, which owns it.
bool Build(const Dialog& model, Dlg& dlg, std::string& error);

// The "set" lines of an object of the given type, in order: each member
// found by name (in base parts too; "a.b" names a member of a member) and
// read from text by its type. False with "line N: why" at the first that
// fails.
bool ApplyMemberSettings(void* object, MetaClassDescription* type, const std::vector<Setting>& settings,
                         std::string& error);

// Parse and Build in one step; fileName receives the dialog's file name.
bool Make(const std::string& text, Dlg& dlg, std::string& fileName, std::string& error);

}  // namespace DlgDescription
