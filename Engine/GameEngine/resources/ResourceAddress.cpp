// ResourceAddress: the text grammar, printing, the intern set and the moves
// between an address and its container.
#include "resources/ResourceAddress.h"

#include "containers/Set.h"
#include "core/ScopedCriticalSection.h"
#include "handles/Ptr.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

// Constant initialization means no static constructor has to run first, so other static objects
// can use this address at any time. GetRootAddress returns a pointer to it instead of null.
constinit const ResourceAddress ResourceAddress::EmptyAddress{};

namespace {

// Indexed by scheme value, so the order must follow the scheme enum. Parse matches text against
// these entries and CreateFromURL and AsString print them, which keeps reading and writing in
// step.
const char* const kSchemeTexts[eResourceAddressScheme_Count] = {
    "",        "locator", "file",    "http",    "logical", "kvcache",
    "kvarch",  "bundle",  "winexe",  "ps3save", "memory",
};

// Addresses of these schemes are a bare name: AsString prints them without any container, and
// GetRootAddress answers the empty address for them.
bool IsNameScheme(int32_t scheme) {
  return scheme == eResourceAddressScheme_Locator || scheme == eResourceAddressScheme_KVCache ||
         scheme == eResourceAddressScheme_PS3Save || scheme == eResourceAddressScheme_Memory;
}

// Schemes whose own name is the resource name only below a container.
bool NameIsResourceName(int32_t scheme, const ResourceAddress* parent) {
  // A File address without a parent is a folder path and so has no resource name; with a folder as
  // its parent, the same field holds the file's name.
  return scheme == eResourceAddressScheme_None || IsNameScheme(scheme) || parent != nullptr;
}

// The intern set and its lock. Built on first use and never destroyed, so
// static objects that intern or hold addresses work before the engine starts
// and after it stops, and every pointer handed out stays valid until exit.
struct InternTable {
  CriticalSection mLock;
  // Intern hands out pointers to these elements, so an element must neither move nor be erased
  // when others are added.
  Set<ResourceAddress> mSet;
};

InternTable& GetInternTable() {
  static InternTable* table = new InternTable;
  return *table;
}

bool EndsWithSlash(const String& text) { return !text.empty() && text[text.size() - 1] == '/'; }

// The text after the leading '/' characters; false when nothing is left.
bool SkipLeadingSlashes(const String& text, String& rest) {
  // "///a/b" gives "a/b". When only slashes are left, rest is not touched.
  const uint32_t first = text.find_first_not_of("/");
  if (first == String::npos) return false;
  rest = text.Substr(first);
  return true;
}

// Splits a member remainder at its first '!' into the member name and what
// follows ("a!b" gives "a" and "b"; "a" gives "a" and ""; "!b" gives "" and "").
void SplitMember(const String& remainder, String& name, String& rest) {
  const uint32_t bang = remainder.find('!');
  if (bang == String::npos) {
    name = remainder;
    rest = String();
  } else if (bang == 0) {
    name = String();
    rest = String();
  } else {
    // remainder is read again after name is written, so the two must not be the same String.
    name = remainder.Substr(0, bang);
    rest = remainder.Substr(bang + 1);
  }
}

}  // namespace

// --- ResourceAddress -------------------------------------------------------

ResourceAddress::ResourceAddress(const Symbol& name) : mScheme(eResourceAddressScheme_Locator), mName(name) {}

ResourceAddress::ResourceAddress(const Symbol& name, int32_t scheme) : mScheme(scheme), mName(name) {}

// Goes through the text parser and then converts the result. Any member remainder that Parse
// returns is not kept.
ResourceAddress::ResourceAddress(const String& text, int32_t defaultScheme)
    : ResourceAddress(ResourceAddressString(text, defaultScheme)) {}

ResourceAddress::ResourceAddress(const char* text, int32_t defaultScheme)
    : ResourceAddress(ResourceAddressString(text, defaultScheme)) {}

ResourceAddress::ResourceAddress(const ResourceAddressString& address)
    : mScheme(address.mScheme), mName(address.mName), mpParent(address.mpParent) {}

