/*
 * Checks address parsing, printing, comparison, child and container building, and interning,
 * largely through tables that pair a text with the result it must give. Expected parents are
 * rebuilt by MakeParent and expected printed names by Dec, so both sides of a comparison pass
 * through the same Symbol and address code. An address built from text refers to its parent by
 * pointer to a stored, interned copy, which is why parents are compared by pointer as well as by
 * value. The threaded test brackets its work with InitializeInterning and ShutdownInterning and
 * checks that those pointers agree between threads.
 */
#include "resources/ResourceAddress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The tables rely on this being 0: a parent written as {} is zero-filled and must read as "no
// parent", and a literal 0 as inner scheme must read as "no inner parent".
constexpr int32_t kNone = eResourceAddressScheme_None;
constexpr int32_t kLocator = eResourceAddressScheme_Locator;
constexpr int32_t kFile = eResourceAddressScheme_File;
constexpr int32_t kHttp = eResourceAddressScheme_Http;
constexpr int32_t kLogical = eResourceAddressScheme_Logical;
constexpr int32_t kKVCache = eResourceAddressScheme_KVCache;
constexpr int32_t kKVArch = eResourceAddressScheme_KVArch;
constexpr int32_t kBundle = eResourceAddressScheme_Bundle;
constexpr int32_t kWinExe = eResourceAddressScheme_WinExe;
constexpr int32_t kMemory = eResourceAddressScheme_Memory;

// An expected parent: none (scheme 0), a plain {scheme, name}, or a container
// {scheme, empty name} whose own parent is {innerScheme, innerName}.
struct ExpectedParent {
  // With kNone the test expects GetParent() to be null, and the other three fields are not read.
  int32_t scheme;
  const char* name;
  // Non-zero selects the container form, and then name is ignored. {kKVArch, "", kLocator,
  // "Data.kvarch"} stands for a kvarch container whose own parent is the locator Data.kvarch.
  int32_t innerScheme;
  const char* innerName;
};

// Callers rule out a kNone scheme first, because the null name of an empty {} would otherwise
// reach Symbol.
ResourceAddress MakeParent(const ExpectedParent& parent) {
  // The inner address is built first and then wrapped, so the result has an empty name and the
  // inner address as its parent. innerName may be null only when innerScheme is 0.
  if (parent.innerScheme != kNone)
    return ResourceAddress(Symbol(parent.innerName), parent.innerScheme).CreateContainerAddress(parent.scheme);
  return ResourceAddress(Symbol(parent.name), parent.scheme);
}

// Printed addresses carry the Symbol's own text form in place of the original name, so expected
// strings are put together from this and not from the literal.
String Dec(const char* text) { return Symbol(text).AsString(); }

