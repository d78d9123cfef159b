// The cloud sync records' wire texts, the sync request and response
// documents (RapidJSON: a DOM for reading, a compact writer for writing) and
// the manifest files in "<User>/".
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>

#include "online/BoundedJson.h"
#include "online/NetworkCloudSyncFileManager.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceDirectory.h"
#include "resources/ResourceMD5.h"

namespace CloudSyncDocuments {

// Turns a CloudLocation into the JSON sync request, merges the JSON answer into a CloudLocation,
// and stores and reloads manifest texts. BuildSyncRequest sends the local half of the file
// records; ParseSyncResponse fills in the server half and an action per file. If an action is left
// to do, parsing sets eCloudPendingActions, and WriteManifest chooses the file name by that flag,
// so an answer has to be parsed before its text is written.
const char* const kTypeTexts[] = {"userdatasync", "userdatastore", "contentpatch", "contentdlc"};
const char* const kStateTexts[] = {"new", "changed", "deleted", "unchanged"};
// A word's position is its action number in both directions of translation, so the order must
// follow the eCloudAction values and the bound of 7 below must follow the length.
const char* const kActionTexts[] = {"upload", "download", "noaction", "delete", "conflict", "deleted", "error"};

constexpr uint64_t kMaxManifestSize = 64u << 20;  // a manifest larger than this is not read

String ManifestName(const CloudLocation& location) { return location.mName + ".mft"; }

Ptr<ResourceConcreteLocation> UserLocation() { return ResourceConcreteLocation::Find(Symbol("<User>/")); }

bool IsInt32(const rapidjson::Value& value) { return value.IsInt(); }

// Absent and non-string members both read as an empty text, so a caller cannot tell them apart.
String MemberText(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return String();
  return String(found->value.GetString(), found->value.GetString() + found->value.GetStringLength());
}

// Only a JSON integer within the int64_t range counts; 12.0 or "12" reads as 0, the same as a
// missing member.
int64_t MemberInt64(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsInt64()) return 0;
  return found->value.GetInt64();
}

}  // namespace CloudSyncDocuments

using namespace CloudSyncDocuments;

const char* CloudSyncTypeText(int32_t type) { return type >= 0 && type < 4 ? kTypeTexts[type] : ""; }

const char* CloudFileStateText(int32_t state) { return state >= 0 && state < 4 ? kStateTexts[state] : ""; }

const char* CloudFileActionText(int32_t action) {
  return action >= 0 && action < 7 ? kActionTexts[action] : kActionTexts[eCloudActionError];
}

bool CloudSyncTypeFromText(const char* text, int32_t& type) {
  for (int32_t i = 0; i < 4; ++i) {
    if (text && std::strcmp(text, kTypeTexts[i]) == 0) {
      type = i;
      return true;
    }
  }
  return false;
}

// An unknown or null text is not a failure here: ParseSyncResponse keeps such a file with the
// error action instead of refusing the answer.
int32_t CloudFileActionFromText(const char* text) {
  for (int32_t i = 0; i < 7; ++i)
    if (text && std::strcmp(text, kActionTexts[i]) == 0) return i;
  return eCloudActionError;
}

// Works on a lower-case copy, so "KVCD.PROP" is caught as well.
bool IsEnginePrivateFile(const String& name) {
  String lower = name;
  lower.ToLower();
  const char* text = lower.c_str();
  const size_t length = lower.size();
  // The engine's own stores, and every copy of them it keeps beside them
  // ("prefs.prop.bak", "kvcd.prop.bad", ...).
  static const char* const kStores[] = {"kvcd.prop", "prefs.prop", "elfdl.prop"};
  for (const char* store : kStores) {
    const size_t n = std::strlen(store);
    // The name must end after the store's name or go on with a dot. For "prefs.prop" n is 10, so
    // "prefs.prop.bak" matches at text[10], while "prefs.property" has an 'e' there and does not.
    if (length >= n && std::memcmp(text, store, n) == 0 && (length == n || text[n] == '.')) return true;
  }
  // A file's new content while it is written (".tmp<writer>.<n>.<stamp>").
  if (length >= 4 && std::memcmp(text, ".tmp", 4) == 0) return true;
  // The manifest endings match the names ManifestName and WriteManifest build, and ".part" is what
  // Http_Curl adds to an unfinished download; a change there has to be repeated here.
  static const char* const kEndings[] = {".mft", ".mft.updated", ".mft.tmp", ".estore", ".epage", ".tmp", ".part"};
  for (const char* ending : kEndings) {
    const size_t n = std::strlen(ending);
    if (length >= n && std::memcmp(text + length - n, ending, n) == 0) return true;
  }
  return false;
}

