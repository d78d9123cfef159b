// Helpers of the language-database tests: stored bytes, and a stored count
// raised beyond the bytes left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"

namespace landbtest {

using Bytes = typetest::Bytes;

// The whole written stream of one object.
template <class T>
Bytes WrittenBytes(T& object) {
  return typetest::StreamBytes(typetest::WriteBinary(object));
}

// A read stream over bytes that outlive it.
inline Ptr<DataStream> StreamOver(Bytes& bytes) {
  return CreateBufferStream(Symbol("landb-test"), bytes.data(), bytes.size());
}

// Writes the object, reads it into a fresh one and writes that again: both
// streams must be the same bytes.
template <class T>
void ExpectByteExact(T& written, T& read) {
  Bytes first = WrittenBytes(written);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(typetest::ReadBinary(StreamOver(first), read), 1);
  EXPECT_EQ(WrittenBytes(read), first);
}

// The bytes with the first stored count `count` that is followed by the
// 4-byte word `next` raised to 0x7FFFFFF0; false when the pair is absent.
inline bool RaiseCount(Bytes& bytes, uint32_t count, uint32_t next) {
  for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &bytes[i], 4);
    std::memcpy(&b, &bytes[i + 4], 4);
    if (a != count || b != next) continue;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&bytes[i], &huge, 4);
    return true;
  }
  return false;
}

// Writes the object, raises one count and reads: the read must not succeed.
template <class T>
void ExpectRaisedCountRefused(T& written, uint32_t count, uint32_t next) {
  Bytes bytes = WrittenBytes(written);
  ASSERT_TRUE(RaiseCount(bytes, count, next)) << "count " << count << " not found";
  T read;
  EXPECT_NE(typetest::ReadBinary(StreamOver(bytes), read), 1);
}

}  // namespace landbtest
