// langbuild: makes a game's localised lines from a small text description
// (LangDescription.h): per language a line database ("landb") written with
// the engine's own serialiser, and per line the voice (a WAV file spoken by
// the espeak-ng synthesiser with the description's pinned voice and speed)
// and its lip-sync animation ("anm", a "Phoneme" track of the phonemes the
// synthesiser reported at their sample positions). A description whose
// database is a "langdb" gives that one single-language database instead
// (LangDescription.h).
//
// Usage:
//   langbuild <description> <output folder>   writes every language's database, voices and
//                                              lip-sync animations into the folder
//   langbuild --dump <file.landb>              reads a database through the engine's loader and
//                                              prints it: its ids and counts, then each line with
//                                              its resource name, alias, flags, voice and lip-sync
//                                              animation, and each local entry's language, speaker
//                                              and text
// Names print as text when they are the names langbuild gives the lines of
// that database (LangDescription.h), else as their numbers (a database
// keeps no texts of names). Each database is read back through the engine's
// reader before it is written, so a file the engine would refuse is not
// written. Exit status 0 on success, 1 with a message on standard error.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "LangDescription.h"
#include "LangDescriptionBuild.h"
#include "LangVoice.h"
#include "ToolObjectFiles.h"
#include "animation/playback/Animation.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageDatabase.h"
#include "text/language/LocalizeInfo.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "langbuild: %s\n", message.c_str());
  return 1;
}

bool WriteBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes the database to memory and reads it back as the engine will; true
// when the copy has the same lines with the same local entries.
bool ReadsBack(LanguageDB& db, const std::string& fileName) {
  LanguageDB check;
  if (!ToolObjectFiles::ReadBack(db, check, fileName)) return false;
  if (check.miUniqueID != db.miUniqueID || check.mLanguageResources.size() != db.mLanguageResources.size()) {
    return false;
  }
  for (const auto& [id, line] : db.mLanguageResources) {
    auto found = check.mLanguageResources.find(id);
    if (found == check.mLanguageResources.end() || found->second.mResName != line.mResName ||
        found->second.mLocalData.GetSize() != line.mLocalData.GetSize()) {
      return false;
    }
    for (int32_t i = 0; i < line.mLocalData.GetSize(); ++i) {
      const LanguageResLocal& a = line.mLocalData[i];
      const LanguageResLocal& b = found->second.mLocalData[i];
      if (a.mText != b.mText || a.mPrefix != b.mPrefix || !(a.mLocalInfo == b.mLocalInfo)) return false;
    }
  }
  return true;
}

// Speaks one line and writes its voice and lip-sync animation.
bool MakeVoice(LangVoice::Speaker& speaker, const LangDescription::Description& model,
               const LangDescription::Line& line, const std::string& voice, const std::string& folder,
               std::string& error) {
  LangVoice::Speech speech;
  if (!speaker.Speak(line.mText, voice, model.mSpeed, speech, error)) return false;
  const std::string wavName = LangDescription::VoiceFileName(model.mDatabase, line.mID, line.mLanguage);
  const std::string anmName = LangDescription::PhonemeFileName(model.mDatabase, line.mID, line.mLanguage);
  if (!WriteBytes(LangDescription::WavBytes(speech.mSamples, speech.mSampleRate), folder + "/" + wavName)) {
    error = "cannot write " + folder + "/" + wavName;
    return false;
  }
  const uint32_t count = static_cast<uint32_t>(speech.mSamples.size());
  const float length = static_cast<float>(count) / static_cast<float>(speech.mSampleRate);
  Animation animation;
  if (!LangDescription::BuildPhonemeAnimation(
          LangDescription::MakePhonemeKeys(speech.mPhonemes, count, speech.mSampleRate), length, anmName,
          animation) ||
      !ToolObjectFiles::Write(animation, folder + "/" + anmName)) {
    error = "cannot write " + folder + "/" + anmName;
    return false;
  }
  return true;
}

// A database named "<name>.langdb": the game's single-language database
// that legacy dialogs read their lines from, holding the lines of the
// header's first language by id with their speaker and text, without voices.
int BuildGameDatabase(const LangDescription::Description& model, const std::string& path, const std::string& folder) {
  LanguageDatabase db;
  db.mName = model.mDatabase.c_str();
  for (const LangDescription::Line& line : model.mLines) {
    if (line.mLanguage != model.mLanguages.front().mName) continue;
    LanguageResource& res = db.mLanguageResources[static_cast<int32_t>(line.mID)];
    res.SetId(static_cast<int32_t>(line.mID));
    res.mPrefix = line.mSpeaker.c_str();
    res.mText = line.mText.c_str();
  }
  LanguageDatabase check;
  if (!ToolObjectFiles::ReadBack(db, check, model.mDatabase) ||
      check.mLanguageResources.size() != db.mLanguageResources.size()) {
    return Fail(path + ": the written " + model.mDatabase + " does not read back");
  }
  if (!ToolObjectFiles::Write(db, folder + "/" + model.mDatabase)) return Fail("cannot write " + folder + "/" + model.mDatabase);
  return 0;
}