bool ResourceAddress::operator==(const ResourceAddress& o) const {
  // Comparing parents by pointer is enough because Intern gives equal addresses the same pointer;
  // two equal parents that were not interned would compare as different.
  return mScheme == o.mScheme && mName == o.mName && mpParent == o.mpParent;
}

// The order agrees with operator==, which the intern set relies on to find an existing entry. The
// last step orders by the parent's place in memory, so the order can differ between runs and must
// not be stored.
bool ResourceAddress::operator<(const ResourceAddress& o) const {
  if (mScheme != o.mScheme) return mScheme < o.mScheme;
  if (mName != o.mName) return mName < o.mName;
  return reinterpret_cast<uintptr_t>(mpParent) < reinterpret_cast<uintptr_t>(o.mpParent);
}

void ResourceAddress::Clear() { *this = ResourceAddress(); }

bool ResourceAddress::IsEmpty() const {
  // A nameless address with a parent is not empty: that is the form of an archive container.
  return mScheme == eResourceAddressScheme_None || (mName == Symbol() && mpParent == nullptr);
}

Symbol ResourceAddress::GetResourceName() const {
  return NameIsResourceName(mScheme, mpParent) ? mName : Symbol();
}

bool ResourceAddress::IsOutsideResourceSystem() const {
  // One locator or logical address anywhere up the chain puts the whole address inside the
  // resource system. An empty address has neither and so counts as outside.
  for (const ResourceAddress* a = this; a != nullptr; a = a->mpParent)
    if (a->mScheme == eResourceAddressScheme_Locator || a->mScheme == eResourceAddressScheme_Logical) return false;
  return true;
}

bool ResourceAddress::IsContainer() const {
  // Containers come in two forms. A folder, program or save is named by itself and has no parent,
  // so "file:/a/b/" is one but "file:/a/b/c.txt" is not. An archive has an empty name and is
  // identified by its parent, the address of the archive file.
  switch (mScheme) {
    case eResourceAddressScheme_File:
    case eResourceAddressScheme_WinExe:
    case eResourceAddressScheme_PS3Save:
      return mpParent == nullptr && mName != Symbol();
    case eResourceAddressScheme_KVArch:
    case eResourceAddressScheme_Bundle:
      return mpParent != nullptr && mName == Symbol();
    default:
      return false;
  }
}

ResourceAddress ResourceAddress::CreateChildAddress(const Symbol& name) const {
  if (!IsContainer()) return ResourceAddress();
  ResourceAddress child(name, mScheme);
  // The child points at an interned copy, so it stays valid after this object is gone.
  child.mpParent = Intern(*this);
  return child;
}

ResourceAddressString ResourceAddress::CreateChildAddressString(const String& name) const {
  ResourceAddressString child;
  if (IsContainer()) child.Set(mScheme, name, Intern(*this));
  return child;
}

// Wraps this address, for example that of an archive file, as the parent of a nameless one, the
// form IsContainer expects for KVArch and Bundle. The scheme is not checked here.
ResourceAddress ResourceAddress::CreateContainerAddress(int32_t scheme) const {
  if (IsEmpty()) return ResourceAddress();
  ResourceAddress container(Symbol(), scheme);
  container.mpParent = Intern(*this);
  return container;
}

const ResourceAddress* ResourceAddress::Intern(const ResourceAddress& address) {
  InternTable& table = GetInternTable();
  ScopedCriticalSection lock(table.mLock);
  // insert leaves an equal entry in place and returns it, so equal addresses share one pointer.
  // Parents have to be interned before their children, because the comparison looks at the parent
  // pointer. Entries stay until exit, so each distinct address costs memory for the whole run.
  return &*table.mSet.insert(address).first;
}