void NetworkCloudSyncFileManager::BuildSyncRequest(const CloudLocation& location, String& out) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  auto text = [&writer](const String& value) { writer.String(value.c_str(), value.size()); };
  writer.StartObject();
  writer.Key("action");
  writer.String("Sync");
  writer.Key("request");
  writer.StartObject();
  writer.Key("type");
  writer.String(CloudSyncTypeText(location.mType));
  writer.Key("location");
  text(location.mName);
  writer.Key("files");
  writer.StartArray();
  // With no files the request carries an empty array. The name sent is file.mName, not the map
  // key, so the two must agree, as ParseSyncResponse makes them.
  for (const auto& [name, file] : location.mFiles) {
    writer.StartObject();
    writer.Key("filename");
    text(file.mName);
    writer.Key("hash");
    text(file.mHash);
    writer.Key("size");
    writer.Int64(file.mSize);
    writer.Key("filetime");
    writer.Int64(file.mFileTime);
    writer.Key("prevfiletime");
    writer.Int64(file.mPrevFileTime);
    writer.Key("prevhash");
    text(file.mPrevHash);
    writer.Key("state");
    writer.String(CloudFileStateText(file.mState));
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  writer.EndObject();
  out.assign(buffer.GetString(), static_cast<uint32_t>(buffer.GetSize()));
}

// The location name and status are checked before anything is stored. After that, fields are
// stored as they pass, with no rollback: if the third file is refused, the counts, the type and
// the first two files have already changed, so false does not mean an untouched location.
bool NetworkCloudSyncFileManager::ParseSyncResponse(CloudLocation& location, const String& text) {
  rapidjson::Document document;
  // The answer (or a manifest stored from one) decides nothing about stack
  // depth: too deep a text is refused like one that does not parse.
  if (ParseBoundedJson(document, text.c_str(), text.size(), true) != JsonParseResult::eParsed || !document.IsObject())
    return false;
  // Read through a const view: its member iterators compare without the
  // ambiguity C++20's reversed operators find in the mutable ones.
  const rapidjson::Value& answer = document;
  const auto locationMember = answer.FindMember("location");
  if (locationMember == answer.MemberEnd() || !locationMember->value.IsString() ||
      String(locationMember->value.GetString(),
             locationMember->value.GetString() + locationMember->value.GetStringLength()) != location.mName)
    return false;
  const auto status = answer.FindMember("status");
  if (status == answer.MemberEnd() || !status->value.IsString() ||
      std::strcmp(status->value.GetString(), "success") != 0)
    return false;
  const auto errors = answer.FindMember("errors");
  const auto conflicts = answer.FindMember("conflicts");
  const auto numfiles = answer.FindMember("numfiles");
  if (errors == answer.MemberEnd() || conflicts == answer.MemberEnd() || numfiles == answer.MemberEnd() ||
      !IsInt32(errors->value) || !IsInt32(conflicts->value) || !IsInt32(numfiles->value))
    return false;
  location.mErrorCount = errors->value.GetInt();
  location.mConflictCount = conflicts->value.GetInt();
  const auto type = answer.FindMember("type");
  int32_t typeValue = 0;
  if (type == answer.MemberEnd() || !type->value.IsString() || !CloudSyncTypeFromText(type->value.GetString(), typeValue))
    return false;
  location.mType = typeValue;
  const int32_t count = numfiles->value.GetInt();
  // With no files announced, "files" may be absent, and the location's flags stay as they were.
  if (count == 0) return true;
  const auto files = answer.FindMember("files");
  // Both sizes are compared as int64_t, so a count of -1 stays -1 and matches no array; as
  // uint32_t it would become 4294967295.
  if (files == answer.MemberEnd() || !files->value.IsArray() ||
      static_cast<int64_t>(files->value.Size()) != static_cast<int64_t>(count))
    return false;
  bool anyAction = false;
  for (const rapidjson::Value& element : files->value.GetArray()) {
    if (!element.IsObject()) return false;
    const auto filename = element.FindMember("filename");
    if (filename == element.MemberEnd() || !filename->value.IsString()) return false;
    const String name(filename->value.GetString(), filename->value.GetString() + filename->value.GetStringLength());
    // A name that could leave the location is refused with the whole answer.
    if (!IsSafeCloudFileName(name)) return false;
    // An existing record is updated in place and keeps its local hash, size and state; an unknown
    // name gets a new record. If a name comes twice, the later element overwrites the server
    // fields of the earlier.
    CloudFileInfo& file = location.mFiles[name];
    file.mName = name;
    file.mServerHash = MemberText(element, "serverhash");
    file.mDeleteURL = MemberText(element, "deleteurl");
    file.mUploadURL = MemberText(element, "uploadurl");
    file.mDownloadURL = MemberText(element, "downloadurl");
    file.mHandlerID = MemberText(element, "handlerid");
    file.mServerSize = MemberInt64(element, "serversize");
    file.mServerFileTime = MemberInt64(element, "serverfiletime");
    const auto action = element.FindMember("action");
    file.mAction = action != element.MemberEnd() && action->value.IsString()
                       ? CloudFileActionFromText(action->value.GetString())
                       : eCloudActionError;
    // A download names its content by the server's hash, and sizes are never negative.
    if (file.mAction == eCloudActionDownload && (!IsCloudHash(file.mServerHash) || file.mServerSize < 0))
      file.mAction = eCloudActionError;
    // The error action counts too, so a file with a missing or unknown action also makes the
    // location pending.
    if (file.mAction != eCloudActionNone) anyAction = true;
  }
  if (anyAction) location.mFlags |= eCloudPendingActions;
  return true;
}

