// LangDescription: reads the small text description of a game's localised
// lines into a plain model, which LangDescriptionBuild turns into one line
// database ("landb") per language; for the langbuild tool and for tests that
// need line databases.
//
// One statement per line, "key: value" ('#' starts a comment, blank lines
// are skipped; the value is the rest of the line with the blanks around it
// dropped, so a text may hold blanks, colons and any UTF-8). A header comes
// first, then one block per localised line (a line id in one language):
//
//   database: <name>          first statement: the dialog or collection the lines belong to, e.g.
//                             guard.dlog. Each language's database is written as <base>_<language>.landb
//                             (lower case; <base> is the name without its extension), the name a node
//                             dialog that keeps its lines per language looks for. A name ending in
//                             ".langdb" (e.g. inn.langdb) is instead the game's single-language
//                             database that legacy dialogs read: written under that name with the
//                             lines of the first language, without voices or lip sync
//   id: <n>                   the databases' id (0..511; default 0)
//   project: <n>              the databases' project id (0..2047; default 0)
//   speed: <n>                the speech speed in words per minute (80..450; default 150)
//   language: <name> <voice>  a language of the lines (one of the engine's language names, e.g.
//                             english, french, simple chinese) and, as the last word, the speech
//                             synthesiser's voice that speaks it (e.g. en, fr); at least one
//
//   line: <id> <language>     a localised line: its line id (1..4294967295, decimal or 0x hex) and
//                             a language of the header; each pair once
//   speaker: <text>           the speaker prefix of the line (may be left out: no prefix)
//   text: <text>              the line's text (required, not empty)
//
// Names the build gives (all lower case): the line's resource name
// <base>_<id>.lang (the same in every language, so a chore names one line
// whatever the game language), its voice <base>_<id>_<language>.wav and its
// lip-sync animation <base>_<id>_<language>.anm, whose "Phoneme" track holds
// the phonemes heard in the voice.
//
// A bad statement is refused with its line number ("line N: why").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LangDescription {

struct Language {
  int32_t mLine = 0;
  std::string mName;                               // "english", lower case
  std::string mVoice;                              // the synthesiser's voice, "en"
};

struct Line {
  int32_t mLine = 0;                               // where its block starts
  uint32_t mID = 0;
  std::string mLanguage;                           // lower case, one of the header's
  std::string mSpeaker;
  std::string mText;
};

struct Description {
  std::string mDatabase;                           // as written, "guard.dlog"
  int32_t mDatabaseID = 0;
  uint32_t mProjectID = 0;
  int32_t mSpeed = 150;
  std::vector<Language> mLanguages;                // in the order of the header
  std::vector<Line> mLines;                        // in the order of the description
};

// Fills an empty model from the description text; false with "line N: why"
// in error.
bool Parse(const std::string& text, Description& out, std::string& error);

// The names the build gives, from the database name as written.
std::string BaseName(const std::string& database);                      // "guard"
std::string DatabaseFileName(const std::string& database, const std::string& language);  // "guard_french.landb"
std::string LineResourceName(const std::string& database, uint32_t id);  // "guard_101.lang"
std::string VoiceFileName(const std::string& database, uint32_t id, const std::string& language);
std::string PhonemeFileName(const std::string& database, uint32_t id, const std::string& language);

}  // namespace LangDescription