TEST(ResourceAddress, ParseTable) {
  struct Case {
    const char* text;
    // Applies when the text itself does not settle the scheme: "prefs.prop" with kLocator becomes
    // a locator, while "/home/x/data/f.txt" becomes a file address even though the default is
    // kLocator.
    int32_t defaultScheme;
    // kNone marks a text that must be refused; name and parent are then left unchecked.
    int32_t scheme;
    const char* name;
    ExpectedParent parent;
    // What Parse hands back after the '!' it stopped at. "kvarch:Data.kvarch!a!b" uses up the
    // archive and the member a, and leaves "b".
    const char* remainder;
  } cases[] = {
      // The examples of the address grammar.
      {"prefs.prop", kLocator, kLocator, "prefs.prop", {}, ""},
      {"kvcache:prefs.prop", kLocator, kKVCache, "prefs.prop", {}, ""},
      {"logical:<Tool Project Dir>/", kLocator, kLogical, "<Tool Project Dir>/", {}, ""},
      {"logical:<Tool DLL>/9004", kLocator, kLogical, "9004", {kLogical, "<Tool DLL>/", 0, nullptr}, ""},
      {"<User>/prefs.prop", kLocator, kLocator, "<User>/prefs.prop", {}, ""},
      {"C:\\Game\\Data\\", kLocator, kFile, "///C:/Game/Data/", {}, ""},
      {"file:///C:/Game/Data/", kLocator, kFile, "///C:/Game/Data/", {}, ""},
      {"file:C:/Game/Data/prefs.prop", kLocator, kFile, "prefs.prop", {kFile, "///C:/Game/Data/", 0, nullptr}, ""},
      {"/Game//Data/prefs.prop", kLocator, kFile, "prefs.prop", {kFile, "///Game/Data/", 0, nullptr}, ""},
      {"kvarch:Data.kvarch!prefs.prop", kLocator, kKVArch, "prefs.prop", {kKVArch, "", kLocator, "Data.kvarch"}, ""},
      {"kvarch:Data.kvarch", kLocator, kKVArch, "", {kLocator, "Data.kvarch", 0, nullptr}, ""},
      {"bundle:Voice.bundle!line.wav", kLocator, kBundle, "line.wav", {kBundle, "", kLocator, "Voice.bundle"}, ""},
      {"winexe:C:/Game/Game.exe!9004", kLocator, kWinExe, "9004", {kWinExe, "C:/Game/Game.exe", 0, nullptr}, ""},
      {"winexe:C:/Game/Game.exe", kLocator, kWinExe, "C:/Game/Game.exe", {}, ""},
      {"memory:scratch", kLocator, kMemory, "scratch", {}, ""},
      // Scheme texts compare exactly; an unknown one is part of a plain name.
      {"LOCATOR:prefs.prop", kLocator, kLocator, "LOCATOR:prefs.prop", {}, ""},
      {"LOCATOR:prefs.prop", kNone, kNone, "", {}, ""},
      // A separator at the head's first or last position is refused.
      {":prefs.prop", kLocator, kNone, "", {}, ""},
      {"prefs.prop:", kLocator, kNone, "", {}, ""},
      {"file:", kLocator, kNone, "", {}, ""},
      // Logical locations need "<name>/".
      {"logical:<A>x/y", kLocator, kNone, "", {}, ""},
      {"logical:<>/", kLocator, kNone, "", {}, ""},
      {"logical:<A>/", kLocator, kLogical, "<A>/", {}, ""},
      {"logical:///<A>/b", kLocator, kLogical, "b", {kLogical, "<A>/", 0, nullptr}, ""},
      {"logical:<A>//b", kLocator, kNone, "", {}, ""},
      // Drive folders keep repeated slashes, '/'-rooted folders are normalised,
      // and a drive file path with "//" in its folder part is refused.
      {"C:/a//b/", kLocator, kFile, "///C:/a//b/", {}, ""},
      {"/a//b/", kLocator, kFile, "///a/b/", {}, ""},
      {"C:/a//b/f.txt", kLocator, kNone, "", {}, ""},
      {"file://server/share:/x/y.txt", kLocator, kFile, "y.txt", {kFile, "//server/share:/x/", 0, nullptr}, ""},
      {"file://a/b/c:/x/", kLocator, kNone, "", {}, ""},
      {"file:relative/x", kLocator, kNone, "", {}, ""},
      {"file:C:x", kLocator, kNone, "", {}, ""},
      // Linux folders and files map by the same rules.
      {"/home/x/data/", kFile, kFile, "///home/x/data/", {}, ""},
      {"/home/x/data/f.txt", kLocator, kFile, "f.txt", {kFile, "///home/x/data/", 0, nullptr}, ""},
      {"/home/x/data/f.txt!member", kLocator, kFile, "f.txt", {kFile, "///home/x/data/", 0, nullptr}, "member"},
      {"/home/x/na*me", kLocator, kNone, "", {}, ""},
      // A plain name is taken as it is; a name after a separator is checked.
      {"na*me", kLocator, kLocator, "na*me", {}, ""},
      {"locator:na*me", kLocator, kNone, "", {}, ""},
      {"locator://", kLocator, kNone, "", {}, ""},
      {"kvcache:/prefs.prop", kLocator, kKVCache, "prefs.prop", {}, ""},
      {"Data\\", kFile, kFile, "Data\\", {}, ""},
      // A ':' after the first '!' belongs to the member part.
      {"a.kvarch!b:c", kLocator, kLocator, "a.kvarch", {}, "b:c"},
      {"a.kvarch!b:c", kNone, kNone, "", {}, "b:c"},
      {"http://host/x", kLocator, kHttp, "//host/x", {}, ""},
      {"http:/x", kLocator, kNone, "", {}, ""},
      // Members after a program or an archive; nested archives.
      {"winexe:C:/Game/Game.exe!!x", kLocator, kWinExe, "", {kWinExe, "C:/Game/Game.exe", 0, nullptr}, ""},
      {"winexe:C:/G.exe!a!b", kLocator, kWinExe, "a", {kWinExe, "C:/G.exe", 0, nullptr}, "b"},
      {"kvarch:Data.kvarch!a!b", kLocator, kKVArch, "a", {kKVArch, "", kLocator, "Data.kvarch"}, "b"},
      {"bundle:", kLocator, kNone, "", {}, ""},
      {"bundle:<odd>", kLocator, kBundle, "", {kLocator, "<odd>", 0, nullptr}, ""},  // a plain inner name is unchecked
      {"", kLocator, kNone, "", {}, ""},
  };
  for (const Case& c : cases) {
    // The rows share the same expectation lines, so a failure is traceable to its row only through
    // this text.
    SCOPED_TRACE(c.text);
    ResourceAddressString parsed;
    const String remainder = parsed.Parse(String(c.text), c.defaultScheme);
    EXPECT_EQ(parsed.GetScheme(), c.scheme);
    // Compared before refused rows are skipped, since a refusal can still leave a remainder:
    // "a.kvarch!b:c" with no default scheme gives kNone and "b:c".
    EXPECT_STREQ(remainder.c_str(), c.remainder);
    if (c.scheme == kNone) continue;
    EXPECT_STREQ(parsed.GetName().c_str(), c.name);
    // The same text goes through the Symbol-based class too, which must agree with the string
    // form. A remainder does not make it fail: "winexe:C:/G.exe!a!b" still yields the member a.
    const ResourceAddress address(String(c.text), c.defaultScheme);
    EXPECT_EQ(address.GetScheme(), c.scheme);
    EXPECT_EQ(address.GetName(), Symbol(c.name));
    if (c.parent.scheme == kNone) {
      EXPECT_EQ(address.GetParent(), nullptr);
    } else {
      // A fatal check, because the next line dereferences the pointer; a null here ends the whole
      // table, not just this row.
      ASSERT_NE(address.GetParent(), nullptr);
      EXPECT_EQ(*address.GetParent(), MakeParent(c.parent));
      // Interned: the parent is the one stored copy of that address.
      EXPECT_EQ(address.GetParent(), ResourceAddress::Intern(MakeParent(c.parent)));
    }
  }
}

