// WriteContainer: writes a byte stream as a container file (plain, compressed
// or compressed and enciphered; the layout is in resources/DataStreamContainer.h).
//
// The chunked forms cut the source into chunks of C bytes (the last padded
// with zeros), read them through the asynchronous stream manager, compress
// each on the "CPU" thread pool, and write them to the destination in order: a chunk is stored raw
// whenever compression does not make it shorter. At most 0xFA00000 bytes of
// chunk buffers are in flight.
//
// A container is written whole or reported as failed: when any chunk cannot
// be read, compressed, enciphered or written, or the header cannot be
// written, the result is 0 (bytes already written stay where they are).
//
// Ownership: the caller keeps both streams; the writer holds them only during
// the call. Threads: one call per thread; source reads run on a stream worker
// and compression jobs on the "CPU" pool (either on the calling thread when
// that service does not exist).
#pragma once

#include <cstdint>

#include "resources/DataStream.h"

struct ContainerWriteParams {
  Ptr<DataStream> mpDestination;      // written at mDestinationOffset
  Ptr<DataStream> mpSource;           // read whole
  uint64_t mDestinationOffset = 0;    // where the container starts
  uint32_t mChunkSize = 0x10000;      // C: 1 .. 0xFFFFF; the engine's own files use 64 KiB
  bool mbCompress = false;            // "KVCZ" (neither flag: "KVCN")
  bool mbEncipher = false;            // "KVCE", with or without mbCompress
};

// The container's total size in bytes; 0 when it could not be written whole,
// for a chunk size outside 1 .. 0xFFFFF, or for a source of more than 0xFFFFF
// chunks.
uint64_t WriteContainer(const ContainerWriteParams& params);
