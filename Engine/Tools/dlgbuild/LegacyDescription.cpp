// LegacyDescription (LegacyDescription.h): the legacy description reader.
#include "LegacyDescription.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "DlgDescription.h"
#include "DlgDescriptionBuild.h"
#include "dialog/dlg/Note.h"
#include "dialog/legacy/DialogResource.h"

namespace LegacyDescription {
namespace {

using Words = std::vector<std::string>;

// Reads a language line id from 0 to 0x7FFFFFFF in decimal, hex or octal. errno need not be
// checked: strtoll clamps an overflowing number to the 64-bit limits, and the range test refuses
// both.
bool LangID(const std::string& text, int32_t& out) {
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || n < 0 || n > 0x7FFFFFFFll) return false;
  out = static_cast<int32_t>(n);
  return true;
}

// Holds the reading position: the dialog, branch, item and exchange that following statements
// attach to, and the element that "set" changes. Statement moves these pointers, and opening an
// outer element clears the inner ones so that nothing attaches to an element of the previous one.
// The elements themselves are held by the resource's tables.
struct Reader {
  DialogResource& mRes;
  uint32_t mNextUID = 1;
  DialogDialog* mpDialog = nullptr;
  DialogBranch* mpBranch = nullptr;
  DialogItem* mpItem = nullptr;
  DialogExchange* mpExchange = nullptr;
  DialogBase* mpTarget = nullptr;                  // what "set" lines apply to

  explicit Reader(DialogResource& res) : mRes(res) {}

  // A new element of kind T under the kind's next id.
  template <class T>
  T* Add(Map<int32_t, Ptr<T>>& table, int32_t& id) {
    T* element = new T();
    element->mpResource = &mRes;
    element->mUID = mNextUID++;
    // Ids count within one table, unique ids across all of them: dialog, branch, item, item get
    // unique ids 1, 2, 3, 4 but table ids 1, 1, 1, 2. Size plus one is a free id because the
    // resource starts empty and nothing is removed while reading.
    id = static_cast<int32_t>(table.size()) + 1;
    table[id] = element;
    mpTarget = element;
    return element;
  }

  // Leaves the new item's id in mLastID so that the caller can enter it in the list it belongs to.
  // Clearing the exchange means a line or note needs a new "exchange" under this item first.
  DialogItem* AddItem(const std::string& name) {
    int32_t id = 0;
    mpItem = Add(mRes.mResItems, id);
    mpItem->mName = name.c_str();
    mpExchange = nullptr;
    mLastID = id;
    return mpItem;
  }

