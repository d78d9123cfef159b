// DataStreamNull: the empty stream and its factory.
#include "resources/DataStreamNull.h"

#include "resources/DataStreamMemory.h"

bool DataStreamNull::Read(DataStreamOp& op) {
  op.mProcessed = 0;
  return true;
}

bool DataStreamNull::Write(DataStreamOp& op) {
  op.mProcessed = 0;
  return true;
}

void DataStreamNull::GetInfo(DataStreamInfo& info) {
  info.mSize = 0;
  info.mDeviceClass = eDataStreamDevice_Memory;
}

Ptr<DataStream> CreateNullStream(const ResourceAddress& address) {
  return Ptr<DataStream>(new DataStreamNull(address));
}

Ptr<DataStream> CreateNullStream(const Symbol& name) {
  return CreateNullStream(ResourceAddress(name, kMemoryStreamScheme));
}
