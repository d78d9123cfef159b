/*
 * Reads a description in one pass into a Description and derives the build's file and resource
 * names. Parse carries the open line block and the keys given in it from statement to statement; a
 * block is checked for its text when the next line statement or the end of the input closes it.
 * The first refusal stops the parse and leaves what was read so far in the model. A line's
 * resource, voice and animation names share the stem that BaseName gives.
 */
#include "LangDescription.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "text/language/LanguageDB.h"
#include "text/language/LocalizeInfo.h"

namespace LangDescription {

namespace {

// Dropping '\r' as well lets files with CRLF line ends parse, since getline removes just the '\n'.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which UTF-8 bytes above 127 are where char is
  // signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The blank-separated words of a value.
std::vector<std::string> Words(const std::string& value) {
  std::istringstream in(value);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Words [first, last) joined by single blanks.
std::string Join(const std::vector<std::string>& words, size_t first, size_t last) {
  std::string out;
  for (size_t i = first; i < last; ++i) out += (i > first ? " " : "") + words[i];
  return out;
}

// A whole decimal or 0x hexadecimal number within [low, high].
bool Number(const std::string& text, uint64_t low, uint64_t high, uint64_t& out) {
  // strtoull accepts a sign and would wrap "-1" to a huge value, so signs are refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but doesn't clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || n < low || n > high) return false;
  out = n;
  return true;
}

}  // namespace

bool Parse(const std::string& text, Description& out, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int32_t number = 0;
  // Points into out.mLines, whose push_back may move the lines; it is set again right after each
  // push_back.
  Line* block = nullptr;                           // the line being written
  std::set<std::string> blockKeys;                 // keys given in it
  // Keyed by the number, not its spelling, so 101 and 0x65 count as the same id.
  std::set<std::pair<uint32_t, std::string>> seen;  // (id, language) pairs
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  auto endBlock = [&]() {
    if (block && block->mText.empty()) {
      // The error should name the line where the incomplete block starts, not the later one that
      // closed it.
      number = block->mLine;
      return fail("line " + std::to_string(block->mID) + " in " + block->mLanguage + " has no text");
    }
    return true;
  };
  while (std::getline(in, raw)) {
    ++number;
    // A '#' starts a comment, also inside a value.
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    const std::string statement = Trim(raw);
    if (statement.empty()) continue;
    // The first colon splits the statement, so "text: Wait: here" keeps "Wait: here" as its value.
    const size_t colon = statement.find(':');
    if (colon == std::string::npos) return fail("expected \"key: value\"");
    const std::string key = Trim(statement.substr(0, colon));
    const std::string value = Trim(statement.substr(colon + 1));
    // An empty mDatabase means the database statement hasn't come yet, which is why out must come
    // in empty.
    if (out.mDatabase.empty() && key != "database") return fail("the description starts with \"database:\"");
    uint64_t n = 0;
    if (key == "database") {
      if (!out.mDatabase.empty()) return fail("a second database");
      if (value.empty() || value.find_first_of(" \t/\\") != std::string::npos) return fail("database needs a file name");
      out.mDatabase = value;
    } else if (key == "id" || key == "project" || key == "speed" || key == "language") {
      // block stays set from the first accepted line statement on, so the header can't be
      // reopened.
      if (block) return fail(key + " belongs in the header, before the first line");
      if (key == "id") {
        if (!Number(value, 0, 0x1FF, n)) return fail("id is a number from 0 to 511");
        out.mDatabaseID = static_cast<int32_t>(n);
      } else if (key == "project") {
        if (!Number(value, 0, 0x7FF, n)) return fail("project is a number from 0 to 2047");
        out.mProjectID = static_cast<uint32_t>(n);
      } else if (key == "speed") {
        if (!Number(value, 80, 450, n)) return fail("speed is a number of words per minute from 80 to 450");
        out.mSpeed = static_cast<int32_t>(n);
      } else {
        // The voice is the last word; the name may have blanks ("simple chinese").
        const std::vector<std::string> words = Words(value);
        // "simple chinese zh" splits into the name "simple chinese" and the voice "zh"; a single
        // word can't give both.
        if (words.size() < 2) return fail("language needs a language name and a voice");
        Language language;
        language.mLine = number;
        language.mName = Lower(Join(words, 0, words.size() - 1));
        language.mVoice = words.back();
        if (LocalizeInfo::GetLanguageNumber(Symbol(language.mName.c_str())) == 0) {
          return fail("unknown language " + language.mName);
        }
        // Names are compared in lower case, so "French" and "french" are the same language.
        for (const Language& other : out.mLanguages) {
          if (other.mName == language.mName) return fail("language " + language.mName + " given twice");
        }
        out.mLanguages.push_back(std::move(language));
      }
    } else if (key == "line") {
      // This must run while block still points at the previous line, before the new one replaces
      // it.
      if (!endBlock()) return false;
      if (out.mLanguages.empty()) return fail("no language before the first line");
      const std::vector<std::string> words = Words(value);
      if (words.size() < 2) return fail("line needs a line id and a language");
      const std::string& idText = words[0];
      if (!Number(idText, 1, 0xFFFFFFFFull, n)) return fail("bad line id " + idText);
      const std::string language = Lower(Join(words, 1, words.size()));
      const bool known = std::any_of(out.mLanguages.begin(), out.mLanguages.end(),
                                     [&](const Language& l) { return l.mName == language; });
      if (!known) return fail("language " + language + " is not in the header");
      if (!seen.insert({static_cast<uint32_t>(n), language}).second) {
        return fail("line " + idText + " in " + language + " given twice");
      }
      Line line;
      line.mLine = number;
      line.mID = static_cast<uint32_t>(n);
      line.mLanguage = language;
      out.mLines.push_back(std::move(line));
      block = &out.mLines.back();
      // Without this the second block's text would be refused as a repeat.
      blockKeys.clear();
    } else if (key == "speaker" || key == "text") {
      if (!block) return fail(key + " outside a line");
      if (!blockKeys.insert(key).second) return fail(key + " given twice in one line");
      if (key == "speaker") {
        block->mSpeaker = value;
      } else {
        // Catches "text:" with nothing, or just a comment, after it; endBlock catches a block
        // without any text statement.
        if (value.empty()) return fail("empty text");
        block->mText = value;
      }
    } else {
      return fail("unknown key \"" + key + "\"");
    }
  }
  // The last block has no later line statement to close it.
  if (!endBlock()) return false;
  if (out.mDatabase.empty()) {
    number = 0;
    return fail("no database statement");
  }
  if (out.mLanguages.empty()) return fail("no language");
  return true;
}

// Cuts at the last dot: "Guard.dlog" gives "guard", and "a.b.dlog" gives "a.b".
std::string BaseName(const std::string& database) {
  const size_t dot = database.rfind('.');
  return Lower(dot == std::string::npos ? database : database.substr(0, dot));
}

std::string DatabaseFileName(const std::string& database, const std::string& language) {
  // The returned std::string is built from the characters before the temporaries of this
  // expression are destroyed.
  return LanguageDB::MakeLanguageFileName(String(database.c_str()), String(language.c_str())).c_str();
}

// The id is written in decimal however the description spelt it: 0x65 in guard.dlog gives
// "guard_101.lang".
std::string LineResourceName(const std::string& database, uint32_t id) {
  return BaseName(database) + "_" + std::to_string(id) + ".lang";
}

// A language name of several words keeps its blanks, as in "guard_101_simple chinese.wav".
std::string VoiceFileName(const std::string& database, uint32_t id, const std::string& language) {
  return BaseName(database) + "_" + std::to_string(id) + "_" + Lower(language) + ".wav";
}

std::string PhonemeFileName(const std::string& database, uint32_t id, const std::string& language) {
  return BaseName(database) + "_" + std::to_string(id) + "_" + Lower(language) + ".anm";
}

}  // namespace LangDescription
