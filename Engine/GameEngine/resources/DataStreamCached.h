// DataStreamCached: a stream that serves reads from a cache stream (a copy of
// its source's first bytes) while that cache lives, and from its source
// otherwise. The cache is held weakly: whoever owns it may drop it at any
// time, after which every read goes to the source. A successful write goes to
// the source and drops the cache for good, since the copy is then stale.
//
// The stream keeps a window over the source like every windowed kind, and
// reports the source's record with the size clipped to that window.
// Ownership: keeps its source alive, never its cache.
// Threads: one thread at a time, like every stream (the weak reference to the
// cache is not synchronised).
#pragma once

#include "resources/DataStream.h"

class DataStreamCached : public DataStream {
 public:
  STREAM_POOL_ALLOCATION("DataStreamCached")
  DataStreamCached(const ResourceAddress& address, const Ptr<DataStream>& source, const WeakPtr<DataStream>& cache,
                   uint64_t cachedSize, const DataStreamWindow& window);

  bool Read(DataStreamOp& op) override;                                  // the cache when it holds the range
  bool Write(DataStreamOp& op) override;                                 // the source; success drops the cache
  void GetInfo(DataStreamInfo& info) override;                           // the source's, size clipped
  Ptr<DataStream> GetSubStream(const SubStreamParams& params) override;  // shares the cache while it lives
  bool Truncate(uint64_t newSize) override { return false; }
  void ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op) override;      // the source, cut
  void WriteAsync(const AsyncOpCallback& callback, DataStreamOp& op) override;     // the source, cut
  void CopyAsync(const AsyncOpCallback& callback, DataStreamCopyOp& op) override;  // the source, cut
  void AbandonWrite() override { mpSource->AbandonWrite(); }

  bool IsCacheAlive() const { return mCachedSize != 0 && mCache.Get() != nullptr; }

 private:
  bool CutOp(const DataStreamOp& op, DataStreamOp& sourceOp) const;  // false: outside the window

  Ptr<DataStream> mpSource;
  WeakPtr<DataStream> mCache;
  uint64_t mCachedSize;  // the cache's size when the stream was made; 0 once dropped
  DataStreamWindow mWindow;
};

// A DataStreamCached over `source` (the source's address, no window) when the
// cache stream is alive; otherwise the source itself. Null for a null source.
Ptr<DataStream> CreateCachedStream(const WeakPtr<DataStream>& cache, const Ptr<DataStream>& source);
