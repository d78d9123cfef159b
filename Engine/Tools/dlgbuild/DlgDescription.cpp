// DlgDescription (DlgDescription.h): the description reader.
#include "DlgDescription.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace DlgDescription {

// The words of a line: runs of non-blanks, or a text with blanks in double
// quotes (the quotes dropped). False for a quote left open.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  // Example: in `node "Cancel Choices" c1` the quotes stand at 5 and 20, so the second word is the
  // 20 - 5 - 1 = 14 characters from 6, and three words come out. A pair of quotes with nothing
  // between them gives an empty word, which callers have to expect.
  size_t i = 0;
  while (i < line.size()) {
    // The cast matters for bytes above 127: isspace is undefined for the negative values a plain
    // char may give.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    // A quote opens a quoted word only where a word starts; inside a bare word it is an ordinary
    // character.
    size_t end = i;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

// Cuts a line at the first '#' outside quotes.
std::string WithoutComment(const std::string& line) {
  // Example: `set mName "a#b" # why` keeps the first '#' and is cut at the second. The quotes stay
  // in the result, because SplitWords still needs them.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return line.substr(0, i);
  }
  return line;
}

bool ParseSetting(const std::vector<std::string>& w, int32_t line, Setting& out, std::string& why) {
  // The comma form used for errors here and below assigns the reason first and then returns false.
  if (w.size() != 3) return why = "set <member> <value>", false;
  // A dotted path must have a name on both sides of each dot: "a.b" passes, while ".a", "a." and
  // "a..b" are refused.
  if (w[1].empty() || w[1].front() == '.' || w[1].back() == '.' || w[1].find("..") != std::string::npos) {
    return why = "bad member name " + w[1], false;
  }
  out = Setting();
  out.mLine = line;
  out.mMember = w[1];
  out.mValue = w[2];
  // Only the mark is noted here. The id stays 0 until Resolve, so a setting may name an object
  // that is declared further down.
  if (!w[2].empty() && w[2][0] == '@') {
    if (w[2].size() == 1) return why = "@ names no object", false;
    out.mbReference = true;
  }
  return true;
}

namespace {

using Words = std::vector<std::string>;

bool LangID(const std::string& text, uint32_t& out) {
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 0);
  // Base 0 also takes hexadecimal and octal, so "0x10" is 16 and "010" is 8. The minus sign is
  // refused by hand because strtoull would accept it and wrap the value; a number too large for
  // strtoull comes back as its maximum and fails the 32-bit limit. Zero is refused as well.
  if (text.empty() || text[0] == '-' || *end != '\0' || n == 0 || n > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(n);
  return true;
}

// What "set", "prop", "cond", "line" and "note" lines apply to.
struct Target {
  std::string mWhat;                               // for messages: "the dialog", "node hello"
  std::vector<Setting>* mpSettings = nullptr;
  std::vector<Prop>* mpProps = nullptr;            // null: no user properties
  std::vector<Condition>* mpConditions = nullptr;  // null: no conditions (the dialog, a folder, a condition)
  Node* mpNode = nullptr;                          // a node: its entries
};

// An open composite node and the chain that holds it.
struct Open {
  Node* mpNode = nullptr;
  std::vector<Node>* mpOuterChain = nullptr;
};

// Holds the parser's position between lines as raw pointers into the model's vectors. They stay
// valid because a vector grows only when no pointer still in use leads into its elements: while a
// composite node is open, new nodes go into its children's chains and never into the chain that
// holds it.
struct Reader {
  Dialog& mDialog;
  uint64_t mNextID = 1;
  Folder* mpFolder = nullptr;
  std::vector<Node>* mpChain = nullptr;           // the chain that "node" lines add to
  std::vector<Open> mOpen;                        // innermost last
  Target mTarget;                                 // what the last declaration made
  Target mConditionOwner;                         // the node or child above a "cond" line
  std::map<std::string, std::vector<uint64_t>> mNames;  // every object's name -> ids
  std::vector<Setting*> mReferences;              // "@name" settings, resolved at the end

