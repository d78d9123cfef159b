#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/Blowfish.h"
#include "core/JobCounter.h"
#include "platform/base/JobRequest.h"
#include "platform/base/ThreadPool.h"

namespace {

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 3));
  return bytes;
}

std::vector<uint8_t> DeflateRaw(const std::vector<uint8_t>& plain) {
  z_stream stream = {};
  EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(deflateBound(&stream, plain.size()));
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Enciphers the whole 8-byte blocks in place with the engine's shared cipher.
void Encipher(std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(Blowfish::GetInstance()->EncryptBlocks(bytes.data(), static_cast<uint32_t>(bytes.size() & ~size_t(7))));
}

class JobRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadPool::CreateDefaultPools(1);
    JobRequestProcessor::Create();
    Blowfish::InitSharedInstance();
  }
  void TearDown() override {
    JobRequestProcessor::Destroy();
    ThreadPool::DestroyDefaultPools();
    Blowfish::ReleaseInstance();
  }
};

}  // namespace

TEST_F(JobRequestTest, QueuedKindsCompleteTheirCounter) {
  const std::vector<uint8_t> plain = Pattern(3001);
  const std::vector<uint8_t> packed = DeflateRaw(plain);
  std::vector<uint8_t> enciphered = plain;
  Encipher(enciphered);
  std::vector<uint8_t> encipheredPacked = packed;
  Encipher(encipheredPacked);

  enum Input { ePacked, eEnciphered, eEncipheredPacked, eGarbage };
  const struct {
    const char* what;
    int32_t kind;
    Input input;
    int32_t destinationSize;  // -1: the plain size
    bool inPlace;
    bool success;
  } cases[] = {
      {"inflate", JobRequest::eInflate, ePacked, -1, false, true},
      {"inflate expecting more", JobRequest::eInflate, ePacked, 3002, false, false},
      {"inflate with more data than expected", JobRequest::eInflate, ePacked, 3000, false, false},
      {"inflate of garbage", JobRequest::eInflate, eGarbage, -1, false, false},
      {"decipher in place", JobRequest::eDecipher, eEnciphered, -1, true, true},
      {"decipher and copy", JobRequest::eDecipher, eEnciphered, -1, false, true},
      {"decipher copying past the source", JobRequest::eDecipher, eEnciphered, 3100, false, false},
      {"decipher then inflate", JobRequest::eDecipherInflate, eEncipheredPacked, -1, false, true},
      {"unknown kind", 5, ePacked, -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> source;
    switch (c.input) {
      case ePacked: source = packed; break;
      case eEnciphered: source = enciphered; break;
      case eEncipheredPacked: source = encipheredPacked; break;
      case eGarbage: source = std::vector<uint8_t>(500, 0xFF); break;
    }
    const int32_t destinationSize = c.destinationSize < 0 ? static_cast<int32_t>(plain.size()) : c.destinationSize;
    std::vector<uint8_t> destination(std::max<size_t>(destinationSize, 1), 0xCD);
    JobRequest request;
    request.mKind = c.kind;
    request.mpSource = source.data();
    request.mpDestination = c.inPlace ? source.data() : destination.data();
    request.mSourceSize = static_cast<int32_t>(source.size());
    request.mDestinationSize = destinationSize;
    JobCounter counter;
    JobRequestProcessor::Submit(counter, request);
    EXPECT_EQ(counter.Wait(), c.success);
    EXPECT_EQ(counter.GetFailureCount(), c.success ? 0 : 1);
    if (!c.success) continue;
    const uint8_t* out = c.inPlace ? source.data() : destination.data();
    const size_t checked = std::min<size_t>(destinationSize, plain.size());
    EXPECT_EQ(std::memcmp(out, plain.data(), checked), 0);
  }
}

TEST_F(JobRequestTest, ManyRequestsShareOneCounter) {
  const std::vector<uint8_t> plain = Pattern(20000);
  const std::vector<uint8_t> packed = DeflateRaw(plain);
  std::vector<std::vector<uint8_t>> outputs(24, std::vector<uint8_t>(plain.size()));
  JobCounter counter;
  for (auto& out : outputs) {
    JobRequest request;
    request.mKind = JobRequest::eInflate;
    request.mpSource = const_cast<uint8_t*>(packed.data());
    request.mpDestination = out.data();
    request.mSourceSize = static_cast<int32_t>(packed.size());
    request.mDestinationSize = static_cast<int32_t>(out.size());
    JobRequest::Submit(counter, request);
  }
  EXPECT_TRUE(counter.Wait());
  for (const auto& out : outputs) EXPECT_EQ(out, plain);
}

TEST(JobRequest, CopyRunsAtOnceAndLeavesTheCounterAlone) {
  const std::vector<uint8_t> plain = Pattern(64);
  std::vector<uint8_t> destination(64, 0);
  JobRequest request;
  request.mKind = JobRequest::eCopy;
  request.mpSource = const_cast<uint8_t*>(plain.data());
  request.mpDestination = destination.data();
  request.mSourceSize = 64;
  request.mDestinationSize = 40;
  JobCounter counter;
  JobRequestProcessor::Submit(counter, request);
  EXPECT_EQ(std::memcmp(destination.data(), plain.data(), 40), 0);
  EXPECT_EQ(destination[40], 0);
  EXPECT_EQ(counter.GetPendingCount(), 0);
  EXPECT_EQ(counter.GetFailureCount(), 0);

  // A copy that would read past the source copies nothing and is a failure.
  std::vector<uint8_t> large(100, 0);
  request.mpDestination = large.data();
  request.mDestinationSize = 100;
  JobRequestProcessor::Submit(counter, request);
  EXPECT_EQ(large, std::vector<uint8_t>(100, 0));
  EXPECT_FALSE(counter.Wait());
}

TEST(JobRequest, WithoutTheCpuPoolTheWorkIsDoneOnTheCaller) {
  ASSERT_EQ(ThreadPool::GetDefaultPool(ThreadPool::eCPU), nullptr);
  const std::vector<uint8_t> plain = Pattern(1000);
  std::vector<uint8_t> packed = DeflateRaw(plain);
  std::vector<uint8_t> out(plain.size());
  JobRequest request;
  request.mKind = JobRequest::eInflate;
  request.mpSource = packed.data();
  request.mpDestination = out.data();
  request.mSourceSize = static_cast<int32_t>(packed.size());
  request.mDestinationSize = static_cast<int32_t>(out.size());
  JobCounter counter;
  JobRequestProcessor::Submit(counter, request);
  EXPECT_EQ(counter.GetPendingCount(), 0);  // completed before Submit returned
  EXPECT_EQ(out, plain);
  EXPECT_TRUE(counter.Wait());
}

TEST(JobRequestProcessor, CreatedOnce) {
  JobRequestProcessor* processor = JobRequestProcessor::Create();
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(JobRequestProcessor::Create(), nullptr);
  EXPECT_EQ(JobRequestProcessor::Get(), processor);
  JobRequestProcessor::Destroy();
  EXPECT_EQ(JobRequestProcessor::Get(), nullptr);
}