TEST(ResourceAddress, EqualityIsCaseBlindAndParentsAreShared) {
  EXPECT_EQ(ResourceAddress("Prefs.Prop"), ResourceAddress("prefs.prop"));
  EXPECT_EQ(ResourceAddress("prefs.prop"), ResourceAddress(Symbol("prefs.prop")));
  const ResourceAddress a("/Game/Data/prefs.prop");
  // Differs from the text above in letter case and in a doubled slash. Folders rooted at '/' are
  // normalised, so this parent becomes "///game/data/", which equals "///Game/Data/" once case is
  // ignored.
  const ResourceAddress b("/game/data//PREFS.prop");
  EXPECT_EQ(a, b);
  // Compares pointers: equal parents must be one stored object, even when they came from different
  // spellings.
  EXPECT_EQ(a.GetParent(), b.GetParent());
  // The names are equal here, so only the scheme keeps the two apart.
  EXPECT_NE(ResourceAddress("prefs.prop"), ResourceAddress("kvcache:prefs.prop"));
  EXPECT_EQ(ResourceAddress(String()), ResourceAddress::EmptyAddress);
  EXPECT_TRUE(ResourceAddress(":x").IsEmpty());
  // Ordering: scheme first, then the name as an unsigned number.
  EXPECT_TRUE(ResourceAddress(Symbol(~0ull), kLocator) < ResourceAddress(Symbol(1ull), kFile));
  // ~0ull would be -1 if the name were compared as signed and would sort before 1, so this fails
  // unless the comparison is unsigned.
  EXPECT_TRUE(ResourceAddress(Symbol(1ull), kFile) < ResourceAddress(Symbol(~0ull), kFile));
}

