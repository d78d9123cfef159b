#include "resources/ResourceDirectory.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocationTestSupport.h"

namespace {

using loctest::LocationTest;
using loctest::ReadAll;
using loctest::ScratchFolder;
using loctest::WriteAll;

class ResourceDirectoryTest : public LocationTest {
 protected:
  ResourceDirectory* Open(const std::string& path, bool create = false) {
    return ResourceDirectory::GetOrCreate(String(path.c_str()), create);
  }
  ScratchFolder mScratch;
};

// Names are matched through their Symbols, so without regard to case, and
// answered with the spelling on disk.
TEST_F(ResourceDirectoryTest, NamesMatchWithoutRegardToCase) {
  mScratch.Write("Prefs.PROP", "prefs");
  mScratch.Write("data.bin", "0123456789");
  ResourceDirectory* directory = Open(mScratch.Path());
  ASSERT_NE(directory, nullptr);

  EXPECT_TRUE(directory->HasResource(Symbol("PREFS.prop")));
  EXPECT_TRUE(directory->HasResource(Symbol("prefs.prop")));  // again, from the lookup cache
  EXPECT_FALSE(directory->HasResource(Symbol("missing")));
  EXPECT_STREQ(directory->GetResourceNameString(Symbol("prefs.prop")).c_str(), "Prefs.PROP");
  EXPECT_STREQ(directory->GetResourceNameString(Symbol("missing")).c_str(), "");
  EXPECT_EQ(ReadAll(directory->OpenStream(Symbol("PREFS.PROP"), eResourceAccess_Read, 0)), "prefs");
  EXPECT_EQ(directory->OpenStream(Symbol("prefs.prop"), 0, 0), nullptr);  // no access mode
  EXPECT_EQ(directory->OpenStream(Symbol("missing"), eResourceAccess_Read, 0), nullptr);

  Set<String> names;
  const String mask("*.PROP");
  EXPECT_TRUE(directory->GetResourceNames(names, &mask));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_STREQ(names.begin()->c_str(), "Prefs.PROP");
  names.clear();
  EXPECT_TRUE(directory->GetResourceNames(names, nullptr));
  EXPECT_EQ(names.size(), 2u);
}

// Only regular files (also through links) are resources: subfolders, pipes
// and links to folders are not; hidden files are.
TEST_F(ResourceDirectoryTest, ListsRegularFilesOnly) {
  mScratch.Write("file.txt", "x");
  mScratch.Write(".hidden", "h");
  mScratch.MakeFolder("Sub");
  ASSERT_EQ(mkfifo(mScratch.Sub("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("file.txt", mScratch.Sub("link.txt").c_str()), 0);
  ASSERT_EQ(symlink("Sub", mScratch.Sub("sublink").c_str()), 0);
  ResourceDirectory* directory = Open(mScratch.Path());
  Set<String> names;
  directory->GetResourceNames(names, nullptr);
  EXPECT_EQ(names.size(), 3u);
  for (const char* name : {"file.txt", ".hidden", "link.txt"}) EXPECT_EQ(names.count(String(name)), 1u) << name;
}

TEST_F(ResourceDirectoryTest, NewFilesAppearAfterRefresh) {
  ResourceDirectory* directory = Open(mScratch.Path());
  mScratch.Write("late.txt", "late");
  EXPECT_FALSE(directory->HasResource(Symbol("late.txt")));
  ResourceDirectory::RefreshAll();
  EXPECT_TRUE(directory->HasResource(Symbol("late.txt")));
}

// Every spelling of a folder reaches one directory whose address is the
// folder address of its absolute, '/'-separated path.
TEST_F(ResourceDirectoryTest, OneDirectoryPerFolder) {
  const std::string folder = mScratch.MakeFolder("Data");
  ResourceDirectory* directory = Open(folder);
  ASSERT_NE(directory, nullptr);
  EXPECT_STREQ(directory->GetPath().c_str(), folder.c_str());
  EXPECT_EQ(directory->GetAddress(), ResourceAddress(String(folder.c_str()), eResourceAddressScheme_File));
  EXPECT_EQ(directory->GetAddress().GetScheme(), eResourceAddressScheme_File);

  std::string withoutSlash = folder.substr(0, folder.size() - 1);
  std::string doubled = mScratch.Path() + "/Data//";
  std::string backslashed = folder;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  for (const std::string& spelling : {withoutSlash, doubled, backslashed}) EXPECT_EQ(Open(spelling), directory) << spelling;

  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(mScratch.Path().c_str()), 0);
  EXPECT_EQ(Open("Data"), directory);  // relative to the working directory
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);

  EXPECT_EQ(ResourceDirectory::Find(ResourceAddress(String(folder.c_str()))), directory);
  EXPECT_EQ(ResourceDirectory::GetOrCreate(String(), false), nullptr);
}

// Paths of the system's length limit or longer are refused; a folder that
// does not exist gives a directory without names.
TEST_F(ResourceDirectoryTest, PathLengthLimit) {
  std::string longest = "/" + std::string(ResourceDirectory::kMaxPathLength - 3, 'a') + "/";
  ASSERT_EQ(longest.size(), ResourceDirectory::kMaxPathLength - 1);
  ResourceDirectory* directory = ResourceDirectory::CreateForPath(String(longest.c_str()), false);
  ASSERT_NE(directory, nullptr);
  Set<String> names;
  EXPECT_TRUE(directory->GetResourceNames(names, nullptr));
  EXPECT_TRUE(names.empty());
  delete directory;
  EXPECT_EQ(ResourceDirectory::CreateForPath(String((longest + "b").c_str()), false), nullptr);
}

TEST_F(ResourceDirectoryTest, CreateFlagMakesEveryLevel) {
  const std::string path = mScratch.Path() + "a/b//";
  ResourceDirectory* directory = Open(path, true);
  ASSERT_NE(directory, nullptr);
  EXPECT_TRUE(mScratch.Exists("a/b"));
  Ptr<DataStream> stream = directory->CreateStream(String("made.txt"), eResourceAccess_Write);
  ASSERT_TRUE(WriteAll(stream, "made"));
  stream = nullptr;
  EXPECT_EQ(mScratch.Read("a/b/made.txt"), "made");
  EXPECT_EQ(Open(mScratch.Path() + "missing/", false)->HasResource(Symbol("x")), false);
  EXPECT_FALSE(mScratch.Exists("missing"));
}

// Names from outside never leave the folder: each of these is refused
// before anything touches the disk or the name list.
TEST_F(ResourceDirectoryTest, UnsafeNamesAreRefused) {
  const std::string inner = mScratch.MakeFolder("inner");
  ResourceDirectory* directory = Open(inner);
  const char* unsafe[] = {"../escape.txt", "a/b.txt", "a\\b.txt", "..\\escape.txt", "c:x.txt", ".", "..", "",
                          "tab\tname", "line\nname", "del\x7Fname"};
  for (const char* name : unsafe) {
    SCOPED_TRACE(name);
    EXPECT_EQ(directory->CreateStream(String(name), eResourceAccess_Write), nullptr);
    EXPECT_FALSE(directory->HasResource(Symbol(name)));
    EXPECT_FALSE(directory->CopyResource(Symbol("x"), String(name), true));
  }
  mScratch.Write("inner/source.txt", "source");
  directory->Refresh();
  EXPECT_FALSE(directory->CopyResource(Symbol("source.txt"), String("../escape.txt"), true));
  EXPECT_FALSE(mScratch.Exists("escape.txt"));
  Set<String> names;
  directory->GetResourceNames(names, nullptr);
  EXPECT_EQ(names.size(), 1u);
  // Names the engine would read as paths are not listed from the disk either.
  mScratch.Write("inner/..\\..\\x", "odd");
  directory->Refresh();
  EXPECT_FALSE(directory->HasResource(Symbol("..\\..\\x")));
  for (const char* safe : {"ok.txt", "..ok", "a b.txt", "é.txt"}) EXPECT_TRUE(ResourceDirectory::IsSafeResourceName(String(safe))) << safe;
}

// Creating lists the name at once, and the file is replaced as a whole when
// the stream closes. A name listed in another case writes that same file.
TEST_F(ResourceDirectoryTest, CreateStreamWritesAndLists) {
  mScratch.Write("Save.dat", "old");
  ResourceDirectory* directory = Open(mScratch.Path());
  EXPECT_EQ(directory->CreateStream(String("new.txt"), eResourceAccess_Read), nullptr);  // no write bit

  Ptr<DataStream> created = directory->CreateStream(String("New.txt"), eResourceAccess_Write);
  ASSERT_TRUE(WriteAll(created, "fresh"));
  EXPECT_TRUE(directory->HasResource(Symbol("new.TXT")));
  created = nullptr;
  EXPECT_EQ(mScratch.Read("New.txt"), "fresh");

  Ptr<DataStream> replaced = directory->CreateStream(String("save.DAT"), eResourceAccess_Write);
  EXPECT_EQ(mScratch.Read("Save.dat"), "old");  // the old file stays whole until the new one is complete
  ASSERT_TRUE(WriteAll(replaced, "new"));
  replaced = nullptr;
  EXPECT_EQ(mScratch.Read("Save.dat"), "new");
  EXPECT_FALSE(mScratch.Exists("save.DAT"));
  EXPECT_STREQ(directory->GetResourceNameString(Symbol("save.dat")).c_str(), "Save.dat");

  // Reopening with the recreate flag empties it the same way.
  Ptr<DataStream> recreated = directory->OpenStream(Symbol("save.dat"), eResourceAccess_Read | eResourceAccess_Write, 1);
  ASSERT_NE(recreated, nullptr);
  EXPECT_EQ(recreated->GetSize(), 0u);
  recreated = nullptr;
  EXPECT_EQ(mScratch.Read("Save.dat"), "");
}

// A name whose file cannot be made is not listed (it would hide the same name
// in locations of lower priority).
TEST_F(ResourceDirectoryTest, FailedCreateLeavesNoName) {
  const std::string folder = mScratch.MakeFolder("gone");
  ResourceDirectory* directory = Open(folder);
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  EXPECT_EQ(directory->CreateStream(String("lost.txt"), eResourceAccess_Write), nullptr);
  EXPECT_FALSE(directory->HasResource(Symbol("lost.txt")));
  Set<String> names;
  directory->GetResourceNames(names, nullptr);
  EXPECT_TRUE(names.empty());
}

TEST_F(ResourceDirectoryTest, DeleteRemovesFileAndName) {
  mScratch.Write("keep.txt", "k");
  mScratch.Write("ReadOnly.txt", "r");
  ASSERT_EQ(chmod(mScratch.Sub("ReadOnly.txt").c_str(), 0444), 0);
  ResourceDirectory* directory = Open(mScratch.Path());
  EXPECT_TRUE(directory->DeleteResource(Symbol("readonly.txt")));
  EXPECT_FALSE(mScratch.Exists("ReadOnly.txt"));
  EXPECT_FALSE(directory->HasResource(Symbol("readonly.txt")));
  EXPECT_FALSE(directory->DeleteResource(Symbol("readonly.txt")));

  mScratch.Write("other.txt", "o");
  directory->Refresh();
  EXPECT_TRUE(directory->DeleteAllResources());
  EXPECT_FALSE(mScratch.Exists("keep.txt"));
  EXPECT_FALSE(mScratch.Exists("other.txt"));
}

TEST_F(ResourceDirectoryTest, AccessFlagsFollowTheWriteBit) {
  mScratch.Write("file.txt", "x");
  ResourceDirectory* directory = Open(mScratch.Path());
  struct Step {
    uint32_t set;
    uint32_t expected;
  } steps[] = {{eResourceAccess_Read, 1}, {eResourceAccess_Read, 1}, {eResourceAccess_Write, 3}, {0, 1}, {3, 3}};
  EXPECT_EQ(directory->GetResourceAccess(Symbol("file.txt")), 3u);
  for (const Step& step : steps) {
    EXPECT_TRUE(directory->SetResourceAccess(Symbol("FILE.txt"), step.set));
    EXPECT_EQ(directory->GetResourceAccess(Symbol("file.txt")), step.expected) << step.set;
  }
  EXPECT_EQ(directory->GetResourceAccess(Symbol("missing")), 0u);
  EXPECT_FALSE(directory->SetResourceAccess(Symbol("missing"), 3));

  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Files>/"), directory);
  location->SetResourceAccess(Symbol("file.txt"), eResourceAccess_Read);
  EXPECT_TRUE(location->MakeResourceWritable(Symbol("file.txt")));
  EXPECT_EQ(location->GetResourceAccess(Symbol("file.txt")), 3u);
  EXPECT_FALSE(location->MakeResourceWritable(Symbol("missing")));
}

// Sizes and times come from the file; times are local calendar times of the
// file's seconds (compared here through the same conversion, so any TZ works).
TEST_F(ResourceDirectoryTest, ResourceInfo) {
  mScratch.Write("info.bin", "12345");
  const time_t stamp = 1700000000;  // 2023-11-14 22:13:20 UTC
  const struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimes(mScratch.Sub("info.bin").c_str(), times), 0);
  ResourceDirectory* directory = Open(mScratch.Path());
  ResourceInfo info;
  ASSERT_TRUE(directory->GetResourceInfo(Symbol("INFO.bin"), info));
  EXPECT_EQ(info.mSize, 5u);
  EXPECT_TRUE(info.mLastWriteTime.Equals(DateStamp(static_cast<int64_t>(stamp))));
  EXPECT_TRUE(info.mCreationTime.IsSet());
  const char* tz = getenv("TZ");
  if (tz != nullptr && strcmp(tz, "UTC") == 0) {
    EXPECT_EQ(info.mLastWriteTime.mHour, 22);
    EXPECT_EQ(info.mLastWriteTime.mMday, 14);
  }
  ResourceInfo untouched;
  EXPECT_FALSE(directory->GetResourceInfo(Symbol("missing"), untouched));
  EXPECT_FALSE(untouched.mLastWriteTime.IsSet());
}

TEST_F(ResourceDirectoryTest, CopyResource) {
  mScratch.Write("source.txt", "payload");
  mScratch.Write("empty.txt", "");
  mScratch.Write("target.txt", "old");
  ResourceDirectory* directory = Open(mScratch.Path());
  struct Case {
    const char* source;
    const char* target;
    bool overwrite;
    bool expected;
    const char* targetAfter;  // content of the target file afterwards
  } cases[] = {
      {"source.txt", "SOURCE.TXT", false, true, "payload"},   // the same name: nothing to do
      {"source.txt", "target.txt", false, false, "old"},      // exists, no overwrite
      {"source.txt", "Target.TXT", true, true, "payload"},    // replaces the listed file
      {"missing.txt", "copy.txt", true, false, "<missing>"},
      {"source.txt", "copy.txt", false, true, "payload"},
      {"empty.txt", "copy2.txt", false, true, ""},            // an empty copy is a copy
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(directory->CopyResource(Symbol(c.source), String(c.target), c.overwrite), c.expected);
    const String onDisk = directory->GetResourceNameString(Symbol(c.target));
    EXPECT_EQ(mScratch.Read(onDisk.empty() ? c.target : onDisk.c_str()), c.targetAfter);
  }
  EXPECT_FALSE(mScratch.Exists("Target.TXT"));
}

// Subfolders: visible real folders only, spelled as their paths (case kept),
// the mask a file-system pattern without regard to case.
TEST_F(ResourceDirectoryTest, Subdirectories) {
  mScratch.MakeFolder("Data");
  mScratch.MakeFolder("Data/Inner");
  mScratch.MakeFolder("Docs");
  mScratch.MakeFolder(".hidden");
  mScratch.Write("file.txt", "x");
  ASSERT_EQ(symlink("Data", mScratch.Sub("linked").c_str()), 0);
  ResourceDirectory* directory = Open(mScratch.Path());

  struct Case {
    const char* mask;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, {"Data/", "Docs/"}},
      {"da*", {"Data/"}},
      {"D?cs", {"Docs/"}},
      {"*.txt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask ? c.mask : "(all)");
    Set<String> found;
    const String mask(c.mask);
    EXPECT_TRUE(directory->GetSubdirectories(found, c.mask ? &mask : nullptr));
    ASSERT_EQ(found.size(), c.expected.size());
    for (const std::string& name : c.expected) EXPECT_EQ(found.count(String((mScratch.Path() + name).c_str())), 1u);
  }

  ResourceDirectorySet all;
  EXPECT_TRUE(directory->CollectSubdirectories(all, nullptr));
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(all.count(Ptr<ResourceDirectory>(Open(mScratch.Path() + "Data/Inner/"))), 1u);
}

// A folder mounted under "<>": names answer without regard to case, and of
// two folders holding the same name the one of higher priority answers.
TEST_F(ResourceDirectoryTest, MountedFoldersAnswerByPriority) {
  ScratchFolder other;
  mScratch.Write("Shared.TXT", "high");
  mScratch.Write("only-high.txt", "h");
  other.Write("shared.txt", "low");
  other.Write("ONLY-LOW.txt", "l");
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceConcreteLocation> high =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<High>/"), String(mScratch.Path().c_str()), false);
  Ptr<ResourceConcreteLocation> low =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Low>/"), String(other.Path().c_str()), false);
  ASSERT_NE(high, nullptr);
  ASSERT_NE(low, nullptr);
  Master()->AddChild(Symbol("Low"), -8888, low);
  Master()->AddChild(Symbol("High"), 10000, high);

  EXPECT_EQ(Locate("SHARED.txt"), high);
  EXPECT_EQ(Locate("only-low.TXT"), low);
  EXPECT_EQ(Locate("absent.txt"), nullptr);
  EXPECT_EQ(ReadAll(Locate("shared.txt")->OpenStream(Symbol("shared.txt"), eResourceAccess_Read, 0)), "high");

  // The resolved address is a file in the high folder, and its root leads back.
  const ResourceAddress resolved = ResourceAddress("sHaReD.txt").ResolveToConcrete();
  EXPECT_EQ(resolved, ResourceAddress(String((mScratch.Path() + "shared.txt").c_str())));
  EXPECT_EQ(ResourceConcreteLocation::FindByAddress(*ResourceAddress("shared.txt").GetRootAddress()), high);

  Set<String> strings;
  ResourceLogicalLocation::GetAllResourceNameStrings(strings, String("*shared*"));
  EXPECT_EQ(strings.size(), 2u);  // each folder's own spelling
  ResourceAddressMap addresses;
  Master()->GetResourceAddresses(addresses, nullptr);
  EXPECT_EQ(addresses.size(), 3u);
  EXPECT_EQ(addresses[Symbol("shared.txt")], resolved);

  Master()->RemoveChild(Symbol("High"), high);
  EXPECT_EQ(Locate("shared.txt"), low);
}

TEST_F(ResourceDirectoryTest, FindOrCreateKeepsTheRegisteredLocation) {
  Ptr<ResourceConcreteLocation> archive(new loctest::FakeLocation("<Taken>/", {"a"}));
  EXPECT_EQ(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Taken>/"), String(mScratch.Path().c_str()), false),
            archive);
  Ptr<ResourceConcreteLocation> made =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Made>/"), String(mScratch.Path().c_str()), false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Made>/"), String("/elsewhere/"), false), made);
  EXPECT_EQ(made->GetAddress(), Open(mScratch.Path())->GetAddress());
  EXPECT_EQ(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Null>/"), nullptr), nullptr);
  const std::string tooLong(ResourceDirectory::kMaxPathLength, 'x');
  EXPECT_EQ(ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<Long>/"), String(("/" + tooLong).c_str()), false),
            nullptr);
}

}  // namespace

// Shutdown deletes every registered directory; afterwards no path finds one,
// and a folder opened again is a new directory. An empty registry is fine.
TEST_F(ResourceDirectoryTest, DeleteAllEmptiesTheRegistry) {
  ResourceDirectory::DeleteAll();
  ResourceDirectory::DeleteAll();
  std::vector<std::string> folders;
  for (const char* name : {"A", "B", "C"}) {
    folders.push_back(mScratch.MakeFolder(name));
    ASSERT_NE(Open(folders.back()), nullptr);
  }
  ResourceDirectory::DeleteAll();
  for (const std::string& folder : folders) {
    EXPECT_EQ(ResourceDirectory::Find(ResourceAddress(String(folder.c_str()))), nullptr) << folder;
  }
  ResourceDirectory* again = Open(folders[1]);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ResourceDirectory::Find(ResourceAddress(String(folders[1].c_str()))), again);
}
