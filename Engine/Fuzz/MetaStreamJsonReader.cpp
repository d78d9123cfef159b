// Feeds arbitrary text to the JSON meta stream: the parse, the key walk, the
// anonymous elements and every value conversion must stay inside their
// buffers (run under the address sanitizer) and end in values or error
// entries, never a crash, whatever the text holds. The first input byte picks
// the document mode; the reads follow the shape the serialisers use.
#include <cstddef>
#include <cstdint>

#include "core/Blowfish.h"
#include "meta/MetaStream_JSON.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"
#include "FuzzSeeds.h"

namespace {

bool SetUp() {
  Blowfish::InitSharedInstance();
  return true;
}

// Reads (or, for the seeds, writes) the values the target walks.
void ReadScalars(MetaStream_JSON& stream) {
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  int8_t i8 = 0;
  uint16_t u16 = 0;
  float f = 0.0f;
  double d = 0.0;
  bool b = false;
  String s;
  Symbol sym;
  stream.BeginKey("a", 0);
  stream.SerializeInt32(&i32);
  stream.SerializeUInt32(&u32);
  stream.EndKey("a");
  stream.BeginKey("b", 0);
  stream.SerializeInt64(&i64);
  stream.SerializeUInt64(&u64);
  stream.SerializeInt8(&i8);
  stream.SerializeUInt16(&u16);
  stream.EndKey("b");
  stream.BeginKey("c", 0);
  stream.SerializeFloat(&f);
  stream.SerializeDouble(&d);
  stream.SerializeBool(&b);
  stream.SerializeString(&s);
  stream.SerializeSymbol(&sym);
  stream.EndKey("c");
}

// The document the target walks: the scalars, then a list of anonymous
// elements holding scalars. Reading takes the count from the text and walks
// at most 64 elements; writing (the seeds) writes `count` of them.
int32_t WalkDocument(MetaStream_JSON& stream, int32_t count) {
  ReadScalars(stream);
  stream.BeginKey("list", 0);
  stream.SerializeInt32(&count);
  stream.BeginKey("DCArray", 0);
  stream.MarkAsArray();
  for (int32_t i = 0; i < count && i < 64; ++i) {
    const int32_t token = stream.BeginAnonObject(nullptr);
    ReadScalars(stream);
    stream.EndAnonObject(token);
  }
  stream.EndKey("DCArray");
  stream.EndKey("list");
  return count;
}

}  // namespace

// Documents of both modes written by the JSON stream itself in the shape the
// target reads: the scalars, then a list of two elements.
FuzzSeedList FuzzSeeds() {
  SetUp();
  FuzzSeedList seeds;
  for (int32_t mode : {MetaStream_JSON::eDocument_Plain, MetaStream_JSON::eDocument_Full}) {
    Ptr<DataStream> target = CreateMemoryStream(Symbol("seed.json"), 4096, eMemoryStreamAlloc_MainHeap);
    MetaStream_JSON stream(mode);
    if (!target || !stream.Open(target, MetaStream::eMode_Write, 0)) continue;
    WalkDocument(stream, 2);
    stream.Close();
    seeds.push_back(FuzzPrefixed(mode == MetaStream_JSON::eDocument_Full ? 1 : 0, FuzzBytesOf(target)));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool sReady = SetUp();
  (void)sReady;
  if (size < 1) return 0;
  const int32_t mode = (data[0] & 1) ? MetaStream_JSON::eDocument_Full : MetaStream_JSON::eDocument_Plain;
  Ptr<DataStream> source = CreateBufferStream(Symbol("fuzz.json"), const_cast<uint8_t*>(data + 1), size - 1);
  MetaStream_JSON stream(mode);
  if (!stream.Open(source, MetaStream::eMode_Read, 0)) return 0;
  const int32_t count = WalkDocument(stream, 0);  // a container: a count, then anonymous elements
  uint8_t raw[64];
  stream.ReadData(raw, sizeof raw);
  Ptr<DataStream> sub = stream.ReadSubStream(static_cast<uint64_t>(count) * 4096u);
  stream.GetVersionInfo(nullptr);
  stream.FindVersionInfo(1);
  stream.ReportErrors();
  stream.Close();
  return 0;
}
