// BulkDocumentRequest: building bulk bodies and cutting bulk answers apart.
#include "online/BulkDocumentRequest.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

#include "online/Http_Curl.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"

namespace {

constexpr char kManifestStart[] = "{\"doclist\":[";
// Leaves out the terminating zero, which is not in the manifest: 12 characters.
constexpr size_t kManifestStartLength = sizeof(kManifestStart) - 1;
constexpr size_t kNone = static_cast<size_t>(-1);

// Looked up on each use and may be null, so callers test it or pass it to ReadResourceText, which
// does.
Ptr<ResourceConcreteLocation> TempLocation() { return ResourceConcreteLocation::Find(Symbol("<Temp>/")); }

// The position of `needle` at or after `from`, or npos.
size_t FindFrom(const String& text, const char* needle, size_t needleLength, size_t from) {
  if (needleLength == 0 || from > text.length()) return kNone;
  const char* begin = text.c_str();
  const char* end = begin + text.length();
  for (const char* p = begin + from; p + needleLength <= end; ++p) {
    p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(end - p)));
    // memchr jumps to the next possible first character, which may lie too close to the end for a
    // full comparison.
    if (!p || p + needleLength > end) break;
    if (std::memcmp(p, needle, needleLength) == 0) return static_cast<size_t>(p - begin);
  }
  return kNone;
}

}  // namespace

bool PrepareOwnerOnlyResource(const Ptr<ResourceConcreteLocation>& location, const String& name) {
  auto* folder = dynamic_cast<ResourceConcreteLocation_Directory*>(location.get());
  // A location that is not a folder has no file whose permissions could be set, so this counts as
  // success.
  if (!folder || !folder->GetDirectory()) return true;
  const String path = folder->GetDirectory()->GetPath() + name;
  // A folder's new content is written beside its file and takes that file's
  // permissions when it replaces it: the file is made first, owner-only.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (file < 0) return false;
  // The mode given to open applies only to a file it creates; this sets the permissions of one
  // that was already there. Its content is left as it was, since open does not truncate.
  const bool secured = fchmod(file, S_IRUSR | S_IWUSR) == 0;
  close(file);
  return secured;
}

bool IsValidDocumentName(const String& name) {
  if (name.empty()) return false;
  const char* text = name.c_str();
  for (size_t i = 0; i < name.length(); ++i) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not taken for negative values
    // and refused as control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || std::strchr("!*/<>?\\:", c)) return false;
    // Single dots pass and two in a row do not: "a.json" is accepted, "a..b" is refused.
    if (c == '.' && i + 1 < name.length() && text[i + 1] == '.') return false;
  }
  return true;
}

bool ReadResourceText(const Ptr<ResourceConcreteLocation>& location, const String& name, String& text) {
  if (!location || name.empty()) return false;
  Ptr<DataStream> stream = location->OpenStream(Symbol(name), eResourceAccess_Read, 0);
  if (!stream) return false;
  const uint64_t size = stream->GetSize();
  // The bound is tested on the 64-bit size, before the allocation and before the narrowing to 32
  // bits below.
  if (size == 0 || size > static_cast<uint64_t>(Http_Curl::kMaxTextBytes)) return false;
  char* buffer = new (std::nothrow) char[size + 1];
  if (!buffer) return false;
  const bool read = DataStreamCursor(stream).ReadExact(buffer, static_cast<uint32_t>(size));
  if (read) {
    // String(buffer) is given no length, so the text has to end in a zero; the buffer has one byte
    // extra for it. The caller's text changes only after a complete read.
    buffer[size] = 0;
    text = String(buffer);
  }
  delete[] buffer;
  return read;
}

// The body is kept open as members are added; CloseBody ends it.
BulkDocumentRequest::BulkDocumentRequest() : mBody("{") {}

BulkDocumentRequest::~BulkDocumentRequest() { Reset(); }

