// JobRequest and JobRequestProcessor.
#include "platform/base/JobRequest.h"

#include <cstring>
#include <new>

#include "core/Blowfish.h"
#include "core/JobCounter.h"
#include "core/MainHeap.h"
#include "core/MemoryPool.h"
#include "platform/base/ThreadPool.h"
#include "resources/ContainerCompression.h"

namespace {

JobRequestProcessor* gProcessor = nullptr;

JobRequest* AllocRequest(const JobRequest& request) {
  void* block = PooledBlock::Alloc(nullptr, sizeof(JobRequest), "JobRequest");
  return block ? new (block) JobRequest(request) : nullptr;
}

void FreeRequest(JobRequest* request) {
  PooledBlock::Free(nullptr, request, sizeof(JobRequest));
}

// Raw DEFLATE into exactly `size` bytes (the container files' codec).
bool Inflate(void* destination, int32_t size, const void* source, int32_t sourceSize) {
  if (!destination || !source || size < 0 || sourceSize < 0) return false;
  return InflateRaw(destination, static_cast<uint32_t>(size), source, static_cast<uint32_t>(sourceSize));
}

// Deciphers the source's whole 8-byte blocks in place.
bool DecipherSource(const JobRequest& request) {
  if (!request.mpSource || request.mSourceSize < 0) return false;
  const uint32_t length = static_cast<uint32_t>(request.mSourceSize) & ~7u;
  Blowfish* cipher = Blowfish::GetInstance();
  if (!cipher) return false;
  return cipher->DecryptBlocks(request.mpSource, length);
}

// A copy of destination-size bytes that stays inside the source.
bool CopyFits(const JobRequest& request) {
  return request.mpSource && request.mpDestination && request.mDestinationSize >= 0 &&
         request.mDestinationSize <= request.mSourceSize;
}

}  // namespace

void JobRequest::Submit(JobCounter& counter, const JobRequest& request) {
  JobRequestProcessor::Submit(counter, request);
}

JobRequestProcessor* JobRequestProcessor::Create() {
  if (gProcessor) return nullptr;
  void* storage = MainHeap::Alloc(sizeof(JobRequestProcessor), alignof(JobRequestProcessor));
  if (!storage) return nullptr;
  gProcessor = new (storage) JobRequestProcessor();
  return gProcessor;
}

JobRequestProcessor* JobRequestProcessor::Get() { return gProcessor; }

void JobRequestProcessor::Destroy() {
  if (!gProcessor) return;
  gProcessor->~JobRequestProcessor();
  MainHeap::Free(gProcessor);
  gProcessor = nullptr;
}

void JobRequestProcessor::Submit(JobCounter& counter, const JobRequest& request) {
  if (request.mKind != JobRequest::eCopy) {
    Queue(counter, request);
    return;
  }
  if (!CopyFits(request)) {
    counter.AddFailure();  // the caller learns of it at Wait
    return;
  }
  if (request.mDestinationSize > 0 && request.mpDestination != request.mpSource)
    std::memmove(request.mpDestination, request.mpSource, static_cast<size_t>(request.mDestinationSize));
}

bool JobRequestProcessor::Queue(JobCounter& counter, const JobRequest& request) {
  counter.AddPending();
  JobRequest* queued = AllocRequest(request);
  if (queued) {
    queued->mpCounter = &counter;
    ThreadPool* pool = ThreadPool::GetDefaultPool(ThreadPool::eCPU);
    if (pool && pool->Submit(&JobRequestProcessor::Run, queued)) return true;
    // No "CPU" pool (or no work item): the work is still done, here.
    Run(queued);
    return true;
  }
  counter.Complete(Execute(request));
  return true;
}

void JobRequestProcessor::Run(void* queuedRequest) {
  JobRequest* request = static_cast<JobRequest*>(queuedRequest);
  JobCounter* counter = request->mpCounter;
  const bool success = Execute(*request);
  FreeRequest(request);
  if (counter) counter->Complete(success);
}

bool JobRequestProcessor::Execute(const JobRequest& request) {
  switch (request.mKind) {
    case JobRequest::eInflate:
      return Inflate(request.mpDestination, request.mDestinationSize, request.mpSource, request.mSourceSize);
    case JobRequest::eDecipher:
      if (request.mpDestination != request.mpSource && !CopyFits(request)) return false;
      if (!DecipherSource(request)) return false;
      if (request.mpDestination != request.mpSource && request.mDestinationSize > 0)
        std::memmove(request.mpDestination, request.mpSource, static_cast<size_t>(request.mDestinationSize));
      return true;
    case JobRequest::eDecipherInflate:
      if (!DecipherSource(request)) return false;
      return Inflate(request.mpDestination, request.mDestinationSize, request.mpSource, request.mSourceSize);
    default:
      return false;  // kind 0 never reaches a worker; unknown kinds fail
  }
}