// Printing starts at the outermost ancestor, and only that one's scheme is written. A kvarch
// member whose archive is a locator therefore begins with "locator:", followed by the archive
// name, the container's 0 and the member name.
TEST(ResourceAddress, PrintTable) {
  struct Case {
    ResourceAddress address;
    String expected;
  } cases[] = {
      {ResourceAddress("prefs.prop"), String("locator:") + Dec("prefs.prop")},
      {ResourceAddress("kvcache:prefs.prop"), String("kvcache:") + Dec("prefs.prop")},
      {ResourceAddress("memory:scratch"), String("memory:") + Dec("scratch")},
      {ResourceAddress("/Game/Data/"), String("file:") + Dec("///Game/Data/")},
      // file and http children join their parent without '!'.
      {ResourceAddress("/Game/Data/prefs.prop"), String("file:") + Dec("///Game/Data/") + Dec("prefs.prop")},
      // A logical child of a logical parent has no '!'.
      {ResourceAddress("logical:<Tool DLL>/9004"), String("logical:") + Dec("<Tool DLL>/") + Dec("9004")},
      // Archive members always have one; the container's empty name prints as 0.
      {ResourceAddress("kvarch:Data.kvarch!prefs.prop"),
       String("locator:") + Dec("Data.kvarch") + "!0!" + Dec("prefs.prop")},
      {ResourceAddress("winexe:C:/Game/Game.exe!9004"),
       String("winexe:") + Dec("C:/Game/Game.exe") + "!" + Dec("9004")},
      {ResourceAddress(), String()},
      {ResourceAddress(Symbol("x"), 11), String()},
  };
  // Both the default address and the one built with scheme 11 must print as empty text.
  for (const Case& c : cases) EXPECT_STREQ(c.address.AsString().c_str(), c.expected.c_str());
  // The string form still holds the readable name, yet it must print the same Symbol text as the
  // Symbol form.
  EXPECT_STREQ(ResourceAddressString("memory:scratch").AsString().c_str(), (String("memory:") + Dec("scratch")).c_str());
}