void BulkDocumentRequest::AppendMember(const String& name, const char* json, size_t length) {
  // The body starts as a lone brace, so a length above 1 means a member is already there. Adding a
  // with 1 and b with 2 gives {"a":1,"b":2 until CloseBody.
  if (mBody.length() > 1) mBody += ",";
  // The name goes through the JSON writer, so no name can end its string
  // early; the document is JSON already and goes in unchanged.
  rapidjson::StringBuffer quoted;
  rapidjson::Writer<rapidjson::StringBuffer> writer(quoted);
  writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.length()));
  mBody += String(quoted.GetString());
  mBody += ":";
  mBody.append(json, static_cast<uint32_t>(length));
  Ptr<NetworkDocument> document(new NetworkDocument);
  document->mName = name;
  // The entry is keyed by the same name that ParseResponse and ReadDocument look up. An earlier
  // entry of that name is replaced.
  mDocuments[name] = std::move(document);
}

bool BulkDocumentRequest::AddDocument(const String& name, const String& json) {
  if (!IsValidDocumentName(name)) return false;
  AppendMember(name, json.c_str(), json.length());
  return true;
}

bool BulkDocumentRequest::AddDocumentFromResource(const String& name, const ResourceAddress& address) {
  const ResourceAddress* root = address.GetRootAddress();
  Ptr<ResourceConcreteLocation> location = root ? ResourceConcreteLocation::FindByAddress(*root) : nullptr;
  String text;
  // Nothing is appended unless the whole resource was read, so a failure leaves the body as it
  // was.
  if (!location || !ReadResourceText(location, location->GetResourceNameString(address.GetName()), text)) return false;
  AppendMember(name, text.c_str(), text.length());
  return true;
}

// Call once, after the last member; Reset opens a new body.
void BulkDocumentRequest::CloseBody() { mBody += "}"; }

// Cuts the answer apart by position instead of parsing it, writes each value to a file in the
// temporary folder, then applies the manifest's statuses. An empty result means success, otherwise
// it is the error text. itemKey is the text that begins each member name and must not occur inside
// a value, since its next occurrence marks where the next member starts.
String BulkDocumentRequest::ParseResponse(const String& text, const String& itemKey) {
  Ptr<ResourceConcreteLocation> temp = TempLocation();
  if (!temp) return String("Parse Error");
  if (text.length() < 2 || text[0] != '{' || text[1] != '"') return String("Missing Body");
  // Without an item key no member can be told from the next.
  if (itemKey.empty()) return String("Parse Error");
  const size_t keyLength = itemKey.length();
  size_t p = 2;
  String manifest;
  for (;;) {
    // With key k_ and text {"k_a":{},"k_manifest":{}} the first name starts at 4 and its quote is
    // at 5. The value starts at 7 and the next key at 11, so its length is 11 - 7 - 2 = 2, leaving
    // out the comma and quote.
    p += keyLength;
    const size_t q = FindFrom(text, "\"", 1, p);
    if (q == kNone || q == p) return String("Parse Error");
    const String name(text.c_str() + p, text.c_str() + q);
    const size_t v = q + 2;
    const size_t n = keyLength ? FindFrom(text, itemKey.c_str(), keyLength, v) : kNone;
    const bool last = n == kNone;
    // Signed, so a text that ends too early gives zero or less and is refused below, where
    // unsigned numbers would wrap to a huge length. The last value stops one short of the text's
    // end, before the closing brace.
    const int64_t length = last ? static_cast<int64_t>(text.length()) - static_cast<int64_t>(v) - 1
                                : static_cast<int64_t>(n) - static_cast<int64_t>(v) - 2;
    if (length <= 0) return String("Parse Error");
    const char* value = text.c_str() + v;
    // The manifest is kept in memory for the second pass and gets no file or entry.
    if (name == "manifest") {
      manifest = String(value, value + length);
    } else {
      // The name becomes a file name in "<Temp>/": only a plain one.
      if (!IsValidDocumentName(name)) return String("Parse Error");
      Ptr<NetworkDocument>& slot = mDocuments[name];
      // The answer may name a document that was not added to the request; it gets an entry here.
      if (!slot) {
        slot = Ptr<NetworkDocument>(new NetworkDocument);
        slot->mName = name;
      }
      // Assigned, not added, so a failure flag from an earlier answer is dropped.
      slot->mFlags = NetworkDocument::eReceived;
      slot->mStatus = String();
      slot->mAddress = temp->GetAddress().CreateChildAddressString(String("IN_") + name);
      // Owner-only before a byte is written.
      if (!PrepareOwnerOnlyResource(temp, String("IN_") + name)) return String("Parse Error");
      Ptr<DataStream> stream = temp->CreateResource(String("IN_") + name, eResourceAccess_Write);
      if (!stream || !DataStreamCursor(stream).WriteExact(value, static_cast<uint32_t>(length)))
        return String("Parse Error");
    }
    if (last) break;
    // The top of the loop steps over this key to the name.
    p = n;
  }
  if (manifest.empty()) {
    // Without statuses no document can count as successful. The flag is added, so received
    // documents can still be read.
    for (auto& [name, document] : mDocuments) document->mFlags |= NetworkDocument::eFailed;
    return String("Missing Manifest");
  }
  // A manifest of another form applies no statuses, and says so.
  if (manifest.length() < kManifestStartLength || std::memcmp(manifest.c_str(), kManifestStart, kManifestStartLength) != 0)
    return String("Parse Error");
  // At least one entry, then more while text is left.
  size_t i = kManifestStartLength;
  do {
    // Entries are read by fixed widths, so the manifest must have no extra spaces: 8 characters
    // before the name, then 12 from the name's closing quote to the status.
    i += 8;
    const size_t q = FindFrom(manifest, "\"", 1, i);
    if (q == kNone || q == i) return String("Parse Error");
    const String name(manifest.c_str() + i, manifest.c_str() + q);
    const size_t s = q + 12;
    const size_t r = FindFrom(manifest, "\"", 1, s);
    if (r == kNone || r == s) return String("Parse Error");
    const String status(manifest.c_str() + s, manifest.c_str() + r);
    // Skips the status's closing quote, the brace and the comma. After the last entry, ending in
    // "}]}, this lands on the final brace, so i + 1 equals the length and the loop stops.
    i = r + 3;
    auto found = mDocuments.find(name);
    // A manifest name without an entry is skipped, unlike a member name above, which creates one.
    if (found != mDocuments.end()) {
      if (status == "success") {
        found->second->mFlags &= ~static_cast<uint32_t>(NetworkDocument::eFailed);
        found->second->mStatus = String();
      } else {
        found->second->mFlags |= NetworkDocument::eFailed;
        // A status other than success is kept word for word as the reason for the failure.
        found->second->mStatus = status;
      }
    }
  } while (i + 1 < manifest.length());
  return String();
}

