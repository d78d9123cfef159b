// Feeds arbitrary bytes to the bundle reader: the entry count, offsets, sizes
// and name texts of a bundle file must be checked against the bytes present,
// and every entry opened and every nested bundle read must stay inside the
// input (run under the address sanitizer). A bundle that reads is also written
// back, which copies each entry's bytes out of the data it was read from.
//
// The first byte chooses the input's form: even, the rest is the bundle file
// itself; odd, the rest is a list of (2-byte position, 1-byte value) changes
// to a valid bundle made at start-up (two plain entries and a nested bundle),
// so that the header and the nested streams are reached at once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Blowfish.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "resources/DataStreamBuffer.h"
#include "resources/DataStreamMemory.h"
#include "resources/ResourceBundle.h"
#include "types/EngineTypeRegistration.h"
#include "FuzzSeeds.h"

namespace {

constexpr int32_t kMaxDepth = 3;      // nested bundles read at most this deep
constexpr int32_t kMaxEntries = 64;   // entries opened per bundle

Ptr<DataStream> BytesStream(const void* bytes, size_t size) {
  Ptr<DataStream> stream = CreateMemoryStream(Symbol("fuzz.bundle"), 4096, eMemoryStreamAlloc_MainHeap);
  DataStreamOp op;
  op.mpBuffer = const_cast<void*>(bytes);
  op.mSize = static_cast<uint32_t>(size);
  if (stream && size > 0) stream->Write(op);
  return stream;
}

// A bundle of the given entries (name, type, bytes), written as a file.
std::vector<uint8_t> WriteBundle(const std::vector<std::string>& names, const std::vector<MetaClassDescription*>& types,
                                 const std::vector<std::vector<uint8_t>>& contents) {
  std::vector<uint8_t> data;
  ResourceBundle bundle;
  for (size_t i = 0; i < names.size(); ++i) {
    ResourceBundle::ResourceInfo entry;
    entry.mState = ResourceBundle::eEntry_Stored;
    entry.SetNameText(String(names[i].c_str()));
    entry.mResNameSymbol = Symbol(names[i].c_str());
    entry.mpType = types[i];
    entry.mStreamOffset = static_cast<uint32_t>(data.size());
    entry.mStreamSize = static_cast<uint32_t>(contents[i].size());
    data.insert(data.end(), contents[i].begin(), contents[i].end());
    bundle.mResourceInfo.Add(entry);
  }
  bundle.mpDataStream = BytesStream(data.data(), data.size());
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("seed.bundle")), 0)) return {};
  if (Meta::SerializeObject(&bundle, GetTypeDescription<ResourceBundle>(), nullptr, &writer) != 1) {
    writer.Close();
    return {};
  }
  Ptr<DataStream> bytes = writer.CloseToDataStream();
  return FuzzBytesOf(bytes);
}

std::vector<uint8_t> gTemplate;
std::vector<uint8_t> gInner;  // the nested bundle of the template

bool ReadBundle(const Ptr<DataStream>& stream, int32_t depth);

bool SetUp() {
  JobMemory::Create();
  Blowfish::InitSharedInstance();
  RegisterEngineTypes();
  MetaClassDescription* bundleType = GetTypeDescription<ResourceBundle>();
  gInner = WriteBundle({"leaf.txt"}, {nullptr}, {std::vector<uint8_t>{'l', 'e', 'a', 'f'}});
  gTemplate = WriteBundle({"first.bin", "inner.bundle", "a_long_name_of_an_entry.bin"}, {nullptr, bundleType, nullptr},
                          {std::vector<uint8_t>(40, 'a'), gInner, std::vector<uint8_t>{1, 2, 3}});
  // Without a template that reads, the changed-template form would test nothing.
  if (gTemplate.empty() || !ReadBundle(CreateBufferStream(Symbol("seed.bundle"), gTemplate.data(), gTemplate.size()), 0))
    __builtin_trap();
  return true;
}

// True when the bundle read.
bool ReadBundle(const Ptr<DataStream>& stream, int32_t depth) {
  MetaStream reader;
  if (!stream || !reader.Open(stream, MetaStream::eMode_Read, 0)) return false;
  ResourceBundle bundle;
  const int32_t result = Meta::SerializeObject(&bundle, GetTypeDescription<ResourceBundle>(), nullptr, &reader);
  reader.Close();
  if (result != 1) return false;

  uint8_t buffer[4096];
  const int32_t count = bundle.mResourceInfo.GetSize() < kMaxEntries ? bundle.mResourceInfo.GetSize() : kMaxEntries;
  for (int32_t i = 0; i < count; ++i) {
    ResourceBundle::ResourceInfo& entry = bundle.mResourceInfo[i];
    entry.mState = ResourceBundle::eEntry_Stored;
    (void)entry.GetNameText();
    Ptr<DataStream> data = bundle.OpenEntryData(entry.mResNameSymbol);
    if (!data) continue;
    DataStreamOp op;
    op.mpBuffer = buffer;
    op.mSize = sizeof buffer;
    data->Read(op);
    if (entry.mpType == GetTypeDescription<ResourceBundle>() && depth < kMaxDepth) ReadBundle(data, depth + 1);
  }

  MetaStream writer;
  if (writer.BeginWriteToMemory(ResourceAddress(Symbol("again.bundle")), 0)) {
    Meta::SerializeObject(&bundle, GetTypeDescription<ResourceBundle>(), nullptr, &writer);
    writer.CloseToDataStream();
  }
  return true;
}

}  // namespace

// The template and its nested bundle as files, and the template with a few
// bytes changed (one in its header, one in the entry table).
FuzzSeedList FuzzSeeds() {
  SetUp();
  return {FuzzPrefixed(0, gTemplate), FuzzPrefixed(0, gInner), {1, 4, 0, 0x7F, 40, 0, 0x30}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 1 || size > (1 << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzFileOrChangedModel(data, size, gTemplate);
  ReadBundle(CreateBufferStream(Symbol("fuzz.bundle"), bytes.data(), bytes.size()), 0);
  return 0;
}