// Replaces the locator and logical parts of an address by the concrete place they stand for. An
// address outside the resource system returns unchanged, one with a container is rebuilt on its
// resolved container, and a top-level one is looked up. Anything that cannot be found gives an
// empty address.
ResourceAddress ResourceAddress::ResolveToConcrete() const {
  const bool inTree = mScheme == eResourceAddressScheme_Locator || mScheme == eResourceAddressScheme_Logical;
  // A bundle member has a scheme of its own but may sit in an archive named by a locator, so the
  // containers decide as well.
  if (!inTree && (mpParent == nullptr || mpParent->IsOutsideResourceSystem())) return *this;

  if (mpParent != nullptr) {
    const ResourceAddress parent = mpParent->ResolveToConcrete();
    if (parent.IsEmpty()) return ResourceAddress();
    // A logical file takes over the scheme of the folder it resolves to, such as File; a member of
    // an archive keeps its own scheme.
    ResourceAddress result(mName, mScheme == eResourceAddressScheme_Logical ? parent.mScheme : mScheme);
    result.mpParent = Intern(parent);
    return result;
  }

  // Only top-level locator and logical addresses get this far. A locator names a resource that has
  // to be searched for, while a logical name is itself the name of a location.
  Ptr<ResourceConcreteLocation> location;
  if (mScheme == eResourceAddressScheme_Locator)
    ResourceLogicalLocation::LocateConcreteLocation(mName, location);
  else
    location = ResourceConcreteLocation::Find(mName);
  if (!location) return ResourceAddress();
  const ResourceAddress locationAddress = location->GetAddress();
  const Symbol resourceName = GetResourceName();
  // A top-level logical address has no resource name, so the location's own address is the answer.
  if (resourceName == Symbol()) return locationAddress;
  ResourceAddress result(resourceName, locationAddress.mScheme);
  result.mpParent = Intern(locationAddress);
  return result;
}

// Resolves the address, then climbs to the nearest one that is nameless or has no parent: the
// folder for a file, the archive container for a member. The result is never null; an address that
// does not resolve gives EmptyAddress.
const ResourceAddress* ResourceAddress::GetRootAddress() const {
  const ResourceAddress resolved = ResolveToConcrete();
  if (resolved.mScheme == eResourceAddressScheme_None || IsNameScheme(resolved.mScheme)) return &EmptyAddress;
  const ResourceAddress* at = &resolved;
  while (at->mpParent != nullptr && at->mName != Symbol()) at = at->mpParent;
  // resolved is a local, so the pointer returned has to be to the interned copy.
  return Intern(*at);
}

ResourceAddress ResourceAddress::CreateFromURL(const String& text, int32_t scheme, bool resolve) {
  // Keeps the index into kSchemeTexts in range.
  if (scheme < 0 || scheme >= eResourceAddressScheme_Count) return ResourceAddress();
  ResourceAddress result;
  if (scheme == eResourceAddressScheme_None) {
    result = ResourceAddress(text, eResourceAddressScheme_Locator);
  } else {
    String full(kSchemeTexts[scheme]);
    full += ":";
    full += text;
    result = ResourceAddress(full, eResourceAddressScheme_Locator);
    // Text that does not fit the scheme's grammar parses to scheme None, and this comparison turns
    // it into an empty address.
    if (result.mScheme != scheme) return ResourceAddress();
  }
  // Addresses outside the resource system skip the lookup. For the others a failed lookup makes
  // the result empty, even though the text itself was well formed.
  if (resolve && !result.IsEmpty() && !result.IsOutsideResourceSystem()) result = result.ResolveToConcrete();
  return result;
}

String ResourceAddress::AsString() const {
  if (mScheme <= eResourceAddressScheme_None || mScheme >= eResourceAddressScheme_Count) return String();
  if (IsNameScheme(mScheme) || mpParent == nullptr) {
    String text(kSchemeTexts[mScheme]);
    text += ":";
    text += mName.AsString();
    return text;
  }
  String text = mpParent->AsString();
  const int32_t parentScheme = mpParent->mScheme;
  const bool joined = mScheme == eResourceAddressScheme_File || mScheme == eResourceAddressScheme_Http ||
                      (mScheme == eResourceAddressScheme_Logical &&
                       (parentScheme == eResourceAddressScheme_Logical || parentScheme == eResourceAddressScheme_File ||
                        parentScheme == eResourceAddressScheme_Http));
  if (!joined) text += "!";
  text += mName.AsString();
  return text;
}

