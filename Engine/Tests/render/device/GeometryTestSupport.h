// Helpers of the geometry tests: a recording device with job memory and the
// type registry, and buffers written to and read from binary meta streams.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "RenderDeviceTestSupport.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"

namespace geometrytest {

using typetest::Bytes;

class GeometryFixture : public rendertest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    mbOwnJobMemory = JobMemory::Create() != nullptr;
  }
  void TearDown() override {
    DeviceFixture::TearDown();
    if (mbOwnJobMemory) JobMemory::Destroy();
  }
  // Creates the device on this thread; `declTypes` replaces the profile's declaration types.
  void CreateDevice(DWORD declTypes) {
    rendertest::gProfile.mCaps.DeclTypes = declTypes;
    ASSERT_TRUE(Create());
    rendertest::TakeLog();
  }
  bool mbOwnJobMemory = false;
};

// The members of a buffer, then its data, as one binary meta stream.
// `extra` is appended behind (or, with `truncate`, that many bytes are cut).
template <class Buffer>
Ptr<DataStream> WriteBuffer(Buffer& buffer, int32_t* memberResult, int32_t* dataResult) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("geometry-test")), 0)) return nullptr;
  *memberResult = Meta::SerializeObject(&buffer, GetTypeDescription<Buffer>(), nullptr, &writer);
  *dataResult = *memberResult == 1 ? buffer.SerializeData(&writer) : -1;
  return writer.CloseToDataStream();
}

// Members as written by the buffer, followed by raw data bytes of our own.
template <class Buffer>
Ptr<DataStream> WriteMembersAndBytes(Buffer& buffer, const Bytes& data) {
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol("geometry-test")), 0)) return nullptr;
  EXPECT_EQ(Meta::SerializeObject(&buffer, GetTypeDescription<Buffer>(), nullptr, &writer), 1);
  if (!data.empty()) writer.WriteData(data.data(), static_cast<uint32_t>(data.size()));
  return writer.CloseToDataStream();
}

// A read stream over bytes that outlive it.
inline Ptr<DataStream> FromBytes(const Bytes& bytes) {
  return CreateBufferStream(Symbol("geometry-test"), const_cast<uint8_t*>(bytes.data()), bytes.size());
}

struct ReadResult {
  int32_t mMembers = -1;
  int32_t mData = -1;
};
template <class Buffer>
ReadResult ReadBuffer(const Ptr<DataStream>& data, Buffer& buffer) {
  ReadResult result;
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return result;
  result.mMembers = Meta::SerializeObject(&buffer, GetTypeDescription<Buffer>(), nullptr, &reader);
  if (result.mMembers == 1) result.mData = buffer.SerializeData(&reader);
  reader.Close();
  return result;
}

template <class T>
void Put(Bytes& bytes, T value) {
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(T));
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

template <class T>
T Get(const void* data, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof(T));
  return value;
}

}  // namespace geometrytest