  explicit Reader(Dialog& dialog) : mDialog(dialog) {}

  // A repeated name is accepted here and gets a second id; it becomes an error only if an "@name"
  // refers to it. Conditions are entered under their type, so two of one type in a dialog share a
  // name.
  uint64_t Name(const std::string& name) {
    const uint64_t id = mNextID++;
    mNames[name].push_back(id);
    return id;
  }

  void Declare(const std::string& what, std::vector<Setting>& settings, std::vector<Prop>* props,
               std::vector<Condition>* conditions, Node* node) {
    mTarget.mWhat = what;
    mTarget.mpSettings = &settings;
    mTarget.mpProps = props;
    mTarget.mpConditions = conditions;
    mTarget.mpNode = node;
    // The copy outlives the change that a "cond" line makes to mTarget, so several "cond" lines in
    // a row all reach the same node or child.
    mConditionOwner = mTarget;
  }

  bool Statement(const Words& w, int32_t line, std::string& why);
  bool Resolve(std::string& why);
};

// Expects at least one word, which Parse ensures by skipping blank lines. A declaration is checked
// first, then takes its id, is stored in the model, and only then is passed to Declare, so that
// the pointers kept lead to the stored object and not to the local one.
bool Reader::Statement(const Words& w, int32_t line, std::string& why) {
  const std::string& word = w[0];
  if (word == "dialog") return why = "the dialog is named once, on the first line", false;
  if (word == "folder") {
    if (w.size() != 2) return why = "folder <name>", false;
    if (!mOpen.empty()) return why = "node " + mOpen.back().mpNode->mName + " is not ended", false;
    mDialog.mFolders.emplace_back();
    mpFolder = &mDialog.mFolders.back();
    mpFolder->mLine = line;
    mpFolder->mID = Name(w[1]);
    mpFolder->mName = w[1];
    // Without this, a "node" line right after the folder would still land in the previous folder's
    // last chain.
    mpChain = nullptr;
    Declare("folder " + w[1], mpFolder->mSettings, &mpFolder->mProps, nullptr, nullptr);
    return true;
  }
  if (word == "chain") {
    if (w.size() != 2) return why = "chain <name>", false;
    if (!mpFolder) return why = "a chain needs a folder above", false;
    if (!mOpen.empty()) return why = "node " + mOpen.back().mpNode->mName + " is not ended", false;
    Child chain;
    chain.mLine = line;
    chain.mID = Name(w[1]);
    chain.mKind = "Folder Child";
    chain.mName = w[1];
    mpFolder->mChains.push_back(std::move(chain));
    Child& added = mpFolder->mChains.back();
    mpChain = &added.mChain;
    Declare("chain " + w[1], added.mSettings, &added.mProps, &added.mConditions, nullptr);
    return true;
  }
  if (word == "node") {
    if (w.size() != 3) return why = "node <kind> <name>", false;
    if (!mpChain) return why = "a node needs a chain or child above", false;
    Node node;
    node.mLine = line;
    node.mID = Name(w[2]);
    node.mKind = w[1];
    node.mName = w[2];
    mpChain->push_back(std::move(node));
    Node& added = mpChain->back();
    Declare("node " + w[2], added.mSettings, &added.mProps, &added.mConditions, &added);
    if (IsCompositeKind(added.mKind)) {
      Open open;
      open.mpNode = &added;
      // Nodes after the matching "end" continue in this chain, so its address is saved before
      // mpChain moves on to the children.
      open.mpOuterChain = mpChain;
      mOpen.push_back(open);
      mpChain = nullptr;  // until its first child
    }
    return true;
  }
  if (word == "child") {
    if (w.size() != 3) return why = "child <kind> <name>", false;
    if (mOpen.empty()) return why = "a child needs an open composite node above", false;
    Child child;
    child.mLine = line;
    child.mID = Name(w[2]);
    child.mKind = w[1];
    child.mName = w[2];
    // Nested composites must have been ended before this line can reach an outer node, since only
    // the innermost open one takes children.
    Node& owner = *mOpen.back().mpNode;
    owner.mChildren.push_back(std::move(child));
    Child& added = owner.mChildren.back();
    mpChain = &added.mChain;
    Declare("child " + w[2], added.mSettings, &added.mProps, &added.mConditions, nullptr);
    return true;
  }
  if (word == "end") {
    if (w.size() != 1) return why = "end takes no words", false;
    if (mOpen.empty()) return why = "no composite node is open", false;
    // Example: after `node Sequence s`, `child Element e`, `node Exchange x` and `end`, the next
    // node follows s in the outer chain, not x in e's chain.
    mpChain = mOpen.back().mpOuterChain;
    // With the target emptied, a "set", "prop", "cond", "line" or "note" straight after "end" is
    // refused instead of changing the last child.
    mTarget = Target();
    mTarget.mWhat = "the end of node " + mOpen.back().mpNode->mName;
    mConditionOwner = mTarget;
    mOpen.pop_back();
    return true;
  }
  if (word == "set") {
    // A wrong word count skips this test on purpose: ParseSetting then refuses the line with the
    // usage text before the null pointer could be used.
    if (w.size() == 3 && !mTarget.mpSettings) return why = "nothing above to set a member of", false;
    Setting setting;
    if (!ParseSetting(w, line, setting, why)) return false;
    // The setting's address is not recorded for Resolve yet, because a later push_back may move
    // the settings.
    mTarget.mpSettings->push_back(setting);
    return true;
  }
  if (word == "prop") {
    if (w.size() != 4) return why = "prop <key> <bool|int|float|string|symbol> <value>", false;
    if (!mTarget.mpProps) return why = mTarget.mWhat.empty() ? "nothing above to give properties" : mTarget.mWhat + " has no properties", false;
    if (w[2] != "bool" && w[2] != "int" && w[2] != "float" && w[2] != "string" && w[2] != "symbol") {
      return why = "unknown property type " + w[2], false;
    }
    Prop prop;
    prop.mLine = line;
    prop.mKey = w[1];
    prop.mType = w[2];
    prop.mValue = w[3];
    mTarget.mpProps->push_back(prop);
    return true;
  }
  if (word == "cond") {
    if (w.size() != 2) return why = "cond <type>", false;
    if (!mConditionOwner.mpConditions) return why = "a condition needs a node or child above", false;
    Condition condition;
    condition.mLine = line;
    condition.mID = Name(w[1]);
    condition.mType = w[1];
    mConditionOwner.mpConditions->push_back(condition);
    // From here "set" lines reach the condition. The new target has no node and no properties, so
    // an Exchange node's "line" and "note" lines have to come before its first "cond".
    mTarget = Target();
    mTarget.mWhat = "condition " + w[1];
    mTarget.mpSettings = &mConditionOwner.mpConditions->back().mSettings;
    return true;
  }
  if (word == "line" || word == "note") {
    const bool note = word == "note";
    if (w.size() != 2) return why = note ? "note <name>" : "line <language resource id>", false;
    Node* node = mTarget.mpNode;
    if (!node || node->mKind != "Exchange") return why = word + "s belong to an Exchange node", false;
    Entry entry;
    entry.mLine = line;
    entry.mbNote = note;
    if (note) {
      entry.mName = w[1];
    } else if (!LangID(w[1], entry.mLangID)) {
      return why = "bad language resource id " + w[1], false;
    }
    node->mEntries.push_back(entry);
    return true;
  }
  return why = "unknown statement " + word, false;
}

// Every "@name" becomes the id of the one object of that name.
bool Reader::Resolve(std::string& why) {
  // Runs after the whole text is read, when mNames holds every name, so forward and backward
  // references work alike. The dialog itself has no id and cannot be referred to. The first
  // failure stops the loop and carries the line of the setting, not the last line read.
  for (Setting* setting : mReferences) {
    const std::string name = setting->mValue.substr(1);
    const auto found = mNames.find(name);
    const std::string at = "line " + std::to_string(setting->mLine) + ": ";
    if (found == mNames.end()) return why = at + "no object is named " + name, false;
    if (found->second.size() != 1) return why = at + "more than one object is named " + name, false;
    setting->mTarget = found->second.front();
  }
  return true;
}

// Calls visit on an object's own settings and then on those of its conditions; a null `conditions`
// stands for the dialog and folders, which have none.
template <class Visit>
void VisitSettings(std::vector<Setting>& settings, std::vector<Condition>* conditions, Visit visit) {
  for (Setting& s : settings) visit(s);
  if (conditions) {
    for (Condition& c : *conditions) {
      for (Setting& s : c.mSettings) visit(s);
    }
  }
}

// Declared ahead because VisitChild and VisitChain call each other, one level deeper each time,
// down to chains without composite nodes. The visitor is passed by value, so it should keep its
// results through references, as the lambdas in Parse do.
template <class Visit>
void VisitChain(std::vector<Node>& chain, Visit visit);

template <class Visit>
void VisitChild(Child& child, Visit visit) {
  VisitSettings(child.mSettings, &child.mConditions, visit);
  VisitChain(child.mChain, visit);
}

template <class Visit>
void VisitChain(std::vector<Node>& chain, Visit visit) {
  for (Node& node : chain) {
    VisitSettings(node.mSettings, &node.mConditions, visit);
    for (Child& child : node.mChildren) VisitChild(child, visit);
  }
}

}  // namespace

