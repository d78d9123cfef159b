// LegacyDescription: reads the small text description of a legacy dialog
// resource (the "dlg") straight into a DialogResource, for the dlgbuild tool
// and for tests that need legacy fixtures. Same lexical rules as the node
// dialog's description (DlgDescription.h): one statement per line, '#'
// starts a comment, a word with blanks is written in double quotes.
//
//   resource <file name>   first statement: the resource file, e.g. inn.dlg
//   dialog <name>          a dialog, appended to the resource's dialog list
//   branch <name>          a branch of the dialog above ("start" is where it begins)
//   item <name>            a choice of the branch above (its mItems)
//   enter <name>           an item the branch above runs on entering (mEnterItems)
//   exit <name>            an item the branch above runs on leaving (mExitItems)
//   solo <name>            an item of the resource outside any branch (mSoloItems)
//   exchange               an exchange of the item above, after its others
//   line <id>              a line of the exchange above: language line <id>
//   note <text>            a note of the exchange above, between its lines
//   text <name> <id>       a stand-alone text of the resource: language line <id>
//   set <member> <value>   a member of the element declared last, by its name in
//                          the element's description (members of the base part
//                          too; "a.b" names a member of a member, as in
//                          "set mDispTextProxy.mLangID 210"), read from text by
//                          its type ("set mPlaybackMode shuffle_die_off")
//
// Ids: each kind's elements get table ids 1, 2, 3 ... in the order of the
// description, and every element a unique id (mUID) from 1 up across all
// kinds in the same order; the resource's next-id counters follow the last
// id of each kind. A bad line is refused with its number ("line N: why").
#pragma once

#include <string>

class DialogResource;

namespace LegacyDescription {

// Fills an empty resource from the description; fileName receives the
// resource's file name. False with "line N: why" in error; what was made
// before the failure stays in the resource, which owns it.
bool Make(const std::string& text, DialogResource& res, std::string& fileName, std::string& error);

// Whether a description is a legacy one: its first statement is "resource".
bool IsLegacy(const std::string& text);

}  // namespace LegacyDescription
