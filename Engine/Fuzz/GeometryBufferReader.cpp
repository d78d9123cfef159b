// Feeds arbitrary bytes to the loaders of vertex and index buffers: the
// buffer's members, then its data, as the main section of a well-formed
// binary meta stream. The first input byte picks the kind. The device (a
// recording one) declares no compact vertex types, so every stored type but
// 16-bit integers is widened while loading. A buffer that loads is uploaded,
// read back component by component (or index by index) and converted to
// another layout; nothing may read or write outside its blocks (run under
// the address sanitizer).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"
#include "FuzzDevice.h"

namespace {

IDirect3D9* MakeRecordingObject(HWND window) {
  D3D9Shim::RecordingProfile profile = D3D9Shim::RecordingProfile::ShaderModel2();
  profile.mCaps.DeclTypes = 0;
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, &profile);
}

// The services and a device owned by this thread, made once.
bool StartDevice() {
  static const bool sStarted = FuzzStartRecordingDevice(&MakeRecordingObject);
  return sStarted;
}

template <class Buffer>
std::vector<uint8_t> WriteBuffer(Buffer& buffer) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("fuzz.buffer")), 0)) return {};
  if (Meta::SerializeObject(&buffer, GetTypeDescription<Buffer>(), nullptr, &writer) == 1) buffer.SerializeData(&writer);
  Ptr<DataStream> written = writer.CloseToDataStream();
  MetaStreamHeader header;
  std::vector<uint8_t> main;
  if (written && ReadMetaStreamHeader(written, written->GetSize(), nullptr, ResourceAddress(Symbol("fuzz.buffer")),
                                      header) == eMetaStreamHeader_Ok) {
    const std::vector<uint8_t> all = FuzzBytesOf(written);
    const uint64_t begin = header.mHeaderLength, size = header.mStoredSizes[MetaStream::eSection_Main];
    if (begin + size <= all.size()) main.assign(all.begin() + begin, all.begin() + begin + size);
  }
  return main;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    R7VertexBuffer vertices;
    R7IndexBuffer indices;
    FuzzWrittenObject a = FuzzWriteObject(&vertices, GetTypeDescription<R7VertexBuffer>(), "fuzz.versions");
    FuzzWrittenObject b = FuzzWriteObject(&indices, GetTypeDescription<R7IndexBuffer>(), "fuzz.versions");
    MetaVersionTable table = a.mVersions;
    for (const MetaVersionInfo& info : b.mVersions) {
      bool known = false;
      for (const MetaVersionInfo& have : table) known = known || have.mTypeSymbolCrc == info.mTypeSymbolCrc;
      if (!known) table.push_back(info);
    }
    return table;
  }();
  return sVersions;
}

// A loaded vertex buffer used as the mesh would: uploaded, read and reshaped.
void UseVertices(R7VertexBuffer& buffer) {
  float out[4 * 64];
  for (int32_t slot = 0; slot < kVertexComponentSlots; ++slot) buffer.ReadComponent(out, 16, 64, slot, slot & 1);
  R7VertexComponents floats;
  int32_t offset = 0;
  for (int32_t slot = 0; slot < kVertexComponentSlots; ++slot) {
    if (buffer.mVertexComponents[slot].mType == eVTypeNone) continue;
    floats[slot] = R7VertexComponent{static_cast<uint32_t>(offset), 4, eVTypeFloat};
    offset += 16;
  }
  buffer.ChangeFormat(floats, true);
  buffer.UploadCpuCopy();
}

void UseIndices(R7IndexBuffer& buffer) {
  buffer.UploadCpuCopy();
  if (!buffer.Lock(true)) return;
  int64_t sum = 0;
  for (int32_t i = 0; i < buffer.mNumIndicies && i < 4096; ++i) sum += buffer.GetIndex(i);
  buffer.Unlock();
  (void)sum;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  StartDevice();
  R7VertexBuffer vertices;
  vertices.SetComponent(0, 0, 3, eVTypeFloat);
  vertices.SetComponent(2, 12, 4, eVTypeS8N);
  vertices.SetComponent(5, 16, 4, eVTypeU8N);
  const uint8_t data[2 * 20] = {0, 0, 128, 63, 0, 0, 0, 64, 0, 0, 64, 64, 129, 127, 0, 64, 255, 0, 128, 51,
                                0, 0, 128, 191, 0, 0, 0, 0, 0, 0, 0, 63, 0, 0, 127, 0, 1, 2, 3, 4};
  vertices.Create(2, 20, eResourceUsage_Static, data);
  R7IndexBuffer indices16, indices32;
  const uint16_t list[6] = {0, 1, 2, 2, 1, 0};
  indices16.Create(6, R7IndexBuffer::kFormat16, eResourceUsage_Static, list);
  indices32.Create(3, R7IndexBuffer::kFormat32, eResourceUsage_Static, list);
  return {FuzzPrefixed(0, WriteBuffer(vertices)), FuzzPrefixed(1, WriteBuffer(indices16)),
          FuzzPrefixed(1, WriteBuffer(indices32))};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!StartDevice() || size < 1 || size > (1u << 20)) return 0;
  const bool index = (data[0] & 1) != 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data + 1, size - 1, Versions());
  MetaStream reader;
  Ptr<DataStream> input = CreateBufferStream(Symbol("fuzz.input"), bytes.data(), bytes.size());
  if (!reader.Open(input, MetaStream::eMode_Read, 0)) return 0;
  if (index) {
    R7IndexBuffer buffer;
    if (Meta::SerializeObject(&buffer, GetTypeDescription<R7IndexBuffer>(), nullptr, &reader) == 1 &&
        buffer.SerializeData(&reader) == 1)
      UseIndices(buffer);
  } else {
    R7VertexBuffer buffer;
    if (Meta::SerializeObject(&buffer, GetTypeDescription<R7VertexBuffer>(), nullptr, &reader) == 1 &&
        buffer.SerializeData(&reader) == 1)
      UseVertices(buffer);
  }
  reader.Close();
  return 0;
}
