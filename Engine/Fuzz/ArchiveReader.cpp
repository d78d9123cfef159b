// Feeds arbitrary bytes to the archive reader: loading, lookups, names and
// entry streams must stay inside the input and the buffers whatever the
// tables say (run under the address sanitizer). The first byte chooses
// whether the rest is wrapped in a plain container (so the archive tables
// themselves are reached at once) or taken as a whole container file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Blowfish.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamContainer.h"
#include "resources/KVArchive2.h"
#include "../Tests/resources/ArchiveBuilders.h"
#include "FuzzSeeds.h"

namespace {

// The engine's services, in their start-up order.
bool SetUp() {
  JobMemory::Create();
  ThreadPool::CreateDefaultPools(2);
  JobRequestProcessor::Create();
  AsyncStreamManager::Create();
  Blowfish::InitSharedInstance();
  return true;
}

}  // namespace

// Archives of both versions made by the tests' writer: bare (wrapped in a
// plain container by the target) and as whole plain, compressed and
// enciphered container files.
FuzzSeedList FuzzSeeds() {
  SetUp();
  using namespace arctest;
  const std::vector<ArchiveFile> files = {
      {"scene.scene", TextLike(300)}, {"music.lua", TextLike(90, 2)}, {"empty.dat", {}}, {"noise.bin", Noise(70)}};
  FuzzSeedList seeds;
  for (int version : {2, 3}) {
    const Bytes archive = MakeArchive(version, files);
    seeds.push_back(FuzzPrefixed(1, archive));
    seeds.push_back(FuzzPrefixed(0, MakePlain(archive)));
    seeds.push_back(FuzzPrefixed(0, MakeChunked(archive, 256, false)));
    seeds.push_back(FuzzPrefixed(0, MakeChunked(archive, 256, true)));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 1 || size > (1 << 20)) return 0;
  std::vector<uint8_t> bytes;
  if (data[0] & 1) {
    const uint32_t magic = kContainerMagicPlain;
    const uint64_t length = size - 1;
    bytes.resize(12);
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &length, 8);
  }
  bytes.insert(bytes.end(), data + 1, data + size);
  Ptr<DataStream> file = CreateBufferStream(Symbol("fuzz.arc"), bytes.data(), bytes.size());
  KVArchive2* archive = KVArchive2::Load(file);
  if (!archive) return 0;

  std::vector<uint8_t> buffer(4096);
  const DCArray<KVArchive2::ResourceEntry>& entries = archive->GetEntries();
  for (int32_t i = 0; i < entries.GetSize() && i < 256; ++i) {
    const Symbol name(entries[i].mNameCRC);
    archive->HasEntry(name);
    archive->GetName(name);
    if (Ptr<DataStream> stream = archive->OpenEntry(name)) {
      DataStreamOp op;
      op.mpBuffer = buffer.data();
      op.mSize = static_cast<uint32_t>(buffer.size());
      op.mOffset = i & 7;
      stream->Read(op);
    }
  }
  Set<Symbol> symbols;
  Set<String> strings;
  const String pattern("*.l?a");
  archive->ListNames(&symbols, &strings, &pattern);
  archive->ListNames(nullptr, &strings, nullptr);
  archive->ListCRCs(symbols, nullptr);
  delete archive;
  return 0;
}
