// AnimationMixer<R7VertexBufferSample<D, A>>: the mixers of vertex
// positions and vertex normals. A mesh render object makes one per animated
// stream (operation 7 of the value type), adds the mesh's vertex-animation
// values and evaluates it once per frame into a record whose block it sized
// to the stream's vertex count.
//
// They follow the common priority walk (ValueMixing.h) with sample blocks:
// within a group the candidates are averaged by their contributions (a lone
// candidate carrying the whole weight is shared, not copied); each higher
// group is laid over the lower ones by its strength relative to the
// strongest; additive samples are summed with the pass-through weight. The
// normal mixer normalises its result. Candidates and group sums live on the
// calling thread's scratch stack: the owner brackets each evaluation with a
// scratch-stack mark and rewinds after using the result. The output's own
// block is resized in place when the owner holds it alone, else replaced by
// a private heap copy; the mixers never write a shared block.
//
// Ownership and threads: as AnimationMixerBase.
#pragma once

#include "animation/playback/AnimationMixer.h"
#include "animation/vertex/R7VertexBufferSample.h"

template <class D, class A>
class AnimationMixer<R7VertexBufferSample<D, A>> : public AnimationMixerBase {
 public:
  using Value = R7VertexBufferSample<D, A>;

  AnimationMixer() = default;
  AnimationMixer(const AnimationMixer& other) : AnimationMixerBase(other) {}  // no entries

  MetaClassDescription* GetValueType() const override { return ::GetTypeDescription<Value>(); }
  MetaClassDescription* GetTypeDescription() const override {
    return ::GetTypeDescription<AnimationMixer<Value>>();
  }
  // Fills a ComputedValue<Value>; controller and time are not used.
  void ComputeValue(void* pRecord, PlaybackController* controller, float time, const float* contribution) override;

  static void* operator new(size_t size) noexcept { return PoolNew(size); }
  static void operator delete(void* block) noexcept { PoolDelete(block); }
};

using R7PositionMixer = AnimationMixer<R7PositionSample>;
using R7NormalMixer = AnimationMixer<R7NormalSample>;
