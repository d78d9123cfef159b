// chorebuild: makes a chore (the "chore") from a small text description
// (ChoreDescription.h), or a style guide ("style") from one whose first
// statement is "style" (StyleDescription.h), and writes it with the engine's
// own serialiser, so that a game's chores and guides are made by the engine's
// code. Beside a guide it writes the project's acting defaults
// (project_auto_acting.prop) and idle slot defaults (project_idle.prop).
//
// A description whose first statement is "phonemes" makes a phoneme table
// ("ptable") instead: one "entry <phoneme> <animation file> [<contribution>
// [<time scale>]]" line per mouth shape.
//
// Usage:
//   chorebuild <description> <output folder>     writes the chore, guide or phoneme table
// The result is read back through the engine's reader before it is written,
// so a file the engine would refuse or repair is not written. Each look-at
// track's "look" file is written beside a chore: a plain look-at, since the
// track's own keys say what turns towards what.
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChoreDescription.h"
#include "StyleDescription.h"
#include "ToolObjectFiles.h"
#include "chore/ActingKeys.h"
#include "chore/Chore.h"
#include "chore/IdleManager.h"
#include "chore/PhonemeTable.h"
#include "chore/Procedural_LookAt.h"
#include "chore/StyleGuide.h"
#include "resources/ResourceDirectory.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "chorebuild: %s\n", message.c_str());
  return 1;
}

// Writes the object to a memory stream and reads it back as the engine will;
// 0 with the copy read back in `check`, or 1 with a message.
template <class T>
int ReadBack(T& object, T& check, const std::string& path, const std::string& fileName) {
  if (!ToolObjectFiles::ReadBack(object, check, fileName)) {
    return Fail(path + ": the written " + fileName + " does not read back");
  }
  return 0;
}

// The project files of the acting defaults and the idle slots' defaults,
// written by the engine's own writers beside a guide.
int WriteActingProjectFiles(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The writers merge into a file that is there: each is written afresh.
  for (const char* name : {"project_auto_acting.prop", "project_idle.prop"}) std::remove((folder + name).c_str());
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ChoreBuild>/"), String(folder.c_str()), false);
  if (!location) return Fail("cannot open the folder " + folder);
  if (!WriteDefaultAutoActingSettings(location)) return Fail("cannot write project_auto_acting.prop");
  if (!IdleManager::WriteDefaultProjectProperties(location)) return Fail("cannot write project_idle.prop");
  return 0;
}

// The words of each statement of a description ('#' starts a comment).
std::vector<std::vector<std::string>> Statements(const std::string& text) {
  std::vector<std::vector<std::string>> statements;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> statement;
    for (std::string word; words >> word;) statement.push_back(word);
    if (!statement.empty()) statements.push_back(statement);
  }
  return statements;
}

bool IsPhonemeTable(const std::string& text) {
  const auto statements = Statements(text);
  return !statements.empty() && statements.front().front() == "phonemes";
}

int BuildPhonemeTable(const std::string& path, const std::string& text, const std::string& folder) {
  const auto statements = Statements(text);
  if (statements.front().size() != 2) return Fail(path + ": phonemes <file name>");
  const std::string fileName = statements.front()[1];
  PhonemeTable table, check;
  table.mName = String(fileName.c_str());
  for (size_t i = 1; i < statements.size(); ++i) {
    const std::vector<std::string>& w = statements[i];
    if (w[0] != "entry" || w.size() < 3 || w.size() > 5) {
      return Fail(path + ": entry <phoneme> <animation> [<contribution> [<time scale>]]");
    }
    Handle<Animation> animation;
    animation.SetObject(ResourceAddress(Symbol(w[2].c_str())));
    table.SetPhonemeAnimation(Symbol(w[1].c_str()), animation);
    PhonemeTable::PhonemeEntry& entry = table.mAnimations[Symbol(w[1].c_str())];
    char* end = nullptr;
    if (w.size() > 3 && (entry.mContributionScalar = std::strtof(w[3].c_str(), &end), *end)) {
      return Fail(path + ": bad contribution " + w[3]);
    }
    if (w.size() > 4 && (entry.mTimeScalar = std::strtof(w[4].c_str(), &end), *end)) {
      return Fail(path + ": bad time scale " + w[4]);
    }
  }
  if (ReadBack(table, check, path, fileName) != 0) return 1;
  const std::string outPath = folder + "/" + fileName;
  return ToolObjectFiles::Write(table, outPath) ? 0 : Fail("cannot write " + outPath);
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  std::string fileName, error;
  if (IsPhonemeTable(text.str())) return BuildPhonemeTable(path, text.str(), folder);
  if (StyleDescription::IsStyle(text.str())) {
    StyleGuide guide, check;
    if (!StyleDescription::Parse(text.str(), guide, fileName, error)) return Fail(path + ": " + error);
    if (ReadBack(guide, check, path, fileName) != 0) return 1;
    const std::string outPath = folder + "/" + fileName;
    if (!ToolObjectFiles::Write(guide, outPath)) return Fail("cannot write " + outPath);
    return WriteActingProjectFiles(folder);
  }
  Chore chore, check;
  std::vector<std::string> lookFiles;
  if (!ChoreDescription::Parse(text.str(), chore, fileName, error, &lookFiles)) return Fail(path + ": " + error);
  if (ReadBack(chore, check, path, fileName) != 0) return 1;
  // A track's object is stored as a handle by name, or inside the chore: one
  // that comes back without its name, or without its object, would play
  // nothing.
  for (int32_t i = 0; i < chore.GetNumResources(); ++i) {
    const ChoreResource* written = chore.GetResource(i);
    const ChoreResource* read = check.GetResource(i);
    if (written->mbEmbedded) {
      if (!read->mbEmbedded || !read->mhObject.GetHandleObjectPointer()) {
        return Fail(path + ": a track's object does not read back");
      }
    } else if (read->mhObject.GetObjectName() != written->mhObject.GetObjectName()) {
      return Fail(path + ": a track's object does not read back");
    }
  }
  const std::string outPath = folder + "/" + fileName;
  if (!ToolObjectFiles::Write(chore, outPath)) return Fail("cannot write " + outPath);
  for (const std::string& lookFile : lookFiles) {
    Procedural_LookAt look;
    const std::string lookPath = folder + "/" + lookFile;
    if (!ToolObjectFiles::Write(look, lookPath)) return Fail("cannot write " + lookPath);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Object tracks name their objects through handles, which the object
  // cache makes.
  ToolServices services(ToolServices::eWithObjectCache);
  if (argc == 3) return Build(argv[1], argv[2]);
  std::fprintf(stderr, "usage: chorebuild <description> <output folder>\n");
  return 1;
}