int Build(const std::string& path, const std::string& folder) {
  std::ifstream in(path);
  if (!in) return Fail("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  LangDescription::Description model;
  std::string error;
  if (!LangDescription::Parse(text.str(), model, error)) return Fail(path + ": " + error);
  const std::string gameExtension = ".langdb";
  if (model.mDatabase.size() > gameExtension.size() &&
      model.mDatabase.compare(model.mDatabase.size() - gameExtension.size(), gameExtension.size(), gameExtension) == 0) {
    return BuildGameDatabase(model, path, folder);
  }
  LangVoice::Speaker speaker;
  if (!speaker.IsReady()) {
    return Fail("the espeak-ng speech synthesiser did not start; scripts/install-deps.sh installs espeak-ng");
  }
  for (const LangDescription::Language& language : model.mLanguages) {
    const std::string fileName = LangDescription::DatabaseFileName(model.mDatabase, language.mName);
    LanguageDB db;
    if (!LangDescription::BuildDatabase(model, language.mName, db, error)) return Fail(path + ": " + error);
    for (const LangDescription::Line& line : model.mLines) {
      if (line.mLanguage != language.mName) continue;
      if (!MakeVoice(speaker, model, line, language.mVoice, folder, error)) {
        return Fail(path + ": line " + std::to_string(line.mLine) + ": " + error);
      }
    }
    if (!ReadsBack(db, fileName)) return Fail(path + ": the written " + fileName + " does not read back");
    if (!ToolObjectFiles::Write(db, folder + "/" + fileName)) {
      return Fail("cannot write " + folder + "/" + fileName);
    }
  }
  return 0;
}

// A name as langbuild gives it for this line, or its number.
std::string NameText(const Symbol& name, const std::string& base, uint32_t id, const std::string& language) {
  const std::string candidates[] = {LangDescription::LineResourceName(base, id),
                                    LangDescription::VoiceFileName(base, id, language),
                                    LangDescription::PhonemeFileName(base, id, language)};
  for (const std::string& candidate : candidates) {
    if (Symbol(candidate.c_str()) == name) return candidate;
  }
  return "#" + std::to_string(name.GetCRC());
}

std::string LanguageText(int32_t number) {
  const String name = LocalizeInfo::GetLanguageName(number);
  return name.empty() ? "language " + std::to_string(number) : std::string(name.c_str());
}

int Dump(const std::string& path) {
  LanguageDB db;
  if (!ToolObjectFiles::Read(db, path, true)) return Fail("cannot read " + path);
  // "<base>_<language>.landb": the names langbuild gives its lines.
  std::string file = path.substr(path.find_last_of('/') + 1);
  file = file.substr(0, file.rfind('.'));
  const size_t split = file.rfind('_');
  const std::string base = split == std::string::npos ? file : file.substr(0, split);
  const std::string language = split == std::string::npos ? std::string() : file.substr(split + 1);
  std::printf("database %s: id %d, project %u, next line %d, flags 0x%x, %d lines, %d flag names, %d id ranges\n",
              path.substr(path.find_last_of('/') + 1).c_str(), db.miUniqueID, db.mProjectID, db.miNextUniqueID,
              db.mFlags.mFlags, static_cast<int>(db.mLanguageResources.size()),
              static_cast<int>(db.mRegistry.mFlagIndexMap.size()), db.mExpandedIDRanges.GetSize());
  for (const auto& [id, line] : db.mLanguageResources) {
    std::printf("line %u %s alias %u flags 0x%x\n", id, NameText(line.mResName, base, id, language).c_str(),
                line.mIDAlias, line.mFlags.mFlags);
    std::printf("  voice %s\n", NameText(line.mhVoiceData.GetObjectName(), base, id, language).c_str());
    std::printf("  lip sync %s\n", NameText(line.mhAnimation.GetObjectName(), base, id, language).c_str());
    for (const LanguageResLocal& local : line.mLocalData) {
      const uint32_t info = local.mLocalInfo.mFlags.mFlags;
      std::printf("  %s flags 0x%x \"%s\": \"%s\"\n", LanguageText(static_cast<int32_t>(info & 0xFF)).c_str(),
                  info >> 8, local.mPrefix.c_str(), local.mText.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Lines name their voices and animations through handles, which the
  // object cache makes.
  ToolServices services(ToolServices::eWithObjectCache);
  if (argc == 3 && std::string(argv[1]) == "--dump") return Dump(argv[2]);
  if (argc == 3) return Build(argv[1], argv[2]);
  std::fprintf(stderr, "usage: langbuild <description> <output folder>\n       langbuild --dump <file.landb>\n");
  return 1;
}