// The match is exact: "Cancel Choices" is not composite and opens nothing. A kind listed here must
// be closed by "end" even when it has no children.
bool IsCompositeKind(const std::string& kind) {
  return kind == "Choices" || kind == "Conditional" || kind == "Sequence" || kind == "Parallel";
}

// On failure `out` keeps what was read up to the bad line, so callers should use it only when this
// returns true.
bool Parse(const std::string& text, Dialog& out, std::string& error) {
  Reader reader(out);
  std::istringstream lines(text);
  std::string raw;
  int32_t number = 0;
  bool named = false;
  while (std::getline(lines, raw)) {
    ++number;
    Words words;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (!SplitWords(WithoutComment(raw), words)) return error = at + "a quote is not closed", false;
    // Blank and comment lines are skipped but already counted, so messages match the line numbers
    // of the text.
    if (words.empty()) continue;
    if (!named) {
      if (words[0] != "dialog" || words.size() != 2 || words[1].empty()) {
        return error = at + "the description starts with dialog <file name>", false;
      }
      out.mFileName = words[1];
      reader.Declare("the dialog", out.mSettings, nullptr, nullptr, nullptr);
      named = true;
      continue;
    }
    std::string why;
    if (!reader.Statement(words, number, why)) return error = at + why, false;
  }
  if (!named) return error = "line " + std::to_string(number + 1) + ": the description starts with dialog <file name>", false;
  // Checked before the references, and reports the innermost open node at the line that declared
  // it.
  if (!reader.mOpen.empty()) {
    const Node& open = *reader.mOpen.back().mpNode;
    return error = "line " + std::to_string(open.mLine) + ": node " + open.mName + " is not ended", false;
  }
  // The settings are in place now: collect the references and resolve them.
  VisitSettings(out.mSettings, nullptr, [&](Setting& s) {
    if (s.mbReference) reader.mReferences.push_back(&s);
  });
  for (Folder& folder : out.mFolders) {
    VisitSettings(folder.mSettings, nullptr, [&](Setting& s) {
      if (s.mbReference) reader.mReferences.push_back(&s);
    });
    for (Child& chain : folder.mChains) {
      VisitChild(chain, [&](Setting& s) {
        if (s.mbReference) reader.mReferences.push_back(&s);
      });
    }
  }
  return reader.Resolve(error);
}

}  // namespace DlgDescription
