// ResourceDirectory: the directory registry, the shared operations, the POSIX
// folder listing and file operations, and the directory location.
#include "resources/ResourceDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/DateStamp.h"
#include "core/ScopedCriticalSection.h"
#include "resources/DataStreamFile.h"

namespace {

// Every directory made by GetOrCreate, oldest at the head.
LinkedList<ResourceDirectory, 0> sDirectories;

CriticalSection& GetRegistryLock() {
  static CriticalSection* lock = new CriticalSection;  // never destroyed, like the location locks
  return *lock;
}

bool EndsWithSlash(const String& text) { return !text.empty() && text[text.size() - 1] == '/'; }

// Whether `entry` in `folder` is a regular file (a link is followed to a
// regular file). Folders, devices, pipes and sockets are not resources: a pipe
// would block the reader forever.
bool IsListableFile(const String& folder, const char* entry) {
  const String path = folder + entry;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

int64_t ToSeconds(const struct statx_timestamp& stamp) { return static_cast<int64_t>(stamp.tv_sec); }

}  // namespace

// --- ResourceDirectory ------------------------------------------------------

ResourceDirectory::ResourceDirectory(const String& path) : mPath(path) {
  if (!path.empty() && path[0] == '/' && EndsWithSlash(path))
    mAddress = ResourceAddress(Symbol(ResourceAddress::NormalizeFolderPath(path)), eResourceAddressScheme_File);
  else
    mAddress = ResourceAddress(path, eResourceAddressScheme_File);
}

ResourceDirectory::~ResourceDirectory() { mAddress.Clear(); }

void ResourceDirectory::Refresh() {}

bool ResourceDirectory::DeleteAllResources() {
  Set<String> names;
  GetResourceNames(names, nullptr);
  bool result = true;
  for (const String& name : names)
    if (!DeleteResource(Symbol(name))) result = false;
  return result;
}

// The mask is applied at every level; a subfolder for which no directory can
// be made is skipped, and the whole subtree is visited even after a failure.
bool ResourceDirectory::CollectSubdirectories(ResourceDirectorySet& out, const String* mask) {
  Set<String> subfolders;
  bool result = GetSubdirectories(subfolders, mask);
  for (const String& subfolder : subfolders) {
    ResourceDirectory* directory = GetOrCreate(subfolder, false);
    if (directory == nullptr) continue;
    out.insert(Ptr<ResourceDirectory>(directory));
    if (!directory->CollectSubdirectories(out, mask)) result = false;
  }
  return result;
}

bool ResourceDirectory::CheckResourcePair(const Symbol&, const Symbol&) { return false; }

// Copies within this folder. The target is written under a temporary name
// and renamed over the old file only when the stream closes after a complete
// write (see DataStreamFile), so a failed copy never leaves a cut target.
bool ResourceDirectory::CopyResource(const Symbol& source, const String& target, bool overwrite) {
  if (Symbol(target) == source) return true;
  if (HasResource(Symbol(target)) && !overwrite) return false;
  Ptr<DataStream> from = OpenStream(source, eResourceAccess_Read, 0);
  if (!from) return false;
  Ptr<DataStream> to = CreateStream(target, eResourceAccess_Write);
  if (!to) return false;
  return from->CopyAllTo(to);  // a short copy does not replace the old target
}

ResourceDirectory* ResourceDirectory::Find(const ResourceAddress& address) {
  ScopedCriticalSection lock(GetRegistryLock());
  for (ResourceDirectory* at = sDirectories.GetHead(); at != nullptr; at = sDirectories.Next(at))
    if (at->mAddress == address) return at;
  return nullptr;
}

// Any spelling of a folder (with or without the final separator, '\' or '/',
// relative or absolute) finds the same directory.
ResourceDirectory* ResourceDirectory::GetOrCreate(const String& path, bool create) {
  const String directoryPath = MakeDirectoryPath(path);
  if (directoryPath.empty()) return nullptr;
  ScopedCriticalSection lock(GetRegistryLock());
  const ResourceAddress address(Symbol(ResourceAddress::NormalizeFolderPath(directoryPath)),
                                eResourceAddressScheme_File);
  if (ResourceDirectory* found = Find(address)) return found;
  ResourceDirectory* directory = CreateForPath(directoryPath, create);
  if (directory != nullptr) sDirectories.InsertBefore(nullptr, directory);
  return directory;
}

ResourceDirectory* ResourceDirectory::CreateForPath(const String& path, bool create) {
  const String directoryPath = MakeDirectoryPath(path);
  if (directoryPath.empty() || directoryPath.size() >= kMaxPathLength) return nullptr;
  if (create) {
    // Every level in order; a level that exists already (or cannot be made)
    // is passed over, the listing then finds what is there.
    for (uint32_t i = 1; i < directoryPath.size(); ++i)
      if (directoryPath[i] == '/') mkdir(directoryPath.Substr(0, i + 1).c_str(), 0777);
  }
  return new ResourceDirectory_Posix(directoryPath);
}

String ResourceDirectory::MakeDirectoryPath(const String& path) {
  if (path.empty()) return String();
  String result(path);
  result.BackslashesToSlashes();
  if (result[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return String();
    String absolute(cwd);
    free(cwd);
    if (!EndsWithSlash(absolute)) absolute += "/";
    result = absolute + result;
  }
  if (!EndsWithSlash(result)) result += "/";
  return result;
}

bool ResourceDirectory::IsSafeResourceName(const String& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (uint32_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

void ResourceDirectory::DeleteAll() {
  ScopedCriticalSection lock(GetRegistryLock());
  while (ResourceDirectory* head = sDirectories.GetHead()) {
    sDirectories.Remove(head);
    delete head;
  }
}

void ResourceDirectory::RefreshAll() {
  ScopedCriticalSection lock(GetRegistryLock());
  for (ResourceDirectory* at = sDirectories.GetHead(); at != nullptr; at = sDirectories.Next(at)) at->Refresh();
}

// --- ResourceDirectory_Posix ------------------------------------------------

ResourceDirectory_Posix::ResourceDirectory_Posix(const String& path) : ResourceDirectory(path) { Rescan(); }

ResourceDirectory_Posix::~ResourceDirectory_Posix() = default;

void ResourceDirectory_Posix::Refresh() { Rescan(); }

// Names the engine would read as paths ('\' is a separator to it) are not
// listed. Two files whose names differ only in case share one Symbol; the
// name that sorts first byte-wise is listed, whatever order the disk gives.
bool ResourceDirectory_Posix::Rescan() {
  ScopedCriticalSection lock(mLock);
  mNames.clear();
  mbCacheValid = false;
  DIR* folder = opendir(mPath.c_str());
  if (folder == nullptr) return false;
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strchr(name, '\\') != nullptr) continue;
    if (!IsListableFile(mPath, name)) continue;
    const String text(name);
    const Symbol key(text);
    Map<Symbol, String>::iterator existing = mNames.find(key);
    if (existing == mNames.end())
      mNames[key] = text;
    else if (text < existing->second)
      existing->second = text;
  }
  closedir(folder);
  return true;
}

bool ResourceDirectory_Posix::GetResourceNames(Set<String>& out, const String* mask) {
  ScopedCriticalSection lock(mLock);
  for (const auto& [key, text] : mNames)
    if (mask == nullptr || mask->WildcardMatch(text)) out.insert(text);
  return true;
}

// The mask is a file-system pattern (fnmatch, letters without regard to case),
// not the engine's wildcard. Hidden folders (a leading '.') and linked folders
// are left out; the latter keeps a link loop from recursing forever.
bool ResourceDirectory_Posix::GetSubdirectories(Set<String>& out, const String* mask) {
  ScopedCriticalSection lock(mLock);
  DIR* folder = opendir(mPath.c_str());
  if (folder == nullptr) return false;
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (name[0] == '.' || strchr(name, '\\') != nullptr) continue;
    struct stat st;
    if (lstat((mPath + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (mask != nullptr && fnmatch(mask->c_str(), name, FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
    String subfolder = mPath + name;
    subfolder += "/";
    out.insert(subfolder);
  }
  closedir(folder);
  return true;
}

bool ResourceDirectory_Posix::HasResource(const Symbol& name) {
  ScopedCriticalSection lock(mLock);
  if (mbCacheValid && name == mLastName) return mbLastFound;
  mLastName = name;
  mbCacheValid = true;
  mbLastFound = mNames.find(name) != mNames.end();
  return mbLastFound;
}

bool ResourceDirectory_Posix::FullPath(const Symbol& name, String& path) {
  if (!HasResource(name)) return false;
  path = mPath + mNames[name];
  return true;
}

uint32_t ResourceDirectory_Posix::GetResourceAccess(const Symbol& name) {
  ScopedCriticalSection lock(mLock);
  String path;
  struct stat st;
  if (!FullPath(name, path) || stat(path.c_str(), &st) != 0) return 0;
  return (st.st_mode & S_IWUSR) ? (eResourceAccess_Read | eResourceAccess_Write) : eResourceAccess_Read;
}

// Read-only means nobody may write; writable gives the owner the right back.
bool ResourceDirectory_Posix::SetResourceAccess(const Symbol& name, uint32_t flags) {
  ScopedCriticalSection lock(mLock);
  String path;
  struct stat st;
  if (!FullPath(name, path) || stat(path.c_str(), &st) != 0) return false;
  const mode_t mode = st.st_mode & 07777;
  const mode_t wanted = (flags & eResourceAccess_Write) ? (mode | S_IWUSR) : (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  if (wanted == mode) return true;
  return chmod(path.c_str(), wanted) == 0;
}

// The creation time is the file's birth time where the file system keeps
// one, else its last write.
bool ResourceDirectory_Posix::GetResourceInfo(const Symbol& name, ResourceInfo& info) {
  ScopedCriticalSection lock(mLock);
  String path;
  struct statx st;
  if (!FullPath(name, path) ||
      statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
    return false;
  info.mSize = st.stx_size;
  info.mLastWriteTime.SetFromTime64(ToSeconds(st.stx_mtime));
  info.mCreationTime.SetFromTime64((st.stx_mask & STATX_BTIME) ? ToSeconds(st.stx_btime) : ToSeconds(st.stx_mtime));
  return true;
}

String ResourceDirectory_Posix::GetResourceNameString(const Symbol& name) {
  ScopedCriticalSection lock(mLock);
  if (!HasResource(name)) return String();
  return mNames[name];
}

bool ResourceDirectory_Posix::DeleteResource(const Symbol& name) {
  ScopedCriticalSection lock(mLock);
  String path;
  if (!FullPath(name, path) || unlink(path.c_str()) != 0) return false;
  mbCacheValid = false;
  mNames.erase(name);
  return true;
}

// A name already listed (in any case) writes the file that holds it, so a
// folder never gets two files for one name. A name that cannot be written
// leaves the list as it was.
Ptr<DataStream> ResourceDirectory_Posix::CreateStream(const String& name, uint32_t mode) {
  if (!(mode & eResourceAccess_Write) || !IsSafeResourceName(name)) return nullptr;
  ScopedCriticalSection lock(mLock);
  const Symbol key(name);
  Map<Symbol, String>::iterator listed = mNames.find(key);
  const bool wasListed = listed != mNames.end();
  const String text = wasListed ? listed->second : name;
  mNames[key] = text;
  Ptr<DataStream> stream =
      DataStreamFile_Posix::Open(mPath + text, mode, DataStreamFile_Posix::eDisposition_CreateAlways);
  if (!stream && !wasListed) mNames.erase(key);
  mLastName = key;
  mbLastFound = stream || wasListed;
  mbCacheValid = true;
  return stream;
}

Ptr<DataStream> ResourceDirectory_Posix::OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) {
  if (mode == 0) return nullptr;
  ScopedCriticalSection lock(mLock);
  mbCacheValid = false;  // the list decides, not the cache
  String path;
  if (!FullPath(name, path)) return nullptr;
  return DataStreamFile_Posix::Open(path, mode,
                                    recreate == 1 ? DataStreamFile_Posix::eDisposition_CreateAlways
                                                  : DataStreamFile_Posix::eDisposition_OpenExisting);
}

// --- ResourceConcreteLocation_Directory ------------------------------------

ResourceConcreteLocation_Directory::ResourceConcreteLocation_Directory(const Symbol& name, ResourceDirectory* directory)
    : ResourceConcreteLocation(name), mpDirectory(directory) {}

ResourceConcreteLocation_Directory::~ResourceConcreteLocation_Directory() { mpDirectory = nullptr; }

bool ResourceConcreteLocation_Directory::GetResourceNames(Set<Symbol>& out, const String* mask) {
  Set<String> names;
  if (!mpDirectory->GetResourceNames(names, mask)) return false;
  for (const String& name : names) out.insert(Symbol(name));
  return true;
}

bool ResourceConcreteLocation_Directory::GetResourceNameStrings(Set<String>& out, const String* mask) {
  return mpDirectory->GetResourceNames(out, mask);
}

ResourceAddress ResourceConcreteLocation_Directory::GetAddress() { return mpDirectory->GetAddress(); }

bool ResourceConcreteLocation_Directory::HasResource(const Symbol& name) { return mpDirectory->HasResource(name); }

uint32_t ResourceConcreteLocation_Directory::GetResourceAccess(const Symbol& name) {
  return mpDirectory->GetResourceAccess(name);
}

bool ResourceConcreteLocation_Directory::SetResourceAccess(const Symbol& name, uint32_t flags) {
  return mpDirectory->SetResourceAccess(name, flags);
}

bool ResourceConcreteLocation_Directory::MakeResourceWritable(const Symbol& name) {
  if (!HasResource(name)) return false;
  return SetResourceAccess(name, eResourceAccess_Write);
}

bool ResourceConcreteLocation_Directory::CheckResource(const Symbol&) { return false; }

bool ResourceConcreteLocation_Directory::GetResourceInfo(const Symbol& name, ResourceInfo& info) {
  return mpDirectory->GetResourceInfo(name, info);
}

String ResourceConcreteLocation_Directory::GetResourceNameString(const Symbol& name) {
  return mpDirectory->GetResourceNameString(name);
}

Ptr<DataStream> ResourceConcreteLocation_Directory::OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) {
  return mpDirectory->OpenStream(name, mode, recreate);
}

bool ResourceConcreteLocation_Directory::DeleteResource(const Symbol& name) {
  return mpDirectory->DeleteResource(name);
}

bool ResourceConcreteLocation_Directory::CheckResourcePair(const Symbol& first, const Symbol& second) {
  return mpDirectory->CheckResourcePair(first, second);
}

Ptr<DataStream> ResourceConcreteLocation_Directory::CreateStream(const String& name, uint32_t mode) {
  return mpDirectory->CreateStream(name, mode);
}

// Find and create run under the resource-system lock, so two callers asking
// for the same name get one location.
Ptr<ResourceConcreteLocation> ResourceConcreteLocation_Directory::FindOrCreate(const Symbol& name, const String& path,
                                                                               bool create) {
  ScopedCriticalSection lock(GetSystemLock());
  Ptr<ResourceConcreteLocation> found = Find(name);
  if (found) return found;
  return FindOrCreate(name, ResourceDirectory::GetOrCreate(path, create));
}

Ptr<ResourceConcreteLocation> ResourceConcreteLocation_Directory::FindOrCreate(const Symbol& name,
                                                                               ResourceDirectory* directory) {
  ScopedCriticalSection lock(GetSystemLock());
  Ptr<ResourceConcreteLocation> found = Find(name);
  if (found || directory == nullptr) return found;
  return Ptr<ResourceConcreteLocation>(new ResourceConcreteLocation_Directory(name, directory));
}
