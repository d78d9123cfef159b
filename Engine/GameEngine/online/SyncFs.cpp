#include "online/SyncFs.h"

namespace SyncFs {
namespace {
// Written on the main thread, read by the transfer thread's progress reports.
std::atomic<bool> gCancelRequested{false};
}  // namespace

void SetCancelRequested(bool cancel) { gCancelRequested.store(cancel, std::memory_order_relaxed); }

bool IsCancelRequested() { return gCancelRequested.load(std::memory_order_relaxed); }

}  // namespace SyncFs
