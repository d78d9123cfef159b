// Feeds arbitrary bytes to the container opener and reader: whatever the
// header and chunks hold, opening and reading must stay inside the input and
// the buffers (run under the address sanitizer), and a read either succeeds
// or fails cleanly. Decodes run on a small "CPU" pool, as in the engine.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Blowfish.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "platform/base/ThreadPool.h"
#include "resources/AsyncStreamManager.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamContainer.h"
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

void ReadRange(DataStream& stream, uint64_t offset, uint32_t size, std::vector<uint8_t>& buffer) {
  buffer.resize(size);
  DataStreamOp op;
  op.mpBuffer = buffer.data();
  op.mSize = size;
  op.mOffset = offset;
  stream.Read(op);
}

}  // namespace

// Containers of each kind made by the tests' writer: plain, compressed and
// enciphered, with text that packs and noise that does not, over several
// chunks and a short last chunk.
FuzzSeedList FuzzSeeds() {
  SetUp();
  using namespace arctest;
  Bytes mixed = TextLike(5000);
  const Bytes noise = Noise(1500);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  return {MakePlain(TextLike(200)), MakePlain({}), MakeChunked(mixed, 1024, false), MakeChunked(mixed, 4096, true),
          MakeChunked(TextLike(100), 65536, false)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1 << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);  // the stream reads exactly these bytes
  Ptr<DataStream> source = CreateBufferStream(Symbol("fuzz"), bytes.data(), bytes.size());
  uint64_t storedSize = 0;
  Ptr<DataStream> stream = OpenContainer(source, 0, &storedSize);
  if (!stream) return 0;

  const uint64_t streamSize = stream->GetSize();
  std::vector<uint8_t> buffer;
  // The start, a range across the first chunk boundary, the end, and past it:
  // at most a few hundred KiB whatever size the header claims.
  ReadRange(*stream, 0, 3 * 65536 + 17, buffer);
  ReadRange(*stream, 65536 - 9, 20, buffer);
  if (streamSize > 100) ReadRange(*stream, streamSize - 100, 200, buffer);
  ReadRange(*stream, streamSize, 10, buffer);
  ReadRange(*stream, 5, 3, buffer);
  ReadRange(*stream, 9, 3, buffer);  // from the cache when the first read decoded

  Ptr<DataStream> window = stream->GetWindow(streamSize / 3, streamSize / 2);
  if (window) ReadRange(*window, 1, 70000, buffer);
  EstimateStoredBytes(stream, 7, streamSize);
  IsContainerCompressed(stream);
  IsContainerEnciphered(stream);
  if (LoadContainerIntoMemory(stream)) {
    ReadRange(*stream, 1, 1000, buffer);
    ReleaseContainerMemory(stream);
  }
  return 0;
}
