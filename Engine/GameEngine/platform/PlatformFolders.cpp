// PlatformFolders: the user-data and scratch folders of a POSIX desktop.
#include "platform/PlatformFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/ResourceDirectory.h"

namespace {

// Works out the current user's folders from environment variables with fallbacks, and puts
// directory locations over two of them. An empty string is the failure value of the path
// functions: the location functions turn it into a null pointer and false. Building the scratch
// path also creates its per-user level on disk, while the user-data path is only composed as text.
const char kVendorFolder[] = "Kestrove Games";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

String WithSlash(const String& path) {
  String result(path);
  if (result.empty() || result[result.size() - 1] != '/') result += "/";
  return result;
}

String GetHomeFolder() {
  const char* home = getenv("HOME");
  // A relative or empty HOME is passed over for the password database, so a result that is not
  // empty starts with '/'.
  if (IsAbsolute(home)) return String(home);
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && IsAbsolute(entry->pw_dir)) return String(entry->pw_dir);
  return String();
}

// Makes `folder` (no final '/') when missing; true when it is then a private
// folder of this user: a real folder, not a link, owned by us, no group or
// other access.
bool MakePrivateFolder(const String& folder) {
  // The result is ignored because the folder may already exist; the lstat below decides for both
  // cases.
  mkdir(folder.c_str(), 0700);
  struct stat st;
  // lstat looks at the name itself, so a link to a folder fails S_ISDIR, where stat would follow
  // it.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  // An existing folder of ours is tightened, not refused: mode 0755 & 07700 gives 0700.
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), st.st_mode & 07700) != 0) return false;
  return true;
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
    // Substr(5) drops "$HOME" and keeps the slash: "$HOME/Docs" with home "/home/u" becomes
    // "/home/u/Docs".
    if (value.StartsWith(String("$HOME"))) value = home + value.Substr(5);
    if (value.size() > 0 && value[0] == '/') result = value;
    break;
  }
  // Trailing slashes are then trimmed, but a lone "/" stays, so a root path does not turn into the
  // empty "absent" answer.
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
  // readlink writes no terminating zero, so the string is built from the returned length.
  return String(path, path + n);
}

String PlatformMakeFolderName(const String& projectName) {
  String name(projectName);
  for (uint32_t i = 0; i < name.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and get replaced.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|')
      name[i] = '_';
  }
  // "a/b:c" has become "a_b_c" by now. The dot names hold no replaced character, yet would lead to
  // the vendor folder itself or its parent.
  if (name.empty() || name == "." || name == "..") return String("default");
  return name;
}

String PlatformGetUserDataFolder(const String& projectName) {
  String base;
  const char* dataHome = getenv("XDG_DATA_HOME");
  if (IsAbsolute(dataHome)) {
    base = WithSlash(String(dataHome));
  } else {
    const String home = GetHomeFolder();
    if (home.empty()) return String();
    base = WithSlash(home) + ".local/share/";
  }
  return base + kVendorFolder + "/" + PlatformMakeFolderName(projectName) + "/";
}

String PlatformGetTempFolder(const String& projectName) {
  const char* temp = getenv("TMPDIR");
  String base = WithSlash(String(IsAbsolute(temp) ? temp : "/tmp"));
  // The user id in the name gives each user a separate folder under a shared temp folder.
  const String userFolder = base + String::Format("%s-%u", kVendorFolder, static_cast<unsigned>(getuid()));
  // This must succeed before the path is handed out; the project level below it is not made here.
  if (!MakePrivateFolder(userFolder)) return String();
  return userFolder + "/" + PlatformMakeFolderName(projectName) + "/";
}

bool PlatformCreateUserLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name, const String& projectName) {
  out = nullptr;
  const String folder = PlatformGetUserDataFolder(projectName);
  if (!folder.empty()) out = ResourceConcreteLocation_Directory::FindOrCreate(name, folder, true);
  return out != nullptr;
}

bool PlatformCreateTempLocation(Ptr<ResourceConcreteLocation>& out, const Symbol& name, const String& projectName) {
  out = nullptr;
  const String folder = PlatformGetTempFolder(projectName);
  if (!folder.empty()) out = ResourceConcreteLocation_Directory::FindOrCreate(name, folder, true);
  return out != nullptr;
}

bool PlatformCreateDiskCacheLocation(Ptr<ResourceConcreteLocation>& out, const Symbol&, const String&) {
  out = nullptr;
  return false;
}