// Gives the whole manifest or nothing: out is written only after a full read. A missing file just
// answers false, while one that is empty, over the limit or cut short is also deleted.
bool NetworkCloudSyncFileManager::ReadManifest(const CloudLocation& location, String& out) {
  const Ptr<ResourceConcreteLocation> user = UserLocation();
  if (!user) return false;
  const String name = ManifestName(location);
  if (!IsSafeCloudFileName(name) || !user->HasResource(Symbol(name))) return false;
  bool ok = false;
  {
    // The stream lives in this inner block so that its reference is gone before DeleteResource
    // runs below.
    Ptr<DataStream> stream = user->OpenStream(Symbol(name), eResourceAccess_Read, 0);
    const uint64_t size = stream ? stream->GetSize() : 0;
    // The limit of 67108864 bytes also keeps the size within uint32_t for the casts, and a size
    // above 0 gives &text[0] a byte to point at.
    if (stream && size > 0 && size <= kMaxManifestSize) {
      String text;
      text.resize(static_cast<uint32_t>(size));
      DataStreamOp op;
      op.mpBuffer = &text[0];
      op.mSize = static_cast<uint32_t>(size);
      ok = stream->Read(op) && op.mProcessed == size;
      if (ok) out = text;
    }
  }
  if (!ok) user->DeleteResource(Symbol(name));
  return ok;
}

bool NetworkCloudSyncFileManager::WriteManifest(const CloudLocation& location, const String& text) {
  const Ptr<ResourceConcreteLocation> user = UserLocation();
  if (!user) return false;
  String name = ManifestName(location);
  // A location named "saves" is written to "saves.mft", or to "saves.mft.updated" while actions
  // are pending. ReadManifest opens only the first, so a pending answer does not replace what it
  // reads.
  if (location.mFlags & eCloudPendingActions) name += ".updated";
  if (!IsSafeCloudFileName(name)) return false;
  return WriteResourceReplacing(user, name, text);
}
