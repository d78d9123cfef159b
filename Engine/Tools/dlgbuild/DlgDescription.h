// DlgDescription: reads the small text description of a node dialog into a
// plain model (below), which DlgDescriptionBuild turns into a real dialog;
// for the dlgbuild tool and for tests that need dialog fixtures.
//
// One statement per line ('#' starts a comment); words are separated by
// blanks, and a word with blanks is written in double quotes ("Cancel
// Choices"). Every object is named, and objects refer to each other by name:
//
//   dialog <file name>           first statement: the dialog file, e.g. guard.dlog (its mName)
//   folder <name>                a folder of the dialog
//   chain <name>                 a folder child of the folder above, heading a chain: the nodes
//                                below, up to the next "chain", "folder" or closing "end", form it
//   node <kind> <name>           a node of the chain being written, after the node before it; <kind>
//                                is a registered node kind ("Exchange", "Cancel Choices", ...).
//                                A composite kind (Choices, Conditional, Sequence, Parallel) opens:
//                                the "child" lines below belong to it until its "end"
//   child <kind> <name>          a child of the innermost open composite node, heading a chain of
//                                its own: the nodes below form it, up to the next "child" or "end".
//                                <kind> is a registered child kind ("Choice", "Pre-Choice",
//                                "Post-Choice", "Case", "Element", "PElement")
//   end                          closes the innermost open composite node: its chain goes on
//   set <member> <value>         a member of the object above (the dialog, a folder, a chain, a node,
//                                a child or a condition), by the member's name in its type's
//                                description (a member of a base part is found too; "a.b" names a
//                                member of a member), read from text by its type. "@<name>" names
//                                an object of the dialog: an id or link member takes its id
//   prop <key> <bool|int|float|string|symbol> <value>
//                                a key of the user properties of the object above (a folder, chain,
//                                node or child)
//   cond <type>                  a condition of the node or child above, in its condition set;
//                                <type> is a condition type ("DlgConditionTime", ...). "set" lines
//                                below it set the condition's members
//   line <id>                    a line of the Exchange node above: the line of language resource
//                                <id>, entered in its line collection and appended to its entries
//   note <name>                  a note of the Exchange node above, appended to its entries
//
// Ids: every folder, chain, node, child and condition gets the next id, from
// 1 up in the order of the description. A chain's or child's link names the
// first node of its chain; that node's previous link names the chain's head
// (its flag 4 says so), every other node's its predecessor, and each node's
// next link its successor. A node's name and id are entered in the dialog's
// indexes as its "node" line gives them. A bad line is refused with its number
// ("line N: why").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DlgDescription {

struct Setting {
  int32_t mLine = 0;
  std::string mMember;                             // "mPriority", "mVisCond.mbDiesOff"
  std::string mValue;                              // text, or "@name"
  bool mbReference = false;                        // "@name": mTarget holds the object's id
  uint64_t mTarget = 0;
};

struct Prop {
  int32_t mLine = 0;
  std::string mKey;
  std::string mType;                               // bool, int, float, string or symbol
  std::string mValue;
};

struct Condition {
  int32_t mLine = 0;
  uint64_t mID = 0;
  std::string mType;                               // the condition's type name
  std::vector<Setting> mSettings;
};

// An entry of an Exchange node: a line (by language resource id) or a note.
struct Entry {
  int32_t mLine = 0;
  bool mbNote = false;
  uint32_t mLangID = 0;                            // lines
  std::string mName;                               // notes
};

struct Node;

// A folder child ("chain") or a child of a composite node.
struct Child {
  int32_t mLine = 0;
  uint64_t mID = 0;
  std::string mKind;                               // "Folder Child" for a folder's chain
  std::string mName;
  std::vector<Setting> mSettings;
  std::vector<Prop> mProps;
  std::vector<Condition> mConditions;
  std::vector<Node> mChain;                        // the chain it heads, in order
};

struct Node {
  int32_t mLine = 0;
  uint64_t mID = 0;
  std::string mKind;
  std::string mName;
  std::vector<Setting> mSettings;
  std::vector<Prop> mProps;
  std::vector<Condition> mConditions;
  std::vector<Entry> mEntries;
  std::vector<Child> mChildren;                    // composite kinds
};

struct Folder {
  int32_t mLine = 0;
  uint64_t mID = 0;
  std::string mName;
  std::vector<Setting> mSettings;
  std::vector<Prop> mProps;
  std::vector<Child> mChains;
};

struct Dialog {
  std::string mFileName;
  std::vector<Setting> mSettings;
  std::vector<Folder> mFolders;
};

// The words of a line: runs of non-blanks, or a text with blanks in double
// quotes (the quotes dropped). False for a quote left open.
bool SplitWords(const std::string& line, std::vector<std::string>& words);
// A line cut at its first '#' outside quotes.
std::string WithoutComment(const std::string& line);
// A "set <member> <value>" line's words into a setting ("@name" marks a
// reference); false with the reason for a bad line.
bool ParseSetting(const std::vector<std::string>& words, int32_t line, Setting& out, std::string& why);

// Whether a node kind holds child sets (its children are listed after it).
bool IsCompositeKind(const std::string& kind);

// Fills an empty model from the description text; false with "line N: why"
// in error.
bool Parse(const std::string& text, Dialog& out, std::string& error);

}  // namespace DlgDescription
