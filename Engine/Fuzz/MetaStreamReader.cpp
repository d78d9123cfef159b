// Feeds arbitrary bytes to the meta stream reader: the header reader with its
// version table, the section layout (plain, compressed, enciphered), and a
// serialiser's walk of values, texts, Symbols, blocks, sections and nested
// streams. Whatever the bytes, reading must stay inside the input and inside
// each section, and must end (run under the address sanitizer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/MetaStream.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"

namespace {

void CheckPosition(MetaStream& s) {
  if (s.GetPos() > s.GetSize()) abort();  // a reader never stands past its section
}

// One serialiser's walk; `depth` bounds the nesting of embedded streams.
void Walk(MetaStream& s, int depth) {
  int32_t count = 0;
  s.SerializeInt32(&count);
  // A count from the stream: each element needs at least its block word.
  const uint64_t left = s.GetSize() - s.GetPos();
  const int32_t elements = count < 0 ? 0 : static_cast<int32_t>(count < int64_t(left / 4) ? count : int64_t(left / 4));
  for (int32_t i = 0; i < elements && i < 4096; ++i) {
    s.BeginBlock();
    String text;
    s.SerializeString(&text);
    Symbol name;
    s.SerializeSymbol(&name);
    bool flag = false;
    s.SerializeBool(&flag);
    double d = 0;
    s.SerializeDouble(&d);
    s.SkipToEndOfBlock();
    s.EndBlock();
    CheckPosition(s);
  }
  if (s.BeginDataSection()) {
    uint64_t v = 0;
    s.SerializeUInt64(&v);
    Ptr<DataStream> window = s.ReadSubStream(64);
    s.Advance(-8);
    CheckPosition(s);
    s.EndDataSection();
  }
  if (depth < 3) {
    if (s.BeginNestedStream()) Walk(s, depth + 1);
    s.EndNestedStream();
  }
  uint8_t rest[300];
  while (s.ReadData(rest, sizeof(rest)) > 0) CheckPosition(s);
}

}  // namespace

// Meta streams written in the shape the walk reads: a count and as many
// blocks of a text, a Symbol, a flag and a number, then a data section; one
// plain and one with its sections compressed.
FuzzSeedList FuzzSeeds() {
  FuzzSeedList seeds;
  for (uint8_t compress : {0, 1}) {
    MetaStream writer;
    if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("seed.stream")), compress)) continue;
    int32_t count = 3;
    writer.SerializeInt32(&count);
    for (int32_t i = 0; i < count; ++i) {
      writer.BeginBlock();
      String text(i == 0 ? "a line of text" : "another, longer line of text that repeats, repeats, repeats");
      writer.SerializeString(&text);
      Symbol name("library.scene");
      writer.SerializeSymbol(&name);
      bool flag = i & 1;
      writer.SerializeBool(&flag);
      double d = 0.5 * i;
      writer.SerializeDouble(&d);
      writer.EndBlock();
    }
    if (writer.BeginDataSection()) {
      uint64_t v = 0x0123456789ABCDEFull;
      writer.SerializeUInt64(&v);
      std::vector<uint8_t> bytes(200, 0x42);
      writer.WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
      writer.EndDataSection();
    }
    seeds.push_back(FuzzBytesOf(writer.CloseToDataStream()));
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
  MetaStream stream;
  if (stream.Open(input, MetaStream::eMode_Read, 0)) Walk(stream, 0);
  stream.Close();
  return 0;
}
