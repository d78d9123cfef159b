// DataStreamNull: the empty stream. Reads and writes transfer nothing and
// succeed; its size is 0. Empty archive entries, empty buffers and empty
// whole-stream copies are null streams.
//
// Ownership: reference counted like every stream (Ptr<DataStream>).
// Threads: stateless; any thread.
#pragma once

#include "resources/DataStream.h"

class DataStreamNull : public DataStream {
 public:
  STREAM_POOL_ALLOCATION("DataStreamNull")
  explicit DataStreamNull(const ResourceAddress& address) : DataStream(address) {}

  bool Read(DataStreamOp& op) override;            // 0 bytes, true
  bool Write(DataStreamOp& op) override;           // 0 bytes, true
  void GetInfo(DataStreamInfo& info) override;     // size 0, class 3
  bool Truncate(uint64_t newSize) override { return false; }
};

Ptr<DataStream> CreateNullStream(const ResourceAddress& address);  // null only when out of memory
Ptr<DataStream> CreateNullStream(const Symbol& name);              // under the "memory" scheme
