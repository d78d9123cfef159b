// Walk-box path search over a floor with pillars, beside a plain A* over the
// same triangles' adjacency (triangle centroids, the straight distance to the
// goal as the estimate, a std::priority_queue): the search's price for its
// edge crossings, its ordered open set and the thinning of the route. Also
// the point queries over the same floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <vector>

#include "navigation/WalkBoxes.h"
#include "navigation/paths/WalkPath.h"

namespace {

// A floor of `triangles` / 2 unit cells in columns of 25, with 2 by 1
// pillars every 4 columns and 5 rows; both triangles of a cell face up.
WalkBoxes BenchFloor(int triangles) {
  WalkBoxes boxes;
  const int nz = 25;
  const int nx = triangles / 2 / nz * 2 + 2;
  std::vector<int> index((nx + 1) * (nz + 1), -1);
  auto vert = [&](int x, int z) {
    int& i = index[z * (nx + 1) + x];
    if (i < 0) {
      WalkBoxes::Vert v;
      v.mPos = Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z));
      boxes.mVerts.Add(v);
      i = boxes.mVerts.GetSize() - 1;
    }
    return i;
  };
  for (int x = 0; x < nx && boxes.mTris.GetSize() < triangles; ++x) {
    for (int z = 0; z < nz && boxes.mTris.GetSize() < triangles; ++z) {
      if ((x % 4 == 2 || x % 4 == 3) && z % 5 == 2) continue;
      const int a = vert(x, z), b = vert(x + 1, z), c = vert(x, z + 1), d = vert(x + 1, z + 1);
      WalkBoxes::Tri t;
      t.mVerts = {{a, c, b}};
      boxes.mTris.Add(t);
      t.mVerts = {{b, c, d}};
      boxes.mTris.Add(t);
    }
  }
  boxes.Rebuild();
  return boxes;
}

// 100 start and goal pairs spread over the floor's cells.
std::vector<std::pair<Vector3, Vector3>> BenchRoutes(const WalkBoxes& boxes) {
  float maxX = 0.0f;
  for (int i = 0; i < boxes.mVerts.GetSize(); ++i) maxX = std::fmax(maxX, boxes.mVerts[i].mPos.x);
  std::vector<std::pair<Vector3, Vector3>> routes;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  while (routes.size() < 100) {
    const Vector3 s(std::floor(next() * maxX) + 0.3f, 0.0f, std::floor(next() * 25.0f) + 0.3f);
    const Vector3 g(std::floor(next() * maxX) + 0.3f, 0.0f, std::floor(next() * 25.0f) + 0.3f);
    if (boxes.FindTri(s) >= 0 && boxes.FindTri(g) >= 0) routes.emplace_back(s, g);
  }
  return routes;
}

void BM_WalkBoxFindPath(benchmark::State& state) {
  WalkBoxes boxes = BenchFloor(static_cast<int>(state.range(0)));
  const auto routes = BenchRoutes(boxes);
  WalkPath path;
  for (auto _ : state) {
    for (const auto& route : routes) {
      const bool found = boxes.FindPath(route.first, route.second, 0.0f, path, false);
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(routes.size()));
}
BENCHMARK(BM_WalkBoxFindPath)->Arg(2000)->Unit(benchmark::kMillisecond);

// The footstep material and the triangle under 100 points of the floor, as
// the footsteps and the path search ask them, and the closest point with
// the footsteps' radius, which still scans every triangle, for scale.
template <int kQuery>
void BM_WalkBoxPointQuery(benchmark::State& state) {
  WalkBoxes boxes = BenchFloor(static_cast<int>(state.range(0)));
  const auto routes = BenchRoutes(boxes);
  for (auto _ : state) {
    for (const auto& route : routes) {
      if (kQuery == 0) {
        benchmark::DoNotOptimize(boxes.GetMaterialAt(route.first));
      } else if (kQuery == 1) {
        benchmark::DoNotOptimize(boxes.FindTri(route.first));
      } else {
        Vector3 onBoxes;
        benchmark::DoNotOptimize(boxes.GetClosestPoint(route.first, 0.1f, &onBoxes, false, -1.0f));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(routes.size()));
}
BENCHMARK(BM_WalkBoxPointQuery<0>)->Name("BM_WalkBoxMaterial")->Arg(200)->Arg(2000);
BENCHMARK(BM_WalkBoxPointQuery<1>)->Name("BM_WalkBoxFindTri")->Arg(200)->Arg(2000);
BENCHMARK(BM_WalkBoxPointQuery<2>)->Name("BM_WalkBoxClosestPoint")->Arg(200)->Arg(2000);

// Plain A* from the start triangle to the goal triangle over the neighbour
// links, found the same way (two scans of the triangles).
void BM_WalkBoxAStarRaw(benchmark::State& state) {
  WalkBoxes boxes = BenchFloor(static_cast<int>(state.range(0)));
  const auto routes = BenchRoutes(boxes);
  const int n = boxes.mTris.GetSize();
  std::vector<Vector3> centre(n);
  for (int t = 0; t < n; ++t) {
    Vector3 sum;
    for (int c = 0; c < 3; ++c) sum += boxes.mVerts[boxes.mTris[t].mVerts[c]].mPos;
    centre[t] = sum * (1.0f / 3.0f);
  }
  std::vector<float> cost(n);
  std::vector<uint8_t> closed(n);
  using Entry = std::pair<float, int>;
  for (auto _ : state) {
    for (const auto& route : routes) {
      const int s = boxes.FindTri(route.first);
      const int g = boxes.FindTri(route.second);
      std::fill(cost.begin(), cost.end(), 1e30f);
      std::fill(closed.begin(), closed.end(), 0);
      std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
      cost[s] = 0.0f;
      open.emplace((centre[s] - route.second).Length(), s);
      bool found = false;
      while (!open.empty()) {
        const int t = open.top().second;
        open.pop();
        if (closed[t]) continue;
        closed[t] = 1;
        if (t == g) {
          found = true;
          break;
        }
        for (const WalkBoxes::Edge& edge : boxes.mTris[t].mEdgeInfo) {
          const int m = edge.mEdgeDest;
          if (m < 0 || closed[m]) continue;
          const float c = cost[t] + (centre[m] - centre[t]).Length();
          if (c >= cost[m]) continue;
          cost[m] = c;
          open.emplace(c + (centre[m] - route.second).Length(), m);
        }
      }
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(routes.size()));
}
BENCHMARK(BM_WalkBoxAStarRaw)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