// Gives an empty text rather than null for None and for values out of range.
const char* ResourceAddress::GetSchemeText(int32_t scheme) {
  return scheme > eResourceAddressScheme_None && scheme < eResourceAddressScheme_Count ? kSchemeTexts[scheme] : "";
}

// Gives a folder path one spelling, so that equal folders intern to one address: three leading
// slashes and single slashes between the parts. "/a//b/" becomes "///a/b/" and "/" becomes "///".
String ResourceAddress::NormalizeFolderPath(const String& path) {
  String result("///");
  uint32_t start = 0;
  const uint32_t size = path.size();
  while (start < size) {
    uint32_t slash = path.find('/', start);
    if (slash == String::npos) {
      result.append(path.data() + start, size - start);  // a last run without its '/'
      break;
    }
    if (slash > start) result.append(path.data() + start, slash - start + 1);
    start = slash + 1;
  }
  return result;
}

// These characters have a meaning in paths, logical folder names, wildcards or member separators.
// An empty name passes, and so does one with a ':'.
bool ResourceAddress::IsValidName(const String& name) { return name.find_first_of("/<>*?!") == String::npos; }

// Builds the table early. Intern would also build it on its first call.
void ResourceAddress::InitializeInterning() { GetInternTable(); }

// The stored addresses are kept: their destructors follow no pointers, and
// addresses still held anywhere (static objects, a restarted engine) keep
// pointing at valid entries.
void ResourceAddress::ShutdownInterning() {}

// --- ResourceAddressString --------------------------------------------------

ResourceAddressString::ResourceAddressString(const String& text, int32_t defaultScheme) { Parse(text, defaultScheme); }

ResourceAddressString::ResourceAddressString(const char* text, int32_t defaultScheme) {
  Parse(String(text), defaultScheme);
}

// The parent pointer is kept as given, so it must be null or come from Intern.
void ResourceAddressString::Set(int32_t scheme, const String& name, const ResourceAddress* parent) {
  mScheme = scheme;
  mName = name;
  mpParent = parent;
}

String ResourceAddressString::GetResourceName() const {
  return NameIsResourceName(mScheme, mpParent) ? mName : String();
}

String ResourceAddressString::AsString() const { return ResourceAddress(*this).AsString(); }

const ResourceAddress* ResourceAddressString::GetRootAddress() const { return ResourceAddress(*this).GetRootAddress(); }

