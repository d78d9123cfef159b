// JobRequest and JobRequestProcessor: copy, inflate and decipher steps over
// memory buffers, run on the "CPU" pool, with completion counted by a
// JobCounter.
//
//   kind  work                                                  succeeds when
//   0     copy destination-size bytes, at once on the caller    (the counter is not touched)
//   1     raw DEFLATE inflate of the source into the destination the output is exactly destination-size bytes
//   2     decipher the source in place (whole 8-byte blocks),   the destination fits in the source
//         then copy destination-size bytes when the buffers differ
//   3     decipher as 2, then inflate as 1                       the output is exactly destination-size bytes
//   other nothing                                                never
//
// A copy never reads past the source: a destination larger than the source
// fails (kind 2 completes as a failure; kind 0 copies nothing and adds a
// failure to the counter).
//
// Ownership: the caller owns the buffers and the counter, which must outlive
// the jobs (JobCounter::Wait). Queued requests are pooled records (tag
// "JobRequest"). The processor is a stateless global service.
// Threads: Submit from any thread; bodies run on "CPU" workers, or on the
// caller when no "CPU" pool exists.
#pragma once

#include <cstdint>

class JobCounter;

struct JobRequest {
  enum Kind : int32_t { eCopy = 0, eInflate = 1, eDecipher = 2, eDecipherInflate = 3 };

  int32_t mKind = eCopy;
  void* mpSource = nullptr;          // input bytes (deciphered in place for kinds 2 and 3)
  void* mpDestination = nullptr;     // output bytes
  int32_t mSourceSize = 0;           // bytes of input
  int32_t mDestinationSize = 0;      // bytes of output expected
  JobCounter* mpCounter = nullptr;   // set on the queued copy

  static void Submit(JobCounter& counter, const JobRequest& request);  // JobRequestProcessor::Submit
};

class JobRequestProcessor {
 public:
  static JobRequestProcessor* Create();                       // the global one; null when it exists already
  static JobRequestProcessor* Get();                          // the global one or null
  static void Destroy();                                      // shutdown

  static void Submit(JobCounter& counter, const JobRequest& request);  // kind 0 now, others queued
  static bool Queue(JobCounter& counter, const JobRequest& request);   // pending + 1, then to the "CPU" pool
  static void Run(void* queuedRequest);                       // a queued request's body; completes its counter
  static bool Execute(const JobRequest& request);             // the work of kinds 1-3; true on success

 private:
  JobRequestProcessor() = default;
};
