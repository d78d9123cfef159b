#include "core/PerfCounter.h"

#include <time.h>

#include <new>

#include "core/MainHeap.h"

namespace {

// The global list of counters in construction order. Plain data, so it is
// valid before any initialiser runs.
struct CounterList {
  int32_t mCount;
  PerfCounter* mpFirst;
  PerfCounter* mpLast;
};
constinit CounterList gCounters = {0, nullptr, nullptr};
constinit int32_t gReportIndent = 0;

constexpr int32_t kReportIndentStep = 4;
constexpr int32_t kFirstStackCapacity = 8;

// Performance-counter ticks: nanoseconds of the monotonic clock.
int64_t ReadPerformanceCounter() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000ll + now.tv_nsec;
}

}  // namespace

// The stack's clean-up is registered before the root is built (definition
// order within this file), so at exit the root is destroyed first and the
// stack's storage is freed after it.
static PerfCounter::ActiveStack gActiveStack;
static PerfCounter gRootCounter;

// --- ChildCallInfo ------------------------------------------------------------

PerfCounter::ChildCallInfo::ChildCallInfo()
    : mStamp(ReadPerformanceCounter()), mCount(0), mShare(0.0f) {}

void* PerfCounter::ChildCallInfo::MetaNew() {
  void* memory = MainHeap::Alloc(sizeof(ChildCallInfo), alignof(ChildCallInfo));
  if (memory == nullptr) return nullptr;
  return new (memory) ChildCallInfo();
}

void PerfCounter::ChildCallInfo::MetaDelete(void* object) { MainHeap::Free(object); }

void PerfCounter::ChildCallInfo::MetaConstruct(void* address) { new (address) ChildCallInfo(); }

void PerfCounter::ChildCallInfo::MetaCopyConstruct(void* address, const void* source) {
  new (address) ChildCallInfo(*static_cast<const ChildCallInfo*>(source));
}

void PerfCounter::ChildCallInfo::MetaDestroy(void* object) {}

// --- ActiveStack --------------------------------------------------------------

PerfCounter::ActiveStack::ActiveStack() : mCount(0), mCapacity(0), mpStorage(nullptr) {}

PerfCounter::ActiveStack::~ActiveStack() {
  mCount = 0;
  MainHeap::Free(mpStorage);
  mpStorage = nullptr;
  mCapacity = 0;
}

bool PerfCounter::ActiveStack::Push(PerfCounter* counter) {
  if (mCount == mCapacity) {
    const int32_t capacity = mCapacity + (mCapacity == 0 ? kFirstStackCapacity : mCapacity);
    void* memory = MainHeap::AllocTagged(eErrorAlloc, sizeof(PerfCounter*) * capacity,
                                         alignof(PerfCounter*));
    if (memory == nullptr) return false;
    PerfCounter** storage = static_cast<PerfCounter**>(memory);
    for (int32_t i = 0; i < mCount; ++i) storage[i] = mpStorage[i];
    MainHeap::Free(mpStorage);
    mpStorage = storage;
    mCapacity = capacity;
  }
  mpStorage[mCount++] = counter;
  return true;
}

PerfCounter* PerfCounter::ActiveStack::Get(int32_t index) const {
  return index >= 0 && index < mCount ? mpStorage[index] : nullptr;
}

// --- PerfCounter --------------------------------------------------------------

PerfCounter::PerfCounter() : PerfCounter("top") { gActiveStack.Push(this); }

PerfCounter::PerfCounter(const char* name) : mpPrev(nullptr), mpNext(nullptr), mName(name) {
  LinkAtEnd();
}

PerfCounter::~PerfCounter() {
  if (mpPrev != nullptr) mpPrev->mpNext = mpNext;
  else gCounters.mpFirst = mpNext;
  if (mpNext != nullptr) mpNext->mpPrev = mpPrev;
  else gCounters.mpLast = mpPrev;
  --gCounters.mCount;
  mpPrev = mpNext = nullptr;
}

void PerfCounter::LinkAtEnd() {
  mpPrev = gCounters.mpLast;
  if (gCounters.mpLast != nullptr) gCounters.mpLast->mpNext = this;
  else gCounters.mpFirst = this;
  gCounters.mpLast = this;
  ++gCounters.mCount;
}

void PerfCounter::Print(float share) {
  // The report lines themselves are empty: only the walk is kept, children in
  // ascending order of their addresses, one indentation step deeper.
  gReportIndent += kReportIndentStep;
  for (auto& [child, info] : mChildren) child->Print(info.mShare);
  gReportIndent -= kReportIndentStep;
}

PerfCounter* PerfCounter::GetFirst() { return gCounters.mpFirst; }

int32_t PerfCounter::GetCount() { return gCounters.mCount; }

int32_t PerfCounter::GetReportIndent() { return gReportIndent; }

const PerfCounter::ActiveStack& PerfCounter::GetActiveStack() { return gActiveStack; }

PerfCounter& PerfCounter::GetRoot() { return gRootCounter; }

void PerfCounter::MetaDelete(void* object) {
  if (object == nullptr) return;
  static_cast<PerfCounter*>(object)->~PerfCounter();
  MainHeap::Free(object);
}
