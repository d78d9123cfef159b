#include "handles/FrameCounters.h"

namespace FrameCounters {

std::atomic<int32_t> gEngineFrameNumber{0};
uint32_t gRenderFrameNumber = 0;
int32_t gPreloadBatchNumber = 1;

}  // namespace FrameCounters
