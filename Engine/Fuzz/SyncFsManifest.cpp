// Feeds arbitrary text to the synchronised file system's manifest reader:
// the parse ends valid or invalid, never with a crash; a valid manifest names
// only plain files of its folder with 32-digit lower-case md5s, its total is
// the sum of its lengths, its md5 index reaches every entry, and a copy
// equals it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/SyncFs.h"
#include "resources/CloudFileInfo.h"
#include "FuzzSeeds.h"

FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  const char* texts[] = {
      (R"({"fsk":"k","objects":[{"name":"a.txt","md5":"0123456789abcdef0123456789abcdef","url":"https://127.0.0.1/c",)"
       R"("content-length":5},{"name":"b.txt","md5":"0123456789abcdef0123456789abcdef","content-length":5}]})"),
      R"({"objects":[]} /* empty */)",
      R"({"objects":[{"name":"../x","md5":"z","content-length":12.0}],"objects":[[{}]]})",
  };
  for (const char* text : texts) seeds.emplace_back(text, text + std::char_traits<char>::length(text));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  SyncFs::Manifest manifest;
  if (!SyncFs::ManifestParser::ParseText(manifest, reinterpret_cast<const char*>(data), size)) return 0;
  uint32_t total = 0;
  for (const SyncFs::FileInfo* entry : manifest.mFiles) {
    if (!SyncFs::Manager::IsSafeName(entry->mName) || !IsCloudHash(entry->mMd5)) std::abort();
    for (uint32_t i = 0; i < entry->mMd5.size(); ++i)
      if (entry->mMd5[i] >= 'A' && entry->mMd5[i] <= 'F') std::abort();
    bool reached = false;
    for (const SyncFs::FileInfo* at = manifest.FindMd5(entry->mMd5); at; at = at->mpNextSameMd5) reached |= at == entry;
    if (!reached) std::abort();
    total += static_cast<uint32_t>(entry->mContentLength);
  }
  if (total != manifest.mTotal) std::abort();
  SyncFs::Manifest copy;
  copy = manifest;
  if (!(copy == manifest) || copy.mTotal != manifest.mTotal) std::abort();
  return 0;
}