// Reads one address and returns the member text after '!' that this address did not use, which
// lets an enclosing archive scheme take its own member from it. Rejected text leaves mScheme at
// None; callers test that, not the returned text.
String ResourceAddressString::Parse(const String& input, int32_t defaultScheme) {
  if (input.empty()) {
    mScheme = eResourceAddressScheme_None;
    mName = String();
    return String();
  }
  // A plain name: no scheme, no member, no absolute path.
  if (input.find(':') == String::npos && input.find('!') == String::npos && input[0] != '/' && input[0] != '\\') {
    Set(defaultScheme, input, nullptr);
    return String();
  }

  String text(input);
  text.BackslashesToSlashes();
  const uint32_t bang = text.find('!');
  const String head = bang == String::npos ? text : text.Substr(0, bang);
  String remainder = bang == String::npos ? String() : text.Substr(bang + 1);
  mScheme = eResourceAddressScheme_None;

  // Searched in the whole text, not just the head, so that a ':' behind the '!' can be told apart
  // below.
  const uint32_t colon = text.find(':');
  if (colon == String::npos) {
    if (head.size() > 0 && head[0] == '/') {
      ParseAbsolutePath(head);
    } else if (ResourceAddress::IsValidName(head)) {
      Set(defaultScheme, head, nullptr);
    }
    return remainder;
  }
  // "a.zip!b:c" gives the head "a.zip" and the remainder "b:c".
  if (bang != String::npos && colon > bang) {
    // The ':' belongs to the member part: the head is a plain name.
    if (defaultScheme != eResourceAddressScheme_None) Set(defaultScheme, head, nullptr);
    return remainder;
  }
  // Needs text on both sides of the ':'. This also guarantees that rest is not empty, so the
  // rest[0] tests below are valid.
  if (colon == 0 || colon == head.size() - 1) return remainder;

  const String schemeText = head.Substr(0, colon);
  const String rest = head.Substr(colon + 1);
  int32_t scheme = eResourceAddressScheme_None;
  // Starts at 1 because entry 0 is the empty text of None. A prefix that matches nothing stays
  // None and is then tried as a drive.
  for (int32_t i = 1; i < eResourceAddressScheme_Count; ++i) {
    if (schemeText == kSchemeTexts[i]) {
      scheme = i;
      break;
    }
  }

  switch (scheme) {
    case eResourceAddressScheme_None:
      // "C:/data/a.txt" goes to the drive parser, while "a:b" becomes a plain name under the
      // default scheme.
      if (rest[0] == '/') {
        ParseDrivePath(head);  // a drive path; its member part is the remainder
      } else if (defaultScheme != eResourceAddressScheme_None) {
        Set(defaultScheme, head, nullptr);
      }
      return remainder;

    case eResourceAddressScheme_Locator:
    case eResourceAddressScheme_KVCache:
    case eResourceAddressScheme_PS3Save:
    case eResourceAddressScheme_Memory: {
      // A rest of only '/' characters leaves the address empty.
      String name;
      // "locator:/a.txt" gives "a.txt"; "locator:a/b" is refused because a name may not hold a
      // '/'.
      if (SkipLeadingSlashes(rest, name) && ResourceAddress::IsValidName(name)) Set(scheme, name, nullptr);
      return remainder;
    }

    case eResourceAddressScheme_File:
      ParseFile(rest);
      return remainder;

    case eResourceAddressScheme_Http:
      // The two slashes stay in the name, so printing only has to put "http:" back in front.
      if (rest.size() > 2 && rest[0] == '/' && rest[1] == '/') Set(scheme, rest, nullptr);
      return remainder;

    case eResourceAddressScheme_Logical:
      ParseLogical(rest);
      return remainder;

    case eResourceAddressScheme_WinExe: {
      if (remainder.empty()) {
        Set(scheme, rest, nullptr);
        return remainder;
      }
      // In "winexe:p!a!b" the program p becomes the interned parent, the name is "a" and "b" goes
      // back to the caller.
      const ResourceAddress* program = ResourceAddress::Intern(ResourceAddress(Symbol(rest), scheme));
      String name, next;
      SplitMember(remainder, name, next);
      Set(scheme, name, program);
      return next;
    }

    case eResourceAddressScheme_KVArch:
    case eResourceAddressScheme_Bundle: {
      ResourceAddressString inner;
      // The inner address is parsed from the full text, not the head, because it has to see the
      // '!' parts. For "bundle:x!m" it is the locator x with remainder "m", which gives the member
      // m in a nameless Bundle container whose parent is x. In "kvarch:bundle:x!m!n" the inner
      // bundle takes "m" and the outer archive takes "n".
      const String innerRemainder = inner.Parse(text.Substr(colon + 1), eResourceAddressScheme_Locator);
      if (inner.mScheme == eResourceAddressScheme_None) return innerRemainder;
      const ResourceAddress* innerAddress = ResourceAddress::Intern(ResourceAddress(inner));
      // Without a member the address is the archive container itself: an empty name with the
      // archive file as parent.
      if (innerRemainder.empty()) {
        Set(scheme, String(), innerAddress);
        return String();
      }
      ResourceAddress container(Symbol(), scheme);
      container.mpParent = innerAddress;
      String name, next;
      SplitMember(innerRemainder, name, next);
      Set(scheme, name, ResourceAddress::Intern(container));
      return next;
    }

    default:
      return remainder;
  }
}