TEST(ResourceAddress, ContainersChildrenAndNames) {
  // These are named locals because the table below stores pointers to them, and they are reused
  // afterwards as the expected results of building children.
  const ResourceAddress folder("/Game/Data/");
  const ResourceAddress file("/Game/Data/prefs.prop");
  const ResourceAddress archive("kvarch:Data.kvarch");
  const ResourceAddress member("kvarch:Data.kvarch!prefs.prop");
  const ResourceAddress locator("prefs.prop");
  const ResourceAddress logical("logical:<User>/prefs.prop");

  struct Case {
    // A pointer lets the table refer to the shared EmptyAddress object itself alongside the
    // locals.
    const ResourceAddress* address;
    bool container;
    // Containers answer an empty Symbol here, even a folder whose own name is "///Game/Data/".
    Symbol resourceName;
    // The root decides this: an archive under a locator is inside, while a file address and its
    // folder are outside. The empty address counts as outside.
    bool outside;
  } cases[] = {
      {&folder, true, Symbol(), true},
      {&file, false, Symbol("prefs.prop"), true},
      {&archive, true, Symbol(), false},  // its parent is a locator
      {&member, false, Symbol("prefs.prop"), false},
      {&locator, false, Symbol("prefs.prop"), false},
      {&logical, false, Symbol("prefs.prop"), false},
      {&ResourceAddress::EmptyAddress, false, Symbol(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address->AsString().c_str());
    EXPECT_EQ(c.address->IsContainer(), c.container);
    EXPECT_EQ(c.address->GetResourceName(), c.resourceName);
    EXPECT_EQ(c.address->IsOutsideResourceSystem(), c.outside);
  }

  // Building from a folder and a name must equal parsing the joined text, so both routes have to
  // produce the same parent and name.
  EXPECT_EQ(folder.CreateChildAddress(Symbol("prefs.prop")), file);
  EXPECT_EQ(archive.CreateChildAddress(Symbol("prefs.prop")), member);
  // A file is no container, so asking it for a child gives the empty address; the string variant
  // below answers with scheme kNone in the same situation.
  EXPECT_EQ(file.CreateChildAddress(Symbol("x")), ResourceAddress::EmptyAddress);
  // The string form keeps the letter case it was given, which the two checks below read back;
  // converting it to a ResourceAddress makes it equal to the lower-case file again.
  const ResourceAddressString child = folder.CreateChildAddressString(String("Prefs.Prop"));
  EXPECT_STREQ(child.GetName().c_str(), "Prefs.Prop");
  EXPECT_STREQ(child.GetResourceName().c_str(), "Prefs.Prop");
  EXPECT_EQ(ResourceAddress(child), file);
  EXPECT_EQ(file.CreateChildAddressString(String("x")).GetScheme(), kNone);

  // Wrapping a locator gives the same address as parsing "kvarch:Data.kvarch", where no member
  // follows the archive name.
  EXPECT_EQ(ResourceAddress(Symbol("Data.kvarch")).CreateContainerAddress(kKVArch), archive);
  // An empty address cannot be wrapped: the result stays empty and does not become a container
  // without a parent.
  EXPECT_TRUE(ResourceAddress().CreateContainerAddress(kKVArch).IsEmpty());
  ResourceAddress cleared = file;
  cleared.Clear();
  EXPECT_EQ(cleared, ResourceAddress::EmptyAddress);
}

// Addresses outside the location tree resolve to themselves and find their
// root without any location existing.
TEST(ResourceAddress, RootOfAddressesOutsideTheTree) {
  const ResourceAddress file("/Game/Data/prefs.prop");
  EXPECT_EQ(file.ResolveToConcrete(), file);
  // The root of a file is its folder, compared by pointer. The temporary passed to Intern dies
  // with the statement, but the returned pointer refers to the stored copy.
  EXPECT_EQ(file.GetRootAddress(), ResourceAddress::Intern(ResourceAddress("/Game/Data/")));
  // Without a parent and outside the file scheme, the answer is the address of the shared
  // EmptyAddress, not null, so a caller can dereference it.
  EXPECT_EQ(ResourceAddress("kvcache:prefs.prop").GetRootAddress(), &ResourceAddress::EmptyAddress);
  EXPECT_STREQ(ResourceAddressString("/Game/Data/x").GetRootAddress()->AsString().c_str(),
               ResourceAddress("/Game/Data/").AsString().c_str());
}

TEST(ResourceAddress, CreateFromURL) {
  struct Case {
    const char* text;
    int32_t scheme;
    // A default-constructed address means the call must refuse, either because the text does not
    // fit the requested scheme or because the number names no scheme, as with 11 and -1.
    ResourceAddress expected;
  } cases[] = {
      {"prefs.prop", kNone, ResourceAddress("prefs.prop")},
      {"prefs.prop", kKVCache, ResourceAddress("kvcache:prefs.prop")},
      {"/Game/x.txt", kFile, ResourceAddress("/Game/x.txt")},
      {"//host/x", kHttp, ResourceAddress("http://host/x")},
      {"<User>/", kLogical, ResourceAddress("logical:<User>/")},
      {"Data.kvarch!x", kKVArch, ResourceAddress("kvarch:Data.kvarch!x")},
      {"C:/x/", kLocator, ResourceAddress()},  // parses, but not as a locator
      {"relative", kFile, ResourceAddress()},
      {"x", 11, ResourceAddress()},
      {"x", -1, ResourceAddress()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResourceAddress::CreateFromURL(String(c.text), c.scheme, false), c.expected);
  }
}

// Every thread that interns the same address gets the same stored copy, while
// other threads intern new addresses at the same time.
TEST(ResourceAddress, InterningAcrossThreads) {
  // Runs on the main thread before any worker exists, and the matching shutdown comes after the
  // joins, so no worker can overlap with either.
  ResourceAddress::InitializeInterning();
  constexpr int kThreads = 8;
  constexpr int kTexts = 200;
  // The outer vector gets its full size up front and each thread appends only to its own inner
  // one, so no lock is needed and no element moves under another thread.
  std::vector<std::vector<const ResourceAddress*>> seen(kThreads);
  // A starting gate: each thread counts itself in and spins until all eight have arrived, so that
  // their interning overlaps instead of running one thread after another.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it; the references stay
    // valid because the threads are joined before the locals go away.
    threads.emplace_back([t, &seen, &ready] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (int i = 0; i < kTexts; ++i) {
        // The same text in every thread: i = 7 gives "/shared/folder7/file.txt", whose parent is
        // the folder "///shared/folder7/".
        const String shared = String::Format("/shared/folder%d/file.txt", i);
        // The temporary address is gone after this line; what is kept is the pointer to its
        // interned parent. Appending in order of i is what lets the check below index by [t][i].
        seen[t].push_back(ResourceAddress(shared).GetParent());
        // Differs per thread and round, such as "kvarch:t3_5.kvarch!m", so 1600 distinct archives
        // are added while the shared folders are being looked up.
        const String own = String::Format("kvarch:t%d_%d.kvarch!m", t, i);
        EXPECT_NE(ResourceAddress(own).GetParent(), nullptr);
      }
    });
  }
  // The recorded pointers are read without a lock below, so every writer must have finished first.
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kTexts; ++i) {
    // Looks the folder up again from its normalised name and scheme, without parsing a path, and
    // must arrive at the very entry the threads were given.
    const ResourceAddress* expected = ResourceAddress::Intern(
        ResourceAddress(Symbol(String::Format("///shared/folder%d/", i)), kFile));
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t][i], expected) << "thread " << t << " text " << i;
  }
  ResourceAddress::ShutdownInterning();
  // Entries outlive the interning's shutdown: held pointers stay valid.
  EXPECT_EQ(seen[0][0]->GetName(), Symbol("///shared/folder0/"));
}

}  // namespace
