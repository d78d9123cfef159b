// Meta stream throughput: a million-int DCArray written and read through its
// serialise operation, a Map<Symbol,String> of 100,000 entries read back, and
// memcpy of the array's bytes as the reference (bytes per second side by side).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchServices.h"
#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/CoreTypeStreamOperations.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"
#include "types/EngineTypeRegistration.h"

namespace {

using IntArray = DCArray<int32_t>;
using SymbolMap = Map<Symbol, String>;

template <class T>
int32_t SerializeValue(T& value, MetaStream& stream) {
  MetaClassDescription* d = GetTypeDescription<T>();
  MetaOperation op = d->GetOperationSpecialization(eMetaOp_Serialize);
  return op ? op(&value, d, nullptr, &stream) : Meta::SerializeMembers(&value, d, nullptr, &stream);
}

// The complete stream bytes of one value.
template <class T>
std::vector<uint8_t> WriteBytes(T& value) {
  MetaStream stream;
  stream.BeginWriteToMemory(ResourceAddress(Symbol("bench.stream")), 0);
  SerializeValue(value, stream);
  Ptr<DataStream> joined = stream.CloseToDataStream();
  std::vector<uint8_t> bytes(joined->GetSize());
  DataStreamOp op;
  op.mpBuffer = bytes.data();
  op.mSize = static_cast<uint32_t>(bytes.size());
  joined->Read(op);
  return bytes;
}

IntArray MakeArray(int64_t n) {
  IntArray array;
  array.Reserve(n);
  for (int64_t i = 0; i < n; ++i) array.Add(static_cast<int32_t>(i * 2654435761u));
  return array;
}

void BM_MetaStreamWriteDCArrayInt(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  IntArray array = MakeArray(state.range(0));
  for (auto _ : state) {
    Ptr<DataStream> target = CreateMemoryStream(Symbol("bench.out"), MetaStream::kSectionPageSize,
                                                eMemoryStreamAlloc_MainHeap);
    MetaStream stream;
    stream.Open(target, MetaStream::eMode_Write, 0);
    SerializeValue(array, stream);
    benchmark::DoNotOptimize(stream.Close());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_MetaStreamWriteDCArrayInt)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MetaStreamReadDCArrayInt(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  IntArray source = MakeArray(state.range(0));
  std::vector<uint8_t> bytes = WriteBytes(source);
  for (auto _ : state) {
    MetaStream stream;
    stream.Open(CreateBufferStream(Symbol("bench.in"), bytes.data(), bytes.size()), MetaStream::eMode_Read, 0);
    IntArray array;
    SerializeValue(array, stream);
    if (array.GetSize() != state.range(0)) state.SkipWithError("short read");
    benchmark::DoNotOptimize(array.mpStorage);
    stream.Close();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_MetaStreamReadDCArrayInt)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The stream alone, for comparison with the container path above: a count and
// a million int32 through the stream's virtual int32 call, into a reused buffer.
void BM_MetaStreamReadInt32Calls(benchmark::State& state) {
  IntArray source = MakeArray(state.range(0));
  std::vector<uint8_t> bytes = WriteBytes(source);  // the same bytes: count, then the values
  std::vector<int32_t> values(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    MetaStream stream;
    stream.Open(CreateBufferStream(Symbol("bench.in"), bytes.data(), bytes.size()), MetaStream::eMode_Read, 0);
    MetaStream* s = &stream;  // called as serialisers call it: through the interface
    int32_t count = 0;
    s->SerializeInt32(&count);
    for (int32_t i = 0; i < count; ++i) s->SerializeInt32(&values[static_cast<size_t>(i)]);
    benchmark::DoNotOptimize(values.data());
    stream.Close();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_MetaStreamReadInt32Calls)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same values read as one run of raw bytes (what a bulk path for
// fixed-width elements on a binary stream costs).
void BM_MetaStreamReadInt32Bulk(benchmark::State& state) {
  IntArray source = MakeArray(state.range(0));
  std::vector<uint8_t> bytes = WriteBytes(source);
  std::vector<int32_t> values(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    MetaStream stream;
    stream.Open(CreateBufferStream(Symbol("bench.in"), bytes.data(), bytes.size()), MetaStream::eMode_Read, 0);
    MetaStream* s = &stream;
    int32_t count = 0;
    s->SerializeInt32(&count);
    s->Serialize(values.data(), static_cast<uint32_t>(count) * 4);
    benchmark::DoNotOptimize(values.data());
    stream.Close();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_MetaStreamReadInt32Bulk)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MetaStreamReadMapSymbolString(benchmark::State& state) {
  benchsupport::EnsureProcessServices();
  SymbolMap source;
  for (int64_t i = 0; i < state.range(0); ++i) {
    String text = String::Format("entry text number %lld", static_cast<long long>(i));
    source[Symbol(text)] = text;
  }
  std::vector<uint8_t> bytes = WriteBytes(source);
  for (auto _ : state) {
    MetaStream stream;
    stream.Open(CreateBufferStream(Symbol("bench.in"), bytes.data(), bytes.size()), MetaStream::eMode_Read, 0);
    SymbolMap* map = new SymbolMap();
    SerializeValue(*map, stream);
    if (map->GetNumElements() != state.range(0)) state.SkipWithError("short read");
    stream.Close();
    // Reading is measured; tearing the map down (its nodes and texts going
    // back to the pools) is not.
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MetaStreamReadMapSymbolString)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(n, 0x5A), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_Memcpy)->Arg(4000000)->Unit(benchmark::kMillisecond);

}  // namespace