// Expects a path that begins with '/'. A trailing '/' makes it a folder without a parent;
// otherwise "/a//b/c.txt" becomes c.txt below the interned folder "///a/b/". A refused file name
// leaves the address as it was.
bool ResourceAddressString::ParseAbsolutePath(const String& path) {
  if (EndsWithSlash(path)) {
    Set(eResourceAddressScheme_File, ResourceAddress::NormalizeFolderPath(path), nullptr);
    return true;
  }
  const uint32_t slash = path.rfind('/');
  const String file = path.Substr(slash + 1);
  if (!ResourceAddress::IsValidName(file)) return false;
  const ResourceAddress folder(Symbol(ResourceAddress::NormalizeFolderPath(path.Substr(0, slash + 1))),
                               eResourceAddressScheme_File);
  Set(eResourceAddressScheme_File, file, ResourceAddress::Intern(folder));
  return true;
}

bool ResourceAddressString::ParseDrivePath(const String& path) {
  const uint32_t colon = path.find(':');
  const String drive = path.Substr(0, colon);
  String prefix;
  // The part before the ':' takes one of three forms: "C" and "///C" both give "///C:", and
  // "//host/C" gives "//host/C:". More levels than that, or a slash right before the ':', are
  // refused.
  if (drive.find('/') == String::npos) {
    prefix = String("///") + drive + ":";
  } else {
    String rest;
    if (!SkipLeadingSlashes(drive, rest)) return false;
    const uint32_t slash = rest.find('/');
    if (slash == String::npos) {
      prefix = String("///") + rest + ":";
    } else if (slash != rest.size() - 1 && rest.find('/', slash + 1) == String::npos) {
      prefix = String("//") + rest + ":";
    } else {
      return false;
    }
  }
  // Both callers have checked that a '/' follows the ':', so tail is not empty and rfind below
  // finds a slash.
  const String tail = path.Substr(colon + 1);
  if (EndsWithSlash(tail)) {
    Set(eResourceAddressScheme_File, prefix + tail, nullptr);
    return true;
  }
  const uint32_t slash = tail.rfind('/');
  const String file = tail.Substr(slash + 1);
  const String folder = tail.Substr(0, slash + 1);
  // Drive folders are not normalized, so a file path with a doubled slash, such as "C:/a//b.txt",
  // is refused instead of being interned under a second spelling.
  if (!ResourceAddress::IsValidName(file) || folder.find("//") != String::npos) return false;
  const ResourceAddress parent(Symbol(prefix + folder), eResourceAddressScheme_File);
  Set(eResourceAddressScheme_File, file, ResourceAddress::Intern(parent));
  return true;
}

bool ResourceAddressString::ParseFile(const String& rest) {
  const uint32_t colon = rest.find(':');
  if (colon == String::npos) return rest[0] == '/' && ParseAbsolutePath(rest);
  // A ':' needs a drive before it and a '/' right after it, so "C:a.txt" is refused.
  if (colon == 0 || colon + 1 >= rest.size() || rest[colon + 1] != '/') return false;
  return ParseDrivePath(rest);
}

bool ResourceAddressString::ParseLogical(const String& rest) {
  String q;
  if (!SkipLeadingSlashes(rest, q)) return false;
  const uint32_t slash = q.find('/');
  // The first segment must stand in angle brackets and be followed by '/', as in "<Base>/".
  if (slash == String::npos || q.size() <= 3 || q[0] != '<' || slash == 0 || q[slash - 1] != '>') return false;
  if (EndsWithSlash(q)) {
    // The whole text with its final '/' is the name, and ResolveToConcrete looks up a location by
    // exactly that name.
    Set(eResourceAddressScheme_Logical, q, nullptr);
    return true;
  }
  const uint32_t last = q.rfind('/');
  const String file = q.Substr(last + 1);
  const String folder = q.Substr(0, last + 1);
  if (!ResourceAddress::IsValidName(file) || folder.find("//") != String::npos) return false;
  // "<Base>/sub/a.txt" becomes a.txt below "<Base>/sub/"; resolving the file later starts with
  // this parent.
  const ResourceAddress parent(Symbol(folder), eResourceAddressScheme_Logical);
  Set(eResourceAddressScheme_Logical, file, ResourceAddress::Intern(parent));
  return true;
}
