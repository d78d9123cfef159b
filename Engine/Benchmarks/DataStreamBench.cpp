// Reading a whole file through a file data stream beside plain read() calls
// on the same file: one 256 MiB temporary file, read in 1 MiB blocks, with the
// page cache warmed before either runs. The file is deleted at exit.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/DataStreamFile.h"

namespace {

constexpr size_t kBlockSize = 1 << 20;

// The shared file, made on first use and removed when the program ends.
class BenchFile {
 public:
  static BenchFile& Get(size_t size) {
    static BenchFile file(size);
    return file;
  }
  const std::string& Path() const { return mPath; }
  size_t Size() const { return mSize; }
  ~BenchFile() {
    if (!mPath.empty()) unlink(mPath.c_str());
  }

 private:
  explicit BenchFile(size_t size) : mSize(size) {
    const char* folder = getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/streambenchXXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) return;
    mPath = pattern;
    std::vector<uint8_t> block(kBlockSize);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31 + 7);
    for (size_t done = 0; done < size; done += block.size())
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
    // Flush first, so that write-back does not run during the measurements,
    // then warm the page cache: every measured run reads cached pages.
    fsync(fd);
    lseek(fd, 0, SEEK_SET);
    while (read(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }

  std::string mPath;
  size_t mSize;
};

}  // namespace

static void BM_FileStreamRead(benchmark::State& state) {
  const BenchFile& file = BenchFile::Get(static_cast<size_t>(state.range(0)));
  Ptr<DataStream> stream = DataStreamFile_Win::Open(String(file.Path().c_str()), DataStreamFile_Posix::eAccess_Read,
                                                    DataStreamFile_Posix::eDisposition_OpenExisting);
  if (!stream) {
    state.SkipWithError("cannot open the file");
    return;
  }
  std::vector<uint8_t> buffer(kBlockSize);
  for (auto _ : state) {
    DataStreamOp op;
    op.mpBuffer = buffer.data();
    op.mSize = kBlockSize;
    for (uint64_t offset = 0; offset < file.Size(); offset += kBlockSize) {
      op.mOffset = offset;
      op.mProcessed = 0;
      stream->Read(op);
      benchmark::DoNotOptimize(op.mProcessed);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FileStreamRead)->Arg(268435456)->Unit(benchmark::kMillisecond);

static void BM_PosixRead(benchmark::State& state) {
  const BenchFile& file = BenchFile::Get(static_cast<size_t>(state.range(0)));
  const int fd = open(file.Path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("cannot open the file");
    return;
  }
  std::vector<uint8_t> buffer(kBlockSize);
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buffer.data(), kBlockSize)) > 0) benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PosixRead)->Arg(268435456)->Unit(benchmark::kMillisecond);