// Answers an empty string and fills text on success; on "Missing" the caller's text is unchanged.
// A document marked as failed can still be read while its received flag is set.
String BulkDocumentRequest::ReadDocument(const String& name, String& text) {
  auto found = mDocuments.find(name);
  if (found == mDocuments.end()) return String("Missing");
  const Ptr<NetworkDocument>& document = found->second;
  if (!(document->mFlags & NetworkDocument::eReceived)) return String("Missing");
  String read;
  if (!ReadResourceText(TempLocation(), document->mAddress.GetName(), read)) return String("Missing");
  text = read;
  return String();
}

void BulkDocumentRequest::DeleteDocumentFile(const String& name) {
  auto found = mDocuments.find(name);
  if (found == mDocuments.end() || !(found->second->mFlags & NetworkDocument::eReceived)) return;
  if (Ptr<ResourceConcreteLocation> temp = TempLocation()) temp->DeleteResource(Symbol(found->second->mAddress.GetName()));
  // With the flag cleared ReadDocument answers "Missing", while the entry and its status stay.
  found->second->mFlags &= ~static_cast<uint32_t>(NetworkDocument::eReceived);
}

// Files are dealt with before the entries are cleared, because only the entries know their
// addresses. The body returns to the lone brace AppendMember counts on, so the object can take a
// new request.
void BulkDocumentRequest::Reset() {
  if (Ptr<ResourceConcreteLocation> temp = TempLocation()) {
    for (auto& [name, document] : mDocuments) {
      if (!(document->mFlags & NetworkDocument::eReceived) && !document->mAddress.GetName().empty())
        temp->DeleteResource(Symbol(document->mAddress.GetName()));
    }
  }
  mDocuments.clear();
  mBody = String("{");
}
