// PlatformFolders: the user-data and scratch folders of a POSIX desktop.
#include "platform/PlatformFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

#include "resources/ResourceDirectory.h"

namespace {

const char kVendorFolder[] = "Kestrove Games";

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

// Makes `folder` (no final '/') when missing; true when it is then a private
// folder of this user: a real folder, not a link, owned by us, no group or
// other access.
bool MakePrivateFolder(const String& folder) {
  mkdir(folder.c_str(), 0700);
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), st.st_mode & 07700) != 0) return false;
  return true;
}

}  // namespace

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
  const String userFolder = base + String::Format("%s-%u", kVendorFolder, static_cast<unsigned>(getuid()));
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
