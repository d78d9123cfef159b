// PlatformFolders: the folders of a POSIX desktop that the platform starts from.
#include "platform/base/PlatformFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

String WithSlash(const String& path) {
  String result(path);
  if (result.empty() || result[result.size() - 1] != '/') result += "/";
  return result;
}

String GetHomeFolder() {
  const char* home = getenv("HOME");
  if (IsAbsolute(home)) return String(home);
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && IsAbsolute(entry->pw_dir)) return String(entry->pw_dir);
  return String();
}

// The XDG_DOCUMENTS_DIR line of a user-dirs file: "$HOME/..." or an
// absolute path, in double quotes. Empty when absent or of another form.
String ReadDocumentsDir(const String& file, const String& home) {
  FILE* in = fopen(file.c_str(), "r");
  if (in == nullptr) return String();
  char line[1024];
  String result;
  while (fgets(line, sizeof(line), in) != nullptr) {
    static const char kKey[] = "XDG_DOCUMENTS_DIR=\"";
    if (strncmp(line, kKey, sizeof(kKey) - 1) != 0) continue;
    String value(line + sizeof(kKey) - 1);
    const uint32_t quote = value.find('"');
    if (quote == String::npos) break;
    value = value.Substr(0, quote);
    if (value.StartsWith(String("$HOME"))) value = home + value.Substr(5);
    if (value.size() > 0 && value[0] == '/') result = value;
    break;
  }
  fclose(in);
  while (result.size() > 1 && result[result.size() - 1] == '/') result.resize(result.size() - 1);
  return result;
}

}  // namespace

String PlatformGetDocumentsFolder() {
  const String home = GetHomeFolder();
  if (home.empty()) return String();
  const char* config = getenv("XDG_CONFIG_HOME");
  const String configFolder = IsAbsolute(config) ? WithSlash(String(config)) : WithSlash(home) + ".config/";
  const String documents = ReadDocumentsDir(configFolder + "user-dirs.dirs", home);
  if (!documents.empty()) return documents;
  return WithSlash(home) + "Documents";
}

String PlatformGetExecutablePath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return String();
  return String(path, path + n);
}

String PlatformMakeFolderName(const String& projectName) {
  String name(projectName);
  for (uint32_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|')
      name[i] = '_';
  }
  if (name.empty() || name == "." || name == "..") return String("default");
  return name;
}
