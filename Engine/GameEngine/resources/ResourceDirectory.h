// ResourceDirectory: one folder of the file system seen as a flat set of named
// resources: each regular file that lies directly in it, listed once and
// looked up by the Symbol of its name (so without regard to case).
// ResourceDirectory is the platform-independent base with the folder's path,
// its address and the registry of all directories; ResourceDirectory_Posix
// lists the folder and opens, creates, deletes and changes the write
// permission of its files; ResourceConcreteLocation_Directory is the concrete
// location over one directory that the location tree holds.
//
// Paths: a directory's path is absolute, separated by '/', and ends with '/'
// ('\' in a given path is taken as a separator; a relative path is taken
// against the working directory when the directory is made). Its address is
// the folder address of that path ("/home/x/" gives the file address
// "///home/x/"). Resource names that reach a file operation never leave the
// folder: names from outside are refused when they hold '/', '\', ':' or a
// control character or are "." or "..".
//
// Ownership: directories are made by GetOrCreate, stay in the registry and
// are deleted by DeleteAll at engine shutdown; Ptr<ResourceDirectory>
// counts nothing. A directory outlives the locations made over it.
// Threads: any. The registry has its own lock; each directory serialises its
// operations with its own re-entrant lock (taken after the location locks).
// The disk is read only when a directory is made or refreshed; existence
// questions are answered from the name list.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "resources/DataStream.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

class ResourceDirectory;
inline void PtrRefCountHook(ResourceDirectory*, int) {}  // directories are not counted

// Sets of directories are ordered by object identity.
struct ResourceDirectoryPtrLess {
  bool operator()(const Ptr<ResourceDirectory>& a, const Ptr<ResourceDirectory>& b) const {
    return reinterpret_cast<uintptr_t>(a.get()) < reinterpret_cast<uintptr_t>(b.get());
  }
};
using ResourceDirectorySet = Set<Ptr<ResourceDirectory>, ResourceDirectoryPtrLess>;

class ResourceDirectory : public ListNode<ResourceDirectory, 0> {
 public:
  static constexpr uint32_t kMaxPathLength = 4096;  // paths this long or longer are refused (the system's limit)

  explicit ResourceDirectory(const String& path);   // keeps the path; the address is its folder address
  virtual ~ResourceDirectory();                     // leaves the registry alone

  virtual void Refresh();                                                      // lists the folder again
  virtual bool DeleteAllResources();                                           // true when every deletion was
  virtual bool GetResourceNames(Set<String>& out, const String* mask) = 0;     // listed names matching the mask
  virtual bool GetSubdirectories(Set<String>& out, const String* mask) = 0;    // "path/name/" of each visible subfolder
  virtual bool CollectSubdirectories(ResourceDirectorySet& out, const String* mask);  // the whole subtree
  virtual bool HasResource(const Symbol& name) = 0;                            // listed
  virtual uint32_t GetResourceAccess(const Symbol& name) = 0;                  // 0 absent, 1 read-only, 3 writable
  virtual bool SetResourceAccess(const Symbol& name, uint32_t flags) = 0;      // bit 1: writable, else read-only
  virtual bool GetResourceInfo(const Symbol& name, ResourceInfo& info) = 0;    // size, creation and last write
  virtual String GetResourceNameString(const Symbol& name) = 0;                // the name as the disk spells it
  virtual bool DeleteResource(const Symbol& name) = 0;                         // removes the file and the name
  virtual bool CheckResourcePair(const Symbol& first, const Symbol& second);   // false
  virtual Ptr<DataStream> CreateStream(const String& name, uint32_t mode) = 0; // new or emptied file; lists the name
  virtual bool CopyResource(const Symbol& source, const String& target, bool overwrite);  // within this folder
  virtual Ptr<DataStream> OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) = 0;  // a listed file

  const String& GetPath() const { return mPath; }                // absolute, '/'-separated, ends with '/'
  const ResourceAddress& GetAddress() const { return mAddress; } // the folder address

  static ResourceDirectory* Find(const ResourceAddress& address);           // oldest with that address, or null
  static ResourceDirectory* GetOrCreate(const String& path, bool create);   // registered, or made and registered
  static ResourceDirectory* CreateForPath(const String& path, bool create); // the platform's kind; not registered
  static String MakeDirectoryPath(const String& path);                      // the path in the spelling above
  static bool IsSafeResourceName(const String& name);                       // may be joined to a folder path
  static void DeleteAll();                                                  // unlinks and deletes every registered directory, oldest first
  static void RefreshAll();                                                 // Refresh, head to tail

 protected:
  String mPath;
  ResourceAddress mAddress;
};

class ResourceDirectory_Posix : public ResourceDirectory {
 public:
  explicit ResourceDirectory_Posix(const String& path);  // lists the folder
  ~ResourceDirectory_Posix() override;

  void Refresh() override;
  bool GetResourceNames(Set<String>& out, const String* mask) override;
  bool GetSubdirectories(Set<String>& out, const String* mask) override;
  bool HasResource(const Symbol& name) override;
  uint32_t GetResourceAccess(const Symbol& name) override;
  bool SetResourceAccess(const Symbol& name, uint32_t flags) override;
  bool GetResourceInfo(const Symbol& name, ResourceInfo& info) override;
  String GetResourceNameString(const Symbol& name) override;
  bool DeleteResource(const Symbol& name) override;
  Ptr<DataStream> CreateStream(const String& name, uint32_t mode) override;
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) override;

  bool Rescan();  // rebuilds the name list from the disk; false when the folder cannot be read

 private:
  bool FullPath(const Symbol& name, String& path);  // HasResource, then the folder path + listed name

  CriticalSection mLock;
  Symbol mLastName;                // key of the one-entry lookup cache
  bool mbLastFound = false;        // its answer
  bool mbCacheValid = false;       // the cache holds an answer
  Map<Symbol, String> mNames;      // Symbol of each listed name -> the name as the disk spells it
};

class ResourceConcreteLocation_Directory : public ResourceConcreteLocation {
 public:
  ResourceConcreteLocation_Directory(const Symbol& name, ResourceDirectory* directory);
  ~ResourceConcreteLocation_Directory() override;

  bool GetResourceNames(Set<Symbol>& out, const String* mask) override;
  bool GetResourceNameStrings(Set<String>& out, const String* mask) override;
  ResourceAddress GetAddress() override;
  bool HasResource(const Symbol& name) override;
  uint32_t GetResourceAccess(const Symbol& name) override;
  bool SetResourceAccess(const Symbol& name, uint32_t flags) override;
  bool MakeResourceWritable(const Symbol& name) override;
  bool CheckResource(const Symbol& name) override;
  bool GetResourceInfo(const Symbol& name, ResourceInfo& info) override;
  String GetResourceNameString(const Symbol& name) override;
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) override;
  bool DeleteResource(const Symbol& name) override;
  bool CheckResourcePair(const Symbol& first, const Symbol& second) override;
  Ptr<DataStream> CreateStream(const String& name, uint32_t mode) override;

  ResourceDirectory* GetDirectory() const { return mpDirectory; }

  // The location registered under `name`, of whatever kind; otherwise a new
  // directory location over GetOrCreate(path, create) (null when none is made).
  static Ptr<ResourceConcreteLocation> FindOrCreate(const Symbol& name, const String& path, bool create);
  // The same over a given directory; nothing is made for a null directory.
  static Ptr<ResourceConcreteLocation> FindOrCreate(const Symbol& name, ResourceDirectory* directory);

 private:
  ResourceDirectory* mpDirectory;  // not counted
};
