// Reading a compressed container: the engine's reader (chunks inflated in
// parallel on the "CPU" pool) beside a plain loop of zlib raw inflates over
// the same stored chunks on one thread. The container (64 MiB of text-like
// data in 64 KiB chunks) is written once, in memory, by the engine's writer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "BenchServices.h"
#include "core/Blowfish.h"
#include "platform/base/JobMemory.h"
#include "platform/base/JobRequest.h"
#include "platform/base/ThreadPool.h"
#include "resources/ContainerCompression.h"
#include "resources/ContainerWriter.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamContainer.h"

namespace {

// A growable in-memory destination for the writer.
class VectorStream : public DataStream {
 public:
  VectorStream() : DataStream(ResourceAddress(Symbol("bench"), kMemoryStreamScheme)) {}
  bool Read(DataStreamOp& op) override {
    op.mProcessed = 0;
    return false;
  }
  bool Write(DataStreamOp& op) override {
    if (mBytes.size() < op.mOffset + op.mSize) mBytes.resize(op.mOffset + op.mSize);
    std::memcpy(mBytes.data() + op.mOffset, op.mpBuffer, op.mSize);
    op.mProcessed = op.mSize;
    return true;
  }
  void GetInfo(DataStreamInfo& info) override {
    info.mSize = mBytes.size();
    info.mDeviceClass = eDataStreamDevice_Memory;
  }
  std::vector<uint8_t> mBytes;
};

std::vector<uint8_t> TextLike(size_t size) {
  static const char* const kWords[] = {"lantern ", "harbour ", "quiet ", "the ", "of ", "storm\n", "window ", "a ",
                                       "Scene",    "Agent",    "0.25 ",  "1 ",   "{ ",  "} ",      "true ",   "x"};
  std::vector<uint8_t> out;
  out.reserve(size);
  uint32_t state = 1;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    for (const char* c = kWords[(state >> 16) % 16]; *c && out.size() < size; ++c) out.push_back(static_cast<uint8_t>(*c));
  }
  return out;
}

// What the writer and the reader use: the pools that deflate and inflate the
// chunks, job memory and the job request processor; made for one run.
struct ContainerServices {
  benchsupport::ThreadPoolScope mPools;
  benchsupport::Made mJobMemory{JobMemory::Create() != nullptr, &JobMemory::Destroy};
  benchsupport::Made mRequests{JobRequestProcessor::Create() != nullptr, &JobRequestProcessor::Destroy};
};

// The container's bytes, written once (with services of their own) and kept:
// they are plain data.
struct BenchContainer {
  std::vector<uint8_t> mFile;
  uint32_t mChunkCount = 0;

  static BenchContainer& Get(size_t size) {
    static BenchContainer container(size);
    return container;
  }

 private:
  explicit BenchContainer(size_t size) {
    const ContainerServices services;
    std::vector<uint8_t> data = TextLike(size);
    Ptr<VectorStream> destination(new VectorStream());
    ContainerWriteParams params;
    params.mpDestination = destination;
    params.mpSource = CreateBufferStream(Symbol("data"), data.data(), data.size());
    params.mbCompress = true;
    if (WriteContainer(params) == 0) return;
    mFile = destination->mBytes;
    std::memcpy(&mChunkCount, mFile.data() + 8, 4);
  }
};

}  // namespace

static void BM_ContainerReadCompressed(benchmark::State& state) {
  const ContainerServices services;
  BenchContainer& container = BenchContainer::Get(static_cast<size_t>(state.range(0)));
  Ptr<DataStream> source = CreateBufferStream(Symbol("bench"), container.mFile.data(), container.mFile.size());
  Ptr<DataStream> stream = OpenContainer(source, 0, nullptr);
  if (!stream) {
    state.SkipWithError("no container");
    return;
  }
  std::vector<uint8_t> out(stream->GetSize());
  for (auto _ : state) {
    DataStreamOp op;
    op.mpBuffer = out.data();
    op.mSize = static_cast<uint32_t>(out.size());
    if (!stream->Read(op) || op.mProcessed != out.size()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
  state.counters["threads"] = ThreadPool::GetDefaultPool(ThreadPool::eCPU)->GetThreadCount();
}
BENCHMARK(BM_ContainerReadCompressed)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ZlibInflateSingleThread(benchmark::State& state) {
  BenchContainer& container = BenchContainer::Get(static_cast<size_t>(state.range(0)));
  const uint8_t* file = container.mFile.data();
  const uint32_t chunkSize = kContainerChunkSize;
  std::vector<uint8_t> out(static_cast<size_t>(container.mChunkCount) * chunkSize);
  for (auto _ : state) {
    for (uint32_t i = 0; i < container.mChunkCount; ++i) {
      uint64_t from, to;
      std::memcpy(&from, file + 12 + 8 * i, 8);
      std::memcpy(&to, file + 20 + 8 * i, 8);
      uint8_t* target = out.data() + static_cast<size_t>(i) * chunkSize;
      const uint32_t stored = static_cast<uint32_t>(to - from);
      if (stored == chunkSize)
        std::memcpy(target, file + from, chunkSize);
      else if (!InflateRaw(target, chunkSize, file + from, stored))
        state.SkipWithError("inflate failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ZlibInflateSingleThread)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
