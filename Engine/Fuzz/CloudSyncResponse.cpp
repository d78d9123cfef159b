// Feeds arbitrary text to the cloud sync answer reader as a location's
// response (or manifest): whatever it holds, the location's records change
// only by the documented rules, no file name that could leave the location
// is taken, every download left standing names its content by a 32-digit
// hash, and the request built from the records afterwards is valid JSON.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/NetworkCloudSyncFileManager.h"
#include "FuzzSeeds.h"

FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  const char* texts[] = {
      R"({"location":"L","status":"success","errors":0,"conflicts":0,"numfiles":2,"type":"userdatasync",)"
      R"("files":[{"filename":"a.save","action":"upload","uploadurl":"https://127.0.0.1/u","serversize":3},)"
      R"({"filename":"b.save","action":"download","serverhash":"0123456789abcdef0123456789abcdef",)"
      R"("serversize":5368709120,"downloadurl":"https://127.0.0.1/d"}]})",
      R"({"location":"L","status":"success","errors":0,"conflicts":1,"numfiles":0,"type":"contentdlc"})",
      (R"({"location":"L","status":"success","errors":0,"conflicts":0,"numfiles":1,"type":"contentpatch",)"
       R"("files":[{"filename":"..","action":"delete"}]})"),
  };
  for (const char* text : texts) seeds.emplace_back(text, text + std::char_traits<char>::length(text));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CloudLocation location;
  location.mName = String("L");
  location.mFiles[String("kept.save")].mName = String("kept.save");
  const char* text = reinterpret_cast<const char*>(data);
  const bool applied = NetworkCloudSyncFileManager::ParseSyncResponse(location, String(text, text + size));
  for (const auto& [name, file] : location.mFiles) {
    if (name != file.mName) std::abort();
    if (name != String("kept.save") && !IsSafeCloudFileName(name)) std::abort();
    if (file.mAction == eCloudActionDownload && !IsCloudHash(file.mServerHash)) std::abort();
  }
  if (!applied && location.mFiles.size() == 1 && location.mFlags != 0) std::abort();
  String request;
  NetworkCloudSyncFileManager::BuildSyncRequest(location, request);
  rapidjson::Document check;
  check.Parse(request.c_str(), request.size());
  if (check.HasParseError()) std::abort();
  return 0;
}
