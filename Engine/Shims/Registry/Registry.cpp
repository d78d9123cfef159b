// Registry: section files written through a temporary file and rename.
#include "Registry/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex gLock;
std::string gFolder;       // set by tests; empty for the default
std::string gSweptFolder;  // the folder whose stale temporary files are gone
const char kTemporaryMark[] = ".ini.tmp";  // a section file's name, this and the writer's process id

using Entries = std::vector<std::pair<std::string, std::string>>;

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '=') out += "\\=";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// Splits one line at its first unescaped '=' and unescapes both halves.
bool ParseLine(const std::string& line, std::string& name, std::string& value) {
  std::string* out = &name;
  bool seenSeparator = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      const char next = line[++i];
      *out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else if (c == '=' && !seenSeparator) {
      seenSeparator = true;
      out = &value;
    } else {
      *out += c;
    }
  }
  return seenSeparator;
}

std::string Folder() {
  if (!gFolder.empty()) return gFolder;
  std::string base;
  const char* config = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  if (config != nullptr && config[0] == '/') base = config;
  else if (home != nullptr && home[0] == '/') base = std::string(home) + "/.config";
  else return std::string();
  return base + "/Kestrove Games/";
}

Entries ReadSection(const std::string& path) {
  Entries entries;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return entries;
  std::string line;
  int c;
  while (true) {
    c = fgetc(file);
    if (c == EOF || c == '\n') {
      std::string name, value;
      if (ParseLine(line, name, value)) entries.emplace_back(std::move(name), std::move(value));
      line.clear();
      if (c == EOF) break;
    } else {
      line += static_cast<char>(c);
    }
  }
  fclose(file);
  return entries;
}

bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The writer's process id when `name` is a section's temporary file, else 0.
pid_t TemporaryWriter(const std::string& name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos) return 0;
  const size_t digits = mark + sizeof(kTemporaryMark) - 1;
  if (digits == name.size() || name.size() - digits > 9) return 0;
  pid_t pid = 0;
  for (size_t i = digits; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

// A writer killed between writing its temporary file and the rename leaves
// the file behind. Once per folder, at its first use, the temporary files of
// processes that no longer run are removed, and this process's own (its
// writes all run under gLock, so none is under way).
void RemoveStaleTemporaries(const std::string& folder) {
  if (folder == gSweptFolder) return;
  gSweptFolder = folder;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const pid_t writer = TemporaryWriter(entry->d_name);
    if (writer <= 0 || (writer != getpid() && (kill(writer, 0) == 0 || errno != ESRCH))) continue;
    const std::string path = folder + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(listing);
}

// Makes a rename in `folder` survive a power cut.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool WriteSection(const std::string& folder, const std::string& path, const Entries& entries) {
  if (!MakeFolders(folder)) return false;
  std::string text;
  for (const auto& [name, value] : entries) text += Escape(name) + "=" + Escape(value) + "\n";
  const std::string temporary = path + ".tmp" + std::to_string(getpid());  // kTemporaryMark's form
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) { ok = false; break; }
    done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  if (ok) SyncFolder(folder);
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

std::string RegistrySectionFileName(const std::string& section) {
  std::string out;
  for (size_t i = 0; i < section.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(section[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                       c == ' ' || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return (out.empty() ? std::string("%") : out) + ".ini";
}

bool RegistryWrite(const std::string& section, const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> guard(gLock);
  const std::string folder = Folder();
  if (folder.empty()) return false;
  RemoveStaleTemporaries(folder);
  const std::string path = folder + RegistrySectionFileName(section);
  Entries entries = ReadSection(path);
  bool replaced = false;
  for (auto& entry : entries) {
    if (SameName(entry.first, name)) {
      entry.second = value;
      replaced = true;
      break;
    }
  }
  if (!replaced) entries.emplace_back(name, value);
  return WriteSection(folder, path, entries);
}

bool RegistryRead(const std::string& section, const std::string& name, std::string& value) {
  std::lock_guard<std::mutex> guard(gLock);
  const std::string folder = Folder();
  if (folder.empty()) return false;
  RemoveStaleTemporaries(folder);
  for (const auto& entry : ReadSection(folder + RegistrySectionFileName(section))) {
    if (SameName(entry.first, name)) {
      value = entry.second;
      return true;
    }
  }
  return false;
}

void RegistrySetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(gLock);
  gFolder = folder;
  if (!gFolder.empty() && gFolder.back() != '/') gFolder += '/';
}

std::string RegistryGetFolder() {
  std::lock_guard<std::mutex> guard(gLock);
  return Folder();
}