  bool Statement(const Words& w, int32_t line, std::string& why);
  int32_t mLastID = 0;
};

// Expects at least one word, as w[0] is read at once. On failure why holds the reason without a
// line number, which Make puts in front.
bool Reader::Statement(const Words& w, int32_t line, std::string& why) {
  const std::string& word = w[0];
  int32_t id = 0;
  if (word == "resource") return why = "the resource is named once, on the first line", false;
  if (word == "dialog") {
    if (w.size() != 2) return why = "dialog <name>", false;
    mpDialog = Add(mRes.mResDialogs, id);
    mpDialog->mName = w[1].c_str();
    mRes.mDialogs.Add(id);
    mpBranch = nullptr;
    mpItem = nullptr;
    mpExchange = nullptr;
    return true;
  }
  if (word == "branch") {
    if (w.size() != 2) return why = "branch <name>", false;
    if (!mpDialog) return why = "a branch belongs to a dialog", false;
    mpBranch = Add(mRes.mResBranches, id);
    mpBranch->mName = w[1].c_str();
    mpDialog->mBranches.Add(id);
    mpItem = nullptr;
    mpExchange = nullptr;
    return true;
  }
  if (word == "item" || word == "enter" || word == "exit") {
    if (w.size() != 2) return why = word + " <name>", false;
    if (!mpBranch) return why = "an " + word + " item belongs to a branch", false;
    AddItem(w[1]);
    // The three words differ only in the branch list that receives the item's id.
    DArray<int32_t>& list = word == "item" ? mpBranch->mItems : word == "enter" ? mpBranch->mEnterItems : mpBranch->mExitItems;
    list.Add(mLastID);
    return true;
  }
  if (word == "solo") {
    if (w.size() != 2) return why = "solo <name>", false;
    AddItem(w[1]);
    mRes.mSoloItems.Add(mLastID);
    // A solo item ends the current dialog and branch, so the next "item" needs a new branch and
    // that branch a new dialog. mpItem stays set, which lets exchanges follow the solo item.
    mpDialog = nullptr;
    mpBranch = nullptr;
    return true;
  }
  if (word == "exchange") {
    if (w.size() != 1) return why = "exchange takes no words", false;
    if (!mpItem) return why = "an exchange belongs to an item", false;
    mpExchange = Add(mRes.mResExchanges, id);
    mpItem->mExchanges.Add(id);
    return true;
  }
  if (word == "line") {
    int32_t langID = 0;
    if (w.size() != 2 || !LangID(w[1], langID)) return why = "line <language line id>", false;
    if (!mpExchange) return why = "a line belongs to an exchange", false;
    DialogExchange* exchange = mpExchange;
    DialogLine* element = Add(mRes.mResLines, id);
    element->mLangResProxy.mLangID = langID;
    exchange->mElems.Add({id, DialogExchange::ExchangeElem::eLine});
    return true;
  }
  if (word == "note") {
    if (w.size() != 2) return why = "note <text>", false;
    if (!mpExchange) return why = "a note belongs to an exchange", false;
    Note* note = nullptr;
    // The note's id comes from the exchange's own collection, so a note uses up neither a table id
    // nor a number from mNextUID.
    const int32_t noteID = mpExchange->mNotes.AddNote(&note);
    if (!note) return why = "no memory for a note", false;
    note->mName = w[1].c_str();
    mpExchange->mElems.Add({noteID, DialogExchange::ExchangeElem::eNote});
    // A "set" after a note changes the exchange, not the note and not a line read before it.
    mpTarget = mpExchange;
    return true;
  }
  if (word == "text") {
    int32_t langID = 0;
    if (w.size() != 3 || !LangID(w[2], langID)) return why = "text <name> <language line id>", false;
    // Only the "set" target moves to the text. The current exchange stays open, so a "line" after
    // this still joins it.
    DialogText* text = Add(mRes.mResTexts, id);
    text->mName = w[1].c_str();
    text->mLangResProxy.mLangID = langID;
    mRes.mTexts.Add(id);
    return true;
  }
  if (word == "set") {
    if (w.size() == 3 && !mpTarget) return why = "nothing above to set a member of", false;
    DlgDescription::Setting setting;
    if (!DlgDescription::ParseSetting(w, line, setting, why)) return false;
    if (setting.mbReference) return why = "a legacy element takes no @ reference", false;
    std::string error;
    // The element supplies both its description and the matching object address, so members of its
    // concrete kind are found as well as those of its base part.
    if (!DlgDescription::ApplyMemberSettings(mpTarget->GetDialogBase(), mpTarget->GetMetaClassDescription(), {setting},
                                             error)) {
      // The message already carries the line's number.
      why = error.substr(error.find(": ") + 2);
      return false;
    }
    return true;
  }
  return why = "unknown statement " + word, false;
}

}  // namespace

// The first line that holds a word decides. Text with only blanks and comments, or with an
// unclosed quote before that point, is not legacy.
bool IsLegacy(const std::string& text) {
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    std::vector<std::string> words;
    if (!DlgDescription::SplitWords(DlgDescription::WithoutComment(raw), words)) return false;
    if (!words.empty()) return words[0] == "resource";
  }
  return false;
}

bool Make(const std::string& text, DialogResource& res, std::string& fileName, std::string& error) {
  Reader reader(res);
  std::istringstream lines(text);
  std::string raw;
  int32_t number = 0;
  bool named = false;
  while (std::getline(lines, raw)) {
    // Blank and comment lines count too, so the number in a message matches the line in the text.
    ++number;
    Words words;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (!DlgDescription::SplitWords(DlgDescription::WithoutComment(raw), words)) {
      return error = at + "a quote is not closed", false;
    }
    if (words.empty()) continue;
    if (!named) {
      if (words[0] != "resource" || words.size() != 2 || words[1].empty()) {
        return error = at + "the description starts with resource <file name>", false;
      }
      fileName = words[1];
      named = true;
      continue;
    }
    std::string why;
    if (!reader.Statement(words, number, why)) return error = at + why, false;
  }
  if (!named) {
    return error = "line " + std::to_string(number + 1) + ": the description starts with resource <file name>", false;
  }
  // With three dialogs the ids 1 to 3 are taken and the next is 4. The counters are set only after
  // every statement has succeeded; a failed read leaves them as they were.
  res.miNextDialogID = static_cast<int32_t>(res.mResDialogs.size()) + 1;
  res.miNextBranchID = static_cast<int32_t>(res.mResBranches.size()) + 1;
  res.miNextItemID = static_cast<int32_t>(res.mResItems.size()) + 1;
  res.miNextExchangeID = static_cast<int32_t>(res.mResExchanges.size()) + 1;
  res.miNextLineID = static_cast<int32_t>(res.mResLines.size()) + 1;
  res.miNextTextID = static_cast<int32_t>(res.mResTexts.size()) + 1;
  return true;
}

}  // namespace LegacyDescription
