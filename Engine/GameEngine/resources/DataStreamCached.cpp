// DataStreamCached: reads through a weakly held cache, and its factory.
#include "resources/DataStreamCached.h"

// Puts a window and an optional cache in front of a source stream. Operations are first translated
// from window offsets to source offsets; a synchronous read then picks cache or source, while
// writes and asynchronous calls go to the source. The cached size and the weak reference together
// decide whether the cache is usable, and a successful synchronous write clears both.
DataStreamCached::DataStreamCached(const ResourceAddress& address, const Ptr<DataStream>& source,
                                   const WeakPtr<DataStream>& cache, uint64_t cachedSize,
                                   const DataStreamWindow& window)
    : DataStream(address), mpSource(source), mCache(cache), mCachedSize(cachedSize), mWindow(window) {}

bool DataStreamCached::CutOp(const DataStreamOp& op, DataStreamOp& sourceOp) const {
  // Cut shortens the size in place through a 64-bit variable, so the caller's op keeps its
  // requested size.
  uint64_t size = op.mSize;
  sourceOp = op;
  sourceOp.mProcessed = 0;
  if (!mWindow.Cut(op.mOffset, size, sourceOp.mOffset)) return false;
  sourceOp.mSize = static_cast<uint32_t>(size);
  return true;
}

bool DataStreamCached::Read(DataStreamOp& op) {
  DataStreamOp sourceOp;
  op.mProcessed = 0;
  // A range outside the window is a successful read of 0 bytes, not an error.
  if (!CutOp(op, sourceOp)) return true;
  DataStream* cache = mCachedSize != 0 ? mCache.Get() : nullptr;
  // The cache must hold the whole range, as a read is never split. With 100 cached bytes, 20 bytes
  // at offset 90 go to the source, because only 10 remain. Testing the offset first keeps the
  // subtraction from wrapping.
  const bool inCache = cache && sourceOp.mOffset <= mCachedSize && sourceOp.mSize <= mCachedSize - sourceOp.mOffset;
  const bool result = (inCache ? cache : mpSource.get())->Read(sourceOp);
  op.mProcessed = sourceOp.mProcessed;
  return result;
}

bool DataStreamCached::Write(DataStreamOp& op) {
  DataStreamOp sourceOp;
  op.mProcessed = 0;
  if (!CutOp(op, sourceOp)) return true;
  const bool result = mpSource->Write(sourceOp);
  op.mProcessed = sourceOp.mProcessed;
  if (result) {
    mCachedSize = 0;
    mCache.Reset();
  }
  return result;
}

void DataStreamCached::GetInfo(DataStreamInfo& info) {
  DataStreamInfo sourceInfo = info;
  mpSource->GetInfo(sourceInfo);
  info = sourceInfo;
  info.mSize = mWindow.ClipSize(sourceInfo.mSize);
}

Ptr<DataStream> DataStreamCached::GetSubStream(const SubStreamParams& params) {
  const DataStreamWindow window = mWindow.Combine(params.mOffset, params.mSize);
  // A live cache is passed on with the combined window, whose offsets still count from the
  // source's start. Without one, the new stream comes from the source and skips this layer.
  if (IsCacheAlive())
    return Ptr<DataStream>(new DataStreamCached(params.mAddress, mpSource, mCache, mCachedSize, window));
  // The source cuts the window itself; an empty window cannot be said in
  // SubStreamParams (size 0 means "to the end"), so it is made here.
  if (window.mbEmpty) return DataStreamSubStream::Create(mpSource, params.mAddress, window);
  SubStreamParams sourceParams;
  sourceParams.mAddress = params.mAddress;
  sourceParams.mOffset = window.mOffset;
  sourceParams.mSize = window.mSize;
  return mpSource->GetSubStream(sourceParams);
}

void DataStreamCached::ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op) {
  DataStreamOp sourceOp;
  op.mProcessed = 0;
  if (!CutOp(op, sourceOp)) {
    // No source call follows, so completion must be reported here.
    callback.Call(true, 0);
    return;
  }
  mpSource->ReadAsync(callback, sourceOp);
}

// An asynchronous write does not drop the cache (the completion is not seen here).
void DataStreamCached::WriteAsync(const AsyncOpCallback& callback, DataStreamOp& op) {
  DataStreamOp sourceOp;
  op.mProcessed = 0;
  if (!CutOp(op, sourceOp)) {
    callback.Call(true, 0);
    return;
  }
  mpSource->WriteAsync(callback, sourceOp);
}

void DataStreamCached::CopyAsync(const AsyncOpCallback& callback, DataStreamCopyOp& op) {
  DataStreamCopyOp sourceOp = op;
  sourceOp.mBytesCopied = 0;
  if (!mWindow.Cut(op.mSourceOffset, sourceOp.mSize, sourceOp.mSourceOffset)) {
    // An empty range counts as success only if there is a destination.
    callback.Call(op.mpDestination != nullptr, 0);
    return;
  }
  mpSource->CopyAsync(callback, sourceOp);
}

Ptr<DataStream> CreateCachedStream(const WeakPtr<DataStream>& cache, const Ptr<DataStream>& source) {
  if (!source) return nullptr;
  DataStream* cacheStream = cache.Get();
  if (!cacheStream) return source;
  // Measured once here; reads compare against this stored size.
  const uint64_t cachedSize = cacheStream->GetSize();
  return Ptr<DataStream>(new DataStreamCached(source->mResourceAddress, source, cache, cachedSize, DataStreamWindow()));
}
