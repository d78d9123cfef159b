// Picking among selectables with boxes, beside the same segment-box tests in
// a plain loop: the search's price for walking the selectable list, filtering
// each candidate and moving the segment into each agent's space, against the
// bare tests over an array of prepared boxes and transforms.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/BoundingBox.h"
#include "core/Transform.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"

namespace {

Camera* gBenchCamera = nullptr;
Camera* BenchCamera(Scene*) { return gBenchCamera; }

// Agent i: a box of half size 0.5 somewhere in a 40 x 40 x 200 block in front
// of the camera, turned a little.
Transform SamplePlace(int i) {
  Quaternion q;
  q.SetEuler(0.01f * static_cast<float>(i % 37), 0.02f * static_cast<float>(i % 53), 0.0f);
  return Transform(q, Vector3(static_cast<float>(i % 41) - 20.0f, static_cast<float>((i * 7) % 43) - 21.0f,
                              5.0f + static_cast<float>((i * 13) % 197)));
}
const BoundingBox kBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));

void BM_PickAtScreenPos(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Scene scene;
  scene.mName = "bench";
  Camera camera;
  camera.SetHFOV(60.0f);
  camera.SetAspectRatio(1.0f);
  gBenchCamera = &camera;
  Selectable::SetSceneCameraSource(&BenchCamera);
  std::vector<Ptr<Agent>> agents;
  std::vector<Selectable*> selectables;
  for (int i = 0; i < count; ++i) {
    Ptr<Agent> agent = Agent::Create(String("bench") + String(std::to_string(i).c_str()), &scene);
    const Transform place = SamplePlace(i);
    agent->GetNode()->mLocalXform = place;
    agent->GetNode()->Invalidate();
    auto* s = new Selectable;
    s->SetAgent(agent);
    s->mBoundingBox = kBox;
    agent->GetNode()->AddObjData(s, Symbol());
    agents.push_back(agent);
  }
  int32_t picked = 0;
  for (auto _ : state) {
    Selectable* s = Selectable::FindAtScreenPos(0, 0, true, nullptr);
    picked += s != nullptr;
    benchmark::DoNotOptimize(s);
  }
  benchmark::DoNotOptimize(picked);
  state.SetItemsProcessed(state.iterations() * count);
  for (Ptr<Agent>& agent : agents) Agent::Destroy(agent);
  Selectable::SetSceneCameraSource(nullptr);
  gBenchCamera = nullptr;
}
BENCHMARK(BM_PickAtScreenPos)->Arg(1000);

void BM_RayBoxTestRaw(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<Transform> places;
  std::vector<BoundingBox> boxes(count, kBox);
  for (int i = 0; i < count; ++i) places.push_back(SamplePlace(i));
  const Vector3 start(0, 0, 0), end(0, 0, 10000);
  for (auto _ : state) {
    float best = 10000000.0f;
    int bestIndex = -1;
    for (int i = 0; i < count; ++i) {
      const Quaternion inverse = places[i].mRot.Conjugate();
      const Vector3 s = Quaternion::RotateVector(start - places[i].mTrans, inverse);
      const Vector3 e = Quaternion::RotateVector(end - places[i].mTrans, inverse);
      float t = 0.0f;
      if (boxes[i].IntersectSegment(s, e, &t) && t != 0.0f && t < best) {
        best = t;
        bestIndex = i;
      }
    }
    benchmark::DoNotOptimize(bestIndex);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RayBoxTestRaw)->Arg(1000);

}  // namespace
