// Helpers shared by the location tests: a concrete location kind that holds a
// fixed set of names in memory, a scratch folder on disk, and a fixture that
// deletes every location and directory a test made.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourcePatchSet.h"
#include "resources/ResourceUserSpace.h"

namespace loctest {

// A read-only concrete location holding the given names, addressed as the
// folder "///fake/<name>/" (one slash at the end).
class FakeLocation : public ResourceConcreteLocation {
 public:
  FakeLocation(const char* name, std::initializer_list<const char*> names)
      : ResourceConcreteLocation(Symbol(name)),
        mAddress(Symbol(ResourceAddress::NormalizeFolderPath(String("/fake/") + name + "/")), eResourceAddressScheme_File) {
    for (const char* n : names) mNames.insert(String(n));
  }

  bool GetResourceNames(Set<Symbol>& out, const String* mask) override {
    for (const String& n : mNames)
      if (mask == nullptr || mask->WildcardMatch(n)) out.insert(Symbol(n));
    return true;
  }
  ResourceAddress GetAddress() override { return mAddress; }
  bool HasResource(const Symbol& name) override {
    for (const String& n : mNames)
      if (Symbol(n) == name) return true;
    return false;
  }
  uint32_t GetResourceAccess(const Symbol& name) override { return HasResource(name) ? uint32_t(eResourceAccess_Read) : 0u; }
  bool SetResourceAccess(const Symbol&, uint32_t) override { return false; }
  bool MakeResourceWritable(const Symbol&) override { return false; }
  bool GetResourceInfo(const Symbol&, ResourceInfo&) override { return false; }
  String GetResourceNameString(const Symbol& name) override {
    for (const String& n : mNames)
      if (Symbol(n) == name) return n;
    return String();
  }
  Ptr<DataStream> OpenStream(const Symbol&, uint32_t, uint32_t) override { return nullptr; }
  bool DeleteResource(const Symbol&) override { return false; }
  Ptr<DataStream> CreateStream(const String&, uint32_t) override { return nullptr; }

 private:
  ResourceAddress mAddress;
  Set<String> mNames;
};

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder under the temporary folder, removed with its contents.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/loctestXXXXXX";
    mPath = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~ScratchFolder() {
    if (mPath.empty()) return;
    nftw(
        mPath.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) {
          chmod(path, 0700);
          return remove(path);
        },
        16, FTW_DEPTH | FTW_PHYS);
  }

  const std::string& Path() const { return mPath; }                  // ends with '/'
  String Sub(const char* relative) const { return String((mPath + relative).c_str()); }
  std::string MakeFolder(const char* relative) const {
    const std::string path = mPath + relative;
    mkdir(path.c_str(), 0777);
    return path.back() == '/' ? path : path + "/";
  }
  void Write(const char* relative, const char* content) const {
    FILE* file = fopen((mPath + relative).c_str(), "wb");
    ASSERT_NE(file, nullptr) << relative;
    fputs(content, file);
    fclose(file);
  }
  std::string Read(const char* relative) const {
    std::string content;
    FILE* file = fopen((mPath + relative).c_str(), "rb");
    if (file == nullptr) return "<missing>";
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, n);
    fclose(file);
    return content;
  }
  bool Exists(const char* relative) const {
    struct stat st;
    return lstat((mPath + relative).c_str(), &st) == 0;
  }

 private:
  std::string mPath;
};

// The master logical location (null before it is made).
inline Ptr<ResourceLogicalLocation> MasterLocation() {
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  return master;
}

// The concrete location that holds a name, searched from the master.
inline Ptr<ResourceConcreteLocation> LocateName(const char* name) {
  Ptr<ResourceConcreteLocation> found;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol(name), found);
  return found;
}

// Tears down, after each test, every space, location and directory it made.
class LocationTest : public testing::Test {
 protected:
  void TearDown() override {
    ResourceUserSpace::Shutdown();
    ResourcePatchSet::DestroyAll();
    ResourceLogicalLocation::ShutdownAll();
    ResourceDirectory::DeleteAll();
  }

  static Ptr<ResourceLogicalLocation> Master() { return MasterLocation(); }
  static Ptr<ResourceConcreteLocation> Locate(const char* name) { return LocateName(name); }
};

// Reads a whole stream into a string.
inline std::string ReadAll(const Ptr<DataStream>& stream) {
  std::string content;
  if (!stream) return "<null>";
  content.resize(stream->GetSize());
  DataStreamOp op;
  op.mpBuffer = content.data();
  op.mSize = static_cast<uint32_t>(content.size());
  if (!stream->Read(op)) return "<failed>";
  content.resize(op.mProcessed);
  return content;
}

inline bool WriteAll(const Ptr<DataStream>& stream, const char* content) {
  DataStreamOp op;
  op.mpBuffer = const_cast<char*>(content);
  op.mSize = static_cast<uint32_t>(strlen(content));
  return stream && stream->Write(op) && op.mProcessed == op.mSize;
}

}  // namespace loctest
