// RenderInstEffect: how an instance list drives an effect: the pass count,
// begin and end of each pass, the draw of one instance, the end of the
// effect, and the clearing of the binding cache at each pass.
//
// Provisional: the effect objects' own pass sequence and parameter upload
// are not built yet. Until they land these steps set the pass's shaders,
// apply the instance's render state merged with the pass's, and issue the
// instance's draw calls; parameters are not uploaded and vertex arrays are
// not bound.
//
// Threads: the thread that draws frames.
#pragma once

#include <cstdint>

class R7Effect;
struct RenderDrawContext;
struct RenderInst;

namespace RenderInstEffect {

int32_t GetPassCount(R7Effect* effect);
void BeginPass(R7Effect* effect, int32_t pass);
void ClearBindingCache(RenderDrawContext& context);
void Draw(R7Effect* effect, const RenderInst& inst, RenderDrawContext& context);
void EndPass(R7Effect* effect);
void End(R7Effect* effect);

}  // namespace RenderInstEffect
