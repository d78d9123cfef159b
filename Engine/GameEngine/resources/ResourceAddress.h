// ResourceAddress: the name of every resource, folder, archive, bundle and
// logical location: a scheme number, a name Symbol and a pointer to the
// address of the container that holds it.
//
// Container addresses are interned: one global set keeps one copy of every
// address that another address points to, so two addresses are equal exactly
// when their three fields are equal (equal parent pointers mean equal parent
// chains). Stored entries never move and are never removed, so the pointer
// that Intern hands out stays valid for the life of the process.
// ResourceAddressString is the same address with the name kept as text; it is
// what the text parser produces.
//
// Ownership: plain values, copied freely; the destructor frees nothing.
// Threads: any thread may parse, print, compare and intern. Intern is the only
// operation that touches shared state and takes the intern lock for it;
// ResolveToConcrete and GetRootAddress take the location locks through the
// lookups they call. Failures give the empty address; nothing throws.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

class ResourceAddressString;

// Address schemes; the text of each is its name in ResourceAddress texts.
enum ResourceAddressScheme : int32_t {
  eResourceAddressScheme_None = 0,      // the empty address; prints as nothing
  eResourceAddressScheme_Locator = 1,   // "locator": a bare resource name, searched for
  eResourceAddressScheme_File = 2,      // "file": a file-system path; a folder ends with '/'
  eResourceAddressScheme_Http = 3,      // "http": a network address kept whole
  eResourceAddressScheme_Logical = 4,   // "logical": a logical location "<Name>/" or a resource in one
  eResourceAddressScheme_KVCache = 5,   // "kvcache": a name scheme
  eResourceAddressScheme_KVArch = 6,    // "kvarch": an archive, or a resource in one
  eResourceAddressScheme_Bundle = 7,    // "bundle": a bundle file, or a resource in one
  eResourceAddressScheme_WinExe = 8,    // "winexe": a program file, or a resource in one
  eResourceAddressScheme_PS3Save = 9,   // "ps3save": a name scheme
  eResourceAddressScheme_Memory = 10,   // "memory": a name scheme for in-memory streams
  eResourceAddressScheme_Count = 11,    // first number that is no scheme
};

class ResourceAddress {
 public:
  static const ResourceAddress EmptyAddress;  // scheme 0, empty name, no parent

  ResourceAddress() = default;                                  // the empty address
  ResourceAddress(const Symbol& name);                          // locator address, no parent
  ResourceAddress(const Symbol& name, int32_t scheme);          // that scheme and name, no parent
  explicit ResourceAddress(const String& text, int32_t defaultScheme = eResourceAddressScheme_Locator);
  explicit ResourceAddress(const char* text, int32_t defaultScheme = eResourceAddressScheme_Locator);
  ResourceAddress(const ResourceAddressString& address);        // hashes the name text

  bool operator==(const ResourceAddress& o) const;              // all three fields
  bool operator!=(const ResourceAddress& o) const { return !(*this == o); }
  bool operator<(const ResourceAddress& o) const;               // scheme, name (unsigned), parent pointer

  int32_t GetScheme() const { return mScheme; }                 // ResourceAddressScheme
  const Symbol& GetName() const { return mName; }               // the address's own name
  const ResourceAddress* GetParent() const { return mpParent; } // interned container, or null

  void Clear();                                                 // makes the address empty
  bool IsEmpty() const;                                         // scheme 0, or neither name nor parent
  Symbol GetResourceName() const;                               // empty for a container itself
  bool IsOutsideResourceSystem() const;                         // no locator/logical up the chain
  bool IsContainer() const;                                     // may hold child addresses
  ResourceAddress CreateChildAddress(const Symbol& name) const; // empty unless IsContainer
  ResourceAddressString CreateChildAddressString(const String& name) const;
  ResourceAddress CreateContainerAddress(int32_t scheme) const; // {scheme, empty, this}; empty for empty
  ResourceAddress ResolveToConcrete() const;                    // locator/logical to the location's address
  const ResourceAddress* GetRootAddress() const;                // the folder or archive holding it
  String AsString() const;                                      // display text; does not parse back

  static const ResourceAddress* Intern(const ResourceAddress& address);  // the stored equal address
  // scheme 0 parses the text as it is; 1..10 parse "<scheme text>:" + text and
  // keep the result only in that scheme; 11 or more give the empty address.
  static ResourceAddress CreateFromURL(const String& text, int32_t scheme, bool resolve);
  static const char* GetSchemeText(int32_t scheme);             // "" outside 1..10
  // The folder-path normal form: "///" and each non-empty run between slashes
  // with the slash that ended it ("/Games//Data/" gives "///Games/Data/").
  static String NormalizeFolderPath(const String& path);
  static bool IsValidName(const String& name);                  // none of / < > * ? !
  static void InitializeInterning();                            // engine start-up
  static void ShutdownInterning();                              // engine shutdown
  static int32_t GetInternedCount();                            // stored addresses

 private:
  friend class ResourceAddressString;

  int32_t mScheme = eResourceAddressScheme_None;
  Symbol mName;
  const ResourceAddress* mpParent = nullptr;  // always into the intern set
};

class ResourceAddressString {
 public:
  ResourceAddressString() = default;  // scheme 0, empty text, no parent
  explicit ResourceAddressString(const String& text, int32_t defaultScheme = eResourceAddressScheme_Locator);
  explicit ResourceAddressString(const char* text, int32_t defaultScheme = eResourceAddressScheme_Locator);

  // Parses `text` into this address and answers the unparsed remainder (the
  // member part after a '!' that the text's scheme does not take). A refused
  // text sets the scheme to 0 and leaves name and parent as they were.
  String Parse(const String& text, int32_t defaultScheme);

  int32_t GetScheme() const { return mScheme; }
  const String& GetName() const { return mName; }
  const ResourceAddress* GetParent() const { return mpParent; }
  String GetResourceName() const;                               // the rule of ResourceAddress, as text
  String AsString() const;                                      // converts, then prints
  const ResourceAddress* GetRootAddress() const;                // converts, then the root

 private:
  friend class ResourceAddress;

  void Set(int32_t scheme, const String& name, const ResourceAddress* parent);
  bool ParseAbsolutePath(const String& path);                   // text beginning with '/'
  bool ParseDrivePath(const String& path);                      // text with ':' then '/'
  bool ParseFile(const String& rest);                           // text after "file:"
  bool ParseLogical(const String& rest);                        // text after "logical:"

  int32_t mScheme = eResourceAddressScheme_None;
  String mName;
  const ResourceAddress* mpParent = nullptr;
};

template <> struct MetaTypeName<ResourceAddress> { static constexpr MetaName kName{"ResourceAddress"}; };

// Registered without members, flags or operations of its own: an address is
// made, copied and destroyed through its description, never walked.
template <> struct MetaBuilder<ResourceAddress> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
