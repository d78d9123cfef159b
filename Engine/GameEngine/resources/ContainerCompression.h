// ContainerCompression: the chunk codecs of container files: raw DEFLATE
// compression for the writer and raw inflate for the reader.
//
// Raw means RFC 1951 data without the zlib header or checksum. Compression is
// zlib level 1 with a 32 KiB window (-15 bits) and memory level 9, the settings
// every container this engine writes was made with. Inflate must produce
// exactly the expected number of bytes: a chunk that inflates shorter or
// longer is corrupt.
//
// Ownership: stateless functions; callers own every buffer.
// Threads: any thread; calls share nothing. CompressRawDeflate takes its
// working memory from the calling thread's scratch stack (rewound before it
// returns), else from the main heap (freed before it returns).
#pragma once

#include <cstdint>

// Compresses `sourceLength` bytes into `destination`. `capacity` gives the
// destination's size and receives the compressed length. False when the data
// does not fit or zlib fails.
bool CompressRawDeflate(void* destination, uint32_t& capacity, const void* source, uint32_t sourceLength);

// Inflates raw DEFLATE data; true only when the data ends properly and exactly
// `expectedLength` bytes came out.
bool InflateRaw(void* destination, uint32_t expectedLength, const void* source, uint32_t sourceLength);
