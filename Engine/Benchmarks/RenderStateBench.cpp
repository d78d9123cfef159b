// Applying render-state blocks on the headless GL device: through the cache
// of the block last applied (only changed states reach the device) against
// the cache reset before every block (every state is set), in the same run.
// Each of the 1,000 blocks differs from the one before in one or two fields.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchServices.h"
#include "D3D9/D3D9Shim.h"
#include "core/Random.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"

namespace {

// Fields whose values stay valid for any number below their width's limit.
std::vector<R7RenderStateBlock> MakeBlocks(int32_t count) {
  Random random(12345u, 0, 0, 0);
  std::vector<R7RenderStateBlock> blocks;
  R7RenderStateBlock block;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t changes = 1 + static_cast<int32_t>(random.Next() % 2);
    for (int32_t c = 0; c < changes; ++c) {
      const int32_t field = static_cast<int32_t>(random.Next() % (R7RenderStateBlock::kFieldCount - 1));
      const uint32_t width = R7RenderStateBlock::kFieldWidths[field];
      uint32_t limit = 1u << width;
      if (field == R7RenderStateBlock::eCullMode || field == R7RenderStateBlock::eFillMode) limit = 3;
      if (field == R7RenderStateBlock::eBlendOp || field == R7RenderStateBlock::eBlendOpAlpha) limit = 5;
      if (field == R7RenderStateBlock::eSrcBlend || field == R7RenderStateBlock::eDestBlend ||
          field == R7RenderStateBlock::eSrcBlendAlpha || field == R7RenderStateBlock::eDestBlendAlpha)
        limit = 11;
      block.SetField(field, (block.GetField(field) + 1 + random.Next() % (limit - 1)) % limit);
    }
    blocks.push_back(block);
  }
  return blocks;
}

// The blocks of one run on the run's own device, or none (the run then
// reports the error).
std::vector<R7RenderStateBlock> Prepare(benchmark::State& state, const benchsupport::DeviceScope& device) {
  if (!device.IsReady()) {
    state.SkipWithError("no device");
    return {};
  }
  state.SetLabel(device.IsRecording() ? "recording" : "GL");
  return MakeBlocks(static_cast<int32_t>(state.range(0)));
}

void BM_ApplyStateBlockCached(benchmark::State& state) {
  const benchsupport::DeviceScope device(&benchsupport::MakeGLObject, 320, 180);
  const std::vector<R7RenderStateBlock> blocks = Prepare(state, device);
  for (auto _ : state) {
    for (const R7RenderStateBlock& block : blocks) RenderDevice::ApplyRenderStateBlock(block);
  }
}

void BM_ApplyStateBlockUncached(benchmark::State& state) {
  const benchsupport::DeviceScope device(&benchsupport::MakeGLObject, 320, 180);
  const std::vector<R7RenderStateBlock> blocks = Prepare(state, device);
  for (auto _ : state) {
    for (const R7RenderStateBlock& block : blocks) {
      RenderDevice::ResetStateCache();
      RenderDevice::ApplyRenderStateBlock(block);
    }
  }
}

BENCHMARK(BM_ApplyStateBlockCached)->Arg(1000);
BENCHMARK(BM_ApplyStateBlockUncached)->Arg(1000);

}  // namespace
